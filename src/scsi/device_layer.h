// The device layer of a running program: the transport to every drive, the clock its commands
// wait with, and the two lists the start-up scan fills once (every CD device, and those that
// accepted a write method). One object, made at start and handed to whoever needs a drive. It
// shows nothing: what the user is to be told at start comes back as notices.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// read its node) is not probed for write methods: a warning notice says why, and it is listed as
// a reader. Returns the boxes the scan owes the user (those warnings, and those of its
// commands), in order.
[[nodiscard]] std::vector<BoxNotice> HostAdapterInquiry(const ScsiContext& scsi,
                                                        TDriveList& driveList,
                                                        TDriveList& recorderList);

class DeviceLayer {
 public:
  // `clock` must outlive the layer.
  DeviceLayer(std::unique_ptr<ScsiTransport> transport, Clock& clock);

  ScsiContext Context() const { return {*transport_, clock_}; }
  // Runs the scan (once, at start); returns its notices.
  [[nodiscard]] std::vector<BoxNotice> HostAdapterInquiry();
  // Adds the adapters of `more` after those of the layer and scans them alone, appending their
  // drives to the lists, each named `name` when that is not empty; returns the scan's notices.
  // At start only, before anything holds the layer's context; a rescan names them again.
  [[nodiscard]] std::vector<BoxNotice> AddDrives(std::unique_ptr<ScsiTransport> more,
                                                 const std::string& name);
  // How the drives are found anew when they come and go; without it Rescan asks the same
  // transport again.
  void SetRefind(std::function<void()> refind) { refind_ = std::move(refind); }
  // Drives came or went: finds them anew and scans again, the lists rebuilt in place (their
  // users keep their references). Only while no operation runs; a drive another program
  // holds is not probed, as at start. Returns the scan's notices.
  [[nodiscard]] std::vector<BoxNotice> Rescan();
  const TDriveList& DriveList() const { return driveList_; }
  const TDriveList& RecorderList() const { return recorderList_; }
  // A drive chosen for a burn whose write methods the scan could not ask (another program had
  // it then) is asked now, under a claim, and its lines replaced: a recorder then joins
  // RecorderList. Nothing for a drive probed already or not listed. When it still cannot be
  // claimed, the text of the box that says so (DriveNotClaimedText); the boxes of the probe's
  // commands go to `notices`.
  [[nodiscard]] std::optional<std::string> ProbeAgain(std::string_view address,
                                                      std::vector<BoxNotice>& notices);
  // The DriveList entry of an "HA:ID" text such as "00:01" (hexadecimal, as the lines show it);
  // nothing when no drive is there or the text is not of that form.
  const TDriveListEntry* FindDrive(std::string_view address) const;

 private:
  std::unique_ptr<ScsiTransport> transport_;
  Clock& clock_;
  TDriveList driveList_;
  TDriveList recorderList_;
  std::function<void()> refind_;
  // The adapters AddDrives appended (the last ones) and the name their drives carry.
  int namedAdapters_ = 0;
  std::string namedName_;
};

// Drives the program adds when the scan finds no CD device at all (its built-in emulated
// recorder): opened only then, and named in the lists as what they are.
struct FallbackDrives {
  std::string name;
  // The transport of the drives, or null with the reason in error.
  std::function<std::unique_ptr<ScsiTransport>(std::string& error)> open;
};

// A started device layer and the boxes its start owes the user, in order; the caller shows them
// before it uses the layer.
struct [[nodiscard]] StartedDeviceLayer {
  std::unique_ptr<DeviceLayer> layer;
  std::vector<BoxNotice> notices;
  // The adapter number of the drives of `extra`, or of the fallback drives when they were
  // added; -1 when there are none.
  int addedAdapter = -1;
  bool fallbackAdded = false;
};

// Program start: the real drives through SCSI generic (what the transport has to tell comes
// first, each in a box of its own; when CD devices exist but none can be opened, one error box
// says why and the program goes on without them), then the adapters of `extra` (the emulated
// drives) numbered after them; then the scan, whose notices follow. When the scan found no CD
// device and `fallback` can open, its drives are added and scanned (a fallback that cannot open
// is an error box, and the program goes on without it).
StartedDeviceLayer StartDeviceLayer(Clock& clock, std::unique_ptr<ScsiTransport> extra,
                                    const SgPaths& paths = {}, SgSystem& system = SystemSgCalls(),
                                    const FallbackDrives& fallback = {});

}  // namespace kl
