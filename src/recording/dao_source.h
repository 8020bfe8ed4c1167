// Disc-at-once: the write parameters and the disc's lead-in address, then every sector of the
// disc as the recorder takes it raw with its P-Q block: the lead-in, each track's generated
// pregap, the track, the lead-out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "formats/track_types.h"
#include "recording/packet.h"
#include "recording/packet_source.h"
#include "recording/recording_log.h"
#include "recording/recording_params.h"

namespace kl {

class DaoSource : public PacketSource {
 public:
  // The table of contents must outlive the source; the tracks are copied.
  DaoSource(const RecordingContext& context, const RecordingParams& params,
            std::span<const uint8_t> leadInToc, const std::vector<TTrackImageData>& tracks,
            bool queued);

  ThreadPriority Priority() const override { return params_.priority; }
  // Checks the tracks, sets the write parameters, finds the lead-in.
  bool Prepare() override;
  SinkTotals Totals() const override { return {0, writerTotal_}; }
  // Complete only when every sector up to the lead-out's last was handed on.
  SourceEnd Produce(PacketSink& sink) override;

 private:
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
  RecordingLog log_;
  std::span<const uint8_t> leadInToc_;
  std::vector<TTrackImageData> tracks_;
  bool cached_;
  int32_t trackCount_ = 0;
  // The current track's record.
  TTrackImageData track_;
  PacketSink* sink_ = nullptr;
  int32_t leadInStart_ = 0;
  int64_t writerTotal_ = 0;
  // The next sector's address.
  int32_t lba_ = 0;
  // Sectors of the current phase (a pregap and its track count as one).
  int64_t phaseSectors_ = 0;
};

}  // namespace kl
