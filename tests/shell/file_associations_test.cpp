#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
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

struct ToolRun {
  int status = -1;
  std::string output;
};

// Runs a shell command line; its output and error together, and its exit status.
ToolRun RunTool(const std::string& command) {
  ToolRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.output.append(buffer, got);
  run.status = pclose(pipe);
  return run;
}

bool Installed(const std::string& tool) {
  return RunTool("command -v " + tool).status == 0;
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

  // The MIME database is rebuilt when the package is written, and only then.
  std::vector<std::filesystem::path> rebuilt;
  const auto rebuild = [&](const std::filesystem::path& dir) { rebuilt.push_back(dir); };
  ASSERT_FALSE(WriteFileAssociations(data.Path(), "/opt/kl/kestralune", {system.Path()}, rebuild));
  ASSERT_FALSE(WriteFileAssociations(data.Path(), "/opt/kl/kestralune", {system.Path()}, rebuild));
  EXPECT_EQ(rebuilt, std::vector<std::filesystem::path>{data.Path() / "mime"});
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

// The files as the desktop reads them: the entry passes the freedesktop.org validator, its Exec
// line included, for program paths that need quoting; the MIME package is well-formed XML.
TEST(FileAssociations, WrittenFilesPassTheDesktopTools) {
  const bool validator = Installed("desktop-file-validate");
  const bool xmllint = Installed("xmllint");
  if (!validator && !xmllint) GTEST_SKIP() << "desktop-file-validate and xmllint missing";
  for (const std::string program : {"/usr/bin/kestralune", "/opt/my programs/kestralune",
                                    "/opt/a\\b/$HOME/`x`/\"q\"/kestralune"}) {
    test::TempDir data;
    // No system folder knows either type: the package defines both.
    ASSERT_FALSE(WriteFileAssociations(data.Path(), program, {}));
    const std::filesystem::path entry = data.Path() / "applications" / "kestralune.desktop";
    const std::filesystem::path package = data.Path() / "mime" / "packages" / "kestralune.xml";
    if (validator) {
      const ToolRun run = RunTool("desktop-file-validate '" + entry.string() + "'");
      EXPECT_EQ(run.status, 0) << program << "\n" << run.output << Slurp(entry);
    }
    if (xmllint) {
      const ToolRun run = RunTool("xmllint --noout '" + package.string() + "'");
      EXPECT_EQ(run.status, 0) << program << "\n" << run.output << Slurp(package);
    }
  }
}

TEST(FileAssociations, InstalledEntryNamesTheProgramOnTheSearchPath) {
  const std::string entry = InstalledDesktopEntryText();
  EXPECT_NE(entry.find("Exec=kestralune %f\n"), std::string::npos);
  EXPECT_NE(entry.find("MimeType=application/x-cue;application/x-cd-image;\n"), std::string::npos);
  EXPECT_EQ(MimeIconName("application/x-cd-image"), "application-x-cd-image");
}

// The entry the package installs, as the freedesktop.org validator sees it.
TEST(FileAssociations, InstalledEntryPassesTheValidator) {
  if (!Installed("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate missing";
  test::TempDir data;
  const std::filesystem::path entry = data.Path() / "kestralune.desktop";
  std::ofstream(entry) << InstalledDesktopEntryText();
  const ToolRun run = RunTool("desktop-file-validate '" + entry.string() + "'");
  EXPECT_EQ(run.status, 0) << run.output << InstalledDesktopEntryText();
}

}  // namespace
}  // namespace kl
