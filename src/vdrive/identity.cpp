/*
 * Answers INQUIRY with a fixed 36-byte record, cut to the allocation length in CDB bytes 3-4.
 */
#include "vdrive/identity.h"

#include <cstring>

#include "formats/byte_order.h"

namespace kl::vdrive {

namespace {

// Space-padded to the fixed field widths of 8, 16 and 4 bytes; the terminating zero is not copied.
constexpr char kVendor[] = "KESTRAL ";
constexpr char kProduct[] = "Virtual CD-R    ";
constexpr char kRevision[] = "1.00";

}  // namespace

Outcome Inquiry(ScsiRequest& request) {
  const uint8_t* cdb = request.cdb.data();
  if ((cdb[1] & 0x01) != 0 || cdb[2] != 0) return Fail(kSenseInvalidFieldInCdb);
  uint8_t data[36] = {};
  data[0] = 0x05;  // CD/DVD device
  data[1] = 0x80;  // removable
  data[3] = 0x02;
  // Counts the bytes after this one: 36 - 5 = 31.
  data[4] = sizeof data - 5;
  std::memcpy(data + 8, kVendor, 8);
  std::memcpy(data + 16, kProduct, 16);
  std::memcpy(data + 32, kRevision, 4);
  return Reply(request, data, sizeof data, LoadBe16(cdb + 3));
}

Outcome AbsentLunInquiry(ScsiRequest& request) {
  uint8_t absent[36] = {0x7F};
  return Reply(request, absent, sizeof absent, LoadBe16(&request.cdb[3]));
}

}  // namespace kl::vdrive
