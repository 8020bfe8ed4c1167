// Sense key, ASC and ASCQ as the emulated drive answers them, and the answers it uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kl::vdrive {

struct Sense {
  uint8_t key = 0;
  uint8_t asc = 0;
  uint8_t ascq = 0;
  friend bool operator==(const Sense&, const Sense&) = default;
};

inline constexpr Sense kSenseNone{};
inline constexpr Sense kSenseBecomingReady{0x02, 0x04, 0x01};
inline constexpr Sense kSenseNoDiscTrayClosed{0x02, 0x3A, 0x01};
inline constexpr Sense kSenseNoDiscTrayOpen{0x02, 0x3A, 0x02};
inline constexpr Sense kSenseUnrecoveredRead{0x03, 0x11, 0x00};
inline constexpr Sense kSenseLecUncorrectable{0x03, 0x11, 0x05};
inline constexpr Sense kSenseParameterListLength{0x05, 0x1A, 0x00};
inline constexpr Sense kSenseInvalidOpcode{0x05, 0x20, 0x00};
inline constexpr Sense kSenseLbaOutOfRange{0x05, 0x21, 0x00};
inline constexpr Sense kSenseInvalidWriteAddress{0x05, 0x21, 0x02};
inline constexpr Sense kSenseInvalidFieldInCdb{0x05, 0x24, 0x00};
inline constexpr Sense kSenseLunNotSupported{0x05, 0x25, 0x00};
inline constexpr Sense kSenseInvalidFieldInList{0x05, 0x26, 0x00};
inline constexpr Sense kSenseCommandSequence{0x05, 0x2C, 0x00};
inline constexpr Sense kSenseCannotWriteMedium{0x05, 0x30, 0x05};
inline constexpr Sense kSenseSavingNotSupported{0x05, 0x39, 0x00};
inline constexpr Sense kSenseRemovalPrevented{0x05, 0x53, 0x02};
inline constexpr Sense kSenseIllegalModeForTrack{0x05, 0x64, 0x00};
inline constexpr Sense kSenseWriteError{0x03, 0x0C, 0x00};

// "3/0C/09" (hexadecimal, as sense is usually written); nothing when the text is not one.
std::optional<Sense> ParseSense(std::string_view text);
std::string SenseText(Sense sense);

}  // namespace kl::vdrive
