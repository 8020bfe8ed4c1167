// Byte layouts of the ISO 9660 structures the builder writes (ECMA-119 8.4, 9.1, 9.4),
// written field by field so that the host's byte order and struct packing never matter.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "isobuilder/iso_types.h"

namespace kl {

// The identifiers of the "." and ".." records.
inline constexpr std::string_view kIsoSelfIdentifier{"\x00", 1};
inline constexpr std::string_view kIsoParentIdentifier{"\x01", 1};

// Writes one directory record at dest and returns its length. The identifier is at most
// kMaxIsoNameLength bytes; the System Use entries follow it and keep the record at most 255
// bytes long.
size_t EncodeDirectoryRecord(uint8_t* dest, uint32_t extent, uint32_t dataLength,
                             const LocalDateTime& date, uint8_t flags, std::string_view identifier,
                             std::span<const uint8_t> systemUse = {});

// The 7 bytes of a directory record's recording date (offset from Greenwich 0).
void EncodeRecordingDate(uint8_t* dest, const LocalDateTime& date);

// Writes one path table record at dest and returns its length.
size_t EncodePathTableRecord(uint8_t* dest, bool bigEndian, uint32_t extent, uint16_t parentNumber,
                             std::string_view identifier);

// "yyyymmddhhmmss00" and a zero offset byte; sixteen "0" digits and a zero byte when the date
// is not specified.
void EncodeVolumeDate(uint8_t* dest, const std::optional<LocalDateTime>& date);

void EncodePrimaryVolumeDescriptor(const TPrimaryVolumeDescriptor& pvd,
                                   std::span<uint8_t, kIsoSectorSize> sector);
// The Joliet supplementary volume descriptor: the primary's values (its root record and path
// tables being Joliet's), identifiers in UCS-2 and the escape sequence of UCS-2 level 3.
void EncodeJolietVolumeDescriptor(const TPrimaryVolumeDescriptor& values,
                                  std::u16string_view volumeIdentifier,
                                  std::span<uint8_t, kIsoSectorSize> sector);
void EncodeVolumeDescriptorSetTerminator(std::span<uint8_t, kIsoSectorSize> sector);

// Where a record of `length` bytes goes when the directory's content so far ends at `offset`:
// a record never crosses a sector boundary, so one that would starts the next sector.
constexpr uint64_t DirectoryRecordOffset(uint64_t offset, size_t length) {
  const uint64_t used = offset % kIsoSectorSize;
  return used + length > kIsoSectorSize ? offset - used + kIsoSectorSize : offset;
}

}  // namespace kl
