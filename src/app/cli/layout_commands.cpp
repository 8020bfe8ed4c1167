/*
 * Turns layout, verify and chunk command lines into runs on a VisualCueLayout that lives for one
 * call. The table entries at the end copy the parsed context into LayoutRunOptions and hand it to
 * a Run function. Listing the layout needs no operation, so it imports and prints directly.
 * Verifying and chunking first build an OperationSetup, then import and select rows, start their
 * worker on the setup's thread and status, and stay in its loop until the status may close. The
 * exit status then comes from the setup.
 */
#include "app/cli/layout_commands.h"

#include <iostream>

#include "app/cli/operation_setup.h"
#include "app/cli/track_file_options.h"
#include "formats/calculations.h"
#include "formats/text.h"
#include "layout/layout_texts.h"
#include "layout/track_scanner.h"
#include "layout/visual_cue_layout.h"
#include "platform/console_ui_services.h"

namespace kl {

namespace {

constexpr std::string_view kTracksOption = "--tracks";

// Imports every input as a drop would. Returns false when one of them was not added.
bool ImportInputs(VisualCueLayout& layout, const std::vector<std::string>& inputs) {
  // A true result from ImportTrackFile counts as a failure here. The loop goes on after one, so
  // the remaining inputs are still imported and their messages still appear; only the final result
  // remembers the failure.
  bool allAdded = true;
  for (const std::string& input : inputs) {
    if (layout.ImportTrackFile(input)) allAdded = false;
  }
  return allAdded;
}

// Selects the rows of a LIST ("1,3"); all rows without one. Returns the usage error's text, or
// nothing.
std::optional<std::string> SelectRows(VisualCueLayout& layout,
                                      const std::optional<std::string>& list) {
  if (!list) {
    layout.SelectAll(true);
    return std::nullopt;
  }
  // Starts from an empty selection, so that only the listed rows are selected whatever state the
  // imports left behind.
  layout.SelectAll(false);
  // Built before the loop because each refused item returns the same text, which quotes the whole
  // list and not just the item at fault.
  const std::string bad = std::string(kTracksOption) + ": \"" + *list +
                          "\" is not a list of track positions from 1 to " +
                          std::to_string(layout.Rows().size());
  // With "1,3" the first pass finds the comma at 1, takes "1" and moves start to 2. The second
  // finds no comma, so the end becomes the size, 3; it takes "3" and start becomes 4, which ends
  // the loop. The test is <= so that an empty list, or the empty item after a trailing comma,
  // still reaches the parser instead of being skipped.
  size_t start = 0;
  while (start <= list->size()) {
    // find gives npos when no comma is left; the minimum turns that into the end of the list,
    // which keeps the length below and the next start in range.
    const size_t comma = std::min(list->find(',', start), list->size());
    const std::string item = list->substr(start, comma - start);
    // Six characters at most, as the option has always taken: a padded "0000001" is refused.
    const std::optional<size_t> position =
        item.size() > 6 ? std::nullopt : ParseInt<size_t>(item, 1, layout.Rows().size());
    if (!position) return bad;
    // Positions count from 1 and rows from 0. A repeated position selects the same row again and
    // is no error. Rows selected before a bad item stay selected, which does not matter to
    // PrepareLayout, since it gives up on an error.
    layout.SelectRow(*position - 1, true);
    start = comma + 1;
  }
  return std::nullopt;
}

// Imports and selects; returns an exit status when the operation must not start.
std::optional<int> PrepareLayout(VisualCueLayout& layout, const LayoutRunOptions& options,
                                 std::ostream& err) {
  // Unlike RunLayout, an operation does not start on a partial layout: one input that was not
  // added ends the command before the list is even looked at.
  if (!ImportInputs(layout, options.inputs)) return kExitFailed;
  if (const auto error = SelectRows(layout, options.tracks)) {
    err << kCliName << ": " << *error << " (see --help)\n";
    return kExitUsage;
  }
  // A Ctrl-C that came during the import is left to the operation: it ends through its own
  // cancel path, with its own end lines.
  return std::nullopt;
}

// The result keeps a pointer to the context's interrupt flag, so the context must outlive the run.
// The commands below ensure this by running to the end inside their handler.
LayoutRunOptions OptionsFrom(const CliContext& context) {
  LayoutRunOptions options;
  options.inputs = context.args.positionals;
  options.yes = context.globals.yes;
  options.tracks = context.args.Value(kTracksOption);
  options.progressIsTerminal = IsTerminal(context.err);
  options.interrupted = &context.interrupted;
  return options;
}

CliOption TracksOption() {
  return {kTracksOption, "LIST", "layout positions from 1, comma separated (default: all)",
          false,         false,  {}};
}

}  // namespace

// Prints whatever was imported, even when some inputs were not added; only the exit status tells
// the difference. The list has all rows, since no selection is made here.
int RunLayout(const LayoutRunOptions& options, std::ostream& out, std::ostream& err) {
  ConsoleUiServices ui(err, options.yes);
  VisualCueLayout layout(ui);
  const bool allAdded = ImportInputs(layout, options.inputs);
  std::string header;
  for (const std::string_view column : kLayoutColumns) {
    // The header is still empty only before the first column, so the tab goes between names and
    // not in front of them.
    header += header.empty() ? "" : "\t";
    header += column;
  }
  out << header << '\n';
  for (size_t row = 0; row < layout.Rows().size(); ++row) {
    const auto columns = layout.ColumnTexts(row);
    for (size_t i = 0; i < columns.size(); ++i) out << (i ? "\t" : "") << columns[i];
    out << '\n';
  }
  out << layout.DiscTypeLabel() << '\n'
      << layout.TotalSizeText() << '\n'
      << layout.TotalSectorsText() << '\n'
      << std::flush;
  return allAdded ? kExitOk : kExitFailed;
}

// The setup is declared first because the layout and the scanner both hold on to parts of it, and
// locals are destroyed in reverse order. The scanner gets all rows together with the selected data
// sectors.
int RunVerify(const LayoutRunOptions& options, std::ostream& out, std::ostream& err) {
  OperationSetup setup(out, err, options.yes, options.progressIsTerminal);
  VisualCueLayout layout(setup.ui);
  if (const auto exit = PrepareLayout(layout, options, err)) return *exit;
  TTrackScanner scanner(setup.uiThread, setup.status);
  scanner.ScanTracks(nullptr, layout.Rows(), layout.SelectedDataSectors());
  // Work started above reports through the setup's user-interface thread, so this loop has to run
  // before the exit status means anything. A requested cancel outranks an error in that status.
  setup.RunUntilEnd(options.interrupted);
  return setup.ExitStatus();
}

int RunChunk(const LayoutRunOptions& options, const std::string& baseName,
             const ChunkerOptions& chunkerOptions, std::ostream& out, std::ostream& err) {
  OperationSetup setup(out, err, options.yes, options.progressIsTerminal);
  VisualCueLayout layout(setup.ui);
  if (const auto exit = PrepareLayout(layout, options, err)) return *exit;
  BinChunker chunker(setup.uiThread, setup.status, setup.ui);
  // The options and inputs have to be in place before StartExtraction, which is given nothing but
  // the base name.
  chunker.Options = chunkerOptions;
  chunker.SetInputs(nullptr, layout.Rows(), layout.SelectedDataSectors());
  chunker.StartExtraction(baseName);
  setup.RunUntilEnd(options.interrupted);
  return setup.ExitStatus();
}

CliCommand LayoutCommand() {
  return {"layout",
          "INPUT...",
          "show the CD layout that the inputs make",
          1,
          -1,
          {},
          [](const CliContext& context) {
            return RunLayout(OptionsFrom(context), context.out, context.err);
          }};
}

CliCommand VerifyCommand() {
  return {"verify",
          "INPUT... [--tracks LIST]",
          "scan track images for corrupt sectors",
          1,
          -1,
          {TracksOption()},
          [](const CliContext& context) {
            return RunVerify(OptionsFrom(context), context.out, context.err);
          }};
}

CliCommand ChunkCommand() {
  return {"chunk",
          "INPUT... --output BASE [--mode1 2048|2352] [--mode2 2048|2336|2352] [--audio wav|pcm] "
          "[--tracks LIST]",
          "write each track into a file of its own",
          1,
          -1,
          {{"--output", "BASE", "the base file name of the track files", true, false, {}},
           Mode1FileOption(),
           Mode2FileOption(),
           AudioFileOption(),
           TracksOption()},
          [](const CliContext& context) {
            ChunkerOptions chunker;
            // An absent option counts as its default: no --mode1 means "2048" and so cooked, while
            // "2352" gives false. --audio works the same way, with "wav" as the default and "pcm"
            // giving false.
            chunker.mode1Cooked = context.args.Value("--mode1").value_or("2048") == "2048";
            chunker.mode2 = Mode2FileChoice(context.args);
            chunker.audioWav = context.args.Value("--audio").value_or("wav") == "wav";
            return RunChunk(OptionsFrom(context), context.args.Value("--output").value_or(""),
                            chunker, context.out, context.err);
          }};
}

}  // namespace kl
