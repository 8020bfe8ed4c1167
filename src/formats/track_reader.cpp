/*
 * Turns a track record into one or two open file pieces and serves stored sectors from them by
 * number. Open has to succeed before ReadSectors is called, because it sets the sector size, the
 * swap flag and the lead count that every read relies on. A request is split where the lead piece
 * ends, each part goes through ReadPiece, and the sample swap runs last over the joined output.
 * Reads pass explicit file offsets and change no member. An empty optional means success
 * throughout.
 */
#include "formats/track_reader.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "formats/calculations.h"

namespace kl {

namespace {

UniqueFd OpenForReading(const std::string& name) {
  return UniqueFd(open(name.c_str(), O_RDONLY | O_CLOEXEC));
}

// The reason comes from errno, so call this straight after the failed open, before another call
// can overwrite it.
TrackReadError OpenFailure(const std::string& name) {
  return TrackReadError{name, 0, ErrnoText()};
}

}  // namespace

std::string TrackReadErrorText(const TrackReadError& error) {
  return "Unable to read " + error.fileName + " at byte " + std::to_string(error.offset) + ": " +
         error.reason;
}

std::string TrackOpenErrorText(const TrackReadError& error) {
  return "Unable to open " + error.fileName + ": " + error.reason;
}

std::optional<TrackReadError> TrackDataReader::Open(const TTrackImageData& track) {
  bps_ = track.SourceBPS;
  if (bps_ < 1) return TrackReadError{track.FileName, 0, "the track has no sector size"};
  // The swap flag counts for audio tracks only; on a data track it is ignored, since exchanging
  // bytes there would ruin the sectors.
  swap_ = track.SwapBytes && track.Mode == TrackMode::kAudio;
  totalSectors_ = std::max<int64_t>(track.SizeInSectors, 0);
  if (!track.Lead.FileName.empty() && track.Lead.Bytes > 0) {
    lead_.fileName = track.Lead.FileName;
    lead_.offset = track.Lead.Offset;
    lead_.bytes = track.Lead.Bytes;
    lead_.fd = OpenForReading(lead_.fileName);
    if (!lead_.fd.IsOpen()) return OpenFailure(lead_.fileName);
    // Rounded up, so that a part-filled last sector still belongs to the lead: 5000 bytes in
    // sectors of 2352 give (5000 + 2351) / 2352 = 3. The minimum stops a long lead from claiming
    // more sectors than the track stores.
    leadSectors_ = std::min(totalSectors_, (lead_.bytes + bps_ - 1) / bps_);
  }
  own_.fileName = track.FileName;
  own_.offset = track.StartOffset;
  own_.bytes = std::max<int64_t>(track.SizeInBytes, 0);
  own_.fd = OpenForReading(own_.fileName);
  if (!own_.fd.IsOpen()) return OpenFailure(own_.fileName);
  // Read once from front to back: the kernel's read-ahead keeps up with any recorder.
  (void)posix_fadvise(own_.fd.Fd(), own_.offset, 0, POSIX_FADV_SEQUENTIAL);
  return std::nullopt;
}

std::optional<TrackReadError> TrackDataReader::ReadSectors(int64_t first, int count, uint8_t* out,
                                                           size_t stride) const {
  return ReadSectors(first, count, out, stride, static_cast<size_t>(bps_));
}

std::optional<TrackReadError> TrackDataReader::ReadSectors(int64_t first, int count, uint8_t* out,
                                                           size_t stride, size_t keep) const {
  keep = std::min(keep, static_cast<size_t>(bps_));
  int done = 0;
  if (first < leadSectors_) {
    const int n = static_cast<int>(std::min<int64_t>(count, leadSectors_ - first));
    if (auto error = ReadPiece(lead_, first, n, out, stride, keep)) return error;
    done = n;
  }
  if (done < count) {
    // Sectors of the own piece count from its own start. With 3 lead sectors, a read of 4 from
    // sector 1 takes lead sectors 1 and 2, then own sectors from 1 + 2 - 3 = 0 on.
    const int64_t sector = first + done - leadSectors_;
    if (auto error = ReadPiece(own_, sector, count - done, out + done * stride, stride, keep)) {
      return error;
    }
  }
  // Only the kept bytes are in `out`, so the swap is limited to `keep`. Silence is all zeros and
  // passes through unchanged.
  if (swap_) SwapAudioSamples(out, count, static_cast<int>(keep), stride);
  return std::nullopt;
}

std::optional<TrackReadError> TrackDataReader::ReadPiece(const Piece& piece, int64_t sector,
                                                         int count, uint8_t* out, size_t stride,
                                                         size_t keep) const {
  const auto bps = static_cast<size_t>(bps_);
  const int64_t start = sector * bps_;
  // For 3 sectors of 2352 from sector 1 of a 5000-byte piece, start is 2352 and held is 2648: one
  // full sector, 296 bytes of the next, then zeros. A start past the piece's end clamps to 0 and
  // gives silence alone.
  const int64_t offset = piece.offset + start;
  // What the piece holds of the sectors asked for; the rest is silence.
  const int64_t held = std::clamp<int64_t>(piece.bytes - start, 0, int64_t{count} * bps_);
  const auto ended = [&](int64_t got) {
    return TrackReadError{piece.fileName, offset,
                          "the file ends " + std::to_string(got) + " bytes further on"};
  };

  // Whole sectors back to back: one read straight into place, as most readers ask.
  if (stride == bps && keep == bps) {
    const int64_t got = ReadAt(piece.fd.Fd(), out, static_cast<size_t>(held), offset);
    if (got < 0) return TrackReadError{piece.fileName, offset, ErrnoText()};
    // Fewer bytes than the record promises is an error, not silence; only what lies beyond `held`
    // may be zeroed.
    if (got < held) return ended(got);
    std::memset(out + held, 0, static_cast<size_t>(count) * bps - static_cast<size_t>(held));
    return std::nullopt;
  }

  // Each sector to its own place, the bytes past `keep` (sub-channel after raw sectors) read
  // into a sink: still one system call for the whole run.
  uint8_t sink[kRawWithSubSize];
  std::vector<struct iovec> parts;
  parts.reserve(static_cast<size_t>(count) * 2);
  for (int k = 0; k < count; ++k) {
    const int64_t from = int64_t{k} * bps_;
    // With sectors of 2448, keep 2352 and held 2500, the first sector takes all 2448 bytes, 96 of
    // them into the sink. The second has 52 left, which are kept, and its other 2300 are zeroed.
    const auto take = static_cast<size_t>(std::clamp<int64_t>(held - from, 0, bps_));
    const size_t kept = std::min(take, keep);
    uint8_t* at = out + static_cast<size_t>(k) * stride;
    if (kept < keep) std::memset(at + kept, 0, keep - kept);
    if (kept > 0) parts.push_back({at, kept});
    if (take > kept) parts.push_back({sink, take - kept});
  }
  // preadv may stop short (a signal); only the end of the file ends the reading.
  int64_t got = 0;
  size_t part = 0;
  while (got < held) {
    errno = 0;
    // One call accepts at most IOV_MAX parts; a longer list is finished by further passes of the
    // loop.
    const ssize_t n =
        preadv(piece.fd.Fd(), parts.data() + part,
               static_cast<int>(std::min<size_t>(parts.size() - part, IOV_MAX)), offset + got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return TrackReadError{piece.fileName, offset, ErrnoText()};
    if (n == 0) return ended(got);
    got += n;
    size_t left = static_cast<size_t>(n);
    // Drops the parts already filled and trims the one cut short. After 2400 bytes into parts of
    // 2352 and 96, the first is done and the second resumes 48 bytes in with 48 to go.
    while (part < parts.size() && left >= parts[part].iov_len) {
      left -= parts[part].iov_len;
      ++part;
    }
    if (left > 0) {
      parts[part].iov_base = static_cast<uint8_t*>(parts[part].iov_base) + left;
      parts[part].iov_len -= left;
    }
  }
  return std::nullopt;
}

void SwapAudioSamples(uint8_t* out, int count, int bps, size_t stride) {
  // Rounded down to an even count, so that the inner loop, which touches b + 1, stays inside the
  // range. Bytes past the raw sector keep their order.
  const int bytes = std::min(bps, kRawSectorSize) & ~1;
  for (int k = 0; k < count; ++k) {
    uint8_t* sector = out + static_cast<size_t>(k) * stride;
    for (int b = 0; b < bytes; b += 2) std::swap(sector[b], sector[b + 1]);
  }
}

}  // namespace kl
