// READ TOC/PMA/ATIP: the TOC of the closed sessions in its formats, the PMA of the
// track-at-once tracks and the ATIP of a recordable disc.
#include <vector>

#include "formats/byte_order.h"
#include "vdrive/answer_fields.h"
#include "vdrive/disc_reader.h"
#include "vdrive/sense.h"

namespace kl::vdrive {

namespace {

// One 11-byte item of the full TOC (and of the PMA).
void AddTocItem(std::vector<uint8_t>& answer, int session, uint8_t adrControl, uint8_t point,
                const uint8_t msf[3], uint8_t zero, const uint8_t pmsf[3]) {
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

}  // namespace

// Each format appends its items to a 4-byte header, and the length goes in at the end, once the
// size is known. Formats 0 to 2 see closed sessions only and fail when there are none; the PMA
// format also lists track-at-once tracks of a session still open.
Outcome DiscReader::ReadToc(ScsiRequest& request) const {
  const uint8_t* cdb = request.cdb.data();
  const DiscState& disc = drive_.Disc();
  const bool msf = (cdb[1] & 0x02) != 0;
  int format = cdb[2] & 0x0F;
  // The two top bits of byte 9 count only when byte 2 asks for format 0: 0x80 there gives format
  // 2. A value of 3 is refused, or it would select the PMA.
  if (format == 0 && (cdb[9] >> 6) != 0) {
    format = cdb[9] >> 6;  // the legacy field: 1 session info, 2 full TOC
    if (format == 3) return Fail(kSenseInvalidFieldInCdb);
  }
  // A starting track for format 0 and a starting session for format 2; the other formats ignore
  // it.
  const int number = cdb[6];
  const int closedSessions = static_cast<int>(disc.sessions.size());
  std::vector<const DiscTrack*> closed;
  for (const DiscTrack& track : disc.tracks) {
    // Tracks of the open session carry a higher session number: with one session closed, those of
    // session 2 are left out.
    if (track.session <= closedSessions) closed.push_back(&track);
  }
  std::vector<uint8_t> answer(4, 0);
  switch (format) {
    case 0: {
      if (closed.empty()) return Fail(kSenseInvalidFieldInCdb);
      const int last = closed.back()->number;
      // 0xAA asks for the lead-out alone, so it is exempt from the check against the last track.
      if (number != 0xAA && number > last) return Fail(kSenseInvalidFieldInCdb);
      answer[2] = static_cast<uint8_t>(closed.front()->number);
      answer[3] = static_cast<uint8_t>(last);
      for (const DiscTrack* track : closed) {
        // Starting at track 3 of 5 gives tracks 3, 4 and 5, then the lead-out.
        if (number == 0xAA || track->number < number) continue;
        // ADR 1 goes in the high nibble and the track's control in the low one, so control 4 gives
        // 0x14.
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
      // Points at the first track of the last closed session. The result is used as it comes, so
      // every closed session must own a track.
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
      // Applies to the addresses only; the track numbers in A0 and A1 stay binary.
      const bool bcd = drive_.faults.fullTocBcd;
      for (const DiscSession& session : disc.sessions) {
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
        // Relies on the track numbers of a session running without a gap from first to last.
        for (int n = first->number; n <= last->number; ++n) {
          const DiscTrack* track = disc.FindTrack(n);
          uint8_t start[3];
          MsfBytes(track->start, start, bcd);
          AddTocItem(answer, session.number, 0x10 | track->control, static_cast<uint8_t>(n), zeros,
                     0, start);
        }
        // The items below tell a host where it may append, so a final session ends here without
        // them.
        if (session.multiSession == kMultiFinal) continue;
        // B0: where the next session's program area starts (FF:FF:FF when none may follow)
        // and the outermost lead-out; C0, on the first session of a recordable disc, the
        // start of its first lead-in.
        const bool withC0 = session.number == 1 && Recordable(disc.medium);
        uint8_t next[3] = {0xFF, 0xFF, 0xFF};
        if (session.multiSession == kMultiNext) {
          const int32_t leadOutBlocks =
              session.number == 1 ? kFirstLeadOutBlocks : kLaterLeadOutBlocks;
          // The next program area lies beyond this session's lead-out, the next lead-in and the
          // pregap of its first track. The lead-out length depends on whether this is session 1.
          MsfBytes(session.leadOut + leadOutBlocks + kLeadInBlocks + kFirstPregapBlocks, next, bcd);
        }
        uint8_t outermost[3];
        MsfBytes(disc.atipLeadOut, outermost, bcd);
        // These items carry ADR 5, hence 0x50. The zero byte holds how many of them the session
        // has: 2 when C0 follows B0, otherwise 1.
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
        if (!track.tao) continue;
        uint8_t start[3], stop[3];
        MsfBytes(track.start, start);
        MsfBytes(track.end - 1, stop);
        // PMA items carry session 0. The stop address is the last block itself, one before the
        // exclusive end; without any track-at-once track the answer is just the header.
        AddTocItem(answer, 0, static_cast<uint8_t>(0x10 | track.control),
                   static_cast<uint8_t>(track.number), stop, 0, start);
      }
      break;
    case 4: {
      if (!Recordable(disc.medium)) return Fail(kSenseInvalidFieldInCdb);
      // The answer must grow from its 4 header bytes before the stores below index into it.
      answer.resize(28, 0);
      answer[4] = 0xD0;                                        // writing power, reference speed
      answer[5] = 0x40;                                        // unrestricted use
      answer[6] = disc.medium == Medium::kCdrw ? 0xC0 : 0x80;  // disc type bit: CD-RW
      PutMsfAddress(&answer[7], disc.atipLeadIn);
      PutMsfAddress(&answer[11], disc.atipLeadOut);
      break;
    }
    default:
      return Fail(kSenseInvalidFieldInCdb);
  }
  // Leaves out the length field itself: one track in format 0 makes 4 + 8 + 8 = 20 bytes, so 18 is
  // stored.
  StoreBe16(answer.data(), static_cast<uint16_t>(answer.size() - 2));
  return Reply(request, answer.data(), answer.size(), LoadBe16(cdb + 7));
}

}  // namespace kl::vdrive
