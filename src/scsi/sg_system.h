// The few system calls the SCSI generic transport makes, behind one interface so that tests can
// stand in for the kernel: busy nodes, read-only nodes and the answers of SG_IO.
#pragma once

#include <optional>
#include <string>

namespace kl {

// The group that owns a device node, and whether the user is one of its members.
struct SgNodeGroup {
  std::string name;
  bool userInGroup = false;
};

class SgSystem {
 public:
  virtual ~SgSystem() = default;
  // A descriptor, or -1 with `error` set to the errno.
  virtual int Open(const std::string& path, int flags, int& error) = 0;
  virtual void Close(int fd) = 0;
  // 0, or -1 with `error` set to the errno.
  virtual int Ioctl(int fd, unsigned long request, void* argument, int& error) = 0;
  // Who owns the device node `path`: what a refused open should tell the user. Nothing when
  // `path` is not a device node or its owner cannot be told.
  virtual std::optional<SgNodeGroup> OwningGroup(const std::string& path) = 0;
};

// The real calls.
SgSystem& SystemSgCalls();

}  // namespace kl
