// What the sector browser's mode box and size box offer: the sector formats a stored sector is
// shown as, and the stored sizes it may have.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kl {

// kM2 is Mode 2 shown without its form: sync, header and subheader only.
enum class BrowserMode : uint8_t { kAudio, kM1, kM2F1, kM2F2, kM2 };
// "Audio", "M1", "M2F1", "M2F2", "M2": the mode box's entries.
std::string_view BrowserModeText(BrowserMode mode);
// One of the five texts, exactly.
std::optional<BrowserMode> ParseBrowserMode(std::string_view text);

// The size box's entries, in its order.
inline constexpr std::array<int, 5> kBrowserSectorSizes = {2048, 2336, 2352, 2368, 2448};
bool IsBrowserSectorSize(int size);
// The size box's choice for a track stored with `sourceBps` bytes per sector: that size when
// the box has it, otherwise 2352.
int InitialBrowserSectorSize(int sourceBps);

}  // namespace kl
