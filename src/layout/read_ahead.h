// Reads a run of a track's sectors one piece ahead of its consumer, on another thread, so that
// reading a piece and writing the one before it overlap on two cores. Two buffers take turns:
// the consumer owns a piece until it asks for the next one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "formats/track_reader.h"
#include "platform/prefaulted_buffer.h"

namespace kl {

class SectorReadAhead {
 public:
  struct Piece {
    uint8_t* data = nullptr;
    int sectors = 0;                      // sectors asked for, each of the track's SourceBPS bytes
    std::optional<TrackReadError> error;  // a failed read; nothing follows it
  };

  // `sectors` sectors of `bps` bytes from the track's stored sector `first` on, in pieces of
  // `pieceSectors`. `source` must stay open while this object lives.
  SectorReadAhead(const TrackDataReader& source, int64_t first, int bps, int64_t sectors,
                  int pieceSectors);
  ~SectorReadAhead();
  SectorReadAhead(const SectorReadAhead&) = delete;
  SectorReadAhead& operator=(const SectorReadAhead&) = delete;

  // The next piece (sectors 0 when the run is over). Gives the previous piece's buffer back.
  Piece Next();

 private:
  struct Slot {
    PrefaultedBuffer buffer;
    Piece piece;
    bool full = false;
  };
  void Run();
  void ReadPiece(int64_t index, Slot& slot) const;

  const TrackDataReader& source_;
  int64_t first_;
  int bps_;
  int64_t sectors_;
  int pieceSectors_;
  int64_t pieces_;
  int64_t next_ = 0;  // consumer: the piece Next hands out
  Slot slots_[2];
  // Guards the slots' full flags and stop_; changed_ wakes the reader or the consumer.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::thread reader_;  // not started when no thread could be had: Next reads itself
};

}  // namespace kl
