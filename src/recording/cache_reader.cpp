#include "recording/cache_reader.h"

#include <string>
#include <utility>

namespace kl {

CacheReader::CacheReader(UiThread& ui, TStatusPage& status, TPacketList& packets)
    : StatusWorker(ui, status), status_(status), packets_(packets), fillBar_(ui, status, packets) {}

CacheReader::~CacheReader() {
  // Execute uses the members below; the writer (a member too) is joined after this thread.
  WaitFor();
}

void CacheReader::Log(std::string_view line) {
  status_.Log(std::string(kReaderLogPrefix) + std::string(line));
}

bool CacheReader::StopRequested() const {
  return status_.CancelRequested() || status_.ErrorOccurred() || WriterEnded();
}

void CacheReader::StartWriter() {
  writerEnded_->store(false);
  writerStarted_ = true;
  writer_ = MakeWriter();
  writer_->SetOnTerminate([&status = status_, ended = writerEnded_] {
    status.Log(std::string(kReaderLogPrefix) + std::string(kWriterTerminated));
    ended->store(true);
    ended->notify_all();
  });
  writer_->Start();
}

bool CacheReader::QueuePacket(std::unique_ptr<TPacket> packet) {
  if (!writerStarted_ && packets_.Count() > kCacheSlots - 1) StartWriter();
  for (;;) {
    const bool lastPass = status_.CancelRequested() || WriterEnded();
    if (packets_.Count() <= kCacheSlots - 1) break;
    // Woken as soon as the writer takes a packet; the limit brings Cancel in.
    packets_.WaitForRoom(kCachePollInterval);
    if (lastPass) return true;  // the packet is freed here
  }
  packets_.Add(std::move(packet));
  ShowCacheFill();
  return false;
}

void CacheReader::EndPair(bool stoppedEarly) {
  // Stopped neither by Cancel nor by its writer's end, the reader failed; a writer still
  // expects the sectors that will now never come and must not wait for them.
  if (stoppedEarly && !status_.CancelRequested() && !WriterEnded()) status_.SetError();
  if (!stoppedEarly && !writerStarted_) StartWriter();
  if (writerStarted_) writerEnded_->wait(false);
}

void CacheReader::Execute() {
  bool stoppedEarly = true;
  try {
    stoppedEarly = ReadPackets();
  } catch (...) {
    status_.SetError();
    EndPair(true);
    throw;
  }
  EndPair(stoppedEarly);
}

void CacheReader::ShowCacheFill() {
  // Until the writer runs, the fill moves only here: each step is shown as it is made, up to
  // the full cache. From then on both sides change it at the recorder's pace, and the window
  // shows what it can draw.
  if (!writerStarted_) {
    Synchronize(
        [this] { status_.SetBar(StatusBar::kBuffer, WriteCacheBarPercent(packets_.Count())); });
    return;
  }
  fillBar_.Changed();
}

}  // namespace kl
