// Throughput of the sector codes on raw 2352-byte sectors: each kernel set this CPU runs, the
// public functions (which pick the fastest set per call), and the byte-at-a-time table method
// as the baseline, all in one run. After the figures a table gives every path's speed as a
// multiple of the baseline's.
//
//   sector_codes_bench [--benchmark_filter=Mode1Check]
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "formats/edc_ecc_internal.h"

namespace {

using kl::sector_codes::Kernels;
namespace codes = kl::sector_codes;

constexpr int kSectorSize = kl::kRawSectorSize;
constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// The table method: the EDC one byte per lookup in a 256-entry table; each P and Q parity byte
// one product-table lookup and one XOR per covered byte; the Q diagonals read through a
// position table. Checks work on a copy of the sector.
class TableMethod {
 public:
  // Builds all lookup tables up front, so the timed loops only read them. The exp and log tables
  // are needed only here, to work out the P and Q products.
  TableMethod() {
    for (uint32_t v = 0; v < 256; ++v) {
      uint32_t crc = v;
      // Divides low bit first. For v = 128, seven shifts bring the set bit down to 1 and the
      // eighth brings in the polynomial, so edc_[128] is the polynomial itself.
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? codes::kEdcPolynomial : 0);
      edc_[v] = crc;
    }
    uint8_t exp[255];
    uint8_t log[256] = {};
    uint8_t x = 1;
    // Lists the powers of 2 in the 256-element field and, in reverse, each value's exponent. A bit
    // shifted out of the byte is folded back with 0x1D: exp[7] is 0x80 and exp[8] is 0x1D. Zero is
    // no power of 2, so log[0] means nothing.
    for (int i = 0; i < 255; ++i) {
      exp[i] = x;
      log[x] = static_cast<uint8_t>(i);
      x = static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1D : 0));
    }
    // Wraps the Q diagonals back to the start of their 2236 bytes without a division in the timed
    // loop. The largest index EccQ uses is 86 * 25 + 88 * 42 = 5846, inside the table.
    for (int i = 0; i < 6020; ++i) qPosition_[i] = static_cast<uint32_t>(i % 2236);
    for (int t = 0; t < 2; ++t) {
      for (int n = 0; n < 43; ++n) {
        for (int v = 1; v < 256; ++v) {
          // Multiplying becomes adding exponents, modulo 255 because the powers repeat: a value
          // with log 1 and a coefficient of 254 give exp[0], which is 1. Entries for v = 0 keep
          // their initial zero, the right product, which is why the loops start at 1.
          q_[t][n][v] = exp[(log[v] + codes::kEccQCoefficients[t][n]) % 255];
        }
      }
      for (int r = 0; r < 24; ++r) {
        for (int v = 1; v < 256; ++v) {
          p_[t][r][v] = exp[(log[v] + codes::kEccPCoefficients[t][r]) % 255];
        }
      }
    }
  }

  // The remainder starts at zero and is returned without a final inversion; the callers store it
  // or compare it as four little-endian bytes.
  uint32_t Edc(const uint8_t* data, size_t size) const {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ edc_[(crc ^ data[i]) & 0xFF];
    return crc;
  }

  // Takes data from the sector's header on (offset 12), as 24 rows of 86 bytes. Column 0 covers
  // bytes 0, 86 and so on up to 1978. The first 86 parity bytes use one coefficient set, the next
  // 86 the other.
  void EccP(const uint8_t* data, uint8_t* parity) const {
    for (int c = 0; c < 86; ++c) {
      uint8_t p0 = 0;
      uint8_t p1 = 0;
      for (int r = 0; r < 24; ++r) {
        const uint8_t v = data[c + 86 * r];
        p0 ^= p_[0][r][v];
        p1 ^= p_[1][r][v];
      }
      parity[c] = p0;
      parity[86 + c] = p1;
    }
  }

  // Each of the 26 diagonals steps 88 bytes, one row and one byte pair, and b picks the byte of
  // the pair. Diagonal 0 reaches 2288 at n = 26, which wraps to 52. The 2236 bytes covered include
  // the 172 of P parity after the first 2064, so P must be in place before this runs.
  void EccQ(const uint8_t* data, uint8_t* parity) const {
    for (int j = 0; j < 26; ++j) {
      for (int b = 0; b < 2; ++b) {
        uint8_t q0 = 0;
        uint8_t q1 = 0;
        for (int n = 0; n < 43; ++n) {
          const uint8_t v = data[qPosition_[86 * j + 88 * n] + b];
          q0 ^= q_[0][n][v];
          q1 ^= q_[1][n][v];
        }
        parity[2 * j + b] = q0;
        parity[52 + 2 * j + b] = q1;
      }
    }
  }

  // Returns true when this call found an error, not when the sector is good. The log may already
  // hold entries, so its size is compared with that on entry. A failed test does not stop the
  // later ones.
  bool CheckMode1(const uint8_t* sector, int32_t n, std::vector<std::string>& log) const {
    uint8_t copy[kSectorSize];
    std::memcpy(copy, sector, kSectorSize);
    const size_t before = log.size();
    if (std::memcmp(copy, kSync, 12) != 0) Log(log, "-Sync error", n);
    if (copy[15] != 1) Log(log, "-Header error", n);
    if (Edc(copy, 2064) != LoadLe32(copy + 2064)) Log(log, "-M1 EDC error", n);
    CheckParities(copy, "-M1", n, log);
    return log.size() != before;
  }

  bool CheckMode2(const uint8_t* sector, int32_t n, std::vector<std::string>& log) const {
    uint8_t copy[kSectorSize];
    std::memcpy(copy, sector, kSectorSize);
    const size_t before = log.size();
    if (std::memcmp(copy, kSync, 12) != 0) Log(log, "-Sync error", n);
    if (copy[15] != 2) Log(log, "-Header error", n);
    // The subheader is stored twice. If the copies differ, the form bit cannot be relied on, so
    // the checks that depend on it are skipped.
    if (std::memcmp(copy + 16, copy + 20, 4) != 0) {
      Log(log, "-SubHeader error", n);
      return true;
    }
    // Bit 0x20 set marks Form 2, for which neither EDC nor parity is checked here.
    if (!(copy[18] & 0x20)) {
      if (Edc(copy + 16, 2056) != LoadLe32(copy + 2072)) Log(log, "-M2F1 EDC error", n);
      // Mode 2 parity is computed with the four header bytes as zero. The mode byte was tested
      // above, before it is wiped, and only the copy changes.
      std::memset(copy + 12, 0, 4);
      CheckParities(copy, "-M2F1", n, log);
    }
    return log.size() != before;
  }

  // Leaves the 12 sync bytes as they are. Being an XOR, a second call restores the sector.
  void Scramble(uint8_t* sector) const {
    for (int i = 0; i < codes::kScrambledSize; ++i) sector[12 + i] ^= codes::kScrambleTable[i];
  }

  // The order matters: the EDC covers the sync, header and user data, P covers the EDC and the
  // eight zero bytes after it, and Q covers P. Filling any of these later would leave the codes
  // after it wrong.
  void EncodeMode1(const uint8_t* user, int32_t lba, uint8_t* sector) const {
    WriteHeader(sector, lba, 1);
    std::memcpy(sector + 16, user, 2048);
    StoreLe32(sector + 2064, Edc(sector, 2064));
    std::memset(sector + 2068, 0, 8);
    EccP(sector + 12, sector + 2076);
    EccQ(sector + 12, sector + 2248);
  }

  // Uses only the first 2056 source bytes, the subheader and 2048 of user data; EDC and parity
  // take the place of the rest. The header is set to zero for the parity, as CheckMode2 expects,
  // and then put back.
  void EncodeMode2Form1(const uint8_t* mode2, int32_t lba, uint8_t* sector) const {
    WriteHeader(sector, lba, 2);
    std::memcpy(sector + 16, mode2, 2056);
    StoreLe32(sector + 2072, Edc(sector + 16, 2056));
    uint8_t header[4];
    std::memcpy(header, sector + 12, 4);
    std::memset(sector + 12, 0, 4);
    EccP(sector + 12, sector + 2076);
    EccQ(sector + 12, sector + 2248);
    std::memcpy(sector + 12, header, 4);
  }

  // Form 2 has no parity, so the data runs on to the EDC in the sector's last four bytes. The 2332
  // bytes are 8 of subheader and 2324 of user data.
  void EncodeMode2Form2(const uint8_t* mode2, int32_t lba, uint8_t* sector) const {
    WriteHeader(sector, lba, 2);
    std::memcpy(sector + 16, mode2, 2332);
    StoreLe32(sector + 2348, Edc(sector + 16, 2332));
  }

 private:
  static uint32_t LoadLe32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
  static void StoreLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  static void Log(std::vector<std::string>& log, const char* text, int32_t n) {
    log.push_back(std::string(text) + " detected in sector offset " + std::to_string(n));
  }
  static void WriteHeader(uint8_t* sector, int32_t lba, uint8_t mode) {
    std::memcpy(sector, kSync, 12);
    const kl::Msf msf = kl::LbaToBcdMsf(lba);
    sector[12] = msf.m;
    sector[13] = msf.s;
    sector[14] = msf.f;
    sector[15] = mode;
  }
  // Q is recomputed over the P parity stored in the sector, not over the one just computed, so a
  // damaged P byte can be reported as both a P and a Q error.
  void CheckParities(const uint8_t* copy, const char* form, int32_t n,
                     std::vector<std::string>& log) const {
    uint8_t p[172];
    EccP(copy + 12, p);
    if (std::memcmp(p, copy + 2076, 172) != 0) Log(log, (std::string(form) + " ECC_P").c_str(), n);
    uint8_t q[104];
    EccQ(copy + 12, q);
    if (std::memcmp(q, copy + 2248, 104) != 0) Log(log, (std::string(form) + " ECC_Q").c_str(), n);
  }

  std::array<uint32_t, 256> edc_{};
  std::array<uint32_t, 6020> qPosition_{};
  uint8_t q_[2][43][256] = {};
  uint8_t p_[2][24][256] = {};
};

// A working set of sectors larger than the first-level cache, as a checker streaming through a
// file buffer sees them.
constexpr int kSectorCount = 64;

struct Workload {
  std::vector<uint8_t> user;    // kSectorCount x 2048
  std::vector<uint8_t> mode2;   // kSectorCount x 2336 (Form 1 subheaders)
  std::vector<uint8_t> mode1;   // kSectorCount encoded Mode 1 sectors
  std::vector<uint8_t> form1;   // kSectorCount encoded Mode 2 Form 1 sectors
  std::vector<uint8_t> output;  // kSectorCount sectors to write into
};

// Built on the first call and kept until exit: the registered benchmarks hold references to it and
// run long after registration. The fixed seed gives every path and every run the same bytes.
const Workload& Data() {
  static const Workload data = [] {
    Workload w;
    std::mt19937 random(2352);
    w.user.resize(kSectorCount * 2048);
    w.mode2.resize(kSectorCount * 2336);
    for (auto& b : w.user) b = static_cast<uint8_t>(random());
    for (auto& b : w.mode2) b = static_cast<uint8_t>(random());
    w.mode1.resize(kSectorCount * kSectorSize);
    w.form1.resize(kSectorCount * kSectorSize);
    w.output.resize(kSectorCount * kSectorSize);
    for (int i = 0; i < kSectorCount; ++i) {
      uint8_t* subHeader = &w.mode2[i * 2336];
      // Both subheader copies are made equal and bit 0x20 is left clear, so a check of these
      // sectors goes through the EDC and parity instead of ending early or taking them for Form 2.
      subHeader[0] = subHeader[4] = 0;
      subHeader[1] = subHeader[5] = 0;
      subHeader[2] = subHeader[6] = 0x08;
      subHeader[3] = subHeader[7] = 0;
      kl::EncodeMode1Sector(&w.user[i * 2048], i, &w.mode1[i * kSectorSize]);
      kl::EncodeMode2Form1Sector(subHeader, i, &w.form1[i * kSectorSize]);
    }
    return w;
  }();
  return data;
}

// RegisterPath calls this before anything is timed, so building the tables does not count in any
// figure.
const TableMethod& Baseline() {
  static const auto table = std::make_unique<TableMethod>();
  return *table;
}

// One operation on one path: a sector index in, the work done.
template <typename Operation>
void Run(benchmark::State& state, Operation operation, int bytesPerOperation) {
  // Goes through sectors 0 to 63 and starts over, so an operation must be fit to run again on a
  // sector it has already handled.
  int i = 0;
  for (auto _ : state) {
    operation(i);
    if (++i == kSectorCount) i = 0;
  }
  // The caller states how many bytes one operation counts for, since the single codes cover less
  // than a whole sector.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytesPerOperation);
}

// Registers every operation for one path. The bodies run only after this returns, so they take the
// kernels pointer by value and refer only to the static workload and tables.
void RegisterPath(const std::string& path, const Kernels* kernels) {
  const Workload& w = Data();
  const TableMethod& table = Baseline();
  // PrintRatios relies on this name: the operation, a slash, then the path. The path is read while
  // registering, so holding it by reference is enough.
  auto add = [&path](const std::string& operation, auto body) {
    benchmark::RegisterBenchmark((operation + "/" + path).c_str(), body);
  };
  // kernels == nullptr: the table method.
  add("Mode1Check", [&w, &table, kernels](benchmark::State& state) {
    Run(
        state,
        [&](int i) {
          // A new log for each sector keeps messages from piling up over the iterations.
          std::vector<std::string> log;
          const uint8_t* sector = &w.mode1[i * kSectorSize];
          const bool failed = kernels ? codes::CheckMode1Sector(*kernels, sector, i, log)
                                      : table.CheckMode1(sector, i, log);
          benchmark::DoNotOptimize(failed);
        },
        kSectorSize);
  });
  add("Mode2Form1Check", [&w, &table, kernels](benchmark::State& state) {
    Run(
        state,
        [&](int i) {
          std::vector<std::string> log;
          const uint8_t* sector = &w.form1[i * kSectorSize];
          const bool failed = kernels ? codes::CheckMode2Sector(*kernels, sector, i, log)
                                      : table.CheckMode2(sector, i, log);
          benchmark::DoNotOptimize(failed);
        },
        kSectorSize);
  });
  add("Scramble", [&w, &table, kernels](benchmark::State& state) {
    // Scrambling works in place, so it gets its own copy and the shared sectors stay valid for the
    // checks. Every second pass unscrambles them, at the same cost.
    std::vector<uint8_t> sectors = w.mode1;
    Run(
        state,
        [&](int i) {
          uint8_t* sector = &sectors[i * kSectorSize];
          kernels ? codes::ScrambleSector(*kernels, sector) : table.Scramble(sector);
          // Tells the compiler that the memory may be read elsewhere, so that it cannot drop the
          // stores being timed.
          benchmark::ClobberMemory();
        },
        kSectorSize);
  });
  // The encoders: each source sector (of its own size) into a whole raw sector.
  using KernelEncoder = void (*)(const Kernels&, const uint8_t*, int32_t, uint8_t*);
  using TableEncoder = void (TableMethod::*)(const uint8_t*, int32_t, uint8_t*) const;
  // The source is kept by reference until the benchmark runs, so it has to be part of the static
  // workload, not a local vector. The rate counts the 2352 bytes written, not the source size,
  // which makes the three encoders comparable.
  auto addEncode = [&](const std::string& operation, const std::vector<uint8_t>& source,
                       int sourceSize, KernelEncoder viaKernels, TableEncoder viaTable) {
    add(operation,
        [&table, kernels, &source, &w, sourceSize, viaKernels, viaTable](benchmark::State& state) {
          std::vector<uint8_t> out(w.output);
          Run(
              state,
              [&](int i) {
                const uint8_t* in = &source[i * sourceSize];
                uint8_t* sector = &out[i * kSectorSize];
                kernels ? viaKernels(*kernels, in, i, sector) : (table.*viaTable)(in, i, sector);
                benchmark::ClobberMemory();
              },
              kSectorSize);
        });
  };
  addEncode("EncodeMode1", w.user, 2048, codes::EncodeMode1Sector, &TableMethod::EncodeMode1);
  addEncode("EncodeMode2Form1", w.mode2, 2336, codes::EncodeMode2Form1Sector,
            &TableMethod::EncodeMode2Form1);
  // The source still carries Form 1 subheaders. The table encoder copies them without looking at
  // the form bit, so this does not change its work.
  addEncode("EncodeMode2Form2", w.mode2, 2336, codes::EncodeMode2Form2Sector,
            &TableMethod::EncodeMode2Form2);
  // The three codes alone, each over the bytes it covers in a Mode 1 sector.
  add("Edc", [&w, &table, kernels](benchmark::State& state) {
    Run(
        state,
        [&](int i) {
          const uint8_t* sector = &w.mode1[i * kSectorSize];
          benchmark::DoNotOptimize(kernels ? kernels->edc(sector, 2064, 0)
                                           : table.Edc(sector, 2064));
        },
        2064);
  });
  add("EccP", [&w, &table, kernels](benchmark::State& state) {
    uint8_t parity[codes::kEccPSize];
    Run(
        state,
        [&](int i) {
          const uint8_t* data = &w.mode1[i * kSectorSize + 12];
          kernels ? kernels->eccP(data, parity) : table.EccP(data, parity);
          benchmark::DoNotOptimize(parity);
        },
        codes::kEccPDataSize);
  });
  add("EccQ", [&w, &table, kernels](benchmark::State& state) {
    uint8_t parity[codes::kEccQSize];
    Run(
        state,
        [&](int i) {
          // Skips the sync, as the parity starts at the header. Q also reads the P parity, which
          // the encoded sector already holds.
          const uint8_t* data = &w.mode1[i * kSectorSize + 12];
          kernels ? kernels->eccQ(data, parity) : table.EccQ(data, parity);
          benchmark::DoNotOptimize(parity);
        },
        codes::kEccQDataSize);
  });
}

// Registers the two checks and scrambling through the public functions, under the same operation
// names, so that they too are compared with the table method.
void RegisterPublic() {
  const Workload& w = Data();
  benchmark::RegisterBenchmark("Mode1Check/public", [&w](benchmark::State& state) {
    Run(
        state,
        [&](int i) {
          std::vector<std::string> log;
          benchmark::DoNotOptimize(kl::CheckMode1Sector(&w.mode1[i * kSectorSize], i, log));
        },
        kSectorSize);
  });
  benchmark::RegisterBenchmark("Mode2Form1Check/public", [&w](benchmark::State& state) {
    Run(
        state,
        [&](int i) {
          std::vector<std::string> log;
          benchmark::DoNotOptimize(kl::CheckMode2Sector(&w.form1[i * kSectorSize], i, log));
        },
        kSectorSize);
  });
  benchmark::RegisterBenchmark("Scramble/public", [&w](benchmark::State& state) {
    std::vector<uint8_t> sectors = w.mode1;
    Run(
        state,
        [&](int i) {
          kl::ScrambleSector(&sectors[i * kSectorSize]);
          benchmark::ClobberMemory();
        },
        kSectorSize);
  });
}

// Keeps each result's bytes per second so that the ratios can follow the usual output.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Prints as usual, then keeps the rate for the table at the end. Averages and other aggregates
  // are left out, as are failed runs, and a later run of the same name replaces the earlier one.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
    }
  }

  // The map is sorted by name, so the paths of one operation stand together. Each rate is divided
  // by that of the same operation's table path: 850 MB/s against 100 prints 8.50. If a filter left
  // the table path out, the ratio prints as 0.00.
  void PrintRatios() const {
    std::printf("\n%-28s %12s %10s\n", "operation/path", "MB/s", "x table");
    for (const auto& [name, rate] : rates_) {
      const std::string operation = name.substr(0, name.find('/'));
      const auto baseline = rates_.find(operation + "/table");
      const double ratio = baseline != rates_.end() ? rate / baseline->second : 0.0;
      std::printf("%-28s %12.0f %10.2f\n", name.c_str(), rate / 1e6, ratio);
    }
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  RegisterPath("table", nullptr);
  for (const Kernels* kernels : codes::AllKernels()) {
    // Running a set whose instructions the CPU lacks would end the program, so such sets are not
    // registered.
    if (kernels->supported()) RegisterPath(std::string(kernels->name), kernels);
  }
  RegisterPublic();
  benchmark::Initialize(&argc, argv);
  // Initialize takes the options it knows out of argv; anything left over is reported and ends the
  // program before a benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("fastest path on this CPU: %s\n", std::string(codes::BestKernels().name).c_str());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
