// kestralune-cli vdisc blank / insert / export / show: the discs in the folders of virtual
// drives, through the same model as the desktop program's Virtual Disc window.
#pragma once

#include "app/cli/cli.h"

namespace kl {

// The commands' entries in the command table.
CliCommand VdiscBlankCommand();
CliCommand VdiscInsertCommand();
CliCommand VdiscExportCommand();
CliCommand VdiscShowCommand();

}  // namespace kl
