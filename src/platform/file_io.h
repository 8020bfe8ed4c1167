// Files as the whole program handles them: one owner of a descriptor, transfers of a whole range
// that go on over short counts and interrupted calls, and one way of replacing a file that a
// crash cannot leave half-written. What fails returns true (a read: -1), with errno saying why.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kl {

// Owns one file descriptor and closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  int Release();
  // Closed either way; true when closing reported an error (a delayed write failure).
  bool Close();

 private:
  int fd_ = -1;
};

// Reads up to `size` bytes from the file position; fewer only at the end of the file. -1 on an
// error.
int64_t ReadFull(int fd, void* buffer, size_t size);
// The same at `offset`, leaving the file position alone.
int64_t ReadAt(int fd, void* buffer, size_t size, int64_t offset);
// Writes all `size` bytes at the file position. A file that takes nothing fails with ENOSPC.
[[nodiscard]] bool WriteFull(int fd, const void* data, size_t size);
// The same at `offset`, leaving the file position alone.
[[nodiscard]] bool WriteAt(int fd, const void* data, size_t size, int64_t offset);
// The text of the current errno.
std::string ErrnoText();

struct ReplaceOptions {
  // The name the new content is written under until it takes the target's place. Empty: a
  // fresh name beside the target that no other file has, ".NAME.XXXXXX.part" — hidden, and
  // plainly not the finished file to anyone who lists the folder while it is written.
  std::filesystem::path temporary;
  // Permissions the temporary file is created with (the umask applies); the target has them
  // once it is placed.
  mode_t mode = 0666;
  // The target's folder when the caller holds it open anyway; otherwise it is opened for its
  // flush.
  int folderFd = -1;
};

// A file that takes the place of another only once it is whole and on the disk: written under
// a temporary name beside the target, flushed, renamed over the target, and the folder flushed
// so that the new name survives a crash too. The target stays as it was until the rename; a
// temporary file that never took its place is removed when this object goes.
class FileReplacement {
 public:
  // Creates the temporary file; IsOpen says whether that worked.
  explicit FileReplacement(std::filesystem::path target, ReplaceOptions options = {});
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  bool IsOpen() const { return file_.IsOpen(); }
  int Fd() const { return file_.Fd(); }
  // Flushes the new content and closes it.
  bool Finish();
  // Renames the finished file over the target and flushes the folder.
  bool Place();
  bool Placed() const { return placed_; }
  // Finish, then Place.
  [[nodiscard]] bool Commit() { return Finish() || Place(); }
  // Keeps what was written, unfinished, as `name` when nothing is there yet, else under its
  // temporary name; returns the name it is kept under. Never the target's name.
  std::filesystem::path Keep(const std::filesystem::path& name);
  const std::filesystem::path& TemporaryName() const { return options_.temporary; }

 private:
  std::filesystem::path target_;
  ReplaceOptions options_;
  UniqueFd file_;
  bool created_ = false;
  bool finished_ = false;
  bool renamed_ = false;
  bool placed_ = false;
};

// Replaces the file at target by `bytes` through a FileReplacement.
bool AtomicReplaceFile(const std::filesystem::path& target, std::string_view bytes,
                       const ReplaceOptions& options = {});

}  // namespace kl
