/*
 * Holds an exclusive flock on a file in the drive's folder for as long as the returned object
 * lives; the file itself stays behind, since the lock is what counts.
 */
#include "vdrive/folder_claim.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include "platform/file_io.h"
#include "scsi/scsi_texts.h"
#include "vdrive/disc_folder.h"

namespace kl::vdrive {
namespace {

class FolderClaim : public ScsiClaim {
 public:
  explicit FolderClaim(UniqueFd lock) : lock_(std::move(lock)) {}

 private:
  UniqueFd lock_;  // closing it lets the lock go
};

}  // namespace

std::unique_ptr<ScsiClaim> ClaimFolder(const std::filesystem::path& dir, std::string& failure) {
  failure.clear();
  // O_CLOEXEC keeps an exec'd child from inheriting the descriptor, which would hold the lock past
  // the claim's end.
  UniqueFd lock(open((dir / kClaimFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!lock.IsOpen()) {
    failure = FolderErrorText(dir, std::strerror(errno));
    return nullptr;
  }
  if (flock(lock.Fd(), LOCK_EX | LOCK_NB) != 0) {
    failure = errno == EWOULDBLOCK ? std::string(kDriveInUseText)
                                   : FolderErrorText(dir, std::strerror(errno));
    return nullptr;
  }
  return std::make_unique<FolderClaim>(std::move(lock));
}

}  // namespace kl::vdrive
