// Session-at-once: the cue sheet tells the recorder every track, index and data form; then the
// user data of each pregap, track and postgap goes out as the cue sheet's data forms say. The
// recorder writes lead-in, lead-out and sub-channel itself.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "formats/track_types.h"
#include "recording/packet.h"
#include "recording/packet_source.h"
#include "recording/recording_log.h"
#include "recording/recording_params.h"
#include "recording/track_image_reader.h"
#include "status/status_page.h"

namespace kl {

// Bytes per sector the cue sheet gives the track: a data track's user data (2048 for Mode 1,
// 2336 for Mode 2, raw sources included), 2352 for audio from raw sectors, or 0 when its source
// sectors fit no data form of its mode.
int32_t SaoSectorSize(const TTrackImageData& track);
// ⌊65536 ÷ bytes per sector⌋: 32, 28 or 27.
int32_t SaoSectorsPerPacket(int32_t sectorSize);
// What a session-at-once recording sends: every track's pregap, file sectors and postgap.
int64_t SaoSectorsToSend(const std::vector<TTrackImageData>& tracks);

class SaoSource : public PacketSource {
 public:
  // The cue sheet must outlive the source; the tracks are copied. `totalSectors` is the total
  // bar's whole without the cache; with it, the bar counts what the writer is given.
  SaoSource(const RecordingContext& context, const RecordingParams& params,
            std::span<const uint8_t> cueSheet, const std::vector<TTrackImageData>& tracks,
            int64_t totalSectors, bool queued);

  ThreadPriority Priority() const override {
    return queued_ ? ThreadPriority::kNormal : params_.priority;
  }
  // Write parameters, disc and track information, the cue sheet.
  bool Prepare() override;
  SinkTotals Totals() const override {
    return {0, queued_ ? SaoSectorsToSend(tracks_) : totalSectors_};
  }
  // The tracks in order.
  SourceEnd Produce(PacketSink& sink) override;

 private:
  // `sectors` sectors from the file (when given) or zero sectors of the track's data form.
  PhaseEnd SendSectors(const TTrackImageData& track, int32_t sectors, TrackImageReader* file,
                       int32_t& trackDone, int32_t trackLength);
  // The packet's sectors of the file in the form the cue sheet gives them. True on failure.
  [[nodiscard]] bool ReadUserData(TrackImageReader& file, const TTrackImageData& track,
                                  TPacket& packet, int32_t sectorSize);

  TStatusPage& status_;
  ScsiContext scsi_;
  UiServices& boxes_;
  RecordingParams params_;
  RecordingLog log_;
  int64_t totalSectors_;
  bool queued_;
  std::span<const uint8_t> cueSheet_;
  std::vector<TTrackImageData> tracks_;
  PacketSink* sink_ = nullptr;
  int32_t trackNumber_ = 0;
  int32_t lba_ = 0;
  // Raw data sectors as read, before their user data goes into a packet.
  std::vector<uint8_t> raw_;
};

}  // namespace kl
