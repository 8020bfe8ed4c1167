/*
 * Reads a disc's table of contents and copies its tracks or the whole disc from the command line,
 * by driving the same TCDExplorer object through one ExplorerSetup per command. The commands share
 * one order: open the layer and drive, set the options, read the TOC, then print it or start a
 * copy. A copy is started first and then carried on by the loop in RunCopy, which also produces
 * the exit status. The steps before it return an optional that is empty on success and otherwise
 * holds an exit status or a usage error's text.
 */
#include "app/cli/explorer_commands.h"

#include <iostream>
#include <memory>
#include <optional>

#include "app/cli/drives_command.h"
#include "app/cli/operation_setup.h"
#include "app/cli/track_file_options.h"
#include "explorer/cd_explorer.h"
#include "explorer/explorer_texts.h"
#include "formats/calculations.h"
#include "formats/text.h"

namespace kl {
namespace {

constexpr std::string_view kDriveOption = "--drive";
constexpr std::string_view kSpeedOption = "--speed";
constexpr std::string_view kTracksOption = "--tracks";

// The explorer of one command: its status, boxes and device layer, on this thread as the
// user-interface thread.
struct ExplorerSetup : OperationSetup {
  explicit ExplorerSetup(const CliContext& context)
      : OperationSetup(context.out, context.err, context.globals.yes, IsTerminal(context.err)) {}

  // The device layer and the drive; an exit status when either is not there.
  std::optional<int> Open(const CliContext& context) {
    layer = OpenCliDeviceLayer(context.globals, ui, clock, context.err);
    if (!layer) return kExitFailed;
    // The parser has already insisted on --drive, so the empty fallback merely keeps the
    // expression valid.
    const std::string address = context.args.Value(kDriveOption).value_or("");
    const TDriveListEntry* entry = layer->FindDrive(address);
    if (!entry) {
      context.err << NoDriveLine(address);
      return kExitFailed;
    }
    explorer = std::make_unique<TCDExplorer>(uiThread, status, ui, layer->Context());
    // The drive has to be set before any caller reads the TOC, and this is the one place that sets
    // it.
    explorer->SetDrive(*entry->drive);
    return std::nullopt;
  }

  // Runs the user-interface loop until the copy allows the status to close; Ctrl-C is Cancel.
  int RunCopy(const CliContext& context) {
    RunUntilEnd(&context.interrupted);
    // Cancelling is tested before failure, so a copy that was cancelled and also reported an error
    // exits with kExitCancelled.
    if (status.CancelRequested()) return kExitCancelled;
    return explorer->CopyFailedAtEnd() || status.ErrorOccurred() ? kExitFailed : kExitOk;
  }

  // Members are destroyed in reverse order: explorer, then layer, then clock. Keep this order, as
  // the layer uses the clock until its end.
  SystemClock clock;
  std::unique_ptr<DeviceLayer> layer;
  // Destroyed before the layer it reads through.
  std::unique_ptr<TCDExplorer> explorer;
};

CliOption DriveOption() {
  return {kDriveOption, "DRIVE", "the drive, \"HA:ID\" as in the drive list", true, false, {}};
}

CliOption SpeedOption() {
  return {kSpeedOption, "max|N", "reading speed factor (default max)", false, false, {}};
}

// --speed: "max" or a factor; the usage error's text otherwise.
std::optional<std::string> ApplySpeed(const CliContext& context, TCDExplorer& explorer) {
  const std::string value = context.args.Value(kSpeedOption).value_or("max");
  // "max" is accepted in any letter case and is also what a missing --speed means.
  if (EqualsIgnoreCase(value, "max")) {
    explorer.SelectSpeed({"Max", kSpeedUnknown});
    return std::nullopt;
  }
  // The upper limit is the unknown-speed marker divided by the rate of one factor, so the largest
  // factor times that rate does not pass the marker. A factor of 0 is below the range and refused.
  const auto factor = ParseInt<int>(value, 1, kSpeedUnknown / kKBPerSpeedFactor);
  if (!factor)
    return std::string(kSpeedOption) + ": \"" + value + "\" is not max or a speed factor";
  // The label is built from the parsed number: "8" is shown as "8x".
  explorer.SelectSpeed({std::to_string(*factor) + "x", SpeedKbPerSecond(*factor)});
  return std::nullopt;
}

// Reads the TOC as the window's defaults (TOC Full) do; an exit status when there is none.
std::optional<int> ReadRows(TCDExplorer& explorer) {
  explorer.GetTOC();
  // No rows is the sign that reading failed or found nothing; nothing is printed here about it.
  if (explorer.Rows().empty()) return kExitFailed;
  return std::nullopt;
}

int RunToc(const CliContext& context) {
  ExplorerSetup setup(context);
  if (auto exit = setup.Open(context)) return *exit;
  TCDExplorer& explorer = *setup.explorer;
  // These options are set before GetTOC so that they apply to the read. The parser lets through
  // just the listed choices, so a value other than "full" means "toc", and one other than "msf"
  // means "lba".
  explorer.Options.tocFull = context.args.Value("--method").value_or("full") == "full";
  explorer.Options.msf = context.args.Value("--address").value_or("msf") == "msf";
  explorer.Options.legacy = context.args.Has("--legacy");
  explorer.GetTOC();
  if (explorer.Rows().empty()) return kExitFailed;
  std::string header;
  for (const std::string_view column : kExplorerColumns) {
    // The tab goes in once header holds text, which relies on the first column's name not being
    // empty.
    header += header.empty() ? "" : "\t";
    header += column;
  }
  context.out << header << '\n';
  for (size_t row = 0; row < explorer.Rows().size(); ++row) {
    const auto columns = explorer.ColumnTexts(row);
    for (size_t i = 0; i < columns.size(); ++i) context.out << (i ? "\t" : "") << columns[i];
    context.out << '\n';
  }
  for (const std::string& text : explorer.DiscStatusTexts()) context.out << text << '\n';
  context.out << std::flush;
  return kExitOk;
}

// Selects the rows of a LIST ("1,3"); all rows without one. The usage error's text otherwise.
std::optional<std::string> SelectRows(TCDExplorer& explorer,
                                      const std::optional<std::string>& list) {
  // Positions count the rows of the TOC just read, so the list can be checked only after reading
  // the disc.
  const size_t count = explorer.Rows().size();
  if (!list) {
    explorer.SelectAll(true);
    return std::nullopt;
  }
  // Clears the selection first, so that just the listed rows end up selected.
  explorer.SelectAll(false);
  for (const std::string_view item : SplitWords(*list, ",")) {
    // Items longer than six characters are refused before they are parsed, even if they are padded
    // with zeros, such as "0000001".
    const auto position = item.size() > 6 ? std::nullopt : ParseInt<size_t>(item, 1, count);
    if (!position) {
      return std::string(kTracksOption) + ": \"" + *list +
             "\" is not a list of track positions from 1 to " + std::to_string(count);
    }
    // Positions start at 1 and rows at 0: "1,3" selects rows 0 and 2.
    explorer.SelectRow(*position - 1, true);
  }
  // Refuses empty items, as in "1,,3" or "1,", apart from what the loop made of the pieces. The
  // test for an empty list must stay first, since front() and back() need at least one character.
  // By now some rows may be selected, so the caller must not start a copy after an error.
  if (list->empty() || list->front() == ',' || list->back() == ',' ||
      list->find(",,") != std::string::npos) {
    return std::string(kTracksOption) + ": \"" + *list + "\" is not a list of track positions";
  }
  return std::nullopt;
}

int RunCopyTracks(const CliContext& context) {
  ExplorerSetup setup(context);
  if (auto exit = setup.Open(context)) return *exit;
  TCDExplorer& explorer = *setup.explorer;
  // The speed is checked before the TOC is read, so a wrong --speed ends the command without
  // waiting for the disc. The drive must be open by then, because the speed is set on the
  // explorer.
  if (auto error = ApplySpeed(context, explorer)) return UsageError(context, *error);
  explorer.Options.ripper.wav = context.args.Value("--audio").value_or("wav") == "wav";
  explorer.Options.ripper.mode1Cooked = context.args.Value("--mode1").value_or("2048") == "2048";
  explorer.Options.ripper.mode2 = Mode2FileChoice(context.args);
  if (auto exit = ReadRows(explorer)) return *exit;
  if (auto error = SelectRows(explorer, context.args.Value(kTracksOption))) {
    return UsageError(context, *error);
  }
  // Comes after the selection is final and before the copy starts, so that the totals match the
  // rows to be copied.
  explorer.UpdateSelectionTotals();
  // A refused start must return here; going on to RunCopy would wait for the end of a copy that
  // never began.
  if (!explorer.StartCopyTracks(context.args.Value("--output").value_or(""))) return kExitFailed;
  return setup.RunCopy(context);
}

int RunCopyDisc(const CliContext& context) {
  ExplorerSetup setup(context);
  if (auto exit = setup.Open(context)) return *exit;
  TCDExplorer& explorer = *setup.explorer;
  if (auto error = ApplySpeed(context, explorer)) return UsageError(context, *error);
  // The flag switches the search off, so the option is its opposite: without --no-subq the Q
  // sub-channel is searched.
  explorer.Options.subQ = !context.args.Has("--no-subq");
  // The rows serve here just as proof that a TOC was read; no selection is made for a whole disc.
  if (auto exit = ReadRows(explorer)) return *exit;
  if (!explorer.StartCopyDisc(context.args.Value("--output").value_or(""))) return kExitFailed;
  return setup.RunCopy(context);
}

}  // namespace

// The choice lists are enforced by the parser, and RunToc compares against the same words; a new
// choice needs a change in both.
CliCommand TocCommand() {
  return {"toc",
          "--drive DRIVE [--method toc|full] [--address msf|lba] [--legacy]",
          "read the table of contents of the disc in a drive",
          0,
          0,
          {DriveOption(),
           {"--method", "METHOD", "toc or full (default full)", false, false, {"toc", "full"}},
           {"--address",
            "FORMAT",
            "msf or lba, for the toc method (default msf)",
            false,
            false,
            {"msf", "lba"}},
           {"--legacy", "", "legacy support: the vendor bits of older drives", false, false, {}}},
          RunToc};
}

// --drive and --output are marked required, so the parser refuses the command without them and
// RunCopyTracks does not test for them. The usage text is written by hand and has to be kept in
// step with the option list.
CliCommand CopyTracksCommand() {
  return {"copy-tracks",
          "--drive DRIVE --output NAME [--tracks LIST] [--audio wav|pcm] [--mode1 2048|2352] "
          "[--mode2 2048|2336|2352] [--speed max|N]",
          "copy tracks of a disc into a file each",
          0,
          0,
          {DriveOption(),
           {"--output", "NAME", "the name the track files are named after", true, false, {}},
           {kTracksOption,
            "LIST",
            "track positions from 1, comma separated (default: all)",
            false,
            false,
            {}},
           AudioFileOption(),
           Mode1FileOption(),
           Mode2FileOption(),
           SpeedOption()},
          RunCopyTracks};
}

// Takes no track list or file format options, as the result is one image with its cue sheet.
CliCommand CopyDiscCommand() {
  return {"copy-disc",
          "--drive DRIVE --output NAME.cue [--no-subq] [--speed max|N]",
          "copy a whole disc into a BIN image with its cue sheet",
          0,
          0,
          {DriveOption(),
           {"--output", "NAME.cue", "the cue sheet; the BIN is named after it", true, false, {}},
           {"--no-subq", "", "no INDEX 00 search in the Q sub-channel", false, false, {}},
           SpeedOption()},
          RunCopyDisc};
}

}  // namespace kl
