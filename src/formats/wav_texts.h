// Texts of the WAV reader's refusals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kl {

inline constexpr std::string_view kWavCannotOpen = "the file cannot be opened";
inline constexpr std::string_view kWavNotRiff = "it is not a RIFF/WAVE file";
inline constexpr std::string_view kWavTruncated = "its chunks run past the end of the file";
inline constexpr std::string_view kWavBadFormatChunk = "it has no valid format chunk";
inline constexpr std::string_view kWavNoData = "it has no data chunk";

// "Unable to use WAV file NAME: WHY.  Audio tracks must be 16-bit stereo PCM at 44100 Hz."
std::string WavErrorText(const std::string& fileName, std::string_view why);
// "its format is ... (2 channels, 22050 Hz, 8 bits)"
std::string WavFormatDescription(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);

}  // namespace kl
