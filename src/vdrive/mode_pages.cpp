/*
 * Keeps the drive's write parameters and speeds and reports them back to the host. The write page
 * and the faults live in the shared DriveContext, the two speeds in this object. ModeSelect has
 * CheckWritePage judge a page before copying it into the context, so a refused page leaves the old
 * one in force. SetCdSpeed changes only the speeds, which the next capabilities page shows.
 */
#include "vdrive/mode_pages.h"

#include <algorithm>
#include <iterator>

#include "formats/byte_order.h"
#include "vdrive/sense.h"

namespace kl::vdrive {

namespace {

constexpr uint8_t kPageCapabilities = 0x2A;
constexpr uint8_t kPageAll = 0x3F;

// The table runs from fast to slow, so the first entry not above the request is the closest one
// below it: 8000 gives 7056 and 65535 gives 9173. A request under 2822 still gets 2822, the
// slowest speed there is.
uint16_t RoundSpeedDown(uint16_t requested) {
  for (uint16_t speed : kSpeeds) {
    if (speed <= requested) return speed;
  }
  return kSpeeds[std::size(kSpeeds) - 1];
}

}  // namespace

std::vector<uint8_t> ModePages::CapabilitiesPage(bool locked) const {
  const DriveFaults& faults = drive_.faults;
  const bool writer = faults.writeMethods != 0;
  // With no write method allowed the drive poses as a reader and lists no write speeds. The page
  // is then 32 bytes with length byte 30; with the five speeds it is 32 + 4 * 5 = 52 bytes with
  // length byte 50.
  const int descriptors = writer ? static_cast<int>(std::size(kSpeeds)) : 0;
  std::vector<uint8_t> page(32 + 4 * descriptors, 0);
  page[0] = kPageCapabilities;
  page[1] = static_cast<uint8_t>(page.size() - 2);
  page[2] = 0x07;                  // reads CD-R, CD-RW, Method 2
  page[3] = writer ? 0x05 : 0x00;  // writes CD-R, test write
  page[4] = 0xF1;                  // BUF, multi-session, Mode 2 Form 1 and 2, audio play
  page[5] = 0x07;                  // raw R-W, accurate CD-DA stream, CD-DA commands
  page[6] = static_cast<uint8_t>(0x29 | (locked ? 0x02 : 0x00));  // tray, eject, lock
  page[7] = 0x03;
  StoreBe16(&page[8], kSpeeds[0]);
  StoreBe16(&page[10], 0x0100);
  StoreBe16(&page[12], static_cast<uint16_t>(faults.bufferKiB));
  StoreBe16(&page[14], readSpeed_);
  StoreBe16(&page[18], writer ? kSpeeds[0] : 0);
  StoreBe16(&page[20], writer ? writeSpeed_ : 0);
  StoreBe16(&page[22], 0x0001);
  StoreBe16(&page[28], writer ? writeSpeed_ : 0);
  StoreBe16(&page[30], static_cast<uint16_t>(descriptors));
  // A descriptor is four bytes with the speed in its last two, so the first speed lands at byte 34
  // and the second at byte 38.
  for (int i = 0; i < descriptors; ++i) StoreBe16(&page[32 + 4 * i + 2], kSpeeds[i]);
  return page;
}

Outcome ModePages::ModeSense(ScsiRequest& request, bool locked) const {
  const uint8_t* cdb = request.cdb.data();
  // The top two bits pick the kind of values: 0 current, 1 the mask of changeable bits, 2
  // defaults, 3 saved.
  const int control = cdb[2] >> 6;
  const uint8_t code = cdb[2] & 0x3F;
  if (control == 3) return Fail(kSenseSavingNotSupported);
  if (control == 2 && drive_.faults.modeSenseDefaultsRefused) return Fail(kSenseInvalidFieldInCdb);
  if (code != kPageWriteParameters && code != kPageCapabilities && code != kPageAll) {
    return Fail(kSenseInvalidFieldInCdb);
  }
  // Header: mode data length, medium type and block descriptor length 0. With the pages
  // served here the length byte never equals a page code, which hosts scan for.
  std::vector<uint8_t> answer(8, 0);
  if (code == kPageWriteParameters || code == kPageAll) {
    const WritePage page = control == 1   ? ChangeableWritePage()
                           : control == 2 ? DefaultWritePage()
                                          : drive_.write.page;
    answer.insert(answer.end(), page.begin(), page.end());
  }
  if (code == kPageCapabilities || code == kPageAll) {
    std::vector<uint8_t> page = CapabilitiesPage(locked);
    // A zero bit in the mask means the host cannot change it, so only the page code and length
    // remain.
    if (control == 1) std::fill(page.begin() + 2, page.end(), 0);
    answer.insert(answer.end(), page.begin(), page.end());
  }
  // The length leaves out its own two bytes: a 52-byte capabilities page alone gives 8 + 52 - 2 =
  // 58. It describes the whole answer even when a short allocation cuts the reply.
  StoreBe16(answer.data(), static_cast<uint16_t>(answer.size() - 2));
  return Reply(request, answer.data(), answer.size(), LoadBe16(cdb + 7));
}

TSenseInfo ModePages::CheckWritePage(const uint8_t* page) const {
  const DriveFaults& faults = drive_.faults;
  const auto writeType = static_cast<WriteType>(page[2] & 0x0F);
  const uint8_t blockType = page[4] & 0x0F;
  const bool dataMode = (page[3] & 0x04) != 0;
  const bool linkSizeValid = (page[2] & 0x20) != 0;
  const uint8_t format = page[8];
  // All conditions must hold together. Link size counts only when its valid bit is set. For raw
  // writing the block type is a bit number in rawTypes, so type 3 needs the bit 0x08; for
  // track-at-once it must be in the table, and the data mode bit must be set for types other than
  // 0 and clear for 0.
  const bool fits = (page[0] & 0x80) == 0 && (WriteTypeBit(writeType) & faults.writeMethods) != 0 &&
                    (page[3] >> 6) != 2 && (format == 0x00 || format == 0x10 || format == 0x20) &&
                    (!linkSizeValid || page[5] == 7) &&
                    (writeType != WriteType::kRaw || (faults.rawTypes & (1u << blockType)) != 0) &&
                    (writeType != WriteType::kTrackAtOnce ||
                     (FindTaoBlockType(blockType) != nullptr && dataMode == (blockType != 0)));
  return fits ? kSenseNone : kSenseInvalidFieldInList;
}

Outcome ModePages::ModeSelect(ScsiRequest& request, bool& applied) {
  applied = false;
  const uint8_t* cdb = request.cdb.data();
  // The list must be in page format (PF set), and saving it (SP) is not offered.
  if ((cdb[1] & 0x10) == 0 || (cdb[1] & 0x01) != 0) return Fail(kSenseInvalidFieldInCdb);
  const size_t length = LoadBe16(cdb + 7);
  // An empty list is no error and changes nothing; applied stays false.
  if (length == 0) return {};
  if (!CanTakeData(request, length)) return TransportError();
  const uint8_t* list = request.buffer;
  const Outcome taken = Moved(length);
  // The list has already been taken from the host, so a refusal from here on still reports its
  // bytes as transferred.
  auto refuse = [&taken](TSenseInfo sense) {
    Outcome outcome = taken;
    outcome.sense = sense;
    return outcome;
  };
  // Ten bytes are enough to read the page code and page length; the full page is asked for further
  // down, once these are known to be right.
  if (length < 8 + 2) return refuse(kSenseParameterListLength);
  if (LoadBe16(list + 6) != 0) return refuse(kSenseInvalidFieldInList);  // no block descriptors
  const uint8_t* page = list + 8;
  if ((page[0] & 0x3F) != kPageWriteParameters || page[1] != kWritePageSize - 2) {
    return refuse(kSenseInvalidFieldInList);
  }
  if (length < 8 + static_cast<size_t>(kWritePageSize)) return refuse(kSenseParameterListLength);
  // Comes after the layout checks, so a malformed list gets its own sense and not the injected
  // one.
  if (drive_.faults.modeSelectFailure) return refuse(*drive_.faults.modeSelectFailure);
  const TSenseInfo verdict = CheckWritePage(page);
  if (verdict != kSenseNone) return refuse(verdict);
  std::copy(page, page + kWritePageSize, drive_.write.page.begin());
  applied = true;
  return taken;
}

Outcome ModePages::SetCdSpeed(const ScsiRequest& request) {
  if (drive_.faults.setSpeedFailure) return Fail(*drive_.faults.setSpeedFailure);
  const uint8_t* cdb = request.cdb.data();
  if ((cdb[1] & 0x03) > 1) return Fail(kSenseInvalidFieldInCdb);
  // Both speeds are set only after the refusals above, so a failed command leaves them as they
  // were.
  readSpeed_ = RoundSpeedDown(LoadBe16(cdb + 2));
  writeSpeed_ = RoundSpeedDown(LoadBe16(cdb + 4));
  return {};
}

}  // namespace kl::vdrive
