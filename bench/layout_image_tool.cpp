// Writes a raw BIN/CUE for the verification and chunker benchmarks: one Mode 1 track of valid
// sectors followed by audio tracks.
//
//   layout_image_tool OUT.bin OUT.cue MODE1_SECTORS [AUDIO_TRACKS AUDIO_SECTORS_EACH]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: layout_image_tool OUT.bin OUT.cue MODE1_SECTORS [AUDIO_TRACKS "
               "AUDIO_SECTORS_EACH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The two audio arguments come as a pair, so five words on the command line are refused like any
  // other wrong count.
  if (argc != 4 && argc != 6) return Usage();
  const std::string binName = argv[1];
  const std::string cueName = argv[2];
  const long mode1Sectors = std::atol(argv[3]);
  const long audioTracks = argc == 6 ? std::atol(argv[4]) : 0;
  const long audioSectors = argc == 6 ? std::atol(argv[5]) : 0;
  // Up to 98 audio tracks, because the Mode 1 track takes number 01 and a CUE sheet numbers tracks
  // no higher than 99.
  if (mode1Sectors <= 0 || audioTracks < 0 || audioTracks > 98 || audioSectors < 0) {
    return Usage();
  }

  std::FILE* bin = std::fopen(binName.c_str(), "wb");
  if (!bin) {
    std::perror(binName.c_str());
    return 1;
  }
  constexpr long kBatch = 1024;
  std::vector<uint8_t> buffer(kBatch * kl::kRawSectorSize);
  std::vector<uint8_t> user(kl::kMode1UserSize);
  // Each batch fills the buffer and goes out in one write; the last may be short: 2500 sectors go
  // as 1024, 1024 and 452.
  for (long done = 0; done < mode1Sectors; done += kBatch) {
    const long count = std::min(kBatch, mode1Sectors - done);
    for (long s = 0; s < count; ++s) {
      const long lba = done + s;
      for (int i = 0; i < kl::kMode1UserSize; ++i) {
        // The cast keeps the low byte: sector 1, byte 32 gives 7 + 416 + 1 = 424, stored as 168.
        user[i] = static_cast<uint8_t>(lba * 7 + i * 13 + (i >> 5));
      }
      kl::EncodeMode1Sector(user.data(), static_cast<int32_t>(lba),
                            buffer.data() + s * kl::kRawSectorSize);
    }
    std::fwrite(buffer.data(), kl::kRawSectorSize, static_cast<size_t>(count), bin);
  }
  // The audio bytes overwrite the whole buffer once. Every track below is written from its start,
  // so all tracks carry the same samples, repeating after 1024 sectors.
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
  for (long t = 0; t < audioTracks; ++t) {
    for (long done = 0; done < audioSectors; done += kBatch) {
      const long count = std::min(kBatch, audioSectors - done);
      std::fwrite(buffer.data(), kl::kRawSectorSize, static_cast<size_t>(count), bin);
    }
  }
  if (std::fclose(bin) != 0) {
    std::perror(binName.c_str());
    return 1;
  }

  std::FILE* cue = std::fopen(cueName.c_str(), "w");
  if (!cue) {
    std::perror(cueName.c_str());
    return 1;
  }
  // Only the file name goes into the sheet, so the CUE finds its BIN when both lie in the same
  // directory.
  const std::string leaf = std::filesystem::path(binName).filename().string();
  std::fprintf(cue, "FILE \"%s\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n",
               leaf.c_str());
  // Counts sectors from the start of the BIN. With 3000 Mode 1 sectors and 1000 per audio track,
  // track 02 starts at 3000 and track 03 at 4000.
  long position = mode1Sectors;
  for (long t = 0; t < audioTracks; ++t) {
    const kl::Msf msf = kl::FramesToMsf(static_cast<int32_t>(position));
    std::fprintf(cue, "  TRACK %02ld AUDIO\n    INDEX 01 %s\n", t + 2, kl::MsfText(msf).c_str());
    position += audioSectors;
  }
  return std::fclose(cue) == 0 ? 0 : 1;
}
