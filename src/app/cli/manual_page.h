// The manual pages of both programs, in man(7) form, made from the same command table and
// option lists as their --help texts so that the two never tell different stories.
#pragma once

#include <string>
#include <vector>

#include "app/cli/cli.h"

namespace kl {

// kestralune-cli(1): one subsection per command of `commands`, named by the command's words.
std::string CliManualPage(const std::vector<CliCommand>& commands);

// kestralune(1): the desktop program's usage and options.
std::string DesktopManualPage();

}  // namespace kl
