// The records of the ISO 9660 builder: one TDirectoryRecord per node of the file system tree,
// and the primary volume descriptor's values before they are laid out in their sector.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace kl {

inline constexpr uint32_t kIsoSectorSize = 2048;

// A directory record's length is one byte and always even (33 + n, padded), so 221 bytes is
// the longest identifier that fits: 222 would need a record of 256 bytes.
inline constexpr size_t kMaxIsoNameLength = 221;
// Data lengths are 32-bit numbers.
inline constexpr uint64_t kMaxIsoFileSize = 0xFFFFFFFFull;
// Path table directory numbers are 16-bit and the root takes number 1.
inline constexpr size_t kMaxIsoDirectories = 65535;

// Which directory trees an image holds. Each holds every node; file data is shared.
enum class IsoTrees {
  // The primary tree alone, names as the tree holds them.
  kPrimaryOnly,
  // The primary tree with Rock Ridge entries, and a Joliet tree beside it.
  kWithRockRidgeAndJoliet,
};

inline constexpr uint8_t kIsoFlagHidden = 0x01;
inline constexpr uint8_t kIsoFlagDirectory = 0x02;
inline constexpr uint8_t kIsoFlagProtection = 0x10;

// A calendar time in local time, as the image records it.
struct LocalDateTime {
  int year = 1900;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;

  static LocalDateTime FromTime(std::time_t time);
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

struct TDirectoryRecord {
  uint8_t RecordLength = 0;
  uint8_t ExtAttrLength = 0;
  // First sector of the node's data or directory; set by the image writer.
  uint32_t Extent = 0;
  // A file's size in bytes; for a directory its size in sectors, set by the image writer.
  uint32_t DataLength = 0;
  LocalDateTime RecordingDate;
  uint8_t FileFlags = 0;
  uint8_t FileUnitSize = 0;
  uint8_t InterleaveGap = 0;
  uint16_t VolumeSequenceNumber = 0;
  uint8_t LongNameLength = 0;
  std::string LongName;
  // Path table numbers; set by the image writer.
  uint16_t ParentNumber = 0;
  uint16_t DirectoryNumber = 0;
  std::string SourcePath;
  std::string IsoName;
  uint8_t IsoNameLength = 0;
  // The mode bits the file system reported (0: unknown), for the image's POSIX attributes.
  uint32_t Mode = 0;

  bool IsDirectory() const { return (FileFlags & kIsoFlagDirectory) != 0; }
};

// Length of a directory record carrying an identifier of n bytes.
constexpr size_t DirectoryRecordLength(size_t n) {
  return 33 + n + (n % 2 == 0 ? 1 : 0);
}
// Length of a path table record carrying an identifier of n bytes.
constexpr size_t PathTableRecordLength(size_t n) {
  return 8 + n + (n % 2);
}

struct TPrimaryVolumeDescriptor {
  uint8_t Type = 1;
  std::string StandardIdentifier = "CD001";
  uint8_t Version = 1;
  std::string SystemIdentifier;
  std::string VolumeIdentifier;
  uint32_t VolumeSpaceSize = 0;
  uint16_t VolumeSetSize = 1;
  uint16_t VolumeSequenceNumber = 1;
  uint16_t LogicalBlockSize = kIsoSectorSize;
  uint32_t PathTableSize = 0;
  uint32_t TypeLPathTable = 0;
  uint32_t OptionalTypeLPathTable = 0;
  uint32_t TypeMPathTable = 0;
  uint32_t OptionalTypeMPathTable = 0;
  TDirectoryRecord RootDirectoryRecord;
  std::string VolumeSetIdentifier;
  std::string PublisherIdentifier;
  std::string DataPreparerIdentifier;
  std::string ApplicationIdentifier;
  std::string CopyrightFileIdentifier;
  std::string AbstractFileIdentifier;
  std::string BibliographicFileIdentifier;
  // Empty: "not specified".
  std::optional<LocalDateTime> CreationDate;
  std::optional<LocalDateTime> ModificationDate;
  std::optional<LocalDateTime> ExpirationDate;
  std::optional<LocalDateTime> EffectiveDate;
  uint8_t FileStructureVersion = 1;
};

}  // namespace kl
