// GET CONFIGURATION: the profiles the drive can work with and the one of the disc in it, which
// tells a host what kind of disc it has before it reads anything of the disc.
#pragma once

#include <cstdint>
#include <optional>

#include "scsi/scsi_transport.h"
#include "vdrive/disc_state.h"
#include "vdrive/outcome.h"

namespace kl::vdrive {

inline constexpr uint16_t kProfileNone = 0x0000;
inline constexpr uint16_t kProfileCdRom = 0x0008;
inline constexpr uint16_t kProfileCdr = 0x0009;
inline constexpr uint16_t kProfileCdrw = 0x000A;

// The current profile of a drive holding `medium`, or no disc at all.
uint16_t CurrentProfile(std::optional<Medium> medium);

// The feature header with the current profile, followed by the Profile List feature (0000h)
// where the request's starting feature and its RT field take it in.
Outcome GetConfiguration(ScsiRequest& request, std::optional<Medium> medium);

}  // namespace kl::vdrive
