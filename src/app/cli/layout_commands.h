// kestralune-cli layout, verify and chunk: the CD layout, its image checker and its bin chunker
// from the command line. Every INPUT is imported exactly as a drop on the layout would import
// it; the questions of the imports are answered by --yes.
#pragma once

#include <atomic>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "layout/bin_chunker.h"

namespace kl {

struct LayoutRunOptions {
  std::vector<std::string> inputs;
  bool yes = false;
  // Layout positions from 1, comma separated; all rows when not given.
  std::optional<std::string> tracks;
  // On a terminal: the progress line on err.
  bool progressIsTerminal = false;
  const std::atomic<bool>* interrupted = nullptr;
};

// The rows, tab-separated in the list view's columns, then the disc type and the totals.
int RunLayout(const LayoutRunOptions& options, std::ostream& out, std::ostream& err);
// The scan's log on out; exit 1 when faults were found.
int RunVerify(const LayoutRunOptions& options, std::ostream& out, std::ostream& err);
// One file per selected row, named after `baseName`.
int RunChunk(const LayoutRunOptions& options, const std::string& baseName,
             const ChunkerOptions& chunkerOptions, std::ostream& out, std::ostream& err);

CliCommand LayoutCommand();
CliCommand VerifyCommand();
CliCommand ChunkCommand();

}  // namespace kl
