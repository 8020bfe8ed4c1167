// The two builders of a disc-at-once recording. TDAONoCacheThread builds each packet and writes
// it at once; TDAOCacheThread builds the same packets and queues them for its DAO_Write. Both
// report with the prefix "Thread1: ".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "recording/cache_reader.h"
#include "recording/dao_phases.h"
#include "scsi/sense_info.h"
#include "status/status_worker.h"

namespace kl {

// Sends each packet from the thread that built it, so no packet list is involved. DaoPhases is a
// private base: its hooks are there for the phases, not for users of the thread.
class TDAONoCacheThread : public StatusWorker, private DaoPhases {
 public:
  TDAONoCacheThread(const RecordingContext& context, const RecordingParams& params,
                    std::span<const uint8_t> leadInToc, const std::vector<TTrackImageData>& tracks);
  // Waits here and not just in a base, because the running thread calls this class's overrides and
  // uses sense_, which are gone once this destructor has finished.
  ~TDAONoCacheThread() override { WaitFor(); }

 protected:
  void Execute() override;

 private:
  void DaoLog(std::string_view line) override;
  void DaoSynchronize(std::function<void()> fn) override { Synchronize(std::move(fn)); }
  bool DaoStopRequested() override;
  PacketEnd DaoSend(std::unique_ptr<TPacket> packet, int64_t phaseDone,
                    int64_t phaseLength) override;

  // Filled by the write in DaoSend and read there for the log lines when that write fails.
  TSenseInfo sense_;
};

class TDAOCacheThread : public CacheReader, private DaoPhases {
 public:
  TDAOCacheThread(const RecordingContext& context, const RecordingParams& params,
                  std::span<const uint8_t> leadInToc, const std::vector<TTrackImageData>& tracks,
                  TPacketList& cache);
  // Has to wait at this level for the same reason as the direct thread: the phases call overrides
  // that belong to this class.
  ~TDAOCacheThread() override { WaitFor(); }

 protected:
  bool ReadPackets() override;
  std::unique_ptr<WorkerThread> MakeWriter() override;

 private:
  void DaoLog(std::string_view line) override { Log(line); }
  void DaoSynchronize(std::function<void()> fn) override { Synchronize(std::move(fn)); }
  bool DaoStopRequested() override { return StopRequested(); }
  PacketEnd DaoSend(std::unique_ptr<TPacket> packet, int64_t phaseDone,
                    int64_t phaseLength) override;
};

}  // namespace kl
