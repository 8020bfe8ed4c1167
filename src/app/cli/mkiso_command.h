// kestralune-cli mkiso: the File System Builder's tree and image writer from the command line.
#pragma once

#include <atomic>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "isobuilder/iso_types.h"

namespace kl {

// Adds the paths at the top level in order (directories with their contents) and writes them
// as an ISO 9660 image to output. Log lines go to out, box texts to err, and a progress line to
// err when progressIsTerminal. Returns the exit status; interrupted cancels the build. The image
// holds Rock Ridge and Joliet beside the primary tree unless trees says otherwise.
int RunMkiso(const std::vector<std::string>& paths, const std::string& output,
             const std::optional<std::string>& volume, std::ostream& out, std::ostream& err,
             bool progressIsTerminal, const std::atomic<bool>* interrupted = nullptr,
             bool answerYes = false, IsoTrees trees = IsoTrees::kWithRockRidgeAndJoliet);

// The command's entry in the command table.
CliCommand MkisoCommand();

}  // namespace kl
