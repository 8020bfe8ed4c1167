#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shell/file_associations.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FileAssociations, ExecArgumentIsQuotedAndEscaped) {
  EXPECT_EQ(ExecArgument("/opt/kl/kestralune"), "\"/opt/kl/kestralune\"");
  // Quoting escapes " ` $ \ with a backslash; the string value doubles every backslash again.
  EXPECT_EQ(ExecArgument("/a b/$x\"`\\"), "\"/a b/\\\\$x\\\\\"\\\\`\\\\\\\\\"");
}

TEST(FileAssociations, WrittenUnderDataHomeOnlyWhereMissing) {
  test::TempDir data;
  test::TempDir system;
  // The system knows ISO images but not cue sheets.
  std::filesystem::create_directories(system.Path() / "mime" / "application");
  std::ofstream(system.Path() / "mime" / "application" / "x-cd-image.xml") << "x";

  ASSERT_FALSE(WriteFileAssociations(data.Path(), "/opt/kl/kestralune", {system.Path()}));
  const std::string entry = Slurp(data.Path() / "applications" / "kestralune.desktop");
  EXPECT_NE(entry.find("Exec=\"/opt/kl/kestralune\" %f\n"), std::string::npos);
  EXPECT_NE(entry.find("MimeType=application/x-cue;application/x-cd-image;\n"), std::string::npos);
  const std::string package = Slurp(data.Path() / "mime" / "packages" / "kestralune.xml");
  EXPECT_NE(package.find("application/x-cue"), std::string::npos);
  EXPECT_NE(package.find("<icon name=\"application-x-cue\"/>"), std::string::npos);
  EXPECT_EQ(package.find("application/x-cd-image"), std::string::npos);
  EXPECT_NE(entry.find("Icon=kestralune\n"), std::string::npos);

  // The three icons, each in the small and the large size, as PNG files the theme can find.
  const std::filesystem::path icons = data.Path() / "icons" / "hicolor";
  for (const char* size : {"48x48", "256x256"}) {
    for (const char* icon : {"apps/kestralune.png", "mimetypes/application-x-cue.png",
                             "mimetypes/application-x-cd-image.png"}) {
      const std::string png = Slurp(icons / size / icon);
      EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n")) << size << '/' << icon;
    }
  }
  // An icon damaged or left by an older version is written again; the others stay untouched.
  const std::filesystem::path programIcon = icons / "48x48" / "apps" / "kestralune.png";
  const std::string programPng = Slurp(programIcon);
  std::ofstream(programIcon, std::ios::trunc) << "old";
  const std::filesystem::path cueIcon = icons / "256x256" / "mimetypes" / "application-x-cue.png";
  const auto cueWritten = std::filesystem::last_write_time(cueIcon);
  ASSERT_FALSE(WriteFileAssociations(data.Path(), "/opt/kl/kestralune", {system.Path()}));
  EXPECT_EQ(Slurp(programIcon), programPng);
  EXPECT_EQ(std::filesystem::last_write_time(cueIcon), cueWritten);

  // Unchanged files are left alone; an outdated entry is rewritten.
  const auto written =
      std::filesystem::last_write_time(data.Path() / "applications" / "kestralune.desktop");
  ASSERT_FALSE(WriteFileAssociations(data.Path(), "/opt/kl/kestralune", {system.Path()}));
  EXPECT_EQ(std::filesystem::last_write_time(data.Path() / "applications" / "kestralune.desktop"),
            written);
  ASSERT_FALSE(WriteFileAssociations(data.Path(), "/usr/bin/kestralune", {system.Path()}));
  EXPECT_NE(Slurp(data.Path() / "applications" / "kestralune.desktop").find("/usr/bin/"),
            std::string::npos);

  // A data folder that cannot be written is reported to the caller (who says nothing of it).
  const std::filesystem::path blocked = data.Path() / "icons" / "hicolor" / "48x48" / "apps";
  std::filesystem::remove_all(blocked);
  std::ofstream(blocked) << "a file where a folder belongs";
  EXPECT_TRUE(WriteFileAssociations(data.Path(), "/opt/kl/kestralune", {system.Path()}));
  EXPECT_TRUE(std::filesystem::exists(cueIcon));

  // A relative or empty data folder is never written to.
  EXPECT_TRUE(WriteFileAssociations("relative", "/opt/kl/kestralune", {system.Path()}));
  EXPECT_TRUE(WriteFileAssociations("", "/opt/kl/kestralune", {system.Path()}));
}

TEST(FileAssociations, InstalledEntryNamesTheProgramOnTheSearchPath) {
  const std::string entry = InstalledDesktopEntryText();
  EXPECT_NE(entry.find("Exec=kestralune %f\n"), std::string::npos);
  EXPECT_NE(entry.find("MimeType=application/x-cue;application/x-cd-image;\n"), std::string::npos);
  EXPECT_EQ(MimeIconName("application/x-cd-image"), "application-x-cd-image");
}

// The entries as desktop-file-validate (desktop-file-utils) sees them, where it is installed;
// the program's path is one a user might have, with a space and a dollar sign.
TEST(FileAssociations, EntriesPassTheValidator) {
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "desktop-file-validate is not installed";
  }
  test::TempDir data;
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"user.desktop", DesktopEntryText("/home/a b/$kl/kestralune")},
      {"installed.desktop", InstalledDesktopEntryText()}};
  for (const auto& [name, text] : entries) {
    const std::filesystem::path path = data.Path() / name;
    std::ofstream(path) << text;
    const std::string command = "desktop-file-validate '" + path.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << text;
  }
}

}  // namespace
}  // namespace kl
