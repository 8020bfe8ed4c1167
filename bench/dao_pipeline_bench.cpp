// Throughput of the disc-at-once sector pipeline on one core: reading a track's image (kept in
// the page cache, as a second burn of the same image finds it), completing each sector (sync,
// header, and for a 2048-byte image the EDC and ECC), the P-Q block, scrambling, building the
// packets the recorder is sent. The figure is MB/s of 2352-byte sectors sent, and its multiple
// of what a 52x recorder takes (7.8 MB/s); the goal is at least 100x. Rates are over wall time
// ("MB" is MB/s, "x52" the multiple).
//
//   dao_pipeline_bench [--benchmark_filter=Mode1From2048]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/calculations.h"
#include "formats/track_types.h"
#include "recording/dao_packets.h"
#include "recording/packet.h"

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

// One pass over the track as the builder makes it: a packet allocated per 27 sectors and
// handed on (here: dropped, as the writer frees it).
void Pipeline(benchmark::State& state, kl::TrackMode mode, int bytesPerSector) {
  const ImageFile image(bytesPerSector);
  const kl::TTrackImageData track = Track(mode, bytesPerSector, image.Path());
  for (auto _ : state) {
    kl::DaoTrackPackets packets(track, 1, true);
    if (packets.Open()) {
      state.SkipWithError("cannot open the image");
      return;
    }
    for (int32_t first = 0; first < kSectors; first += kl::kDaoSectorsPerPacket) {
      auto packet = std::make_unique<kl::TPacket>();
      packet->Lba = first;
      packet->SectorCount = std::min(kl::kDaoSectorsPerPacket, kSectors - first);
      packet->ByteCount = packet->SectorCount * kl::kDaoBlockSize;
      if (packets.Fill(*packet)) {
        state.SkipWithError("cannot read the image");
        return;
      }
      benchmark::DoNotOptimize(packet->Data.data());
      benchmark::ClobberMemory();
    }
  }
  const double sent = static_cast<double>(state.iterations()) * kSectors * kl::kRawSectorSize;
  state.SetBytesProcessed(static_cast<int64_t>(sent));
  state.counters["MB"] = benchmark::Counter(sent / 1e6, benchmark::Counter::kIsRate);
  state.counters["x52"] = benchmark::Counter(sent / kRecorder52x, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(Pipeline, Mode1From2048, kl::TrackMode::kMode1, kl::kMode1UserSize)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Pipeline, Mode2From2336, kl::TrackMode::kMode2, kl::kMode2SectorSize)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Pipeline, Mode1From2352, kl::TrackMode::kMode1, kl::kRawSectorSize)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Pipeline, AudioFrom2352, kl::TrackMode::kAudio, kl::kRawSectorSize)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
