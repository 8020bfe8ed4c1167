// The device layer of a running program: the transport to every drive, the clock and boxes its
// commands use, and the two lists the start-up scan fills once (every CD device, and those that
// accepted a write method). One object, made at start and handed to whoever needs a drive.
#pragma once

#include <memory>
#include <string_view>

#include "platform/clock.h"
#include "platform/ui_services.h"
#include "scsi/drive_data.h"
#include "scsi/scsi_exec.h"
#include "scsi/sg_transport.h"

namespace kl {

// The drive scan: every address the transport lists (every target 0-7 of every adapter where it
// cannot tell) is asked INQUIRY; each CD device gets its record (capabilities, write methods,
// speed lists) and a line in `driveList`, a recorder also in `recorderList`. Both lists are
// cleared first. A drive that cannot be claimed (another program has it, or the user may only
// read its node) is not probed for write methods: a warning box says why, and it is listed as a
// reader.
void HostAdapterInquiry(const ScsiContext& scsi, TDriveList& driveList, TDriveList& recorderList);

class DeviceLayer {
 public:
  // `clock` and `ui` must outlive the layer.
  DeviceLayer(std::unique_ptr<ScsiTransport> transport, Clock& clock, UiServices& ui);

  ScsiContext Context() const { return {*transport_, clock_, ui_}; }
  // Runs the scan (once, at start).
  void HostAdapterInquiry();
  const TDriveList& DriveList() const { return driveList_; }
  const TDriveList& RecorderList() const { return recorderList_; }
  // The DriveList entry of an "HA:ID" text such as "00:01" (hexadecimal, as the lines show it);
  // nothing when no drive is there or the text is not of that form.
  const TDriveListEntry* FindDrive(std::string_view address) const;

 private:
  std::unique_ptr<ScsiTransport> transport_;
  Clock& clock_;
  UiServices& ui_;
  TDriveList driveList_;
  TDriveList recorderList_;
};

// Program start: the real drives through SCSI generic (what the transport has to tell comes
// first, each in a box of its own; when CD devices exist but none can be opened, one error box
// says why and the program goes on without them), then the adapters of `extra` (the emulated
// drives) numbered after them; then the scan.
std::unique_ptr<DeviceLayer> StartDeviceLayer(UiServices& ui, Clock& clock,
                                              std::unique_ptr<ScsiTransport> extra,
                                              const SgPaths& paths = {},
                                              SgSystem& system = SystemSgCalls());

}  // namespace kl
