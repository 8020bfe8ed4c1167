// What a recording method sends, built packet by packet into a sink: disc-at-once's lead-in,
// pregaps, tracks and lead-out; session-at-once's cue sheet and the user data of its tracks;
// one track-at-once track. A source knows whether its sink is the cache only for its texts
// ("Writing" or "Buffering").
#pragma once

#include "platform/thread_priority.h"
#include "recording/packet_sink.h"

namespace kl {

class PacketSource {
 public:
  virtual ~PacketSource() = default;

  // The thread's priority while it builds packets.
  virtual ThreadPriority Priority() const = 0;
  // The first lines and what the recorder is told before the first packet. True = failed: its
  // line is logged and the error flag set, nothing was sent, and the thread ends at once.
  [[nodiscard]] virtual bool Prepare() = 0;
  // Known once prepared.
  virtual SinkTotals Totals() const = 0;
  virtual SourceEnd Produce(PacketSink& sink) = 0;
  // After the sink has finished: the source's last lines.
  virtual void Finished(SourceEnd /*end*/) {}
};

}  // namespace kl
