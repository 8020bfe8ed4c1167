// A drive for tests of the device layer: records every request as it arrived and answers
// through a function the test supplies (by default: success, nothing moved).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "scsi/scsi_transport.h"

namespace kl::test {

struct RecordedRequest {
  uint8_t haId = 0;
  uint8_t target = 0;
  uint8_t lun = 0;
  std::vector<uint8_t> cdb;  // all 16 bytes
  uint8_t cdbLength = 0;
  DataDirection direction = DataDirection::kNone;
  uint32_t bufferLength = 0;
  std::vector<uint8_t> dataOut;  // the buffer's bytes of a to-device request
};

class FakeTransport : public ScsiTransport {
 public:
  int adapters = 1;
  std::function<void(ScsiRequest&)> answer;
  std::vector<RecordedRequest> requests;

  int HostAdapterCount() override { return adapters; }
  void Execute(ScsiRequest& request) override {
    RecordedRequest record;
    record.haId = request.haId;
    record.target = request.target;
    record.lun = request.lun;
    record.cdb.assign(request.cdb.begin(), request.cdb.end());
    record.cdbLength = request.cdbLength;
    record.direction = request.direction;
    record.bufferLength = request.bufferLength;
    if (request.direction == DataDirection::kToDevice && request.buffer) {
      record.dataOut.assign(request.buffer, request.buffer + request.bufferLength);
    }
    requests.push_back(std::move(record));
    request.status = kSrbStatusComplete;
    if (answer) answer(request);
  }
};

// Answers with `bytes` (cut to the buffer), as a drive that moved them.
inline void Reply(ScsiRequest& request, std::span<const uint8_t> bytes) {
  const size_t n = std::min<size_t>(bytes.size(), request.bufferLength);
  std::copy_n(bytes.begin(), n, request.buffer);
  request.transferred = static_cast<uint32_t>(n);
  request.status = kSrbStatusComplete;
}

// Fails with CHECK CONDITION and fixed-format sense.
inline void Fail(ScsiRequest& request, uint8_t key, uint8_t asc, uint8_t ascq) {
  request.status = kSrbStatusError;
  request.scsiStatus = 0x02;
  request.sense.fill(0);
  request.sense[0] = 0x70;
  request.sense[2] = key;
  request.sense[7] = 0x0A;
  request.sense[12] = asc;
  request.sense[13] = ascq;
}

}  // namespace kl::test
