// The status window's state: the flags through which the user-interface thread and the workers
// of a long operation tell each other of a cancel, an error or a failed writer, the sectors done
// so far, and everything the window shows, put into its view on the user-interface thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status_view.h"
#include "platform/ui_thread.h"
#include "status/guarded_flag.h"

namespace kl {

inline constexpr std::string_view kStatusWindowCaption = "Kestralune - Status";
inline constexpr std::string_view kTrackProgressCaption = "Track Progress";
inline constexpr std::string_view kTotalProgressCaption = "Total Progress";
inline constexpr std::string_view kOperationPlaceholder = "[Operation]";
inline constexpr std::string_view kWriteCacheCaption = "Write Cache";
inline constexpr std::string_view kCopyToClipboardCaption = "Copy to Clipboard";

// The application title while an operation runs: prefix + total percentage + "%]".
inline constexpr std::string_view kTitleBurn = "Burn [";
inline constexpr std::string_view kTitleTest = "Test [";
inline constexpr std::string_view kTitleDebug = "Debug [";
inline constexpr std::string_view kTitleCheck = "Check [";
inline constexpr std::string_view kTitleChunk = "Chunk [";
inline constexpr std::string_view kTitleCopy = "Copy [";
inline constexpr std::string_view kTitleSuffix = "%]";

inline constexpr std::chrono::milliseconds kProgressInterval{20};

class TStatusPage {
 public:
  TStatusPage(UiThread& ui, StatusView& view, std::string applicationTitle);
  TStatusPage(const TStatusPage&) = delete;
  TStatusPage& operator=(const TStatusPage&) = delete;

  // ---- user-interface thread ----

  // The window an operation was started from: hidden while the status window shows.
  // The hook is called with false when it is to hide and true when it is to show again.
  void SetHiddenForm(std::function<void(bool visible)> hiddenForm);
  void SetOperation(std::string_view caption);
  // Told, on the user-interface thread, the sectors done so far at each progress update (the
  // command line turns them into a rate).
  void SetProgressObserver(std::function<void(int64_t sectorsDone)> observer);
  // Clears the cancel flag, the bars, the captions and the log; keeps the error flags.
  void Show();
  // The Cancel button: once per operation.
  void Cancel();
  bool CancelEnabled() const { return cancelEnabled_; }
  // The end of an operation: Cancel becomes OK and the window may close.
  void AllowClose();
  bool CloseAllowed() const { return closeAllowed_; }
  // OK or the system menu. Refused (false) while the operation still runs; otherwise restores
  // the title and the hidden window.
  bool Close();
  bool Shown() const { return shown_; }
  // Clears the error and writer-failed flags; called only while no worker runs.
  void ResetFlags();
  const std::string& ApplicationTitle() const { return title_; }
  const std::string& OperationCaption() const { return operation_; }

  // Read and written directly: before an operation, and by the one worker that runs at a time.
  int32_t ProgressSectors = 0;
  // Show the next operation without the write cache bar; cleared when the window closes.
  bool HideWriteCache = false;

  // ---- any thread ----

  bool CancelRequested() const { return cancel_.IsSet(); }
  void SetError() { error_.Set(); }
  bool ErrorOccurred() const { return error_.IsSet(); }
  void SetWriterFailed() { writerFailed_.Set(); }
  bool WriterFailed() const { return writerFailed_.IsSet(); }

  // A line for the log through a synchronous call on the user-interface thread: a worker goes
  // on only once its line is in the log.
  void Log(std::string_view line);
  // A line for the log, queued behind everything the caller posted or logged before it, so
  // that lines keep their order; the caller goes on at once. For threads that feed a drive,
  // which must never wait for the window.
  void PostLog(std::string_view line);
  // Posted from a worker, applied at once on the user-interface thread.
  void SetCaption(StatusCaption caption, std::string_view text);

  // Bars and the title are posted and coalesced: a worker never waits for the window, at most
  // one update is on its way, and it shows the latest values when it runs. Updates are posted
  // at most every kProgressInterval: a recorder at full speed changes them thousands of times
  // a second, and waking the window for each costs the writer more than the drawing. Values
  // held back go with the next update, log line or caption, or with FlushProgress. On the
  // user-interface thread they are applied at once.
  void SetBar(StatusBar bar, int percent);
  void SetTitle(std::string_view title);
  // Track bar, total bar and the title prefix + total percentage + "%]", in one call.
  void ShowProgress(int64_t trackDone, int64_t trackExpected, int64_t totalDone,
                    int64_t totalExpected, std::string_view titlePrefix);
  // The same without the track bar, for a writer whose reader shows the track's progress.
  void ShowTotalProgress(int64_t totalDone, int64_t totalExpected, std::string_view titlePrefix);
  // Posts the values held back, if any: a worker calls it before it waits for something slow
  // and when it ends (every StatusWorker does), so the window never shows less than was done.
  void FlushProgress();

 private:
  void SetTitleOnUi(std::string_view title);

  // What the next coalesced update shows; only the values set since the last one.
  struct PendingProgress {
    std::array<std::optional<int>, 3> bars;
    std::optional<std::string> title;
    std::optional<int64_t> totalDone;
  };
  // Merges the values into the pending update and posts it unless one is on its way or the
  // last one was posted less than kProgressInterval ago; on the user-interface thread applies
  // everything pending at once.
  void Update(const std::function<void(PendingProgress&)>& merge);
  void ApplyPending();

  UiThread& ui_;
  StatusView& view_;
  std::function<void(bool)> hiddenForm_;
  std::function<void(int64_t)> progressObserver_;
  std::string title_;
  std::string savedTitle_;
  std::string operation_{kOperationPlaceholder};
  bool shown_ = false;
  bool closeAllowed_ = false;
  bool cancelEnabled_ = false;

  std::mutex progressLock_;  // guards pending_, updatePosted_ and lastPosted_
  PendingProgress pending_;
  bool updatePosted_ = false;
  std::chrono::steady_clock::time_point lastPosted_;

  GuardedFlag cancel_;
  GuardedFlag error_;
  GuardedFlag writerFailed_;
};

}  // namespace kl
