// The bin chunker: each selected track of the layout into a file of its own, data tracks as
// ".iso" (2048 bytes of user data a sector, what ISO tools open) or ".bin" (whole raw sectors,
// or Mode 2 from its subheader on), audio tracks as ".wav" or ".pcm". One worker thread per
// track, one after another, reporting into the status window. Sectors are copied or cut; a
// 2336-byte Mode 2 sector made raw gets sync and header, nothing else is computed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/mode2_files.h"
#include "formats/track_reader.h"
#include "formats/track_types.h"
#include "layout/visual_cue_layout.h"
#include "status/row_chain.h"
#include "status/status_worker.h"

namespace kl {

class UiServices;

// Sectors of one read: about a megabyte, which stays in the cache between the read, the cut
// and the write.
inline constexpr int kChunkReadSectors = 4 * 110;
// Sectors between two progress updates (and cancel checks).
inline constexpr int kChunkBlockSectors = 4 * kChunkReadSectors;

struct ChunkerOptions {
  bool mode1Cooked = true;  // Mode 1 as 2048 bytes per sector, else 2352
  // Mode 2 as its Form 1 user data (an ISO; a track with Form 2 sectors is refused), from its
  // subheader on, or raw.
  Mode2FileForm mode2 = Mode2FileForm::kRaw;
  bool audioWav = true;  // audio as ".wav", else ".pcm"
};

// "BASEFOLDER/BASE T01 Mode1 2048.iso": the base name's file part up to its first ".".
std::string ChunkOutputName(const std::string& baseName, int trackNumber, std::string_view mode,
                            int outputBps, const std::string& extension);

// ".iso" for 2048 bytes of user data a sector, ".bin" for any other data sectors; ".wav" or
// ".pcm" for audio.
std::string ChunkExtension(TrackMode mode, int outputBps, bool audioWav);

// Converts one track in its own thread. firstLba is where the track's first image sector lies
// on the disc the layout burns: the address a 2336-byte sector made raw carries.
class TrackChunker : public StatusWorker {
 public:
  TrackChunker(UiThread& ui, TStatusPage& status, UiServices& services,
               const TTrackImageData& track, int32_t progressSectors, int64_t grandTotal,
               std::string baseName, const ChunkerOptions& options, int trackNumber,
               int32_t firstLba);
  ~TrackChunker() override;

 protected:
  void Execute() override;

 private:
  enum class Outcome { kComplete, kCancelled, kFailed };
  // What becomes of each source sector.
  enum class Conversion {
    kCut,        // its outputBps bytes from `skip` on
    kForm1Data,  // a Mode 2 sector's 2048 bytes of Form 1 user data, its form counted
    kWrap,       // a 2336-byte Mode 2 sector behind sync and header
  };
  struct CopyPlan {
    int64_t outputStart;  // 44 behind a WAV header, else 0
    int outputBps;
    int skip;  // bytes dropped at the start of each source sector
    Conversion conversion;
  };
  void ConvertTrack();
  // The sectors from the source into the output, whole or cut, through a buffer small enough
  // to stay in the cache. (The kernel's file-to-file copy was measured slower here whenever the
  // offsets are not page-aligned, and a BIN's track offsets rarely are.)
  Outcome CopyThroughBuffer(const TrackDataReader& source, int outputFd, const CopyPlan& plan,
                            const std::string& name);
  // After a block of sectors: counts, progress, cancel. Returns true when cancelled.
  bool BlockDone(int count);

  TStatusPage& status_;
  UiServices& services_;
  const TTrackImageData track_;
  const int64_t grandTotal_;
  const std::string baseName_;
  const ChunkerOptions options_;
  const int trackNumber_;
  const int32_t firstLba_;
  int64_t done_;
  int64_t converted_ = 0;
  int64_t written_ = 0;
  int64_t form2Sectors_ = 0;
  std::vector<uint8_t> wrapped_;
};

// The extraction options dialog's logic: options, the rows, and the chain of chunkers.
class BinChunker {
 public:
  BinChunker(UiThread& ui, TStatusPage& status, UiServices& services);
  BinChunker(const BinChunker&) = delete;
  BinChunker& operator=(const BinChunker&) = delete;

  // Keeps the last choice for the next use.
  ChunkerOptions Options;

  // What the layout hands over before the dialog shows.
  void SetInputs(std::function<void(bool visible)> hiddenForm, const std::vector<LayoutRow>& rows,
                 int64_t grandTotal);
  // OK: asks for the base file name; false when the user cancelled (the dialog stays open).
  bool OKButtonClick();
  // The extraction itself, once the base name is known.
  void StartExtraction(const std::string& baseName);
  bool Running() const { return chain_.Running(); }

 private:
  void Finish();

  UiThread& ui_;
  TStatusPage& status_;
  UiServices& services_;
  std::function<void(bool)> hiddenForm_;
  std::vector<LayoutRow> rows_;
  int64_t grandTotal_ = 0;
  std::vector<int32_t> addresses_;  // of each row's first image sector on the disc
  std::string baseName_;
  // Destroyed first: a running chunker is waited for while the rest of the dialog is whole.
  RowChain chain_;
};

}  // namespace kl
