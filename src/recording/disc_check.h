// What the recording setup asks the recorder about its disc before anything is sent that changes
// the drive: what kind of disc it is (GET CONFIGURATION), whether it is blank, and whether the
// layout fits before the last possible start of its lead-out (READ DISC INFORMATION, or the
// ATIP). A disc spoilt by a burn that cannot finish costs the user a disc; a refusal costs
// nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/track_types.h"
#include "platform/ui_services.h"
#include "scsi/drive_data.h"
#include "scsi/recording_method.h"
#include "scsi/scsi_exec.h"

namespace kl {

// "a CD-ROM", "a DVD+RW", ... for a profile of GET CONFIGURATION; nothing for the profiles that
// are written (CD-R, CD-RW) and for 0000h (no profile named).
std::optional<std::string> RefusedProfileName(uint16_t profile);

// Where the lead-out of the layout starts once `method` has recorded it (tracks as burned,
// short ones completed): after every pregap, track and postgap; in track-at-once after the
// two run-out blocks the recorder puts after every track and the 150-block pause it puts before
// every track after the first (the link and run-in blocks lie in that pause).
int32_t LayoutLeadOut(const std::vector<TTrackImageData>& tracks, RecordingMethod method);

// "mm:ss:ff, n.n MB" of a disc whose lead-out starts at `leadOut`: its length in absolute time,
// and its size in 2048-byte sectors, in MB of 1,048,576 bytes.
std::string DiscLengthText(int32_t leadOut);

struct DiscVerdict {
  std::optional<std::string> refusal;   // the box; nothing when the disc takes the layout
  std::optional<std::string> overburn;  // the log line of a layout that is overburnt
};

// Asks the recorder and judges: a disc of another kind, a disc that is not blank and a layout
// that does not fit (unless `overburn`) are refused. A recorder that does not know GET
// CONFIGURATION, or names no profile, is judged by the rest.
// The boxes its commands owe the user go to `boxes`.
DiscVerdict CheckDisc(const ScsiContext& scsi, UiServices& boxes, const TDriveData& drive,
                      const std::vector<TTrackImageData>& tracks, RecordingMethod method,
                      bool overburn);

}  // namespace kl
