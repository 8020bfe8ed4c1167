#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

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
  EXPECT_EQ(package.find("application/x-cd-image"), std::string::npos);

  // Unchanged files are left alone; an outdated entry is rewritten.
  const auto written =
      std::filesystem::last_write_time(data.Path() / "applications" / "kestralune.desktop");
  ASSERT_FALSE(WriteFileAssociations(data.Path(), "/opt/kl/kestralune", {system.Path()}));
  EXPECT_EQ(std::filesystem::last_write_time(data.Path() / "applications" / "kestralune.desktop"),
            written);
  ASSERT_FALSE(WriteFileAssociations(data.Path(), "/usr/bin/kestralune", {system.Path()}));
  EXPECT_NE(Slurp(data.Path() / "applications" / "kestralune.desktop").find("/usr/bin/"),
            std::string::npos);

  // A relative or empty data folder is never written to.
  EXPECT_TRUE(WriteFileAssociations("relative", "/opt/kl/kestralune", {system.Path()}));
  EXPECT_TRUE(WriteFileAssociations("", "/opt/kl/kestralune", {system.Path()}));
}

}  // namespace
}  // namespace kl
