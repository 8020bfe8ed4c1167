// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kl::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kl-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  WriteFile(path.string(), std::vector<uint8_t>(text.begin(), text.end()));
}

// A file of that many bytes, sparse, its folders made first: for readers that look only at its
// size.
inline void MakeSizedFile(const std::filesystem::path& path, int64_t size) {
  std::filesystem::create_directories(path.parent_path());
  WriteFile(path.string(), {});
  std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Path of a checked-in fixture.
inline std::string Fixture(const std::string& relative) {
  const char* root = std::getenv("KL_FIXTURES");
  return (std::filesystem::path(root ? root : "tests/fixtures") / relative).string();
}

}  // namespace kl::test
