// One row of the CD Explorer's track list, and what a row's mode means for its size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kl {

// What a row holds, as the first sector of its track shows it: kIdError when that sector could
// not be read, kUnknown when it is data of no known mode, kError for a CONTROL nibble that is
// neither audio nor data. Rows are not probed until the TOC has been read; kUnknown till then.
enum class RowMode : uint8_t { kAudio, kMode1, kMode2, kUnknown, kIdError, kError };
// "Audio", "Mode1", "Mode2", "Unknown", "Data (ID Error)", "Error": the list's column, the logs,
// the file names and (upper-case) the cue sheet's TRACK lines.
std::string_view RowModeText(RowMode mode);

// The eleven leading fields are the full TOC's track descriptor, byte for byte in its order:
// FillFromFullTocDescriptor copies them one by one, so their order here is that of the wire.
struct TTrackData {
  uint8_t Session = 0;
  uint8_t AdrControl = 0;  // ADR high nibble, CONTROL low nibble
  uint8_t TNO = 0;
  uint8_t Point = 0;
  uint8_t Min = 0;
  uint8_t Sec = 0;
  uint8_t Frame = 0;
  uint8_t Zero = 0;
  uint8_t PMin = 0;
  uint8_t PSec = 0;
  uint8_t PFrame = 0;
  int32_t StartLBA = 0;
  // The lead-out address until EstimateTrackSizes has run.
  int32_t SizeSectors = 0;
  int32_t SizeBytes = 0;
  RowMode Mode = RowMode::kUnknown;
  bool Boundary = false;

  friend bool operator==(const TTrackData&, const TTrackData&) = default;
};

inline constexpr int kFullTocDescriptorSize = 11;
inline constexpr int kTocDescriptorSize = 8;

// Copies the 11 bytes of a full-TOC track descriptor into the leading fields.
void FillFromFullTocDescriptor(const uint8_t* descriptor, TTrackData& row);

// Bytes per sector a row's mode stands for in the estimates and the track copies: Mode 1 2048,
// Mode 2 2336, any other 2352.
int RowSectorSize(RowMode mode);

}  // namespace kl
