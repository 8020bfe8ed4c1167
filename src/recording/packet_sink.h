// Where a recording's packets go. A packet source hands each packet it builds to one sink: the
// direct sink writes it to the recorder at once, on the source's own thread; the queued sink
// puts it into the software write cache, whose writer thread it owns and starts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "recording/packet.h"

namespace kl {

// How a source's packets ended.
enum class SourceEnd {
  kComplete,  // every packet was handed on
  kStopped,   // Cancel, or the sink said stop
  kFailed,    // a failure of the source's own or of a write; its lines are logged
};

enum class SinkResult { kTaken, kStopped, kFailed };

// How one run of a source's packets (the lead-in, a pregap, a track) ended.
enum class PhaseEnd { kDone, kStopped, kFailed };
// The end a sink's answer puts to the run; nothing when it took the packet and the run goes on.
constexpr std::optional<PhaseEnd> PhaseEndAfter(SinkResult put) {
  switch (put) {
    case SinkResult::kTaken:
      break;
    case SinkResult::kStopped:
      return PhaseEnd::kStopped;
    case SinkResult::kFailed:
      return PhaseEnd::kFailed;
  }
  return std::nullopt;
}

// The total bar's counts: the sectors written before this recording thread (track-at-once's
// earlier tracks) and the sectors of the whole recording.
struct SinkTotals {
  int64_t before = 0;
  int64_t expected = 0;
};

class PacketSink {
 public:
  virtual ~PacketSink() = default;

  // Once, after the source has prepared the recorder and before its first packet.
  virtual void Begin(SinkTotals totals) = 0;
  // Asked before each packet is built: whether the source is to stop.
  [[nodiscard]] virtual bool StopRequested() const = 0;
  // Takes the packet. `partDone` of the `partLength` sectors of the part it belongs to (the
  // lead-in, a track with its pregap) are done with it. kFailed only after a failed write,
  // whose lines are logged; kStopped when the packet is dropped because the writing stopped.
  [[nodiscard]] virtual SinkResult Put(std::unique_ptr<TPacket> packet, int64_t partDone,
                                       int64_t partLength) = 0;
  // After the source's last packet or its stop; returns once nothing more is written.
  virtual void Finish(SourceEnd end) = 0;
};

}  // namespace kl
