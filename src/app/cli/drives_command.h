// kestralune-cli drives and devinfo: the drive list and the device information rows, and the
// start-up of the device layer that every command using a drive goes through.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "app/cli/cli.h"
#include "platform/clock.h"
#include "platform/ui_services.h"
#include "scsi/device_layer.h"

namespace kl {

// The device layer of a command: the real drives, then one emulated recorder per
// --virtual-drive folder, or the built-in one where there is no drive (said once on err); the
// scan has run. Null, with the reason on err, when a virtual drive folder cannot be used. `ui`
// and `clock` must outlive the layer.
std::unique_ptr<DeviceLayer> OpenCliDeviceLayer(const GlobalOptions& globals, UiServices& ui,
                                                Clock& clock, std::ostream& err);

// The line a command prints when DRIVE names no CD drive.
std::string NoDriveLine(std::string_view address);

// A DriveList line, with "  [recorder: SAO DAO TAO]" (the accepted methods) after a recorder's.
std::string DrivesCommandLine(const TDriveListEntry& entry);

// One line per drive on out.
int RunDrives(const DeviceLayer& layer, std::ostream& out);
// "Caption: Value" per row: the inquiry rows, then the capability rows when the page was read.
// A drive text that names no drive: exit 1 with a message on err.
int RunDevinfo(const DeviceLayer& layer, std::string_view drive, std::ostream& out,
               std::ostream& err);

CliCommand DrivesCommand();
CliCommand DevinfoCommand();

}  // namespace kl
