#include "vdrive/disc_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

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

// A folder that may be given a blank disc: nothing in it but what a disc folder holds anyway
// (a faults file written ahead, the remains of an interrupted start).
bool HoldsNoOtherFiles(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name != kFaultFileName && name != kSectorFileName && name != kStagingFileName &&
        name != kClaimFileName && name != kCommandLogFileName && name != kPauseFileName &&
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
                                             std::string& error, bool forReplacing,
                                             FolderHold hold) {
  std::unique_ptr<DiscFolder> folder(new DiscFolder());
  folder->dir_ = dir;
  std::error_code ec;
  const bool missing = !std::filesystem::exists(dir, ec);
  if (missing && createBlank != 0) std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    error = FolderErrorText(dir, missing ? "it does not exist" : "it is not a folder");
    return nullptr;
  }
  folder->dirFd_ = UniqueFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder->dirFd_.IsOpen()) {
    error = FolderErrorText(dir, SystemError());
    return nullptr;
  }
  // The lock lives on the folder itself, so it needs no file of its own and ends with the
  // process whatever way the process ends.
  if (flock(folder->dirFd_.Fd(), (hold == FolderHold::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB) !=
      0) {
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
  folder->storeFd_ =
      UniqueFd(open((dir / kSectorFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!folder->storeFd_.IsOpen()) {
    error = FolderErrorText(dir, SystemError());
    return nullptr;
  }
  if (fresh) {
    if (folder->Replace(BlankCdr(createBlank), error)) return nullptr;
    return folder;
  }
  folder->stamp_ = folder->CurrentStamp();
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

DiscFolder::DescriptionStamp DiscFolder::CurrentStamp() const {
  struct stat info {};
  if (stat((dir_ / kDiscFileName).c_str(), &info) != 0) return {};
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
          static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

void DiscFolder::Refresh() {
  const DescriptionStamp now = CurrentStamp();
  if (now == stamp_) return;
  // The stamp comes before the read: a replacement in between is read again next time.
  std::ifstream in(dir_ / kDiscFileName, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  DiscState state;
  std::string why;
  if (!in || ParseDiscState(text.str(), state, why)) return;
  state_ = std::move(state);
  stamp_ = now;
}

DiscFolder::~DiscFolder() {
  DropStaging();
}

bool DiscFolder::WriteSlots(int32_t lba, const uint8_t* slots, int32_t count) {
  if (!InStore(lba, count)) return true;
  return WriteAt(storeFd_.Fd(), slots, static_cast<size_t>(count) * kSlotSize, SlotOffset(lba));
}

bool DiscFolder::ReadSlots(int32_t lba, uint8_t* slots, int32_t count) const {
  if (!InStore(lba, count)) return true;
  const size_t size = static_cast<size_t>(count) * kSlotSize;
  const int64_t got = ReadAt(storeFd_.Fd(), slots, size, SlotOffset(lba));
  if (got < 0) return true;
  std::memset(slots + got, 0, size - static_cast<size_t>(got));
  return false;
}

bool DiscFolder::WriteDescription(const DiscState& state, std::string& error) {
  // Written new as disc.txt.new, flushed, renamed over disc.txt, and the folder flushed.
  const ReplaceOptions options{dir_ / (std::string(kDiscFileName) + ".new"), 0644, dirFd_.Fd()};
  if (AtomicReplaceFile(dir_ / kDiscFileName, SerializeDiscState(state), options)) {
    error = FolderErrorText(dir_, SystemError());
    return true;
  }
  state_ = state;
  stamp_ = CurrentStamp();
  return false;
}

bool DiscFolder::Commit(const DiscState& state, std::string& error) {
  if (fdatasync(storeFd_.Fd()) != 0) {
    error = FolderErrorText(dir_, SystemError());
    return true;
  }
  return WriteDescription(state, error);
}

bool DiscFolder::Clear(std::string& error) {
  if (WriteDescription(BlankCdr(80), error)) return true;
  if (ftruncate(storeFd_.Fd(), 0) != 0) {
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
  stagingFd_ = UniqueFd(
      open((dir_ / kStagingFileName).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!stagingFd_.IsOpen()) {
    error = FolderErrorText(dir_, SystemError());
    return true;
  }
  return false;
}

bool DiscFolder::StageSlots(int32_t lba, const uint8_t* slots, int32_t count) {
  if (!stagingFd_.IsOpen() || !InStore(lba, count)) return true;
  return WriteAt(stagingFd_.Fd(), slots, static_cast<size_t>(count) * kSlotSize, SlotOffset(lba));
}

// The switch from the old disc to the new one. Up to the blank description the old disc is in
// force and a crash leaves it as it was, with a staging store nobody reads. From the blank
// description until the new one is in place a crash leaves a blank disc, whichever store the
// folder then holds: the blank description comes first so that the old description never
// meets the new store, and the store's rename is on the disk before the new description names
// its sectors. A crash there costs only the old disc, which was on its way out anyway.
bool DiscFolder::CommitStaged(const DiscState& state, std::string& error) {
  if (!stagingFd_.IsOpen()) {
    error = FolderErrorText(dir_, "no new disc has been started");
    return true;
  }
  if (fdatasync(stagingFd_.Fd()) != 0) {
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
  storeFd_ = std::move(stagingFd_);
  if (fsync(dirFd_.Fd()) != 0) {
    error = FolderErrorText(dir_, SystemError());
    return true;
  }
  return WriteDescription(state, error);
}

void DiscFolder::DropStaging() {
  if (!stagingFd_.IsOpen()) return;
  stagingFd_.Close();
  unlink((dir_ / kStagingFileName).c_str());
}

}  // namespace kl::vdrive
