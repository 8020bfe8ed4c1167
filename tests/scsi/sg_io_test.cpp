/*
 * Covers the way of a request to the Linux SG_IO interface and back, without opening a device. The
 * CDB tables come first, because BuildSgIoHeader takes the command length and the byte count from
 * them before it falls back on what the request says. ApplySgIoResult then turns a filled header,
 * the outcome of the ioctl and the sense bytes into the request's result fields. FixedFormatSense
 * brings both sense layouts into one, so that readers of the request find key, ASC and ASCQ at
 * fixed offsets.
 */
#include "scsi/sg_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "scsi/cdb_lengths.h"

namespace kl {
namespace {

// The group is the top three bits of the opcode: 0x2A is group 1 and gives 10 bytes, 0xAA is group
// 5 and gives 12. Groups 3, 6 and 7 (0x7F, 0xC0, 0xFF) have no fixed length and give 0, which
// leaves the length to the request.
TEST(CdbLengths, TheOpcodeGroupGivesTheCdbLength) {
  struct Case {
    uint8_t opcode;
    uint8_t length;
  };
  for (const Case& c :
       {Case{0x00, 6}, Case{0x12, 6}, Case{0x1B, 6}, Case{0x1E, 6}, Case{0x2A, 10}, Case{0x35, 10},
        Case{0x43, 10}, Case{0x51, 10}, Case{0x55, 10}, Case{0x5A, 10}, Case{0x5B, 10},
        Case{0x5D, 10}, Case{0x7F, 0}, Case{0x88, 16}, Case{0xAA, 12}, Case{0xBB, 12},
        Case{0xBE, 12}, Case{0xC0, 0}, Case{0xFF, 0}}) {
    EXPECT_EQ(CdbLengthOfOpcode(c.opcode), c.length) << std::hex << int{c.opcode};
  }
}

TEST(CdbLengths, TheCdbSaysHowManyBytesMove) {
  struct Case {
    std::vector<uint8_t> cdb;
    // Zero and nullopt differ: zero means the command moves no data, nullopt that its CDB gives no
    // byte count, so the length of the buffer has to serve.
    std::optional<uint32_t> length;
  };
  // Length fields are big-endian, and their place and width depend on the opcode: 04 00 is 1024,
  // and the three bytes 01 00 30 of the cue sheet are 65536 + 48 = 65584. SET CD SPEED has
  // non-zero bytes in its CDB and still moves nothing.
  const Case cases[] = {
      {{0x00}, 0},                                              // TEST UNIT READY
      {{0x1B, 0, 0, 0, 0x02}, 0},                               // START STOP UNIT
      {{0x1E, 0, 0, 0, 0x01}, 0},                               // PREVENT ALLOW
      {{0x35}, 0},                                              // SYNCHRONIZE CACHE
      {{0x5B, 0, 0x02}, 0},                                     // CLOSE TRACK/SESSION
      {{0xBB, 0, 0xFF, 0xFF, 0x06, 0xE0}, 0},                   // SET CD SPEED
      {{0x12, 0, 0, 0, 0x81}, 129},                             // INQUIRY
      {{0x12, 0, 0, 0x01, 0x00}, 256},                          // INQUIRY, SPC-3 length
      {{0x55, 0x10, 0, 0, 0, 0, 0, 0x00, 0x3C}, 60},            // MODE SELECT(10)
      {{0x5A, 0, 0x2A, 0, 0, 0, 0, 0x00, 0xFF}, 255},           // MODE SENSE(10)
      {{0x43, 0x02, 0, 0, 0, 0, 0, 0x04, 0x00}, 1024},          // READ TOC
      {{0x51, 0, 0, 0, 0, 0, 0, 0x00, 0x64}, 100},              // READ DISC INFORMATION
      {{0x52, 1, 0, 0, 0, 0xFF, 0, 0x00, 0x64}, 100},           // READ TRACK INFORMATION
      {{0x5D, 0, 0, 0, 0, 0, 0x01, 0x00, 0x30}, 65584},         // SEND CUE SHEET, 24 bits
      {{0xBE, 0, 0, 0, 0, 0x10, 0, 0, 1, 0x10}, std::nullopt},  // READ CD: by sector type
      {{0x2A, 0, 0, 0, 0, 0, 0, 0, 27}, std::nullopt},          // WRITE(10): by block size
      {{0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 27}, std::nullopt},       // WRITE(12)
  };
  for (const Case& c : cases) {
    // The cases list only the leading bytes; the rest must be zero, or stray values would be read
    // as part of a length.
    std::array<uint8_t, 16> cdb{};
    std::copy(c.cdb.begin(), c.cdb.end(), cdb.begin());
    EXPECT_EQ(CdbTransferLength(cdb), c.length) << std::hex << int{cdb[0]};
  }
}

TEST(SgIo, BuildsTheSgIoHeaderByWhatTheCdbSays) {
  std::array<uint8_t, 2352> buffer{};
  std::array<uint8_t, kSgSenseBufferSize> sense{};
  struct Case {
    const char* name;
    std::vector<uint8_t> cdb;
    // What the caller claims, as opposed to cmdLen, which is what must reach the header. The
    // opcode's group wins over the claim wherever it has a length.
    uint8_t requestCdbLength;
    DataDirection direction;
    uint32_t bufferLength;
    // Zero asks for the default of the opcode, which ranges from 30 seconds to an hour for
    // flushing and closing; any other value is taken as it is.
    uint32_t timeoutMs;
    uint8_t cmdLen;
    int sgDirection;
    uint32_t length;
    uint32_t timeout;
  };
  using D = DataDirection;
  // The direction of the request does not decide alone: a command whose CDB moves nothing goes out
  // as SG_DXFER_NONE even when a buffer and a direction are given.
  const Case cases[] = {
      {"READ CD: the whole buffer",
       {0xBE},
       12,
       D::kFromDevice,
       2352,
       0,
       12,
       SG_DXFER_FROM_DEV,
       2352,
       30000},
      {"WRITE(10)", {0x2A}, 10, D::kToDevice, 2352, 0, 10, SG_DXFER_TO_DEV, 2352, 200000},
      {"WRITE(12)", {0xAA}, 12, D::kToDevice, 2352, 0, 12, SG_DXFER_TO_DEV, 2352, 200000},
      // The parameter list goes as long as the CDB says, not as the buffer is.
      {"MODE SELECT of 60 bytes from 155",
       {0x55, 0x10, 0, 0, 0, 0, 0, 0x00, 0x3C},
       10,
       D::kToDevice,
       155,
       0,
       10,
       SG_DXFER_TO_DEV,
       60,
       30000},
      {"SEND CUE SHEET",
       {0x5D, 0, 0, 0, 0, 0, 0, 0x00, 0x30},
       10,
       D::kToDevice,
       2352,
       0,
       10,
       SG_DXFER_TO_DEV,
       48,
       30000},
      {"INQUIRY",
       {0x12, 0, 0, 0, 0x81},
       6,
       D::kFromDevice,
       2352,
       0,
       6,
       SG_DXFER_FROM_DEV,
       129,
       30000},
      {"TEST UNIT READY with a buffer",
       {0x00},
       6,
       D::kFromDevice,
       16,
       0,
       6,
       SG_DXFER_NONE,
       0,
       30000},
      {"START STOP", {0x1B, 0, 0, 0, 0x02}, 6, D::kToDevice, 100, 0, 6, SG_DXFER_NONE, 0, 300000},
      // A 6-byte opcode handed over as 12 bytes goes out as 6: bridges refuse the padding.
      {"PREVENT ALLOW as 12 bytes", {0x1E}, 12, D::kToDevice, 100, 0, 6, SG_DXFER_NONE, 0, 30000},
      {"SET CD SPEED", {0xBB}, 12, D::kToDevice, 100, 0, 12, SG_DXFER_NONE, 0, 30000},
      {"SYNCHRONIZE CACHE", {0x35}, 10, D::kToDevice, 100, 0, 10, SG_DXFER_NONE, 0, 3600000},
      {"CLOSE", {0x5B, 0, 0x02}, 10, D::kToDevice, 100, 0, 10, SG_DXFER_NONE, 0, 3600000},
      {"no direction", {0x28}, 10, D::kNone, 2352, 0, 10, SG_DXFER_NONE, 0, 30000},
      {"vendor opcode keeps its length",
       {0xD8},
       12,
       D::kFromDevice,
       2352,
       0,
       12,
       SG_DXFER_FROM_DEV,
       2352,
       30000},
      {"own timeout",
       {0x43, 0, 0, 0, 0, 0, 0, 0x04, 0x00},
       10,
       D::kFromDevice,
       2352,
       5000,
       10,
       SG_DXFER_FROM_DEV,
       1024,
       5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScsiRequest request;
    request.cdbLength = c.requestCdbLength;
    std::copy(c.cdb.begin(), c.cdb.end(), request.cdb.begin());
    request.direction = c.direction;
    request.buffer = buffer.data();
    request.bufferLength = c.bufferLength;
    request.timeoutMs = c.timeoutMs;
    // The header only points into the request and the sense buffer, so both have to outlive its
    // use.
    const std::optional<sg_io_hdr_t> header = BuildSgIoHeader(request, sense);
    // An assertion rather than an expectation, since the lines below dereference the header.
    ASSERT_TRUE(header);
    EXPECT_EQ(header->interface_id, 'S');
    EXPECT_EQ(header->cmd_len, c.cmdLen);
    EXPECT_EQ(header->cmdp, request.cdb.data());
    EXPECT_EQ(header->dxfer_direction, c.sgDirection);
    EXPECT_EQ(header->dxfer_len, c.length);
    // Without a data phase the pointer must be null too, although the request does carry a buffer.
    EXPECT_EQ(header->dxferp, c.length ? static_cast<void*>(buffer.data()) : nullptr);
    EXPECT_EQ(header->sbp, sense.data());
    EXPECT_EQ(header->mx_sb_len, kSgSenseBufferSize);
    EXPECT_EQ(header->timeout, c.timeout);
  }
}

TEST(SgIo, RequestsThatContradictTheirCdbAreNotBuilt) {
  std::array<uint8_t, 100> buffer{};
  std::array<uint8_t, kSgSenseBufferSize> sense{};
  ScsiRequest request;
  request.cdb = {0x5A, 0, 0x2A, 0, 0, 0, 0, 0x00, 0xFF};  // asks for 255 bytes
  request.cdbLength = 10;
  request.direction = DataDirection::kFromDevice;
  request.buffer = buffer.data();
  request.bufferLength = 100;
  // 255 bytes do not fit into the 100 of the buffer; the request is refused, not cut short.
  EXPECT_FALSE(BuildSgIoHeader(request, sense));
  request.direction = DataDirection::kNone;  // asks for data it has no room for
  // Ten bytes would fit into the buffer, so the missing direction is the only reason left to
  // refuse.
  request.cdb[8] = 10;
  EXPECT_FALSE(BuildSgIoHeader(request, sense));
  request.cdb = {0xD8};  // a vendor opcode and no length
  request.cdbLength = 0;
  EXPECT_FALSE(BuildSgIoHeader(request, sense));
  // For an opcode without a group length the request's own is the only one there is, so it has to
  // be in range: 0 is no command, and 17 is more than the 16 bytes of the longest CDB.
  request.cdbLength = 17;
  EXPECT_FALSE(BuildSgIoHeader(request, sense));
}

// Makes a header as it looks after the ioctl. masked_status is derived from status, 0x02 becoming
// 1 and 0x08 becoming 4, so the two cannot disagree in a case. senseWritten is only the count; the
// sense bytes themselves are handed to ApplySgIoResult separately.
sg_io_hdr_t Result(int direction, unsigned length, int resid, uint8_t status, uint16_t host,
                   uint16_t driver, uint8_t senseWritten) {
  sg_io_hdr_t header{};
  header.dxfer_direction = direction;
  header.dxfer_len = length;
  header.resid = resid;
  header.status = status;
  header.masked_status = static_cast<unsigned char>((status >> 1) & 0x7F);
  header.host_status = host;
  header.driver_status = driver;
  header.sb_len_wr = senseWritten;
  return header;
}

TEST(SgIo, ReadsTheResults) {
  // The same kind of information sits in different places: fixed format (0x70) has the key in byte
  // 2, ASC in 12 and ASCQ in 13, descriptor format (0x72) has them in bytes 1, 2 and 3.
  std::array<uint8_t, kSgSenseBufferSize> fixed{0x70, 0, 0x05, 0, 0, 0, 0, 0x0A};
  fixed[12] = 0x24;
  std::array<uint8_t, kSgSenseBufferSize> descriptor{0x72, 0x03, 0x11, 0x05};
  struct Case {
    const char* name;
    sg_io_hdr_t header;
    bool delivered;
    int error;
    std::span<const uint8_t> sense;
    uint8_t status;
    uint32_t transferred;
    uint8_t key, asc, ascq;
    int systemError;
  };
  // The transferred count is the length less resid: 100 - 66 = 34. A resid of 500 on 100 bytes
  // must give 0 rather than wrap around. With only 3 sense bytes written, the key in byte 2
  // counts, but the 0x24 in byte 12 is ignored. Sense that comes with a good status does not turn
  // success into an error.
  const Case cases[] = {
      {"good",
       Result(SG_DXFER_FROM_DEV, 100, 66, 0, 0, 0, 0),
       true,
       0,
       {},
       kSrbStatusComplete,
       34,
       0,
       0,
       0,
       0},
      {"good with sense attached", Result(SG_DXFER_FROM_DEV, 100, 0, 0, 0, 0x08, 18), true, 0,
       fixed, kSrbStatusComplete, 100, 0, 0, 0, 0},
      {"odd resid",
       Result(SG_DXFER_FROM_DEV, 100, 500, 0, 0, 0, 0),
       true,
       0,
       {},
       kSrbStatusComplete,
       0,
       0,
       0,
       0,
       0},
      {"no data phase",
       Result(SG_DXFER_NONE, 0, 0, 0, 0, 0, 0),
       true,
       0,
       {},
       kSrbStatusComplete,
       0,
       0,
       0,
       0,
       0},
      {"check condition", Result(SG_DXFER_TO_DEV, 100, 100, 0x02, 0, 0x08, 18), true, 0, fixed,
       kSrbStatusError, 0, 0x05, 0x24, 0x00, 0},
      {"descriptor sense", Result(SG_DXFER_FROM_DEV, 100, 100, 0x02, 0, 0x08, 8), true, 0,
       descriptor, kSrbStatusError, 0, 0x03, 0x11, 0x05, 0},
      {"sense beyond what was written", Result(SG_DXFER_FROM_DEV, 100, 100, 0x02, 0, 0x08, 3), true,
       0, fixed, kSrbStatusError, 0, 0x05, 0, 0, 0},
      // Failures without sense keep an errno, so that they do not read as 00/00/00.
      {"host timeout",
       Result(SG_DXFER_FROM_DEV, 100, 100, 0, 0x03, 0, 0),
       true,
       0,
       {},
       kSrbStatusError,
       0,
       0,
       0,
       0,
       ETIMEDOUT},
      {"driver timeout",
       Result(SG_DXFER_FROM_DEV, 100, 100, 0, 0, 0x06, 0),
       true,
       0,
       {},
       kSrbStatusError,
       0,
       0,
       0,
       0,
       ETIMEDOUT},
      {"device gone",
       Result(SG_DXFER_FROM_DEV, 100, 100, 0, 0x01, 0, 0),
       true,
       0,
       {},
       kSrbStatusError,
       0,
       0,
       0,
       0,
       ENODEV},
      {"target busy",
       Result(SG_DXFER_FROM_DEV, 100, 100, 0x08, 0, 0, 0),
       true,
       0,
       {},
       kSrbStatusError,
       0,
       0,
       0,
       0,
       EBUSY},
      {"check condition without sense",
       Result(SG_DXFER_FROM_DEV, 100, 100, 0x02, 0, 0, 0),
       true,
       0,
       {},
       kSrbStatusError,
       0,
       0,
       0,
       0,
       EIO},
      {"ioctl refused",
       Result(SG_DXFER_TO_DEV, 100, 0, 0, 0, 0, 0),
       false,
       EPERM,
       {},
       kSrbStatusError,
       0,
       0,
       0,
       0,
       EPERM},
      {"ioctl failed without errno",
       Result(SG_DXFER_TO_DEV, 100, 0, 0, 0, 0, 0),
       false,
       0,
       {},
       kSrbStatusError,
       0,
       0,
       0,
       0,
       EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScsiRequest request;
    // The result fields start with values that no case expects, so a field that ApplySgIoResult
    // leaves untouched shows up as a mismatch. This matters because a request can be submitted
    // again.
    request.sense.fill(0xEE);
    request.transferred = 999;
    request.scsiStatus = 0xEE;
    request.systemError = 99;
    ApplySgIoResult(c.header, c.delivered, c.error, c.sense, request);
    EXPECT_EQ(request.status, c.status);
    // The target's own status byte, whatever the mapping made of it; none when nothing was
    // delivered.
    EXPECT_EQ(request.scsiStatus, c.delivered ? c.header.status : 0);
    // When the ioctl itself failed, resid is still 0 and would read as a full transfer of 100
    // bytes; the expected count is 0.
    EXPECT_EQ(request.transferred, c.transferred);
    EXPECT_EQ(request.sense[2] & 0x0F, c.key);
    EXPECT_EQ(request.sense[12], c.asc);
    EXPECT_EQ(request.sense[13], c.ascq);
    EXPECT_EQ(request.systemError, c.systemError);
  }
}

// The response code keeps the difference between current and deferred errors: 0x73 is deferred in
// descriptor format and becomes 0x71, its counterpart in fixed format.
TEST(SgIo, FixedFormatSense) {
  const std::array<uint8_t, 4> descriptor{0x73, 0x06, 0x29, 0x00};
  const auto fixed = FixedFormatSense(descriptor);
  EXPECT_EQ(fixed[0], 0x71);
  EXPECT_EQ(fixed[2], 0x06);
  EXPECT_EQ(fixed[12], 0x29);
  // Cut off after the key: the missing ASC must read as zero, not from beyond the two bytes.
  const std::array<uint8_t, 2> shortDescriptor{0x72, 0x02};
  EXPECT_EQ(FixedFormatSense(shortDescriptor)[12], 0);
  // No sense at all gives response code 0, so it cannot be taken for valid sense.
  EXPECT_EQ(FixedFormatSense({})[0], 0);
}

}  // namespace
}  // namespace kl
