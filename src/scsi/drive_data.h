// What the start-up scan learns about each CD device, the speed lists offered to the user, and
// the two program-wide lists of devices and recorders.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kl {

inline constexpr uint16_t kSpeedUnknown = 0xFFFF;  // also "the drive's maximum" to SET CD SPEED
inline constexpr int kKBPerSpeedFactor = 176;      // 1x, as the program has always counted it
inline constexpr int kWriteParametersSize = 255;

// One entry of a speed list: the text shown ("Max", "40x") and the kB/s it carries to
// SetCDSpeed.
struct TSpeedEntry {
  std::string text;
  uint16_t kbPerSecond = 0;
  friend bool operator==(const TSpeedEntry&, const TSpeedEntry&) = default;
};
using TSpeedList = std::vector<TSpeedEntry>;

// The data block types of raw writing this program sends.
inline constexpr uint8_t kRawBlockTypePq = 1;
inline constexpr uint8_t kRawBlockTypePw = 3;

struct TDriveData {
  bool CapabilitiesRead = false;
  bool IsRecorder = false;
  // False while the write methods were never asked (the drive could not be claimed at the
  // scan): IsRecorder is no verdict then, and the drive is asked again when it is chosen.
  bool WriteMethodsProbed = false;
  bool CanSAO = false;
  bool CanDAO = false;
  // The data block type of raw writing the drive took when probed: 1 (2352 bytes and the 16-byte
  // P-Q block) where it has it, else 3 (2352 and 96 bytes of raw P-W).
  uint8_t RawBlockType = kRawBlockTypePq;
  bool CanTAO = false;
  TSpeedList ReadSpeeds;
  TSpeedList WriteSpeeds;
  uint8_t HaId = 0;
  uint8_t Target = 0;
  std::string VendorId;
  std::string ProductId;
  std::string ProductRevision;
  // The name the program gives a drive of its own (the built-in emulated recorder), shown in
  // the lists instead of what it answers to INQUIRY; empty for every other drive.
  std::string Name;
  // The CD capabilities page (2Ah), byte by byte.
  uint8_t PageLength = 0;
  bool Method2 = false;
  bool CDRWRead = false;
  bool CDRRead = false;
  bool TestWrite = false;
  bool CDRWWrite = false;
  bool CDRWrite = false;
  bool MultiSession = false;
  // Byte 4 bit 7: the drive can record without buffer underruns (the BUF bit), so that the
  // write parameters ask for it.
  bool BufferUnderrunFree = false;
  bool Mode2Form2 = false;
  bool Mode2Form1 = false;
  bool DigitalPort2 = false;
  bool DigitalPort1 = false;
  bool Composite = false;
  bool AudioPlay = false;
  bool ReadBarCode = false;
  bool UPC = false;
  bool ISRC = false;
  bool C2Pointers = false;
  bool RWDeinterleaved = false;
  bool RWSupported = false;
  bool CDDAStreamAccurate = false;
  bool CDDACommands = false;
  bool Eject = false;
  bool PreventJumper = false;
  bool LockState = false;
  bool Lock = false;
  bool SoftwareSlotSelection = false;
  bool SupportsDiscPresent = false;
  bool SeparateChannelMute = false;
  bool SeparateVolumeLevels = false;
  std::string LoadingMechanism;  // "000" caddy, "001" tray, ...
  uint16_t VolumeLevels = 0;
  uint16_t BufferSize = 0;  // KiB
  uint16_t CurrentReadSpeed = 0;
  std::string BCKLength;  // "00" .. "11"
  bool LSBF = false;
  bool RCK = false;
  bool BCKF = false;
  uint16_t MaxWriteSpeedKB = 0;
  uint16_t MaxReadSpeedKB = 0;
  uint16_t MaxWriteSpeed = 0;  // speed factor; kSpeedUnknown when not known
  uint16_t MaxReadSpeed = 0;
  uint16_t CurrentWriteSpeed = 0;
  // The drive's answer to MODE SENSE(10) for page 05h, header included: the template that
  // ModeSelect10 edits.
  std::array<uint8_t, kWriteParametersSize> WriteParameters{};
  // How many bytes of WriteParameters the drive really returned; the rest is not its answer.
  uint16_t WriteParametersLength = 0;
  // The most bytes one command may move to or from the drive (its queue's limit); 0 when no
  // limit is known. Packets and reads are cut to fit.
  uint32_t MaxTransferLength = 0;
};

// Blocks of `blockSize` bytes one command moves: `wanted`, cut to what the drive's queue takes
// in one transfer, at least 1. A larger transfer is refused before it reaches the drive.
constexpr int32_t BlocksPerTransfer(const TDriveData& drive, int32_t wanted, int32_t blockSize) {
  if (drive.MaxTransferLength == 0 || blockSize <= 0) return wanted;
  const auto fit = static_cast<int32_t>(drive.MaxTransferLength / static_cast<uint32_t>(blockSize));
  return std::max(1, std::min(wanted, fit));
}

// kB/s ÷ 176, rounded to the nearest factor with halves to even.
uint16_t SpeedFactor(uint16_t kbPerSecond);
// The kB/s SET CD SPEED is sent for a factor: ⌈N × 176.4⌉ (1× is 75 sectors of 2352 bytes a
// second), kSpeedUnknown where that does not fit in 16 bits. Drives take the fastest of their
// speeds not above the one asked, and report N× as ⌈N × 176.4⌉ or near it: N × 176 would get
// the next speed down (52× → 48×).
uint16_t SpeedKbPerSecond(uint32_t factor);

// "Max", then the factor itself when above 40, then 40, 30, 20, 10, 8, 4, 2, 1 as far as the
// factor reaches.
void FillSpeedList(uint16_t factor, TSpeedList& list);

// "HH:TT", adapter and target as upper-case hexadecimal.
std::string DriveAddressText(uint8_t haId, uint8_t target);
// "HH:TT  vendor product revision"; "HH:TT  name" for a drive the program has named.
std::string DriveListLine(const TDriveData& drive);

// One line of DriveList or RecorderList. A recorder's record is shared by both lists.
struct TDriveListEntry {
  std::string text;
  std::shared_ptr<const TDriveData> drive;
};
using TDriveList = std::vector<TDriveListEntry>;

}  // namespace kl
