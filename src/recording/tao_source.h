// Track-at-once, one track: the recorder makes the pregaps; the source sends only the track's
// user data, in cooked blocks, after telling the recorder the track's write parameters when the
// mode changes. The recording setup chains one recording thread a track.
#pragma once

#include <cstdint>

#include "formats/track_types.h"
#include "recording/packet_source.h"
#include "recording/recording_log.h"
#include "recording/recording_params.h"
#include "recording/tao_packets.h"
#include "status/status_page.h"

namespace kl {

class TaoSource : public PacketSource {
 public:
  // `progressSectors`: what earlier tracks wrote; `taoTotalSectors`: the whole recording's.
  TaoSource(const RecordingContext& context, const RecordingParams& params, int32_t progressSectors,
            int64_t taoTotalSectors, const TTrackImageData& track, bool queued);

  // Reading for the cache runs far ahead of the recorder: it yields to everything else.
  ThreadPriority Priority() const override {
    return queued_ ? ThreadPriority::kLowest : params_.priority;
  }
  // The track's number, the write parameters when the mode changes, where the recorder takes
  // the track, the size lines.
  bool Prepare() override;
  SinkTotals Totals() const override { return {progressSectors_, taoTotalSectors_}; }
  SourceEnd Produce(PacketSink& sink) override;
  // Without the cache a failed track is told after the recorder's cache is synchronised.
  void Finished(SourceEnd end) override;

 private:
  // The source's own failure: its line, and with the cache at once the track's.
  SourceEnd TrackFailed(std::string_view line);

  TStatusPage& status_;
  ScsiContext scsi_;
  UiServices& boxes_;
  RecordingParams params_;
  RecordingLog log_;
  int32_t progressSectors_;
  int64_t taoTotalSectors_;
  bool queued_;
  TTrackImageData track_;
  TaoTrackSource file_;
  int32_t trackNumber_ = 0;
  int32_t startLba_ = 0;
};

}  // namespace kl
