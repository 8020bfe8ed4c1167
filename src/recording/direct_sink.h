// The sink of a recording without the software cache: each packet goes to the recorder at once,
// on the thread that built it, which shows the progress after each write.
#pragma once

#include <string_view>

#include "recording/packet_sink.h"
#include "recording/packet_writer.h"
#include "recording/recording_log.h"
#include "status/status_page.h"

namespace kl {

class DirectSink : public PacketSink {
 public:
  // The writer must outlive the sink.
  DirectSink(TStatusPage& status, PacketWriter& writer, std::string_view titlePrefix)
      : status_(status), writer_(writer), log_(status, kReaderLogPrefix), title_(titlePrefix) {}

  void Begin(SinkTotals totals) override { totals_ = totals; }
  bool StopRequested() const override { return status_.CancelRequested(); }
  SinkResult Put(std::unique_ptr<TPacket> packet, int64_t partDone, int64_t partLength) override;
  void Finish(SourceEnd /*end*/) override {
    // The window shows where the writing ended before the recorder's flush, which takes a while.
    status_.FlushProgress();
    writer_.End(log_, totals_.before + written_);
  }

 private:
  TStatusPage& status_;
  PacketWriter& writer_;
  RecordingLog log_;
  std::string_view title_;
  SinkTotals totals_;
  int64_t written_ = 0;
};

}  // namespace kl
