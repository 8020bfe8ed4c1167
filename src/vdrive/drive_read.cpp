// READ DISC INFORMATION, READ TRACK INFORMATION, READ TOC/PMA/ATIP and READ CD.
#include <algorithm>
#include <cstring>

#include "formats/byte_order.h"
#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "formats/subchannel.h"
#include "vdrive/drive_core.h"
#include "vdrive/sense.h"

namespace kl::vdrive {

namespace {

// Sizes of the whole answers. The length field at the start of each leaves out its own two bytes,
// so it says 32 and 34.
constexpr int kDiscInformationSize = 34;
constexpr int kTrackInformationSize = 36;

// "00 M S F" of an address, binary.
void PutMsfAddress(uint8_t* p, int32_t lba) {
  const Msf msf = LbaToMsf(lba);
  p[0] = 0;
  p[1] = msf.m;
  p[2] = msf.s;
  p[3] = msf.f;
}

// Both forms take four bytes, so the items around them keep their layout. Block 16 is 00 00 00 10
// as a number and 00 00 02 10 as MSF, since block 0 lies at two seconds.
void PutAddress(uint8_t* p, int32_t lba, bool msf) {
  if (msf) {
    PutMsfAddress(p, lba);
  } else {
    StoreBe32(p, static_cast<uint32_t>(lba));
  }
}

// One 11-byte item of the full TOC (and of the PMA).
void AddTocItem(std::vector<uint8_t>& answer, int session, uint8_t adrControl, uint8_t point,
                const uint8_t msf[3], uint8_t zero, const uint8_t pmsf[3]) {
  // The times go in as given, so the caller decides between binary and BCD. `zero` is 0 except in
  // the B0 items of the full TOC.
  const uint8_t item[11] = {static_cast<uint8_t>(session),
                            adrControl,
                            0,
                            point,
                            msf[0],
                            msf[1],
                            msf[2],
                            zero,
                            pmsf[0],
                            pmsf[1],
                            pmsf[2]};
  answer.insert(answer.end(), item, item + 11);
}

// In BCD each digit takes four bits: 32 seconds are 0x20 in binary and 0x32 in BCD. The full TOC
// passes the flag from the faults; the PMA leaves it out and stays binary.
void MsfBytes(int32_t lba, uint8_t out[3], bool bcd = false) {
  const Msf msf = bcd ? LbaToBcdMsf(lba) : LbaToMsf(lba);
  out[0] = msf.m;
  out[1] = msf.s;
  out[2] = msf.f;
}

// Fields of a sector READ CD can select, as byte ranges of the 2352-byte sector.
struct Range {
  int from = 0;
  int to = 0;  // exclusive; from == to: the sector has no such field
};

// For each kind the fields follow one another without a gap, so all of them together give back the
// whole sector.
struct SectorFields {
  Range sync, header, subHeader, user, edc;
};

// Mode 1 has no subheader, so its 2048 bytes of user data run from 16 to 2064; the eight subheader
// bytes of form 1 move them to 24 and 2072. The `edc` range goes on to the end of the sector and
// so takes in the error correction bytes as well.
SectorFields FieldsOf(SectorKind kind) {
  switch (kind) {
    case SectorKind::kMode1:
      return {{0, 12}, {12, 16}, {16, 16}, {16, 2064}, {2064, 2352}};
    case SectorKind::kFormless:
      return {{0, 12}, {12, 16}, {16, 16}, {16, 2352}, {2352, 2352}};
    case SectorKind::kForm1:
      return {{0, 12}, {12, 16}, {16, 24}, {24, 2072}, {2072, 2352}};
    case SectorKind::kForm2:
      // User data includes the four bytes after it (EDC or spare).
      return {{0, 12}, {12, 16}, {16, 24}, {24, 2352}, {2352, 2352}};
    case SectorKind::kAudio:
      break;
  }
  return {{0, 0}, {0, 0}, {0, 0}, {0, kMainSize}, {0, 0}};
}

// The main-channel ranges READ CD returns for a selection byte, in order.
int SelectRanges(SectorKind kind, uint8_t selection, Range out[5]) {
  const SectorFields fields = FieldsOf(kind);
  int count = 0;
  // Audio has no sync, header or EDC. Bits that ask for them are passed over and not refused, so
  // 0xF8 returns the samples once.
  if (kind == SectorKind::kAudio) {
    if (selection & 0x10) out[count++] = fields.user;
    return count;
  }
  // The header bit is tested before the subheader bit, against their order in the byte, because
  // the ranges have to leave in the order they have in the sector. For form 1, 0xF8 gives 12 + 4 +
  // 8 + 2048 + 280 = 2352 bytes.
  if (selection & 0x80) out[count++] = fields.sync;
  if (selection & 0x20) out[count++] = fields.header;
  if (selection & 0x40) out[count++] = fields.subHeader;
  if (selection & 0x10) out[count++] = fields.user;
  if (selection & 0x08) out[count++] = fields.edc;
  return count;
}

// Compares the sector type the CDB expects with the one found; 0 accepts any. ReadCd refuses
// values above 5 before it gets here.
bool TypeMatches(int expected, SectorKind kind) {
  switch (expected) {
    case 0:
      return true;
    case 1:
      return kind == SectorKind::kAudio;
    case 2:
      return kind == SectorKind::kMode1;
    case 3:
      return kind == SectorKind::kFormless;
    case 4:
      return kind == SectorKind::kForm1;
    case 5:
      return kind == SectorKind::kForm2;
    default:
      return false;
  }
}

}  // namespace

// Works in two steps: it copies the stored sub-channel, then puts a code from the faults in the Q
// where one belongs. `slot` has to hold block `lba` itself, so it serves only when there is no
// shift; with a shift of 2, block 100 gets the sub-channel of block 102, read separately.
void DriveCore::ReadSubchannel(int32_t lba, const uint8_t* slot, uint8_t* sub) const {
  const DiscState& disc = State();
  // A drive that reads the sub-channel some blocks off hands over the neighbour's.
  const int32_t from = lba + faults_.subchannelShift;
  if (from != lba) {
    uint8_t other[kSlotSize];
    // A neighbour that lies on no track or cannot be read gives zeros and not a failure, so the
    // main data still goes out.
    if (!disc.TrackAt(from) || folder_->ReadSlots(from, other, 1)) {
      std::memset(sub, 0, kSubSize);
      return;
    }
    std::memcpy(sub, other + kMainSize, kSubSize);
  } else {
    std::memcpy(sub, slot + kMainSize, kSubSize);
  }
  const DiscCodes& codes = faults_.codes;
  // The codes follow the block the sub-channel came from, not the one asked for, so a shift moves
  // them too.
  const DiscTrack* track = disc.TrackAt(from);
  if (codes.Empty() || !track) return;
  const auto startsIndex = [track](int32_t at) { return at == track->first || at == track->start; };
  // Blocks whose Q gives the position keep it. The block and the one before it are both tested for
  // the start of an index, as QKindAt needs both.
  if (QKindAt(from, startsIndex(from), startsIndex(from - 1)) == QKind::kPosition) return;
  QFrame q;
  SubQFromPw(sub, q);
  RecordedQ(codes, track->control, track->number, 0, 0, from, startsIndex(from),
            startsIndex(from - 1), q);
  // Where the settings have no code of that kind, the block keeps its own Q.
  if ((q[0] & 0x0F) == 1) return;
  // P shares the bytes with Q as their top bit, so it is read from the old `sub` and handed over
  // before the bytes are rewritten.
  InterleaveSubchannel(q, (sub[0] & 0x80) != 0, sub);
}

// Returns true on failure. One damaged slot fails the whole range: a read of 32 slots from block
// 64 fails if block 90 is listed.
bool DriveCore::ReadStoredSlots(int32_t lba, uint8_t* slots, int32_t count) const {
  for (const int32_t damaged : faults_.storeReadErrors) {
    // The difference is taken in 64 bits, since two 32-bit addresses far apart could overflow.
    if (damaged >= lba && static_cast<int64_t>(damaged) - lba < count) return true;
  }
  return folder_->ReadSlots(lba, slots, count);
}

Outcome DriveCore::ReadDiscInformation(ScsiRequest& request) {
  const uint8_t* cdb = request.cdb.data();
  // Only data type 0, the standard disc information, is answered.
  if ((cdb[1] & 0x07) != 0) return Fail(kSenseInvalidFieldInCdb);
  const DiscState& disc = State();
  uint8_t data[kDiscInformationSize] = {};
  StoreBe16(data, kDiscInformationSize - 2);
  const bool closed = disc.Closed();
  const int closedSessions = static_cast<int>(disc.sessions.size());
  // Tested first, so a spoilt disc is reported as damaged whatever its sessions and tracks would
  // say.
  if (disc.spoilt) {
    data[2] = 0x0A;  // damaged last session, no further writing
  } else if (closed) {
    // The low two bits are the disc status and the next two the state of the last session. 0x0E is
    // a complete disc with a complete session, 0x05 an appendable disc whose open session has
    // tracks, and 0x01 an appendable one whose last session is still empty.
    data[2] = 0x0E;
  } else if (disc.Blank()) {
    data[2] = 0x00;
  } else {
    data[2] = disc.OpenTrackCount() > 0 ? 0x05 : 0x01;
  }
  const int nextTrack = disc.tracks.empty() ? 1 : disc.tracks.back().number + 1;
  // While the disc is open, the session to be written next counts as the last one, and its last
  // track is the one not yet written. With tracks 1 to 3 in one closed session this gives 2
  // sessions and track 4 as both first and last; once track 4 is written, first stays 4 and last
  // becomes 5.
  int sessions = closedSessions + 1;
  int firstInLast = disc.OpenTrackCount() > 0 ? disc.FirstTrackOf(disc.OpenSession()) : nextTrack;
  int lastInLast = nextTrack;
  if (closed) {
    // A closed disc has no session to come, so the numbers are those of the last closed one. If
    // the list of sessions is empty, one session with track 1 is reported and no session 0 is
    // looked up.
    sessions = std::max(closedSessions, 1);
    firstInLast = closedSessions > 0 ? disc.FirstTrackOf(closedSessions) : 1;
    lastInLast = closedSessions > 0 ? disc.LastTrackOf(closedSessions) : 1;
  }
  data[3] = static_cast<uint8_t>(disc.tracks.empty() ? 1 : disc.tracks.front().number);
  data[4] = static_cast<uint8_t>(sessions);
  data[5] = static_cast<uint8_t>(firstInLast);
  data[6] = static_cast<uint8_t>(lastInLast);
  data[7] = disc.medium == Medium::kCdr ? 0x20 : 0x00;  // unrestricted use
  data[8] = disc.sessions.empty() ? 0xFF : disc.sessions.front().format;
  if (closed) {
    // Nothing more can be written, so there is no next lead-in or lead-out to give.
    std::memset(data + 16, 0xFF, 8);
  } else {
    PutMsfAddress(data + 16, disc.NextLeadInStart());
    PutMsfAddress(data + 20, disc.atipLeadOut);
  }
  return Reply(request, data, sizeof data, LoadBe16(cdb + 7));
}

// Where the next track-at-once track may start, after its pregap; empty when the disc is closed.
// ReadTrackInformation reaches it through InvisibleTrackInformation.
std::optional<int32_t> DriveCore::TaoNextWritable() const {
  const DiscState& disc = State();
  if (disc.Closed()) return std::nullopt;
  const bool afterTrack = simulatedEnd_ || disc.OpenTrackCount() > 0;
  // The first track of a session gets the fixed pregap, whatever the write parameters say.
  if (!afterTrack) return disc.NextProgramStart() + kFirstPregapBlocks;
  // Audio tracks get the pause of the write parameters as their pregap, data tracks 150
  // blocks; either holds the link and run-in blocks.
  const int32_t pregap = (TrackMode() & 0x04) ? kFirstPregapBlocks : LoadBe16(&page_[14]);
  // The end of a simulated track comes before that of the last recorded one, so simulated tracks
  // can move the address on. A track that ends at 10000 with a pregap of 150 gives 10150.
  return simulatedEnd_.value_or(disc.tracks.empty() ? 0 : disc.tracks.back().end) + pregap;
}

// Describes the track that is not yet written. A recorder at work supplies its own next address,
// which moves as it writes; without one the address is worked out from the disc and the write
// type.
std::vector<uint8_t> DriveCore::InvisibleTrackInformation() const {
  const DiscState& disc = State();
  std::vector<uint8_t> data(kTrackInformationSize, 0);
  StoreBe16(data.data(), kTrackInformationSize - 2);
  const int number = disc.tracks.empty() ? 1 : disc.tracks.back().number + 1;
  const int32_t start = tao_ ? tao_->track.start : TaoNextWritable().value_or(0);
  int32_t next = start;
  switch (WriteType()) {
    case kWriteTypeSao:
      // Session-at-once sends the pregap too, so its first WRITE goes that much before the start:
      // for a start of 0, to -150.
      next = sao_ ? sao_->next : start - kFirstPregapBlocks;
      break;
    case kWriteTypeRaw:
      // Raw writing on a blank disc includes the lead-in, so the first address is where that
      // begins.
      next = raw_ ? raw_->next : (disc.Blank() ? disc.NextLeadInStart() : start);
      break;
    default:
      next = tao_ ? tao_->next : start;
      break;
  }
  data[2] = static_cast<uint8_t>(number);
  data[3] = static_cast<uint8_t>(disc.OpenSession());
  data[5] = TrackMode();
  data[6] = 0x4F;  // blank, data mode unknown
  data[7] = 0x01;  // next writable address valid
  StoreBe32(&data[8], static_cast<uint32_t>(start));
  StoreBe32(&data[12], static_cast<uint32_t>(next));
  // The result is held at 0 for a start past the ATIP lead-out. It serves both as the free blocks
  // and as the track size.
  const int32_t free = std::max(disc.atipLeadOut - start, 0);
  StoreBe32(&data[16], static_cast<uint32_t>(free));
  StoreBe32(&data[24], static_cast<uint32_t>(free));
  // The high byte of the track number, whose low byte is in data[2].
  data[32] = static_cast<uint8_t>(number >> 8);
  return data;
}

Outcome DriveCore::ReadTrackInformation(ScsiRequest& request) {
  if (faults_.trackInfoFailure) return Fail(*faults_.trackInfoFailure);
  const uint8_t* cdb = request.cdb.data();
  const DiscState& disc = State();
  // What this number means depends on the address type in cdb[1]: a block, a track or a session.
  const uint32_t number = LoadBe32(cdb + 2);
  const bool open = !disc.Closed();
  const int nextTrack = disc.tracks.empty() ? 1 : disc.tracks.back().number + 1;
  const DiscTrack* track = nullptr;
  bool invisible = false;
  switch (cdb[1] & 0x03) {
    case 0: {  // logical block address
      const auto lba = static_cast<int32_t>(number);
      track = disc.TrackAt(lba);
      // Space after the last track, up to the ATIP lead-out, belongs to the invisible track. On a
      // disc without tracks it begins at the first slot.
      const int32_t unwritten = disc.tracks.empty() ? kFirstSlotLba : disc.tracks.back().end;
      invisible = !track && open && lba >= unwritten && lba < disc.atipLeadOut;
      break;
    }
    case 1:  // track number
      // The limit is checked before the cast, because a large unsigned number would turn into a
      // negative int.
      track = number <= 99 ? disc.FindTrack(static_cast<int>(number)) : nullptr;
      invisible = !track && open && (number == 0xFF || number == static_cast<uint32_t>(nextTrack));
      break;
    case 2:  // session number
      // A session is answered with its first track. The open session may have none yet, and then
      // the invisible track stands for it.
      if (number >= 1 && number <= disc.sessions.size()) {
        track = disc.FindTrack(disc.FirstTrackOf(static_cast<int>(number)));
      } else if (open && number == static_cast<uint32_t>(disc.OpenSession())) {
        track = disc.FindTrack(disc.FirstTrackOf(disc.OpenSession()));
        invisible = !track;
      }
      break;
    default:
      break;
  }
  if (invisible) {
    const std::vector<uint8_t> data = InvisibleTrackInformation();
    return Reply(request, data.data(), data.size(), LoadBe16(cdb + 7));
  }
  // Also the end of address type 3, which sets neither `track` nor `invisible`.
  if (!track) return Fail(kSenseInvalidFieldInCdb);
  uint8_t data[kTrackInformationSize] = {};
  StoreBe16(data, kTrackInformationSize - 2);
  data[2] = static_cast<uint8_t>(track->number);
  data[3] = static_cast<uint8_t>(track->session);
  data[5] = track->control & 0x0F;
  data[6] = track->data == TrackData::kAudio   ? 0x0F
            : track->data == TrackData::kMode1 ? 0x01
                                               : 0x02;
  data[7] = 0x02;  // last recorded address valid
  StoreBe32(data + 8, static_cast<uint32_t>(track->start));
  StoreBe32(data + 24, static_cast<uint32_t>(track->end - track->start));
  // `end` is exclusive and the unreadable tail is left out: a track that ends at 1000 with two
  // run-out blocks gives 997.
  StoreBe32(data + 28, static_cast<uint32_t>(track->end - 1 - track->tailUnreadable));
  return Reply(request, data, sizeof data, LoadBe16(cdb + 7));
}

Outcome DriveCore::ReadToc(ScsiRequest& request) {
  const uint8_t* cdb = request.cdb.data();
  const DiscState& disc = State();
  const bool msf = (cdb[1] & 0x02) != 0;
  int format = cdb[2] & 0x0F;
  // Older hosts put the format in the top two bits of the last CDB byte. It counts only when the
  // newer field is 0, so the newer one wins.
  if (format == 0 && (cdb[9] >> 6) != 0) {
    format = cdb[9] >> 6;  // the legacy field: 1 session info, 2 full TOC
    if (format == 3) return Fail(kSenseInvalidFieldInCdb);
  }
  const int number = cdb[6];
  const int closedSessions = static_cast<int>(disc.sessions.size());
  // Formats 0 to 2 show closed sessions only, since a session gets its TOC when it is closed. The
  // pointers lead into disc.tracks, which must not change while they are in use.
  std::vector<const DiscTrack*> closed;
  for (const DiscTrack& track : disc.tracks) {
    if (track.session <= closedSessions) closed.push_back(&track);
  }
  std::vector<uint8_t> answer(4, 0);
  switch (format) {
    case 0: {
      if (closed.empty()) return Fail(kSenseInvalidFieldInCdb);
      const int last = closed.back()->number;
      // 0xAA asks for the lead-out alone; any other number is the first track wanted. With tracks
      // 1 to 3, a request for 2 returns tracks 2 and 3 and the lead-out.
      if (number != 0xAA && number > last) return Fail(kSenseInvalidFieldInCdb);
      answer[2] = static_cast<uint8_t>(closed.front()->number);
      answer[3] = static_cast<uint8_t>(last);
      for (const DiscTrack* track : closed) {
        if (number == 0xAA || track->number < number) continue;
        uint8_t item[8] = {0, static_cast<uint8_t>(0x10 | track->control),
                           static_cast<uint8_t>(track->number)};
        PutAddress(item + 4, track->start, msf);
        answer.insert(answer.end(), item, item + 8);
      }
      uint8_t leadOut[8] = {0, static_cast<uint8_t>(0x10 | closed.back()->control), 0xAA};
      PutAddress(leadOut + 4, disc.sessions.back().leadOut, msf);
      answer.insert(answer.end(), leadOut, leadOut + 8);
      break;
    }
    case 1: {
      if (closed.empty()) return Fail(kSenseInvalidFieldInCdb);
      answer[2] = 1;
      answer[3] = static_cast<uint8_t>(closedSessions);
      // The first track of the last closed session is how a host finds the newest session without
      // reading the whole TOC.
      const DiscTrack* first = disc.FindTrack(disc.FirstTrackOf(closedSessions));
      uint8_t item[8] = {0, static_cast<uint8_t>(0x10 | first->control),
                         static_cast<uint8_t>(first->number)};
      PutAddress(item + 4, first->start, msf);
      answer.insert(answer.end(), item, item + 8);
      break;
    }
    case 2: {
      if (closed.empty() || number > closedSessions) return Fail(kSenseInvalidFieldInCdb);
      answer[2] = 1;
      answer[3] = static_cast<uint8_t>(closedSessions);
      const uint8_t zeros[3] = {0, 0, 0};
      const bool bcd = faults_.fullTocBcd;
      for (const DiscSession& session : disc.sessions) {
        // Both 0 and 1 return every session.
        if (session.number < number) continue;
        const DiscTrack* first = disc.FindTrack(disc.FirstTrackOf(session.number));
        const DiscTrack* last = disc.FindTrack(disc.LastTrackOf(session.number));
        const uint8_t a0[3] = {static_cast<uint8_t>(first->number), session.format, 0};
        const uint8_t a1[3] = {static_cast<uint8_t>(last->number), 0, 0};
        uint8_t a2[3];
        MsfBytes(session.leadOut, a2, bcd);
        AddTocItem(answer, session.number, 0x10 | first->control, 0xA0, zeros, 0, a0);
        AddTocItem(answer, session.number, 0x10 | last->control, 0xA1, zeros, 0, a1);
        AddTocItem(answer, session.number, 0x10 | last->control, 0xA2, zeros, 0, a2);
        // Needs the track numbers of a session to run without a gap, as the result of FindTrack is
        // used without a test.
        for (int n = first->number; n <= last->number; ++n) {
          const DiscTrack* track = disc.FindTrack(n);
          uint8_t start[3];
          MsfBytes(track->start, start, bcd);
          AddTocItem(answer, session.number, 0x10 | track->control, static_cast<uint8_t>(n), zeros,
                     0, start);
        }
        // After a final session neither B0 nor C0 is given; the items up to here are its whole
        // entry.
        if (session.multiSession == kMultiFinal) continue;
        // B0: where the next session's program area starts (FF:FF:FF when none may follow)
        // and the outermost lead-out; C0, on the first session of a recordable disc, the
        // start of its first lead-in.
        const bool withC0 = session.number == 1 && disc.medium == Medium::kCdr;
        uint8_t next[3] = {0xFF, 0xFF, 0xFF};
        if (session.multiSession == kMultiNext) {
          const int32_t leadOutBlocks =
              session.number == 1 ? kFirstLeadOutBlocks : kLaterLeadOutBlocks;
          MsfBytes(session.leadOut + leadOutBlocks + kLeadInBlocks + kFirstPregapBlocks, next, bcd);
        }
        uint8_t outermost[3];
        MsfBytes(disc.atipLeadOut, outermost, bcd);
        // These items have ADR 5 (0x50), while the track and A0 to A2 items have ADR 1 (0x10).
        AddTocItem(answer, session.number, 0x50 | last->control, 0xB0, next, withC0 ? 2 : 1,
                   outermost);
        if (withC0) {
          uint8_t leadIn[3];
          MsfBytes(disc.atipLeadIn, leadIn, bcd);
          AddTocItem(answer, session.number, 0x50 | last->control, 0xC0, zeros, 0, leadIn);
        }
      }
      break;
    }
    case 3:  // PMA: the tracks written track-at-once, start and last block
      for (const DiscTrack& track : disc.tracks) {
        // Goes through all tracks and not just `closed`, so tracks of a session still open appear
        // here before any TOC shows them.
        if (!track.tao) continue;
        uint8_t start[3], stop[3];
        MsfBytes(track.start, start);
        MsfBytes(track.end - 1, stop);
        // The stop time takes the first time field and the start the second, with session 0. `end`
        // is exclusive, hence the 1 taken off above.
        AddTocItem(answer, 0, static_cast<uint8_t>(0x10 | track.control),
                   static_cast<uint8_t>(track.number), stop, 0, start);
      }
      break;
    case 4: {
      if (disc.medium != Medium::kCdr) return Fail(kSenseInvalidFieldInCdb);
      // Four header bytes and 24 of ATIP; the length field then says 26.
      answer.resize(28, 0);
      answer[4] = 0xD0;  // writing power, reference speed
      answer[5] = 0x40;  // unrestricted use
      answer[6] = 0x80;  // CD-R
      PutMsfAddress(&answer[7], disc.atipLeadIn);
      PutMsfAddress(&answer[11], disc.atipLeadOut);
      break;
    }
    default:
      return Fail(kSenseInvalidFieldInCdb);
  }
  StoreBe16(answer.data(), static_cast<uint16_t>(answer.size() - 2));
  return Reply(request, answer.data(), answer.size(), LoadBe16(cdb + 7));
}

// Checks the CDB, then the whole address range, and only then walks the blocks. A block that fails
// ends the command at its address with the bytes moved so far, so the blocks before it still reach
// the host.
Outcome DriveCore::ReadCd(ScsiRequest& request) {
  const uint8_t* cdb = request.cdb.data();
  const int expected = (cdb[1] >> 2) & 0x07;
  const auto lba = static_cast<int32_t>(LoadBe32(cdb + 2));
  const uint32_t count = LoadBe24(cdb + 6);
  const uint8_t selection = cdb[9];
  const uint8_t subChannel = cdb[10] & 0x07;
  // C2 error data is 294 bytes, or 296 with the block error bytes. The blocks below carry it as
  // zeros, so no error is ever flagged in it.
  const int c2Bytes = (selection & 0x06) == 0x02 ? 294 : (selection & 0x06) == 0x04 ? 296 : 0;
  const int subBytes = subChannel == 1 || subChannel == 4 ? 96 : subChannel == 2 ? 16 : 0;
  // Sync without the header, or the EDC without the user data, are no selection MMC allows.
  const bool legal = expected <= 5 && (selection & 0x06) != 0x06 &&
                     (subChannel == 0 || subBytes != 0) &&
                     ((selection & 0x80) == 0 || (selection & 0x20) != 0) &&
                     ((selection & 0x08) == 0 || (selection & 0x10) != 0);
  if (!legal) return Fail(kSenseInvalidFieldInCdb);
  // A length of zero is no error, but it counts only after the CDB was found legal.
  if (count == 0) return {};
  const DiscState& disc = State();
  if (lba < 0) return FailAt(kSenseLbaOutOfRange, lba);
  // Every block must lie on a recorded track; most drives check the range before sending
  // anything.
  const int64_t end = static_cast<int64_t>(lba) + count;
  // Steps from track to track, not block by block; a gap between tracks fails at its first block.
  // The sum is held in 64 bits, as a high address plus the count could pass the 32-bit range.
  for (int64_t at = lba; at < end;) {
    const DiscTrack* track = disc.TrackAt(static_cast<int32_t>(at));
    if (!track) return FailAt(faults_.pastEndSense, static_cast<int32_t>(at));
    at = track->end;
  }

  constexpr int32_t kChunk = 32;
  std::vector<uint8_t> slots(static_cast<size_t>(kChunk) * kSlotSize);
  uint32_t moved = 0;
  const bool wantsData = request.direction == DataDirection::kFromDevice && request.buffer;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t at = lba + static_cast<int32_t>(i);
    if (i % kChunk == 0) {
      const auto chunk = static_cast<int32_t>(std::min<uint32_t>(count - i, kChunk));
      // The store answers for a chunk as a whole. In a read from block 0, a damaged slot at 40 is
      // reported at 32, with blocks 0 to 31 already moved.
      if (ReadStoredSlots(at, slots.data(), chunk)) return FailAt(kSenseUnrecoveredRead, at, moved);
    }
    const uint8_t* slot = slots.data() + static_cast<size_t>(i % kChunk) * kSlotSize;
    const DiscTrack& track = *disc.TrackAt(at);
    if (at < track.first + track.headUnreadable) return FailAt(faults_.linkSense, at, moved);
    if (at >= track.end - track.tailUnreadable) return FailAt(faults_.runOutSense, at, moved);
    if (disc.Unreadable(at)) return FailAt(kSenseNoSeekComplete, at, moved);
    for (const UnreadableRange& range : faults_.unreadable) {
      // The range is half open: `unreadable 100 10` covers blocks 100 to 109.
      if (at >= range.lba && at - range.lba < range.count) return FailAt(range.sense, at, moved);
    }
    for (FlakyBlock& block : faults_.flaky) {
      if (at == block.lba && block.times > 0) {
        // Counts down in the drive's own faults, so the state lasts between commands: with `times`
        // at 2 the block fails twice and the third read gets through.
        --block.times;
        return FailAt(block.sense, at, moved);
      }
    }
    const SectorKind kind = KindOfSector(track.data, slot);
    if (!TypeMatches(expected, kind)) return FailAt(kSenseIllegalModeForTrack, at, moved);
    // Without the sync the drive hands over corrected data, which a sector with a wrong EDC
    // cannot give.
    if ((selection & 0x80) == 0 && (selection & 0x10) != 0 && !SectorIntact(kind, slot)) {
      return FailAt(kSenseLecUncorrectable, at, moved);
    }
    Range ranges[5];
    const int rangeCount = SelectRanges(kind, selection, ranges);
    // Room for the largest selection: the whole sector, the longer C2 form and the raw
    // sub-channel.
    uint8_t block[kMainSize + 296 + kSubSize];
    size_t size = 0;
    for (int r = 0; r < rangeCount; ++r) {
      const int length = ranges[r].to - ranges[r].from;
      std::memcpy(block + size, slot + ranges[r].from, static_cast<size_t>(length));
      size += static_cast<size_t>(length);
    }
    std::memset(block + size, 0, static_cast<size_t>(c2Bytes));
    size += static_cast<size_t>(c2Bytes);
    if (subChannel == 1) {
      ReadSubchannel(at, slot, block + size);
    } else if (subChannel == 2) {
      uint8_t sub[kSubSize];
      ReadSubchannel(at, slot, sub);
      // Cleared first, so the part of the 16 bytes that the Q does not fill is zero.
      std::memset(block + size, 0, 16);
      SubQFromPw(sub, block + size);
    } else if (subChannel == 4) {
      std::memset(block + size, 0, kSubSize);  // no R-W on these discs
    }
    size += static_cast<size_t>(subBytes);
    // With nothing selected the blocks are still checked as above, but no data moves and no buffer
    // is needed.
    if (size == 0) continue;
    // Tested only here, where there is data to hand over, so that faults in the block are reported
    // first.
    if (!wantsData) return {kSenseNone, std::nullopt, 0, true};
    // A buffer too small for the blocks takes what fits.
    const size_t room = request.bufferLength - moved;
    std::memcpy(request.buffer + moved, block, std::min(size, room));
    moved += static_cast<uint32_t>(std::min(size, room));
    // Also ends the read when the block just fits. Blocks beyond the buffer are not checked, so
    // their faults are not reported.
    if (size >= room) break;
  }
  return {kSenseNone, std::nullopt, moved, false};
}

}  // namespace kl::vdrive
