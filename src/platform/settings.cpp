#include "platform/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/file_io.h"

namespace kl {

namespace {

using ValueMap = std::map<std::string, std::string, std::less<>>;

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// A key must read back as itself: no '=', no line breaks, no blanks around it, and not the start
// of a comment or section line that a hand-edited file might hold.
bool StorableKey(std::string_view key) {
  if (key.empty() || Trim(key) != key) return false;
  if (key.find_first_of("=\r\n") != std::string_view::npos) return false;
  return key.front() != ';' && key.front() != '#' && key.front() != '[';
}

// Values keep every blank and '=', but a line break would split the line.
bool StorableValue(std::string_view value) {
  return value.find_first_of("\r\n") == std::string_view::npos;
}

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // No HOME (a service environment): the password database still knows the folder.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    return found->pw_dir;
  }
  return ".";
}

}  // namespace

IniFileSettings::IniFileSettings(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path IniFileSettings::DefaultPath() {
  std::filesystem::path config;
  // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored like an unset one.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    config = HomeFolder() / ".config";
  }
  return config / "kestralune" / "kestralune.ini";
}

std::optional<ValueMap> IniFileSettings::Load() const {
  ValueMap values;
  std::ifstream in(file_, std::ios::binary);
  if (!in) {
    // A missing file is an empty set of settings; one that exists but cannot be read is not,
    // or the next write would wipe what it holds.
    std::error_code ec;
    if (std::filesystem::exists(file_, ec) || ec) return std::nullopt;
    return values;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string_view key = Trim(std::string_view(line).substr(0, eq));
    if (!StorableKey(key)) continue;
    values.insert_or_assign(std::string(key), line.substr(eq + 1));
  }
  if (in.bad()) return std::nullopt;
  return values;
}

bool IniFileSettings::Save(const ValueMap& values) const {
  std::error_code ec;
  const std::filesystem::path folder = file_.parent_path();
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
  }
  std::string text;
  for (const auto& [key, value] : values) {
    text += key;
    text += '=';
    text += value;
    text += '\n';
  }
  // A crash leaves the old file or the new one whole, and the new one's name on the disk. The
  // settings are the user's own business: readable by the owner only.
  ReplaceOptions options;
  options.mode = 0600;
  return !AtomicReplaceFile(file_, text, options);
}

std::optional<std::string> IniFileSettings::Read(std::string_view key) {
  std::lock_guard lock(mutex_);
  const std::optional<ValueMap> values = Load();
  if (!values) return std::nullopt;
  const auto it = values->find(key);
  if (it == values->end()) return std::nullopt;
  return it->second;
}

bool IniFileSettings::Write(std::string_view key, std::string_view value) {
  if (!StorableKey(key) || !StorableValue(value)) return false;
  std::lock_guard lock(mutex_);
  std::optional<ValueMap> values = Load();
  if (!values) return false;
  values->insert_or_assign(std::string(key), std::string(value));
  return Save(*values);
}

bool IniFileSettings::Remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  std::optional<ValueMap> values = Load();
  if (!values) return false;
  const auto it = values->find(key);
  if (it == values->end()) return true;
  values->erase(it);
  return Save(*values);
}

std::unique_ptr<Settings> OpenUserSettings() {
  return std::make_unique<IniFileSettings>(IniFileSettings::DefaultPath());
}

std::optional<std::string> MemorySettings::Read(std::string_view key) {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool MemorySettings::Write(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), std::string(value));
  return true;
}

bool MemorySettings::Remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
  return true;
}

}  // namespace kl
