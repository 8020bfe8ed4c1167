// The bash completion of kestralune-cli, made from its command table: the commands, each
// command's options with the global ones, the choices of an option that has them, folders and
// files where a value or an argument names one.
#pragma once

#include <string>
#include <vector>

#include "app/cli/cli.h"

namespace kl {

// A bash script defining the completion function and registering it for kestralune-cli.
std::string BashCompletionScript(const std::vector<CliCommand>& commands);

}  // namespace kl
