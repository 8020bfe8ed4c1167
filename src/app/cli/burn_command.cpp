/*
 * Turns the words of a burn command into a running recording and waits for its end. RunBurn builds
 * the layout from the inputs, opens the drives, picks the recorder, method and speed, and hands
 * all of it to Recording. Each step returns early on failure, so a bad input or choice ends the
 * command before StartRecording is called. Start and burn are both waited for by running the
 * setup's loop on this thread, because boxes and progress come through it.
 */
#include "app/cli/burn_command.h"

#include <algorithm>

#include "app/cli/drives_command.h"
#include "app/cli/operation_setup.h"
#include "explorer/burn_verifier.h"
#include "formats/enum_texts.h"
#include "formats/text.h"
#include "layout/visual_cue_layout.h"
#include "platform/clock.h"
#include "recording/recording_methods.h"
#include "recording/start_recording.h"
#include "scsi/device_layer.h"

namespace kl {
namespace {

constexpr std::string_view kDriveOption = "--drive";
constexpr std::string_view kMethodOption = "--method";
constexpr std::string_view kSpeedOption = "--speed";

// The option's words; its choices let no other through.
constexpr EnumTexts<RecordingMethod, 3> kMethodWords = {{{RecordingMethod::kDiscAtOnce, "dao"},
                                                         {RecordingMethod::kSessionAtOnce, "sao"},
                                                         {RecordingMethod::kTrackAtOnce, "tao"}}};

// The index of the speed entry the option names: "max" is the first, "N" the entry "Nx".
std::optional<size_t> SpeedIndex(const TSpeedList& speeds, std::string_view option) {
  // "16" becomes "16x" and must equal an entry's text exactly, so "16x" typed by the user turns
  // into "16xx" and finds nothing.
  const std::string wanted = EqualsIgnoreCase(option, "max") ? "Max" : std::string(option) + "x";
  for (size_t i = 0; i < speeds.size(); ++i) {
    if (speeds[i].text == wanted) return i;
  }
  return std::nullopt;
}

// The reverse of SpeedIndex, listing the words it accepts: entries Max, 16x and 8x give "max, 16,
// 8".
std::string SpeedChoices(const TSpeedList& speeds) {
  std::string text;
  for (const TSpeedEntry& speed : speeds) {
    if (!text.empty()) text += ", ";
    text += speed.text == "Max" ? "max" : speed.text.substr(0, speed.text.size() - 1);
  }
  return text;
}

// With no value name the option is a plain switch, read through `args.Has`; --speed passes one and
// is read through `args.Value`.
CliOption Flag(std::string_view name, std::string_view help, std::string_view value = {}) {
  return {name, value, help, false, false, {}};
}

int RunBurn(const CliContext& context) {
  const CliArguments& args = context.args;
  OperationSetup setup(context.out, context.err, context.globals.yes, IsTerminal(context.err));
  VisualCueLayout layout(setup.ui);
  for (const std::string& input : args.positionals) {
    // ImportTrackFile returns true on failure. Inputs are added in the order given, and the first
    // that fails ends the command before a drive is opened.
    if (layout.ImportTrackFile(input)) return kExitFailed;
  }
  if (layout.Rows().empty()) {
    context.err << "Nothing to burn: the inputs gave no track.\n";
    return kExitFailed;
  }

  SystemClock clock;
  std::unique_ptr<DeviceLayer> layer =
      OpenCliDeviceLayer(context.globals, setup.ui, clock, context.err);
  if (!layer) return kExitFailed;
  // Dereferenced unchecked: a command line without --drive must have been refused before RunBurn
  // is called.
  const std::string address = *args.Value(kDriveOption);
  // A drive the start-up scan could not claim was listed as a reader; chosen now, it is asked
  // again, and a drive still held by another program is refused here.
  std::vector<BoxNotice> probeBoxes;
  const std::optional<std::string> busy = layer->ProbeAgain(address, probeBoxes);
  // Shown before the refusal is looked at, so the boxes of a failed probe reach the user too.
  setup.ui.Show(probeBoxes);
  if (busy) {
    setup.ui.Error(*busy);
    return kExitFailed;
  }
  const TDriveListEntry* entry = layer->FindDrive(address);
  const TDriveList& recorders = layer->RecorderList();
  // Compares the drives the two lists refer to. An address with no drive leaves `entry` null,
  // which matches no recorder, and the message below then tells an unknown address from a drive
  // that can't record.
  const auto recorder = std::find_if(recorders.begin(), recorders.end(), [&](const auto& r) {
    return entry != nullptr && r.drive == entry->drive;
  });
  if (recorder == recorders.end()) {
    context.err << (entry == nullptr ? NoDriveLine(address)
                                     : "The drive at " + address +
                                           " is not a recorder (kestralune-cli drives lists the "
                                           "drives).\n");
    return kExitFailed;
  }

  const TDriveData& drive = *recorder->drive;
  RecorderChoice choice;
  choice.drive = drive;
  const std::vector<RecordingMethod> methods = RecordingMethods(drive);
  // The first method offered is the default. With an empty list the choice keeps no method from
  // here, and any --method word is refused below.
  if (!methods.empty()) choice.method = methods.front();
  if (const auto word = args.Value(kMethodOption)) {
    const std::optional<RecordingMethod> method = ParseEnumText(kMethodWords, *word);
    if (!method || std::find(methods.begin(), methods.end(), *method) == methods.end()) {
      context.err << "The recorder at " << address << " does not offer " << AsciiUpper(*word)
                  << " recording.\n";
      return kExitFailed;
    }
    choice.method = method;
  }
  const TSpeedList& speeds = drive.WriteSpeeds;
  // The first entry is the default, in kilobytes per second like the value --speed picks.
  if (!speeds.empty()) choice.writeSpeed = speeds.front().kbPerSecond;
  if (const auto speed = args.Value(kSpeedOption)) {
    const auto index = SpeedIndex(speeds, *speed);
    if (!index) {
      // Answered as a usage error, unlike a method the recorder lacks, and with the speeds this
      // recorder does accept.
      return UsageError(context, std::string(kSpeedOption) + ": \"" + *speed +
                                     "\" is not a speed of this recorder (" + SpeedChoices(speeds) +
                                     ")");
    }
    choice.writeSpeed = speeds[*index].kbPerSecond;
  }
  RecordingOptions options;
  // Without --test the burn is real. Cache and eject are on unless switched off, hence the negated
  // tests.
  options.testBurn = args.Has("--test");
  options.softwareCache = !args.Has("--no-cache");
  options.ejectCD = !args.Has("--no-eject");
  options.debug = args.Has("--debug");
  if (args.Has("--verify")) {
    // Holds `setup` and `layer` by reference. Both are declared before `recording` and so outlive
    // it; keep that order.
    options.verifier = [&setup, &layer](const BurnedDisc& disc) {
      return std::make_unique<BurnVerifier>(setup.uiThread, setup.status, setup.ui,
                                            layer->Context(), disc);
    };
  }
  options.overburn = args.Has("--overburn");

  Recording recording(setup.uiThread, setup.ui, setup.status, layer->Context());
  // False means the recording was not started. True only means that starting has begun, so Runs()
  // is asked again once Starting() has ended.
  if (!recording.StartRecording(layout.Plan(), choice, options)) return kExitFailed;
  // The recorder is asked for a ready disc off this thread; its boxes come through the loop.
  setup.uiThread.RunUntil([&recording] { return !recording.Starting(); });
  if (!recording.Runs()) return kExitFailed;
  // Takes the address of the interrupt flag, so the wait can see it change while the burn runs.
  setup.RunUntilEnd(&context.interrupted);
  return setup.ExitStatus();
}

}  // namespace

// The choices of --method are fixed and listed here. Those of --speed depend on the recorder, so
// that option lists none and RunBurn checks the word once the drive is known.
CliCommand BurnCommand() {
  return {
      "burn",
      "INPUT... --drive DRIVE [--method dao|sao|tao] [--speed max|N] [--test] [--no-cache] "
      "[--no-eject] [--debug] [--verify] [--overburn]",
      "record the layout the inputs make on a recorder (a real burn unless --test)",
      1,
      -1,
      {{kDriveOption, "DRIVE", "the recorder, as in the drive list (e.g. 00:01)", true, false, {}},
       {kMethodOption,
        "METHOD",
        "the recording method (default: the first the recorder offers: SAO, DAO, TAO)",
        false,
        false,
        {"dao", "sao", "tao"}},
       Flag(kSpeedOption, "max or a speed factor of the recorder (default: max)", "SPEED"),
       Flag("--test",
            "test burn: the recorder simulates, nothing is recorded (the desktop dialog has "
            "this on by default; here a burn is real unless --test is given)"),
       Flag("--no-cache", "write without the software write cache"),
       Flag("--no-eject", "leave the disc in the drive afterwards"),
       Flag("--debug", "send no WRITE; log every packet instead"),
       Flag("--verify",
            "after a real burn that ended well, read the disc back and compare every sector "
            "with what was sent"),
       Flag("--overburn",
            "burn a layout longer than the disc's stated length (the burn fails where the "
            "disc ends)")},
      [](const CliContext& context) { return RunBurn(context); }};
}

}  // namespace kl
