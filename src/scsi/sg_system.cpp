/*
 * Puts the real system calls behind the SgSystem interface, copying errno into an `error` argument
 * right after a failing open or ioctl. It also tells which group owns a device node and whether
 * this process belongs to it.
 */
#include "scsi/sg_system.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace kl {
namespace {

std::string GroupName(gid_t gid) {
  std::vector<char> scratch(16384);
  group entry{};
  group* result = nullptr;
  // The entry's strings live in `scratch`, so the name is copied out before that goes. Any failure
  // yields the group's number as text.
  if (getgrgid_r(gid, &entry, scratch.data(), scratch.size(), &result) != 0 || !result) {
    return std::to_string(gid);
  }
  return result->gr_name;
}

bool UserInGroup(gid_t gid) {
  // getgroups need not include the effective group, hence the separate test.
  if (getegid() == gid) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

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
    // Positive ioctl results are folded into 0, so callers compare with 0 alone.
    return result < 0 ? -1 : 0;
  }
  std::optional<SgNodeGroup> OwningGroup(const std::string& path) override {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))) {
      return std::nullopt;
    }
    return SgNodeGroup{GroupName(info.st_gid), UserInGroup(info.st_gid)};
  }
};

}  // namespace

SgSystem& SystemSgCalls() {
  static RealSgSystem system;
  return system;
}

}  // namespace kl
