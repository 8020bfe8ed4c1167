#include "platform/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kl {

namespace {

// Keeps errno as the first failure left it while later steps clean up.
class ErrnoKeeper {
 public:
  ErrnoKeeper() : saved_(errno) {}
  ~ErrnoKeeper() { errno = saved_; }
  ErrnoKeeper(const ErrnoKeeper&) = delete;
  ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

 private:
  int saved_;
};

// The loops of the four transfers: transfer(done, left) moves up to `left` bytes from byte
// `done` of the range on and returns what its call returned.
template <typename Transfer>
int64_t ReadLoop(size_t size, Transfer transfer) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = transfer(done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

template <typename Transfer>
bool WriteLoop(size_t size, Transfer transfer) {
  size_t done = 0;
  while (done < size) {
    const ssize_t put = transfer(done, size - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    if (put == 0) {
      errno = ENOSPC;
      return true;
    }
    done += static_cast<size_t>(put);
  }
  return false;
}

bool SyncFolderOf(const std::filesystem::path& target, int folderFd) {
  if (folderFd >= 0) return ::fsync(folderFd) != 0;
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return !opened.IsOpen() || ::fsync(opened.Fd()) != 0;
}

// Six letters or digits for a file name, from the kernel's random source.
std::string RandomNamePart() {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<uint8_t, 6> random{};
  size_t got = 0;
  while (got < random.size()) {
    const ssize_t n = ::getrandom(random.data() + got, random.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  std::string part;
  // Without the random source the name is only less likely to be free; O_EXCL still guards it.
  for (size_t i = 0; i < random.size(); ++i) {
    const size_t pick = got == random.size() ? random[i] : static_cast<size_t>(::getpid()) + i;
    part += kLetters[pick % kLetters.size()];
  }
  return part;
}

// Creates ".NAME.XXXXXX.part" beside the target, a name no file had: a file of that name is
// never taken over, whoever made it.
UniqueFd CreateFreshTemporary(const std::filesystem::path& target, mode_t mode,
                              std::filesystem::path& name) {
  constexpr std::string_view kPrefix = ".";
  constexpr std::string_view kSuffix = ".part";
  constexpr size_t kAdded = kPrefix.size() + 1 + 6 + kSuffix.size();
  std::string base = target.filename().string();
  // A target name near the longest a folder takes still gets a temporary beside it.
  if (base.size() > NAME_MAX - kAdded) base.resize(NAME_MAX - kAdded);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target.parent_path() /
           (std::string(kPrefix) + base + "." + RandomNamePart() + std::string(kSuffix));
    UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd.IsOpen() || errno != EEXIST) return fd;
  }
  return UniqueFd();
}

}  // namespace

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) {
    const ErrnoKeeper keep;
    ::close(fd_);
  }
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

int UniqueFd::Release() {
  return std::exchange(fd_, -1);
}

bool UniqueFd::Close() {
  if (fd_ < 0) return false;
  return ::close(std::exchange(fd_, -1)) != 0;
}

int64_t ReadFull(int fd, void* buffer, size_t size) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  return ReadLoop(size, [&](size_t done, size_t left) { return ::read(fd, bytes + done, left); });
}

int64_t ReadAt(int fd, void* buffer, size_t size, int64_t offset) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  return ReadLoop(size, [&](size_t done, size_t left) {
    return ::pread(fd, bytes + done, left, static_cast<off_t>(offset + static_cast<int64_t>(done)));
  });
}

bool WriteFull(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  return WriteLoop(size, [&](size_t done, size_t left) { return ::write(fd, bytes + done, left); });
}

bool WriteAt(int fd, const void* data, size_t size, int64_t offset) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  return WriteLoop(size, [&](size_t done, size_t left) {
    return ::pwrite(fd, bytes + done, left,
                    static_cast<off_t>(offset + static_cast<int64_t>(done)));
  });
}

std::string ErrnoText() {
  return std::strerror(errno);
}

FileReplacement::FileReplacement(std::filesystem::path target, ReplaceOptions options)
    : target_(std::move(target)), options_(std::move(options)) {
  if (options_.temporary.empty()) {
    file_ = CreateFreshTemporary(target_, options_.mode, options_.temporary);
  } else {
    // Emptied: what an earlier attempt left under the name must not show through.
    file_ = UniqueFd(::open(options_.temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                            options_.mode));
  }
  created_ = file_.IsOpen();
}

FileReplacement::~FileReplacement() {
  const ErrnoKeeper keep;
  file_.Close();
  if (created_ && !renamed_) ::unlink(options_.temporary.c_str());
}

bool FileReplacement::Finish() {
  if (!file_.IsOpen()) {
    errno = EBADF;
    return true;
  }
  bool failed = ::fsync(file_.Fd()) != 0;
  if (failed) {
    const ErrnoKeeper keep;
    file_.Close();
  } else {
    failed = file_.Close();
  }
  finished_ = !failed;
  return failed;
}

bool FileReplacement::Place() {
  if (!finished_ || renamed_) {
    errno = EINVAL;
    return true;
  }
  if (::rename(options_.temporary.c_str(), target_.c_str()) != 0) return true;
  renamed_ = true;
  placed_ = !SyncFolderOf(target_, options_.folderFd);
  return !placed_;
}

std::filesystem::path FileReplacement::Keep(const std::filesystem::path& name) {
  file_.Close();
  if (!created_ || renamed_) return {};
  created_ = false;  // the destructor leaves it
  if (::renameat2(AT_FDCWD, options_.temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) ==
      0) {
    return name;
  }
  return options_.temporary;
}

bool AtomicReplaceFile(const std::filesystem::path& target, std::string_view bytes,
                       const ReplaceOptions& options) {
  FileReplacement replacement(target, options);
  return !replacement.IsOpen() || WriteFull(replacement.Fd(), bytes.data(), bytes.size()) ||
         replacement.Finish() || replacement.Place();
}

}  // namespace kl
