// Reading an ISO 9660 image back with implementations that share nothing with the builder:
// libcdio's libiso9660 (when the tests are linked to it) and the isoinfo program (when it is
// installed). Each reader gives the directories it found, the entries of each directory in
// the order recorded, and every file's extent, size and bytes as it reads them.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef KL_HAVE_LIBISO9660
#include <cdio/iso9660.h>
#endif

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kl::test {

struct ReadBackEntry {
  bool directory = false;
  uint32_t extent = 0;
  uint32_t size = 0;
};

struct ReadBack {
  std::string reader;
  std::string volumeId;
  // "/A.TXT", "/D", "/D/x"; "." and ".." are left out.
  std::map<std::string, ReadBackEntry> entries;
  // Directory path ("/", "/D") -> its entry names in recorded order.
  std::map<std::string, std::vector<std::string>> order;
  std::map<std::string, std::vector<uint8_t>> bytes;
};

inline std::string JoinIsoPath(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

inline std::vector<uint8_t> ReadImageBytes(const std::string& image, uint64_t offset,
                                           uint64_t size) {
  std::ifstream in(image, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<uint8_t> data(size);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size));
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

#ifdef KL_HAVE_LIBISO9660
inline void Libiso9660Walk(iso9660_t* iso, const std::string& directory, ReadBack& out, int depth) {
  if (depth > 64) return;
  const std::string query = directory == "/" ? "/" : directory + "/";
  CdioISO9660FileList_t* list = iso9660_ifs_readdir(iso, query.c_str());
  if (list == nullptr) {
    out.order[directory].push_back("<unreadable>");
    return;
  }
  std::vector<std::string> subdirectories;
  for (CdioListNode_t* node = _cdio_list_begin(list); node != nullptr;
       node = _cdio_list_node_next(node)) {
    const auto* stat = static_cast<iso9660_stat_t*>(_cdio_list_node_data(node));
    const std::string name = stat->filename;
    if (name == "." || name == "..") continue;
    const std::string path = JoinIsoPath(directory, name);
    out.order[directory].push_back(name);
    const bool isDirectory = stat->type == iso9660_stat_s::_STAT_DIR;
    out.entries[path] = ReadBackEntry{isDirectory, static_cast<uint32_t>(stat->lsn), stat->size};
    if (isDirectory) {
      subdirectories.push_back(path);
    } else {
      const uint32_t blocks = (stat->size + 2047) / 2048;
      std::vector<uint8_t> data(static_cast<size_t>(blocks) * 2048);
      if (blocks > 0) {
        const long got = iso9660_iso_seek_read(iso, data.data(), stat->lsn, blocks);
        if (got != static_cast<long>(data.size())) data.clear();
      }
      data.resize(std::min<size_t>(data.size(), stat->size));
      out.bytes[path] = std::move(data);
    }
  }
  iso9660_filelist_free(list);
  for (const std::string& path : subdirectories) Libiso9660Walk(iso, path, out, depth + 1);
}
#endif

// Nothing when the tests are built without libiso9660.
inline std::optional<ReadBack> ReadWithLibiso9660(const std::string& image) {
#ifdef KL_HAVE_LIBISO9660
  ReadBack out;
  out.reader = "libiso9660";
  iso9660_t* iso = iso9660_open(image.c_str());
  if (iso == nullptr) return out;
  iso9660_pvd_t pvd;
  if (iso9660_ifs_read_pvd(iso, &pvd)) {
    char* id = iso9660_get_volume_id(&pvd);
    if (id != nullptr) {
      out.volumeId = id;
      free(id);
    }
  }
  out.order["/"];
  Libiso9660Walk(iso, "/", out, 0);
  iso9660_close(iso);
  return out;
#else
  (void)image;
  return std::nullopt;
#endif
}

inline bool IsoinfoInstalled() {
  return std::system("isoinfo -version > /dev/null 2>&1") == 0;
}

inline std::string RunCapture(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  pclose(pipe);
  return output;
}

inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Through "isoinfo -l": every directory, the entries of each in recorded order with extent and
// size. File bytes are taken from the extent and size isoinfo reports; the first
// `extractLimit` files are also extracted with "isoinfo -x" and must match those.
// Nothing when isoinfo is not installed.
// `tree` picks the tree isoinfo reads: "" the primary, "-R" Rock Ridge, "-J" Joliet.
inline std::optional<ReadBack> ReadWithIsoinfo(const std::string& image, int extractLimit = 8,
                                               const std::string& tree = "") {
  if (!IsoinfoInstalled()) return std::nullopt;
  ReadBack out;
  out.reader = "isoinfo " + tree;
  const std::string info = RunCapture("isoinfo -d -i " + ShellQuote(image) + " 2>/dev/null");
  const std::string volumeKey = "Volume id: ";
  if (const size_t at = info.find(volumeKey); at != std::string::npos) {
    out.volumeId = info.substr(at + volumeKey.size(), info.find('\n', at) - at - volumeKey.size());
  }
  std::istringstream listing(
      RunCapture("isoinfo " + tree + " -l -i " + ShellQuote(image) + " 2>/dev/null"));
  std::string line;
  std::string directory;
  const std::string header = "Directory listing of ";
  while (std::getline(listing, line)) {
    if (line.rfind(header, 0) == 0) {
      directory = line.substr(header.size());
      if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
      out.order[directory];
      continue;
    }
    const size_t open = line.find('[');
    const size_t close = line.find("]  ", open == std::string::npos ? 0 : open);
    if (directory.empty() || open == std::string::npos || close == std::string::npos) continue;
    std::string name = line.substr(close + 3);
    if (!name.empty() && name.back() == ' ') name.pop_back();
    if (name == "." || name == "..") continue;
    std::istringstream fields(line.substr(0, open));
    std::string permissions, user, group, links;
    uint64_t size = 0;
    fields >> permissions >> links >> user >> group >> size;
    std::istringstream location(line.substr(open + 1, close - open - 1));
    uint32_t extent = 0;
    location >> extent;
    const std::string path = JoinIsoPath(directory, name);
    out.order[directory].push_back(name);
    out.entries[path] =
        ReadBackEntry{permissions.front() == 'd', extent, static_cast<uint32_t>(size)};
  }
  int extracted = 0;
  for (const auto& [path, entry] : out.entries) {
    if (entry.directory) continue;
    std::vector<uint8_t> data = ReadImageBytes(image, uint64_t{entry.extent} * 2048, entry.size);
    if (extracted++ < extractLimit) {
      const std::string piped =
          RunCapture("isoinfo " + tree + " -i " + ShellQuote(image) + " -x " + ShellQuote(path));
      if (std::vector<uint8_t>(piped.begin(), piped.end()) != data) data.clear();
    }
    out.bytes[path] = std::move(data);
  }
  return out;
}

// What the image should hold for the given top-level source paths: every directory and file
// below them with the source bytes, named as on disk.
struct ExpectedTree {
  std::set<std::string> directories;
  std::map<std::string, std::vector<uint8_t>> files;
};

inline void CollectExpected(const std::filesystem::path& source, const std::string& isoPath,
                            ExpectedTree& out) {
  if (std::filesystem::is_directory(source)) {
    out.directories.insert(isoPath);
    for (const auto& entry : std::filesystem::directory_iterator(source)) {
      CollectExpected(entry.path(), JoinIsoPath(isoPath, entry.path().filename().string()), out);
    }
  } else {
    out.files[isoPath] = ReadFile(source.string());
  }
}

inline ExpectedTree ExpectedFromSources(const std::vector<std::string>& topLevel) {
  ExpectedTree tree;
  for (const std::string& path : topLevel) {
    CollectExpected(path, "/" + std::filesystem::path(path).filename().string(), tree);
  }
  return tree;
}

// The reader saw exactly the expected directories and files, with the source bytes.
inline void ExpectMatches(const std::optional<ReadBack>& readBack, const ExpectedTree& expected) {
  if (!readBack) return;
  SCOPED_TRACE("read back by " + readBack->reader);
  std::set<std::string> directories;
  std::set<std::string> files;
  for (const auto& [path, entry] : readBack->entries) {
    (entry.directory ? directories : files).insert(path);
  }
  EXPECT_EQ(directories, expected.directories);
  std::set<std::string> expectedFiles;
  for (const auto& [path, data] : expected.files) expectedFiles.insert(path);
  EXPECT_EQ(files, expectedFiles);
  for (const auto& [path, data] : expected.files) {
    const auto found = readBack->bytes.find(path);
    ASSERT_NE(found, readBack->bytes.end()) << path;
    EXPECT_EQ(readBack->entries.at(path).size, data.size()) << path;
    EXPECT_TRUE(found->second == data) << path << " differs from its source";
  }
}

inline uint32_t Le32(const std::vector<uint8_t>& data, size_t at) {
  return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (uint32_t{data[at + 3]} << 24);
}
inline uint32_t Be32(const std::vector<uint8_t>& data, size_t at) {
  return (uint32_t{data[at]} << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) | data[at + 3];
}
inline uint16_t Le16(const std::vector<uint8_t>& data, size_t at) {
  return static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
}
inline uint16_t Be16(const std::vector<uint8_t>& data, size_t at) {
  return static_cast<uint16_t>((data[at] << 8) | data[at + 1]);
}

// Checks of the raw image that the readers above may forgive: its length is the volume space
// size, no directory record crosses a sector boundary, every directory's "." record points at
// the directory itself, and the type M path table is the type L table in the other byte order.
// `descriptor` is the sector of the volume descriptor whose tree is checked (17 for Joliet's).
inline void ExpectSoundStructure(const std::string& image, size_t descriptor = 16) {
  const std::vector<uint8_t> data = ReadFile(image);
  ASSERT_GE(data.size(), 18u * 2048);
  const size_t pvd = descriptor * 2048;
  EXPECT_EQ(data.size(), uint64_t{Le32(data, pvd + 80)} * 2048);
  std::vector<std::pair<uint32_t, uint32_t>> pending{
      {Le32(data, pvd + 158), Le32(data, pvd + 166)}};
  size_t visited = 0;
  while (!pending.empty() && visited < 100000) {
    const auto [extent, size] = pending.back();
    pending.pop_back();
    ++visited;
    ASSERT_EQ(size % 2048, 0u);
    ASSERT_LE(uint64_t{extent} * 2048 + size, data.size());
    const size_t start = size_t{extent} * 2048;
    size_t offset = 0;
    bool first = true;
    while (offset < size) {
      const uint8_t length = data[start + offset];
      if (length == 0) {
        offset = (offset / 2048 + 1) * 2048;
        continue;
      }
      ASSERT_LE(offset % 2048 + length, 2048u) << "record crosses a sector at " << start + offset;
      ASSERT_GE(length, 34);
      const size_t record = start + offset;
      if (first) {
        EXPECT_EQ(Le32(data, record + 2), extent);
      }
      first = false;
      const uint8_t nameLength = data[record + 32];
      const bool dot = nameLength == 1 && data[record + 33] <= 1;
      if ((data[record + 25] & 0x02) && !dot) {
        pending.emplace_back(Le32(data, record + 2), Le32(data, record + 10));
      }
      offset += length;
    }
  }
  const uint32_t tableSize = Le32(data, pvd + 132);
  const size_t lTable = size_t{Le32(data, pvd + 140)} * 2048;
  const size_t mTable = size_t{Be32(data, pvd + 148)} * 2048;
  ASSERT_LE(mTable + tableSize, data.size());
  // Path table records go by level, then parent number: parent numbers never fall.
  uint16_t lastParent = 1;
  for (size_t at = 0; at < tableSize;) {
    const uint8_t n = data[lTable + at];
    ASSERT_GT(n, 0) << "empty path table record at " << at;
    EXPECT_GE(Le16(data, lTable + at + 6), lastParent) << "path table record at " << at;
    lastParent = Le16(data, lTable + at + 6);
    EXPECT_EQ(data[mTable + at], n);
    EXPECT_EQ(Le32(data, lTable + at + 2), Be32(data, mTable + at + 2));
    EXPECT_EQ(Le16(data, lTable + at + 6), Be16(data, mTable + at + 6));
    EXPECT_EQ(0, std::memcmp(&data[lTable + at + 8], &data[mTable + at + 8], n));
    at += 8 + n + (n % 2);
  }
}

// Both readers (those available) see the sources, and the raw structure is sound.
inline void ExpectImageHolds(const std::string& image, const std::vector<std::string>& topLevel) {
  const ExpectedTree expected = ExpectedFromSources(topLevel);
  ExpectSoundStructure(image);
  ExpectMatches(ReadWithLibiso9660(image), expected);
  ExpectMatches(ReadWithIsoinfo(image), expected);
}

}  // namespace kl::test
