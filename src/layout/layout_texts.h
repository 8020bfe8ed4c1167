// The texts of the CD layout, the image checker and the bin chunker: shown by the windows,
// printed by the command line, expected by the tests.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kl {

// ---- the layout ----
inline constexpr std::string_view kLayoutHint = "Right click for CD Layout options";
// The constants are views of string literals, which last for the whole run, so they can be kept
// without a copy. Being inline, each is one object however many sources include this header.
inline constexpr std::string_view kLayoutTitle = "CD Track Layout";
// Followed by the disc type, the text of its SessionFormat (formats/modes.h).
inline constexpr std::string_view kDiscTypePrefix = "DiscType: ";
// The spaces inside the quotes are part of the texts: the prefix ends with one and the suffix
// begins with one, so the figure goes between them bare.
inline constexpr std::string_view kTotalSizePrefix = "Total Size: ";
inline constexpr std::string_view kTotalSizeSuffix = " MB";
inline constexpr std::string_view kTotalSectorsPrefix = "Total Sectors: ";
// In column order. A ninth text would not compile, but one left out would: the last heading would
// then be empty.
inline constexpr std::array<std::string_view, 8> kLayoutColumns = {
    "Track",     "Mode",       "Pregap",     "Postgap",
    "Size (MB)", "Size (Sec)", "Source BPS", "Source Filename"};
// Two patterns for the two usual spellings; where matching minds case, a name such as "Disc.Cue"
// fits neither.
inline constexpr std::string_view kCueDialogFilter = "Cue files (*.cue *.CUE)";

// Track image files chosen in a file prompt join the layout as dropped ones do.
inline constexpr std::string_view kMenuAddFiles = "Add Files\u2026";
// A bare * also takes names without an extension, which "*.*" need not.
inline constexpr std::string_view kAddFilesFilter = "All files (*)";
inline constexpr std::string_view kMenuLoadCue = "Load Tracks from *.CUE";
// Opens the folder of the selected track (or the home folder) in the desktop's file manager.
inline constexpr std::string_view kMenuOpenExplorer = "Open File Manager";
// The folder goes in as it is, without quotes, directly before the colon.
inline std::string FileManagerNotOpened(const std::string& folder) {
  return "Unable to open the folder " + folder +
         ": no file manager could be started.  Open the folder in a file manager yourself.";
}
inline constexpr std::string_view kMenuSectorBrowser = "Track Sector Browser";
inline constexpr std::string_view kMenuChunker = "Save Track As (BINChunker)";
inline constexpr std::string_view kMenuChecker = "Scan Track for Corruption";
inline constexpr std::string_view kMenuBurn = "Burn / Test Burn";
inline constexpr std::string_view kMenuMoveUp = "Move Track Up";
inline constexpr std::string_view kMenuMoveDown = "Move Track Down";
inline constexpr std::string_view kMenuDelete = "Delete Track";
inline constexpr std::string_view kMenuClear = "Clear CD Layout";

inline constexpr std::string_view kClearLayoutQuestion =
    "Remove every track from the CD Layout?  The track image files stay where they are.";

inline constexpr std::string_view kVisualCueCaption = "Visual Cue";
inline constexpr std::string_view kVisualCueDropHint =
    "Use your file manager to drag and drop Track Image Files into the layout";

inline constexpr std::string_view kSelectTrackForBrowser =
    "You must select a track to view with the sector browser!";
inline constexpr std::string_view kBurnNothingInLayout =
    "The burning operation has been aborted.  There is nothing in the CD Layout to burn.";
// Adjacent literals are joined with nothing between them, so the space after "recording" has to
// stay inside the quotes.
inline constexpr std::string_view kBurnNoRecorder =
    "The burning operation has been aborted.  Kestralune did not detect any supported recording "
    "devices.";
inline constexpr std::string_view kImportDirectory =
    "You tried to import a directory as a track into the CD Layout.  Add only track image files.";

// A BIN can hold several tracks, and where each one starts is written in the cue sheet, not in the
// BIN. Loaded by itself, the whole file becomes a single track.
inline std::string BinFileQuestion(const std::string& name) {
  return name +
         " appears to be a BIN file.  The way to import tracks into the layout from a BIN file is "
         "to open its Cue file.  Do you wish to continue loading this file as a track?";
}
inline std::string TrackFileNotFound(const std::string& name) {
  return "Unable to find the track image file " + name + ".";
}
// A file of 1,000,000 bytes fits this text: it leaves 576 bytes over at 2048 a sector, 192 at 2336
// and 400 at 2352.
inline std::string SectorSizeQuestion(const std::string& name) {
  return "Warning!  " + name +
         " may be corrupt.  Sector size is not a multiple of 2048, 2336, or 2352.  Do you wish to "
         "continue importing this file as a track?";
}
// Audio has one sector size only: 44100 samples of 4 bytes a second, over 75 sectors, make 2352. A
// file of 2,048,000 bytes is 1000 whole sectors of 2048, yet leaves 1760 bytes over here.
inline std::string AudioSectorSizeQuestion(const std::string& name) {
  return "Warning!  " + name +
         " may not be CD audio.  Its size is not a multiple of the 2352 bytes of an audio sector.  "
         "Do you wish to continue importing this file as a track?";
}
inline std::string NotATrackImage(const std::string& name) {
  return name +
         " is a text file, not a track image.  Add only track image files: ISO or BIN images, "
         "WAV or raw CD audio.";
}
// Zero is a multiple of every sector size, so a test of the remainder cannot find an empty file;
// it needs a text of its own.
inline std::string EmptyTrackFile(const std::string& name) {
  return name + " is empty: there is nothing in it to burn.";
}
// The file's format could not be looked at.
inline std::string TrackFileReadError(const std::string& name, std::string_view why) {
  // The period is added here, so `why` is passed without one. It is made a std::string first
  // because a string_view cannot be appended to a string with +.
  return "Unable to read " + name + ": " + std::string(why) + ".";
}

// ---- the image checker ----
inline constexpr std::string_view kScanOperation = "[Scanning for Errors]";
inline constexpr std::string_view kCorruptTrack =
    "At least 1 corrupt sector has been detected in this track";
inline constexpr std::string_view kVerificationFailed = "Verification failed due to error";
inline constexpr std::string_view kVerificationRisk =
    "Burn or BINChunk this BIN/CUE at your own risk";
inline constexpr std::string_view kVerificationCancelled = "Verification cancelled";
inline constexpr std::string_view kVerificationComplete = "Verification complete (No errors found)";

// For example "Checking Mode1/2352 Track 1". The number is not padded, unlike the "T01" that
// ChunkOutputName puts into file names.
inline std::string CheckingLine(std::string_view mode, int bps, int track) {
  return "Checking " + std::string(mode) + "/" + std::to_string(bps) + " Track " +
         std::to_string(track);
}
inline std::string SkippingLine(std::string_view mode, int bps, int track) {
  return "Skipping " + std::string(mode) + "/" + std::to_string(bps) + " Track " +
         std::to_string(track);
}

// ---- the bin chunker ----
inline constexpr std::string_view kChunkOperation = "[Converting]";
// Logged when a plain cut would need more bytes than a source sector has: a Mode 1 track of 2048
// bytes a sector cannot give 2352. ConvertTrack finds this before it opens the output.
inline constexpr std::string_view kUncookError =
    "Error - This version of BINChunker can not \"uncook\" tracks";
// BinChunker::Finish picks the closing lines: after an error and a cancel both of theirs are
// logged, and the line for completion appears only when there was neither.
inline constexpr std::string_view kConversionAborted = "Conversion aborted due to error";
inline constexpr std::string_view kConversionCancelled = "Conversion cancelled";
inline constexpr std::string_view kConversionComplete = "Conversion complete";
inline constexpr std::string_view kDeletedSuffix = " deleted";

inline constexpr std::string_view kChunkerCaption = "Track Extraction Options";
inline constexpr std::string_view kChunkerDataGroup = "Data Tracks";
inline constexpr std::string_view kChunkerMode1Label = "Mode 1";
inline constexpr std::string_view kChunkerMode2Label = "Mode 2";
inline constexpr std::string_view kChunkerAudioGroup = "Audio Tracks";
inline constexpr std::string_view kChunkerAudioLabel = "File Type";
// Bytes a sector: 2048 is the user data alone, 2352 the whole raw sector. Cutting a raw one to
// 2048 drops the 16 bytes of sync and header in front.
inline constexpr std::array<std::string_view, 2> kChunkerMode1Choices = {"2048", "2352"};
// 2048: the Form 1 user data of CD-ROM XA sectors, as an ISO image.
inline constexpr std::array<std::string_view, 3> kChunkerMode2Choices = {"2048", "2336", "2352"};
// The same samples either way; a WAV only has its header in front of them.
inline constexpr std::array<std::string_view, 2> kChunkerAudioChoices = {"Wav", "Pcm"};

// The mode stands on both sides because a conversion changes the bytes a sector and not the mode:
// "Converting Mode1/2352 Track 1 --> Mode1/2048".
inline std::string ConvertingLine(std::string_view mode, int bps, int track, int outBps) {
  return "Converting " + std::string(mode) + "/" + std::to_string(bps) + " Track " +
         std::to_string(track) + " --> " + std::string(mode) + "/" + std::to_string(outBps);
}

// ---- file failures of the checker and the chunker ----
inline std::string OpenForReadingFailed(const std::string& name, std::string_view why) {
  return "Error - Unable to open " + name + " for reading: " + std::string(why);
}
// The chunker passes the file name reported by the reader, so this names the source, while
// CreateFailed names the output.
inline std::string ReadFailed(const std::string& name, std::string_view why) {
  return "Error - Unable to read " + name + ": " + std::string(why);
}
inline std::string CreateFailed(const std::string& name, std::string_view why) {
  return "Error - Unable to create " + name + ": " + std::string(why);
}
// Usually names the track's output file; for an exception that reaches TrackChunker::Execute it
// names the base name the user chose.
inline std::string WriteFailed(const std::string& name, std::string_view why) {
  return "Error - Unable to write " + name + ": " + std::string(why);
}
// The chunker compares device and inode rather than names, so a link to the image or another
// spelling of its path is refused too. Otherwise the finished output would take the place of its
// own source.
inline std::string OutputIsSource(const std::string& name) {
  return "Error - " + name + " is the track's own image file";
}
inline std::string DeletedLine(const std::string& name) {
  return name + std::string(kDeletedSuffix);
}

}  // namespace kl
