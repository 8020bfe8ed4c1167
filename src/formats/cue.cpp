#include "formats/cue.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "formats/calculations.h"
#include "formats/text.h"
#include "formats/track_file_probe.h"
#include "platform/ui_services.h"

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

// mm:ss:ff read at fixed columns; the separators are not looked at.
std::optional<int32_t> ParseTime(std::string_view text) {
  if (text.size() < 8) return std::nullopt;
  const auto m = ParseDecimal(text.substr(0, 2));
  const auto s = ParseDecimal(text.substr(3, 2));
  const auto f = ParseDecimal(text.substr(6, 2));
  if (!m || !s || !f) return std::nullopt;
  return *m * kSectorsPerMinute + *s * kSectorsPerSecond + *f;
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
};

struct ParsedFile {
  SheetLine line;
  std::string name;
  std::string type;
  std::vector<ParsedTrack> tracks;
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
    if (const auto error = Parse(SplitLines(text), files)) return Refuse(*error);
    std::vector<TTrackList> lists;
    for (const ParsedFile& file : files) {
      TTrackList tracks;
      if (ProcessFile(file, tracks)) return true;
      lists.push_back(std::move(tracks));
    }
    result = std::move(lists);
    return false;
  }

 private:
  static std::vector<SheetLine> SplitLines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::istringstream split{std::string(text)};
    std::vector<SheetLine> lines;
    std::string raw;
    for (int number = 1; std::getline(split, raw); ++number) {
      lines.push_back(SheetLine{number, std::string(Trim(raw))});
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
        files.push_back(ParsedFile{line, {}, {}, {}});
        SplitFileArgument(argument, files.back());
        continue;
      }
      if (files.empty()) continue;  // REM, CATALOG, TITLE ... ahead of the first FILE
      ParsedFile& file = files.back();
      ParsedTrack* track = file.tracks.empty() ? nullptr : &file.tracks.back();

      if (keyword == "TRACK") {
        if (++trackCount > kMaxCueTracks) return SheetError{line, kCueTooManyTracks};
        ParsedTrack fresh{line, {}, {}};
        if (const auto error = ParseTrack(argument, fresh.record)) return SheetError{line, *error};
        file.tracks.push_back(std::move(fresh));
      } else if (keyword == "INDEX" && track) {
        if (track->record.IndexCount >= kMaxTrackIndexes) {
          return SheetError{line, kCueTooManyIndexes};
        }
        const size_t space = argument.find_first_of(" \t");
        const auto number = ParseDecimal(
            space == std::string_view::npos ? std::string_view{} : argument.substr(0, space));
        const auto position = space == std::string_view::npos
                                  ? std::nullopt
                                  : ParseTime(Trim(argument.substr(space + 1)));
        if (!number || !position) return SheetError{line, kCueBadNumber};
        TTrackIndex& entry = track->record.Indexes[track->record.IndexCount++];
        entry.Number = *number;
        entry.Position = *position;
        if (*number == 0) track->record.HasIndexZero = true;
        track->indexLines.push_back(line);
      } else if ((keyword == "PREGAP" || keyword == "POSTGAP") && track) {
        const auto length = ParseTime(argument);
        if (!length) return SheetError{line, kCueBadNumber};
        (keyword == "PREGAP" ? track->record.Pregap : track->record.Postgap) = *length;
      }
    }
    if (files.empty()) return SheetError{SheetLine{}, kCueNoFileLine};
    for (const ParsedFile& file : files) {
      if (file.tracks.empty()) return SheetError{file.line, kCueFileWithoutTrack};
      for (const ParsedTrack& track : file.tracks) {
        const auto& entries = track.record.Indexes;
        const auto end = entries.begin() + track.record.IndexCount;
        if (std::none_of(entries.begin(), end,
                         [](const TTrackIndex& e) { return e.Number == 1; })) {
          return SheetError{track.line, kCueTrackWithoutIndex1};
        }
      }
    }
    return std::nullopt;
  }

  // The name runs up to the argument's last blank, the type word follows it; the first two
  // double quotes of the name go.
  static void SplitFileArgument(std::string_view argument, ParsedFile& file) {
    const size_t lastBlank = argument.find_last_of(" \t");
    std::string name(lastBlank == std::string_view::npos ? std::string_view{}
                                                         : Trim(argument.substr(0, lastBlank)));
    file.type =
        AsciiUpper(lastBlank == std::string_view::npos ? argument : argument.substr(lastBlank + 1));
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
    // A word that names none of the program's modes stays with the track, which shows it.
    std::string word = CapitaliseMode(mode);
    const std::optional<TrackMode> known = ParseTrackMode(word);
    record.Mode = known.value_or(TrackMode::kOther);
    if (!known) record.ModeWord = std::move(word);
    return std::nullopt;
  }

  bool ProcessFile(const ParsedFile& file, TTrackList& tracks) const {
    const std::optional<CueImageFile> image = lookup_(file.name);
    if (!image) return true;
    const fs::path imagePath(image->path);
    const int64_t fileSize = image->size;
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
      const int64_t endSector = i + 1 < n ? file.tracks[i + 1].record.Indexes[0].Position
                                : audio   ? (usable + bps - 1) / bps
                                          : RoundHalfEven(fileSize, bps);
      const int64_t sectors = endSector - first;
      // The first track starts at its first INDEX, so that the bytes a reader takes from
      // StartOffset are the sectors the track counts.
      const int64_t start =
          i == 0 ? image->offset + int64_t{first} * bps : int64_t{tracks.back().EndOffset};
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

class ImageLocator {
 public:
  ImageLocator(const std::string& sheetName, UiServices& ui) : ui_(ui) {
    std::error_code ec;
    fs::path folder = fs::path(sheetName).parent_path();
    if (folder.empty()) folder = ".";
    sheetFolder_ = fs::absolute(folder, ec).lexically_normal();
    if (ec) sheetFolder_ = folder;
  }

  std::optional<CueImageFile> operator()(const std::string& name) const {
    const auto image = LocateImage(name);
    if (!image) return std::nullopt;
    std::error_code ec;
    const fs::path imagePath = fs::absolute(*image, ec).lexically_normal();
    // The content decides how the file is read: a WAV file's audio is its data chunk, and
    // audio the program cannot decode is refused here, by name, not burned as noise.
    const TrackFileProbe probe = ProbeTrackFile(imagePath.string());
    if (!probe.region) {
      ui_.Error(probe.error);
      return std::nullopt;
    }
    return CueImageFile{imagePath.string(), probe.region->size, probe.region->offset,
                        probe.region->wav};
  }

 private:
  // Where the image of a FILE line is: the name as written (against the sheet's folder, then
  // the current directory), then its components without regard to case, then the file-name
  // part alone beside the sheet, then the user.
  std::optional<fs::path> LocateImage(const std::string& name) const {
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

    const std::string expected = WithSeparator(sheetFolder_) + leaf;
    FilePrompt prompt;
    prompt.title = CueImageNotFoundTitle(expected);
    prompt.filter = "All files (*)";
    prompt.directory = sheetFolder_.string();
    prompt.fileName = leaf;
    const auto chosen = ui_.PromptOpenFile(prompt);
    if (!chosen) return std::nullopt;  // the user gave up; nothing more to say
    if (!IsRegularFile(*chosen)) {
      ui_.Error(kCueImageNotFoundByUser);
      return std::nullopt;
    }
    return fs::path(*chosen);
  }

  UiServices& ui_;
  fs::path sheetFolder_;
};

}  // namespace

std::string CueSheetErrorText(const std::string& sheet, int lineNumber, std::string_view line,
                              std::string_view why) {
  std::string text = "Unable to load Cue file " + sheet + ".  ";
  if (lineNumber > 0) {
    text += "Line " + std::to_string(lineNumber) + ": \"" + std::string(line) + "\" - ";
  }
  text += std::string(why) + ".  The import tracks from Cue operation has been aborted.";
  return text;
}

std::string CueOpenErrorText(const std::string& sheet) {
  return std::string(kCueOpenErrorPrefix) + sheet + ".";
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

bool ImportCueSheet(const std::string& sheetName, std::vector<TTrackList>& result, UiServices& ui) {
  result.clear();
  std::string text;
  if (ReadSheetFile(sheetName, text)) {
    ui.Error(CueOpenErrorText(sheetName));
    return true;
  }
  std::string error;
  if (ReadCueSheetText(text, sheetName, ImageLocator(sheetName, ui), result, error)) {
    if (!error.empty()) ui.Error(error);
    return true;
  }
  return false;
}

bool ReadCueSheetText(std::string_view text, const std::string& sheetName,
                      const CueImageLookup& lookup, std::vector<TTrackList>& result,
                      std::string& error) {
  result.clear();
  error.clear();
  return CueReader(sheetName, lookup, error).Read(text, result);
}

}  // namespace kl
