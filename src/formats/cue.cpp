#include "formats/cue.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <limits>

#include "formats/calculations.h"
#include "formats/sheet_encoding.h"
#include "formats/text.h"
#include "formats/track_file_probe.h"
#include "platform/file_io.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Trimmed as the sheet's lines are: blanks and control characters at both ends.
std::string_view Trim(std::string_view text) {
  auto low = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && low(text.front())) text.remove_prefix(1);
  while (!text.empty() && low(text.back())) text.remove_suffix(1);
  return text;
}

// Decimal digits only, at most nine of them (leading zeros count).
std::optional<int32_t> ParseDecimal(std::string_view text) {
  if (text.size() > 9) return std::nullopt;
  return ParseInt<int32_t>(text, 0, std::numeric_limits<int32_t>::max());
}

// mm:ss:ff, the whole of `text`: two or three digits of minutes (cdrwin goes on to 100:00:00
// and past), two of seconds and of frames. A third digit of seconds or frames is read so that
// the refusal can say what is wrong with it. Returns why it is no time, or nothing.
std::optional<std::string_view> ParseTime(std::string_view text, int32_t& sectors) {
  const std::vector<std::string_view> fields = SplitWords(text, ":");
  if (fields.size() != 3 || std::count(text.begin(), text.end(), ':') != 2) return kCueBadNumber;
  std::array<int32_t, 3> values{};
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].size() < 2 || fields[i].size() > 3) return kCueBadNumber;
    const auto value = ParseDecimal(fields[i]);
    if (!value) return kCueBadNumber;
    values[i] = *value;
  }
  const auto [m, sec, f] = values;
  if (sec >= 60 || f >= kSectorsPerSecond) return kCueTimeRange;
  sectors = m * kSectorsPerMinute + sec * kSectorsPerSecond + f;
  return std::nullopt;
}

// The mode word and sector size pairs the writers put on a disc; sectors of 2368 and 2448
// bytes are raw ones that carry sub-channel, kept beside them.
bool WritableMode(std::string_view word, int32_t bps) {
  if (bps == kRawSectorSize || bps == kRawWithQSize || bps == kRawWithSubSize) {
    return word == "AUDIO" || word == "MODE1" || word == "MODE2";
  }
  return (word == "MODE1" && bps == kMode1UserSize) || (word == "MODE2" && bps == kMode2SectorSize);
}

// "AUDIO" -> "Audio", "mode1" -> "Mode1", "CDG" -> "Cdg".
std::string CapitaliseMode(std::string_view word) {
  std::string mode(word);
  for (char& c : mode) c = AsciiLower(c);
  if (!mode.empty()) mode[0] = AsciiUpper(mode[0]);
  return mode;
}

std::string WithSeparator(const fs::path& folder) {
  std::string text = folder.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// One component of a path, matched in `folder` without regard to letter case. An exact match
// wins; among several case variants the first in byte order is taken, so that the choice does
// not depend on the order the directory lists its entries in.
std::optional<fs::path> MatchComponent(const fs::path& folder, const fs::path& component) {
  std::error_code ec;
  if (fs::exists(folder / component, ec)) return folder / component;
  std::optional<std::string> best;
  const std::string wanted = component.string();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (EqualsIgnoreCase(candidate, wanted) && (!best || candidate < *best)) best = candidate;
  }
  if (!best) return std::nullopt;
  return folder / *best;
}

std::optional<fs::path> FindFile(std::string_view name, const fs::path& base, bool ignoreCase) {
  std::string written(name);
  std::replace(written.begin(), written.end(), '\\', '/');
  if (written.empty()) return std::nullopt;
  const fs::path relative(written);
  const fs::path exact = relative.is_absolute() ? relative : base / relative;
  if (IsRegularFile(exact)) return exact;
  if (!ignoreCase) return std::nullopt;

  fs::path at = relative.is_absolute() ? relative.root_path() : base;
  for (const fs::path& component : relative.relative_path()) {
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      at /= component;
      continue;
    }
    const auto next = MatchComponent(at, component);
    if (!next) return std::nullopt;
    at = *next;
  }
  if (!IsRegularFile(at)) return std::nullopt;
  return at;
}

// ---- the sheet as read ----

struct SheetLine {
  int number = 0;    // from 1
  std::string text;  // trimmed
};

struct ParsedTrack {
  SheetLine line;
  TTrackImageData record;  // track fields only
  std::vector<SheetLine> indexLines;
  // Of the track as a whole, its part in an earlier file included.
  int lastIndexNumber = -1;
  bool hasIndexOne = false;
};

struct ParsedFile {
  SheetLine line;
  std::string name;
  std::string type;
  std::vector<ParsedTrack> tracks;
  // The first track is the rest of the previous file's last track, which holds only its
  // INDEX 00 there: EAC's "noncompliant" sheets leave a gap in the file before its track's.
  bool continuesTrack = false;
};

struct SheetError {
  SheetLine line;
  std::string_view why;
};

class CueReader {
 public:
  CueReader(const std::string& sheetName, const CueImageLookup& lookup, std::string& error)
      : sheetName_(sheetName), lookup_(lookup), error_(error) {}

  bool Read(std::string_view text, std::vector<TTrackList>& result) {
    std::vector<ParsedFile> files;
    if (const auto error = Parse(SplitLines(SheetTextAsUtf8(text)), files)) return Refuse(*error);
    std::vector<TTrackList> lists;
    std::vector<int64_t> dataEnds;
    for (const ParsedFile& file : files) {
      TTrackList tracks;
      int64_t dataEnd = 0;
      if (ProcessFile(file, tracks, dataEnd)) return true;
      lists.push_back(std::move(tracks));
      dataEnds.push_back(dataEnd);
    }
    JoinLeadPieces(files, dataEnds, lists);
    result = std::move(lists);
    return false;
  }

 private:
  // Lines end in CR LF, LF or CR alone (old Mac programs).
  static std::vector<SheetLine> SplitLines(std::string_view text) {
    std::vector<SheetLine> lines;
    int number = 1;
    while (!text.empty()) {
      const size_t end = text.find_first_of("\r\n");
      lines.push_back(SheetLine{number++, std::string(Trim(text.substr(0, end)))});
      if (end == std::string_view::npos) break;
      const size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
      text.remove_prefix(next);
    }
    return lines;
  }

  bool Refuse(const SheetError& error) const {
    error_ = CueSheetErrorText(sheetName_, error.line.number, error.line.text, error.why);
    return true;
  }

  // The whole sheet is read and checked before any image file is looked for, so that a broken
  // sheet never sends the user looking for its files.
  std::optional<SheetError> Parse(const std::vector<SheetLine>& lines,
                                  std::vector<ParsedFile>& files) const {
    int trackCount = 0;
    for (const SheetLine& line : lines) {
      const auto blank = std::find_if(line.text.begin(), line.text.end(), IsBlank);
      if (blank == line.text.end()) continue;  // no keyword
      const std::string keyword =
          AsciiUpper(std::string_view(line.text.data(), blank - line.text.begin()));
      const std::string_view argument =
          Trim(std::string_view(line.text).substr(blank - line.text.begin() + 1));

      if (keyword == "FILE") {
        files.push_back(ParsedFile{line, {}, {}, {}, false});
        SplitFileArgument(argument, files.back());
        continue;
      }
      if (files.empty()) continue;  // REM, CATALOG, TITLE ... ahead of the first FILE
      ParsedFile& file = files.back();
      if (keyword == "INDEX" && file.tracks.empty()) {
        if (!ContinuePreviousTrack(files)) return SheetError{line, kCueIndexWithoutTrack};
      }
      ParsedTrack* track = file.tracks.empty() ? nullptr : &file.tracks.back();

      if (keyword == "TRACK") {
        if (++trackCount > kMaxCueTracks) return SheetError{line, kCueTooManyTracks};
        ParsedTrack fresh{line, {}, {}, -1, false};
        if (const auto error = ParseTrack(argument, fresh.record)) return SheetError{line, *error};
        file.tracks.push_back(std::move(fresh));
      } else if (keyword == "INDEX" && track) {
        if (track->record.IndexCount >= kMaxTrackIndexes) {
          return SheetError{line, kCueTooManyIndexes};
        }
        if (const auto error = AddIndex(argument, *track)) return SheetError{line, *error};
        track->indexLines.push_back(line);
      } else if ((keyword == "PREGAP" || keyword == "POSTGAP") && track) {
        int32_t length = 0;
        if (const auto error = ParseTime(argument, length)) return SheetError{line, *error};
        (keyword == "PREGAP" ? track->record.Pregap : track->record.Postgap) = length;
      }
    }
    if (files.empty()) return SheetError{SheetLine{}, kCueNoFileLine};
    for (size_t f = 0; f < files.size(); ++f) {
      const ParsedFile& file = files[f];
      if (file.tracks.empty()) return SheetError{file.line, kCueFileWithoutTrack};
      for (size_t t = 0; t < file.tracks.size(); ++t) {
        const ParsedTrack& track = file.tracks[t];
        const bool continued =
            t + 1 == file.tracks.size() && f + 1 < files.size() && files[f + 1].continuesTrack;
        if (!continued && !track.hasIndexOne) {
          return SheetError{track.line, kCueTrackWithoutIndex1};
        }
      }
    }
    return std::nullopt;
  }

  // An INDEX line between a FILE line and its first TRACK line goes on with the previous
  // file's last track when that has only its INDEX 00 so far. Returns false when it cannot.
  static bool ContinuePreviousTrack(std::vector<ParsedFile>& files) {
    if (files.size() < 2 || files[files.size() - 2].tracks.empty()) return false;
    const ParsedTrack& before = files[files.size() - 2].tracks.back();
    if (before.lastIndexNumber != 0) return false;
    ParsedTrack rest{before.line, before.record, {}, before.lastIndexNumber, false};
    rest.record.IndexCount = 0;
    rest.record.HasIndexZero = false;
    files.back().continuesTrack = true;
    files.back().tracks.push_back(std::move(rest));
    return true;
  }

  // "NN mm:ss:ff": numbers rise within the track (real sheets skip some), 00 only first.
  static std::optional<std::string_view> AddIndex(std::string_view argument, ParsedTrack& track) {
    const size_t space = argument.find_first_of(" \t");
    if (space == std::string_view::npos) return kCueBadNumber;
    const auto number = ParseDecimal(argument.substr(0, space));
    if (!number) return kCueBadNumber;
    int32_t position = 0;
    if (const auto error = ParseTime(Trim(argument.substr(space + 1)), position)) return error;
    if (*number >= kMaxTrackIndexes) return kCueIndexNumberRange;
    if (*number <= track.lastIndexNumber) return kCueIndexOrder;
    track.lastIndexNumber = *number;
    if (*number == 1) track.hasIndexOne = true;
    TTrackIndex& entry = track.record.Indexes[track.record.IndexCount++];
    entry.Number = *number;
    entry.Position = position;
    if (*number == 0) track.record.HasIndexZero = true;
    return std::nullopt;
  }

  // The name runs up to the argument's last blank, the type word follows it; the first two
  // double quotes of the name go. A quoted name with nothing after it is the whole argument,
  // as is a single word: the type word is then empty.
  static void SplitFileArgument(std::string_view argument, ParsedFile& file) {
    size_t lastBlank = argument.find_last_of(" \t");
    if (argument.ends_with('"') || lastBlank == std::string_view::npos) {
      lastBlank = argument.size();
    }
    std::string name(Trim(argument.substr(0, lastBlank)));
    file.type = AsciiUpper(argument.substr(std::min(lastBlank + 1, argument.size())));
    for (int quotes = 0; quotes < 2; ++quotes) {
      const size_t quote = name.find('"');
      if (quote == std::string::npos) break;
      name.erase(quote, 1);
    }
    file.name = std::move(name);
  }

  static std::optional<std::string_view> ParseTrack(std::string_view argument,
                                                    TTrackImageData& record) {
    const size_t space = argument.find_first_of(" \t");
    const auto number = ParseDecimal(space == std::string_view::npos ? std::string_view{}
                                                                     : argument.substr(0, space));
    if (!number) return kCueBadNumber;
    if (*number < 1 || *number > kMaxCueTracks) return kCueTrackNumberRange;
    record.TrackNumber = *number;
    std::string_view mode = Trim(argument.substr(space + 1));
    record.SourceBPS = kRawSectorSize;
    if (const size_t slash = mode.find('/'); slash != std::string_view::npos) {
      const auto bps = ParseDecimal(Trim(mode.substr(slash + 1)));
      if (!bps) return kCueBadNumber;
      if (*bps < 1 || *bps > kRawWithSubSize) return kCueBadSectorSize;
      record.SourceBPS = *bps;
      mode = Trim(mode.substr(0, slash));
    }
    if (!WritableMode(AsciiUpper(mode), record.SourceBPS)) return kCueModeNotWritable;
    // Only the program's own modes come this far.
    record.Mode = ParseTrackMode(CapitaliseMode(mode)).value_or(TrackMode::kOther);
    return std::nullopt;
  }

  // `dataEnd` is where the file's track data ends, the end of a lead piece taken from it.
  bool ProcessFile(const ParsedFile& file, TTrackList& tracks, int64_t& dataEnd) const {
    const std::optional<CueImageFile> image = lookup_(file.name);
    if (!image) return true;
    const fs::path imagePath(image->path);
    const int64_t fileSize = image->size;
    dataEnd = image->offset + fileSize;
    if (image->offset + fileSize > kMaxImageFileSize) {
      error_ = ImageTooLargeText(imagePath.string());
      return true;
    }

    // Positions run forward through the file and stay inside it, or the sizes below would
    // come out negative.
    int32_t previous = 0;
    for (const ParsedTrack& track : file.tracks) {
      for (int i = 0; i < track.record.IndexCount; ++i) {
        const int32_t position = track.record.Indexes[i].Position;
        if (int64_t{position} * track.record.SourceBPS > fileSize) {
          return Refuse(SheetError{track.indexLines[i], kCueIndexPastEnd});
        }
        if (position < previous) return Refuse(SheetError{track.indexLines[i], kCueIndexBackwards});
        previous = position;
      }
    }

    const size_t n = file.tracks.size();
    for (size_t i = 0; i < n; ++i) {
      TTrackImageData record = file.tracks[i].record;
      record.FileName = imagePath.string();
      record.FilePath = WithSeparator(imagePath.parent_path());
      record.FileType = file.type;
      // Raw audio in big-endian order; a WAV file says its own order.
      record.SwapBytes = file.type == "MOTOROLA" && !image->wav;
      const int32_t bps = record.SourceBPS;
      const int32_t first = record.Indexes[0].Position;
      // The last track takes the rest of the file: audio to its last sample, the part-sector
      // completed with silence as it is written; data in whole sectors, as before.
      const bool audio = record.Mode == TrackMode::kAudio;
      const int64_t usable = audio ? WholeAudioFrames(fileSize) : fileSize;
      if (i + 1 == n) dataEnd = image->offset + usable;
      // The first track starts at its first INDEX, so that the bytes a reader takes from
      // StartOffset are the sectors the track counts.
      const int64_t start =
          i == 0 ? image->offset + int64_t{first} * bps : int64_t{tracks.back().EndOffset};
      // The last track is sized from the bytes left after its start, in its own sector size:
      // a file may hold tracks of different sizes (2448-byte data, then 2352-byte audio).
      const int64_t left = image->offset + (audio ? usable : fileSize) - start;
      if (i + 1 == n && left < 0) {
        return Refuse(SheetError{file.tracks[i].indexLines[0], kCueIndexPastEnd});
      }
      const int64_t sectors = i + 1 < n ? file.tracks[i + 1].record.Indexes[0].Position - first
                              : audio   ? (left + bps - 1) / bps
                                        : RoundHalfEven(left, bps);
      const int64_t endSector = first + sectors;
      // A track before the last must lie whole in the file, whatever the sizes before it.
      if (i + 1 < n && start + sectors * bps > image->offset + usable) {
        return Refuse(SheetError{file.tracks[i + 1].indexLines[0], kCueIndexPastEnd});
      }
      // The bytes the file holds for the track: fewer than its sectors only at the file's end.
      const int64_t held = std::min(sectors * bps, image->offset + usable - start);
      const int64_t end = start + std::max<int64_t>(held, 0);
      if (end > kMaxImageFileSize) {
        error_ = ImageTooLargeText(imagePath.string());
        return true;
      }
      record.EndSector = static_cast<int32_t>(endSector);
      record.StartOffset = static_cast<int32_t>(start);
      record.SizeInSectors = static_cast<int32_t>(sectors);
      record.SizeInBytes = static_cast<int32_t>(end - start);
      record.EndOffset = static_cast<int32_t>(end);
      const int last = record.IndexCount - 1;
      for (int k = 0; k < last; ++k) {
        record.Indexes[k].Length = record.Indexes[k + 1].Position - record.Indexes[k].Position;
      }
      record.Indexes[last].Length =
          record.SizeInSectors - (record.Indexes[last].Position - record.Indexes[0].Position);
      tracks.push_back(std::move(record));
    }
    return false;
  }

  // A track split over two files was laid out as two: its INDEX 00 as the last track of the
  // earlier file, its INDEX 01 on as the first of the next. Each pair becomes the one track,
  // in the list of the file that holds its INDEX 01, the earlier part its lead piece.
  static void JoinLeadPieces(const std::vector<ParsedFile>& files,
                             const std::vector<int64_t>& dataEnds, std::vector<TTrackList>& lists) {
    for (size_t f = 1; f < files.size(); ++f) {
      if (!files[f].continuesTrack) continue;
      const TTrackImageData lead = std::move(lists[f - 1].back());
      lists[f - 1].pop_back();
      lists[f].front() = WithLeadPiece(lead, dataEnds[f - 1], lists[f].front());
    }
  }

  // The lead piece runs from the INDEX 00 to the end of its file's data, every byte of it: a
  // last part-sector is completed with silence as it is read.
  static TTrackImageData WithLeadPiece(const TTrackImageData& lead, int64_t leadDataEnd,
                                       const TTrackImageData& rest) {
    const int64_t bytes = leadDataEnd - lead.StartOffset;
    if (bytes <= 0) return rest;  // the INDEX 00 stands at the very end: no gap to play
    const auto sectors = static_cast<int32_t>((bytes + lead.SourceBPS - 1) / lead.SourceBPS);
    TTrackImageData track = rest;
    track.Lead = TTrackLeadPiece{lead.FileName, lead.StartOffset, bytes};
    track.HasIndexZero = true;
    // The INDEX 00 keeps its position in the file that holds it; the others theirs in this one.
    track.Indexes[0] = TTrackIndex{0, lead.Indexes[0].Position, sectors};
    std::copy_n(rest.Indexes.begin(), rest.IndexCount, track.Indexes.begin() + 1);
    track.IndexCount = rest.IndexCount + 1;
    track.SizeInSectors = rest.SizeInSectors + sectors;
    return track;
  }

  const std::string& sheetName_;
  const CueImageLookup& lookup_;
  std::string& error_;
};

// The import's side: the sheet from its file, and each image on disk.
bool ReadSheetFile(const std::string& sheetName, std::string& text) {
  std::error_code ec;
  if (fs::is_directory(sheetName, ec)) return true;
  std::ifstream in(sheetName, std::ios::binary);
  if (!in) return true;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.bad();
}

// Each FILE line's image on disk, without asking anyone: where it is not found, the answer the
// user gave for that line (in order), or else the note that it is missing, which ends the
// reading. Whatever ends it is kept for the import to return.
class ImageLocator {
 public:
  ImageLocator(const std::string& sheetName, const std::vector<std::string>& answers)
      : answers_(answers) {
    std::error_code ec;
    fs::path folder = fs::path(sheetName).parent_path();
    if (folder.empty()) folder = ".";
    sheetFolder_ = fs::absolute(folder, ec).lexically_normal();
    if (ec) sheetFolder_ = folder;
  }

  std::optional<CueImageFile> operator()(const std::string& name) {
    const auto image = LocateImage(name);
    if (!image) return std::nullopt;
    std::error_code ec;
    const fs::path imagePath = fs::absolute(*image, ec).lexically_normal();
    // The file is there: a failure to open it is its own, and looking elsewhere would only
    // hide the cause.
    const UniqueFd opened(::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!opened.IsOpen()) {
      error_ = CueImageOpenErrorText(imagePath.string(), ErrnoText());
      return std::nullopt;
    }
    // The content decides how the file is read: a WAV file's audio is its data chunk, and
    // audio the program cannot decode is refused here, by name, not burned as noise.
    const TrackFileProbe probe = ProbeTrackFile(imagePath.string(), opened.Fd());
    if (!probe.region) {
      error_ = probe.error;
      return std::nullopt;
    }
    return CueImageFile{imagePath.string(), probe.region->size, probe.region->offset,
                        probe.region->wav};
  }

  std::string& Error() { return error_; }
  std::optional<FilePrompt>& Missing() { return missing_; }

 private:
  // Where the image of a FILE line is: the name as written (against the sheet's folder, then
  // the current directory), then its components without regard to case, then the file-name
  // part alone beside the sheet, then what the user said.
  std::optional<fs::path> LocateImage(const std::string& name) {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (auto found = FindFile(name, sheetFolder_, false)) return found;
    if (!ec) {
      if (auto found = FindFile(name, cwd, false)) return found;
    }
    if (auto found = FindFile(name, sheetFolder_, true)) return found;
    std::string written = name;
    std::replace(written.begin(), written.end(), '\\', '/');
    const std::string leaf = fs::path(written).filename().string();
    if (auto found = FindFile(leaf, sheetFolder_, true)) return found;

    if (asked_ == answers_.size()) {
      const std::string expected = WithSeparator(sheetFolder_) + leaf;
      FilePrompt prompt;
      prompt.title = CueImageNotFoundTitle(expected);
      prompt.filter = "All files (*)";
      prompt.directory = sheetFolder_.string();
      prompt.fileName = leaf;
      missing_ = std::move(prompt);
      return std::nullopt;
    }
    const std::string& chosen = answers_[asked_++];
    if (!IsRegularFile(chosen)) {
      error_ = std::string(kCueImageNotFoundByUser);
      return std::nullopt;
    }
    return fs::path(chosen);
  }

  const std::vector<std::string>& answers_;
  size_t asked_ = 0;
  fs::path sheetFolder_;
  std::string error_;
  std::optional<FilePrompt> missing_;
};

}  // namespace

std::string CueSheetErrorText(const std::string& sheet, int lineNumber, std::string_view line,
                              std::string_view why) {
  std::string text = "Unable to load Cue file " + sheet + ".  ";
  if (lineNumber > 0) {
    text += "Line " + std::to_string(lineNumber) + ": \"" + std::string(line) + "\" - ";
  }
  // A fault of the whole sheet is a sentence of its own, after the full stop.
  std::string reason(why);
  if (lineNumber <= 0 && !reason.empty()) reason[0] = AsciiUpper(reason[0]);
  text += reason + ".  The import tracks from Cue operation has been aborted.";
  return text;
}

std::string CueOpenErrorText(const std::string& sheet) {
  return std::string(kCueOpenErrorPrefix) + sheet + ".";
}

std::string CueImageOpenErrorText(const std::string& image, std::string_view cause) {
  return "Unable to open image file " + image + ": " + std::string(cause) +
         ".  The import tracks from Cue operation has been aborted.";
}

std::string CueImageNotFoundTitle(const std::string& name) {
  return name + std::string(kCueImageNotFoundSuffix);
}

std::string ImageTooLargeText(const std::string& name) {
  return "Unable to use " + name +
         " as a track.  Image files larger than 2 GiB (2,147,483,647 bytes) are not supported.";
}

std::optional<fs::path> FindFileIgnoringCase(std::string_view name, const fs::path& base) {
  return FindFile(name, base, true);
}

CueSheetImport ReadCueSheet(const std::string& sheetName, const std::vector<std::string>& answers) {
  CueSheetImport imported;
  std::string text;
  if (ReadSheetFile(sheetName, text)) {
    imported.error = CueOpenErrorText(sheetName);
    return imported;
  }
  ImageLocator locator(sheetName, answers);
  std::string error;
  const CueImageLookup lookup = [&locator](const std::string& name) { return locator(name); };
  if (!ReadCueSheetText(text, sheetName, lookup, imported.lists, error)) return imported;
  imported.lists.clear();
  imported.error = error.empty() ? std::move(locator.Error()) : std::move(error);
  if (imported.error.empty()) imported.missing = std::move(locator.Missing());
  return imported;
}

CueSheetImport ReadCueSheetAsking(const std::string& sheetName, const CueImageQuestion& ask) {
  std::vector<std::string> answers;
  for (;;) {
    CueSheetImport imported = ReadCueSheet(sheetName, answers);
    if (!imported.missing) return imported;
    std::optional<std::string> chosen = ask(*imported.missing);
    // The user gave up: nothing more to say.
    if (!chosen) return imported;
    answers.push_back(std::move(*chosen));
  }
}

bool ReadCueSheetText(std::string_view text, const std::string& sheetName,
                      const CueImageLookup& lookup, std::vector<TTrackList>& result,
                      std::string& error) {
  result.clear();
  error.clear();
  return CueReader(sheetName, lookup, error).Read(text, result);
}

}  // namespace kl
