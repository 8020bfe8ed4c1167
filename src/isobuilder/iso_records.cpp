/*
 * Writes the fixed on-disc forms of volume descriptors, directory records, path table records and
 * dates into buffers the caller provides. The record encoders return the bytes they used, so the
 * caller can place the next record, while the descriptor encoders fill one whole sector. Both
 * descriptors share one encoder: the Joliet one runs the primary one first and then overwrites
 * what differs. No function here checks a record against the end of its buffer, so sizes must have
 * been planned beforehand.
 */
#include "isobuilder/iso_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formats/byte_order.h"

namespace kl {

namespace {

// A text field of fixed length, filled up with blanks.
void PutPadded(uint8_t* dest, std::string_view text, size_t length) {
  // Text longer than the field is cut without notice.
  const size_t count = std::min(text.size(), length);
  std::memcpy(dest, text.data(), count);
  std::memset(dest + count, ' ', length - count);
}

uint8_t ClampByte(int value) {
  return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// The little-endian copy followed by the big-endian copy.
void PutBothEndian16(uint8_t* dest, uint16_t value) {
  StoreLe16(dest, value);
  StoreBe16(dest + 2, value);
}

// 0x12345678 becomes 78 56 34 12 12 34 56 78, so a reader of either byte order finds a copy it can
// use directly.
void PutBothEndian32(uint8_t* dest, uint32_t value) {
  StoreLe32(dest, value);
  StoreBe32(dest + 4, value);
}

}  // namespace

// Writes seven bytes. The year is stored as its distance from 1900, so 2024 becomes 124; the other
// parts are not clamped and must be in range.
void EncodeRecordingDate(uint8_t* dest, const LocalDateTime& date) {
  // Years before 1900 or after 2155 cannot be written; they are held at the nearest end.
  dest[0] = ClampByte(date.year - 1900);
  dest[1] = static_cast<uint8_t>(date.month);
  dest[2] = static_cast<uint8_t>(date.day);
  dest[3] = static_cast<uint8_t>(date.hour);
  dest[4] = static_cast<uint8_t>(date.minute);
  dest[5] = static_cast<uint8_t>(date.second);
  dest[6] = 0;
}

// The data length is in bytes, while directory nodes hold theirs in sectors, so callers have to
// convert. The whole record must stay within 255 bytes, as its length is stored in one byte.
size_t EncodeDirectoryRecord(uint8_t* dest, uint32_t extent, uint32_t dataLength,
                             const LocalDateTime& date, uint8_t flags, std::string_view identifier,
                             std::span<const uint8_t> systemUse) {
  const size_t n = std::min(identifier.size(), kMaxIsoNameLength);
  const size_t length = DirectoryRecordLength(n) + systemUse.size();
  dest[0] = static_cast<uint8_t>(length);
  dest[1] = 0;
  PutBothEndian32(dest + 2, extent);
  PutBothEndian32(dest + 10, dataLength);
  EncodeRecordingDate(dest + 18, date);
  dest[25] = flags;
  dest[26] = 0;
  dest[27] = 0;
  PutBothEndian16(dest + 28, 1);
  dest[32] = static_cast<uint8_t>(n);
  std::memcpy(dest + 33, identifier.data(), n);
  // The fixed part is 33 bytes, so an even identifier would end the record on an odd length: 10
  // bytes need 33 + 10 + 1 = 44. The System Use entries start after this padding byte.
  if (n % 2 == 0) dest[33 + n] = 0;
  if (!systemUse.empty()) {
    std::memcpy(dest + DirectoryRecordLength(n), systemUse.data(), systemUse.size());
  }
  return length;
}

// One table holds a single byte order, so the caller writes each record once for the L table and
// once for the M table. Extents are the same in both.
size_t EncodePathTableRecord(uint8_t* dest, bool bigEndian, uint32_t extent, uint16_t parentNumber,
                             std::string_view identifier) {
  const size_t n = std::min<size_t>(identifier.size(), 255);
  dest[0] = static_cast<uint8_t>(n);
  dest[1] = 0;
  if (bigEndian) {
    StoreBe32(dest + 2, extent);
    StoreBe16(dest + 6, parentNumber);
  } else {
    StoreLe32(dest + 2, extent);
    StoreLe16(dest + 6, parentNumber);
  }
  std::memcpy(dest + 8, identifier.data(), n);
  // The fixed part is 8 bytes here, so padding follows odd identifiers, the reverse of a directory
  // record: 5 bytes take 8 + 5 + 1 = 14.
  if (n % 2 == 1) dest[8 + n] = 0;
  return PathTableRecordLength(n);
}

void EncodeVolumeDate(uint8_t* dest, const std::optional<LocalDateTime>& date) {
  char digits[17];
  if (date) {
    // The clamping keeps each number at its width, so the text is always 16 digits and its end
    // mark fits the 17th place. 5 March 2024, 07:08:09 gives 2024030507080900, the last two digits
    // being hundredths.
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d00",
                  std::clamp(date->year, 0, 9999), std::clamp(date->month, 0, 99),
                  std::clamp(date->day, 0, 99), std::clamp(date->hour, 0, 99),
                  std::clamp(date->minute, 0, 99), std::clamp(date->second, 0, 99));
  } else {
    // Sixteen "0" characters, not zero bytes, are how the standard writes a date that is not
    // specified.
    std::memset(digits, '0', 16);
  }
  std::memcpy(dest, digits, 16);
  dest[16] = 0;
}

namespace {

// A text field of a Joliet descriptor: UCS-2 big-endian, filled up with UCS-2 blanks (an odd
// field's last byte stays zero).
void PutJolietPadded(uint8_t* dest, std::u16string_view text, size_t length) {
  for (size_t i = 0; i + 1 < length; i += 2) {
    const char16_t unit = i / 2 < text.size() ? text[i / 2] : u' ';
    dest[i] = static_cast<uint8_t>(unit >> 8);
    dest[i + 1] = static_cast<uint8_t>(unit & 0xFF);
  }
}

}  // namespace

// The path table and root fields are taken from the values as they stand, so the caller must fill
// in the Joliet tree's figures, not the primary tree's.
void EncodeJolietVolumeDescriptor(const TPrimaryVolumeDescriptor& values,
                                  std::u16string_view volumeIdentifier,
                                  std::span<uint8_t, kIsoSectorSize> sector) {
  // This has to come first, because it clears the sector and would wipe out the fields set below.
  EncodePrimaryVolumeDescriptor(values, sector);
  uint8_t* s = sector.data();
  s[0] = 2;  // supplementary
  // UCS-2 level 3.
  std::memcpy(s + 88, "%/E", 3);
  PutJolietPadded(s + 8, {}, 32);
  // The field has 32 bytes, room for 16 UCS-2 characters; the rest of a longer name is dropped.
  PutJolietPadded(s + 40, volumeIdentifier.substr(0, 16), 32);
  for (const size_t at : {190, 318, 446, 574}) PutJolietPadded(s + at, {}, 128);
  for (const size_t at : {702, 739, 776}) PutJolietPadded(s + at, {}, 37);
}

void EncodePrimaryVolumeDescriptor(const TPrimaryVolumeDescriptor& pvd,
                                   std::span<uint8_t, kIsoSectorSize> sector) {
  uint8_t* s = sector.data();
  // Clearing the sector first leaves the reserved and unused fields zero, as the code below writes
  // only the others.
  std::memset(s, 0, kIsoSectorSize);
  s[0] = pvd.Type;
  PutPadded(s + 1, pvd.StandardIdentifier, 5);
  s[6] = pvd.Version;
  PutPadded(s + 8, pvd.SystemIdentifier, 32);
  PutPadded(s + 40, pvd.VolumeIdentifier, 32);
  PutBothEndian32(s + 80, pvd.VolumeSpaceSize);
  PutBothEndian16(s + 120, pvd.VolumeSetSize);
  PutBothEndian16(s + 124, pvd.VolumeSequenceNumber);
  PutBothEndian16(s + 128, pvd.LogicalBlockSize);
  PutBothEndian32(s + 132, pvd.PathTableSize);
  // Unlike the sizes above, these locations are stored in one byte order each: little-endian for
  // the L tables, big-endian for the M tables.
  StoreLe32(s + 140, pvd.TypeLPathTable);
  StoreLe32(s + 144, pvd.OptionalTypeLPathTable);
  StoreBe32(s + 148, pvd.TypeMPathTable);
  StoreBe32(s + 152, pvd.OptionalTypeMPathTable);
  const TDirectoryRecord& root = pvd.RootDirectoryRecord;
  // The root's DataLength is in sectors and is turned into bytes here. With its one-byte
  // identifier and no System Use entries the record takes 34 bytes, filling 156 to 189 right up to
  // the next field.
  EncodeDirectoryRecord(s + 156, root.Extent, root.DataLength * kIsoSectorSize, root.RecordingDate,
                        root.FileFlags, kIsoSelfIdentifier);
  PutPadded(s + 190, pvd.VolumeSetIdentifier, 128);
  PutPadded(s + 318, pvd.PublisherIdentifier, 128);
  PutPadded(s + 446, pvd.DataPreparerIdentifier, 128);
  PutPadded(s + 574, pvd.ApplicationIdentifier, 128);
  PutPadded(s + 702, pvd.CopyrightFileIdentifier, 37);
  PutPadded(s + 739, pvd.AbstractFileIdentifier, 37);
  PutPadded(s + 776, pvd.BibliographicFileIdentifier, 37);
  EncodeVolumeDate(s + 813, pvd.CreationDate);
  EncodeVolumeDate(s + 830, pvd.ModificationDate);
  EncodeVolumeDate(s + 847, pvd.ExpirationDate);
  EncodeVolumeDate(s + 864, pvd.EffectiveDate);
  s[881] = pvd.FileStructureVersion;
}

// Type 255 ends the descriptor set, so this sector has to follow the last of the other
// descriptors.
void EncodeVolumeDescriptorSetTerminator(std::span<uint8_t, kIsoSectorSize> sector) {
  std::memset(sector.data(), 0, kIsoSectorSize);
  sector[0] = 255;
  std::memcpy(sector.data() + 1, "CD001", 5);
  sector[6] = 1;
}

LocalDateTime LocalDateTime::FromTime(std::time_t time) {
  std::tm parts{};
  // A time that cannot be converted gives a default date instead of an error, so callers cannot
  // tell the two apart by a return code.
  if (localtime_r(&time, &parts) == nullptr) return LocalDateTime{};
  // The C library counts years from 1900 and months from 0. It may report second 60 for a leap
  // second, which is held at 59.
  return LocalDateTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                       parts.tm_hour,        parts.tm_min,     std::min(parts.tm_sec, 59)};
}

}  // namespace kl
