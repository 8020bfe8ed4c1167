/*
 * Decides whether the disc in the drive can take the layout before anything is recorded. CheckDisc
 * looks at the disc's type, then whether it is blank, then its capacity, and the first refusal
 * ends the check. For the capacity it compares the lead-out address that LayoutLeadOut adds up
 * from the tracks with the last one the disc allows. The verdict carries a refusal text, an
 * overburn line, or neither when nothing stands in the way.
 */
#include "recording/disc_check.h"

#include <algorithm>
#include <array>
#include <span>

#include "formats/calculations.h"
#include "formats/short_tracks.h"
#include "recording/disc_check_texts.h"
#include "recording/recording_tables.h"
#include "scsi/drive_pages.h"
#include "scsi/mmc_commands.h"

namespace kl {

namespace {

// In MMC zero means that there is no current profile. It is let through, so the disc information
// read afterwards decides.
constexpr uint16_t kProfileNone = 0x0000;
constexpr uint16_t kProfileCdr = 0x0009;
constexpr uint16_t kProfileCdrw = 0x000A;

struct ProfileName {
  uint16_t profile;
  const char* name;
};
// MMC's profiles a user can have in a CD recorder that reads DVDs or BDs too.
constexpr ProfileName kProfileNames[] = {
    {0x0002, "a removable disk"}, {0x0008, "a CD-ROM"},     {0x0010, "a DVD-ROM"},
    {0x0011, "a DVD-R"},          {0x0012, "a DVD-RAM"},    {0x0013, "a DVD-RW"},
    {0x0014, "a DVD-RW"},         {0x0015, "a DVD-R DL"},   {0x0016, "a DVD-R DL"},
    {0x001A, "a DVD+RW"},         {0x001B, "a DVD+R"},      {0x002A, "a DVD+RW DL"},
    {0x002B, "a DVD+R DL"},       {0x0040, "a BD-ROM"},     {0x0041, "a BD-R"},
    {0x0042, "a BD-R"},           {0x0043, "a BD-RE"},      {0x0050, "an HD DVD-ROM"},
    {0x0051, "an HD DVD-R"},      {0x0052, "an HD DVD-RAM"}};

constexpr int32_t kTaoRunOutBlocks = 2;
constexpr int32_t kTaoPauseBlocks = 150;

// The last possible start of the lead-out: disc information bytes 20-23, or where a drive
// leaves them out (or gives FFh), the ATIP's. Nothing when neither tells it.
std::optional<int32_t> LastLeadOutStart(const ScsiContext& scsi, UiServices& boxes,
                                        const TDriveData& drive, const TDiscInformation& info) {
  constexpr size_t kLeadOutEnd = 24;
  // Byte 21 holds the minutes, where FFh marks an address not given. A reply shorter than 24 bytes
  // does not reach the end of the field.
  if (info.ReturnedLength >= kLeadOutEnd && info.Raw[21] != 0xFF && info.LastLeadOutStart > 0) {
    return info.LastLeadOutStart;
  }
  std::array<uint8_t, kTocBufferSize> atip{};
  const ScsiResult read =
      ReadTOC(scsi, drive.HaId, drive.Target, TocFormat::kAtip, true, false, atip, 0);
  boxes.Show(NoticeBoxes(read));
  // Bytes 12 to 14 are read below, so a reply under 15 bytes does not hold the whole time.
  if (read.failed() || read.transferred < 15) return std::nullopt;
  // 79:59:74 becomes (79 * 60 + 59) * 75 + 74 - 150 = 359849. An all-zero time gives -150 and so
  // counts as not told.
  const int32_t leadOut = MsfToLba(atip[12], atip[13], atip[14]);
  return leadOut > 0 ? std::optional(leadOut) : std::nullopt;
}

}  // namespace

// Nothing returned means that the profile is no reason to refuse the disc.
std::optional<std::string> RefusedProfileName(uint16_t profile) {
  if (profile == kProfileNone || profile == kProfileCdr || profile == kProfileCdrw) {
    return std::nullopt;
  }
  for (const ProfileName& known : kProfileNames) {
    if (known.profile == profile) return std::string(known.name);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  // Takes four bits at a time from the top, so leading zeros stay: 0017h, which is not in the
  // table, reads "a disc of profile 0017h".
  for (int shift = 12; shift >= 0; shift -= 4) hex += kHex[(profile >> shift) & 0x0F];
  return "a disc of profile " + hex + "h";
}

int32_t LayoutLeadOut(const std::vector<TTrackImageData>& tracks, RecordingMethod method) {
  // Starts at -150, where the first pregap begins. Disc-at-once with a pregap of 150, 1000 sectors
  // and no postgap ends at 1000; track-at-once with the same sectors and no INDEX 00 ends at 1002,
  // because of the two run-out blocks.
  int64_t leadOut = -kMsfOffset;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const TTrackImageData& track = tracks[i];
    const TTrackImageData* next = i + 1 < tracks.size() ? &tracks[i + 1] : nullptr;
    // Sectors added to complete a short track count as postgap. The next track is passed along,
    // and is null for the last one.
    const int64_t added = std::max(CompleteShortTrack(track, next).added, 0);
    const int64_t postgap = std::max(track.Postgap, 0) + added;
    if (method == RecordingMethod::kTrackAtOnce) {
      // The recorder makes each pause itself; the layout's INDEX 00 and pregap are not sent.
      leadOut += kTaoPauseBlocks + track.SizeInSectors - IndexZeroLength(track) + postgap +
                 kTaoRunOutBlocks;
    } else {
      leadOut += track.Pregap + track.SizeInSectors + postgap;
    }
  }
  return static_cast<int32_t>(leadOut);
}

std::string DiscLengthText(int32_t leadOut) {
  const int64_t frames = int64_t{leadOut} + kMsfOffset;
  // Integer tenths of a megabyte of Mode 1 data, counted from -150: a lead-out at 359850 is 360000
  // frames, which gives 7031 tenths and "703.1 MB".
  const int64_t tenths = RoundHalfEven(frames * kMode1UserSize * 10, 1024 * 1024);
  return MsfText(LbaToMsf(leadOut)) + ", " + std::to_string(tenths / 10) + "." +
         std::to_string(tenths % 10) + " MB";
}

DiscVerdict CheckDisc(const ScsiContext& scsi, UiServices& boxes, const TDriveData& drive,
                      const std::vector<TTrackImageData>& tracks, RecordingMethod method,
                      bool overburn) {
  DiscVerdict verdict;
  uint16_t profile = kProfileNone;
  const ScsiResult configuration = GetConfiguration(scsi, drive.HaId, drive.Target, profile);
  boxes.Show(NoticeBoxes(configuration));
  // A drive that cannot report its profile is not refused for that; the check goes on to the disc
  // information, which must be readable.
  if (configuration.ok()) {
    if (const auto name = RefusedProfileName(profile)) {
      verdict.refusal = WrongDiscBox(*name);
      return verdict;
    }
  }
  TDiscInformation info;
  const ScsiResult read = ReadDiscInformation(scsi, drive.HaId, drive.Target, info);
  boxes.Show(NoticeBoxes(read));
  if (read.failed()) {
    verdict.refusal = std::string(kDiscInfoUnreadableBox);
    return verdict;
  }
  if (info.Status != DiscStatus::kBlank) {
    verdict.refusal = std::string(info.Status == DiscStatus::kIncomplete ? kDiscOpenSessionBox
                                                                         : kDiscNotBlankBox);
    return verdict;
  }
  const std::optional<int32_t> discLeadOut = LastLeadOutStart(scsi, boxes, drive, info);
  const int32_t layoutLeadOut = LayoutLeadOut(tracks, method);
  // A layout that ends exactly at the limit fits. If neither source told the limit, the capacity
  // is not checked.
  if (discLeadOut && layoutLeadOut > *discLeadOut) {
    const std::string layout = DiscLengthText(layoutLeadOut);
    const std::string disc = DiscLengthText(*discLeadOut);
    if (overburn) {
      // With overburning allowed, the excess is put into words but does not refuse the disc.
      verdict.overburn = OverburningLine(layout, disc);
    } else {
      verdict.refusal = LayoutDoesNotFitBox(layout, disc);
    }
  }
  return verdict;
}

}  // namespace kl
