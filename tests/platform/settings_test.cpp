/*
 * Exercises the INI-backed settings store on a real file system, each fixture test in a temporary
 * folder of its own that is deleted afterwards. Values go in through one instance and are checked
 * by reading them back, often through a fresh instance, and by comparing the raw bytes of the
 * file. The failure tests share one pattern: a write that cannot succeed must return false and
 * leave the earlier contents as they were. The last tests change environment variables through a
 * scope guard to check where the user's settings file is placed.
 */
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/settings.h"
#include "support/file_size_limit.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

class IniFileSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern has to be a writable string
    // rather than a literal; dir_ is taken from it only after the call.
    std::string pattern = (fs::temp_directory_path() / "kl-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // Access is restored on the top folder only, so a test that locks a subfolder has to unlock it
    // itself. The error_code overloads keep a failed cleanup from throwing.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  // Binary mode keeps line endings as stored, so comparisons are exact to the byte. A file that
  // cannot be opened gives an empty string.
  static std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
};

TEST_F(IniFileSettingsTest, ValuesSurviveANewInstanceExactly) {
  const fs::path file = dir_ / "kestralune.ini";
  {
    IniFileSettings settings(file);
    EXPECT_TRUE(settings.Write("CurrentSkin", "Blue Steel"));
    EXPECT_TRUE(settings.Write("Formula", "a=b==c"));
    EXPECT_TRUE(settings.Write("Padded", "  spaced out  "));
    EXPECT_TRUE(settings.Write("Empty", ""));
  }
  // The first instance is gone by now, so these values can only come from the file.
  // "Formula=a=b==c" is split at its first equals sign, which keeps the rest of the value whole.
  IniFileSettings settings(file);
  EXPECT_EQ(settings.Read("CurrentSkin"), "Blue Steel");
  EXPECT_EQ(settings.Read("Formula"), "a=b==c");
  EXPECT_EQ(settings.Read("Padded"), "  spaced out  ");
  EXPECT_EQ(settings.Read("Empty"), "");
  EXPECT_EQ(settings.Read("Missing"), std::nullopt);
  // The keys come out sorted, not in the order written: Empty was stored last but stands second.
  EXPECT_EQ(FileText(file),
            "CurrentSkin=Blue Steel\nEmpty=\nFormula=a=b==c\nPadded=  spaced out  \n");
}

TEST_F(IniFileSettingsTest, OverwriteAndRemoveKeepTheOtherKeys) {
  const fs::path file = dir_ / "kestralune.ini";
  IniFileSettings settings(file);
  ASSERT_TRUE(settings.Write("A", "1"));
  ASSERT_TRUE(settings.Write("B", "2"));
  ASSERT_TRUE(settings.Write("A", "one"));
  EXPECT_EQ(FileText(file), "A=one\nB=2\n");
  EXPECT_TRUE(settings.Remove("A"));
  EXPECT_TRUE(settings.Remove("NotThere"));
  EXPECT_EQ(settings.Read("A"), std::nullopt);
  EXPECT_EQ(settings.Read("B"), "2");
  EXPECT_EQ(FileText(file), "B=2\n");
  // Written through a temporary file renamed over the old one: no temporary is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(IniFileSettingsTest, MissingFileReadsAsEmptyAndFoldersAreCreatedOnWrite) {
  const fs::path file = dir_ / "config" / "kestralune" / "kestralune.ini";
  IniFileSettings settings(file);
  EXPECT_EQ(settings.Read("CurrentSkin"), std::nullopt);
  EXPECT_TRUE(settings.Remove("CurrentSkin"));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(settings.Write("CurrentSkin", "Default"));
  EXPECT_EQ(FileText(file), "CurrentSkin=Default\n");
}

TEST_F(IniFileSettingsTest, ReadsAHandEditedFile) {
  const fs::path file = dir_ / "kestralune.ini";
  // Covers CRLF and LF endings, a comment, a section header, a blank line, a line without an
  // equals sign and a last line without a newline. Blanks around the key are dropped, so "  Spaced
  // " is found as "Spaced".
  std::ofstream(file, std::ios::binary) << "; my settings\r\n[Kestralune]\r\n\r\n"
                                        << "CurrentSkin=Night\r\nno equals sign\r\n"
                                        << "  Spaced  =value\nCurrentSkin=Day";
  IniFileSettings settings(file);
  EXPECT_EQ(settings.Read("CurrentSkin"), "Day");  // the last one counts, as on reading back
  EXPECT_EQ(settings.Read("Spaced"), "value");
  EXPECT_EQ(settings.Read("no equals sign"), std::nullopt);
}

TEST_F(IniFileSettingsTest, WriteFailsForWhatCannotBeStored) {
  const fs::path file = dir_ / "kestralune.ini";
  IniFileSettings settings(file);
  ASSERT_TRUE(settings.Write("Kept", "yes"));
  // Each pair would read back differently from how it was written. For example, "Has=Equals" with
  // "v" would give the line "Has=Equals=v", which splits into the key "Has" and the value
  // "Equals=v".
  const struct {
    const char* key;
    const char* value;
  } cases[] = {{"Two\nLines", "v"},
               {"Value", "line\nbreak"},
               {"Value", "carriage\rreturn"},
               {"Has=Equals", "v"},
               {"", "v"},
               {" Blank", "v"},
               {"[Section]", "v"},
               {";Comment", "v"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_FALSE(settings.Write(c.key, c.value));
  }
  EXPECT_EQ(FileText(file), "Kept=yes\n");
}

TEST_F(IniFileSettingsTest, WriteFailsWhereNoFileCanBeWritten) {
  // A folder that cannot be created: a plain file is in the way.
  std::ofstream(dir_ / "plain") << "x";
  EXPECT_FALSE(IniFileSettings(dir_ / "plain" / "kestralune.ini").Write("K", "v"));
  // The settings path names a folder.
  fs::create_directory(dir_ / "folder");
  EXPECT_FALSE(IniFileSettings(dir_ / "folder").Write("K", "v"));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
}

TEST_F(IniFileSettingsTest, WriteFailsInAFolderWithoutPermissions) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  const fs::path locked = dir_ / "locked";
  fs::create_directory(locked);
  std::ofstream(locked / "kestralune.ini") << "Kept=yes\n";
  // Read and search rights still let the existing file be opened, but no entry can be created or
  // renamed in the folder, so Write fails while Read works.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  IniFileSettings settings(locked / "kestralune.ini");
  EXPECT_FALSE(settings.Write("K", "v"));
  EXPECT_EQ(settings.Read("Kept"), "yes");
  // And an unreadable file is not replaced by one that lacks its values.
  fs::permissions(locked, fs::perms::owner_all);
  // The folder is writable again, so a rename over the file would succeed; the failure has to come
  // from not being able to read the old values.
  fs::permissions(locked / "kestralune.ini", fs::perms::none);
  EXPECT_FALSE(settings.Write("K", "v"));
  fs::permissions(locked / "kestralune.ini", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(FileText(locked / "kestralune.ini"), "Kept=yes\n");
}

// A file system that fills up while the new file is written: the old file stays whole and the
// half-written one does not stay beside it.
TEST_F(IniFileSettingsTest, WriteRefusedPartWayKeepsTheOldFileAndNoOther) {
  const fs::path file = dir_ / "kestralune.ini";
  std::ofstream(file, std::ios::binary) << "Kept=yes\n";
  IniFileSettings settings(file);
  {
    // The old contents take 9 bytes and fit the limit of 12; with the new line they would take 48.
    // The limit ends with this scope, which lets the later write of 19 bytes succeed.
    test::FileSizeLimit full(12);
    EXPECT_FALSE(settings.Write("Skin", "a value longer than the room left"));
  }
  EXPECT_EQ(FileText(file), "Kept=yes\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  EXPECT_TRUE(settings.Write("Skin", "dark"));
  EXPECT_EQ(FileText(file), "Kept=yes\nSkin=dark\n");
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may not survive the setenv below. An
    // empty optional records that the variable was unset, which differs from set but empty.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(IniFileSettingsDefaultPath, FollowsXdgConfigHomeOrFallsBackToHome) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/srv/config");
    EXPECT_EQ(IniFileSettings::DefaultPath(), fs::path("/srv/config/kestralune/kestralune.ini"));
  }
  // Unset, empty and relative values must all lead to the HOME path. The cast gives the list one
  // element type, which a bare nullptr beside string literals would not.
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    SCOPED_TRACE(unusable ? unusable : "unset");
    ScopedEnv xdg("XDG_CONFIG_HOME", unusable);
    EXPECT_EQ(IniFileSettings::DefaultPath(),
              fs::path("/home/someone/.config/kestralune/kestralune.ini"));
  }
}

// Both programs open the same store: what one writes the next one reads, in the file under the
// XDG config folder.
TEST_F(IniFileSettingsTest, UserSettingsLiveUnderTheXdgConfigFolder) {
  ScopedEnv xdg("XDG_CONFIG_HOME", dir_.c_str());
  ASSERT_TRUE(OpenUserSettings()->Write("Skin", "dark"));
  EXPECT_EQ(OpenUserSettings()->Read("Skin"), "dark");
  EXPECT_EQ(FileText(dir_ / "kestralune" / "kestralune.ini"), "Skin=dark\n");
}

}  // namespace
}  // namespace kl
