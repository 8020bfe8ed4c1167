/*
 * Decides which bytes of a track's file are its data, or gives an error text saying why the file
 * cannot be used. Opening by name leads to the descriptor overload, which wraps positioned reads
 * in a callback for the overload that does the probing. There the first bytes decide: WAVE is
 * parsed for its data region, a recognised audio container is refused, and anything else is taken
 * whole from offset 0.
 */
#include "formats/track_file_probe.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "formats/text.h"
#include "formats/wav_texts.h"
#include "platform/file_io.h"

namespace kl {

namespace {

constexpr size_t kHeadBytes = 16;

bool StartsWith(std::span<const uint8_t> head, size_t at, std::string_view magic) {
  // The length test comes first, so a head shorter than the magic simply does not match.
  return head.size() >= at + magic.size() &&
         std::memcmp(head.data() + at, magic.data(), magic.size()) == 0;
}

bool MpegFrameSync(std::span<const uint8_t> head) {
  // 11 set bits, then a version other than "reserved" and a layer other than "reserved".
  return head.size() >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 &&
         (head[1] & 0x18) != 0x08 && (head[1] & 0x06) != 0x00;
}

// An ID3v2 tag's length: 10 bytes of header, then four 7-bit bytes of size.
int64_t Id3TagLength(std::span<const uint8_t> head) {
  // 0 means there is no tag to skip.
  if (!StartsWith(head, 0, "ID3") || head.size() < 10) return 0;
  int64_t size = 0;
  // Seven bits count in each byte: 00 00 02 01 is 2 * 128 + 1 = 257, so the tag is 267 bytes long.
  for (int i = 6; i < 10; ++i) size = (size << 7) | (head[i] & 0x7F);
  return 10 + size;
}

}  // namespace

// `extension` must be in lower case with its dot. An empty result means no container was
// recognised, which includes RIFF files that are WAVE.
std::string_view AudioContainerName(std::span<const uint8_t> head, std::string_view extension) {
  if (StartsWith(head, 0, "fLaC")) return "FLAC audio";
  if (StartsWith(head, 0, "OggS")) return "Ogg audio (Vorbis, Opus or FLAC)";
  if (StartsWith(head, 0, "ID3")) return "MP3 audio";
  if (StartsWith(head, 0, "FORM") && (StartsWith(head, 8, "AIFF") || StartsWith(head, 8, "AIFC"))) {
    return "AIFF audio";
  }
  if (StartsWith(head, 0, "wvpk")) return "WavPack audio";
  if (StartsWith(head, 0, "MAC ")) return "Monkey's Audio";
  if (StartsWith(head, 0, "caff")) return "Core Audio (CAF) audio";
  if (StartsWith(head, 0, "RF64") || StartsWith(head, 0, "BW64")) return "RF64 audio";
  if (StartsWith(head, 0, "riff") && StartsWith(head, 4, "\x2E\x91\xCF\x11")) {
    return "Sony Wave64 audio";
  }
  if (StartsWith(head, 0, "\x30\x26\xB2\x75")) return "Windows Media audio";
  // An MPEG-4 file starts with a four-byte box size, so its mark is at 4.
  if (StartsWith(head, 4, "ftyp")) return "MPEG-4 audio";
  if (StartsWith(head, 0, "RIFF") && !StartsWith(head, 8, "WAVE"))
    return "RIFF data other than WAVE";
  const bool mpegName = extension == ".mp3" || extension == ".mp2" || extension == ".mpa";
  // The sync is too short to go by alone: raw 16-bit little-endian audio starting with the sample
  // -1025 also begins FF FB.
  if (mpegName && MpegFrameSync(head)) return "MP3 audio";
  return {};
}

bool LooksLikeText(std::span<const uint8_t> bytes) {
  // all_of is true for an empty range, so without this line no bytes at all would pass as text.
  if (bytes.empty()) return false;
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) {
    // Bytes from 0x80 up pass, so text in UTF-8 or a Windows code page qualifies, while a zero
    // byte, as in UTF-16 Latin text, does not.
    return b == '\t' || b == '\n' || b == '\r' || (b >= 0x20 && b != 0x7F);
  });
}

TrackFileProbe ProbeTrackFile(const std::string& fileName, int64_t fileSize,
                              const WavReadAt& readAt) {
  uint8_t bytes[kHeadBytes] = {};
  // A file shorter than 16 bytes is read only as far as it goes; an empty one is not read and ends
  // up as an empty region.
  const size_t got = static_cast<size_t>(std::clamp<int64_t>(fileSize, 0, kHeadBytes));
  if (got > 0 && !readAt(0, std::span<uint8_t>(bytes, got))) {
    return TrackFileProbe{std::nullopt,
                          TrackFileUnreadableText(fileName, "the file cannot be read")};
  }
  std::span<const uint8_t> head(bytes, got);
  // WAVE must be settled here: further down it matches no container, and its header would be taken
  // as track data.
  if (StartsWith(head, 0, "RIFF") && StartsWith(head, 8, "WAVE")) {
    WavReadResult wav = ParseWavAudio(fileName, fileSize, readAt);
    if (!wav.audio) return TrackFileProbe{std::nullopt, std::move(wav.error)};
    return TrackFileProbe{TrackFileRegion{wav.audio->dataOffset, wav.audio->dataSize, true}, {}};
  }
  const std::string extension = AsciiLower(std::filesystem::path(fileName).extension().string());
  std::string_view container = AudioContainerName(head, extension);
  // FLAC behind an ID3 tag is still FLAC.
  if (container == "MP3 audio") {
    uint8_t after[4];
    const int64_t tag = Id3TagLength(head);
    // An MP3 recognised by its frame sync has no tag, so `tag` is 0 and nothing more is read. A
    // tag that reaches the end of the file, or a failed read, leaves the answer at MP3.
    if (tag > 0 && tag + 4 <= fileSize && readAt(tag, after) &&
        std::memcmp(after, "fLaC", 4) == 0) {
      container = "FLAC audio";
    }
  }
  if (!container.empty()) {
    return TrackFileProbe{std::nullopt, UndecodableAudioText(fileName, container)};
  }
  return TrackFileProbe{TrackFileRegion{0, fileSize, false}, {}};
}

TrackFileProbe ProbeTrackFile(const std::string& fileName, int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return TrackFileProbe{std::nullopt, TrackFileUnreadableText(fileName, ErrnoText())};
  }
  const int64_t size = info.st_size;
  return ProbeTrackFile(fileName, size, [fd, size](int64_t pos, std::span<uint8_t> out) {
    // Comparing with size - pos avoids adding to `pos`, which could overflow for a huge offset
    // taken from the file.
    if (pos < 0 || pos > size || static_cast<int64_t>(out.size()) > size - pos) return false;
    // A short read counts as a failure, so the prober never judges bytes that were not filled.
    return ReadAt(fd, out.data(), out.size(), pos) == static_cast<int64_t>(out.size());
  });
}

TrackFileProbe ProbeTrackFile(const std::string& fileName) {
  const UniqueFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) {
    return TrackFileProbe{std::nullopt, TrackFileUnreadableText(fileName, ErrnoText())};
  }
  // `fd` is a local here, so it outlives the reads made through the callback.
  return ProbeTrackFile(fileName, fd.Fd());
}

}  // namespace kl
