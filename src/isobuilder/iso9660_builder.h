// Writes the file system tree as an ISO 9660 image: a blank system area, the primary volume
// descriptor and the set terminator, a little-endian and a big-endian path table, the
// directories, then the file data. Every sector is planned before the first byte is written.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "isobuilder/file_system_tree.h"
#include "isobuilder/iso_layout.h"
#include "isobuilder/iso_types.h"
#include "platform/worker_thread.h"

namespace kl {

class FsbStatus;

// Where the writer reports to; called on the writing thread.
class IsoBuildReporter {
 public:
  virtual ~IsoBuildReporter() = default;
  virtual void Log(std::string_view line) = 0;
  // Called only when the value changes.
  virtual void Progress(int percent) = 0;
  virtual bool CancelRequested() = 0;
};

enum class IsoBuildResult { kSucceeded, kFailed, kCancelled };

// Plans and writes the image with the trees asked for. A file image is written under a
// temporary name beside the output and takes its name only once whole, so that a file already
// there stays as it was until then; a device is written in place. A build that fails, is
// cancelled or meets an exception (which is reported, not passed on) removes what it wrote. File
// data is copied by the kernel where it can, through a buffer otherwise (always, when kernelCopy
// is false).
IsoBuildResult WriteIso9660Image(const FsNodeList& topLevel, const std::string& fileName,
                                 const std::string& volumeLabel, IsoTrees trees,
                                 const LocalDateTime& buildTime, IsoBuildReporter& reporter,
                                 bool kernelCopy = true);

// The writer on its own thread, reporting to the status window through the user-interface
// thread. It reads the tree and writes the planned values into its records, so the tree must
// stay unchanged until the thread has ended.
class TIso9660Builder : public WorkerThread {
 public:
  TIso9660Builder(UiThread& ui, FsbStatus& status, std::string fileName, const FsNodeList& topLevel,
                  std::string volumeLabel, IsoTrees trees);
  ~TIso9660Builder() override;

  // Meaningful once the thread has finished.
  IsoBuildResult Result() const { return result_.load(); }
  const std::string& FileName() const { return fileName_; }

 protected:
  void Execute() override;
  // The build failed: a line in the log, and Result() says so.
  void ExecuteFailed(std::string_view what) override;

 private:
  FsbStatus& status_;
  std::string fileName_;
  const FsNodeList& topLevel_;
  std::string volumeLabel_;
  IsoTrees trees_;
  // Written by the build's thread, read by the window's once the thread has ended.
  std::atomic<IsoBuildResult> result_{IsoBuildResult::kFailed};
};

}  // namespace kl
