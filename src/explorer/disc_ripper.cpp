/*
 * Copies one row of the disc into the open BIN and records its cue track in the shared state.
 * Execute widens the row by any hidden blocks, settles the early indexes, then loops: ReadRequest
 * fills bufferA_ and moves the counters, AnalyseQ strips the sub-channel into bufferB_ and notes
 * indexes, and the sectors are written. Audio rows may find the next track's pause near their end;
 * it waits in the shared state for that track's ripper, so rows have to run in disc order.
 * Failure, cancel and early track end all still hand over the cue track and the sector count.
 */
#include "explorer/disc_ripper.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "explorer/explorer_texts.h"
#include "explorer/ripper_reads.h"
#include "formats/byte_order.h"
#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "formats/subchannel.h"
#include "formats/text.h"
#include "platform/file_io.h"
#include "scsi/mmc_commands.h"
#include "scsi/sense_texts.h"

namespace kl {
namespace {

// Tries for one sector, the first included, once the larger request has not come back whole. A
// sector that fails them all fails the row.
constexpr int kDiscAttempts = 31;
// Compared with the low four bits of Q's first byte; the high four are the CONTROL flags.
constexpr int kQAdrPosition = 1;

// Used on a BCD index byte, whose hex digits read as its decimal value: 0x12 prints as "12".
std::string HexByte(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

}  // namespace

CueTrack RowCueTrack(int32_t trackNumber, RowMode mode) {
  CueTrack track;
  track.number = trackNumber;
  if (mode == RowMode::kAudio) {
    track.type = CueTrackType::kAudio;
  } else if (mode == RowMode::kMode1) {
    track.type = CueTrackType::kMode1Raw;
  } else if (mode == RowMode::kMode2) {
    track.type = CueTrackType::kMode2Raw;
  } else {
    // Such a row is copied raw like the others, so the size after the slash stays 2352.
    track.type = CueTrackType::kOther;
    track.otherType = AsciiUpper(RowModeText(mode)) + "/2352";
  }
  return track;
}

// The caption is built from args_, since args is already moved from by then; this relies on args_
// being declared before progress_. The buffers are equal in size, so whatever fits bufferA_ also
// fits bufferB_ once stripped.
DiscRipper::DiscRipper(UiThread& ui, TStatusPage& status, UiServices& services, ScsiContext scsi,
                       TRipperState& state, DiscRipperArgs args)
    : StatusWorker(ui, status),
      status_(status),
      services_(services),
      scsi_(scsi),
      state_(state),
      args_(std::move(args)),
      progress_(status, std::string(kCopyingTrackPrefix) + std::to_string(args_.trackNumber)),
      bufferA_(kReadBufferBytes),
      bufferB_(kReadBufferBytes) {}

// The worker thread uses this class's members, which are gone before the base destructor runs, so
// the wait has to be here.
DiscRipper::~DiscRipper() {
  WaitFor();
}

void DiscRipper::LogDiagnostic(const std::string& line) {
  if (args_.diagnostic) status_.Log(line);
}

void DiscRipper::ShowProgress() {
  progress_.Show(trackCounter_, args_.track.SizeSectors, overall_, args_.totalSectors);
}

void DiscRipper::Execute() {
  // Taken before the row is widened, so INDEX 01 keeps the listed start. With a start of 182, 182
  // hidden blocks and a disc start of 0, reading begins at 0, INDEX 00 is 0 and INDEX 01 is 182.
  const int32_t relativeStart = args_.track.StartLBA - args_.discStart;
  const int32_t hidden = args_.hiddenSectors;
  // A hidden INDEX 00 is read as part of the row, from its first block.
  args_.track.StartLBA -= hidden;
  args_.track.SizeSectors += hidden;
  const TTrackData& track = args_.track;
  const bool audio = track.Mode == RowMode::kAudio;
  qMode_ = audio && args_.qAnalysis;
  bytesPerRead_ = qMode_ ? kRawWithSubSize : kRawSectorSize;
  status_.Log("Saving " + std::string(RowModeText(track.Mode)) + " Track " +
              std::to_string(args_.trackNumber) + " to BIN file");

  CueTrack cueTrack = RowCueTrack(args_.trackNumber, track.Mode);
  if (hidden > 0) {
    cueTrack.indexes.push_back({0, relativeStart - hidden});
  } else if (audio && track.Boundary && relativeStart >= kMsfOffset) {
    // An audio row that starts within the first 150 blocks of the image has no room for a
    // boundary pregap: its time would be negative.
    cueTrack.indexes.push_back({0, relativeStart - kMsfOffset});
  }
  // The previous row's ripper left this while reading its own last sectors, where the pause before
  // this track lies.
  if (const std::optional<int32_t> pending = state_.TakePendingIndex00(args_.trackNumber)) {
    // Where the sub-channel showed the pause, that measured start stands in for one assumed
    // from the boundary: a track has one INDEX 00.
    std::erase_if(cueTrack.indexes, [](const CueIndex& index) { return index.number == 0; });
    cueTrack.indexes.push_back({0, *pending});
  }
  bool failed = false;

  // The buffer limit is counted in blocks of the size really read, so fewer fit when the
  // sub-channel comes along.
  chunkSectors_ = BlocksPerTransfer(args_.drive, kReadBufferBytes / bytesPerRead_, bytesPerRead_);
  // The explorer's, open from the first row to the last: flushed and named once all are in.
  const int bin = args_.binFd;
  trackCounter_ = 0;
  overall_ = args_.sectorsDone;
  endOfTrack_ = false;
  address_ = track.StartLBA;
  runOut_ = ReadRunOutBlocks(scsi_, services_, args_.drive.HaId, args_.drive.Target,
                             track.Point != 0 ? track.Point : track.TNO);
  int32_t requestSize = chunkSectors_;
  const std::vector<uint8_t> zeros(kRawSectorSize, 0);
  while (!failed && trackCounter_ < track.SizeSectors) {
    // ReadRequest moves address_ on, and AnalyseQ needs the address the request began at.
    const int32_t requestAddress = address_;
    // Trims the last request: 100 sectors in chunks of 27 go as 27, 27, 27 and 19.
    if (track.SizeSectors - trackCounter_ < requestSize) {
      requestSize = track.SizeSectors - trackCounter_;
    }
    // Leaves failed unset, so a cancelled row is not reported to the state as a failed one.
    if (status_.CancelRequested()) break;
    int32_t obtained = 0;
    if (ReadRequest(requestAddress, requestSize, obtained)) {
      failed = true;
      break;
    }
    // Has to come before the write: it is what fills bufferB_ with bare 2352-byte sectors.
    if (qMode_) AnalyseQ(requestAddress, obtained);
    if (!args_.diagnostic && obtained > 0) {
      const uint8_t* from = qMode_ ? bufferB_.data() : bufferA_.data();
      if (WriteFull(bin, from, static_cast<size_t>(obtained) * kRawSectorSize)) {
        status_.Log(UnableToWriteText(args_.binFileName, ErrnoText()));
        failed = true;
        break;
      }
    }
    if (endOfTrack_) {
      if (args_.diagnostic) {
        status_.Log("[EOT]");
        status_.Log("  Track Size: " + std::to_string(track.SizeSectors));
        status_.Log(" SectorsRead: " + std::to_string(trackCounter_));
        status_.Log("  Difference: " + std::to_string(track.SizeSectors - trackCounter_));
      } else {
        // Zero sectors bring the BIN up to the row's listed size, so that later rows still start
        // where their cue times say. A row of 1000 sectors that ends after 998 gets two.
        for (int32_t i = trackCounter_; i < track.SizeSectors; ++i) {
          if (WriteFull(bin, zeros.data(), zeros.size())) {
            status_.Log(UnableToWriteText(args_.binFileName, ErrnoText()));
            failed = true;
            break;
          }
        }
      }
      break;
    }
  }
  // Added last of the early indexes, so the list rises: 0 if there is one, 1, then those found in
  // Q.
  cueTrack.indexes.push_back({1, relativeStart});
  cueTrack.indexes.insert(cueTrack.indexes.end(), laterIndexes_.begin(), laterIndexes_.end());
  state_.AddCueTrack(std::move(cueTrack));
  state_.SetDone(overall_);
  if (failed) state_.SetFailed();
}

// Tries the whole request first, then sector by sector. On a false return, obtained is below
// requestSize only when the track's end was met.
bool DiscRipper::ReadRequest(int32_t requestAddress, int32_t requestSize, int32_t& obtained) {
  const TDriveData& drive = args_.drive;
  // Raw with the expected sector type "any": an image copy takes every block as it is, the
  // audio pause behind a data track included.
  const std::span<uint8_t> request(bufferA_.data(),
                                   static_cast<size_t>(requestSize) * bytesPerRead_);
  const ScsiResult whole =
      ReadCD(scsi_, drive.HaId, drive.Target, SectorMode::kUnknown, true, qMode_,
             static_cast<uint32_t>(requestAddress), static_cast<uint16_t>(requestSize), request);
  services_.Show(NoticeBoxes(whole));
  // A short transfer counts as not read even if the command succeeded, and the request is repeated
  // singly.
  if (whole.ok() && whole.transferred == request.size()) {
    trackCounter_ += requestSize;
    overall_ += requestSize;
    address_ += requestSize;
    obtained = requestSize;
    ShowProgress();
    return false;
  }
  if (whole.failed()) {
    LogDiagnostic("ReadCD Error " + SenseHexText(whole.sense) + " @ " + std::to_string(address_));
  }
  // One by one from the request's first sector.
  size_t fill = 0;
  obtained = 0;
  for (int32_t k = 0; k < requestSize && !endOfTrack_; ++k) {
    bool read = false;
    for (int attempt = 1; attempt <= kDiscAttempts; ++attempt) {
      const std::span<uint8_t> one(bufferA_.data() + fill, static_cast<size_t>(bytesPerRead_));
      const ScsiResult single = ReadCD(scsi_, drive.HaId, drive.Target, SectorMode::kUnknown, true,
                                       qMode_, static_cast<uint32_t>(address_), 1, one);
      services_.Show(NoticeBoxes(single));
      if (single.ok() && single.transferred == one.size()) {
        read = true;
        break;
      }
      LogDiagnostic("ReadCD (Single Sector) Error " + SenseHexText(single.sense) + " @ " +
                    std::to_string(address_) + " [Try #" + std::to_string(attempt) + "]");
      // Checked on each failed try, so the track's end stops the retries at once and is not taken
      // for a bad sector.
      if (single.failed() && IsTrackEnd(single.sense, address_, runOut_, trackCounter_ > 0)) {
        endOfTrack_ = true;
        LogDiagnostic("End of track detected @ " + std::to_string(address_));
        LogDiagnostic("Last sector in track is @ " + std::to_string(address_ - 1));
        break;
      }
    }
    if (endOfTrack_) break;
    if (!read) return true;
    ++trackCounter_;
    ++overall_;
    ++address_;
    ++obtained;
    // Moves only after a good read, so a retry overwrites the same slot and the sectors lie packed
    // as after a whole read.
    fill += static_cast<size_t>(bytesPerRead_);
    ShowProgress();
  }
  return false;
}

// Runs over every obtained sector. The copy into bufferB_ comes before any skip, because each
// sector is written whatever its Q frame holds.
void DiscRipper::AnalyseQ(int32_t requestAddress, int32_t sectors) {
  for (int32_t k = 0; k < sectors; ++k) {
    const uint8_t* sector = bufferA_.data() + static_cast<size_t>(k) * kRawWithSubSize;
    std::memcpy(bufferB_.data() + static_cast<size_t>(k) * kRawSectorSize, sector, kRawSectorSize);
    const int32_t address = requestAddress + k;
    std::array<uint8_t, kSubQSize> q{};
    SubQFromPw(sector + kRawSectorSize, q.data());
    // Only position data (ADR 1) carries a track and an index in bytes 1 and 2; a catalogue
    // number or ISRC frame there would read as a false pregap.
    if ((q[0] & 0x0F) != kQAdrPosition) continue;
    // The disc's own number for the track, in BCD, is what later frames are compared with.
    if (!analysed_) {
      analysed_ = true;
      referenceTrack_ = q[1];
      LogDiagnostic("Zero Index [" + HexByte(q[2]) + "] found @ " + std::to_string(address));
    }
    // The frame's last two bytes hold its checksum; a damaged frame must not set an index.
    const bool valid = SubQCrc16(q.data()) == LoadBe16(q.data() + 10);
    // Further indexes of the track itself: where each first shows, in rising order.
    const int index = BcdToByte(q[2]);
    // lastIndex_ starts at 1, so INDEX 00 and 01 are left to Execute. Frames showing 1, 1, 2, 2, 3
    // add an entry at the first 2 and at the first 3.
    if (valid && q[1] == referenceTrack_ && index > lastIndex_ && index <= 99) {
      laterIndexes_.push_back({index, address - args_.discStart});
      lastIndex_ = index;
    }
    // BCD bytes keep their order when compared raw (0x09 is below 0x10). Only the first sector of
    // the pause counts: found at 15000 in track 3 with a disc start of 0, it gives track 4 an
    // INDEX 00 of 15000.
    if (valid && q[1] > referenceTrack_ && q[2] == 0 && !pregapFound_) {
      LogDiagnostic("Next audio track start found @ " + std::to_string(address));
      state_.SetPendingIndex00(address - args_.discStart, args_.trackNumber + 1);
      pregapFound_ = true;
    }
  }
}

}  // namespace kl
