// Cue sheets: reading a sheet into layout tracks, one track list per FILE line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/track_types.h"
#include "platform/ui_services.h"

namespace kl {

using TTrackList = std::vector<TTrackImageData>;

// The 32-bit size and offset fields of a track limit an image file to this many bytes.
inline constexpr int64_t kMaxImageFileSize = 2147483647;
inline constexpr int kMaxCueTracks = 99;

inline constexpr std::string_view kCueOpenErrorPrefix =
    "Unable to load Cue file.  An error occurred while trying to open ";
inline constexpr std::string_view kCueImageNotFoundSuffix =
    " not found.  Please specify location of image file.";
inline constexpr std::string_view kCueImageNotFoundByUser =
    "Unable to find image file specified in Cue file or by user.  The import tracks from Cue "
    "operation has been aborted.";

// Why a sheet was refused; each goes into CueSheetErrorText.
inline constexpr std::string_view kCueNoFileLine = "the sheet has no FILE line";
inline constexpr std::string_view kCueFileWithoutTrack = "this FILE has no TRACK line";
inline constexpr std::string_view kCueTrackWithoutIndex1 = "this TRACK has no INDEX 01 line";
inline constexpr std::string_view kCueTooManyTracks = "a disc holds at most 99 tracks";
inline constexpr std::string_view kCueTooManyIndexes = "a track holds at most 100 INDEX lines";
inline constexpr std::string_view kCueIndexPastEnd = "the position lies beyond the end of the file";
inline constexpr std::string_view kCueIndexBackwards =
    "the position lies before the previous INDEX of the file";
inline constexpr std::string_view kCueBadNumber = "a number does not convert";
inline constexpr std::string_view kCueBadSectorSize = "the sector size cannot be read";
inline constexpr std::string_view kCueTrackNumberRange = "track numbers run from 01 to 99";
inline constexpr std::string_view kCueIndexNumberRange = "INDEX numbers run from 00 to 99";
inline constexpr std::string_view kCueIndexOrder =
    "INDEX numbers rise within a track, with 00 only first";
inline constexpr std::string_view kCueIndexWithoutTrack = "this INDEX belongs to no TRACK";
inline constexpr std::string_view kCueTimeRange = "seconds run to 59 and frames to 74";
inline constexpr std::string_view kCueModeNotWritable =
    "the program writes AUDIO, MODE1/2048, MODE1/2352, MODE2/2336 and MODE2/2352 tracks only";

// "Unable to load Cue file SHEET.  Line N: "LINE" - WHY.  The import tracks from Cue operation
// has been aborted."; without a line number the line part is left out.
std::string CueSheetErrorText(const std::string& sheet, int lineNumber, std::string_view line,
                              std::string_view why);
std::string CueOpenErrorText(const std::string& sheet);
// An image file that is there but cannot be opened, with the cause (the errno text).
std::string CueImageOpenErrorText(const std::string& image, std::string_view cause);
// The title of the prompt for an image file that was not found.
std::string CueImageNotFoundTitle(const std::string& name);
// Every importer refuses image files that the track record's 32-bit fields cannot describe.
std::string ImageTooLargeText(const std::string& name);

// Finds an existing regular file: the path as given, then each of its components matched
// without regard to letter case. "\" counts as a separator. Relative paths resolve against
// `base`.
std::optional<std::filesystem::path> FindFileIgnoringCase(std::string_view name,
                                                          const std::filesystem::path& base);

// The image file of a FILE line as the import found it: the part of it the sheet's positions
// count in (the whole file, or the data chunk of a WAV file, whatever the type word says).
struct CueImageFile {
  std::string path;  // absolute, as the tracks name it
  int64_t size = 0;  // bytes from `offset` on
  int64_t offset = 0;
  bool wav = false;
};
// Finds the image of a FILE line by its name as written. Nothing ends the reading: whoever
// looked has told the user why, or the user gave up.
using CueImageLookup = std::function<std::optional<CueImageFile>(const std::string& name)>;

// What reading a sheet from its file came to: one track list per FILE line, in sheet order;
// or, with no lists, the text of the error box that says why not (empty when the user gave up
// looking for an image); or the question to ask the user for an image that is nowhere to be
// found.
struct [[nodiscard]] CueSheetImport {
  std::vector<TTrackList> lists;
  std::string error;
  // The open prompt for the first image not found and not yet answered.
  std::optional<FilePrompt> missing;
  bool Failed() const { return lists.empty(); }
};

// Reads the sheet and looks up each FILE line's image on disk, in order: the name as written
// (against the sheet's folder, then the current directory), then its components without regard
// to case, then the file-name part alone beside the sheet. Where none of these holds it, the
// next of `answers` is taken (the files the user chose, in the order they were asked for); when
// there is none left, the reading ends with `missing`. Asks nobody and shows nothing.
CueSheetImport ReadCueSheet(const std::string& sheetName, const std::vector<std::string>& answers);

// Asks the user for the file of a missing image; nothing when the user gives up.
using CueImageQuestion = std::function<std::optional<std::string>(const FilePrompt& prompt)>;
// ReadCueSheet, asking `ask` for each image that is nowhere to be found and reading again with
// the answers, until the sheet is read, refused, or the user gives up (no lists, no error).
CueSheetImport ReadCueSheetAsking(const std::string& sheetName, const CueImageQuestion& ask);

// The import without the file system: the sheet's bytes (UTF-8, UTF-16 with its byte order
// mark, or Windows-1252; lines ended by CR LF, LF or CR) are checked whole before the first
// lookup, then each FILE line's image is looked up and its tracks laid out over it. A track
// whose INDEX 00 the sheet leaves at the end of the previous FILE goes in the list of the FILE
// that holds its INDEX 01, that part of the previous file its lead piece. Returns true when the
// sheet is refused, with `error` the text to show (empty when the lookup ended it) and `result`
// left empty; `sheetName` only names the sheet in that text.
[[nodiscard]] bool ReadCueSheetText(std::string_view text, const std::string& sheetName,
                                    const CueImageLookup& lookup, std::vector<TTrackList>& result,
                                    std::string& error);

}  // namespace kl
