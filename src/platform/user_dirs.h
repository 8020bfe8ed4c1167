// The user's own folders as the XDG base directory rules name them.
#pragma once

#include <filesystem>
#include <string>

namespace kl {

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute; empty when neither is
// known.
std::filesystem::path UserDataHome();

// A path as a window shows it: beneath $HOME it begins with "~/", as the user's file manager
// and shell write it; any other path is shown whole.
std::string PathForDisplay(const std::filesystem::path& path);

}  // namespace kl
