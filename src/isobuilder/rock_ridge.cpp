#include "isobuilder/rock_ridge.h"

#include <sys/stat.h>

#include <algorithm>

#include "formats/byte_order.h"
#include "isobuilder/iso_records.h"

namespace kl {

namespace {

constexpr std::string_view kRripIdentifier = "RRIP_1991A";
constexpr std::string_view kRripDescriptor =
    "THE ROCK RIDGE INTERCHANGE PROTOCOL PROVIDES SUPPORT FOR POSIX FILE SYSTEM SEMANTICS";
// The ER entry's source text as Rock Ridge images have always carried it (RRIP 1991A); readers
// match the identifier, not this text, but some print it.
constexpr std::string_view kRripSource =
    "PLEASE CONTACT DISC PUBLISHER FOR SPECIFICATION SOURCE.  SEE PUBLISHER IDENTIFIER IN "
    "PRIMARY VOLUME DESCRIPTOR FOR CONTACT INFORMATION.";

// Signature, length and version 1: every entry's first four bytes.
void AppendHeader(SystemUse& out, char a, char b, size_t length) {
  out.push_back(static_cast<uint8_t>(a));
  out.push_back(static_cast<uint8_t>(b));
  out.push_back(static_cast<uint8_t>(length));
  out.push_back(1);
}

void AppendBothEndian32(SystemUse& out, uint32_t value) {
  uint8_t bytes[8];
  StoreLe32(bytes, value);
  StoreBe32(bytes + 4, value);
  out.insert(out.end(), bytes, bytes + 8);
}

void AppendText(SystemUse& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

PosixAttributes PosixAttributesOf(uint32_t sourceMode, bool directory, uint32_t links) {
  const bool runnable = directory || (sourceMode & 0111) != 0;
  const uint32_t permissions = 0444 | (runnable ? 0111 : 0);
  return {(directory ? uint32_t{S_IFDIR} : uint32_t{S_IFREG}) | permissions, links};
}

void AppendSp(SystemUse& out) {
  AppendHeader(out, 'S', 'P', kSpEntryLength);
  out.push_back(0xBE);
  out.push_back(0xEF);
  out.push_back(0);  // no bytes skipped before the entries
}

void AppendCe(SystemUse& out, uint32_t sector, uint32_t offset, uint32_t length) {
  AppendHeader(out, 'C', 'E', kCeEntryLength);
  AppendBothEndian32(out, sector);
  AppendBothEndian32(out, offset);
  AppendBothEndian32(out, length);
}

void SetCeLocation(SystemUse& entries, size_t at, uint32_t sector, uint32_t offset) {
  StoreLe32(&entries[at + 4], sector);
  StoreBe32(&entries[at + 8], sector);
  StoreLe32(&entries[at + 12], offset);
  StoreBe32(&entries[at + 16], offset);
}

void AppendEr(SystemUse& out) {
  AppendHeader(out, 'E', 'R',
               8 + kRripIdentifier.size() + kRripDescriptor.size() + kRripSource.size());
  out.push_back(static_cast<uint8_t>(kRripIdentifier.size()));
  out.push_back(static_cast<uint8_t>(kRripDescriptor.size()));
  out.push_back(static_cast<uint8_t>(kRripSource.size()));
  out.push_back(1);  // extension version
  AppendText(out, kRripIdentifier);
  AppendText(out, kRripDescriptor);
  AppendText(out, kRripSource);
}

void AppendPx(SystemUse& out, const PosixAttributes& attributes) {
  AppendHeader(out, 'P', 'X', 36);
  AppendBothEndian32(out, attributes.mode);
  AppendBothEndian32(out, attributes.links);
  AppendBothEndian32(out, 0);  // user
  AppendBothEndian32(out, 0);  // group
}

void AppendTf(SystemUse& out, const LocalDateTime& date) {
  // Modify, access and attributes, in that order; each in a directory record's date form.
  AppendHeader(out, 'T', 'F', 5 + 3 * 7);
  out.push_back(0x0E);
  for (int i = 0; i < 3; ++i) {
    uint8_t stamp[7];
    EncodeRecordingDate(stamp, date);
    out.insert(out.end(), stamp, stamp + 7);
  }
}

void AppendNm(SystemUse& out, std::string_view name) {
  const size_t length = std::min<size_t>(name.size(), 250);
  AppendHeader(out, 'N', 'M', 5 + length);
  out.push_back(0);  // the whole name, no continuation
  AppendText(out, name.substr(0, length));
}

}  // namespace kl
