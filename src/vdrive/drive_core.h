// Inside the emulated drive: its state (tray, disc, write parameters, the recording under
// way) and one handler per command. The handlers live in three files: drive_core.cpp
// (identity, pages, loading), drive_read.cpp (information, TOC, READ CD) and
// drive_write.cpp (recording).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "scsi/scsi_transport.h"
#include "scsi/sense_info.h"
#include "vdrive/cue_plan.h"
#include "vdrive/disc_folder.h"
#include "vdrive/disc_state.h"
#include "vdrive/drive_faults.h"
#include "vdrive/raw_checks.h"
#include "vdrive/sector_build.h"

namespace kl::vdrive {

// How a command ended.
struct Outcome {
  TSenseInfo sense;  // kSenseNone: GOOD
  std::optional<int32_t> information;
  uint32_t transferred = 0;
  bool transportError = false;  // the data could not be moved at all
};

inline Outcome Fail(TSenseInfo sense) {
  return {sense, std::nullopt, 0, false};
}
inline Outcome FailAt(TSenseInfo sense, int32_t lba, uint32_t transferred = 0) {
  return {sense, lba, transferred, false};
}

// The write parameters page from its page code on.
inline constexpr int kWritePageSize = 52;
using WritePage = std::array<uint8_t, kWritePageSize>;

// Write types of the write parameters page.
inline constexpr uint8_t kWriteTypeTao = 1;
inline constexpr uint8_t kWriteTypeSao = 2;
inline constexpr uint8_t kWriteTypeRaw = 3;

// Data block types of track-at-once: bytes per block and what the drive adds to them.
struct BlockTypeInfo {
  uint8_t code;
  int size;
  HostForm form;
};
const BlockTypeInfo* FindTaoBlockType(uint8_t code);

// Speeds in kB/s, fastest first: 52x, 48x, 40x, 32x, 16x.
inline constexpr uint16_t kSpeeds[] = {9173, 8467, 7056, 5645, 2822};

class DriveCore {
 public:
  explicit DriveCore(std::filesystem::path dir) : dir_(std::move(dir)) {}
  // Loads the folder's disc and faults at power-on.
  bool Start(std::string& error);
  void Execute(ScsiRequest& request);

  void SetFaults(const DriveFaults& faults);
  DriveFaults Faults() const;
  std::optional<DiscState> Disc() const;

 private:
  struct TaoRecording {
    DiscTrack track;  // number, mode and addresses of the track being written
    int32_t next = 0;
    bool test = false;
  };
  struct SaoRecording {
    CuePlan plan;
    int32_t next = -150;
    size_t region = 0;
    bool test = false;
  };
  struct RawRecording {
    int32_t next = 0;
    bool test = false;
    LeadInItems items;
    bool leadInBad = false;   // a block no reader takes as a TOC item
    bool leadInOver = false;  // the program area has begun
    std::optional<RawToc> toc;
    bool leadOutBad = false;
    int32_t leadOutBlocks = 0;
    std::vector<BlockRange> unreadable;
    // Track number -> the first block whose Q gives it as that track's INDEX 00: where a
    // reader finds the track's pregap.
    std::map<int, int32_t> pregapFirst;
  };

  Outcome Dispatch(ScsiRequest& request);
  bool Loaded() const { return folder_ != nullptr && !trayOpen_; }
  const DiscState& State() const { return folder_->State(); }
  void ApplyFaults(const DriveFaults& faults);
  bool LoadDisc(std::string& error);
  void AbandonRecording();

  // Data phases. Reply copies min(size, allocation) bytes of an answer to the host.
  Outcome Reply(ScsiRequest& request, const uint8_t* data, size_t size, size_t allocation);
  bool CanTakeData(const ScsiRequest& request, size_t needed) const;

  // drive_core.cpp
  Outcome TestUnitReady();
  Outcome Inquiry(ScsiRequest& request);
  Outcome StartStopUnit(ScsiRequest& request);
  Outcome PreventAllow(ScsiRequest& request);
  Outcome ModeSense(ScsiRequest& request);
  Outcome ModeSelect(ScsiRequest& request);
  Outcome SetCdSpeed(ScsiRequest& request);
  std::vector<uint8_t> CapabilitiesPage() const;
  TSenseInfo CheckWritePage(const uint8_t* page) const;

  // drive_read.cpp
  Outcome ReadDiscInformation(ScsiRequest& request);
  Outcome ReadTrackInformation(ScsiRequest& request);
  Outcome ReadToc(ScsiRequest& request);
  Outcome ReadCd(ScsiRequest& request);
  std::vector<uint8_t> InvisibleTrackInformation() const;
  // count slots from lba out of the store, as every read of the drive takes them. True when
  // the store cannot give them back.
  bool ReadStoredSlots(int32_t lba, uint8_t* slots, int32_t count) const;

  // drive_write.cpp
  Outcome Write(ScsiRequest& request, int32_t lba, uint32_t count);
  Outcome WriteTao(ScsiRequest& request, int32_t lba, uint32_t count);
  Outcome WriteSao(ScsiRequest& request, int32_t lba, uint32_t count);
  Outcome WriteRaw(ScsiRequest& request, int32_t lba, uint32_t count);
  Outcome SendCueSheet(ScsiRequest& request);
  Outcome SynchronizeCache(ScsiRequest& request);
  Outcome CloseTrackSession(ScsiRequest& request);
  std::optional<Outcome> WriteFaultIn(int32_t lba, uint32_t count) const;
  // Where the next track-at-once track starts (its INDEX 01); nothing on a closed disc.
  std::optional<int32_t> TaoNextWritable() const;
  Outcome FinishTaoTrack();
  Outcome FinishSao();
  Outcome FinishRaw();
  Outcome Commit(const DiscState& state);
  Outcome Spoil(TSenseInfo sense);
  // The program-area block lba as it goes into the store: main data descrambled, and whether a
  // reader can find it.
  void TakeRawBlock(RawRecording& recording, int32_t lba, const uint8_t* block, const QFrame q,
                    bool p, bool qReadable, uint8_t* slot);
  // Commands that need the disc answer 2/04/08 for a while: an IMMED command goes on working.
  void StartBusy();
  // The 96 sub-channel bytes a reader gets with the block at lba: the stored ones (a
  // neighbour's under subchannel-shift), with a code frame of the settings in place of its Q.
  void ReadSubchannel(int32_t lba, const uint8_t* slot, uint8_t* sub) const;
  bool StoreSlots(int32_t lba, int32_t count);

  uint8_t WriteType() const { return page_[2] & 0x0F; }
  bool TestWrite() const { return (page_[2] & 0x10) != 0; }
  uint8_t MultiSession() const { return page_[3] >> 6; }
  uint8_t TrackMode() const { return page_[3] & 0x0F; }
  uint8_t BlockType() const { return page_[4] & 0x0F; }

  // Guards the whole drive state below: the emulated drive answers any thread's commands.
  mutable std::mutex mutex_;
  const std::filesystem::path dir_;
  std::unique_ptr<DiscFolder> folder_;
  bool trayOpen_ = false;
  bool preventRemoval_ = false;
  DriveFaults faults_;
  int notReadyCommands_ = 0;
  std::chrono::steady_clock::time_point notReadyUntil_{};
  int busyCommands_ = 0;
  std::chrono::steady_clock::time_point busyUntil_{};
  // The end of the last track-at-once track written in simulation, while the drive makes
  // believe it was recorded.
  std::optional<int32_t> simulatedEnd_;
  WritePage page_{};
  uint16_t readSpeed_ = kSpeeds[0];
  uint16_t writeSpeed_ = kSpeeds[0];

  std::optional<TaoRecording> tao_;
  std::optional<SaoRecording> sao_;
  std::optional<RawRecording> raw_;
  std::vector<uint8_t> slots_;  // sectors of one WRITE on their way to the store
};

WritePage DefaultWritePage();

}  // namespace kl::vdrive
