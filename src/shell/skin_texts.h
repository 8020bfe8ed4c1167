// Texts of the skins: the skin menu, the open dialog, the boxes of loading and reverting, and
// the defaults of a skin file's keys.
#pragma once

#include <string_view>

namespace kl {

inline constexpr std::string_view kSkinSection = "Kestralune Skin";
inline constexpr std::string_view kSkinInfoSection = "Info";
inline constexpr std::string_view kSkinFilenamesSection = "Filenames";

inline constexpr std::string_view kNoKLVersion = "NoKLVersionFound";
inline constexpr std::string_view kNoSkinName = "NoSkinNameFound";
inline constexpr std::string_view kNoSkinVersion = "NoSkinVersionFound";
inline constexpr std::string_view kNoSkinAuthor = "NoSkinAuthorFound";
inline constexpr std::string_view kNoSkinWebsite = "NoSkinWebsiteFound";
inline constexpr std::string_view kNoSkinNotes = "NoSkinNotesfound";
inline constexpr std::string_view kNoSkinPicture = "NotFound";

inline constexpr std::string_view kDefaultSkinKLVersion = "1.0";
inline constexpr std::string_view kDefaultSkinName = "ZAZ (Default Skin)";
inline constexpr std::string_view kDefaultSkinVersion = "1.2";
inline constexpr std::string_view kDefaultSkinNotes = "remix of the original skin";
// The built-in skin's author and web address are settings; these stand in while none is set.
inline constexpr std::string_view kDefaultSkinAuthorKey = "DefaultSkinAuthor";
inline constexpr std::string_view kDefaultSkinWebsiteKey = "DefaultSkinWebsite";
inline constexpr std::string_view kDefaultSkinAuthor = "The Kestralune developers";
// None: the project has no page for skins, and a skin without a web address has no menu item.
inline constexpr std::string_view kDefaultSkinWebsite = "";

inline constexpr std::string_view kCurrentSkinKey = "CurrentSkin";
inline constexpr std::string_view kDefaultSkinFile = "Default";
inline constexpr std::string_view kNoCurrentSkin = "nil";
inline constexpr std::string_view kStoredSkinExtension = ".Kls";

inline constexpr std::string_view kSkinMenuTitle = "Skin Menu";
inline constexpr std::string_view kSkinNamePrefix = "Name: ";
inline constexpr std::string_view kSkinVersionPrefix = "Version: ";
inline constexpr std::string_view kSkinAuthorPrefix = "Author: ";
inline constexpr std::string_view kSkinWebsitePrefix = "&Website: ";
inline constexpr std::string_view kRevertSkinCaption = "Revert to &Default Skin";
inline constexpr std::string_view kChangeSkinCaption = "&Change Skin";
inline constexpr std::string_view kSkinOpenTitle = "Open ";
inline constexpr std::string_view kSkinOpenFilter = "*.KLS";

// "Error loading skin!  Unable to find " + path + "!" + CR + "Press OK to continue with the
// previous skin."
inline constexpr std::string_view kSkinNotFoundStart = "Error loading skin!  Unable to find ";
inline constexpr std::string_view kSkinNotFoundEnd =
    "!\rPress OK to continue with the previous skin.";
// "Error loading skin!" + CR + "Please check the " + path + " file for errors!" + CR + ...
inline constexpr std::string_view kSkinFailedStart = "Error loading skin!\rPlease check the ";
inline constexpr std::string_view kSkinFailedEnd =
    " file for errors!\rPrevious skin will be restored.";
// Each picture's box: its text + folder + file name + ")".
inline constexpr std::string_view kMainSkinError = "Error loading main skin!\r(";
inline constexpr std::string_view kVisualCueSkinError = "Error loading Visual Cue Button skin!\r(";
inline constexpr std::string_view kFileSystemBuilderSkinError =
    "Error loading File System Builder Button skin!\r(";
inline constexpr std::string_view kCDExplorerSkinError =
    "Error loading CD Explorer Button skin!\r(";
inline constexpr std::string_view kDeviceInfoSkinError =
    "Error loading Device Info Button skin!\r(";
inline constexpr std::string_view kAboutSkinError = "Error loading About Button skin!\r(";
inline constexpr std::string_view kExitSkinError = "Error loading Exit Button skin!\r(";
inline constexpr std::string_view kSkinPictureErrorEnd = ")";

// Pictures of a skin are untrusted: larger ones are refused before they are decoded.
inline constexpr int kMaxSkinPictureSide = 8192;
inline constexpr long long kMaxSkinPictureBytes = 64LL * 1024 * 1024;

}  // namespace kl
