// Track-at-once: one thread (or reader/writer pair) burns one track; the setup starts the next
// track's thread when this one has ended. The recorder makes the pregaps; the program sends only
// the track's user data, in cooked blocks, and synchronises the recorder's cache to end the track.
#pragma once

#include <cstdint>
#include <memory>

#include "formats/track_types.h"
#include "recording/cache_reader.h"
#include "recording/recording_params.h"
#include "status/status_worker.h"

namespace kl {

// Without the cache: reads each packet and writes it at once.
class TTAONoCacheThread : public StatusWorker {
 public:
  TTAONoCacheThread(const RecordingContext& context, const RecordingParams& params,
                    int32_t progressSectors, int64_t taoTotalSectors, bool lastTrack,
                    const TTrackImageData& track);
  ~TTAONoCacheThread() override { WaitFor(); }

 protected:
  void Execute() override;

 private:
  void Log(std::string_view line);

  TStatusPage& status_;
  ScsiContext scsi_;
  RecordingParams params_;
  int32_t progressSectors_;
  int64_t taoTotalSectors_;
  bool lastTrack_;
  TTrackImageData track_;
};

// With the cache: queues the packets for TAO_Write, which it starts.
class TTAOCacheThread : public CacheReader {
 public:
  TTAOCacheThread(const RecordingContext& context, const RecordingParams& params,
                  TPacketList& packets, int32_t progressSectors, int64_t taoTotalSectors,
                  bool lastTrack, const TTrackImageData& track);
  ~TTAOCacheThread() override { WaitFor(); }

 protected:
  bool ReadPackets() override;
  std::unique_ptr<WorkerThread> MakeWriter() override;

 private:
  // The reader's own failure: the lines, the error flag; it stops.
  bool TrackFailed(std::string_view line, int32_t trackNumber);

  ScsiContext scsi_;
  RecordingParams params_;
  int32_t progressSectors_;
  int64_t taoTotalSectors_;
  bool lastTrack_;
  TTrackImageData track_;
  int32_t trackSize_ = 0;
};

}  // namespace kl
