// Writing the packets of one track-at-once track with WRITE(10) (many CD recorders do not know
// WRITE(12)), then synchronising the recorder's cache, which ends the track, and asking the
// drive whether the track is recorded; after the last track of a real burn closing the session
// and asking whether the disc is complete. The status page's ProgressSectors is left at the
// running total, from which the next track counts on.
#pragma once

#include <cstdint>
#include <optional>

#include "recording/packet_writer.h"
#include "recording/recording_params.h"
#include "status/status_page.h"

namespace kl {

class TaoPacketWriter : public PacketWriter {
 public:
  // `progressSectors`: what earlier tracks wrote.
  // The boxes its commands owe the user go to `boxes`.
  TaoPacketWriter(TStatusPage& status, const ScsiContext& scsi, UiServices& boxes,
                  const RecordingParams& params, int32_t progressSectors, bool lastTrack,
                  bool queued)
      : status_(status),
        scsi_(scsi),
        boxes_(boxes),
        params_(params),
        progressSectors_(progressSectors),
        lastTrack_(lastTrack),
        queued_(queued) {}

  ThreadPriority WriterPriority() const override { return params_.priority; }
  void Begin(const RecordingLog& log, int64_t expected) override;
  bool Write(const TPacket& packet, int64_t before, int waiting, const RecordingLog& log,
             TSenseInfo& sense) override;
  void End(const RecordingLog& log, int64_t written) override;

 private:
  // True when the drive does not report the track recorded.
  [[nodiscard]] bool Confirm(const RecordingLog& log);
  // True when the session could not be closed, or the disc is not complete after it.
  [[nodiscard]] bool CloseSession(const RecordingLog& log);

  TStatusPage& status_;
  ScsiContext scsi_;
  UiServices& boxes_;
  RecordingParams params_;
  int32_t progressSectors_;
  bool lastTrack_;
  bool queued_;
  // Where the track's first packet went: its INDEX 01.
  std::optional<int32_t> firstLba_;
};

}  // namespace kl
