// READ DISC INFORMATION and READ TRACK INFORMATION: the state of the disc and of each track,
// and of the track an open disc may take next.
#include <algorithm>
#include <cstring>

#include "formats/byte_order.h"
#include "scsi/drive_pages.h"
#include "vdrive/answer_fields.h"
#include "vdrive/disc_reader.h"
#include "vdrive/sense.h"

namespace kl::vdrive {

namespace {

constexpr int kDiscInformationSize = 34;
constexpr int kTrackInformationSize = 36;

}  // namespace

Outcome DiscReader::ReadDiscInformation(ScsiRequest& request) const {
  const uint8_t* cdb = request.cdb.data();
  if ((cdb[1] & 0x07) != 0) return Fail(kSenseInvalidFieldInCdb);
  const DiscState& disc = drive_.Disc();
  uint8_t data[kDiscInformationSize] = {};
  // The length field does not count its own two bytes, so it holds 32 for the 34-byte answer.
  StoreBe16(data, kDiscInformationSize - 2);
  const bool closed = disc.Closed();
  const int closedSessions = static_cast<int>(disc.sessions.size());
  uint8_t state = DiscStatusByte(SessionState::kEmpty, DiscStatus::kBlank);
  // Tested before closed, so a spoilt disc is reported as damaged whatever its sessions say.
  if (disc.spoilt) {
    state = DiscStatusByte(SessionState::kDamaged, DiscStatus::kComplete);  // no further writing
  } else if (closed) {
    state = DiscStatusByte(SessionState::kComplete, DiscStatus::kComplete);
  } else if (!disc.Blank()) {
    // An open disc with no track in its open session reports that session as empty, though the
    // disc itself is incomplete.
    state =
        DiscStatusByte(disc.OpenTrackCount() > 0 ? SessionState::kIncomplete : SessionState::kEmpty,
                       DiscStatus::kIncomplete);
  }
  data[2] = static_cast<uint8_t>((disc.medium == Medium::kCdrw ? 0x10 : 0x00) | state);  // erasable
  const int nextTrack = disc.tracks.empty() ? 1 : disc.tracks.back().number + 1;
  int sessions = closedSessions + 1;
  // While the disc is open, the last session is the open one and its last track is the one still
  // to be written. With session 1 closed on tracks 1 to 3 and nothing after it, this gives 2
  // sessions and tracks 4 to 4; with tracks 4 and 5 already in session 2, it gives tracks 4 to 6.
  int firstInLast = disc.OpenTrackCount() > 0 ? disc.FirstTrackOf(disc.OpenSession()) : nextTrack;
  int lastInLast = nextTrack;
  if (closed) {
    // A disc can count as closed without a recorded session; it then reports one session holding
    // track 1.
    sessions = std::max(closedSessions, 1);
    firstInLast = closedSessions > 0 ? disc.FirstTrackOf(closedSessions) : 1;
    lastInLast = closedSessions > 0 ? disc.LastTrackOf(closedSessions) : 1;
  }
  data[3] = static_cast<uint8_t>(disc.tracks.empty() ? 1 : disc.tracks.front().number);
  data[4] = static_cast<uint8_t>(sessions);
  data[5] = static_cast<uint8_t>(firstInLast);
  data[6] = static_cast<uint8_t>(lastInLast);
  data[7] = Recordable(disc.medium) ? 0x20 : 0x00;  // unrestricted use
  data[8] = disc.sessions.empty() ? 0xFF : disc.sessions.front().format;
  if (closed) {
    // Bytes 16 to 23 hold the next lead-in start and the last possible lead-out; all ones say that
    // a closed disc has neither.
    std::memset(data + 16, 0xFF, 8);
  } else {
    PutMsfAddress(data + 16, disc.NextLeadInStart());
    PutMsfAddress(data + 20, disc.atipLeadOut);
  }
  return Reply(request, data, sizeof data, LoadBe16(cdb + 7));
}

// Describes the track that does not exist yet: its number follows the last recorded one, and its
// addresses come from the caller's WritableTrack.
std::vector<uint8_t> DiscReader::InvisibleTrackInformation(const WritableTrack& writable) const {
  const DiscState& disc = drive_.Disc();
  std::vector<uint8_t> data(kTrackInformationSize, 0);
  StoreBe16(data.data(), kTrackInformationSize - 2);
  const int number = disc.tracks.empty() ? 1 : disc.tracks.back().number + 1;
  data[2] = static_cast<uint8_t>(number);
  data[3] = static_cast<uint8_t>(disc.OpenSession());
  data[5] = drive_.write.TrackMode();
  data[6] = 0x4F;  // blank, data mode unknown
  data[7] = 0x01;  // next writable address valid
  StoreBe32(&data[8], static_cast<uint32_t>(writable.start));
  StoreBe32(&data[12], static_cast<uint32_t>(writable.next));
  // Clamped, because a start beyond the lead-out would turn into a huge unsigned block count.
  const int32_t free = std::max(disc.atipLeadOut - writable.start, 0);
  StoreBe32(&data[16], static_cast<uint32_t>(free));
  StoreBe32(&data[24], static_cast<uint32_t>(free));
  data[32] = static_cast<uint8_t>(number >> 8);
  return data;
}

// The CDB names a track by address, track number or session. Each case ends with a recorded track,
// with the invisible track of an open disc, or with neither, which is an invalid field.
Outcome DiscReader::ReadTrackInformation(ScsiRequest& request,
                                         const WritableTrack& writable) const {
  if (drive_.faults.trackInfoFailure) return Fail(*drive_.faults.trackInfoFailure);
  const uint8_t* cdb = request.cdb.data();
  const DiscState& disc = drive_.Disc();
  const uint32_t number = LoadBe32(cdb + 2);
  const bool open = !disc.Closed();
  const int nextTrack = disc.tracks.empty() ? 1 : disc.tracks.back().number + 1;
  const DiscTrack* track = nullptr;
  bool invisible = false;
  switch (cdb[1] & 0x03) {
    case 0: {  // logical block address
      const auto lba = static_cast<int32_t>(number);
      track = disc.TrackAt(lba);
      const int32_t unwritten = disc.tracks.empty() ? kFirstSlotLba : disc.tracks.back().end;
      // An address on no track belongs to the invisible track if it lies from the end of the last
      // track up to, but not including, the lead-out limit.
      invisible = !track && open && lba >= unwritten && lba < disc.atipLeadOut;
      break;
    }
    case 1:  // track number
      // The range is checked before the cast, so a large 32-bit number never reaches FindTrack as
      // a negative one.
      track = number <= 99 ? disc.FindTrack(static_cast<int>(number)) : nullptr;
      invisible = !track && open &&
                  (number == kInvisibleTrack || number == static_cast<uint32_t>(nextTrack));
      break;
    case 2:  // session number
      if (number >= 1 && number <= disc.sessions.size()) {
        track = disc.FindTrack(disc.FirstTrackOf(static_cast<int>(number)));
      } else if (open && number == static_cast<uint32_t>(disc.OpenSession())) {
        // The open session may have no track yet; the lookup then finds nothing and the invisible
        // track answers for it.
        track = disc.FindTrack(disc.FirstTrackOf(disc.OpenSession()));
        invisible = !track;
      }
      break;
    default:
      break;
  }
  if (invisible) {
    const std::vector<uint8_t> data = InvisibleTrackInformation(writable);
    return Reply(request, data.data(), data.size(), LoadBe16(cdb + 7));
  }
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
  // The end is exclusive, and run-out blocks at the tail do not count as recorded. With start 0,
  // end 1000 and 2 unreadable blocks, the size is 1000 and the last recorded address 997, the last
  // one ReadCd does not refuse as run-out.
  StoreBe32(data + 28, static_cast<uint32_t>(track->end - 1 - track->tailUnreadable));
  return Reply(request, data, sizeof data, LoadBe16(cdb + 7));
}

}  // namespace kl::vdrive
