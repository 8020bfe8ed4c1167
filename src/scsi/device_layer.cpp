#include "scsi/device_layer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "formats/text.h"
#include "scsi/composite_transport.h"
#include "scsi/drive_claim.h"
#include "scsi/mmc_commands.h"
#include "scsi/rescannable_transport.h"
#include "scsi/scsi_texts.h"

namespace kl {

std::vector<BoxNotice> HostAdapterInquiry(const ScsiContext& scsi, TDriveList& driveList,
                                          TDriveList& recorderList) {
  std::vector<BoxNotice> notices;
  auto keepNotices = [&notices](const ScsiResult& result) {
    for (BoxNotice& box : NoticeBoxes(result)) notices.push_back(std::move(box));
  };
  driveList.clear();
  recorderList.clear();
  for (const ScsiAddress& address : scsi.transport.DeviceAddresses()) {
    const uint8_t haId = address.haId;
    const uint8_t target = address.target;
    std::array<uint8_t, kScanInquiryLength> answer{};
    const ScsiResult asked = Inquiry(scsi, haId, target, answer);
    keepNotices(asked);
    if (asked.failed()) continue;
    const std::optional<TInquiryData> inquiry =
        ParseInquiry(ReturnedBytes(answer, asked.transferred));
    if (!inquiry || inquiry->DeviceType != kScsiTypeCdDvd) continue;

    auto drive = std::make_shared<TDriveData>();
    drive->HaId = haId;
    drive->Target = target;
    drive->VendorId = inquiry->VendorId;
    drive->ProductId = inquiry->ProductId;
    drive->ProductRevision = inquiry->ProductRevision;
    drive->MaxWriteSpeed = kSpeedUnknown;
    drive->MaxReadSpeed = kSpeedUnknown;
    drive->MaxTransferLength = scsi.transport.MaxTransferLength(haId, target);
    const ScsiResult capabilities = ReadCapabilities(scsi, *drive);
    keepNotices(capabilities);
    drive->CapabilitiesRead = capabilities.ok();
    // The probes are MODE SELECTs: they would change the write parameters of a burner that has
    // the drive now. Only a drive this program can hold is probed.
    const std::string line = DriveListLine(*drive);
    DriveClaim claim(scsi.transport, haId, target);
    if (claim.Held()) {
      const ScsiResult probed = ProbeWriteMethods(scsi, *drive);
      keepNotices(probed);
      drive->IsRecorder = probed.ok();
      claim.Release();
    } else {
      notices.push_back({BoxKind::kWarning, DriveNotProbedText(line, claim.FailureReason())});
    }
    FillSpeedList(drive->MaxReadSpeed, drive->ReadSpeeds);
    FillSpeedList(drive->MaxWriteSpeed, drive->WriteSpeeds);

    std::shared_ptr<const TDriveData> shared = std::move(drive);
    driveList.push_back({line, shared});
    if (shared->IsRecorder) recorderList.push_back({line, shared});
  }
  return notices;
}

DeviceLayer::DeviceLayer(std::unique_ptr<ScsiTransport> transport, Clock& clock)
    : transport_(std::move(transport)), clock_(clock) {
  if (!transport_)
    transport_ =
        std::make_unique<CompositeTransport>(std::vector<std::unique_ptr<ScsiTransport>>{});
}

std::vector<BoxNotice> DeviceLayer::HostAdapterInquiry() {
  return kl::HostAdapterInquiry(Context(), driveList_, recorderList_);
}

std::vector<BoxNotice> DeviceLayer::Rescan() {
  if (refind_) refind_();
  return HostAdapterInquiry();
}

const TDriveListEntry* DeviceLayer::FindDrive(std::string_view address) const {
  const size_t colon = address.find(':');
  if (colon == std::string_view::npos) return nullptr;
  const std::optional<uint8_t> haId = ParseInt<uint8_t>(address.substr(0, colon), 0, 0xFF, 16);
  const std::optional<uint8_t> target = ParseInt<uint8_t>(address.substr(colon + 1), 0, 0xFF, 16);
  if (!haId || !target) return nullptr;
  for (const TDriveListEntry& entry : driveList_) {
    if (entry.drive->HaId == *haId && entry.drive->Target == *target) return &entry;
  }
  return nullptr;
}

StartedDeviceLayer StartDeviceLayer(Clock& clock, std::unique_ptr<ScsiTransport> extra,
                                    const SgPaths& paths, SgSystem& system) {
  StartedDeviceLayer started;
  std::vector<std::unique_ptr<ScsiTransport>> parts;
  auto real = std::make_unique<SgTransport>(paths, system);
  for (const SgNotice& notice : real->Notices())
    started.notices.push_back({notice.kind, notice.text});
  if (real->Unavailable()) {
    started.notices.push_back({BoxKind::kError, SgUnavailableText(real->UnavailableReason())});
    real.reset();
  }
  // Found anew when drives come and go; what it would tell then was told at start, or is told
  // by the drives' own failures.
  auto rescannable = std::make_unique<RescannableTransport>(
      [paths, &system]() -> std::unique_ptr<ScsiTransport> {
        auto again = std::make_unique<SgTransport>(paths, system);
        if (again->Unavailable()) return nullptr;
        return again;
      },
      std::move(real));
  RescannableTransport& refindable = *rescannable;
  parts.push_back(std::move(rescannable));
  parts.push_back(std::move(extra));
  started.layer =
      std::make_unique<DeviceLayer>(std::make_unique<CompositeTransport>(std::move(parts)), clock);
  started.layer->SetRefind([&refindable] { refindable.Remake(); });
  for (BoxNotice& box : started.layer->HostAdapterInquiry())
    started.notices.push_back(std::move(box));
  return started;
}

}  // namespace kl
