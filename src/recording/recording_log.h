// The log of one recording thread: every line with the thread's prefix, queued for the window
// in order so that a thread feeding the recorder never waits for the user-interface thread; and
// the one place that says how a failed write is told.
#pragma once

#include <string>
#include <string_view>

#include "scsi/sense_info.h"
#include "status/status_page.h"

namespace kl {

// The thread that builds the packets (and, without the cache, writes them) and the writer
// thread of the cache.
inline constexpr std::string_view kReaderLogPrefix = "Thread1: ";
inline constexpr std::string_view kWriterLogPrefix = "Thread2: ";
// Logged by the writer's end handler with the reader's prefix.
inline constexpr std::string_view kWriterTerminated = "Thread 2 has terminated";
// The first line of most failed writes, followed by the packet's Lba.
inline constexpr std::string_view kWriteErrorAtSector = "Write Error @ Sector ";

class RecordingLog {
 public:
  RecordingLog(TStatusPage& status, std::string_view prefix) : status_(status), prefix_(prefix) {}

  void operator()(std::string_view line) const {
    status_.PostLog(std::string(prefix_) + std::string(line));
  }
  // A failed write, flush or close: the writer's first line, then what the recorder's sense data
  // says, and that the recorder was reset where it says so.
  void WriteFailure(std::string_view firstLine, const TSenseInfo& sense) const;

 private:
  TStatusPage& status_;
  std::string_view prefix_;
};

}  // namespace kl
