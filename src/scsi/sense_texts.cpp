/*
 * Turns the result of a failed command into two texts, one of codes and one of words. Both
 * functions look at SystemError first: when it is set, the errno supplies the text and the sense
 * bytes are ignored. Otherwise SenseHexText prints the three bytes, and SenseDescription walks a
 * constant table from the top and returns the first row that fits. No state is kept between calls.
 */
#include "scsi/sense_texts.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "scsi/scsi_texts.h"

namespace kl {
namespace {

// Row order matters, since the lookup stops at the first match: a row with kAnyAscq has to stand
// below the rows that name an ASCQ for the same key and ASC. Under 01/17, ASCQ 01h finds the
// retries text, while 00h falls through to the row after it. The array size must equal the number
// of rows: spare elements would be zeros with an empty text and would match 00/00/00, and surplus
// rows do not compile.
constexpr std::array<TSenseEntry, 80> kSenseTable = {{
    // 1: recovered error: the command was carried out
    {0x01, 0x17, 0x01, "RECOVERED DATA WITH RETRIES"},
    {0x01, 0x17, kAnyAscq, "RECOVERED DATA WITH NO ERROR CORRECTION APPLIED"},
    {0x01, 0x18, kAnyAscq, "RECOVERED DATA WITH ERROR CORRECTION APPLIED"},
    {0x01, 0x73, 0x01, "POWER CALIBRATION AREA ALMOST FULL"},
    // 2: not ready
    {0x02, 0x04, 0x00, "LOGICAL DRIVE NOT READY - CAUSE NOT REPORTABLE"},
    {0x02, 0x04, 0x01, "LOGICAL DRIVE NOT READY - IN PROGRESS OR BECOMING READY"},
    {0x02, 0x04, 0x02, "LOGICAL DRIVE NOT READY - INITIALIZING COMMAND REQUIRED"},
    {0x02, 0x04, 0x03, "LOGICAL DRIVE NOT READY - MANUAL INTERVENTION REQUIRED"},
    {0x02, 0x04, 0x07, "LOGICAL DRIVE NOT READY - OPERATION IN PROGRESS"},
    {0x02, 0x04, 0x08, "LOGICAL DRIVE NOT READY - LONG WRITE IN PROGRESS"},
    {0x02, 0x06, 0x00, "NO REFERENCE POSITION FOUND (media may be upside down)"},
    {0x02, 0x30, 0x00, "INCOMPATIBLE MEDIUM INSTALLED"},
    {0x02, 0x30, 0x01, "CANNOT READ MEDIUM - UNKNOWN FORMAT"},
    {0x02, 0x30, 0x02, "CANNOT READ MEDIUM - INCOMPATIBLE FORMAT"},
    {0x02, 0x30, 0x03, "CLEANING CARTRIDGE INSTALLED"},
    {0x02, 0x30, 0x04, "CANNOT WRITE MEDIUM - UNKNOWN FORMAT"},
    {0x02, 0x30, 0x05, "CANNOT WRITE MEDIUM - INCOMPATIBLE FORMAT"},
    {0x02, 0x30, 0x06, "CANNOT FORMAT MEDIUM - INCOMPATIBLE FORMAT"},
    {0x02, 0x30, 0x07, "CLEANING FAILURE"},
    {0x02, 0x3A, kAnyAscq, "MEDIUM NOT PRESENT"},
    // 3: medium error
    {0x03, 0x02, kAnyAscq, "NO SEEK COMPLETE"},
    {0x03, 0x06, kAnyAscq, "NO REFERENCE POSITION FOUND"},
    {0x03, 0x0C, 0x00, "WRITE ERROR"},
    {0x03, 0x0C, 0x07, "WRITE ERROR - RECOVERY NEEDED"},
    {0x03, 0x0C, 0x08, "WRITE ERROR - RECOVERY FAILED"},
    {0x03, 0x0C, 0x09, "WRITE ERROR - LOSS OF STREAMING"},
    {0x03, 0x0C, 0x0A, "WRITE ERROR - PADDING BLOCKS ADDED"},
    {0x03, 0x11, 0x00, "UNRECOVERED READ ERROR"},
    {0x03, 0x11, 0x01, "READ RETRIES EXHAUSTED"},
    {0x03, 0x11, 0x02, "ERROR TOO LONG TO CORRECT"},
    {0x03, 0x11, 0x05, "L-EC UNCORRECTABLE ERROR"},
    {0x03, 0x11, 0x06, "CIRC UNRECOVERED ERROR"},
    {0x03, 0x11, 0x0F, "ERROR READING UPC/EAN NUMBER"},
    {0x03, 0x11, 0x10, "ERROR READING ISRC NUMBER"},
    {0x03, 0x39, kAnyAscq, "UNABLE TO RECOVER TABLE OF CONTENTS"},
    // A recorder that could not close a session: the disc is left open or spoilt.
    {0x03, 0x72, 0x00, "SESSION FIXATION ERROR"},
    {0x03, 0x72, 0x01, "SESSION FIXATION ERROR WRITING LEAD-IN"},
    {0x03, 0x72, 0x02, "SESSION FIXATION ERROR WRITING LEAD-OUT"},
    {0x03, 0x72, 0x03, "SESSION FIXATION ERROR - INCOMPLETE TRACK IN SESSION"},
    {0x03, 0x72, 0x04, "EMPTY OR PARTIALLY WRITTEN RESERVED TRACK"},
    {0x03, 0x72, 0x05, "NO MORE TRACK RESERVATIONS ALLOWED"},
    {0x03, 0x73, 0x00, "CD CONTROL ERROR"},
    {0x03, 0x73, 0x01, "POWER CALIBRATION AREA ALMOST FULL"},
    {0x03, 0x73, 0x02, "POWER CALIBRATION AREA IS FULL"},
    {0x03, 0x73, 0x03, "POWER CALIBRATION AREA ERROR"},
    {0x03, 0x73, 0x04, "PROGRAM MEMORY AREA UPDATE FAILURE"},
    {0x03, 0x73, 0x05, "PROGRAM MEMORY AREA IS FULL"},
    // 4: hardware error
    {0x04, 0x09, 0x00, "TRACK FOLLOWING ERROR"},
    {0x04, 0x09, 0x01, "TRACKING SERVO FAILURE"},
    {0x04, 0x09, 0x02, "FOCUS SERVO FAILURE"},
    {0x04, 0x09, 0x03, "SPINDLE SERVO FAILURE"},
    {0x04, 0x09, 0x04, "HEAD SELECT FAULT"},
    // 5: illegal request
    {0x05, 0x00, 0x11, "PLAY OPERATION IN PROGRESS"},
    {0x05, 0x1A, kAnyAscq, "PARAMETER LIST LENGTH ERROR"},
    {0x05, 0x20, kAnyAscq, "INVALID COMMAND OPERATION CODE"},
    // A WRITE to any address but the next writable one; before the rest of 21h, which would
    // shadow it.
    {0x05, 0x21, 0x02, "INVALID ADDRESS FOR WRITE"},
    {0x05, 0x21, kAnyAscq, "LOGICAL BLOCK ADDRESS OUT OF RANGE"},
    {0x05, 0x24, kAnyAscq, "INVALID FIELD IN COMMAND PACKET"},
    {0x05, 0x26, 0x00, "INVALID FIELD IN PARAMETER LIST"},
    {0x05, 0x26, 0x01, "PARAMETER NOT SUPPORTED"},
    {0x05, 0x26, 0x02, "PARAMETER VALUE INVALID"},
    {0x05, 0x26, 0x03, "THRESHOLD PARAMETERS NOT SUPPORTED"},
    {0x05, 0x26, 0x04, "INVALID RELEASE OF ACTIVE PERSISTENT RESERVATION"},
    {0x05, 0x27, 0x00, "WRITE PROTECTED"},
    {0x05, 0x27, 0x01, "HARDWARE WRITE PROTECTED"},
    {0x05, 0x27, 0x02, "LOGICAL UNIT SOFTWARE WRITE PROTECTED"},
    {0x05, 0x27, 0x03, "ASSOCIATED WRITE PROTECT"},
    {0x05, 0x27, 0x04, "PERSISTENT WRITE PROTECT"},
    {0x05, 0x27, 0x05, "PERMANENT WRITE PROTECT"},
    {0x05, 0x2C, 0x00, "COMMAND SEQUENCE ERROR"},
    {0x05, 0x2C, 0x03, "CURRENT PROGRAM AREA IS NOT EMPTY"},
    {0x05, 0x2C, 0x04, "CURRENT PROGRAM AREA IS EMPTY"},
    {0x05, 0x53, 0x02, "MEDIUM REMOVAL PREVENTED"},
    {0x05, 0x63, 0x00, "END OF USER AREA ENCOUNTERED ON THIS TRACK"},
    {0x05, 0x63, 0x01, "PACKET DOES NOT FIT IN AVAILABLE SPACE"},
    {0x05, 0x64, kAnyAscq, "ILLEGAL MODE FOR THIS TRACK OR INCOMPATIBLE MEDIUM"},
    // 6: unit attention
    {0x06, 0x28, kAnyAscq, "NOT READY TO TRANSITION"},
    {0x06, 0x29, kAnyAscq, "POWER ON, RESET OR BUS DEVICE RESET OCURRED"},
    {0x06, 0x2E, kAnyAscq, "MITSUMI INSUFFICIENT TIME FOR OPERATION"},
    // 0Bh: aborted command
    {0x0B, 0xBF, kAnyAscq, "LOSS OF STREAMING"},
}};

}  // namespace

// An errno is printed in decimal and returned without the hex suffix, so the two forms cannot be
// mistaken for each other.
std::string SenseHexText(const TSenseInfo& sense) {
  if (sense.SystemError != 0) {
    std::string text = "errno " + std::to_string(sense.SystemError);
    // strerrorname_np is a glibc extension that returns null for a number it does not know; the
    // text then stays at the bare "errno N".
    if (const char* name = strerrorname_np(sense.SystemError)) {
      text += " (" + std::string(name) + ")";
    }
    return text;
  }
  // Three two-digit values and two slashes take 8 characters plus the terminator, so 16 bytes
  // leave room.
  char text[16];
  std::snprintf(text, sizeof text, "%.2X/%.2X/%.2X", sense.SenseKey, sense.ASC, sense.ASCQ);
  return std::string(text) + std::string(kSenseHexSuffix);
}

// A view from the table or from glibc points at static text, so it stays valid after `sense` is
// gone.
std::string_view SenseDescription(const TSenseInfo& sense) {
  if (sense.SystemError != 0) {
    const char* text = strerrordesc_np(sense.SystemError);
    // The null of an unknown errno has to be caught here, because building a string_view from a
    // null pointer is undefined.
    return text ? std::string_view(text) : kUnknownSenseText;
  }
  for (const TSenseEntry& entry : kSenseTable) {
    // Key and ASC must match exactly; only the ASCQ can be left open. kAnyAscq is -1, which no
    // ASCQ byte can equal, and that is why the field is an int. 05/21/02 stops at the write
    // address row, 05/21/00 passes it and takes the out of range row, and 03/3A/00 finds nothing,
    // as 3Ah is listed under key 2 alone.
    if (entry.senseKey == sense.SenseKey && entry.asc == sense.ASC &&
        (entry.ascq == kAnyAscq || entry.ascq == sense.ASCQ)) {
      return entry.text;
    }
  }
  return kUnknownSenseText;
}

// The span refers to the static array itself, in lookup order.
std::span<const TSenseEntry> SenseTable() {
  return kSenseTable;
}

}  // namespace kl
