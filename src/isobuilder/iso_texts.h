// The texts of the file system builder: box texts of the tree, log lines of the image writer.
#pragma once

#include <string>
#include <string_view>

namespace kl {

// The window's commands that add to the tree as a drop does.
inline constexpr std::string_view kAddFilesCaption = "Add &Files\u2026";
// The ampersand marks the button's access key. It stands before the "o" because "Add &Files…"
// already takes F, and two buttons of one window need different keys.
inline constexpr std::string_view kAddFolderCaption = "Add F&older\u2026";
// The titles are kept apart from the captions because an ampersand is a mark for an access key
// only in a caption, not in a title.
inline constexpr std::string_view kAddFilesTitle = "Add Files";
inline constexpr std::string_view kAddFolderTitle = "Add Folder";

// Boxes of the tree.
inline constexpr std::string_view kSubitemToFileText =
    "You tried to add a subitem to a file.  A subitem can only be added to a directory.";
inline constexpr std::string_view kSubitemsToFileText =
    "You tried to add subitems to a file.  Subitems can only be added to a directory.";
inline constexpr std::string_view kNoFilesToBuildText =
    "There are no files to build a file system with!";
inline constexpr std::string_view kSaveFileNameEmptyText = "The save filename is empty!";
// The limit is spelled out in the text and not derived from kMaxIsoDirectories, so the two must be
// changed together.
inline constexpr std::string_view kTooManyDirectoriesText =
    "The file system holds more than 65,535 directories, more than an ISO 9660 path table can "
    "number [Aborting]";

// The view is copied into a std::string first because operator+ does not join a std::string and a
// string_view before C++26. The other functions here convert their arguments for the same reason.
inline std::string DuplicateInTreeText(std::string_view isoName) {
  return "Duplicate found in tree for " + std::string(isoName) + " [Aborting]";
}
inline std::string DuplicateInRootText(std::string_view isoName) {
  return "Duplicate found in root dir for " + std::string(isoName) + " [Aborting]";
}
// The 221 repeats kMaxIsoNameLength by hand. It counts bytes, not characters, so a name with
// accented letters in UTF-8 reaches it with fewer than 221 letters.
inline std::string NameTooLongText(std::string_view path) {
  return "The name of " + std::string(path) +
         " is longer than 221 bytes, too long for an ISO 9660 file system [Skipped]";
}
// 4 GiB is 4,294,967,296 bytes, one more than kMaxIsoFileSize, so a file of 4,294,967,295 bytes is
// the largest that the wording still lets in.
inline std::string FileTooLargeText(std::string_view path) {
  return "The file " + std::string(path) +
         " is 4 GiB or larger, too large for an ISO 9660 file system [Skipped]";
}

// Log lines of the tree while paths are added.
inline std::string SymlinkToDirectoryText(std::string_view path) {
  return "Symbolic link to a directory not followed: " + std::string(path);
}
inline std::string SpecialFileSkippedText(std::string_view path) {
  return "Not a regular file or directory, skipped: " + std::string(path);
}
inline std::string DirectoryUnreadableText(std::string_view path) {
  return "Could not read the directory " + std::string(path);
}

// Status window of the build.
inline constexpr std::string_view kBuildingFileSystemCaption = "[Building File System]";

// Log lines of the image writer.
inline constexpr std::string_view kPvdWrittenText = "Primary Volume Descriptor written";
// ISO 9660 stores the path table twice: type L holds its numbers with the least significant byte
// first, type M with the most significant byte first.
inline constexpr std::string_view kTypeLPathTableWrittenText = "Type L Path Table written";
inline constexpr std::string_view kTypeMPathTableWrittenText = "Type M Path Table written";
inline constexpr std::string_view kFileAllocationTableWrittenText = "File Allocation Table written";
inline constexpr std::string_view kFileAreaWrittenText = "File Area written";
inline constexpr std::string_view kIsoBuildCancelledText = "ISO 9660 build cancelled";
// This is the largest 32-bit number, the type of VolumeSpaceSize. At 2048 bytes a sector it comes
// to one sector less than 8 TiB.
inline constexpr std::string_view kImageTooLargeText =
    "The image would be larger than 4,294,967,295 sectors [Aborting]";

inline std::string WrittenSuccessfullyText(std::string_view fileName) {
  return std::string(fileName) + " written successfully";
}
inline std::string DeletedText(std::string_view fileName) {
  return std::string(fileName) + " deleted";
}
// The line carries the path because the texts that tell what is wrong, such as kFileShrankText,
// name no file themselves.
inline std::string WarningForText(std::string_view path) {
  return "WARNING for " + std::string(path) + "!";
}
// The file's first sector and the sector the file position rounds to, each with its byte
// position.
inline std::string PositionMismatchText(long long extent, long long sector, long long position) {
  // The 2048 is kIsoSectorSize written out. With extent 20, sector 21 and position 43008 the text
  // is "LOE (20, 40960) and FilePos (21, 43008) do not match". The product is taken in long long,
  // so even the highest 32-bit sector number does not overflow.
  return "LOE (" + std::to_string(extent) + ", " + std::to_string(extent * 2048) +
         ") and FilePos (" + std::to_string(sector) + ", " + std::to_string(position) +
         ") do not match";
}
inline constexpr std::string_view kFileShrankText =
    "The file is shorter than when it was added; the missing bytes are written as zeros";
// The reason goes between the parentheses as the caller gives it, here and in the three texts
// below; an empty one would leave "()" in the message.
inline std::string CannotCreateText(std::string_view fileName, std::string_view reason) {
  return "Could not create " + std::string(fileName) + " (" + std::string(reason) + ") [Aborting]";
}
inline std::string CannotOpenSourceText(std::string_view path, std::string_view reason) {
  return "Could not open " + std::string(path) + " (" + std::string(reason) + ") [Aborting]";
}
inline std::string CannotReadSourceText(std::string_view path, std::string_view reason) {
  return "Could not read " + std::string(path) + " (" + std::string(reason) + ") [Aborting]";
}
inline std::string CannotWriteText(std::string_view fileName, std::string_view reason) {
  return "Could not write " + std::string(fileName) + " (" + std::string(reason) + ") [Aborting]";
}

}  // namespace kl
