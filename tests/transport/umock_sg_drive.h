// A CD recorder on the Linux SCSI generic path, made of a umockdev testbed and the emulated
// recorder: sysfs shows a type-5 SCSI device at H:C:T:L 0:0:0:0 with its generic node sg0 and
// its block node sr0 (with the queue limits the scan reads), /dev/sg0 and /dev/sr0 exist, and
// every ioctl a program sends to either node is answered here, SG_IO by the emulated recorder
// over the disc folder put in. A program sees it when it runs with the umockdev preload library
// and the testbed's UMOCKDEV_DIR (see README.md beside this file).
//
// One per process at a time: the testbed sets UMOCKDEV_DIR for the whole process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace kl::test {

// What sysfs tells of the device's queue: the most kilobytes one command moves.
struct SgQueueLimits {
  uint32_t maxSectorsKb = 120;
  uint32_t maxHwSectorsKb = 32767;
};

class UmockSgDrive {
 public:
  explicit UmockSgDrive(const SgQueueLimits& limits = {});
  ~UmockSgDrive();
  UmockSgDrive(const UmockSgDrive&) = delete;
  UmockSgDrive& operator=(const UmockSgDrive&) = delete;

  // Why the testbed could not be made; empty when it stands.
  const std::string& Failure() const;

  // Powers the recorder on with the disc of `dir` in it, as --virtual-drive DIR does at the
  // start of a program; a recorder already there goes first. True with `error` set when the
  // folder cannot be used.
  [[nodiscard]] bool Insert(const std::filesystem::path& dir, std::string& error);
  // Takes the recorder away: SG_IO then finds no device behind the node.
  void Remove();

 private:
  struct Bed;
  std::unique_ptr<Bed> bed_;
};

}  // namespace kl::test
