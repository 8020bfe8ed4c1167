#include "scsi/sg_system.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace kl {
namespace {

class RealSgSystem : public SgSystem {
 public:
  int Open(const std::string& path, int flags, int& error) override {
    const int fd = open(path.c_str(), flags);
    error = fd < 0 ? errno : 0;
    return fd;
  }
  void Close(int fd) override { close(fd); }
  int Ioctl(int fd, unsigned long request, void* argument, int& error) override {
    const int result = ioctl(fd, request, argument);
    error = result < 0 ? errno : 0;
    return result < 0 ? -1 : 0;
  }
};

}  // namespace

SgSystem& SystemSgCalls() {
  static RealSgSystem system;
  return system;
}

}  // namespace kl
