// The writer of a cached track-at-once track: writes the packets its reader queues with
// WRITE(12), then synchronises the recorder's cache, which ends the track, and after the last
// track of a real burn closes the session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/track_types.h"
#include "recording/cache_writer.h"
#include "recording/recording_params.h"
#include "scsi/sense_info.h"

namespace kl {

class TAO_Write : public CacheWriter {
 public:
  // `trackSize`: the sectors of this track; `progressSectors`: what earlier tracks wrote.
  TAO_Write(UiThread& ui, TStatusPage& status, TPacketList& packets, const ScsiContext& scsi,
            const RecordingParams& params, int32_t trackSize, int32_t progressSectors,
            int64_t taoTotalSectors, bool lastTrack);
  ~TAO_Write() override { WaitFor(); }

 protected:
  void WritingStarted() override;
  bool WritePacket(const TPacket& packet) override;
  std::vector<std::string> WriteFailureLines() override;
  void PacketWritten(int64_t sectorsWritten) override;
  void WritingEnded() override;

 private:
  ScsiContext scsi_;
  RecordingParams params_;
  int32_t progressSectors_;
  int64_t taoTotalSectors_;
  bool lastTrack_;
  // The running total: earlier tracks and the packets of this one written so far.
  int64_t runningTotal_;
  TSenseInfo sense_{};
};

}  // namespace kl
