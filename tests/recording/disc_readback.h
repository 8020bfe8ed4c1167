// Reading a recorded disc back through the recorder and comparing it with the layout it was
// burned from: the TOC (each track's INDEX 01 and control, the lead-out), and every sector from
// LBA 0 to the lead-out read raw with its sub-channel — the main data as the layout makes it
// (audio as in its file, data sectors with sync, their own address, valid EDC/ECC and the
// file's user data; pregaps and postgaps zero audio or empty data sectors) and a Q with a valid
// CRC and the right control, track, index, relative and absolute time. For every method.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "formats/byte_order.h"
#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "formats/subchannel.h"
#include "formats/track_types.h"
#include "recording/recording_tables.h"
#include "scsi/mmc_commands.h"
#include "support/temp_dir.h"

namespace kl::test {

struct ReadbackOptions {
  // Track-at-once leaves postgaps out.
  bool postgapsRecorded = true;
  // The list of problems stops growing here.
  size_t maxProblems = 20;
};

// Where a track lies on the disc by the layout.
struct TrackPlace {
  int32_t first = 0;       // first pregap sector
  int32_t imageFirst = 0;  // first sector from the image (an INDEX 00 it holds included)
  int32_t start = 0;       // INDEX 01: the TOC's address
  int32_t imageEnd = 0;    // just past the image's sectors
  int32_t end = 0;         // just past the postgap
};

inline std::vector<TrackPlace> PlaceTracks(const std::vector<TTrackImageData>& tracks,
                                           bool postgapsRecorded, int32_t& leadOut) {
  std::vector<TrackPlace> places;
  int32_t cursor = -kMsfOffset;
  for (const TTrackImageData& track : tracks) {
    TrackPlace place;
    place.first = cursor;
    place.imageFirst = cursor + track.Pregap;
    place.start = place.imageFirst + IndexZeroLength(track);
    place.imageEnd = place.imageFirst + track.SizeInSectors;
    place.end = place.imageEnd + (postgapsRecorded ? track.Postgap : 0);
    cursor = place.end;
    places.push_back(place);
  }
  leadOut = cursor;
  return places;
}

// The index number the layout gives the k-th image sector of a track.
inline int IndexOfImageSector(const TTrackImageData& track, int32_t k) {
  if (track.IndexCount == 0) return 1;
  int number = track.Indexes[0].Number;
  int32_t from = 0;
  for (int32_t e = 0; e < track.IndexCount; ++e) {
    if (k < from) break;
    number = track.Indexes[e].Number;
    from += track.Indexes[e].Length;
  }
  return number;
}

namespace readback_detail {

inline bool AllZero(const uint8_t* from, const uint8_t* to) {
  return std::all_of(from, to, [](uint8_t b) { return b == 0; });
}

// What is wrong with one sector's main data; empty when nothing.
inline std::string MainDataProblem(const TTrackImageData& track, const TrackPlace& place,
                                   int32_t lba, const uint8_t* sector,
                                   const std::vector<uint8_t>& file) {
  const bool inImage = lba >= place.imageFirst && lba < place.imageEnd;
  const uint8_t* source = nullptr;
  if (inImage) {
    const size_t at = static_cast<size_t>(track.StartOffset) +
                      static_cast<size_t>(lba - place.imageFirst) * track.SourceBPS;
    if (at + static_cast<size_t>(track.SourceBPS) > file.size()) return "past the file's end";
    source = file.data() + at;
  }
  if (track.Mode == TrackMode::kAudio) {
    if (inImage) {
      return std::equal(sector, sector + kRawSectorSize, source) ? "" : "audio differs from file";
    }
    return AllZero(sector, sector + kRawSectorSize) ? "" : "gap audio not zero";
  }
  std::vector<std::string> log;
  const Msf msf = LbaToBcdMsf(lba);
  const uint8_t mode = track.Mode == TrackMode::kMode1 ? 1 : 2;
  if (sector[12] != msf.m || sector[13] != msf.s || sector[14] != msf.f || sector[15] != mode) {
    return "header does not carry its address and mode";
  }
  if (mode == 1) {
    if (CheckMode1Sector(sector, lba, log)) return "Mode 1 codes: " + log.front();
    if (!inImage) return AllZero(sector + 16, sector + 2064) ? "" : "gap user data not zero";
    const uint8_t* user = track.SourceBPS >= kRawSectorSize ? source + 16 : source;
    return std::equal(sector + 16, sector + 2064, user) ? "" : "user data differs from file";
  }
  if (CheckMode2Sector(sector, lba, log)) return "Mode 2 codes: " + log.front();
  const int end = (sector[18] & 0x20) ? 2348 : 2072;
  if (!inImage) return AllZero(sector + 24, sector + end) ? "" : "gap user data not zero";
  const uint8_t* data = track.SourceBPS >= kRawSectorSize ? source + 16 : source;
  return std::equal(sector + 16, sector + end, data) ? "" : "sub-header or data differs";
}

inline std::string QProblem(const TTrackImageData& track, const TrackPlace& place, int number,
                            int32_t lba, const std::array<uint8_t, 12>& q) {
  if (SubQCrc16(q.data()) != LoadBe16(q.data() + 10)) return "Q CRC wrong";
  const uint8_t control = GetCtlAdrFromMode(track.Mode);
  const bool pause = lba < place.start;
  const int index =
      pause ? 0 : IndexOfImageSector(track, std::min(lba, place.imageEnd - 1) - place.imageFirst);
  const int32_t relative = pause ? place.start - 1 - lba : lba - place.start;
  const Msf rel = FramesToBcdMsf(relative);
  const Msf abs = LbaToBcdMsf(lba);
  const std::array<uint8_t, 10> expected = {control,
                                            ByteToBcd(static_cast<uint8_t>(number)),
                                            ByteToBcd(static_cast<uint8_t>(index)),
                                            rel.m,
                                            rel.s,
                                            rel.f,
                                            0,
                                            abs.m,
                                            abs.s,
                                            abs.f};
  if (!std::equal(expected.begin(), expected.end(), q.begin())) {
    char text[80];
    std::snprintf(text, sizeof text, "Q %02x %02x %02x %02x:%02x:%02x %02x:%02x:%02x, not index %d",
                  q[0], q[1], q[2], q[3], q[4], q[5], q[7], q[8], q[9], index);
    return text;
  }
  return "";
}

}  // namespace readback_detail

// Everything about the disc that differs from the layout; empty when it holds the layout.
inline std::vector<std::string> ReadBackProblems(const ScsiContext& scsi, uint8_t haId,
                                                 uint8_t target,
                                                 const std::vector<TTrackImageData>& tracks,
                                                 const ReadbackOptions& options = {}) {
  std::vector<std::string> problems;
  const auto problem = [&](int32_t lba, const std::string& text) {
    if (problems.size() < options.maxProblems) {
      problems.push_back("LBA " + std::to_string(lba) + ": " + text);
    }
  };
  int32_t leadOut = 0;
  const std::vector<TrackPlace> places = PlaceTracks(tracks, options.postgapsRecorded, leadOut);

  std::array<uint8_t, kTocBufferSize> toc{};
  if (ReadTOC(scsi, haId, target, TocFormat::kToc, false, false, toc, 0).failed()) {
    return {"READ TOC failed"};
  }
  const size_t tocEnd = std::min<size_t>(LoadBe16(toc.data()) + 2u, toc.size());
  std::map<int, std::pair<uint8_t, int32_t>> entries;  // track -> control, address
  for (size_t d = 4; d + 8 <= tocEnd; d += 8) {
    entries[toc[d + 2]] = {static_cast<uint8_t>(toc[d + 1] & 0x0F),
                           static_cast<int32_t>(LoadBe32(toc.data() + d + 4))};
  }
  if (entries.size() != tracks.size() + 1) problem(0, "TOC has a wrong number of entries");
  for (size_t i = 0; i < tracks.size(); ++i) {
    const auto it = entries.find(static_cast<int>(i + 1));
    const uint8_t control = tracks[i].Mode == TrackMode::kAudio ? 0 : 4;
    if (it == entries.end() || it->second.second != places[i].start ||
        it->second.first != control) {
      problem(places[i].start, "TOC entry of track " + std::to_string(i + 1) + " wrong");
    }
  }
  if (entries.count(0xAA) == 0 || entries[0xAA].second != leadOut) {
    problem(leadOut, "TOC lead-out wrong");
  }

  std::map<std::string, std::vector<uint8_t>> files;
  for (const TTrackImageData& track : tracks) {
    if (!files.count(track.FileName)) files[track.FileName] = ReadFile(track.FileName);
  }
  constexpr int kBlock = kRawSectorSize + 96;
  constexpr int32_t kChunk = 24;
  std::vector<uint8_t> buffer(static_cast<size_t>(kChunk) * kBlock);
  size_t t = 0;
  // After a failed read, sector by sector up to the end of that chunk: which ones fail.
  int32_t singlyUntil = INT32_MIN;
  for (int32_t lba = std::max(0, places.empty() ? 0 : places.front().first); lba < leadOut;) {
    const int32_t chunk = lba < singlyUntil ? 1 : kChunk;
    const auto count = static_cast<uint16_t>(std::min(chunk, leadOut - lba));
    if (const ScsiResult read = ReadCD(scsi, haId, target, SectorMode::kMode1, true, true,
                                       static_cast<uint32_t>(lba), count, buffer);
        read.failed()) {
      const TSenseInfo& sense = read.sense;
      if (count > 1) {
        singlyUntil = lba + count;
        continue;
      }
      problem(lba, "READ CD failed, sense " + std::to_string(sense.SenseKey) + "/" +
                       std::to_string(sense.ASC) + "/" + std::to_string(sense.ASCQ));
      ++lba;
      continue;
    }
    for (int32_t k = 0; k < count; ++k, ++lba) {
      while (t + 1 < places.size() && lba >= places[t].end) ++t;
      const uint8_t* block = buffer.data() + static_cast<size_t>(k) * kBlock;
      const std::string main = readback_detail::MainDataProblem(tracks[t], places[t], lba, block,
                                                                files[tracks[t].FileName]);
      if (!main.empty()) problem(lba, main);
      std::array<uint8_t, kSubQSize> subQ{};
      SubQFromPw(block + kRawSectorSize, subQ.data());
      const std::string q =
          readback_detail::QProblem(tracks[t], places[t], static_cast<int>(t + 1), lba, subQ);
      if (!q.empty()) problem(lba, q);
    }
  }
  return problems;
}

}  // namespace kl::test
