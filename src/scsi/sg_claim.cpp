/*
 * Opens a drive's node exclusively, then its block sibling, and hands both descriptors to an
 * object that closes them in its destructor. The node must open for writing; of the sibling's
 * errors, only EBUSY fails the claim. O_NONBLOCK makes a busy node fail at once instead of
 * waiting.
 */
#include "scsi/sg_claim.h"

#include <fcntl.h>

#include <cerrno>

namespace kl {
namespace {

constexpr int kClaimFlags = O_EXCL | O_NONBLOCK | O_CLOEXEC;

bool NotAllowed(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

std::unique_ptr<SgNodeClaim> SgNodeClaim::Take(SgSystem& system, const std::string& node,
                                               const std::string& sibling, Failure& failure) {
  failure = {};
  int error = 0;
  const int nodeFd = system.Open(node, O_RDWR | kClaimFlags, error);
  if (nodeFd < 0) {
    failure.path = node;
    failure.error = error;
    if (NotAllowed(error)) {
      // A separate variable and no O_EXCL: this open only tests readability.
      int readError = 0;
      const int readFd = system.Open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC, readError);
      if (readFd >= 0) {
        failure.readOnly = true;
        system.Close(readFd);
      }
    }
    return nullptr;
  }

  int siblingFd = -1;
  // Opening the same block node twice with O_EXCL would collide with our own claim.
  if (!sibling.empty() && sibling != node) {
    siblingFd = system.Open(sibling, O_RDWR | kClaimFlags, error);
    if (siblingFd < 0 && NotAllowed(error)) {
      siblingFd = system.Open(sibling, O_RDONLY | kClaimFlags, error);
    }
    if (siblingFd < 0 && error == EBUSY) {
      system.Close(nodeFd);
      failure.path = sibling;
      failure.error = error;
      return nullptr;
    }
  }
  return std::make_unique<SgNodeClaim>(system, nodeFd, siblingFd);
}

SgNodeClaim::~SgNodeClaim() {
  if (siblingFd_ >= 0) system_.Close(siblingFd_);
  if (nodeFd_ >= 0) system_.Close(nodeFd_);
}

}  // namespace kl
