// The program's persistent settings (the current skin and the like): string values by key.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kl {

class Settings {
 public:
  virtual ~Settings() = default;
  virtual std::optional<std::string> Read(std::string_view key) = 0;
  // False when the value could not be stored (also for a key or value that cannot be kept, such
  // as one holding a line break).
  virtual bool Write(std::string_view key, std::string_view value) = 0;
  // False when the key could not be removed; removing a missing key succeeds.
  virtual bool Remove(std::string_view key) = 0;
};

// Settings in an INI-style file ("key=value" lines), each change written whole through
// AtomicReplaceFile so that a crash never leaves half a file.
class IniFileSettings : public Settings {
 public:
  explicit IniFileSettings(std::filesystem::path file);
  // $XDG_CONFIG_HOME/kestralune/kestralune.ini, or ~/.config/... when the variable is unset.
  static std::filesystem::path DefaultPath();

  std::optional<std::string> Read(std::string_view key) override;
  bool Write(std::string_view key, std::string_view value) override;
  bool Remove(std::string_view key) override;
  const std::filesystem::path& Path() const { return file_; }

 private:
  // Nothing when the file exists but cannot be read (a missing file is an empty map).
  std::optional<std::map<std::string, std::string, std::less<>>> Load() const;
  bool Save(const std::map<std::string, std::string, std::less<>>& values) const;

  std::mutex mutex_;
  std::filesystem::path file_;
};

// The settings of the user running the program: the desktop program and the command line both
// keep theirs here, in the INI file at IniFileSettings::DefaultPath().
std::unique_ptr<Settings> OpenUserSettings();

// Settings held in memory, for tests.
class MemorySettings : public Settings {
 public:
  std::optional<std::string> Read(std::string_view key) override;
  bool Write(std::string_view key, std::string_view value) override;
  bool Remove(std::string_view key) override;

 private:
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace kl
