// The WAV container: the 44-byte canonical header the program writes in front of audio, and a
// reader that finds the audio of a WAV file it is given.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace kl {

inline constexpr int kWavHeaderSize = 44;
using TWavHeader = std::array<uint8_t, kWavHeaderSize>;

// Two channels always; bytes per second and block align are derived from rate and bits.
TWavHeader BuildWavHeader(int32_t sampleRate, uint16_t bitsPerSample, int32_t dataSize);
// Writes the header at position 0 of the file and leaves the file positioned just after it:
// every WAV the program writes gets its header here. Returns true when the write failed.
[[nodiscard]] bool WriteWavHeader(int fd, const TWavHeader& header);

// Where the audio of a WAV file lies.
struct WavAudio {
  int64_t dataOffset = 0;
  int64_t dataSize = 0;
};

// Walks the RIFF chunks to "data". Refuses, with a message naming the file and what is wrong,
// anything that is not 16-bit stereo PCM at 44100 Hz or whose chunks run past the end of the file.
struct WavReadResult {
  std::optional<WavAudio> audio;
  std::string error;  // empty on success
};
WavReadResult ReadWavAudio(const std::string& fileName);

// Fills `out` with the file's bytes from `pos` on; false when they cannot all be had.
using WavReadAt = std::function<bool(int64_t pos, std::span<uint8_t> out)>;
// The same walk over a file of `fileSize` bytes that are read only where a chunk header or the
// format lies, so that an audio file of any length costs a few small reads.
WavReadResult ParseWavAudio(const std::string& fileName, int64_t fileSize, const WavReadAt& readAt);
// The same walk over bytes held in memory: the whole file.
WavReadResult ParseWavAudio(const std::string& fileName, std::span<const uint8_t> bytes);

}  // namespace kl
