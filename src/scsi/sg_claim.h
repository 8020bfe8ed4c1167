// A drive held for this process alone: its SCSI generic node and its block sibling (/dev/srN)
// open O_RDWR|O_EXCL, as other Linux burners hold theirs. While they are open, other burners,
// udisks and automounters cannot open the drive, and nothing can mount it. Closed again when
// the object goes.
#pragma once

#include <memory>
#include <string>

#include "scsi/sg_system.h"

namespace kl {

class SgNodeClaim {
 public:
  // Why a claim failed: the node that refused and its errno; `readOnly` when that node opens,
  // but only for reading (the user may not write to it).
  struct Failure {
    std::string path;
    int error = 0;
    bool readOnly = false;
  };

  // Opens `node` O_RDWR|O_EXCL and then `sibling` (when not empty) the same way, or, when the
  // user may only read it, O_RDONLY|O_EXCL, which keeps mounts and other exclusive openers off
  // all the same. A sibling that is busy fails the claim; one that cannot be opened at all is
  // left alone, the generic node being what the commands need. Null with `failure` filled when
  // the drive cannot be held.
  static std::unique_ptr<SgNodeClaim> Take(SgSystem& system, const std::string& node,
                                           const std::string& sibling, Failure& failure);

  // Owns both descriptors (-1: none).
  SgNodeClaim(SgSystem& system, int nodeFd, int siblingFd)
      : system_(system), nodeFd_(nodeFd), siblingFd_(siblingFd) {}
  ~SgNodeClaim();
  SgNodeClaim(const SgNodeClaim&) = delete;
  SgNodeClaim& operator=(const SgNodeClaim&) = delete;

  // The node's descriptor, for the commands sent while the drive is held.
  int Fd() const { return nodeFd_; }
  bool HoldsSibling() const { return siblingFd_ >= 0; }

 private:
  SgSystem& system_;
  int nodeFd_ = -1;
  int siblingFd_ = -1;
};

}  // namespace kl
