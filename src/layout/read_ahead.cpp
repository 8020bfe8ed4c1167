/*
 * Reads pieces on a second thread into two alternating slots: piece i goes to slot i % 2, and Run
 * and Next both walk the indexes upwards, so they meet at the same slot without passing a number.
 * The full flag hands a slot over: Run sets it after filling, and Next clears it on the following
 * call. Only one thread may call Next, because next_ is read and changed without the lock.
 */
#include "layout/read_ahead.h"

#include <algorithm>
#include <system_error>

namespace kl {

SectorReadAhead::SectorReadAhead(const TrackDataReader& source, int64_t first, int bps,
                                 int64_t sectors, int pieceSectors)
    : source_(source),
      first_(first),
      bps_(bps),
      sectors_(sectors),
      pieceSectors_(pieceSectors),
      pieces_((sectors + pieceSectors - 1) / pieceSectors) {
  for (Slot& slot : slots_) slot.buffer = PrefaultedBuffer(static_cast<size_t>(pieceSectors) * bps);
  // A single piece leaves nothing to overlap, so Next reads it on the calling thread.
  if (pieces_ > 1) {
    try {
      reader_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // No second thread: Next reads each piece itself.
    }
  }
}

SectorReadAhead::~SectorReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (reader_.joinable()) reader_.join();
}

void SectorReadAhead::ReadPiece(int64_t index, Slot& slot) const {
  const int64_t first = index * pieceSectors_;
  // The last piece may be short: 250 sectors in pieces of 100 make 3 pieces, the last with
  // min(100, 250 - 200) = 50.
  const int n = static_cast<int>(std::min<int64_t>(pieceSectors_, sectors_ - first));
  slot.piece =
      Piece{slot.buffer.data(), n,
            source_.ReadSectors(first_ + first, n, slot.buffer.data(), static_cast<size_t>(bps_))};
}

void SectorReadAhead::Run() {
  for (int64_t index = 0; index < pieces_; ++index) {
    Slot& slot = slots_[index % 2];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !slot.full; });
      if (stop_) return;
    }
    ReadPiece(index, slot);  // the slot is the reader's until it is marked full
    const bool failed = slot.piece.error.has_value();
    {
      std::lock_guard lock(mutex_);
      slot.full = true;
    }
    changed_.notify_all();
    // No later slot gets filled, so Next must not wait again; it ensures that by moving next_ to
    // pieces_.
    if (failed) return;
  }
}

SectorReadAhead::Piece SectorReadAhead::Next() {
  if (next_ > 0) {
    {
      std::lock_guard lock(mutex_);
      slots_[(next_ - 1) % 2].full = false;
    }
    changed_.notify_all();
  }
  if (next_ >= pieces_) return Piece{};
  Slot& slot = slots_[next_ % 2];
  if (!reader_.joinable()) {
    ReadPiece(next_, slot);
  } else {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return slot.full; });
  }
  ++next_;
  if (slot.piece.error.has_value()) next_ = pieces_;  // nothing follows a failed read
  return slot.piece;
}

}  // namespace kl
