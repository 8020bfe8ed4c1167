// The options that choose what a track file holds, shared by the commands that write track
// files (chunk from a layout, copy-tracks from a disc).
#pragma once

#include "app/cli/cli.h"

namespace kl {

inline CliOption Mode1FileOption() {
  return {"--mode1", "BPS", "bytes per sector of Mode 1 tracks (default 2048)",
          false,     false, {"2048", "2352"}};
}

inline CliOption Mode2FileOption() {
  return {"--mode2", "BPS", "bytes per sector of Mode 2 tracks (default 2352)",
          false,     false, {"2336", "2352"}};
}

inline CliOption AudioFileOption() {
  return {"--audio", "TYPE", "file type of audio tracks (default wav)",
          false,     false,  {"wav", "pcm"}};
}

}  // namespace kl
