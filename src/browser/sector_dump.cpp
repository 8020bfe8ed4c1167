/*
 * Turns a sector buffer into titled blocks of hexadecimal text. FormatSectorDump picks the blocks
 * by size, mode and ticked options, and takes them from fixed positions in the raw sector layout.
 * The sub-channel block comes first and shows the bytes as stored; the other blocks are written
 * after the scrambler has run, if it was asked for.
 */
#include "browser/sector_dump.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "browser/browser_texts.h"
#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "formats/subchannel.h"

namespace kl {
namespace {

constexpr int kSubchannelStart = kRawSectorSize;
constexpr int kSubchannelSize = kRawWithSubSize - kRawSectorSize;
constexpr int kDataLine = 26;

void AddBlock(std::string& text, std::string_view title, const uint8_t* buffer, int start,
              int count, int perLine) {
  text += title;
  text += '\n';
  text += DumpLines(buffer, start, count, perLine);
  text += '\n';
}

}  // namespace

// perLine must be above 0, or the loop never moves on. A count of 0 gives an empty text.
std::string DumpLines(const uint8_t* buffer, int start, int count, int perLine) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int line = 0; line < count; line += perLine) {
    char position[16];
    std::snprintf(position, sizeof position, "(%04d)  ", start + line);
    text += position;
    // The last line may be short: 2048 bytes at 26 to a line fill 78 lines and leave 20 bytes for
    // the 79th.
    const int end = std::min(count, line + perLine);
    for (int i = line; i < end; ++i) {
      const uint8_t byte = buffer[start + i];
      text += kHex[byte >> 4];
      text += kHex[byte & 0x0F];
      text += ' ';
    }
    text += '\n';
  }
  return text;
}

std::string SubQLine(const SectorBuffer& buffer) {
  std::array<uint8_t, kSubQSize> q{};
  SubQFromPw(buffer.data() + kSubchannelStart, q.data());
  std::string line;
  for (size_t i = 0; i < q.size(); ++i) {
    char value[4];
    std::snprintf(value, sizeof value, "%02X", q[i]);
    line += value;
    // The relative time (bytes 3-5) and the absolute time (7-9) stand in brackets.
    line += (i == 5 || i == 9) ? "] " : " ";
    if (i == 2 || i == 6) line += '[';
  }
  line += kSubQSuffix;
  return line;
}

std::string FormatSectorDump(const SectorBuffer& source, int size, BrowserMode mode,
                             const DisplayOptions& options) {
  SectorBuffer buffer = source;
  // Points into the copy, so blocks written after ScrambleSector show the changed bytes.
  const uint8_t* bytes = buffer.data();
  const bool raw = size >= kRawSectorSize;
  std::string text;
  if (raw && options.subQ) {
    text += kSubQTitle;
    text += '\n';
    if (size == kRawWithSubSize) {
      text += SubQLine(buffer);
      text += '\n';
      text += DumpLines(bytes, kSubchannelStart, kSubchannelSize, 8);
    } else {
      // Other raw sizes show just the 16 bytes after the main sector; the buffer is 2448 bytes
      // long for every size, so they lie inside it.
      text += DumpLines(bytes, kSubchannelStart, 16, 16);
    }
    text += '\n';
  }
  if (raw && options.scramble) ScrambleSector(buffer.data());
  if (mode == BrowserMode::kAudio) {
    if (options.data) AddBlock(text, kAudioTitle, bytes, 0, kRawSectorSize, kDataLine);
    return text;
  }
  if (raw && options.sync) AddBlock(text, kSyncBox, bytes, 0, 12, 12);
  if (raw && options.header) AddBlock(text, kHeaderBox, bytes, 12, 4, 4);
  if (mode == BrowserMode::kM1) {
    if (options.data) AddBlock(text, kDataBox, bytes, 16, 2048, kDataLine);
    if (size > kMode1UserSize && options.edcEcc) {
      // The fields follow one another without a gap: user data ends at 16 + 2048 = 2064, EDC at
      // 2068, the zero bytes at 2076 and ECC at 2352.
      AddBlock(text, kEdcTitle, bytes, 2064, 4, 4);
      AddBlock(text, kZeroTitle, bytes, 2068, 8, 8);
      AddBlock(text, kEccTitle, bytes, 2076, 276, kDataLine);
    }
    return text;
  }
  if (size >= kMode2SectorSize && options.subHeader) {
    AddBlock(text, kSubHeaderBox, bytes, 16, 8, 8);
  }
  if (mode == BrowserMode::kM2F1) {
    if (options.data) AddBlock(text, kDataBox, bytes, 24, 2048, kDataLine);
    if (size > kMode1UserSize && options.edcEcc) {
      AddBlock(text, kEdcTitle, bytes, 2072, 4, 4);
      AddBlock(text, kEccTitle, bytes, 2076, 276, kDataLine);
    }
  } else if (mode == BrowserMode::kM2F2) {
    if (options.data) AddBlock(text, kDataBox, bytes, 24, 2324, kDataLine);
    // Form 2 data ends at 24 + 2324 = 2348, and the 4 EDC bytes reach the end of the raw sector at
    // 2352.
    if (size >= kMode2SectorSize && options.edcEcc) AddBlock(text, kEdcTitle, bytes, 2348, 4, 4);
  }
  return text;
}

}  // namespace kl
