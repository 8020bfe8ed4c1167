// Texts of the application shell: the main window's caption and the names of its tool buttons.
#pragma once

#include <string_view>

namespace kl {

inline constexpr std::string_view kMainCaption = "Kestralune V1.02";
// The caption carries the version; it must move with the one the build defines.
static_assert(kMainCaption.ends_with(KL_VERSION_TEXT));

// The main window's buttons have pictures only; these name them for tool tips and screen readers.
inline constexpr std::string_view kVisualCueName = "Visual Cue";
inline constexpr std::string_view kFileSystemBuilderName = "File System Builder";
inline constexpr std::string_view kCDExplorerName = "CD Explorer";
inline constexpr std::string_view kDeviceInformationName = "Device Information";
inline constexpr std::string_view kAboutName = "About";
inline constexpr std::string_view kExitName = "Exit";

}  // namespace kl
