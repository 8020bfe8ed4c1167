// What a track file holds, judged by its content rather than its name or the word a cue sheet
// gives it: raw sectors (the whole file), a WAV whose audio is exactly its data chunk, or audio
// in a container the program cannot decode, which is refused by name before anything is burned.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/windows_wav.h"

namespace kl {

// Where a track file's sectors lie.
struct TrackFileRegion {
  int64_t offset = 0;
  int64_t size = 0;
  bool wav = false;  // the data chunk of a WAV file
};

struct TrackFileProbe {
  std::optional<TrackFileRegion> region;
  std::string error;  // the message to show, when `region` is empty
};

// The audio container the first bytes of a file name ("FLAC audio"), or empty for anything
// else. `extension` (lower case, with its dot) decides for MPEG audio without an ID3 tag, whose
// frame sync raw samples can show as well.
std::string_view AudioContainerName(std::span<const uint8_t> head, std::string_view extension);

// Whether the bytes read as text (printable ASCII, tabs, line ends or UTF-8), as a cue sheet, a
// playlist or a note does; samples and sectors hold control bytes and zeros within a few
// hundred bytes. Empty bytes are no text.
bool LooksLikeText(std::span<const uint8_t> bytes);

// CD audio comes in frames of four bytes (two 16-bit channels): a stray byte at the end of an
// audio file is no sample.
inline int64_t WholeAudioFrames(int64_t bytes) {
  return bytes - bytes % 4;
}

// Looks at a file of `fileSize` bytes through `readAt`.
TrackFileProbe ProbeTrackFile(const std::string& fileName, int64_t fileSize,
                              const WavReadAt& readAt);
// Looks at the file open as `fd`.
TrackFileProbe ProbeTrackFile(const std::string& fileName, int fd);
// Opens the file and looks at it; a file that cannot be opened is named with the reason.
TrackFileProbe ProbeTrackFile(const std::string& fileName);

}  // namespace kl
