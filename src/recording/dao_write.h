// Writing the packets of a raw recording (disc-at-once, and session-at-once, whose cue sheet
// tells the recorder the rest) with WRITE(10), one command a packet, and synchronising the
// recorder's cache at the end, then asking the drive whether the disc is complete. In Debug
// mode nothing is written: the cache's writer logs each packet instead, sector by sector with its
// P-Q block when it carries 2368-byte sectors; without the cache session-at-once logs one line a
// packet and disc-at-once none.
#pragma once

#include <cstdint>
#include <string>

#include "recording/packet_writer.h"
#include "recording/recording_params.h"

namespace kl {

class TStatusPage;

// "(-11634) 01 00 01 [00 00 00] 00 [01 00 00] a1 4e 00 00 00 00": a sector's address and its
// P-Q block, the two times in brackets.
std::string DaoPQBlockLine(int32_t lba, const uint8_t* block);

class DaoPacketWriter : public PacketWriter {
 public:
  // The boxes its commands owe the user go to `boxes`; a flush that fails, or a disc that is
  // not complete after it, sets the error flag of `status`.
  DaoPacketWriter(TStatusPage& status, const ScsiContext& scsi, UiServices& boxes,
                  const RecordingParams& params, RecordingMethod method, bool queued)
      : status_(status),
        scsi_(scsi),
        boxes_(boxes),
        params_(params),
        method_(method),
        queued_(queued) {}

  ThreadPriority WriterPriority() const override { return ThreadPriority::kNormal; }
  void Begin(const RecordingLog& log, int64_t expected) override;
  bool Write(const TPacket& packet, int64_t before, int waiting, const RecordingLog& log,
             TSenseInfo& sense) override;
  std::string FailureLine(const TPacket& packet) const override;
  void End(const RecordingLog& log, int64_t written) override;

 private:
  void LogPacket(const TPacket& packet, int64_t before, int waiting, const RecordingLog& log);

  TStatusPage& status_;
  ScsiContext scsi_;
  UiServices& boxes_;
  RecordingParams params_;
  RecordingMethod method_;
  bool queued_;
};

}  // namespace kl
