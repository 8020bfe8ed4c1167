/*
 * Shows one sector, either from a track image or from a disc in a drive, through the same browser
 * model and the same printing code. The command handler first checks that the options fit one of
 * the two forms, then hands over to the function for that form. Each of these opens its source,
 * builds a browser on the wanted sector, applies the display settings and prints what the browser
 * then holds. A browser that ends up with an error prints only that error and gives a failed exit
 * status.
 */
#include "app/cli/sector_command.h"

#include <limits>
#include <ostream>

#include "app/cli/drives_command.h"
#include "browser/browser_texts.h"
#include "browser/file_sector_source.h"
#include "browser/sector_browser.h"
#include "browser/track_browser.h"
#include "formats/calculations.h"
#include "formats/text.h"
#include "layout/visual_cue_layout.h"
#include "platform/console_ui_services.h"

namespace kl {
namespace {

constexpr std::string_view kTrackOption = "--track";
constexpr std::string_view kSectorOption = "--sector";
constexpr std::string_view kSizeOption = "--size";
constexpr std::string_view kModeOption = "--mode";
constexpr std::string_view kNoAutoOption = "--no-auto";
constexpr std::string_view kScrambleOption = "--scramble";
constexpr std::string_view kSubQOption = "--subq";
constexpr std::string_view kDriveOption = "--drive";
constexpr std::string_view kLbaOption = "--lba";

constexpr std::string_view kSizeLine = "Sector Size: ";
constexpr std::string_view kModeLine = "Mode: ";
constexpr std::string_view kLbaLine = "LBA: ";

// The browser as it stands after its redraw: the labels, then the dump. Exit 1 when the
// sector could not be read.
int PrintBrowser(const SectorBrowser& browser, std::ostream& out, std::ostream& err) {
  if (!browser.Error().empty()) {
    err << browser.Error() << '\n';
    return kExitFailed;
  }
  // The position is optional, and its line is left out when the browser has none.
  if (const auto position = browser.FilePosition()) {
    out << kFilePositionLabel << ' ' << *position << '\n';
  }
  // These lines report the browser's own state after setup, not the options given, so with
  // autodetection they show what it settled on.
  out << kSizeLine << browser.Size() << '\n'
      << kModeLine << BrowserModeText(browser.Mode()) << '\n'
      << kScrambleBox << ": " << (browser.Display().checked.scramble ? "on" : "off") << '\n'
      << '\n'
      << browser.Dump() << std::flush;
  return kExitOk;
}

// The boxes and handlers in the order a user would set them in the window.
void SetUp(SectorBrowser& browser, const SectorRunOptions& options) {
  // An explicit mode wins over autodetection: --mode M1 alone switches detection off and then sets
  // M1. Detection is settled before the mode is changed, and the display options come last.
  browser.SetAutodetect(options.autodetect && !options.mode);
  if (options.mode) browser.ChangeMode(*options.mode);
  browser.SetOptions(options.display);
}

// A track of kOther has no matching browser mode. The empty result makes SetUp skip ChangeMode, so
// the browser keeps the mode it already has.
std::optional<BrowserMode> ModeOfTrack(TrackMode mode) {
  switch (mode) {
    case TrackMode::kAudio:
      return BrowserMode::kAudio;
    case TrackMode::kMode1:
      return BrowserMode::kM1;
    case TrackMode::kMode2:
      return BrowserMode::kM2;
    case TrackMode::kOther:
      break;
  }
  return std::nullopt;
}

// Accepts 0 to 2147483647, the range of the signed 32-bit sector numbers used from here on;
// anything the parser refuses gives an empty result.
std::optional<int32_t> SectorNumber(std::string_view text) {
  return ParseInt<int32_t>(text, 0, std::numeric_limits<int32_t>::max());
}

int RunDiscSector(const CliContext& context, std::string_view drive, int32_t lba,
                  const SectorRunOptions& options) {
  ConsoleUiServices ui(context.err, context.globals.yes);
  SystemClock clock;
  // The layer stays owned by this function until it returns, because the drive entry and the
  // browser below both depend on it.
  std::unique_ptr<DeviceLayer> layer = OpenCliDeviceLayer(context.globals, ui, clock, context.err);
  if (!layer) return kExitFailed;
  const TDriveListEntry* entry = layer->FindDrive(drive);
  if (!entry) {
    context.err << NoDriveLine(drive);
    return kExitFailed;
  }
  // The browser takes a list of tracks; here it is a single unnamed one that starts at the wanted
  // LBA, so the browser opens on that sector.
  TrackBrowser browser(layer->Context(), ui, entry->drive->HaId, entry->drive->Target, {{"", lba}});
  SetUp(browser.Browser(), options);
  // Printed only after a good read, so that a failed one leaves nothing on the standard output.
  if (browser.Browser().Error().empty()) context.out << kLbaLine << lba << '\n';
  return PrintBrowser(browser.Browser(), context.out, context.err);
}

int RunSector(const CliContext& context) {
  const CliArguments& args = context.args;
  SectorRunOptions options;
  // Options common to both forms are read first; the branch on --drive then decides which of the
  // others are required and which are refused.
  options.autodetect = !args.Has(kNoAutoOption);
  if (const auto mode = args.Value(kModeOption)) options.mode = ParseBrowserMode(*mode);
  options.display.scramble = args.Has(kScrambleOption);
  options.display.subQ = args.Has(kSubQOption);
  std::optional<int> size;
  if (const auto text = args.Value(kSizeOption)) size = ParseInt<int>(*text, 0, 100000);

  if (const auto drive = args.Value(kDriveOption)) {
    // The image options are refused rather than ignored, so that a mixed command line never reads
    // from a source the user did not mean.
    if (!args.positionals.empty() || args.Has(kTrackOption) || args.Has(kSectorOption) || size) {
      return UsageError(context,
                        "--drive reads a disc sector by --lba; INPUT, --track, "
                        "--sector and --size belong to an image");
    }
    const auto lbaText = args.Value(kLbaOption);
    if (!lbaText) return UsageError(context, "--drive needs --lba");
    const auto lba = SectorNumber(*lbaText);
    if (!lba) return UsageError(context, "--lba: \"" + *lbaText + "\" is not an LBA from 0");
    return RunDiscSector(context, *drive, *lba, options);
  }
  // Reached only without --drive, so exactly one INPUT is needed and --lba has no meaning.
  if (args.positionals.size() != 1) return UsageError(context, "give INPUT or --drive");
  if (args.Has(kLbaOption)) return UsageError(context, "--lba belongs to --drive");
  const auto trackText = args.Value(kTrackOption);
  const auto sectorText = args.Value(kSectorOption);
  if (!trackText || !sectorText) return UsageError(context, "INPUT needs --track and --sector");
  // The layout does not exist yet, so this checks only against the general limit. RunFileSector
  // compares the number with the actual rows after the import.
  const auto track = ParseInt<size_t>(*trackText, 1, kMaxTrackIndexes);
  if (!track) {
    return UsageError(context, "--track: \"" + *trackText + "\" is not a layout position from 1");
  }
  const auto sector = SectorNumber(*sectorText);
  if (!sector) {
    return UsageError(context, "--sector: \"" + *sectorText + "\" is not a sector number from 0");
  }
  return RunFileSector(args.positionals[0], *track, *sector, size, options, context.globals.yes,
                       context.out, context.err);
}

}  // namespace

// Expects a track of at least 1, which RunSector guarantees; a 0 would pass the upper check and
// wrap around in the row index. The input is imported into a fresh layout, so the track counts the
// rows that this one input produced.
int RunFileSector(const std::string& input, size_t track, int32_t sector, std::optional<int> size,
                  const SectorRunOptions& options, bool yes, std::ostream& out, std::ostream& err) {
  ConsoleUiServices ui(err, yes);
  VisualCueLayout layout(ui);
  if (layout.ImportTrackFile(input)) return kExitFailed;
  if (track > layout.Rows().size()) {
    err << kCliName << ": " << kTrackOption << ": the layout has " << layout.Rows().size()
        << " track(s) (see --help)\n";
    return kExitUsage;
  }
  // A reference into the layout's rows, valid as long as the layout lives and its rows are left
  // alone.
  const TTrackImageData& record = layout.Rows()[track - 1].track;
  // A size given by the user replaces the one derived from the track's stored sector size.
  const int shownSize = size.value_or(InitialBrowserSectorSize(record.SourceBPS));
  // Sub-channel data lies beyond the raw sector, so a size that stops at or below kRawSectorSize
  // has none to show. The test uses the size in effect, so it also catches a track whose default
  // is too small.
  if (options.display.subQ && shownSize <= kRawSectorSize) {
    err << kCliName << ": " << kSubQOption << " needs a sector size of 2368 or 2448 (see --help)\n";
    return kExitUsage;
  }
  // Without autodetection and without --mode, the track's own mode is the best guess.
  SectorRunOptions shown = options;
  // For example, --no-auto on a kMode1 track sets kM1, while with --mode the user's choice stays.
  // The caller's options are const, hence the copy.
  if (!shown.autodetect && !shown.mode) shown.mode = ModeOfTrack(record.Mode);
  // The browser reads through this source by reference, so the source is declared first and
  // outlives it.
  FileSectorSource source(record.FileName, record.StartOffset);
  SectorBrowser browser(source, shownSize, sector);
  SetUp(browser, shown);
  if (browser.Error().empty()) out << kImageFilePrefix << source.FileName() << '\n';
  return PrintBrowser(browser, out, err);
}

// The two forms need different arguments, so the entry marks none of its options as required and
// also allows no INPUT at all; RunSector enforces the right combination.
CliCommand SectorCommand() {
  return {
      "sector",
      "INPUT --track N --sector S [--size N] [--mode M] [--no-auto] [--scramble] [--subq] | "
      "--drive DRIVE --lba L [--mode M] [--no-auto] [--scramble] [--subq]",
      "show one sector field by field, of a layout track's image or of a disc",
      0,
      1,
      {{kTrackOption, "N", "the track's layout position from 1", false, false, {}},
       {kSectorOption, "S", "the sector number in the track, from 0", false, false, {}},
       {kSizeOption,
        "N",
        "the stored sector size (default: the track's)",
        false,
        false,
        {"2048", "2336", "2352", "2368", "2448"}},
       {kModeOption,
        "M",
        "show the sector as this mode (turns autodetection off)",
        false,
        false,
        {"Audio", "M1", "M2F1", "M2F2", "M2"}},
       {kNoAutoOption, "", "no autodetection of mode and scrambling", false, false, {}},
       {kScrambleOption, "", "apply the scrambler (without autodetection)", false, false, {}},
       {kSubQOption, "", "show the sub-channel (sizes 2368 and 2448)", false, false, {}},
       {kDriveOption, "DRIVE", "read from the disc in this drive (e.g. 00:01)", false, false, {}},
       {kLbaOption, "L", "the disc sector's LBA, from 0", false, false, {}}},
      RunSector};
}

}  // namespace kl
