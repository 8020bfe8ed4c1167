/*
 * Joins file names and reasons into the sentences shown when a file cannot serve as audio. A
 * reason is passed as a fragment without its full stop, because the functions add the punctuation.
 */
#include "formats/wav_texts.h"

namespace kl {

std::string WavErrorText(const std::string& fileName, std::string_view why) {
  std::string text = "Unable to use WAV file ";
  text += fileName;
  text += ": ";
  text += why;
  text += ".  Audio tracks must be 16-bit stereo PCM at 44100 Hz.";
  return text;
}

// The result is a reason to hand to WavErrorText: tag 1, one channel, 22050 Hz and 8 bits read
// "its format is PCM, 1 channel, 22050 Hz, 8 bits". A tag without a name here is shown by its
// number.
std::string WavFormatDescription(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  std::string format = tag == 1        ? "PCM"
                       : tag == 3      ? "IEEE float"
                       : tag == 0xFFFE ? "extensible, not PCM"
                                       : "format tag " + std::to_string(tag);
  return "its format is " + format + ", " + std::to_string(channels) + " channel" +
         (channels == 1 ? "" : "s") + ", " + std::to_string(rate) + " Hz, " + std::to_string(bits) +
         " bits";
}

std::string UndecodableAudioText(const std::string& fileName, std::string_view container) {
  return fileName + " is " + std::string(container) +
         "; the program burns audio from WAV files (16-bit stereo PCM at 44100 Hz) and raw CD "
         "audio.  Convert it to WAV first.";
}

std::string TrackFileUnreadableText(const std::string& fileName, std::string_view why) {
  return "Unable to use " + fileName + " as a track: " + std::string(why) + ".";
}

}  // namespace kl
