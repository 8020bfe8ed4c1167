/*
 * Builds and writes the WAV header, and finds the audio inside a WAV by walking its chunks. The
 * file and memory entry points each wrap their source in a read callback and pass it to one shared
 * walk, so the rules of acceptance stand in one place. The walk yields the offset and size of the
 * audio, not the samples. Each refusal goes through Fail, which leaves `audio` empty and fills in
 * the message.
 */
#include "formats/windows_wav.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "formats/byte_order.h"
#include "formats/wav_texts.h"
#include "platform/file_io.h"

namespace kl {

namespace {

WavReadResult Fail(const std::string& fileName, std::string_view why) {
  return WavReadResult{std::nullopt, WavErrorText(fileName, why)};
}

}  // namespace

TWavHeader BuildWavHeader(int32_t sampleRate, uint16_t bitsPerSample, int32_t dataSize) {
  constexpr uint16_t kChannels = 2;
  TWavHeader h{};
  std::memcpy(&h[0], "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the audio.
  StoreLe32(&h[4], static_cast<uint32_t>(dataSize) + 36u);
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  StoreLe32(&h[16], 16);
  StoreLe16(&h[20], 1);
  StoreLe16(&h[22], kChannels);
  StoreLe32(&h[24], static_cast<uint32_t>(sampleRate));
  // At 44100 Hz and 16 bits this is 2 × 44100 × 16 / 8 = 176400 bytes per second, and the block
  // align below is 4.
  StoreLe32(&h[28], static_cast<uint32_t>(kChannels) * static_cast<uint32_t>(sampleRate) *
                        bitsPerSample / 8u);
  StoreLe16(&h[32], static_cast<uint16_t>(kChannels * bitsPerSample / 8));
  StoreLe16(&h[34], bitsPerSample);
  std::memcpy(&h[36], "data", 4);
  StoreLe32(&h[40], static_cast<uint32_t>(dataSize));
  return h;
}

bool WriteWavHeader(int fd, const TWavHeader& header) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return true;
  return WriteFull(fd, header.data(), header.size());
}

WavReadResult ReadWavAudio(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return Fail(fileName, kWavCannotOpen);
  in.seekg(0, std::ios::end);
  // tellg gives -1 on failure, which the walk then refuses as too short.
  const int64_t fileSize = static_cast<int64_t>(in.tellg());
  // The callback borrows the local stream, which works because the walk ends before this function
  // returns.
  return ParseWavAudio(fileName, fileSize, [&in](int64_t pos, std::span<uint8_t> out) {
    in.seekg(pos);
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size())));
  });
}

WavReadResult ParseWavAudio(const std::string& fileName, std::span<const uint8_t> bytes) {
  const int64_t fileSize = static_cast<int64_t>(bytes.size());
  return ParseWavAudio(fileName, fileSize, [bytes, fileSize](int64_t pos, std::span<uint8_t> out) {
    // Compares against the bytes left instead of adding pos and the length, so the test cannot
    // overflow.
    if (pos < 0 || pos > fileSize || out.size() > static_cast<uint64_t>(fileSize - pos)) {
      return false;
    }
    std::copy_n(bytes.begin() + pos, out.size(), out.begin());
    return true;
  });
}

WavReadResult ParseWavAudio(const std::string& fileName, int64_t fileSize,
                            const WavReadAt& readAt) {
  if (fileSize < 12) return Fail(fileName, kWavNotRiff);

  uint8_t riff[12];
  if (!readAt(0, riff)) return Fail(fileName, kWavNotRiff);
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return Fail(fileName, kWavNotRiff);
  }

  bool haveFormat = false;
  int64_t pos = 12;
  while (pos + 8 <= fileSize) {
    uint8_t chunk[8];
    if (!readAt(pos, chunk)) break;
    // Kept in 64 bits, so that adding a size near 4 GB to the position cannot wrap and slip past
    // the bounds check.
    const int64_t size = LoadLe32(chunk + 4);
    const int64_t body = pos + 8;
    if (body + size > fileSize) return Fail(fileName, kWavTruncated);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return Fail(fileName, kWavBadFormatChunk);
      uint8_t fmt[16];
      if (!readAt(body, fmt)) return Fail(fileName, kWavTruncated);
      const uint16_t tag = LoadLe16(fmt);
      const uint16_t channels = LoadLe16(fmt + 2);
      const uint32_t rate = LoadLe32(fmt + 4);
      const uint16_t bits = LoadLe16(fmt + 14);
      // WAVE_FORMAT_EXTENSIBLE (FFFEh) carries PCM in its sub-format GUID.
      bool pcm = tag == 1;
      // The sub-format GUID starts 24 bytes into the chunk, which is ext + 8, and its first two
      // bytes are 1 for PCM. A chunk under 40 bytes cannot hold it, so the extensible tag alone is
      // refused.
      if (tag == 0xFFFE && size >= 40) {
        uint8_t ext[24];
        if (!readAt(body + 16, ext)) return Fail(fileName, kWavTruncated);
        pcm = LoadLe16(ext + 8) == 1;
      }
      if (!pcm || channels != 2 || rate != 44100 || bits != 16) {
        return Fail(fileName, WavFormatDescription(tag, channels, rate, bits));
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The format has to come before the audio, as the walk stops at the first data chunk and
      // looks at nothing after it.
      if (!haveFormat) return Fail(fileName, kWavBadFormatChunk);
      return WavReadResult{WavAudio{body, size}, {}};
    }
    // A chunk of 5 bytes at position 12 has its body at 20 and is followed by one pad byte, so the
    // next header is at 26.
    pos = body + size + (size & 1);  // chunks are padded to an even length
  }
  return Fail(fileName, haveFormat ? kWavNoData : kWavBadFormatChunk);
}

}  // namespace kl
