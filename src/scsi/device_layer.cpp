/*
 * Finds the CD/DVD drives behind a transport and keeps two lists in scan order: all drives, and
 * the recorders among them. StartDeviceLayer joins the real adapters with any extra ones, runs the
 * first scan and turns to the fallback only if that finds no drive. Later, Rescan rebuilds both
 * lists and ProbeAgain completes a single entry. The entries share constant drive data, so an
 * update puts a new object in place and whoever holds the old one keeps it unchanged.
 */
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

namespace {

// The scan of the adapters from `firstHaId` on: their drives are appended to the lists, named
// `name` when it is not empty.
std::vector<BoxNotice> ScanAdapters(const ScsiContext& scsi, int firstHaId, const std::string& name,
                                    TDriveList& driveList, TDriveList& recorderList,
                                    int endHaId = 0x100) {
  std::vector<BoxNotice> notices;
  auto keepNotices = [&notices](const ScsiResult& result) {
    for (BoxNotice& box : NoticeBoxes(result)) notices.push_back(std::move(box));
  };
  for (const ScsiAddress& address : scsi.transport.DeviceAddresses()) {
    // The range is half open: the default end of 0x100 lets all one-byte numbers pass, while an
    // end of 3 stops after adapter 2.
    if (address.haId < firstHaId || address.haId >= endHaId) continue;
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
    drive->Name = name;
    // Set before the capabilities are read, so that the speed lists below start from a defined
    // value even when that command fails.
    drive->MaxWriteSpeed = kSpeedUnknown;
    drive->MaxReadSpeed = kSpeedUnknown;
    drive->MaxTransferLength = scsi.transport.MaxTransferLength(haId, target);
    const ScsiResult capabilities = ReadCapabilities(scsi, *drive);
    keepNotices(capabilities);
    // A failure here does not drop the drive; it stays listed with this flag false.
    drive->CapabilitiesRead = capabilities.ok();
    // The probes are MODE SELECTs: they would change the write parameters of a burner that has
    // the drive now. Only a drive this program can hold is probed.
    const std::string line = DriveListLine(*drive);
    DriveClaim claim(scsi.transport, haId, target);
    if (claim.Held()) {
      const ScsiResult probed = ProbeWriteMethods(scsi, *drive);
      keepNotices(probed);
      drive->IsRecorder = probed.ok();
      // Set even when the probe failed: the drive has been asked, and ProbeAgain will pass it
      // over.
      drive->WriteMethodsProbed = true;
      claim.Release();
    } else {
      notices.push_back({BoxKind::kWarning, DriveNotProbedText(line, claim.FailureReason())});
    }
    FillSpeedList(drive->MaxReadSpeed, drive->ReadSpeeds);
    FillSpeedList(drive->MaxWriteSpeed, drive->WriteSpeeds);

    // From here on the data is constant and shared by both lists. The move leaves drive empty, so
    // the lines below go through shared.
    std::shared_ptr<const TDriveData> shared = std::move(drive);
    driveList.push_back({line, shared});
    if (shared->IsRecorder) recorderList.push_back({line, shared});
  }
  return notices;
}

}  // namespace

std::vector<BoxNotice> HostAdapterInquiry(const ScsiContext& scsi, TDriveList& driveList,
                                          TDriveList& recorderList) {
  driveList.clear();
  recorderList.clear();
  return ScanAdapters(scsi, 0, {}, driveList, recorderList);
}

DeviceLayer::DeviceLayer(std::unique_ptr<ScsiTransport> transport, Clock& clock)
    : transport_(std::move(transport)), clock_(clock) {
  // A composite without parts stands in for a null transport: it reports 0 adapters and a scan
  // finds nothing, so the other methods need no null check.
  if (!transport_)
    transport_ =
        std::make_unique<CompositeTransport>(std::vector<std::unique_ptr<ScsiTransport>>{});
}

std::vector<BoxNotice> DeviceLayer::HostAdapterInquiry() {
  // The qualifier is needed, because inside the class the plain name finds this member and hides
  // the free function.
  return kl::HostAdapterInquiry(Context(), driveList_, recorderList_);
}

std::vector<BoxNotice> DeviceLayer::AddDrives(std::unique_ptr<ScsiTransport> more,
                                              const std::string& name) {
  // The count before joining is the number of the first new adapter: with 2 present and 3 added,
  // the new ones are 2, 3 and 4.
  const int first = transport_->HostAdapterCount();
  std::vector<std::unique_ptr<ScsiTransport>> parts;
  // The present transport goes first, so the drives already listed keep their addresses. The
  // object itself lives on inside the new composite, which keeps references to it valid.
  parts.push_back(std::move(transport_));
  parts.push_back(std::move(more));
  transport_ = std::make_unique<CompositeTransport>(std::move(parts));
  // Taken as a difference because the added transport has been moved away; a null one gives 0.
  namedAdapters_ = transport_->HostAdapterCount() - first;
  namedName_ = name;
  return ScanAdapters(Context(), first, name, driveList_, recorderList_);
}

std::optional<std::string> DeviceLayer::ProbeAgain(std::string_view address,
                                                   std::vector<BoxNotice>& notices) {
  const TDriveListEntry* entry = FindDrive(address);
  // Nothing is returned both when there is no need to ask and when the probe was made; a text
  // means that the claim was refused.
  if (!entry || entry->drive->WriteMethodsProbed) return std::nullopt;
  const ScsiContext scsi = Context();
  // Works on a copy, since the listed data is constant and may be held elsewhere.
  auto drive = std::make_shared<TDriveData>(*entry->drive);
  DriveClaim claim;
  // A refusal leaves before the lists are touched, so the same address can be tried again later.
  if (std::optional<std::string> refusal = ClaimDrive(scsi, *drive, claim)) return refusal;
  const ScsiResult probed = ProbeWriteMethods(scsi, *drive);
  for (BoxNotice& box : NoticeBoxes(probed)) notices.push_back(std::move(box));
  drive->IsRecorder = probed.ok();
  drive->WriteMethodsProbed = true;
  // Kept separately because entry points into driveList_: the loop below replaces entry->drive,
  // and comparing with that would go wrong after the replacement.
  const std::shared_ptr<const TDriveData> old = entry->drive;
  std::shared_ptr<const TDriveData> shared = std::move(drive);
  // Both lists in scan order, as they would have been had the scan asked it.
  recorderList_.clear();
  for (TDriveListEntry& line : driveList_) {
    if (line.drive == old) line.drive = shared;
    // With recorders at places 1 and 3 and the drive at 2 now found to be one, this gives 1, 2, 3,
    // where appending would give 1, 3, 2.
    if (line.drive->IsRecorder) recorderList_.push_back(line);
  }
  return std::nullopt;
}

std::vector<BoxNotice> DeviceLayer::Rescan() {
  // Must come before the adapters are counted, as it can change how many there are.
  if (refind_) refind_();
  driveList_.clear();
  recorderList_.clear();
  // The named adapters were added last and stay last, however many the real ones now are.
  const int firstNamed = transport_->HostAdapterCount() - namedAdapters_;
  // With 5 adapters, 2 of them named, this scan takes 0 to 2 without a name and the next takes 3
  // and 4 with theirs.
  std::vector<BoxNotice> notices =
      ScanAdapters(Context(), 0, {}, driveList_, recorderList_, firstNamed);
  if (namedAdapters_ > 0) {
    for (BoxNotice& box :
         ScanAdapters(Context(), firstNamed, namedName_, driveList_, recorderList_))
      notices.push_back(std::move(box));
  }
  return notices;
}

// Both halves are hexadecimal, 0 to FF: "01:0A" is adapter 1, target 10. The result points into
// driveList_, so it must not be kept across a call that refills or extends that list.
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
                                    const SgPaths& paths, SgSystem& system,
                                    const FallbackDrives& fallback) {
  StartedDeviceLayer started;
  auto keep = [&started](std::vector<BoxNotice> notices) {
    for (BoxNotice& box : notices) started.notices.push_back(std::move(box));
  };
  std::vector<std::unique_ptr<ScsiTransport>> parts;
  auto real = std::make_unique<SgTransport>(paths, system);
  for (const SgNotice& notice : real->Notices())
    started.notices.push_back({notice.kind, notice.text});
  int realAdapters = 0;
  if (real->Unavailable()) {
    started.notices.push_back({BoxKind::kError, SgUnavailableText(real->UnavailableReason())});
    // The null pointer still goes into the rescannable transport below, which keeps the first
    // place for real adapters that a later rescan may find.
    real.reset();
  } else {
    realAdapters = real->HostAdapterCount();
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
  // Taken before the pointer is moved; the object stays at its address and ends up owned by the
  // layer.
  RescannableTransport& refindable = *rescannable;
  parts.push_back(std::move(rescannable));
  // The real adapters come first, so with 2 of them the first extra one is number 2.
  if (extra && extra->HostAdapterCount() > 0) started.addedAdapter = realAdapters;
  parts.push_back(std::move(extra));
  started.layer =
      std::make_unique<DeviceLayer>(std::make_unique<CompositeTransport>(std::move(parts)), clock);
  // The handler is kept by the layer, which also owns the transport it refers to.
  started.layer->SetRefind([&refindable] { refindable.Remake(); });
  keep(started.layer->HostAdapterInquiry());
  // One listed drive is enough to skip the fallback, even if it is no recorder.
  if (!started.layer->DriveList().empty() || !fallback.open) return started;
  std::string error;
  std::unique_ptr<ScsiTransport> more = fallback.open(error);
  if (!more) {
    started.notices.push_back({BoxKind::kError, error});
    return started;
  }
  // Read before AddDrives, while the count still equals the number the first fallback adapter will
  // get. It replaces the number noted for the extra transport.
  const int adapter = started.layer->Context().transport.HostAdapterCount();
  keep(started.layer->AddDrives(std::move(more), fallback.name));
  started.addedAdapter = adapter;
  started.fallbackAdded = true;
  return started;
}

}  // namespace kl
