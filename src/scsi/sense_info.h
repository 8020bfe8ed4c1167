// The sense of a failed command — sense key, ASC and ASCQ — and the drive conditions the
// program names. One type for both sides of the transport: the SCSI layer reads it out of a
// drive's answer and checks it, the emulated drive answers with it.
#pragma once

#include <cstdint>

namespace kl {

// Sense key, ASC and ASCQ of a failed command; all 0 after a success. A command the system
// refused or could not finish has no sense: SystemError then holds its errno instead.
struct TSenseInfo {
  uint8_t SenseKey = 0;
  uint8_t ASC = 0;
  uint8_t ASCQ = 0;
  int SystemError = 0;
  friend bool operator==(const TSenseInfo&, const TSenseInfo&) = default;
};

inline constexpr uint8_t kSenseKeyRecoveredError = 0x01;
inline constexpr uint8_t kSenseKeyNotReady = 0x02;
inline constexpr uint8_t kSenseKeyMediumError = 0x03;
inline constexpr uint8_t kSenseKeyIllegalRequest = 0x05;
inline constexpr uint8_t kSenseKeyUnitAttention = 0x06;

// Conditions told apart by key and ASC alone, whatever the ASCQ.
inline constexpr uint8_t kAscLogicalUnitNotReady = 0x04;   // with key 2: busy, ask again
inline constexpr uint8_t kAscInsufficientTime = 0x2E;      // with key 6: treated as busy
inline constexpr uint8_t kAscMediumMayHaveChanged = 0x28;  // with key 6: a unit attention
inline constexpr uint8_t kAscResetOccurred = 0x29;         // with key 6: a unit attention
inline constexpr uint8_t kAscMediumNotPresent = 0x3A;      // with key 2: no disc
// With key 2 and ASC 04h: not ready, and waiting will not change that.
inline constexpr uint8_t kAscqInitializingCommandRequired = 0x02;
inline constexpr uint8_t kAscqManualInterventionRequired = 0x03;

// A unit attention that tells of a reset or of a medium change: whatever the drive held for
// the host before it is gone.
constexpr bool IsResetAttention(const TSenseInfo& sense) {
  return sense.SenseKey == kSenseKeyUnitAttention &&
         (sense.ASC == kAscMediumMayHaveChanged || sense.ASC == kAscResetOccurred);
}

inline constexpr TSenseInfo kSenseNone{};
inline constexpr TSenseInfo kSenseRecoveredWithRetries{kSenseKeyRecoveredError, 0x17, 0x01};
inline constexpr TSenseInfo kSenseBecomingReady{kSenseKeyNotReady, kAscLogicalUnitNotReady, 0x01};
inline constexpr TSenseInfo kSenseNoDisc{kSenseKeyNotReady, kAscMediumNotPresent, 0x00};
inline constexpr TSenseInfo kSenseNoDiscTrayClosed{kSenseKeyNotReady, kAscMediumNotPresent, 0x01};
inline constexpr TSenseInfo kSenseNoDiscTrayOpen{kSenseKeyNotReady, kAscMediumNotPresent, 0x02};
inline constexpr TSenseInfo kSenseWriteError{kSenseKeyMediumError, 0x0C, 0x00};
inline constexpr TSenseInfo kSenseUnrecoveredRead{kSenseKeyMediumError, 0x11, 0x00};
inline constexpr TSenseInfo kSenseLecUncorrectable{kSenseKeyMediumError, 0x11, 0x05};
inline constexpr TSenseInfo kSenseSessionFixation{kSenseKeyMediumError, 0x72, 0x00};
inline constexpr TSenseInfo kSenseParameterListLength{kSenseKeyIllegalRequest, 0x1A, 0x00};
inline constexpr TSenseInfo kSenseInvalidOpcode{kSenseKeyIllegalRequest, 0x20, 0x00};
inline constexpr TSenseInfo kSenseLbaOutOfRange{kSenseKeyIllegalRequest, 0x21, 0x00};
inline constexpr TSenseInfo kSenseInvalidWriteAddress{kSenseKeyIllegalRequest, 0x21, 0x02};
inline constexpr TSenseInfo kSenseInvalidFieldInCdb{kSenseKeyIllegalRequest, 0x24, 0x00};
inline constexpr TSenseInfo kSenseLunNotSupported{kSenseKeyIllegalRequest, 0x25, 0x00};
inline constexpr TSenseInfo kSenseInvalidFieldInList{kSenseKeyIllegalRequest, 0x26, 0x00};
inline constexpr TSenseInfo kSenseCommandSequence{kSenseKeyIllegalRequest, 0x2C, 0x00};
inline constexpr TSenseInfo kSenseCannotWriteMedium{kSenseKeyIllegalRequest, 0x30, 0x05};
inline constexpr TSenseInfo kSenseSavingNotSupported{kSenseKeyIllegalRequest, 0x39, 0x00};
inline constexpr TSenseInfo kSenseRemovalPrevented{kSenseKeyIllegalRequest, 0x53, 0x02};
inline constexpr TSenseInfo kSenseIllegalModeForTrack{kSenseKeyIllegalRequest, 0x64, 0x00};

}  // namespace kl
