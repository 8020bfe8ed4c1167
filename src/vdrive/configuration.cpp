/*
 * Answers GET CONFIGURATION from the kind of disc alone. CurrentProfile maps the medium to a
 * profile, and GetConfiguration puts that in an 8-byte header, adds the profile list if the host
 * starts at feature 0, and passes the bytes to Reply with the host's allocation length. Nothing is
 * kept between calls.
 */
#include "vdrive/configuration.h"

#include <vector>

#include "formats/byte_order.h"
#include "vdrive/sense.h"

namespace kl::vdrive {

namespace {

constexpr uint16_t kProfileListFeature = 0x0000;
// What a CD recorder knows, highest first as drives list them.
constexpr uint16_t kProfiles[] = {kProfileCdrw, kProfileCdr, kProfileCdRom};

}  // namespace

uint16_t CurrentProfile(std::optional<Medium> medium) {
  if (!medium) return kProfileNone;
  switch (*medium) {
    case Medium::kCdr:
      return kProfileCdr;
    case Medium::kCdrw:
      return kProfileCdrw;
    case Medium::kPressed:
      break;
  }
  return kProfileCdRom;
}

Outcome GetConfiguration(ScsiRequest& request, std::optional<Medium> medium) {
  const uint8_t* cdb = request.cdb.data();
  const uint8_t requestType = cdb[1] & 0x03;
  if (requestType == 3) return Fail(kSenseInvalidFieldInCdb);
  const uint16_t starting = LoadBe16(cdb + 2);
  const uint16_t current = CurrentProfile(medium);
  std::vector<uint8_t> answer(8, 0);
  StoreBe16(&answer[6], current);
  // The profile list is current and persistent: it answers every request type that starts at
  // it.
  if (starting == kProfileListFeature) {
    const size_t at = answer.size();
    answer.resize(at + 4 + 4 * std::size(kProfiles), 0);
    StoreBe16(&answer[at], kProfileListFeature);
    answer[at + 2] = 0x03;  // persistent, current
    answer[at + 3] = static_cast<uint8_t>(4 * std::size(kProfiles));
    for (size_t i = 0; i < std::size(kProfiles); ++i) {
      uint8_t* descriptor = &answer[at + 4 + 4 * i];
      StoreBe16(descriptor, kProfiles[i]);
      // Only the entry that matches the disc is marked current; without a disc, kProfileNone
      // matches none of them.
      descriptor[2] = kProfiles[i] == current ? 0x01 : 0x00;
    }
  }
  // The length leaves out its own four bytes and is set last, when the size is known: with the
  // list the answer has 8 + 4 + 12 = 24 bytes and the field says 20, without it 4.
  StoreBe32(answer.data(), static_cast<uint32_t>(answer.size() - 4));
  return Reply(request, answer.data(), answer.size(), LoadBe16(cdb + 7));
}

}  // namespace kl::vdrive
