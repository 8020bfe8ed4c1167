// Skin files: the INI text that names a skin's pictures, the record of the skin shown, and the
// name under which a chosen skin is remembered.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kl {

// The current skin's information, in the order of the keys of a skin file; `SkinFile` is the
// skin named in the settings at start, or "Default".
struct TSkinInfo {
  std::string SkinFile;
  std::string KLVersion;
  std::string Name;
  std::string Version;
  std::string Author;
  std::string Website;
  std::string Notes;
  std::string MainSkin;
  std::string VisualCueBtn;
  std::string FileSystemBuilderBtn;
  std::string CDExplorerBtn;
  std::string DeviceInfoBtn;
  std::string AboutBtn;
  std::string ExitBtn;

  bool operator==(const TSkinInfo&) const = default;
};

// A skin file larger than this is no skin file; it is refused before it is read.
inline constexpr std::uintmax_t kMaxSkinFileSize = 1 << 20;

// The thirteen keys of `text` into every field but `SkinFile` (left as it is in `info`), each
// missing key as its default. Sections and keys compare without regard to letter case, as INI
// files on the platform the format comes from do; the first of two equal keys counts; blanks
// around a value and one pair of quotes enclosing it are not part of it.
void ReadSkinFileText(std::string_view text, TSkinInfo& info);

// The built-in skin's information.
TSkinInfo DefaultSkinInfo(std::string_view author, std::string_view website);

// The path that "CurrentSkin" keeps for a skin loaded from `path`: its extension replaced by
// ".Kls" (added when it has none).
std::string StoredSkinPath(std::string_view path);

// The file a stored skin path names on a file system where letter case matters: the path
// itself when it exists, otherwise the one file in its folder whose name differs from it in the
// letter case of the extension only (the first in name order when there are several). Nothing
// when there is none.
std::optional<std::filesystem::path> FindSkinFile(const std::filesystem::path& stored);

}  // namespace kl
