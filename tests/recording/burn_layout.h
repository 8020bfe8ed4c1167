// A small mixed layout on disk for the burn tests, and reading a burnt disc back through the
// recorder: each track's main data against what its image file holds, its Q sub-channel and the
// table of contents.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "formats/subchannel.h"
#include "formats/track_types.h"
#include "scsi/mmc_commands.h"
#include "support/temp_dir.h"
#include "vdrive/sector_build.h"

namespace kl::test {

struct LayoutTrack {
  TrackMode mode;
  int32_t bps;
  int32_t sectors;  // held in the file, an INDEX 00 part included
  int32_t pregap = 0;
  int32_t indexZero = 0;
  int32_t postgap = 0;
};

// Audio with a generated pregap, Mode 1 from an ISO and from a BIN, Mode 2 from 2336-byte
// sectors with a postgap, audio with an INDEX 00 held in its file.
inline std::vector<LayoutTrack> MixedLayout() {
  return {{TrackMode::kMode1, 2048, 600, 150},
          {TrackMode::kMode1, 2352, 310},
          {TrackMode::kMode2, 2336, 305, 150, 0, 75},
          {TrackMode::kAudio, 2352, 320, 150},
          {TrackMode::kAudio, 2352, 450, 0, 150}};
}

class BurnLayout {
 public:
  BurnLayout(const std::filesystem::path& dir, std::vector<LayoutTrack> plan)
      : plan_(std::move(plan)) {
    for (size_t t = 0; t < plan_.size(); ++t) {
      const LayoutTrack& wanted = plan_[t];
      TTrackImageData track;
      track.Mode = wanted.mode;
      track.SourceBPS = wanted.bps;
      track.Pregap = wanted.pregap;
      track.Postgap = wanted.postgap;
      track.SizeInSectors = wanted.sectors;
      track.ModeChange = t == 0 || plan_[t - 1].mode != wanted.mode;
      track.HasIndexZero = wanted.indexZero > 0;
      if (wanted.indexZero > 0) {
        track.Indexes[0] = {0, 0, wanted.indexZero};
        track.Indexes[1] = {1, wanted.indexZero, wanted.sectors - wanted.indexZero};
        track.IndexCount = 2;
      } else {
        track.Indexes[0] = {1, 0, wanted.sectors};
        track.IndexCount = 1;
      }
      // Each file starts with a sector of another track, so that the offset counts.
      track.StartOffset = wanted.bps;
      track.SizeInBytes = wanted.sectors * wanted.bps;
      track.EndOffset = track.StartOffset + track.SizeInBytes;
      track.FileName = (dir / ("track" + std::to_string(t + 1) + ".img")).string();
      std::vector<uint8_t> bytes(static_cast<size_t>(wanted.sectors + 1) * wanted.bps, 0xEE);
      for (int32_t j = 0; j < wanted.sectors; ++j) {
        SourceSector(static_cast<int>(t), j,
                     bytes.data() + static_cast<size_t>(j + 1) * wanted.bps);
      }
      WriteFile(track.FileName, bytes);
      tracks.push_back(track);
    }
  }

  int64_t TotalSectors() const {
    int64_t total = 0;
    for (const LayoutTrack& s : plan_) total += s.pregap + s.sectors + s.postgap;
    return total;
  }
  // What track-at-once writes: each track from its INDEX 01 on, and its postgap.
  int64_t TaoTotalSectors() const {
    int64_t total = 0;
    for (const LayoutTrack& s : plan_) total += s.sectors - s.indexZero + s.postgap;
    return total;
  }
  const LayoutTrack& Planned(int t) const { return plan_[t]; }

  // The source sector j of track t as its file holds it.
  void SourceSector(int t, int32_t j, uint8_t* out) const {
    const LayoutTrack& wanted = plan_[t];
    std::array<uint8_t, kRawSectorSize> user{};
    uint32_t x = static_cast<uint32_t>(t * 100003 + j * 7919 + 1);
    for (auto& b : user) {
      x = x * 1103515245u + 12345u;
      b = static_cast<uint8_t>(x >> 16);
    }
    std::array<uint8_t, kRawSectorSize> sector{};
    if (wanted.mode == TrackMode::kAudio) {
      std::memcpy(out, user.data(), kRawSectorSize);
    } else if (wanted.mode == TrackMode::kMode1) {
      // A BIN's own headers carry addresses of wherever it was made.
      EncodeMode1Sector(user.data(), 5000 + j, sector.data());
      std::memcpy(out, wanted.bps == kRawSectorSize ? sector.data() : sector.data() + 16,
                  wanted.bps);
    } else {
      std::array<uint8_t, kMode2SectorSize> data{};
      data[2] = data[6] = 0x08;  // Form 1 data
      std::memcpy(data.data() + 8, user.data(), kMode1UserSize);
      EncodeMode2Form1Sector(data.data(), 5000 + j, sector.data());
      std::memcpy(out, wanted.bps == kRawSectorSize ? sector.data() : sector.data() + 16,
                  wanted.bps);
    }
  }

  // The 2352 bytes a reader gets of source sector j of track t recorded at lba.
  void ExpectedSector(int t, int32_t j, int32_t lba, uint8_t* out) const {
    const LayoutTrack& wanted = plan_[t];
    std::vector<uint8_t> source(wanted.bps);
    SourceSector(t, j, source.data());
    const uint8_t* from = wanted.bps == kRawSectorSize ? source.data() + 16 : source.data();
    if (wanted.mode == TrackMode::kAudio) {
      std::memcpy(out, source.data(), kRawSectorSize);
    } else if (wanted.mode == TrackMode::kMode1) {
      EncodeMode1Sector(from, lba, out);
    } else {
      EncodeMode2Sector(from, lba, out);
    }
  }

  std::vector<TTrackImageData> tracks;

 private:
  std::vector<LayoutTrack> plan_;
};

// The disc's TOC: the start of each track and the lead-out, as LBAs.
inline std::vector<int32_t> ReadTocStarts(const ScsiContext& scsi, const TDriveData& drive) {
  std::array<uint8_t, kTocBufferSize> buffer{};
  const ScsiResult read =
      ReadTOC(scsi, drive.HaId, drive.Target, TocFormat::kToc, false, false, buffer, 0);
  if (read.failed()) {
    ADD_FAILURE() << "READ TOC failed";
    return {};
  }
  const uint32_t got = read.transferred;
  std::vector<int32_t> starts;
  const size_t length = std::min<size_t>(2 + (buffer[0] << 8 | buffer[1]), got);
  for (size_t at = 4; at + 8 <= length; at += 8) {
    starts.push_back(static_cast<int32_t>(uint32_t{buffer[at + 4]} << 24 |
                                          uint32_t{buffer[at + 5]} << 16 |
                                          uint32_t{buffer[at + 6]} << 8 | buffer[at + 7]));
  }
  return starts;
}

// Reads `count` file sectors of track t from `firstFileSector` on, recorded from `lba`, raw with
// sub-channel, and checks main data and Q against the layout: track `number` starting at
// `start` (its INDEX 01), an INDEX 00 part before it.
inline void CheckTrackReadsBack(const ScsiContext& scsi, const TDriveData& drive,
                                const BurnLayout& layout, int t, int number,
                                int32_t firstFileSector, int32_t count, int32_t lba,
                                int32_t start) {
  constexpr int kBlock = kRawSectorSize + 96;
  constexpr int kChunk = 25;
  const bool audio = layout.Planned(t).mode == TrackMode::kAudio;
  std::vector<uint8_t> buffer(static_cast<size_t>(kChunk) * kBlock);
  std::array<uint8_t, kRawSectorSize> expected{};
  int bad = 0;
  for (int32_t done = 0; done < count && bad < 5; done += kChunk) {
    const int32_t n = std::min(kChunk, count - done);
    ASSERT_TRUE(ReadCD(scsi, drive.HaId, drive.Target,
                       audio ? SectorMode::kAudio : SectorMode::kUnknown, true, true,
                       static_cast<uint32_t>(lba + done), static_cast<uint16_t>(n),
                       std::span<uint8_t>(buffer.data(), static_cast<size_t>(n) * kBlock))
                    .ok())
        << "track " << number << " at " << lba + done;
    for (int32_t i = 0; i < n && bad < 5; ++i) {
      const int32_t at = lba + done + i;
      const uint8_t* block = buffer.data() + static_cast<size_t>(i) * kBlock;
      layout.ExpectedSector(t, firstFileSector + done + i, at, expected.data());
      if (std::memcmp(block, expected.data(), kRawSectorSize) != 0) {
        ADD_FAILURE() << "track " << number << ": main data of " << at;
        ++bad;
      }
      vdrive::QFrame q;
      SubQFromPw(block + kRawSectorSize, q);
      const int index = at < start ? 0 : 1;
      const int32_t relative = at < start ? start - 1 - at : at - start;
      const Msf rel = FramesToBcdMsf(relative);
      const Msf abs = LbaToBcdMsf(at);
      const std::array<uint8_t, 10> want = {static_cast<uint8_t>(audio ? 0x01 : 0x41),
                                            ByteToBcd(static_cast<uint8_t>(number)),
                                            static_cast<uint8_t>(index),
                                            rel.m,
                                            rel.s,
                                            rel.f,
                                            0,
                                            abs.m,
                                            abs.s,
                                            abs.f};
      const bool crcGood = (q[10] << 8 | q[11]) == SubQCrc16(q);
      if (!crcGood || std::memcmp(q, want.data(), want.size()) != 0) {
        ADD_FAILURE() << "track " << number << ": Q of " << at;
        ++bad;
      }
    }
  }
}

}  // namespace kl::test
