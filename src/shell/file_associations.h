// The association of cue sheets and ISO images with the program on a freedesktop.org desktop:
// a desktop entry that lists both types, and MIME type definitions where the system has none.
// Everything is written under the user's own data folder, never elsewhere.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_dirs.h"

namespace kl {

inline constexpr std::string_view kCueMimeType = "application/x-cue";
inline constexpr std::string_view kIsoMimeType = "application/x-cd-image";
// The program's name in the icon theme, which is also its command.
inline constexpr std::string_view kProgramIconName = "kestralune";

// `path` as one argument of an Exec line: quoted, with '"', '`', '$' and '\' escaped, as the
// desktop entry standard asks; then every '\' doubled once more for the string value the
// line is.
std::string ExecArgument(std::string_view path);

// The desktop entry of the program at `programPath`; the double-clicked file comes as %f.
std::string DesktopEntryText(std::string_view programPath);
// The desktop entry the package installs: the program found on the search path.
std::string InstalledDesktopEntryText();

// The icon a MIME type is shown with: its name with '/' turned into '-'.
std::string MimeIconName(std::string_view type);

// The shared-mime-info package defining the types in `types` (those the system lacks), each
// naming its icon.
std::string MimePackageText(const std::vector<std::string_view>& types);

// $XDG_DATA_DIRS, or /usr/local/share and /usr/share.
std::vector<std::filesystem::path> SystemDataDirs();

// Writes the desktop entry, the icons (program, cue sheet, CD image) in the hicolor theme and,
// for the types that no folder of `systemDirs` defines, the MIME package, each only when
// missing or different. True when something could not be written;
// the program says nothing of it. A package only takes effect once the MIME folder's database
// is rebuilt: `mimeChanged` is called with that folder whenever the package was written.
bool WriteFileAssociations(
    const std::filesystem::path& dataHome, std::string_view programPath,
    const std::vector<std::filesystem::path>& systemDirs,
    const std::function<void(const std::filesystem::path&)>& mimeChanged = {});

}  // namespace kl
