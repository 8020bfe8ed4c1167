#include "vdrive/drive_context.h"

#include <string>

namespace kl::vdrive {

namespace {
constexpr size_t kCorruptByte = 1024;
constexpr uint8_t kCorruptBits = 0x5A;
}  // namespace

void DriveContext::ApplyFaults(const DriveFaults& newFaults) {
  faults = newFaults;
  readiness.Reset(faults);
  resetArmed = false;
}

void DriveContext::TrackEnded() {
  if (faults.resetAfterTrack > 0 && --faults.resetAfterTrack == 0) resetArmed = true;
}

bool DriveContext::ReadStoredSlots(int32_t lba, uint8_t* slots, int32_t count) const {
  for (const int32_t damaged : faults.storeReadErrors) {
    if (damaged >= lba && static_cast<int64_t>(damaged) - lba < count) return true;
  }
  return folder->ReadSlots(lba, slots, count);
}

bool DriveContext::StoreSlots(int32_t lba, const std::vector<uint8_t>& slots, int32_t count) {
  std::vector<uint8_t> marred;
  for (const CorruptBlock& block : faults.corrupt) {
    if (block.lba < lba || static_cast<int64_t>(block.lba) - lba >= count) continue;
    if (marred.empty()) marred = slots;
    // A byte inside the user data of every sector form (audio, Mode 1, Mode 2 from its
    // sub-header on); sync, header and codes stay as they were, as on a disc whose error
    // correction let the wrong byte through.
    marred[static_cast<size_t>(block.lba - lba) * kSlotSize + kCorruptByte] ^= kCorruptBits;
  }
  return folder->WriteSlots(lba, marred.empty() ? slots.data() : marred.data(), count);
}

Outcome DriveContext::Commit(const DiscState& state) {
  std::string error;
  if (folder->Commit(state, error)) return Fail(kSenseWriteError);
  return {};
}

Outcome DriveContext::Spoil(TSenseInfo sense) {
  DiscState spoilt = Disc();
  spoilt.spoilt = true;
  spoilt.tracks.clear();
  spoilt.sessions.clear();
  spoilt.unreadable.clear();
  std::string error;
  // Should the folder refuse the spoilt state, the disc keeps its old one; the command fails
  // either way, and that is what the program learns.
  static_cast<void>(folder->Commit(spoilt, error));
  return Fail(sense);
}

std::optional<Outcome> DriveContext::WriteFaultIn(int32_t lba, uint32_t count) const {
  for (const WriteFault& fault : faults.writeErrors) {
    if (fault.lba >= lba && static_cast<int64_t>(fault.lba) - lba < count) {
      return FailAt(fault.sense, fault.lba);
    }
  }
  return std::nullopt;
}

}  // namespace kl::vdrive
