// Putting discs into a virtual drive's folder and taking their contents out again: a blank
// CD-R, a disc pressed from an image (a .cue sheet with its BINARY files, or an .iso), and the
// program area of whatever disc is there written out as BIN/CUE with its raw sub-channel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/track_types.h"
#include "vdrive/disc_codes.h"

namespace kl {

class UiServices;

namespace vdrive {

struct PressResult {
  int tracks = 0;
  int32_t leadOut = 0;  // the disc's lead-out start, which is also its length from LBA 0
};

// Replaces the disc of dir (created when missing) by a blank CD-R of 74 or 80 minutes.
// Returns true on failure, with error set.
[[nodiscard]] bool BlankDisc(const std::filesystem::path& dir, int minutes, std::string& error);

// Presses the tracks (in disc order, as the cue import makes them) into a single-session disc:
// the disc's 150-block pause before LBA 0, then the first track's own pregap and an INDEX 00
// its file holds (the first track at LBA 0 when it has neither), generated pregaps and postgaps
// as zero sectors of the track's mode, 2048- and 2336-byte sectors completed with sync, header,
// EDC and ECC, 2352-byte sectors as they are, and position sub-channel for every block, with
// the catalogue number and ISRCs of codes in the place of some of it (by track number from 1).
bool PressTracks(const std::filesystem::path& dir, const std::vector<TTrackImageData>& tracks,
                 PressResult& result, std::string& error, const DiscCodes& codes = {});
// Presses an image: a .cue sheet (read by the program's cue import, which may ask through ui
// for image files it cannot find; its CATALOG and ISRC lines give the codes) or, for any other
// name, an ISO 9660 image of 2048-byte sectors as one Mode 1 track.
[[nodiscard]] bool PressImage(const std::filesystem::path& dir, const std::filesystem::path& image,
                              UiServices& ui, PressResult& result, std::string& error);

struct ExportResult {
  int tracks = 0;
  int32_t sectors = 0;
  std::filesystem::path bin;
  std::filesystem::path sub;
};

// Writes the disc's program area from LBA 0 to the end of its last track: every block as 2352
// bytes into cue's .bin, its 96 raw P-W bytes into the .sub, and a cue sheet naming the .bin
// with each track's mode, its indexes and the disc's codes as the Q sub-channel shows them.
// Blocks that cannot be read are written as zeros.
bool ExportDisc(const std::filesystem::path& dir, const std::filesystem::path& cue,
                ExportResult& result, std::string& error);

}  // namespace vdrive
}  // namespace kl
