// kestralune-cli vdisc blank / insert / export: the discs in the folders of virtual drives.
#pragma once

#include <iosfwd>
#include <string>

#include "app/cli/cli.h"

namespace kl {

class UiServices;

// Each returns the exit status; the result line goes to out, a failure's text to err.
int RunVdiscBlank(const std::string& dir, int minutes, std::ostream& out, std::ostream& err);
int RunVdiscInsert(const std::string& dir, const std::string& image, UiServices& ui,
                   std::ostream& out, std::ostream& err);
int RunVdiscExport(const std::string& dir, const std::string& cue, std::ostream& out,
                   std::ostream& err);

// The commands' entries in the command table.
CliCommand VdiscBlankCommand();
CliCommand VdiscInsertCommand();
CliCommand VdiscExportCommand();

}  // namespace kl
