/*
 * Parses the INI-like text of a skin into TSkinInfo and works out the paths under which skin files
 * are stored and found. A table ties each section and key to its fallback and its field, so the
 * reader is a single loop with no code per key. Parsing does not fail: lines it cannot use are
 * skipped and their fields keep the fallbacks. The path functions stand apart from the parser and
 * share no state with it.
 */
#include "shell/skin_file.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <vector>

#include "formats/text.h"
#include "shell/skin_texts.h"

namespace kl {

namespace {

struct SkinKey {
  std::string_view section;
  std::string_view key;
  std::string_view fallback;
  std::string TSkinInfo::*field;
};

// The size must match the rows: a missing row would be zero-filled, and its null member pointer
// would be used by the reader.
constexpr std::array<SkinKey, 13> kSkinKeys{{
    {kSkinSection, "KLVersion", kNoKLVersion, &TSkinInfo::KLVersion},
    {kSkinInfoSection, "Name", kNoSkinName, &TSkinInfo::Name},
    {kSkinInfoSection, "Version", kNoSkinVersion, &TSkinInfo::Version},
    {kSkinInfoSection, "Author", kNoSkinAuthor, &TSkinInfo::Author},
    {kSkinInfoSection, "Website", kNoSkinWebsite, &TSkinInfo::Website},
    {kSkinInfoSection, "Notes", kNoSkinNotes, &TSkinInfo::Notes},
    {kSkinFilenamesSection, "MainSkin", kNoSkinPicture, &TSkinInfo::MainSkin},
    {kSkinFilenamesSection, "VisualCueBtn", kNoSkinPicture, &TSkinInfo::VisualCueBtn},
    {kSkinFilenamesSection, "FileSystemBuilderBtn", kNoSkinPicture,
     &TSkinInfo::FileSystemBuilderBtn},
    {kSkinFilenamesSection, "CDExplorerBtn", kNoSkinPicture, &TSkinInfo::CDExplorerBtn},
    {kSkinFilenamesSection, "DeviceInfoBtn", kNoSkinPicture, &TSkinInfo::DeviceInfoBtn},
    {kSkinFilenamesSection, "AboutBtn", kNoSkinPicture, &TSkinInfo::AboutBtn},
    {kSkinFilenamesSection, "ExitBtn", kNoSkinPicture, &TSkinInfo::ExitBtn},
}};

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\v\f";
  const size_t first = text.find_first_not_of(kBlanks);
  // Without this return, substr would throw on a text of blanks only.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string_view Unquote(std::string_view value) {
  // Removes one matching pair only. A lone quote is too short and stays, as does a value whose two
  // ends differ.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

// Resets every field in the table before reading, so nothing from an earlier skin survives;
// SkinFile is not in the table and is left alone.
void ReadSkinFileText(std::string_view text, TSkinInfo& info) {
  std::array<bool, kSkinKeys.size()> found{};
  for (const SkinKey& key : kSkinKeys) info.*key.field = std::string(key.fallback);
  // A byte order mark is an editor's, not part of the first section name.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string_view section;
  bool inSection = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Trimming also removes the '\r' of Windows line ends. On a last line without '\n', `end` is
    // npos and substr takes the rest.
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // A header without ']' ends the current section, so the keys below it are skipped until the
      // next complete header.
      inSection = close != std::string_view::npos;
      if (inSection) section = Trim(line.substr(1, close - 1));
      continue;
    }
    // The first '=' splits the line, so Notes=a=b stores "a=b".
    const size_t equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    const std::string_view name = Trim(line.substr(0, equals));
    for (size_t i = 0; i < kSkinKeys.size(); ++i) {
      // The first occurrence wins, even an empty one: after "Name=", a later "Name=Blue" is
      // ignored and the field stays empty instead of taking its fallback.
      if (found[i] || !EqualsIgnoreCase(kSkinKeys[i].section, section) ||
          !EqualsIgnoreCase(kSkinKeys[i].key, name)) {
        continue;
      }
      found[i] = true;
      // Blanks are trimmed before the quotes come off, so blanks inside the quotes are kept.
      info.*kSkinKeys[i].field = std::string(Unquote(Trim(line.substr(equals + 1))));
    }
  }
}

TSkinInfo DefaultSkinInfo(std::string_view author, std::string_view website) {
  TSkinInfo info;
  info.SkinFile = kDefaultSkinFile;
  info.KLVersion = kDefaultSkinKLVersion;
  info.Name = kDefaultSkinName;
  info.Version = kDefaultSkinVersion;
  info.Author = author;
  info.Website = website;
  info.Notes = kDefaultSkinNotes;
  return info;
}

std::string StoredSkinPath(std::string_view path) {
  const std::filesystem::path file{std::string(path)};
  // Only the last component's extension: a dot in a folder name is no extension.
  std::filesystem::path stored = file;
  // For "a.b/c.d" only ".d" is replaced. A path ending in a slash has no file name, so the
  // extension is simply appended.
  if (file.has_filename())
    stored.replace_extension(kStoredSkinExtension);
  else
    stored += kStoredSkinExtension;
  return stored.string();
}

// Tries the exact path first, then files in the same folder whose extension differs only in case.
// The stem must match exactly: for "blue.abc", "blue.ABC" is accepted and "Blue.abc" is not.
std::optional<std::filesystem::path> FindSkinFile(const std::filesystem::path& stored) {
  std::error_code error;
  if (std::filesystem::is_regular_file(stored, error)) return stored;
  const std::filesystem::path folder =
      stored.has_parent_path() ? stored.parent_path() : std::filesystem::path(".");
  const std::string stem = stored.stem().string();
  const std::string extension = stored.extension().string();
  if (extension.empty()) return std::nullopt;
  std::vector<std::filesystem::path> matches;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  for (const auto& entry : entries) {
    const std::filesystem::path name = entry.path().filename();
    if (name.stem().string() != stem || !EqualsIgnoreCase(name.extension().string(), extension)) {
      continue;
    }
    if (entry.is_regular_file(error)) matches.push_back(entry.path());
  }
  if (matches.empty()) return std::nullopt;
  // Directory order is unspecified; sorting makes the choice among several matches repeatable.
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

}  // namespace kl
