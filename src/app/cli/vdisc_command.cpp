/*
 * Builds the command table entries that work on the disc in a virtual drive's folder. Each entry
 * pairs its usage texts and options with a lambda that makes a VirtualDisc over the first
 * positional and calls one operation on it. Blank, insert and export pass their outcome to Report,
 * which picks the stream and the exit code, while show prints its text directly.
 */
#include "app/cli/vdisc_command.h"

#include <ostream>

#include "platform/console_ui_services.h"
#include "vdrive/virtual_disc.h"

namespace kl {

namespace {

// The result line on out, or the failure on err.
int Report(const VirtualDiscOutcome& outcome, const CliContext& context) {
  if (outcome.failed) {
    // A failure without text prints no empty line; the exit code alone tells of it.
    if (!outcome.text.empty()) context.err << outcome.text << '\n';
    return kExitFailed;
  }
  context.out << outcome.text << '\n';
  return kExitOk;
}

}  // namespace

CliCommand VdiscBlankCommand() {
  return {
      "vdisc blank",
      "DIR [--minutes 74|80]",
      "put a blank CD-R into a virtual drive",
      1,
      1,
      {{"--minutes", "74|80", "the disc's length (80 unless given)", false, false, {"74", "80"}}},
      [](const CliContext& context) {
        // The option lists just 74 and 80, so one comparison is enough: "74" gives 74, while "80"
        // or no option gives 80.
        const int minutes = context.args.Value("--minutes").value_or("80") == "74" ? 74 : 80;
        return Report(VirtualDisc(context.args.positionals[0]).Blank(minutes), context);
      }};
}

CliCommand VdiscInsertCommand() {
  return {"vdisc insert",
          "DIR IMAGE",
          "press a recorded disc from a .cue or .iso into a virtual drive",
          2,
          2,
          {},
          [](const CliContext& context) {
            ConsoleUiServices ui(context.err, context.globals.yes);
            VirtualDisc disc(context.args.positionals[0]);
            return Report(disc.Insert(context.args.positionals[1], ui), context);
          }};
}

CliCommand VdiscExportCommand() {
  return {"vdisc export",
          "DIR OUT.cue",
          "the disc's program area as BIN/CUE (+ OUT.sub, 96 raw P-W bytes a sector)",
          2,
          2,
          {},
          [](const CliContext& context) {
            VirtualDisc disc(context.args.positionals[0]);
            return Report(disc.Export(context.args.positionals[1]), context);
          }};
}

CliCommand VdiscShowCommand() {
  return {"vdisc show",
          "DIR",
          "what is in a virtual drive: blank, or its tracks, sessions and size",
          1,
          1,
          {},
          [](const CliContext& context) {
            // Contents gives plain text, not an outcome, so Report is not used and the command
            // returns kExitOk.
            context.out << VirtualDisc(context.args.positionals[0]).Contents() << '\n';
            return kExitOk;
          }};
}

}  // namespace kl
