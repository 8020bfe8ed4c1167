// The few system calls the SCSI generic transport makes, behind one interface so that tests can
// stand in for the kernel: busy nodes, read-only nodes and the answers of SG_IO.
#pragma once

#include <string>

namespace kl {

class SgSystem {
 public:
  virtual ~SgSystem() = default;
  // A descriptor, or -1 with `error` set to the errno.
  virtual int Open(const std::string& path, int flags, int& error) = 0;
  virtual void Close(int fd) = 0;
  // 0, or -1 with `error` set to the errno.
  virtual int Ioctl(int fd, unsigned long request, void* argument, int& error) = 0;
};

// The real calls.
SgSystem& SystemSgCalls();

}  // namespace kl
