#include "app/cli/vdisc_command.h"

#include <ostream>

#include "platform/console_ui_services.h"
#include "vdrive/disc_image.h"

namespace kl {

namespace {

std::string BlankedLine(const std::string& dir, int minutes) {
  return "A blank " + std::to_string(minutes) + "-minute CD-R is in " + dir;
}

std::string PressedLine(const std::string& dir, const vdrive::PressResult& result) {
  return "Pressed a disc of " + std::to_string(result.tracks) + " track(s), " +
         std::to_string(result.leadOut) + " sectors, into " + dir;
}

std::string ExportedLine(const vdrive::ExportResult& result, const std::string& cue) {
  return "Exported " + std::to_string(result.tracks) + " track(s), " +
         std::to_string(result.sectors) + " sectors, to " + cue + ", " + result.bin.string() +
         " and " + result.sub.string();
}

int Report(bool failed, const std::string& error, const std::string& line, std::ostream& out,
           std::ostream& err) {
  if (failed) {
    if (!error.empty()) err << error << '\n';
    return kExitFailed;
  }
  out << line << '\n';
  return kExitOk;
}

}  // namespace

int RunVdiscBlank(const std::string& dir, int minutes, std::ostream& out, std::ostream& err) {
  std::string error;
  const bool failed = vdrive::BlankDisc(dir, minutes, error);
  return Report(failed, error, BlankedLine(dir, minutes), out, err);
}

int RunVdiscInsert(const std::string& dir, const std::string& image, UiServices& ui,
                   std::ostream& out, std::ostream& err) {
  std::string error;
  vdrive::PressResult result;
  const bool failed = vdrive::PressImage(dir, image, ui, result, error);
  return Report(failed, error, failed ? "" : PressedLine(dir, result), out, err);
}

int RunVdiscExport(const std::string& dir, const std::string& cue, std::ostream& out,
                   std::ostream& err) {
  std::string error;
  vdrive::ExportResult result;
  const bool failed = vdrive::ExportDisc(dir, cue, result, error);
  return Report(failed, error, failed ? "" : ExportedLine(result, cue), out, err);
}

CliCommand VdiscBlankCommand() {
  return {
      "vdisc blank",
      "DIR [--minutes 74|80]",
      "put a blank CD-R into a virtual drive",
      1,
      1,
      {{"--minutes", "74|80", "the disc's length (80 unless given)", false, false, {"74", "80"}}},
      [](const CliContext& context) {
        const int minutes = context.args.Value("--minutes").value_or("80") == "74" ? 74 : 80;
        return RunVdiscBlank(context.args.positionals[0], minutes, context.out, context.err);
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
            return RunVdiscInsert(context.args.positionals[0], context.args.positionals[1], ui,
                                  context.out, context.err);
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
            return RunVdiscExport(context.args.positionals[0], context.args.positionals[1],
                                  context.out, context.err);
          }};
}

}  // namespace kl
