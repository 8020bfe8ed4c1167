// The writer threads of the three recording methods, as the recording setup starts them. Each
// is returned not started: the setup gives it its end handler and then starts it. With a cache
// (not null) the thread returned is the method's reader, which starts its own writer; without,
// one thread builds and writes each packet. The tables and the track list are the setup's and
// stay unchanged while the recording runs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "formats/track_types.h"
#include "platform/worker_thread.h"
#include "recording/packet_list.h"
#include "recording/recording_params.h"

namespace kl {

// Disc-at-once: TDAOCacheThread (with DAO_Write) or TDAONoCacheThread.
std::unique_ptr<WorkerThread> MakeDaoThread(const RecordingContext& context,
                                            const RecordingParams& params,
                                            std::span<const uint8_t> leadInToc,
                                            const std::vector<TTrackImageData>& tracks,
                                            int64_t totalSectors, TPacketList* cache);

// Session-at-once: TSAOCacheThread (with DAO_Write) or TSAONoCacheThread.
std::unique_ptr<WorkerThread> MakeSaoThread(const RecordingContext& context,
                                            const RecordingParams& params,
                                            std::span<const uint8_t> cueSheet,
                                            const std::vector<TTrackImageData>& tracks,
                                            int64_t totalSectors, TPacketList* cache);

// Track-at-once, one track: TTAOCacheThread (with TAO_Write) or TTAONoCacheThread.
// `progressSectors` is what earlier tracks wrote; the thread leaves its own running total in
// the status page's ProgressSectors.
std::unique_ptr<WorkerThread> MakeTaoThread(const RecordingContext& context,
                                            const RecordingParams& params, int32_t progressSectors,
                                            int64_t taoTotalSectors, bool lastTrack,
                                            const TTrackImageData& track, TPacketList* cache);

}  // namespace kl
