// What the two disc-at-once builders share: the thread body up to the lead-out and its four
// phases (lead-in, a track's pregap, the track, lead-out). The builder without the cache writes
// each packet as it is built, the reader of a cached recording queues it; they differ only in
// the hooks below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "formats/track_types.h"
#include "recording/packet.h"
#include "recording/recording_params.h"

namespace kl {

class DaoPhases {
 public:
  virtual ~DaoPhases() = default;
  DaoPhases(const DaoPhases&) = delete;
  DaoPhases& operator=(const DaoPhases&) = delete;

 protected:
  enum class PacketEnd { kSent, kStopped, kFailed };

  DaoPhases(const RecordingContext& context, const RecordingParams& params,
            std::span<const uint8_t> leadInToc, const std::vector<TTrackImageData>& tracks,
            bool cached);

  // Write parameters, disc information, lead-in, tracks and lead-out. False when the thread
  // ended before anything was sent (a refusal or a failed query); it then ends at once.
  bool RunPhases();

  // A line with the thread's prefix.
  virtual void DaoLog(std::string_view line) = 0;
  virtual void DaoSynchronize(std::function<void()> fn) = 0;
  // Asked before each packet is built: whether the current phase is to end here.
  virtual bool DaoStopRequested() = 0;
  // Hands a built packet on. phaseDone counts the phase's sectors with this packet's.
  virtual PacketEnd DaoSend(std::unique_ptr<TPacket> packet, int64_t phaseDone,
                            int64_t phaseLength) = 0;

  const RecordingContext& Context() const { return context_; }
  const RecordingParams& Params() const { return params_; }
  int64_t WriterTotal() const { return writerTotal_; }
  // Whether every sector up to the lead-out's last was handed on.
  bool LeadOutQueued() const { return leadOutDone_; }

 private:
  enum class PhaseEnd { kDone, kStopped, kFailed };

  // Refuses, before anything is sent, tracks whose image sectors do not fit their mode.
  bool CheckTracks(const std::vector<TTrackImageData>& tracks);
  PhaseEnd LeadInPhase();
  PhaseEnd PregapPhase(int32_t number);
  PhaseEnd TrackPhase(int32_t number, bool pMarking);
  PhaseEnd LeadOutPhase();
  // Builds and hands on `sectors` sectors in packets of up to 27; fill returns true when a
  // packet cannot be completed (the phase then fails without sending it).
  PhaseEnd EmitPackets(int32_t sectors, int64_t phaseLength,
                       const std::function<bool(TPacket&, int32_t firstSector)>& fill);
  void SetTrackCaption(std::string_view writing, std::string_view buffering,
                       std::string_view suffix);
  void Fail(std::string_view line);

  RecordingContext context_;
  RecordingParams params_;
  std::span<const uint8_t> leadInToc_;
  const std::vector<TTrackImageData>& tracks_;
  bool cached_;
  int32_t trackCount_ = 0;
  // The current track's record, copied on the user-interface thread.
  TTrackImageData track_;
  int32_t leadInStart_ = 0;
  int64_t writerTotal_ = 0;
  // The next sector's address.
  int32_t lba_ = 0;
  // Sectors of the current phase (a pregap and its track count as one).
  int64_t phaseSectors_ = 0;
  bool leadOutDone_ = false;
};

}  // namespace kl
