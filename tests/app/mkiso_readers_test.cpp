// Images from kestralune-cli mkiso read by the independent readers people use: Rock Ridge
// readers (the Linux kernel's way: xorriso, bsdtar, isoinfo -R, libcdio without Joliet) and
// Joliet readers (7-Zip, isoinfo -J, libcdio). Each must see the same names and bytes; a reader
// that is not installed is skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "app/cli/cli.h"
#include "isobuilder/iso_readback.h"
#include "support/cli_run.h"
#include "support/other_tools.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

using test::ShellQuoted;
using test::TempDir;

// What one reader shows of an image: every path, and the bytes of the files asked for.
struct View {
  std::set<std::string> paths;
  std::map<std::string, std::vector<uint8_t>> files;
};

// A reader that extracts the whole image into a folder.
View ReadExtracted(const std::string& folder) {
  View view;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string path = "/" + std::filesystem::relative(entry.path(), folder).string();
    view.paths.insert(path);
    if (entry.is_regular_file()) view.files[path] = test::ReadFile(entry.path().string());
  }
  return view;
}

struct Reader {
  const char* name;
  const char* tool;
  bool joliet;  // reads the Joliet tree, else Rock Ridge
  // Shows names in ISO 8859-1 (isoinfo knows no UTF-8), other characters as "_".
  bool latin1;
  // Reads Rock Ridge entries only where the record holds them, not in continuation areas, so
  // names longer than a record holds are not its to show (libcdio; images from genisoimage
  // fare the same).
  bool recordOnly;
  // Extracts IMAGE into OUT; empty for a reader that lists and extracts file by file.
  const char* extractAll;
  // Lists every path, one a line: a command and how to take the path from a line.
  const char* list;
  std::function<std::optional<std::string>(const std::string&)> pathOfLine;
  // Extracts PATH of IMAGE to FILE; null when the reader only lists (libcdio's iso-read finds
  // files by their primary names alone).
  const char* extractOne;
};

std::optional<std::string> WholeLine(const std::string& line) {
  if (line.empty() || line.front() != '/') return std::nullopt;
  return line;
}

// iso-info -f: "<size> <path>" once the listing has begun.
std::optional<std::string> AfterSize(const std::string& line) {
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[first]))) {
    return std::nullopt;
  }
  const size_t space = line.find(' ', first);
  if (space == std::string::npos || line.find('/', space) != space + 1) return std::nullopt;
  return line.substr(space + 1);
}

const Reader kReaders[] = {
    {"xorriso", "xorriso", false, false, false,
     "xorriso -osirrox on -indev IMAGE -extract / OUT >/dev/null 2>&1", nullptr, nullptr, nullptr},
    {"bsdtar", "bsdtar", false, false, false, "bsdtar -xf IMAGE -C OUT", nullptr, nullptr, nullptr},
    {"7z", "7z", true, false, false, "7z x -y -oOUT IMAGE >/dev/null", nullptr, nullptr, nullptr},
    {"isoinfo -R", "isoinfo", false, false, false, nullptr, "isoinfo -R -f -i IMAGE", WholeLine,
     "isoinfo -R -i IMAGE -x PATH > FILE"},
    {"isoinfo -J", "isoinfo", true, true, false, nullptr, "isoinfo -J -f -i IMAGE", WholeLine,
     "isoinfo -J -i IMAGE -x PATH > FILE"},
    {"iso-info", "iso-info", true, false, false, nullptr, "iso-info -f IMAGE", AfterSize, nullptr},
    {"iso-info --no-joliet", "iso-info", false, false, true, nullptr,
     "iso-info --no-joliet -f IMAGE", AfterSize, nullptr},
};

// UTF-8 text in ISO 8859-1, characters beyond it as "_"; and back.
std::string ToLatin1(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 2 && lead <= 0xC3) {
      out.push_back(static_cast<char>(((lead & 0x1F) << 6) | (utf8[i + 1] & 0x3F)));
    } else {
      out.push_back(length == 1 ? static_cast<char>(lead) : '_');
    }
    i += length;
  }
  return out;
}

std::string FromLatin1(const std::string& latin1) {
  std::string out;
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

std::string Replace(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    for (size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.size())) {
      text.replace(at, key.size(), value);
    }
  }
  return text;
}

// The reader's view of the image, or nothing when the reader failed; `wanted` names the files
// whose bytes a listing reader extracts.
std::optional<View> Read(const Reader& reader, const std::string& image, const TempDir& dir,
                         const std::set<std::string>& wanted) {
  const std::string out = dir / (std::string("out-") + reader.name);
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  if (reader.extractAll != nullptr) {
    const std::string command =
        Replace(reader.extractAll, {{"IMAGE", ShellQuoted(image)}, {"OUT", ShellQuoted(out)}});
    if (!test::Capture(command)) return std::nullopt;
    return ReadExtracted(out);
  }
  const auto listing = test::Capture(Replace(reader.list, {{"IMAGE", ShellQuoted(image)}}));
  if (!listing) return std::nullopt;
  View view;
  std::istringstream lines(*listing);
  for (std::string line; std::getline(lines, line);) {
    if (const auto path = reader.pathOfLine(line)) {
      view.paths.insert(reader.latin1 ? FromLatin1(*path) : *path);
    }
  }
  for (const std::string& path : wanted) {
    if (reader.extractOne == nullptr) break;
    const std::string file = out + "/extracted";
    if (!test::Capture(Replace(reader.extractOne,
                               {{"IMAGE", ShellQuoted(image)},
                                {"PATH", ShellQuoted(reader.latin1 ? ToLatin1(path) : path)},
                                {"FILE", ShellQuoted(file)}}))) {
      continue;
    }
    view.files[path] = test::ReadFile(file);
  }
  return view;
}

// The paths and file bytes a reader should show, from the sources under `root`, with the names
// a tree gives them.
View Expected(const std::vector<std::string>& topLevel,
              const std::map<std::string, std::string>& renamed = {}) {
  const test::ExpectedTree tree = test::ExpectedFromSources(topLevel);
  const auto name = [&renamed](const std::string& path) {
    const auto found = renamed.find(path);
    return found == renamed.end() ? path : found->second;
  };
  View view;
  for (const std::string& directory : tree.directories) view.paths.insert(name(directory));
  for (const auto& [path, bytes] : tree.files) {
    view.paths.insert(name(path));
    view.files[name(path)] = bytes;
  }
  return view;
}

void ExpectView(const Reader& reader, const std::string& image, const TempDir& dir, View expected) {
  SCOPED_TRACE(reader.name);
  if (!test::Installed(reader.tool)) {
    std::cout << "[ SKIPPED  ] " << reader.name << " is not installed\n";
    return;
  }
  if (reader.latin1) {
    View shown;
    for (const std::string& path : expected.paths) shown.paths.insert(FromLatin1(ToLatin1(path)));
    for (auto& [path, bytes] : expected.files) shown.files[FromLatin1(ToLatin1(path))] = bytes;
    expected = std::move(shown);
  }
  std::set<std::string> wanted;
  for (const auto& [path, bytes] : expected.files) wanted.insert(path);
  const std::optional<View> seen = Read(reader, image, dir, wanted);
  ASSERT_TRUE(seen.has_value()) << "the reader failed";
  EXPECT_EQ(seen->paths, expected.paths);
  if (reader.extractAll == nullptr && reader.extractOne == nullptr) return;
  for (const auto& [path, bytes] : expected.files) {
    const auto found = seen->files.find(path);
    ASSERT_NE(found, seen->files.end()) << path << " not extracted";
    EXPECT_TRUE(found->second == bytes) << path << " differs from its source";
  }
}

TEST(MkisoReaders, EveryReaderSeesTheSameNamesAndBytes) {
  TempDir dir;
  const std::string src = dir / "src";
  std::filesystem::create_directories(src + "/Ünïcödé/Tiefer Ordner");
  std::filesystem::create_directories(src + "/Mixed Case Folder");
  test::WriteFile(src + "/Case.txt", {'U'});
  test::WriteFile(src + "/case.txt", {'l', 'o'});
  test::WriteFile(src + "/Ünïcödé/Fïlé ☃ €.txt", std::vector<uint8_t>(5000, 0xA5));
  test::WriteFile(src + "/Ünïcödé/Tiefer Ordner/leer", {});
  test::WriteFile(src + "/Mixed Case Folder/Lower.and.UPPER.Dat", std::vector<uint8_t>(2048, 3));
  test::WriteFile(src + "/" + std::string(60, 'n') + ".txt", {'6', '4'});
  test::WriteFile(src + "/a b  c", std::vector<uint8_t>(70000, 9));
  const std::string image = dir / "out.iso";
  std::vector<std::string> topLevel;
  for (const auto& entry : std::filesystem::directory_iterator(src)) {
    topLevel.push_back(entry.path().string());
  }
  std::vector<std::string> args{"mkiso"};
  args.insert(args.end(), topLevel.begin(), topLevel.end());
  args.insert(args.end(), {"--output", image});
  const test::Outcome run = test::RunCommand(args);
  ASSERT_EQ(run.status, kExitOk) << run.err;

  const View expected = Expected(topLevel);
  for (const Reader& reader : kReaders) ExpectView(reader, image, dir, expected);
}

TEST(MkisoReaders, NamesJolietCannotHoldAreCutAndKeptApart) {
  // Rock Ridge keeps every name whole; Joliet holds 64 characters without * / : ; ? \, so
  // those names are cut or changed there, and kept distinct by a number where they meet.
  TempDir dir;
  const std::string src = dir / "src";
  std::filesystem::create_directories(src);
  const std::string longA = std::string(80, 'P') + "1.txt";
  const std::string longB = std::string(80, 'P') + "2.txt";
  const std::string longest = std::string(221, 'q');
  test::WriteFile(src + "/" + longA, {'A'});
  test::WriteFile(src + "/" + longB, {'B'});
  test::WriteFile(src + "/" + longest, {'Q'});
  test::WriteFile(src + "/what?.txt", {'W'});
  const std::vector<std::string> topLevel = {src + "/" + longA, src + "/" + longB,
                                             src + "/" + longest, src + "/what?.txt"};
  const std::string image = dir / "out.iso";
  std::vector<std::string> args{"mkiso"};
  args.insert(args.end(), topLevel.begin(), topLevel.end());
  args.insert(args.end(), {"--output", image});
  const test::Outcome run = test::RunCommand(args);
  ASSERT_EQ(run.status, kExitOk) << run.err;

  const View rockRidge = Expected(topLevel);
  const View joliet = Expected(topLevel, {{"/" + longA, "/" + std::string(60, 'P') + ".txt"},
                                          {"/" + longB, "/" + std::string(58, 'P') + "~1.txt"},
                                          {"/" + longest, "/" + std::string(64, 'q')},
                                          {"/what?.txt", "/what_.txt"}});
  for (const Reader& reader : kReaders) {
    if (reader.recordOnly) continue;
    ExpectView(reader, image, dir, reader.joliet ? joliet : rockRidge);
  }
}

TEST(MkisoReaders, PlainWritesThePrimaryTreeAlone) {
  TempDir dir;
  test::WriteFile(dir / "Mixed.Case", {1, 2, 3});
  const std::string image = dir / "out.iso";
  const test::Outcome run =
      test::RunCommand({"mkiso", dir / "Mixed.Case", "--output", image, "--plain"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  if (!test::Installed("isoinfo")) GTEST_SKIP() << "isoinfo is not installed";
  const auto description = test::Capture("isoinfo -d -i " + ShellQuoted(image));
  ASSERT_TRUE(description.has_value());
  EXPECT_NE(description->find("NO Joliet present"), std::string::npos) << *description;
  EXPECT_NE(description->find("NO Rock Ridge present"), std::string::npos) << *description;
  test::ExpectImageHolds(image, {dir / "Mixed.Case"});
}

}  // namespace
}  // namespace kl
