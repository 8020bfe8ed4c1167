/*
 * Parses the two TOC answer forms into rows, then derives sizes, column texts and selection totals
 * from them. TocAnswerBytes cuts the buffer first, because the parsers take the span they get as
 * the whole answer. Both parsers leave a lead-out address in SizeSectors, which EstimateTrackSizes
 * replaces with a real size; it must therefore run once per parse, and after the modes are probed,
 * since sector sizes and boundaries depend on them. UpdateSelectionTotals adds up those sizes, so
 * it comes last.
 */
#include "explorer/toc_parser.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "explorer/explorer_texts.h"
#include "formats/byte_order.h"
#include "formats/calculations.h"

namespace kl {
namespace {

constexpr uint8_t kLeadOutTrack = 0xAA;
constexpr uint8_t kPointFirstTrack = 0xA0;
constexpr uint8_t kPointLastTrack = 0xA1;
constexpr uint8_t kPointLeadOut = 0xA2;
constexpr int kMaxTrackNumber = 99;

// The address of a format-0 descriptor (bytes 4-7) into the row's start and MSF fields.
int32_t ReadTocAddress(const uint8_t* descriptor, bool msf, TTrackData* row) {
  // Either address form fills both the LBA and the MSF fields, so a row reads the same whichever
  // was asked for. The lead-out has no row of its own and passes null.
  if (msf) {
    const int32_t lba = MsfToLba(descriptor[5], descriptor[6], descriptor[7]);
    if (row) {
      row->PMin = descriptor[5];
      row->PSec = descriptor[6];
      row->PFrame = descriptor[7];
    }
    return lba;
  }
  const auto lba = static_cast<int32_t>(LoadBe32(descriptor + 4));
  if (row) {
    const Msf at = LbaToMsf(lba);
    row->PMin = at.m;
    row->PSec = at.s;
    row->PFrame = at.f;
  }
  return lba;
}

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2d", value);
  return text;
}

}  // namespace

std::span<const uint8_t> TocAnswerBytes(std::span<const uint8_t> buffer, uint32_t transferred) {
  size_t size = std::min<size_t>(buffer.size(), transferred);
  // The length field does not count its own two bytes. A field of 18 gives 20 bytes: the four-byte
  // header and two descriptors of eight. With fewer than two bytes there is no field to read, and
  // the size stays.
  if (size >= 2) size = std::min<size_t>(size, size_t{2} + LoadBe16(buffer.data()));
  return buffer.first(size);
}

std::optional<uint8_t> ParseSessionInfo(std::span<const uint8_t> answer) {
  if (answer.size() < 4) return std::nullopt;
  return answer[3];
}

TocParse ParseTocAnswer(std::span<const uint8_t> answer, uint8_t session, bool msf) {
  if (answer.size() < 4) return TocFault::kNoHeader;
  TocContents toc;
  bool leadOutSeen = false;
  // An incomplete descriptor at the end is left out: 27 bytes hold those at 4 and 12, and the one
  // at 20 would need 28.
  for (size_t at = 4; at + kTocDescriptorSize <= answer.size(); at += kTocDescriptorSize) {
    const uint8_t* descriptor = answer.data() + at;
    if (descriptor[2] == kLeadOutTrack) {
      // Without a row before it, the lead-out has no track whose end it could give, and back() on
      // an empty list would be undefined.
      if (toc.rows.empty()) return TocFault::kNoTrack;
      toc.leadOut = ReadTocAddress(descriptor, msf, nullptr);
      toc.rows.back().SizeSectors = toc.leadOut;
      leadOutSeen = true;
      break;
    }
    // Tested after the lead-out check, so 99 tracks followed by a lead-out pass and a hundredth
    // track is refused.
    if (toc.rows.size() >= kMaxTrackNumber) return TocFault::kTooManyTracks;
    TTrackData row;
    row.Session = session;
    row.AdrControl = descriptor[1];
    row.TNO = descriptor[2];
    row.StartLBA = ReadTocAddress(descriptor, msf, &row);
    toc.rows.push_back(row);
  }
  if (!leadOutSeen) return TocFault::kNoLeadOut;
  return toc;
}

TocParse ParseFullTocAnswer(std::span<const uint8_t> answer) {
  if (answer.size() < 4) return TocFault::kNoHeader;
  const uint8_t firstSession = answer[2];
  const uint8_t lastSession = answer[3];
  if (lastSession < firstSession) return TocFault::kSessionsReversed;
  TocContents toc;
  toc.sessions = lastSession - firstSession + 1;
  const size_t count = (answer.size() - 4) / kFullTocDescriptorSize;
  const auto descriptorAt = [&](size_t i) {
    return answer.data() + 4 + i * kFullTocDescriptorSize;
  };
  // The first descriptor of a session with this POINT, or null.
  const auto find = [&](uint8_t sessionNumber, uint8_t point) -> const uint8_t* {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* d = descriptorAt(i);
      if (d[0] == sessionNumber && d[3] == point) return d;
    }
    return nullptr;
  };
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never pass a last session
  // of 255.
  for (int s = firstSession; s <= lastSession; ++s) {
    const auto sessionNumber = static_cast<uint8_t>(s);
    const uint8_t* a0 = find(sessionNumber, kPointFirstTrack);
    const uint8_t* a1 = find(sessionNumber, kPointLastTrack);
    const uint8_t* a2 = find(sessionNumber, kPointLeadOut);
    if (!a0 || !a1 || !a2) return TocFault::kNoSessionItems;
    switch (a0[9]) {
      case 0x00:
        toc.discType = TocDiscType::kCdDaOrCdRom;
        break;
      case 0x10:
        toc.discType = TocDiscType::kCdI;
        break;
      case 0x20:
        toc.discType = TocDiscType::kCdRomXa;
        break;
      default:
        toc.discType = TocDiscType::kUnknown;
        break;
    }
    const int first = a0[8];
    const int last = a1[8];
    if (first < 1 || last > kMaxTrackNumber || last < first) return TocFault::kBadTrackRange;
    toc.leadOut = MsfToLba(a2[8], a2[9], a2[10]);
    // Each track is looked up by number, so the rows come out in track order whatever order the
    // descriptors had.
    for (int track = first; track <= last; ++track) {
      const uint8_t* d = find(sessionNumber, static_cast<uint8_t>(track));
      if (!d) return TocFault::kMissingTrack;
      if (toc.rows.size() >= kMaxTrackNumber) return TocFault::kTooManyTracks;
      TTrackData row;
      FillFromFullTocDescriptor(d, row);
      row.StartLBA = MsfToLba(row.PMin, row.PSec, row.PFrame);
      row.SizeSectors = toc.leadOut;
      toc.rows.push_back(row);
    }
  }
  if (toc.rows.empty()) return TocFault::kNoTrack;
  return toc;
}

TocDiscType TocModeDiscType(const std::vector<TTrackData>& rows) {
  // One Mode 2 row is enough. Rows not yet probed are kUnknown and do not count, so calling this
  // before the probe would miss an XA disc.
  const bool xa = std::any_of(rows.begin(), rows.end(),
                              [](const TTrackData& row) { return row.Mode == RowMode::kMode2; });
  return xa ? TocDiscType::kCdRomXa : TocDiscType::kCdDaOrCdRom;
}

void EstimateTrackSizes(std::vector<TTrackData>& rows) {
  const size_t n = rows.size();
  for (size_t i = 0; i < n; ++i) {
    TTrackData& row = rows[i];
    row.Boundary = i == 0;
    // The sizes are signed 32-bit, as the list has always counted them: a drive that lists a
    // start past the next one's gives a negative size, never an overflow trap.
    const int64_t end = i + 1 == n ? row.SizeSectors : rows[i + 1].StartLBA;
    // With starts 0 and 4500 and a lead-out of 22350, the sizes become 4500 and 17850. The last
    // track of an earlier session runs to the next session's first start, so the gap between them
    // is counted in.
    row.SizeSectors = static_cast<int32_t>(static_cast<uint32_t>(end - row.StartLBA));
    // The first row is marked above whatever its mode. The last row of a longer list is not marked
    // for a mode change, nor is a next session there to mark it.
    if (i > 0 && i + 1 < n && row.Mode != rows[i - 1].Mode) row.Boundary = true;
    if (i + 1 < n && rows[i + 1].Session != row.Session) row.Boundary = true;
    // Multiplied in 64 bits and then cut to 32, so an oversized product wraps instead of
    // overflowing a signed int.
    row.SizeBytes = static_cast<int32_t>(
        static_cast<uint32_t>(static_cast<int64_t>(RowSectorSize(row.Mode)) * row.SizeSectors));
  }
}

std::vector<std::string> RowColumnTexts(const TTrackData& row, bool fullToc, bool sized) {
  return {std::to_string(row.Session),
          std::to_string(fullToc ? row.Point : row.TNO),
          std::string(RowModeText(row.Mode)),
          TwoDigits(row.PMin) + ":" + TwoDigits(row.PSec) + "." + TwoDigits(row.PFrame),
          std::to_string(row.StartLBA),
          sized ? std::to_string(row.SizeSectors) : std::string(),
          sized ? std::to_string(BytesToMegabytes(row.SizeBytes)) : std::string()};
}

std::optional<SelectionTotals> UpdateSelectionTotals(const std::vector<TTrackData>& rows,
                                                     const std::vector<bool>& selected) {
  if (rows.empty()) return std::nullopt;
  SelectionTotals totals;
  int64_t bytes = 0;
  size_t selectedCount = 0;
  int32_t all = 0;
  int32_t chosen = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Added as unsigned, where wrapping is defined; a signed sum of odd sizes from a drive could
    // overflow. The byte total is 64 bits wide and needs no such step.
    all = static_cast<int32_t>(static_cast<uint32_t>(all) +
                               static_cast<uint32_t>(rows[i].SizeSectors));
    // Rows beyond the end of a shorter `selected` count as not selected.
    if (i < selected.size() && selected[i]) {
      ++selectedCount;
      chosen = static_cast<int32_t>(static_cast<uint32_t>(chosen) +
                                    static_cast<uint32_t>(rows[i].SizeSectors));
      bytes += rows[i].SizeBytes;
    }
  }
  totals.allSectors = all;
  totals.selectedSectors = chosen;
  totals.selectedTracks = selectedCount;
  totals.tracks = rows.size();
  totals.selectedBytes = bytes;
  return totals;
}

}  // namespace kl
