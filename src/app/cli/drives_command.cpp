/*
 * Lists the drives, prints one drive's information, and starts the device layer for commands that
 * need a drive. Each command's run function goes through WithDeviceLayer, which builds the message
 * services and the clock, opens the layer and hands it to the body. RunDrives and RunDevinfo take
 * a ready layer and streams, so they do not depend on how the layer was opened.
 */
#include "app/cli/drives_command.h"

#include <filesystem>
#include <ostream>
#include <vector>

#include "app/cli/program_drives.h"
#include "devinfo/device_info_rows.h"
#include "platform/console_ui_services.h"
#include "platform/settings.h"
#include "vdrive/built_in_drive.h"

namespace kl {
namespace {

void PrintRows(const std::vector<DeviceInfoRow>& rows, std::ostream& out) {
  for (const DeviceInfoRow& row : rows) out << row.caption << ": " << row.value << '\n';
}

// Runs `body` with the device layer of the command, or fails as the layer could not start.
template <typename Body>
int WithDeviceLayer(const CliContext& context, Body body) {
  // ui and clock are declared before the layer, so they are destroyed after it, as
  // OpenCliDeviceLayer requires.
  ConsoleUiServices ui(context.err, context.globals.yes);
  SystemClock clock;
  std::unique_ptr<DeviceLayer> layer = OpenCliDeviceLayer(context.globals, ui, clock, context.err);
  // The reason is already on err, so nothing more is printed here.
  if (!layer) return kExitFailed;
  return body(*layer);
}

}  // namespace

std::unique_ptr<DeviceLayer> OpenCliDeviceLayer(const GlobalOptions& globals, UiServices& ui,
                                                Clock& clock, std::ostream& err) {
  const std::unique_ptr<Settings> settings = OpenUserSettings();
  ProgramDrives drives = StartProgramDrives(clock, globals, *settings);
  // Tested before the notices are shown: one unusable virtual drive folder ends the command, even
  // if real drives were found.
  if (!drives.virtualDriveError.empty()) {
    err << drives.virtualDriveError << '\n';
    return nullptr;
  }
  ui.Show(drives.notices);
  // Takes the first entry of virtualDrives, so builtInAdded must imply that the list is not empty.
  if (drives.builtInAdded) err << BuiltInDriveInUseLine(drives.virtualDrives.front().dir) << '\n';
  // layer is a member of a local struct, which a plain return would not move; a unique_ptr cannot
  // be copied.
  return std::move(drives.layer);
}

std::string NoDriveLine(std::string_view address) {
  return "No CD drive at " + std::string(address) + " (kestralune-cli drives lists the drives).\n";
}

std::string DrivesCommandLine(const TDriveListEntry& entry) {
  std::string line = entry.text;
  const TDriveData& drive = *entry.drive;
  if (drive.IsRecorder) {
    std::string methods;
    // Each method brings its own leading space, so SAO and TAO give "[recorder: SAO TAO]" and a
    // recorder with none gives "[recorder:]".
    if (drive.CanSAO) methods += " SAO";
    if (drive.CanDAO) methods += " DAO";
    if (drive.CanTAO) methods += " TAO";
    line += "  [recorder:" + methods + "]";
  }
  return line;
}

int RunDrives(const DeviceLayer& layer, std::ostream& out) {
  // An empty drive list prints nothing and still counts as success.
  for (const TDriveListEntry& entry : layer.DriveList()) out << DrivesCommandLine(entry) << '\n';
  return kExitOk;
}

int RunDevinfo(const DeviceLayer& layer, std::string_view drive, std::ostream& out,
               std::ostream& err) {
  const TDriveListEntry* entry = layer.FindDrive(drive);
  if (!entry) {
    err << NoDriveLine(drive);
    return kExitFailed;
  }
  // A drive the program named is not the hardware its INQUIRY answer might suggest.
  if (!entry->drive->Name.empty()) out << "Name: " << entry->drive->Name << '\n';
  PrintRows(InquiryRows(*entry->drive), out);
  if (entry->drive->CapabilitiesRead) PrintRows(CapabilityRows(*entry->drive), out);
  return kExitOk;
}

CliCommand DrivesCommand() {
  return {"drives",
          "",
          "list the CD drives (recorders marked with their write methods)",
          0,
          0,
          {},
          [](const CliContext& context) {
            return WithDeviceLayer(
                context, [&](const DeviceLayer& layer) { return RunDrives(layer, context.out); });
          }};
}

CliCommand DevinfoCommand() {
  return {"devinfo",
          "DRIVE",
          "show a drive's device information (DRIVE as in the drive list, e.g. 00:01)",
          1,
          1,
          {},
          [](const CliContext& context) {
            return WithDeviceLayer(context, [&](const DeviceLayer& layer) {
              // Index 0 exists because the command's limits of 1 and 1 are checked by the parser
              // before it is run.
              return RunDevinfo(layer, context.args.positionals[0], context.out, context.err);
            });
          }};
}

}  // namespace kl
