#include "vdrive/disc_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kl::vdrive {

namespace {

std::string SystemError() {
  return std::strerror(errno);
}

off_t SlotOffset(int32_t lba) {
  return static_cast<off_t>(lba - kFirstSlotLba) * static_cast<off_t>(kSlotSize);
}

bool InStore(int32_t lba, int32_t count) {
  return count >= 0 && lba >= kFirstSlotLba &&
         static_cast<int64_t>(lba) + count <= static_cast<int64_t>(kLastProgramLba) + 1;
}

bool WriteAll(int fd, const uint8_t* data, size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t written = pwrite(fd, data, size, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
    offset += written;
  }
  return true;
}

// A folder that may be given a blank disc: nothing in it but what a disc folder holds anyway
// (a faults file written ahead, the remains of an interrupted start).
bool HoldsNoOtherFiles(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name != kFaultFileName && name != kSectorFileName && name != kStagingFileName &&
        name != std::string(kDiscFileName) + ".new") {
      return false;
    }
  }
  return !ec;
}

}  // namespace

std::string FolderInUseText(const std::filesystem::path& dir) {
  return "The virtual disc folder " + dir.string() + " is in use by another drive or program.";
}

std::string NotADiscFolderText(const std::filesystem::path& dir) {
  return "The folder " + dir.string() + " holds no virtual disc (" + std::string(kDiscFileName) +
         " is missing) and is not empty.";
}

std::string DamagedDiscText(const std::filesystem::path& dir, const std::string& why) {
  return "The virtual disc in " + dir.string() + " cannot be read: " + why + ".";
}

std::string FolderErrorText(const std::filesystem::path& dir, const std::string& why) {
  return "The virtual disc folder " + dir.string() + " cannot be used: " + why + ".";
}

std::unique_ptr<DiscFolder> DiscFolder::Open(const std::filesystem::path& dir, int createBlank,
                                             std::string& error, bool forReplacing) {
  std::unique_ptr<DiscFolder> folder(new DiscFolder());
  folder->dir_ = dir;
  std::error_code ec;
  const bool missing = !std::filesystem::exists(dir, ec);
  if (missing && createBlank != 0) std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    error = FolderErrorText(dir, missing ? "it does not exist" : "it is not a folder");
    return nullptr;
  }
  folder->dirFd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder->dirFd_ < 0) {
    error = FolderErrorText(dir, SystemError());
    return nullptr;
  }
  // The lock lives on the folder itself, so it needs no file of its own and ends with the
  // process whatever way the process ends.
  if (flock(folder->dirFd_, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? FolderInUseText(dir) : FolderErrorText(dir, SystemError());
    return nullptr;
  }
  const std::filesystem::path description = dir / kDiscFileName;
  const bool fresh = !std::filesystem::exists(description, ec);
  if (fresh && (createBlank == 0 || !HoldsNoOtherFiles(dir))) {
    error = createBlank == 0 ? DamagedDiscText(dir, std::string(kDiscFileName) + " is missing")
                             : NotADiscFolderText(dir);
    return nullptr;
  }
  folder->storeFd_ = open((dir / kSectorFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (folder->storeFd_ < 0) {
    error = FolderErrorText(dir, SystemError());
    return nullptr;
  }
  if (fresh) {
    if (folder->Replace(BlankCdr(createBlank), error)) return nullptr;
    return folder;
  }
  std::ifstream in(description, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  if ((!in || ParseDiscState(text.str(), folder->state_, why)) && !forReplacing) {
    error = DamagedDiscText(dir, in ? why : "its description cannot be read");
    return nullptr;
  }
  return folder;
}

DiscFolder::~DiscFolder() {
  DropStaging();
  if (storeFd_ >= 0) close(storeFd_);
  if (dirFd_ >= 0) close(dirFd_);  // releases the lock
}

bool DiscFolder::WriteSlots(int32_t lba, const uint8_t* slots, int32_t count) {
  if (!InStore(lba, count)) return true;
  return !WriteAll(storeFd_, slots, static_cast<size_t>(count) * kSlotSize, SlotOffset(lba));
}

bool DiscFolder::ReadSlots(int32_t lba, uint8_t* slots, int32_t count) const {
  if (!InStore(lba, count)) return true;
  size_t size = static_cast<size_t>(count) * kSlotSize;
  off_t offset = SlotOffset(lba);
  while (size > 0) {
    const ssize_t got = pread(storeFd_, slots, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return true;
    if (got == 0) {
      std::memset(slots, 0, size);
      break;
    }
    slots += got;
    size -= static_cast<size_t>(got);
    offset += got;
  }
  return false;
}

bool DiscFolder::WriteDescription(const DiscState& state, std::string& error) {
  const std::filesystem::path target = dir_ / kDiscFileName;
  const std::filesystem::path temporary = dir_ / (std::string(kDiscFileName) + ".new");
  const std::string text = SerializeDiscState(state);
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool failed = fd < 0;
  if (!failed) {
    failed = !WriteAll(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0) ||
             fsync(fd) != 0;
    failed = close(fd) != 0 || failed;
  }
  failed = failed || rename(temporary.c_str(), target.c_str()) != 0 || fsync(dirFd_) != 0;
  if (failed) {
    error = FolderErrorText(dir_, SystemError());
    return true;
  }
  state_ = state;
  return false;
}

bool DiscFolder::Commit(const DiscState& state, std::string& error) {
  if (fdatasync(storeFd_) != 0) {
    error = FolderErrorText(dir_, SystemError());
    return true;
  }
  return WriteDescription(state, error);
}

bool DiscFolder::Clear(std::string& error) {
  if (WriteDescription(BlankCdr(80), error)) return true;
  if (ftruncate(storeFd_, 0) != 0) {
    error = FolderErrorText(dir_, SystemError());
    return true;
  }
  return false;
}

bool DiscFolder::Replace(const DiscState& state, std::string& error) {
  return Clear(error) || Commit(state, error);
}

bool DiscFolder::StartStaging(std::string& error) {
  DropStaging();
  // O_TRUNC: what a press that died left behind must not show through the new disc's holes.
  stagingFd_ =
      open((dir_ / kStagingFileName).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (stagingFd_ < 0) {
    error = FolderErrorText(dir_, SystemError());
    return true;
  }
  return false;
}

bool DiscFolder::StageSlots(int32_t lba, const uint8_t* slots, int32_t count) {
  if (stagingFd_ < 0 || !InStore(lba, count)) return true;
  return !WriteAll(stagingFd_, slots, static_cast<size_t>(count) * kSlotSize, SlotOffset(lba));
}

// The switch from the old disc to the new one. Up to the blank description the old disc is in
// force and a crash leaves it as it was, with a staging store nobody reads. From the blank
// description until the new one is in place a crash leaves a blank disc, whichever store the
// folder then holds: the blank description comes first so that the old description never
// meets the new store, and the store's rename is on the disk before the new description names
// its sectors. A crash there costs only the old disc, which was on its way out anyway.
bool DiscFolder::CommitStaged(const DiscState& state, std::string& error) {
  if (stagingFd_ < 0) {
    error = FolderErrorText(dir_, "no new disc has been started");
    return true;
  }
  if (fdatasync(stagingFd_) != 0) {
    error = FolderErrorText(dir_, SystemError());
    DropStaging();
    return true;
  }
  const DiscState old = state_;
  if (WriteDescription(BlankCdr(80), error)) {
    DropStaging();
    return true;
  }
  const std::filesystem::path staging = dir_ / kStagingFileName;
  if (rename(staging.c_str(), (dir_ / kSectorFileName).c_str()) != 0) {
    error = FolderErrorText(dir_, SystemError());
    // The old store is still in place, so the old description may describe it again.
    std::string ignored;
    WriteDescription(old, ignored);
    DropStaging();
    return true;
  }
  close(storeFd_);
  storeFd_ = stagingFd_;
  stagingFd_ = -1;
  if (fsync(dirFd_) != 0) {
    error = FolderErrorText(dir_, SystemError());
    return true;
  }
  return WriteDescription(state, error);
}

void DiscFolder::DropStaging() {
  if (stagingFd_ < 0) return;
  close(stagingFd_);
  stagingFd_ = -1;
  unlink((dir_ / kStagingFileName).c_str());
}

}  // namespace kl::vdrive
