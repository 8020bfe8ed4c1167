// Texts of the WAV reader's refusals and of the audio files the program cannot use.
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

// "NAME is FLAC audio; the program burns audio from WAV files (16-bit stereo PCM at 44100 Hz)
// and raw CD audio.  Convert it to WAV first."
std::string UndecodableAudioText(const std::string& fileName, std::string_view container);
// "Unable to use NAME as a track: WHY."
std::string TrackFileUnreadableText(const std::string& fileName, std::string_view why);

}  // namespace kl
