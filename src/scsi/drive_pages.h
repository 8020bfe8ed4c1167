// Reading what a drive answers. Every answer is untrusted: the parsers look only at the bytes
// the transport really moved, cut further by the answer's own length field, and a page that is
// not there is reported as missing rather than read from whatever lies in the buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/modes.h"
#include "scsi/drive_data.h"
#include "scsi/recording_method.h"

namespace kl {

inline constexpr uint8_t kWriteParametersPage = 0x05;
inline constexpr uint8_t kCapabilitiesPage = 0x2A;
inline constexpr int kModeHeaderSize = 8;
inline constexpr int kModeSelectListSize = 155;
inline constexpr int kDiscInformationSize = 34;

// The part of `buffer` that holds the answer: its first `transferred` bytes.
std::span<const uint8_t> ReturnedBytes(std::span<const uint8_t> buffer, uint32_t transferred);

// MODE SENSE(10) answers. The page is looked for where the mode parameter header says it
// starts (after the block descriptors), its code compared without the PS bit; failing that,
// at the first byte equal to the page code, as drives have long been asked for it. The answer
// ends at its mode data length. Returns the offset of the page code byte, and only when the
// page's length byte lies within the answer too.
std::optional<size_t> FindModePage(std::span<const uint8_t> answer, uint8_t pageCode);

// Fills the capability fields of `drive` from page 2Ah: bits and values of the bytes that lie
// within both the answer and the page's own length, with missing bytes counting as 0; the speed
// figures only when both of their bytes are there. Returns false, changing nothing, when the
// page is not in the answer.
bool ReadCapabilitiesPage(std::span<const uint8_t> answer, TDriveData& drive);

// Standard INQUIRY data.
struct TInquiryData {
  uint8_t DeviceType = 0;  // byte 0 AND 1Fh
  std::string VendorId;
  std::string ProductId;
  std::string ProductRevision;
};
// Nothing when not even byte 0 came back. The texts end where the answer ends (its additional
// length included) and lose trailing characters of code 32 or less; characters a terminal would
// act on are shown as '?'.
std::optional<TInquiryData> ParseInquiry(std::span<const uint8_t> answer);

// Disc information byte 2: the disc's status (bits 0-1) and its last session's (bits 2-3).
enum class DiscStatus : uint8_t { kBlank = 0, kIncomplete = 1, kComplete = 2, kOther = 3 };
enum class SessionState : uint8_t { kEmpty = 0, kIncomplete = 1, kDamaged = 2, kComplete = 3 };
constexpr uint8_t DiscStatusByte(SessionState lastSession, DiscStatus disc) {
  return static_cast<uint8_t>(static_cast<unsigned>(lastSession) << 2 |
                              static_cast<unsigned>(disc));
}

// The track number READ TRACK INFORMATION takes for the invisible track: the one a recorder
// writes next.
inline constexpr uint32_t kInvisibleTrack = 0xFF;

struct TDiscInformation {
  std::array<uint8_t, kDiscInformationSize> Raw{};
  uint16_t DiscInfoLength = 0;
  bool Erasable = false;
  SessionState LastSessionState = SessionState::kEmpty;
  DiscStatus Status = DiscStatus::kBlank;
  // Byte 6: on a disc being written, the track now being written.
  uint8_t LastTrackInLastSession = 0;
  bool DiscIdValid = false;
  bool BarCodeValid = false;
  bool Unrestricted = false;
  uint32_t DiscId = 0;
  int32_t LastSessionLeadIn = 0;
  int32_t LastLeadOutStart = 0;
  // Bytes of Raw the drive really returned; fields beyond them are read from zero bytes, so
  // the two addresses then come out as LBA -150 (00:00:00), not 0.
  uint16_t ReturnedLength = 0;
};

struct TTrackInformation {
  uint16_t DataLength = 0;
  uint8_t TrackNumber = 0;
  uint8_t SessionNumber = 0;
  bool Damage = false;
  bool Copy = false;
  uint8_t TrackMode = 0;
  bool ReservedTrack = false;
  bool Blank = false;
  bool Packet = false;
  bool FixedPacket = false;
  uint8_t DataMode = 0;
  uint32_t TrackStart = 0;
  // Byte 7 bit 0: NextWritable holds an address the drive takes a WRITE at (the track still
  // takes writing: an incomplete or the invisible track).
  bool NextWritableValid = false;
  uint32_t NextWritable = 0;
  uint32_t FreeBlocks = 0;
  uint32_t FixedPacketSize = 0;
  uint32_t TrackSize = 0;
  // Byte 7 bit 1 and bytes 28-31: the last block of the track that holds recorded data. It
  // stops short of the track's end where the track ends in blocks no drive reads, the run-out
  // of a track-at-once recording.
  bool LastRecordedValid = false;
  uint32_t LastRecorded = 0;
  // Bytes of the answer the drive really returned (at most 32 are read); fields beyond read 0.
  uint16_t ReturnedLength = 0;
};

// Nothing when the answer is shorter than its length field or the length is 0.
std::optional<TDiscInformation> ParseDiscInformation(std::span<const uint8_t> answer);
std::optional<TTrackInformation> ParseTrackInformation(std::span<const uint8_t> answer);

// The MODE SELECT(10) parameter list: 155 bytes, of which `listLength` (page length + 10) go
// into the CDB.
struct TWriteParametersList {
  std::array<uint8_t, kModeSelectListSize> bytes{};
  uint16_t listLength = 0;
};
// The write parameters page built from the drive's own page 05h in `drive.WriteParameters`,
// with the method's write type and buffer underrun protection (BUFE) on when the drive has it.
// Nothing when the drive's page is missing, cut short, too short to hold the fields set here,
// or too long for the list.
std::optional<TWriteParametersList> BuildWriteParametersList(const TDriveData& drive,
                                                             RecordingMethod method,
                                                             TrackMode trackMode,
                                                             SessionFormat sessionFormat,
                                                             bool testWrite, bool multiSession);

}  // namespace kl
