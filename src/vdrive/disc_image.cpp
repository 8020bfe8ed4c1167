/*
 * Turns images into virtual discs and virtual discs back into images. Pressing first plans where
 * each track lies, then streams blocks in ascending LBA order through one SlotWriter into the
 * folder's staging store, while a SubWriter for each track adds the sub-channel; the planned state
 * becomes the disc when CommitStaged succeeds. Exporting walks the slots from LBA 0, splits them
 * into main and sub-channel files, and collects indexes and codes from the Q data for the cue
 * sheet, which it writes last. The bool functions that do work here return true on failure.
 */
#include "vdrive/disc_image.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "formats/byte_order.h"
#include "formats/calculations.h"
#include "formats/cue.h"
#include "formats/cue_writer.h"
#include "formats/edc_ecc.h"
#include "formats/subchannel.h"
#include "formats/text.h"
#include "formats/track_reader.h"
#include "platform/file_io.h"
#include "vdrive/disc_folder.h"
#include "vdrive/sector_build.h"

namespace kl::vdrive {

namespace {

namespace fs = std::filesystem;

// Blocks moved per store or file access. The slot, image and export buffers are sized by it, so a
// transfer must not exceed it.
constexpr int32_t kChunkBlocks = 256;

std::string NoTracksText() {
  return "The image holds no tracks.";
}
std::string TooManyTracksText() {
  return "A disc holds at most 99 tracks.";
}
std::string UnpressableTrackText(int number, std::string_view mode, int bps) {
  return "Track " + std::to_string(number) + " (" + std::string(mode) + ", " + std::to_string(bps) +
         " bytes per sector) cannot be pressed.";
}
std::string TooLongText() {
  return "The image is too long for a compact disc.";
}
std::string ImageReadText(const std::string& file) {
  return "The image file " + file + " cannot be read to the end of its tracks.";
}
std::string IsoSizeText(const fs::path& image) {
  return "The image " + image.string() + " is not a whole number of 2048-byte sectors.";
}
std::string NothingRecordedText(const fs::path& dir) {
  return "The virtual disc in " + dir.string() + " holds no recorded track.";
}
std::string OutputText(const fs::path& file) {
  return "The file " + file.string() + " cannot be written.";
}
std::string CueNameText(const fs::path& cue) {
  return "The cue sheet " + cue.string() + " would take the place of its own .bin or .sub file.";
}

// An export file is written under a temporary name and takes its own only once it is complete
// and on the disk, so that an export that fails or dies half-way never leaves a file that looks
// finished; a file it never placed is removed again.
class OutputFile {
 public:
  // For disc.bin the data goes to disc.bin.part. A file that cannot be opened is remembered in
  // failed_, so the later steps report the failure too.
  explicit OutputFile(const fs::path& target) : file_(target, {target.string() + ".part"}) {
    failed_ = !file_.IsOpen();
  }

  bool Failed() const { return failed_; }
  bool Placed() const { return file_.Placed(); }
  // After the first failure further writes are dropped, so a caller may write in a loop and test
  // Failed afterwards.
  void Write(const void* data, size_t size) {
    if (!failed_) failed_ = WriteFull(file_.Fd(), data, size);
  }
  // Makes the content durable under the temporary name. Returns true on failure.
  bool Finish() {
    // file_.Finish comes first in the expression so that it runs even when an earlier write has
    // failed; that earlier failure still counts in the result.
    failed_ = file_.Finish() || failed_;
    return failed_;
  }
  // Gives the finished file its name. Returns true on failure.
  bool Place() { return failed_ || file_.Place(); }

 private:
  FileReplacement file_;
  bool failed_ = false;
};

// How a track's file sectors become disc sectors.
struct PressTrack {
  // Points into the caller's track list, which must outlive the plan.
  const TTrackImageData* image = nullptr;
  // PlanTrack sets the mode, control, number and session; first, start and end depend on the
  // tracks before and are set by PressTracks.
  DiscTrack disc;
  bool verbatim = false;  // 2352-byte sectors go onto the disc as they are
  // Used for sectors that are not verbatim; audio is accepted at 2352 bytes alone and so never
  // needs it.
  HostForm form = HostForm::kAudio;
  int32_t generated = 0;  // pregap blocks the file does not hold
  // Sectors at the head of the file that belong to index 0, so the track's start lies after them.
  int32_t fileIndexZero = 0;
};

// Decides from mode and sector size whether a track can be pressed and how its sectors are
// completed. It doesn't place the track on the disc. Returns true with error set for a combination
// it does not know.
bool PlanTrack(const TTrackImageData& image, int number, PressTrack& plan, std::string& error) {
  plan.image = &image;
  const int bps = image.SourceBPS;
  DiscTrack& disc = plan.disc;
  if (image.Mode == TrackMode::kAudio && bps == kRawSectorSize) {
    disc.data = TrackData::kAudio;
    plan.verbatim = true;
  } else if (image.Mode == TrackMode::kMode1 && (bps == kMode1UserSize || bps == kRawSectorSize)) {
    disc.data = TrackData::kMode1;
    plan.verbatim = bps == kRawSectorSize;
    plan.form = HostForm::kMode1User;
  } else if (image.Mode == TrackMode::kMode2 &&
             (bps == kMode2SectorSize || bps == kRawSectorSize)) {
    disc.data = TrackData::kMode2;
    plan.verbatim = bps == kRawSectorSize;
    plan.form = HostForm::kXa;
  } else {
    error = UnpressableTrackText(number, TrackModeName(image), bps);
    return true;
  }
  // 0x04 is the data-track bit of the Q control field; audio carries no flags here.
  disc.control = disc.data == TrackData::kAudio ? 0x00 : 0x04;
  disc.number = number;
  disc.session = 1;
  // With an index 0 in the file, the first table entry is its length: 150 for a file of 1000
  // sectors leaves 850 from index 1 on. The clamp keeps a bad table from reaching outside the
  // file.
  plan.fileIndexZero = image.HasIndexZero && image.IndexCount > 0
                           ? std::clamp(image.Indexes[0].Length, 0, image.SizeInSectors)
                           : 0;
  plan.generated = std::max(image.Pregap, 0);
  // At least one sector must remain after index 0, or the track would have no program of its own
  // from the file: 150 sectors that are all index 0 are refused.
  if (image.SizeInSectors - plan.fileIndexZero <= 0 || image.StartOffset < 0) {
    error = UnpressableTrackText(number, TrackModeName(image), bps);
    return true;
  }
  return false;
}

// Collects finished slots and writes them to the store in large pieces.
class SlotWriter {
 public:
  // first is the LBA of the first slot handed out. Slots are stored without gaps from there, so
  // starting at -150 the first full piece covers LBA -150 to 105 and the next begins at 106.
  SlotWriter(DiscFolder& folder, int32_t first)
      : folder_(folder), first_(first), slots_(static_cast<size_t>(kChunkBlocks) * kSlotSize) {}
  // Gives the same slot until Done is called, and the pointer must not be used after that, because
  // a flush starts the buffer over.
  uint8_t* Next() { return slots_.data() + static_cast<size_t>(count_) * kSlotSize; }
  // Counts the slot from Next as filled and stores the piece once it holds kChunkBlocks slots.
  // Returns true on failure.
  bool Done() {
    if (++count_ < kChunkBlocks) return false;
    return Flush();
  }
  // Must also be called after the last block, since the final piece is seldom full and Done would
  // leave it in memory. With nothing collected it succeeds without touching the store.
  bool Flush() {
    if (count_ == 0) return false;
    const bool failed = folder_.StageSlots(first_, slots_.data(), count_);
    first_ += count_;
    count_ = 0;
    return failed;
  }

 private:
  DiscFolder& folder_;
  int32_t first_;
  int32_t count_ = 0;
  std::vector<uint8_t> slots_;
};

// The sub-channel of a track's blocks in order: position data, and the disc's codes in the place
// of some of it, never at an index start.
class SubWriter {
 public:
  SubWriter(const DiscTrack& track, const DiscCodes& codes) : track_(track), codes_(codes) {}
  // Blocks must come in disc order, one call for each, because index starts are found by comparing
  // with the previous call.
  void Put(int index, int32_t lba, uint8_t* slot) {
    const bool starts = index != lastIndex_;
    QFrame q;
    // In index 0 the relative time counts down to 0 at the block before the start, then counts up
    // from 0. With start 150, LBA 0 gives 149, LBA 149 gives 0 and LBA 150 gives 0 again.
    const int32_t relative = index == 0 ? track_.start - 1 - lba : lba - track_.start;
    RecordedQ(codes_, track_.control, track_.number, index, relative, lba, starts, lastStarted_, q);
    InterleaveSubchannel(q, index == 0, slot + kMainSize);
    lastIndex_ = index;
    lastStarted_ = starts;
  }

 private:
  const DiscTrack& track_;
  const DiscCodes& codes_;
  // No index is -1, so the first block of a track always counts as an index start.
  int lastIndex_ = -1;
  bool lastStarted_ = false;
};

// Writes one track from first to end: generated pregap, file sectors, postgap. Returns true on
// failure; error is filled when the image cannot be read, but left as it was when the store fails,
// and PressTracks then supplies the text.
bool WriteTrack(const PressTrack& plan, const DiscCodes& codes, SlotWriter& writer,
                std::string& error) {
  const DiscTrack& track = plan.disc;
  SubWriter sub(track, codes);
  const TTrackImageData& image = *plan.image;
  int32_t lba = track.first;
  for (int32_t k = 0; k < plan.generated; ++k, ++lba) {
    uint8_t* slot = writer.Next();
    CompleteSector(ZeroFormOf(track.data), nullptr, lba, nullptr, slot);
    sub.Put(0, lba, slot);
    if (writer.Done()) return true;
  }
  TrackDataReader file;
  if (file.Open(image)) {
    error = ImageReadText(image.FileName);
    return true;
  }
  const auto bps = static_cast<size_t>(image.SourceBPS);
  std::vector<uint8_t> sectors(static_cast<size_t>(kChunkBlocks) * bps);
  // The index that covers each file sector, from the track's index table.
  int entry = 0;
  // Without an index table the whole file counts as index 1.
  int32_t leftInEntry = image.IndexCount > 0 ? image.Indexes[0].Length : image.SizeInSectors;
  int index = image.IndexCount > 0 ? image.Indexes[0].Number : 1;
  for (int32_t done = 0; done < image.SizeInSectors;) {
    const int32_t n = std::min(kChunkBlocks, image.SizeInSectors - done);
    if (file.ReadSectors(done, n, sectors.data(), bps)) {
      error = ImageReadText(image.FileName);
      return true;
    }
    for (int32_t j = 0; j < n; ++j, ++lba) {
      // A loop rather than a single step, so that entries of length zero are passed over: with
      // lengths 150, 0 and 850, sector 150 falls in the third entry. The last entry keeps covering
      // whatever sectors remain.
      while (leftInEntry <= 0 && entry + 1 < image.IndexCount) {
        ++entry;
        leftInEntry = image.Indexes[entry].Length;
        index = image.Indexes[entry].Number;
      }
      --leftInEntry;
      const uint8_t* source = sectors.data() + static_cast<size_t>(j) * bps;
      uint8_t* slot = writer.Next();
      if (plan.verbatim) {
        std::memcpy(slot, source, kMainSize);
      } else {
        // The LBA is passed because a data sector's header holds its own address.
        CompleteSector(plan.form, source, lba, nullptr, slot);
      }
      sub.Put(std::clamp(index, 0, 99), lba, slot);
      if (writer.Done()) return true;
    }
    done += n;
  }
  // The postgap carries on the last index, raised to at least 1 so that it is never marked as a
  // pregap.
  for (; lba < track.end; ++lba) {  // postgap
    uint8_t* slot = writer.Next();
    CompleteSector(ZeroFormOf(track.data), nullptr, lba, nullptr, slot);
    sub.Put(std::clamp(index, 1, 99), lba, slot);
    if (writer.Done()) return true;
  }
  return false;
}

}  // namespace

// minutes serves twice: for the blank made in a missing or empty folder, and for the blank that
// replaces the disc.
bool BlankDisc(const fs::path& dir, int minutes, std::string& error) {
  std::unique_ptr<DiscFolder> folder = DiscFolder::Open(dir, minutes, error, true);
  return !folder || folder->Replace(BlankCdr(minutes), error);
}

// Plans all tracks before opening the folder, so a list that is empty, too long or unpressable
// never touches it. Track numbers follow the order of the list, not the numbers stored in the
// images.
bool PressTracks(const fs::path& dir, const std::vector<TTrackImageData>& tracks,
                 PressResult& result, std::string& error, const DiscCodes& codes) {
  if (tracks.empty()) {
    error = NoTracksText();
    return true;
  }
  if (tracks.size() > 99) {
    error = TooManyTracksText();
    return true;
  }
  std::vector<PressTrack> plans(tracks.size());
  DiscState state;
  state.medium = Medium::kPressed;
  // 64 bits wide, so that adding 32-bit sizes cannot overflow before the length check below; the
  // casts to int32_t come after it.
  int64_t lba = kFirstSlotLba;
  bool mode2 = false;
  for (size_t k = 0; k < tracks.size(); ++k) {
    PressTrack& plan = plans[k];
    if (PlanTrack(tracks[k], static_cast<int>(k) + 1, plan, error)) return true;
    // The disc's own 150-block pause before LBA 0 is silence of the first track's pregap that
    // no file holds; a sheet's PREGAP and an INDEX 00 in the file (a hidden track) follow it
    // from LBA 0, as every reader of the sheet places them.
    if (k == 0) plan.generated += kFirstPregapBlocks;
    // Each track begins where the last one ended. A first track of 1000 sectors without gaps has
    // first -150, start 0 and end 1000; a second of 500 sectors with a pregap of 150 has first
    // 1000, start 1150 and end 1650.
    const int64_t start = lba + plan.generated + plan.fileIndexZero;
    const int64_t end =
        start + (tracks[k].SizeInSectors - plan.fileIndexZero) + std::max(tracks[k].Postgap, 0);
    // Room for the first lead-out must remain behind the last track.
    if (end > kLastProgramLba - kFirstLeadOutBlocks) {
      error = TooLongText();
      return true;
    }
    plan.disc.first = static_cast<int32_t>(lba);
    plan.disc.start = static_cast<int32_t>(start);
    plan.disc.end = static_cast<int32_t>(end);
    mode2 = mode2 || plan.disc.data == TrackData::kMode2;
    state.tracks.push_back(plan.disc);
    lba = end;
  }
  state.sessions.push_back(
      {1, static_cast<int32_t>(lba), uint8_t(mode2 ? 0x20 : 0x00), kMultiFinal});

  // The 80 minutes matter only when the folder is missing or empty and gets a blank disc first.
  std::unique_ptr<DiscFolder> folder = DiscFolder::Open(dir, 80, error, true);
  // The disc in the folder stays until the new one is complete: an image that ends early or a
  // full file system leaves it as it was.
  if (!folder || folder->StartStaging(error)) return true;
  // One writer serves all the tracks: they adjoin, so a piece may span the border between two of
  // them.
  SlotWriter writer(*folder, kFirstSlotLba);
  for (const PressTrack& plan : plans) {
    if (WriteTrack(plan, codes, writer, error)) {
      if (error.empty()) error = FolderErrorText(dir, "the sectors cannot be stored");
      return true;
    }
  }
  // The last partial piece must be in the staging store before CommitStaged makes that store the
  // disc.
  if (writer.Flush()) {
    error = FolderErrorText(dir, "the sectors cannot be stored");
    return true;
  }
  if (folder->CommitStaged(state, error)) return true;
  result.tracks = static_cast<int>(tracks.size());
  result.leadOut = static_cast<int32_t>(lba);
  return false;
}

// Brings either kind of image to a track list and leaves the pressing to PressTracks.
bool PressImage(const fs::path& dir, const fs::path& image, UiServices& ui, PressResult& result,
                std::string& error) {
  const std::string extension = AsciiLower(image.extension().string());
  std::vector<TTrackImageData> tracks;
  DiscCodes codes;
  if (extension == ".cue") {
    // The user is asked for an image the sheet names but that is nowhere to be found, and told
    // why the sheet cannot be read.
    const CueSheetImport imported = ReadCueSheetAsking(
        image.string(), [&ui](const FilePrompt& prompt) { return ui.PromptOpenFile(prompt); });
    if (imported.Failed()) {
      if (!imported.error.empty()) ui.Error(imported.error);
      // The user has already been told through ui, so the failure is returned with an empty error
      // to keep it from being shown twice.
      error.clear();
      return true;
    }
    for (const TTrackList& list : imported.lists) {
      tracks.insert(tracks.end(), list.begin(), list.end());
    }
    // The catalogue number and ISRCs go into the Q sub-channel, as a pressing plant puts them.
    std::ifstream sheet(image, std::ios::binary);
    codes = CodesOfCueSheet(std::string(std::istreambuf_iterator<char>(sheet), {}));
  } else {
    std::error_code ec;
    const uintmax_t size = fs::file_size(image, ec);
    // ec is tested first, since the size means nothing when the call failed. The upper bound also
    // makes the sector count fit in int32_t. A file of 4096000 bytes passes as 2000 sectors.
    if (ec || size == 0 || size % kMode1UserSize != 0 ||
        size / kMode1UserSize > static_cast<uintmax_t>(kLastProgramLba)) {
      error = ec ? ImageReadText(image.string()) : IsoSizeText(image);
      return true;
    }
    TTrackImageData track;
    track.TrackNumber = 1;
    track.Mode = TrackMode::kMode1;
    track.SourceBPS = kMode1UserSize;
    track.FileName = image.string();
    track.SizeInSectors = static_cast<int32_t>(size / kMode1UserSize);
    track.SizeInBytes = track.SizeInSectors * kMode1UserSize;
    track.EndOffset = track.SizeInBytes;
    track.IndexCount = 1;
    track.Indexes[0] = {1, 0, track.SizeInSectors};
    tracks.push_back(track);
  }
  return PressTracks(dir, tracks, result, error, codes);
}

// Opens the folder without creating a blank and holds it alone, so the disc cannot change during
// the export. The three files are completed under temporary names before any of them takes its
// final one.
bool ExportDisc(const fs::path& dir, const fs::path& cue, ExportResult& result,
                std::string& error) {
  std::unique_ptr<DiscFolder> folder = DiscFolder::Open(dir, 0, error);
  if (!folder) return true;
  const DiscState& state = folder->State();
  if (state.tracks.empty()) {
    error = NothingRecordedText(dir);
    return true;
  }
  fs::path bin = cue;
  bin.replace_extension(".bin");
  fs::path sub = cue;
  sub.replace_extension(".sub");
  // A cue path that already ends in .bin or .sub would give two outputs the same name.
  if (bin == cue || sub == cue) {
    error = CueNameText(cue);
    return true;
  }
  OutputFile binOut(bin);
  OutputFile subOut(sub);
  if (binOut.Failed() || subOut.Failed()) {
    error = OutputText(binOut.Failed() ? bin : sub);
    return true;
  }
  // First block of each index of each track, and the codes, as the Q sub-channel shows them.
  std::map<int, std::map<int, int32_t>> indexes;
  DiscCodes codes;
  const int32_t end = state.tracks.back().end;
  std::vector<uint8_t> slots(static_cast<size_t>(kChunkBlocks) * kSlotSize);
  std::vector<uint8_t> mains(static_cast<size_t>(kChunkBlocks) * kMainSize);
  std::vector<uint8_t> subs(static_cast<size_t>(kChunkBlocks) * kSubSize);
  // Starting at 0 leaves out the pause before the first track and puts block n at byte n * 2352 of
  // the .bin.
  for (int32_t lba = 0; lba < end; lba += kChunkBlocks) {
    const int32_t n = std::min(kChunkBlocks, end - lba);
    if (folder->ReadSlots(lba, slots.data(), n)) {
      error = FolderErrorText(dir, "its sectors cannot be read");
      return true;
    }
    for (int32_t i = 0; i < n; ++i) {
      const int32_t at = lba + i;
      const uint8_t* slot = slots.data() + static_cast<size_t>(i) * kSlotSize;
      uint8_t* main = mains.data() + static_cast<size_t>(i) * kMainSize;
      uint8_t* subchannel = subs.data() + static_cast<size_t>(i) * kSubSize;
      const DiscTrack* track = state.TrackAt(at);
      const bool readable = track && at >= track->first + track->headUnreadable &&
                            at < track->end - track->tailUnreadable && !state.Unreadable(at);
      // Blocks outside any track, in a track's unreadable head or tail, or marked unreadable are
      // still written, as zeros, so that later blocks keep their offsets.
      if (!readable) {
        std::memset(main, 0, kMainSize);
        std::memset(subchannel, 0, kSubSize);
        continue;
      }
      std::memcpy(main, slot, kMainSize);
      std::memcpy(subchannel, slot + kMainSize, kSubSize);
      QFrame q;
      SubQFromPw(subchannel, q);
      // Bytes 10 and 11 of Q hold its CRC. A frame that fails it is not used for indexes or codes,
      // though its raw bytes are still exported.
      if (LoadBe16(q + 10) != SubQCrc16(q)) continue;
      // The low four bits are 1 for position data; the track number must match as well, in BCD,
      // before the index is believed.
      if ((q[0] & 0x0F) == 1 && q[1] == ByteToBcd(static_cast<uint8_t>(track->number))) {
        // emplace keeps the first entry, and blocks come in ascending order, so the mark is the
        // first block seen with that index.
        indexes[track->number].emplace(BcdToByte(q[2]), at);
      } else if (const std::optional<std::string> mcn = McnOfQ(q)) {
        codes.mcn = *mcn;
      } else if (const std::optional<std::string> isrc = IsrcOfQ(q)) {
        // An ISRC frame names no track, so it is credited to the track that holds its block; the
        // first one found stays.
        codes.isrc.emplace(track->number, *isrc);
      }
    }
    binOut.Write(mains.data(), static_cast<size_t>(n) * kMainSize);
    subOut.Write(subs.data(), static_cast<size_t>(n) * kSubSize);
    // Leaves the loop early; the Finish calls below then report the failure.
    if (binOut.Failed() || subOut.Failed()) break;
  }
  if (binOut.Finish() || subOut.Finish()) {
    error = OutputText(binOut.Failed() ? bin : sub);
    return true;
  }

  CueDocument sheet;
  sheet.catalog = codes.mcn;
  CueFile& file = sheet.files.emplace_back();
  file.name = bin.filename().string();
  for (const DiscTrack& track : state.tracks) {
    CueTrack& entry = file.tracks.emplace_back();
    entry.number = track.number;
    entry.type = track.data == TrackData::kAudio   ? CueTrackType::kAudio
                 : track.data == TrackData::kMode1 ? CueTrackType::kMode1Raw
                                                   : CueTrackType::kMode2Raw;
    if (const auto isrc = codes.isrc.find(track.number); isrc != codes.isrc.end()) {
      entry.isrc = isrc->second;
    }
    std::map<int, int32_t> marks = indexes[track.number];
    // The description's start overrides what Q showed, so index 1 is right even when the Q of its
    // first block could not be used.
    marks[1] = track.start;
    for (const auto& [number, at] : marks) {
      // Drops marks that would contradict the start: with a start of 1000, an index 0 at 1000 or
      // later and an index 2 at 1000 or earlier are left out. The map already yields the numbers
      // in ascending order.
      if (at < 0 || (number == 0 && at >= track.start) || (number > 1 && at <= track.start)) {
        continue;
      }
      entry.indexes.push_back({number, at});
    }
  }
  const std::string text = CueSheetText(sheet);
  OutputFile cueOut(cue);
  cueOut.Write(text.data(), text.size());
  if (cueOut.Finish()) {
    error = OutputText(cue);
    return true;
  }
  // The cue sheet is what makes the export look whole, so an old one goes before the new .bin
  // takes its place and the new one comes last.
  std::error_code ec;
  // Removing a cue sheet that does not exist is no error, so a first export passes here too.
  fs::remove(cue, ec);
  if (ec || cueOut.Failed()) {
    error = OutputText(cue);
    return true;
  }
  if (binOut.Place() || subOut.Place() || cueOut.Place()) {
    // Place stops at the first failure, so the first file not yet placed is the one to name.
    error = OutputText(binOut.Placed() ? subOut.Placed() ? cue : sub : bin);
    return true;
  }
  result.tracks = static_cast<int>(state.tracks.size());
  result.sectors = end;
  result.bin = bin;
  result.sub = sub;
  return false;
}

}  // namespace kl::vdrive
