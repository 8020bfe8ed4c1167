// Throughput of the disc-at-once sector pipeline on one core: reading a track's image (kept in
// the page cache, as a second burn of the same image finds it), completing each sector (sync,
// header, and for a 2048-byte image the EDC and ECC), the P-Q block, scrambling, building the
// packets the recorder is sent. The figure is MB/s of 2352-byte sectors sent, and its multiple
// of what a 52x recorder takes (7.8 MB/s); the goal is at least 100x. Rates are over wall time
// ("MB" is MB/s, "x52" the multiple).
//
// The Queued runs send the same packets through the software write cache to a writer thread
// that drops them (a recorder with no limit of its own): what the cache's handing over costs,
// and how often it ran full ("full", the writer was the slow side) or empty ("empty", the
// writer waited for packets), per pass.
//
//   dao_pipeline_bench [--benchmark_filter=Mode1From2048]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formats/calculations.h"
#include "formats/track_types.h"
#include "recording/dao_packets.h"
#include "recording/packet.h"
#include "recording/packet_queue.h"

namespace {

constexpr int32_t kSectors = 8192;  // 16 MB of a 2048-byte image, 19 MB sent
constexpr double kRecorder52x = 7.8e6;

// An image file of kSectors sectors, read once so that the page cache holds it; removed at exit.
class ImageFile {
 public:
  explicit ImageFile(int bytesPerSector) {
    path_ = (std::filesystem::temp_directory_path() /
             ("kl-dao-bench-" + std::to_string(getpid()) + "-" + std::to_string(bytesPerSector)))
                .string();
    std::vector<char> bytes(static_cast<size_t>(kSectors) * bytesPerSector);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + (i >> 11));
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    std::ifstream(path_, std::ios::binary).read(bytes.data(), static_cast<long>(bytes.size()));
  }
  ~ImageFile() { std::filesystem::remove(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

kl::TTrackImageData Track(kl::TrackMode mode, int bytesPerSector, const std::string& file) {
  kl::TTrackImageData track;
  track.Mode = mode;
  track.SourceBPS = bytesPerSector;
  track.FileName = file;
  track.SizeInSectors = kSectors;
  track.SizeInBytes = kSectors * bytesPerSector;
  track.EndOffset = track.SizeInBytes;
  track.IndexCount = 1;
  track.Indexes[0] = {1, 0, kSectors};
  return track;
}

// How the built packets leave the builder.
enum class Handover { kDropped, kQueued };

// Takes the packets off the cache until the builder closes it, as the writer thread does.
void DropQueued(kl::PacketQueue& queue) {
  while (queue.Front()) queue.Pop();
}

// One pass over the track as the builder makes it: a packet allocated per 27 sectors and
// handed on (dropped, as the writer frees it, or queued for a writer thread).
void Pipeline(benchmark::State& state, kl::TrackMode mode, int bytesPerSector, Handover handover) {
  const ImageFile image(bytesPerSector);
  const kl::TTrackImageData track = Track(mode, bytesPerSector, image.Path());
  kl::QueueWaits waits;
  for (auto _ : state) {
    kl::DaoTrackPackets packets(track, 1, true);
    if (packets.Open()) {
      state.SkipWithError("cannot open the image");
      return;
    }
    kl::PacketQueue queue;
    std::thread writer;
    if (handover == Handover::kQueued) writer = std::thread(DropQueued, std::ref(queue));
    bool failed = false;
    for (int32_t first = 0; first < kSectors; first += kl::kDaoSectorsPerPacket) {
      auto packet = std::make_unique<kl::TPacket>();
      packet->Lba = first;
      packet->SectorCount = std::min(kl::kDaoSectorsPerPacket, kSectors - first);
      packet->ByteCount = packet->SectorCount * kl::kDaoBlockSize;
      if (packets.Fill(*packet)) {
        failed = true;
        break;
      }
      benchmark::DoNotOptimize(packet->Data.data());
      benchmark::ClobberMemory();
      if (handover == Handover::kQueued && queue.Push(std::move(packet)) != kl::QueueClose::kOpen) {
        failed = true;
        break;
      }
    }
    queue.CloseReading(failed ? kl::QueueClose::kFailed : kl::QueueClose::kComplete);
    if (writer.joinable()) writer.join();
    if (failed) {
      state.SkipWithError("cannot read the image");
      return;
    }
    waits.full += queue.Waits().full;
    waits.empty += queue.Waits().empty;
  }
  const double sent = static_cast<double>(state.iterations()) * kSectors * kl::kRawSectorSize;
  state.SetBytesProcessed(static_cast<int64_t>(sent));
  state.counters["MB"] = benchmark::Counter(sent / 1e6, benchmark::Counter::kIsRate);
  state.counters["x52"] = benchmark::Counter(sent / kRecorder52x, benchmark::Counter::kIsRate);
  if (handover == Handover::kQueued) {
    state.counters["full"] =
        benchmark::Counter(static_cast<double>(waits.full), benchmark::Counter::kAvgIterations);
    state.counters["empty"] =
        benchmark::Counter(static_cast<double>(waits.empty), benchmark::Counter::kAvgIterations);
  }
}

}  // namespace

BENCHMARK_CAPTURE(Pipeline, Mode1From2048, kl::TrackMode::kMode1, kl::kMode1UserSize,
                  Handover::kDropped)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Pipeline, Mode1From2048Queued, kl::TrackMode::kMode1, kl::kMode1UserSize,
                  Handover::kQueued)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Pipeline, Mode2From2336, kl::TrackMode::kMode2, kl::kMode2SectorSize,
                  Handover::kDropped)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Pipeline, Mode2From2336Queued, kl::TrackMode::kMode2, kl::kMode2SectorSize,
                  Handover::kQueued)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Pipeline, Mode1From2352, kl::TrackMode::kMode1, kl::kRawSectorSize,
                  Handover::kDropped)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Pipeline, Mode1From2352Queued, kl::TrackMode::kMode1, kl::kRawSectorSize,
                  Handover::kQueued)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Pipeline, AudioFrom2352, kl::TrackMode::kAudio, kl::kRawSectorSize,
                  Handover::kDropped)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Pipeline, AudioFrom2352Queued, kl::TrackMode::kAudio, kl::kRawSectorSize,
                  Handover::kQueued)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
