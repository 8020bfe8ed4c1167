#include "layout/read_ahead.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/file_io.h"

namespace kl {

SectorReadAhead::SectorReadAhead(int fd, int64_t offset, int bps, int64_t sectors, int pieceSectors)
    : fd_(fd),
      offset_(offset),
      bps_(bps),
      sectors_(sectors),
      pieceSectors_(pieceSectors),
      pieces_((sectors + pieceSectors - 1) / pieceSectors) {
  for (Slot& slot : slots_) slot.buffer = PrefaultedBuffer(static_cast<size_t>(pieceSectors) * bps);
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
  const int n = static_cast<int>(std::min<int64_t>(pieceSectors_, sectors_ - first));
  const size_t bytes = static_cast<size_t>(n) * bps_;
  const int64_t got = ReadAt(fd_, slot.buffer.data(), bytes, offset_ + first * bps_);
  slot.piece = Piece{slot.buffer.data(), n, got < 0 ? 0 : got, got < 0 ? errno : 0};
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
    const bool failed = slot.piece.error != 0;
    {
      std::lock_guard lock(mutex_);
      slot.full = true;
    }
    changed_.notify_all();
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
  if (slot.piece.error != 0) next_ = pieces_;  // nothing follows a failed read
  return slot.piece;
}

}  // namespace kl
