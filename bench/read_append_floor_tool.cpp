// The floor for building an image: walks the trees given, reads every file once and appends
// it to one output file, with nothing else around it. An image builder cannot be much faster
// than this on the same tree.
//
//   read_append_floor_tool OUTPUT PATH...
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr size_t kBufferSize = 1 << 20;

// State shared by the whole walk: one output descriptor, one buffer allocated once and reused for
// each file, and the totals printed at the end.
struct Floor {
  int out = -1;
  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kBufferSize);
  long long files = 0;
  long long bytes = 0;
};

// Copies one file to the output's current position, which is what places it after the files before
// it. Returning false ends the whole walk.
bool Append(Floor& floor, const std::string& path) {
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  for (;;) {
    const ssize_t got = read(in, floor.buffer.get(), kBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // A write may take fewer bytes than asked, so the rest is offered again from where it stopped:
    // after 4096 of 10000 bytes, the next call starts at 4096 with 5904 left.
    for (ssize_t done = 0; done < got;) {
      const ssize_t written = write(floor.out, floor.buffer.get() + done, got - done);
      if (written < 0) {
        std::fprintf(stderr, "write: %s\n", std::strerror(errno));
        close(in);
        return false;
      }
      done += written;
    }
    floor.bytes += got;
  }
  close(in);
  ++floor.files;
  return true;
}

// Recurses depth first, in the order readdir gives. As lstat does not follow symbolic links, a
// link is neither read nor entered, and a link back to a parent cannot make the walk endless.
bool Walk(Floor& floor, const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return true;
  if (S_ISREG(info.st_mode)) return Append(floor, path);
  if (!S_ISDIR(info.st_mode)) return true;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return true;
  bool ok = true;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Without this the walk would enter the same directory again and climb into its parent.
    if (name == "." || name == "..") continue;
    if (!Walk(floor, path + "/" + name)) {
      // Leaves the loop instead of returning, so that the directory is still closed at every level
      // on the way up.
      ok = false;
      break;
    }
  }
  closedir(dir);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT PATH...\n", argv[0]);
    return 2;
  }
  Floor floor;
  floor.out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (floor.out < 0) {
    std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    if (!Walk(floor, argv[i])) return 1;
  }
  // Some file systems report a failed write only at close, so the totals are printed only after it
  // succeeds.
  if (close(floor.out) != 0) return 1;
  std::printf("%lld files, %lld bytes\n", floor.files, floor.bytes);
  return 0;
}
