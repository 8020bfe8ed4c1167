// What the drive must report once a recording is over, for the program to call it good: the
// disc complete (or appendable, when the recording left it open to another session), each
// track-at-once track recorded. A drive may answer a flush or a close good and still leave
// the disc otherwise (a lead-out that failed after an IMMED answer); asking settles it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scsi/drive_pages.h"

namespace kl {

// Nothing when the disc information shows what the recording leaves; otherwise the line that
// says what the drive reports: "The drive reports the disc blank, its last session empty; a
// finished recording leaves it complete".
std::optional<std::string> UnfinishedDiscLine(const TDiscInformation& info, bool appendable);

// Nothing when the information of the track written from `lba` shows it recorded: neither
// blank (the invisible track: nothing of it was kept) nor still writable, nor damaged.
// Otherwise: "The drive reports the track written from LBA 0 blank; a finished track is
// recorded".
std::optional<std::string> UnrecordedTrackLine(const TTrackInformation& info, int32_t lba);

}  // namespace kl
