// The status window's state: the flags through which the user-interface thread and the workers
// of a long operation tell each other of a cancel, an error or a failed writer, the sectors done
// so far, and everything the window shows, put into its view on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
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
inline constexpr std::string_view kTitleCheck = "Check [";
inline constexpr std::string_view kTitleChunk = "Chunk [";
inline constexpr std::string_view kTitleCopy = "Copy [";
inline constexpr std::string_view kTitleSuffix = "%]";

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

  // These reach the view through a synchronous call on the user-interface thread: a worker
  // goes on only once its line is in the log.
  void Log(std::string_view line);
  void SetBar(StatusBar bar, int percent);
  void SetCaption(StatusCaption caption, std::string_view text);
  void SetTitle(std::string_view title);
  // Track bar, total bar and the title prefix + total percentage + "%]", in one call.
  void ShowProgress(int64_t trackDone, int64_t trackExpected, int64_t totalDone,
                    int64_t totalExpected, std::string_view titlePrefix);
  // The same without the track bar, for a writer whose reader shows the track's progress.
  void ShowTotalProgress(int64_t totalDone, int64_t totalExpected, std::string_view titlePrefix);

 private:
  void SetTitleOnUi(std::string_view title);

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

  GuardedFlag cancel_;
  GuardedFlag error_;
  GuardedFlag writerFailed_;
};

}  // namespace kl
