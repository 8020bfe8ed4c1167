// Raw sectors, track records and a status window for the checker and chunker tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/edc_ecc.h"
#include "formats/track_types.h"
#include "layout/visual_cue_layout.h"
#include "platform/console_status_view.h"
#include "platform/ui_thread.h"
#include "status/status_page.h"
#include "support/recording_status_view.h"

namespace kl::test {

// Deterministic bytes that differ from sector to sector and from byte to byte.
inline uint8_t PatternByte(int sector, int i) {
  return static_cast<uint8_t>((sector * 131 + i * 7 + (i >> 8)) ^ 0x5A);
}

inline std::vector<uint8_t> Mode1Sectors(int count, int firstLba = 0) {
  std::vector<uint8_t> out(static_cast<size_t>(count) * 2352);
  std::vector<uint8_t> user(2048);
  for (int s = 0; s < count; ++s) {
    for (int i = 0; i < 2048; ++i) user[i] = PatternByte(s, i);
    EncodeMode1Sector(user.data(), firstLba + s, out.data() + static_cast<size_t>(s) * 2352);
  }
  return out;
}

// Form 1 sectors, or Form 2 ones when form2 is set.
inline std::vector<uint8_t> Mode2Sectors(int count, bool form2 = false, int firstLba = 0) {
  std::vector<uint8_t> out(static_cast<size_t>(count) * 2352);
  std::vector<uint8_t> data(2336);
  for (int s = 0; s < count; ++s) {
    for (int i = 0; i < 2336; ++i) data[i] = PatternByte(s + 1000, i);
    const uint8_t submode = form2 ? 0x20 : 0x08;
    const uint8_t sub[4] = {1, 0, submode, 0};
    std::copy(sub, sub + 4, data.begin());
    std::copy(sub, sub + 4, data.begin() + 4);
    EncodeMode2Sector(data.data(), firstLba + s, out.data() + static_cast<size_t>(s) * 2352);
  }
  return out;
}

inline std::vector<uint8_t> AudioSectors(int count) {
  std::vector<uint8_t> out(static_cast<size_t>(count) * 2352);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = PatternByte(static_cast<int>(i / 2352), i % 2352);
  return out;
}

// Each sector widened by `extra` bytes of its own (sub-channel data).
inline std::vector<uint8_t> Widen(const std::vector<uint8_t>& raw, int extra) {
  std::vector<uint8_t> out;
  for (size_t s = 0; s * 2352 < raw.size(); ++s) {
    out.insert(out.end(), raw.begin() + s * 2352, raw.begin() + (s + 1) * 2352);
    for (int i = 0; i < extra; ++i) out.push_back(static_cast<uint8_t>(0xE0 + i));
  }
  return out;
}

// The bytes [from, from + length) of each `bps`-byte sector, back to back.
inline std::vector<uint8_t> Cut(const std::vector<uint8_t>& data, int bps, int from, int length) {
  std::vector<uint8_t> out;
  for (size_t s = 0; (s + 1) * bps <= data.size(); ++s) {
    out.insert(out.end(), data.begin() + s * bps + from, data.begin() + s * bps + from + length);
  }
  return out;
}

inline LayoutRow Row(TrackMode mode, int bps, const std::string& file, int sectors,
                     bool selected = true, int startOffset = 0) {
  LayoutRow row;
  row.selected = selected;
  TTrackImageData& t = row.track;
  t.Mode = mode;
  t.SourceBPS = bps;
  t.FileName = file;
  t.StartOffset = startOffset;
  t.SizeInSectors = sectors;
  t.SizeInBytes = sectors * bps;
  t.EndOffset = startOffset + sectors * bps;
  t.IndexCount = 1;
  t.Indexes[0] = TTrackIndex{1, 0, sectors};
  return row;
}

inline int64_t DataSectors(const std::vector<LayoutRow>& rows) {
  int64_t total = 0;
  for (const LayoutRow& r : rows) {
    if (r.selected) total += r.track.SizeInSectors;
  }
  return total;
}

// A status window with its view, on this thread as the user-interface thread.
struct StatusHarness {
  EventLoopUiThread ui;
  RecordingStatusView view;
  TStatusPage status{ui, view, "Kestralune"};

  void RunToEnd() {
    ui.RunUntil([&] { return status.CloseAllowed(); });
  }
};

}  // namespace kl::test
