/*
 * Changes and describes the disc kept in a folder. Blank, Insert and Export hand their work to
 * WithTrayOpen, which ejects the drive's tray so that the folder is free, runs the change and
 * loads the tray again; without a tray it only runs the change. The vdrive functions return true
 * on failure, and each lambda turns that into an outcome with its text. Contents takes another
 * way: it reads the description file directly, leaves the tray alone and has Describe put the
 * parsed state into words.
 */
#include "vdrive/virtual_disc.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "formats/calculations.h"
#include "scsi/mmc_commands.h"
#include "scsi/sense_texts.h"
#include "vdrive/disc_folder.h"
#include "vdrive/disc_image.h"
#include "vdrive/disc_state.h"
#include "vdrive/virtual_disc_texts.h"

namespace kl {

namespace {

// disc.txt is never longer than a few thousand lines; a bigger file is not a description.
constexpr std::uintmax_t kMaxDescriptionSize = 1 << 20;

// Only a count of exactly 1 stays singular: "1 track", but "0 tracks" and "2 tracks".
std::string Plural(long long count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

std::string TrackKind(vdrive::TrackData data) {
  switch (data) {
    case vdrive::TrackData::kAudio:
      return "audio";
    case vdrive::TrackData::kMode1:
      return "data, Mode 1";
    case vdrive::TrackData::kMode2:
      return "data, Mode 2 (XA)";
    case vdrive::TrackData::kMode2Formless:
      return "data, Mode 2";
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return "data";
}

// "12:34", the playing time of a number of blocks.
std::string Duration(int32_t blocks) {
  char text[16];
  // There are 75 blocks to a second and 4500 to a minute. 56550 blocks give 56550 / 4500 = 12
  // minutes and 754 % 60 = 34 seconds, "12:34"; a part of a second is dropped.
  std::snprintf(text, sizeof text, "%02d:%02d", blocks / 4500, blocks / 75 % 60);
  return text;
}

std::string Megabytes(int64_t blocks) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB",
                static_cast<double>(blocks) * vdrive::kMainSize / (1024.0 * 1024.0));
  return text;
}

std::string MediumName(const vdrive::DiscState& state) {
  switch (state.medium) {
    case vdrive::Medium::kCdr:
      return "CD-R";
    case vdrive::Medium::kCdrw:
      return "CD-RW";
    case vdrive::Medium::kPressed:
      return "Pressed CD";
  }
  return "CD";
}

// The two usual sizes are named by their exact lead-out address; any other is given as a time,
// with kMsfOffset added to turn the block address into a disc time.
std::string Capacity(const vdrive::DiscState& state) {
  if (state.atipLeadOut == vdrive::kAtipLeadOut74) return "74 minutes";
  if (state.atipLeadOut == vdrive::kAtipLeadOut80) return "80 minutes";
  return Duration(state.atipLeadOut + kMsfOffset);
}

std::string SessionState(const vdrive::DiscState& state) {
  if (state.medium == vdrive::Medium::kPressed) return "";
  // An open track is looked for first, so a disc with one is not described as merely open to more
  // sessions.
  if (state.OpenTrackCount() > 0) return ", a session still open";
  if (!state.Closed()) return ", more sessions can be added";
  return ", closed";
}

std::string Describe(const vdrive::DiscState& state) {
  // Spoilt is tested before everything else, so such a disc is never described as blank or by its
  // tracks.
  if (state.spoilt) return std::string(kSpoiltDiscText);
  if (state.Blank()) return "Blank " + MediumName(state) + " of " + Capacity(state) + ".";
  const int32_t end = state.tracks.empty() ? 0 : state.tracks.back().end;
  // The last track may belong to a session that state.sessions does not list yet. With one session
  // listed and the last track in session 2, the count is 2.
  const int sessions = std::max<int>(static_cast<int>(state.sessions.size()),
                                     state.tracks.empty() ? 0 : state.tracks.back().session);
  std::string text = MediumName(state) +
                     (state.medium == vdrive::Medium::kPressed ? "" : ", recorded") + ": " +
                     Plural(static_cast<long long>(state.tracks.size()), "track") + " in " +
                     Plural(sessions, "session") + SessionState(state) + ".\n";
  text += "Size: " + Plural(end, "sector") + " (" + Duration(end) + ", " + Megabytes(end) + ")";
  // The capacity is of use only while something can still be added, so closed and pressed discs go
  // without it.
  if (Recordable(state.medium) && !state.Closed()) text += " of " + Capacity(state);
  text += ".\n";
  for (const vdrive::DiscTrack& track : state.tracks) {
    text += "Track " + std::to_string(track.number) + " (session " + std::to_string(track.session) +
            "): " + TrackKind(track.data) + ", " + Plural(track.end - track.start, "sector") +
            " from " + Duration(track.start + kMsfOffset) + ".\n";
  }
  // Drops the last newline. There is always one, as the size line ends in it even when no track
  // follows.
  text.pop_back();
  return text;
}

std::string ScsiWhy(const ScsiResult& result) {
  // Without a device there is no sense data to describe, so this case has its own words.
  if (result.outcome == ScsiOutcome::kNoDevice) return "no drive answers";
  return std::string(SenseDescription(result.sense));
}

}  // namespace

VirtualDisc::VirtualDisc(std::filesystem::path dir, std::optional<DriveTray> tray)
    : dir_(std::move(dir)), tray_(std::move(tray)) {}

// The tray is loaded again whether or not the change succeeded, so a failed change does not leave
// the drive open.
template <typename Change>
VirtualDiscOutcome VirtualDisc::WithTrayOpen(Change change) {
  if (tray_) {
    const ScsiResult opened =
        StartStopUnit(tray_->scsi, tray_->haId, tray_->target, StartStopAction::kEject);
    // The drive may still hold the folder, so the change is not run at all.
    if (opened.failed()) return {true, TrayNotOpenedText(ScsiWhy(opened))};
  }
  VirtualDiscOutcome outcome = change();
  if (tray_) {
    const ScsiResult closed =
        StartStopUnit(tray_->scsi, tray_->haId, tray_->target, StartStopAction::kLoad);
    // A failed change keeps its own text, as that is the first cause. If only the load failed, the
    // outcome is a failure although the change itself was made.
    if (closed.failed() && !outcome.failed) return {true, TrayNotClosedText(ScsiWhy(closed))};
  }
  return outcome;
}

VirtualDiscOutcome VirtualDisc::Blank(int minutes) {
  return WithTrayOpen([&]() -> VirtualDiscOutcome {
    std::string error;
    if (vdrive::BlankDisc(dir_, minutes, error)) return {true, error};
    return {false, BlankedText(dir_.string(), minutes)};
  });
}

VirtualDiscOutcome VirtualDisc::Insert(const std::filesystem::path& image, UiServices& ui) {
  return WithTrayOpen([&]() -> VirtualDiscOutcome {
    std::string error;
    vdrive::PressResult result;
    if (vdrive::PressImage(dir_, image, ui, result, error)) return {true, error};
    return {false, PressedText(dir_.string(), result.tracks, result.leadOut)};
  });
}

// Export goes through the tray too, because a drive with its tray closed keeps the folder.
VirtualDiscOutcome VirtualDisc::Export(const std::filesystem::path& cue) {
  return WithTrayOpen([&]() -> VirtualDiscOutcome {
    std::string error;
    vdrive::ExportResult result;
    if (vdrive::ExportDisc(dir_, cue, result, error)) return {true, error};
    return {false, ExportedText(result.tracks, result.sectors, cue.string(), result.bin.string(),
                                result.sub.string())};
  });
}

std::string VirtualDisc::Contents() const {
  // Read without taking the folder, which the drive keeps: the description is only ever
  // replaced whole, so it is one disc or the other.
  const std::filesystem::path file = dir_ / vdrive::kDiscFileName;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::string(kNoDiscYetText);
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  std::string text;
  // An oversized file is not read into memory; `text` then stays empty.
  if (!ec && size <= kMaxDescriptionSize) {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  vdrive::DiscState state;
  std::string error;
  // The order matters: the parser runs only when the size was found and is within the limit, so it
  // is never given the text of a file that was skipped.
  if (ec || size > kMaxDescriptionSize || vdrive::ParseDiscState(text, state, error)) {
    return vdrive::DamagedDiscText(dir_, ec ? ec.message() : error);
  }
  return Describe(state);
}

}  // namespace kl
