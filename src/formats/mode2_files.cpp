/*
 * Cuts Mode 2 sectors down to Form 1 user data, builds raw sectors from 2336-byte ones, and words
 * the refusal for Form 2 data. Cutting only counts Form 2 sectors and carries on, so acting on the
 * count is left to the caller.
 */
#include "formats/mode2_files.h"

#include <cstring>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"

namespace kl {
namespace {

constexpr int kSubHeaderInRaw = 16;
constexpr int kSubHeaderSize = 8;
constexpr int kSubModeByte = 2;
constexpr uint8_t kForm2Bit = 0x20;

}  // namespace

std::optional<Mode2FileForm> ParseMode2FileForm(std::string_view text) {
  for (const Mode2FileForm form :
       {Mode2FileForm::kForm1Data, Mode2FileForm::kCooked, Mode2FileForm::kRaw}) {
    // The spelling must match exactly, so "02048" gives nothing; a new form is parsed only once it
    // is in the list above.
    if (text == std::to_string(Mode2FileBps(form))) return form;
  }
  return std::nullopt;
}

int Mode2SubHeaderOffset(int sourceBps) {
  // A raw sector starts with 12 bytes of sync and 4 of header. Larger sizes count as raw too: 2448
  // gives 16.
  return sourceBps >= kRawSectorSize ? kSubHeaderInRaw : 0;
}

bool IsForm2SubHeader(const uint8_t* subHeader) {
  return (subHeader[kSubModeByte] & kForm2Bit) != 0;
}

int CutForm1UserData(const uint8_t* in, int sourceBps, int count, uint8_t* out) {
  const int subHeader = Mode2SubHeaderOffset(sourceBps);
  int form2 = 0;
  for (int j = 0; j < count; ++j) {
    const uint8_t* sector = in + static_cast<size_t>(j) * sourceBps;
    // This has to be read before the move: when `out` is `in`, the first sector's data lands on
    // its own subheader.
    if (IsForm2SubHeader(sector + subHeader)) ++form2;
    std::memmove(out + static_cast<size_t>(j) * kMode1UserSize, sector + subHeader + kSubHeaderSize,
                 kMode1UserSize);
  }
  return form2;
}

void WrapMode2Sectors(const uint8_t* in, int count, int32_t firstLba, uint8_t* out) {
  for (int j = 0; j < count; ++j) {
    uint8_t* sector = out + static_cast<size_t>(j) * kRawSectorSize;
    std::memcpy(sector + kSubHeaderInRaw, in + static_cast<size_t>(j) * kMode2SectorSize,
                kMode2SectorSize);
    WriteSyncAndHeader(sector, firstLba + j, 2);
  }
}

std::string Form2SectorsRefusedText(int trackNumber, int64_t form2Sectors) {
  return "Track " + std::to_string(trackNumber) + " holds " + std::to_string(form2Sectors) +
         " Mode 2 Form 2 sectors, which a 2048-byte image cannot hold; no image was written "
         "(copy the track with 2336 or 2352 bytes per sector)";
}

}  // namespace kl
