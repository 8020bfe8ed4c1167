// Image verification: every raw data sector of the selected tracks through the sector checks,
// one worker thread per track, one after another, reporting into the status window.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/track_reader.h"
#include "formats/track_types.h"
#include "layout/visual_cue_layout.h"
#include "platform/prefaulted_buffer.h"
#include "status/row_chain.h"
#include "status/status_worker.h"

namespace kl {

// One read: as many whole sectors as fit in 258,720 bytes (110 of 2352 bytes), which stay in a
// core's cache while they are checked.
inline constexpr int kCheckReadBytes = 258720;
// Sectors of one block: the share a core takes at a time, and the step of progress updates and
// cancel checks.
inline constexpr int kCheckBlockSectors = 32 * 110;
// Blocks the other core may run ahead of the ones logged.
inline constexpr int kCheckBlocksAhead = 8;

// Checks one track in its own thread.
class TrackChecker : public StatusWorker {
 public:
  TrackChecker(UiThread& ui, TStatusPage& status, const TTrackImageData& track,
               int32_t progressSectors, int64_t grandTotal, int trackNumber);
  ~TrackChecker() override;

 protected:
  void Execute() override;

 private:
  // What one block's check found. The two cores write theirs at the same time: each on a cache
  // line of its own.
  struct alignas(64) BlockResult {
    std::vector<std::string> lines;
    bool fault = false;
    std::optional<TrackReadError> readError;  // a failed read
    // Set (release) by the core that checked the block once the fields above are final; the
    // logging thread reads them only after seeing it (acquire).
    std::atomic<bool> done{false};
  };
  void CheckTrack();
  // Reads and checks `count` sectors from `firstSector` on, through `buffer`.
  void CheckRange(const TrackDataReader& source, int64_t firstSector, int count,
                  PrefaultedBuffer& buffer, BlockResult& out) const;

  TStatusPage& status_;
  const TTrackImageData track_;
  const int64_t grandTotal_;
  const int trackNumber_;
  int64_t done_;
};

// Walks the selected rows, starting each row's checker from the previous one's end handler.
class TTrackScanner {
 public:
  TTrackScanner(UiThread& ui, TStatusPage& status);
  TTrackScanner(const TTrackScanner&) = delete;
  TTrackScanner& operator=(const TTrackScanner&) = delete;

  // `hiddenForm` is the window to hide while the status window shows.
  void ScanTracks(std::function<void(bool visible)> hiddenForm, const std::vector<LayoutRow>& rows,
                  int64_t grandTotal);
  // True from ScanTracks until its last checker has ended.
  bool Running() const { return chain_.Running(); }

 private:
  void Finish();

  UiThread& ui_;
  TStatusPage& status_;
  std::vector<LayoutRow> rows_;
  int64_t grandTotal_ = 0;
  // Destroyed first: a running checker is waited for while the rest of the scanner is whole.
  RowChain chain_;
};

}  // namespace kl
