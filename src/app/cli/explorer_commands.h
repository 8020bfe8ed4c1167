// kestralune-cli toc, copy-tracks and copy-disc: the CD Explorer from the command line, on a
// drive of the drive list ("HA:ID"), the emulated ones of --virtual-drive included.
#pragma once

#include "app/cli/cli.h"

namespace kl {

CliCommand TocCommand();
CliCommand CopyTracksCommand();
CliCommand CopyDiscCommand();

}  // namespace kl
