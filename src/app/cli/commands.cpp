// The command table of kestralune-cli. A new command is added here, in one line that names the
// function describing it (its usage line, options and what runs), in the order of --help.
#include "app/cli/burn_command.h"
#include "app/cli/cli.h"
#include "app/cli/drives_command.h"
#include "app/cli/explorer_commands.h"
#include "app/cli/layout_commands.h"
#include "app/cli/mkiso_command.h"
#include "app/cli/sector_command.h"
#include "app/cli/vdisc_command.h"

namespace kl {

std::vector<CliCommand> RegisteredCommands() {
  return {
      DrivesCommand(),      DevinfoCommand(),     LayoutCommand(),    VerifyCommand(),
      ChunkCommand(),       BurnCommand(),        TocCommand(),       CopyTracksCommand(),
      CopyDiscCommand(),    MkisoCommand(),       SectorCommand(),    VdiscBlankCommand(),
      VdiscInsertCommand(), VdiscExportCommand(), VdiscShowCommand(),
  };
}

}  // namespace kl
