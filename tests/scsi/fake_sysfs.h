// A small sysfs and /dev of SCSI devices in a temporary folder, laid out as Linux lays them out:
// class/scsi_generic/sgN/device links to the H:C:T:L folder (with its "type" file and, when the
// CD driver has it, block/srM/queue), class/block/srM links to that block folder, and dev/
// holds plain files standing in for the nodes.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "scsi/sg_nodes.h"

namespace kl::test {

class FakeSysfs {
 public:
  explicit FakeSysfs(std::filesystem::path root) : root_(std::move(root)) {
    std::filesystem::create_directories(root_ / "dev");
  }

  SgPaths Paths() const {
    return {root_ / "class" / "scsi_generic", root_ / "dev", root_ / "class" / "block"};
  }
  std::string Dev(const std::string& name) const { return (root_ / "dev" / name).string(); }

  // Device `hctl` of peripheral `type`, with generic node sg<sg> (none when sg < 0) and block
  // node sr<sr> (none when sr < 0) whose queue moves at most `maxSectorsKb` KiB (no limit files
  // when 0).
  void AddDevice(const std::string& hctl, int type, int sg, int sr, int maxSectorsKb = 0) {
    namespace fs = std::filesystem;
    const fs::path device = root_ / "devices" / hctl;
    fs::create_directories(device);
    std::ofstream(device / "type") << type << "\n";
    if (sg >= 0) {
      const std::string name = "sg" + std::to_string(sg);
      fs::create_directories(root_ / "class" / "scsi_generic" / name);
      fs::create_directory_symlink(device, root_ / "class" / "scsi_generic" / name / "device");
      std::ofstream(root_ / "dev" / name) << "";
    }
    if (sr >= 0) {
      const std::string name = "sr" + std::to_string(sr);
      const fs::path block = device / "block" / name;
      fs::create_directories(block / "queue");
      fs::create_directory_symlink(device, block / "device");
      if (maxSectorsKb > 0) {
        std::ofstream(block / "queue" / "max_sectors_kb") << maxSectorsKb << "\n";
        std::ofstream(block / "queue" / "max_hw_sectors_kb") << 2 * maxSectorsKb << "\n";
      }
      fs::create_directories(root_ / "class" / "block");
      fs::create_directory_symlink(block, root_ / "class" / "block" / name);
      std::ofstream(root_ / "dev" / name) << "";
    }
  }

  // The sg driver unloaded: its class folder gone.
  void RemoveGenericClass() { std::filesystem::remove_all(root_ / "class" / "scsi_generic"); }

 private:
  std::filesystem::path root_;
};

}  // namespace kl::test
