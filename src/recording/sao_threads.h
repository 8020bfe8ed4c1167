// Session-at-once: the cue sheet tells the recorder every track, index and data form; then the
// user data of each pregap, track and postgap goes out as the cue sheet's data forms say. The
// recorder writes lead-in, lead-out and sub-channel itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "formats/track_types.h"
#include "recording/cache_reader.h"
#include "recording/packet.h"
#include "recording/recording_params.h"
#include "recording/track_image_reader.h"
#include "status/status_worker.h"

namespace kl {

// Bytes per sector the cue sheet gives the track (its source's; 2352 for raw sectors with
// sub-channel after them), or 0 when its source sectors fit no data form of its mode.
int32_t SaoSectorSize(const TTrackImageData& track);
// ⌊65536 ÷ bytes per sector⌋: 32, 28 or 27.
int32_t SaoSectorsPerPacket(int32_t sectorSize);
// What a session-at-once recording sends: every track's pregap, file sectors and postgap.
int64_t SaoSectorsToSend(const std::vector<TTrackImageData>& tracks);

// The steps both threads take; what becomes of each packet (written at once or queued) is
// theirs.
class SaoSession {
 public:
  virtual ~SaoSession() = default;

 protected:
  enum class PhaseEnd { kDone, kStopped, kFailed };

  SaoSession(const RecordingContext& context, const RecordingParams& params,
             std::span<const uint8_t> cueSheet, const std::vector<TTrackImageData>& tracks,
             int64_t totalSectors);

  // Write parameters, disc and track information, the cue sheet. True on failure, with its line
  // logged and the error flag set.
  bool PrepareSession(std::string_view executingLine);
  // The tracks in order; true when it stopped before the end (a failure has been logged and the
  // error flag set).
  bool SendTracks(std::string_view captionPrefix);

  // Sends or queues the packet; may take it. kFailed only after its lines are logged.
  // `trackDone` of `trackLength` sectors of the track are done with this packet.
  virtual PhaseEnd Deliver(std::unique_ptr<TPacket>& packet, int32_t trackDone,
                           int32_t trackLength) = 0;
  virtual bool StopBeforePacket() = 0;
  virtual bool StopAfterTrack() = 0;
  virtual void CopyOnUi(const std::function<void()>& copy) = 0;

  void Log(std::string_view line);

  TStatusPage& status_;
  ScsiContext scsi_;
  RecordingParams params_;
  int64_t totalSectors_;

 private:
  // `sectors` sectors from the file (when given) or zero sectors of the track's data form.
  PhaseEnd SendSectors(const TTrackImageData& track, int32_t sectors, TrackImageReader* file,
                       int32_t& trackDone, int32_t trackLength);

  std::span<const uint8_t> cueSheet_;
  const std::vector<TTrackImageData>& tracks_;
  int32_t trackNumber_ = 0;
  int32_t lba_ = 0;
  std::unique_ptr<TPacket> packet_;
};

class TSAONoCacheThread : public StatusWorker, private SaoSession {
 public:
  TSAONoCacheThread(const RecordingContext& context, const RecordingParams& params,
                    std::span<const uint8_t> cueSheet, const std::vector<TTrackImageData>& tracks,
                    int64_t totalSectors);
  ~TSAONoCacheThread() override { WaitFor(); }

 protected:
  void Execute() override;

 private:
  PhaseEnd Deliver(std::unique_ptr<TPacket>& packet, int32_t trackDone,
                   int32_t trackLength) override;
  bool StopBeforePacket() override { return status_.CancelRequested(); }
  bool StopAfterTrack() override { return status_.CancelRequested(); }
  void CopyOnUi(const std::function<void()>& copy) override { Synchronize(copy); }

  int64_t written_ = 0;
};

class TSAOCacheThread : public CacheReader, private SaoSession {
 public:
  TSAOCacheThread(const RecordingContext& context, const RecordingParams& params,
                  TPacketList& packets, std::span<const uint8_t> cueSheet,
                  const std::vector<TTrackImageData>& tracks, int64_t totalSectors);
  ~TSAOCacheThread() override { WaitFor(); }

 protected:
  bool ReadPackets() override;
  std::unique_ptr<WorkerThread> MakeWriter() override;

 private:
  PhaseEnd Deliver(std::unique_ptr<TPacket>& packet, int32_t trackDone,
                   int32_t trackLength) override;
  bool StopBeforePacket() override { return StopRequested(); }
  bool StopAfterTrack() override { return Status().CancelRequested() || Status().WriterFailed(); }
  void CopyOnUi(const std::function<void()>& copy) override { Synchronize(copy); }

  // What the writer is to write: exactly what is queued, so that it never waits for more.
  int64_t writerTotal_;
};

}  // namespace kl
