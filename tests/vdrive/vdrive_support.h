// Talking to an emulated drive the way the host does: raw CDBs through the adapter, with a few
// builders for the CDBs and parameter lists the tests send over and over.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "formats/byte_order.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "vdrive/disc_folder.h"
#include "vdrive/emulated_adapter.h"
#include "vdrive/sense.h"

namespace kl {
// GoogleTest finds this through argument-dependent lookup, so it has to stand in kl beside
// TSenseInfo; failed sense comparisons then print as text instead of raw bytes.
inline std::ostream& operator<<(std::ostream& out, const TSenseInfo& sense) {
  return out << vdrive::SenseText(sense);
}
}  // namespace kl

namespace kl::test {

// Good() looks at the adapter's status alone. The sense and information fields keep their zeros
// unless the command ended in CHECK CONDITION.
struct Answer {
  uint8_t status = 0;
  TSenseInfo sense;
  int32_t information = 0;
  bool informationValid = false;
  uint32_t transferred = 0;
  std::vector<uint8_t> data;  // data-in answers, `transferred` bytes
  bool Good() const { return status == kSrbStatusComplete; }
};

using Cdb = std::vector<uint8_t>;

inline Answer Execute(ScsiTransport& transport, const Cdb& cdb, DataDirection direction,
                      std::vector<uint8_t>& buffer, uint8_t target = 0) {
  ScsiRequest request;
  request.target = target;
  request.cdbLength = static_cast<uint8_t>(cdb.size());
  std::copy(cdb.begin(), cdb.end(), request.cdb.begin());
  request.direction = direction;
  // An empty buffer goes down as a null pointer with length 0, which is how None() sends commands
  // without data.
  request.buffer = buffer.empty() ? nullptr : buffer.data();
  request.bufferLength = static_cast<uint32_t>(buffer.size());
  transport.Execute(request);
  Answer answer;
  answer.status = request.status;
  answer.transferred = request.transferred;
  // 0x02 is CHECK CONDITION. The sense is read in fixed format: key in the low four bits of byte
  // 2, ASC and ASCQ in bytes 12 and 13.
  if (request.scsiStatus == 0x02) {
    answer.sense = {static_cast<uint8_t>(request.sense[2] & 0x0F), request.sense[12],
                    request.sense[13]};
    // The top bit of byte 0 says whether bytes 3-6 mean anything; they are copied either way, so
    // check informationValid where that matters.
    answer.informationValid = (request.sense[0] & 0x80) != 0;
    answer.information = static_cast<int32_t>(LoadBe32(&request.sense[3]));
  }
  if (direction == DataDirection::kFromDevice) {
    // Cut to what arrived, also after an error: a read of 27 blocks from 290 that stops at 300
    // leaves 10 * 2352 bytes.
    answer.data.assign(buffer.begin(), buffer.begin() + request.transferred);
  }
  return answer;
}

// Big-endian. at() checks the last of the four bytes and throws if the CDB is too short; with at =
// 2 it checks byte 5 and fills bytes 2-5.
inline void Put32(Cdb& cdb, size_t at, uint32_t value) {
  StoreBe32(&cdb.at(at + 3) - 3, value);
}

inline Cdb ModeSense(uint8_t pageControlAndCode, uint16_t allocation = 255) {
  return {0x5A,
          0,
          pageControlAndCode,
          0,
          0,
          0,
          0,
          static_cast<uint8_t>(allocation >> 8),
          static_cast<uint8_t>(allocation),
          0};
}
// The allocation length is fixed at 0x0400, 1024 bytes. byte9 can carry the format in its top two
// bits instead: 0x80 there asks for format 2.
inline Cdb ReadToc(uint8_t format, bool msf = false, uint8_t number = 0, uint8_t byte9 = 0) {
  return {0x43, static_cast<uint8_t>(msf ? 2 : 0), format, 0, 0, 0, number, 0x04, 0x00, byte9};
}
inline Cdb ReadCd(int32_t lba, uint32_t count, uint8_t fields, uint8_t sub = 0, uint8_t type = 0) {
  Cdb cdb = {0xBE,
             static_cast<uint8_t>(type << 2),
             0,
             0,
             0,
             0,
             static_cast<uint8_t>(count >> 16),
             static_cast<uint8_t>(count >> 8),
             static_cast<uint8_t>(count),
             fields,
             sub,
             0};
  // A negative address goes out in two's complement: -150 becomes FF FF FF 6A.
  Put32(cdb, 2, static_cast<uint32_t>(lba));
  return cdb;
}
inline Cdb Write10(int32_t lba, uint16_t count) {
  Cdb cdb = {0x2A, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count),
             0};
  Put32(cdb, 2, static_cast<uint32_t>(lba));
  return cdb;
}
inline Cdb TrackInfo(uint32_t number, uint8_t addressType = 1) {
  Cdb cdb = {0x52, addressType, 0, 0, 0, 0, 0, 0, 100, 0};
  Put32(cdb, 2, number);
  return cdb;
}
inline const Cdb kDiscInfo = {0x51, 0, 0, 0, 0, 0, 0, 0, 100, 0};
inline const Cdb kSyncCache = {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline const Cdb kCloseSession = {0x5B, 0, 0x02, 0, 0, 0, 0, 0, 0, 0};
inline const Cdb kTestUnitReady = {0x00, 0, 0, 0, 0, 0};

// The write parameters page as the host sends it: 8-byte header, then page 05h.
struct WriteParameters {
  // Tests fill this struct by position, as in {1, 4, 8, test, multi}, so the order of the fields
  // matters.
  uint8_t writeType = 1;  // 1 TAO, 2 SAO, 3 RAW
  uint8_t trackMode = 4;
  uint8_t blockType = 8;
  bool test = false;
  uint8_t multi = 0;
  uint8_t format = 0;
};
inline std::vector<uint8_t> WriteParameterList(const WriteParameters& p) {
  // 8 bytes of header plus a page of 2 + 0x32 = 52 bytes; Select() states the same 60 in its CDB.
  std::vector<uint8_t> list(60, 0);
  uint8_t* page = list.data() + 8;
  page[0] = 0x05;
  page[1] = 0x32;
  page[2] = static_cast<uint8_t>(p.writeType | (p.test ? 0x10 : 0));
  // Multi-session takes the top two bits: multi 3 with track mode 4 gives 0xC4.
  page[3] = static_cast<uint8_t>(p.multi << 6 | p.trackMode);
  page[4] = p.blockType;
  page[5] = 7;
  page[8] = p.format;
  // Low byte of the audio pause length, in blocks: the pregap an audio track gets.
  page[15] = 150;
  return list;
}

// A drive on a fresh folder (a blank 80-minute CD-R unless the folder is prepared first).
class DriveFixture : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }

  void Open() {
    // The old adapter holds the folder, so it must go before the same folder is opened again.
    adapter_.reset();
    std::string error;
    adapter_ = EmulatedAdapter::Open({Folder()}, error);
    ASSERT_TRUE(adapter_) << error;
  }
  // Lets a test change the folder itself; Drive() must not be called again until Open() has run.
  void Close() { adapter_.reset(); }
  std::filesystem::path Folder() const { return dir_.Path() / "disc"; }
  vdrive::EmulatedDrive& Drive() { return adapter_->Drive(0); }

  Answer In(const Cdb& cdb, size_t length = 4096) {
    std::vector<uint8_t> buffer(length, 0);
    return Execute(*adapter_, cdb, DataDirection::kFromDevice, buffer);
  }
  Answer Out(const Cdb& cdb, std::vector<uint8_t> data) {
    return Execute(*adapter_, cdb, DataDirection::kToDevice, data);
  }
  Answer None(const Cdb& cdb) {
    std::vector<uint8_t> none;
    return Execute(*adapter_, cdb, DataDirection::kNone, none);
  }
  Answer Select(const WriteParameters& parameters) {
    return Out({0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, WriteParameterList(parameters));
  }
  Answer SendCue(const std::vector<uint8_t>& sheet) {
    return Out({0x5D, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(sheet.size() >> 8),
                static_cast<uint8_t>(sheet.size()), 0},
               sheet);
  }
  // Writes count blocks of blockSize bytes from lba in WRITE(10)s of up to 27 blocks; `fill`
  // makes block at: the bytes of one block.
  template <typename Fill>
  Answer WriteBlocks(int32_t lba, int32_t count, size_t blockSize, Fill fill) {
    Answer last;
    for (int32_t done = 0; done < count;) {
      // 300 blocks go out as eleven writes of 27 and one of 3.
      const int32_t n = std::min(27, count - done);
      std::vector<uint8_t> data(static_cast<size_t>(n) * blockSize);
      for (int32_t i = 0; i < n; ++i) fill(lba + done + i, data.data() + i * blockSize);
      last = Out(Write10(lba + done, static_cast<uint16_t>(n)), data);
      // Stops at the first refused write and returns its answer; the blocks sent before it stay
      // sent.
      if (!last.Good()) return last;
      done += n;
    }
    return last;
  }

  // Declared before adapter_ so that it is destroyed after it: the drive lets go of the folder
  // before the directory goes.
  TempDir dir_;
  std::unique_ptr<EmulatedAdapter> adapter_;
};

// .at(): an answer cut short fails the test instead of being read past its end.
inline uint32_t Get32(const std::vector<uint8_t>& data, size_t at) {
  return LoadBe32(&data.at(at + 3) - 3);
}

}  // namespace kl::test
