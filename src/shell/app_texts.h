// Texts of the application shell: the main window's caption and the names of its tool buttons.
#pragma once

#include <string>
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

inline constexpr std::string_view kHomePageName = "Home page";
inline constexpr std::string_view kAboutCredits =
    "Kestralune V1.02\nCD burning and copying\nby the Kestralune developers\n"
    "JPEG decoding: libjpeg (IJG)";
// The product's web site is a setting. The project has no page of its own: without the setting
// the About window shows no home page button.
inline constexpr std::string_view kHomePageKey = "HomePage";
inline constexpr std::string_view kDefaultHomePage = "";

inline constexpr std::string_view kNoDrivesText = "No CD drives are detected in this system";

// The option of the built-in virtual recorder, in the main window's menu.
inline constexpr std::string_view kBuiltInDriveOption = "Virtual CD-R When No Drive Is Found";
inline constexpr std::string_view kBuiltInDriveOnText =
    "From the next start, the built-in virtual CD-R is there whenever no real CD drive is found.";
inline constexpr std::string_view kBuiltInDriveOffText =
    "From the next start, the built-in virtual CD-R is left out: without a real CD drive there "
    "is no drive at all.";
inline constexpr std::string_view kBuiltInDriveNotStoredText =
    "The option could not be stored in the settings.";

// The one box of a tool window this build does not have yet; named by the window's tool name.
inline std::string ToolNotAvailableText(std::string_view name) {
  return "The " + std::string(name) + " window is not available yet.";
}

}  // namespace kl
