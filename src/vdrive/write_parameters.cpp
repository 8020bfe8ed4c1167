/*
 * Supplies the recorders' starting write parameters page, the mask of the bits a host may change
 * in it, and the lookup of track-at-once block types.
 */
#include "vdrive/write_parameters.h"

namespace kl::vdrive {

namespace {

constexpr BlockTypeInfo kTaoBlockTypes[] = {
    {0, 2352, HostForm::kAudio},     {8, 2048, HostForm::kMode1User},
    {9, 2336, HostForm::kFormless},  {10, 2048, HostForm::kForm1PageSub},
    {11, 2056, HostForm::kForm1Sub}, {12, 2324, HostForm::kForm2PageSub},
    {13, 2332, HostForm::kXaMixed},
};

}  // namespace

WritePage DefaultWritePage() {
  WritePage page{};
  page[0] = kPageWriteParameters;
  // The length leaves out the two header bytes: 52 - 2 = 50.
  page[1] = kWritePageSize - 2;
  page[2] = static_cast<uint8_t>(WriteType::kTrackAtOnce);
  page[3] = 0x04;
  page[4] = 8;
  page[5] = 7;
  // The low byte of the big-endian pause at bytes 14 and 15, so AudioPause() gives 150.
  page[15] = 150;
  return page;
}

WritePage ChangeableWritePage() {
  WritePage mask{};
  mask[0] = kPageWriteParameters;
  mask[1] = kWritePageSize - 2;
  mask[2] = 0x7F;
  mask[3] = 0xFF;
  mask[4] = 0x0F;
  mask[5] = 0xFF;
  mask[7] = 0x3F;
  mask[8] = 0xFF;
  // Bytes 6 and 9 stay zero in the mask, so a host cannot change them.
  for (int i = 10; i < kWritePageSize; ++i) mask[i] = 0xFF;
  return mask;
}

const BlockTypeInfo* FindTaoBlockType(uint8_t code) {
  for (const BlockTypeInfo& info : kTaoBlockTypes) {
    if (info.code == code) return &info;
  }
  return nullptr;
}

}  // namespace kl::vdrive
