// The user's own folders as the XDG base directory rules name them.
#pragma once

#include <filesystem>

namespace kl {

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute; empty when neither is
// known.
std::filesystem::path UserDataHome();

}  // namespace kl
