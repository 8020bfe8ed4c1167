// The options that choose what a track file holds, shared by the commands that write track
// files (chunk from a layout, copy-tracks from a disc).
#pragma once

#include <string>

#include "app/cli/cli.h"
#include "formats/mode2_files.h"

namespace kl {

inline CliOption Mode1FileOption() {
  return {"--mode1", "BPS", "bytes per sector of Mode 1 tracks (default 2048)",
          false,     false, {"2048", "2352"}};
}

inline CliOption Mode2FileOption() {
  return {"--mode2",
          "BPS",
          "bytes per sector of Mode 2 tracks (default 2352); 2048 keeps the Form 1 user data as "
          "an ISO image",
          false,
          false,
          {"2048", "2336", "2352"}};
}

// The choice of --mode2; the option table has already refused any other value.
inline Mode2FileForm Mode2FileChoice(const CliArguments& args) {
  return ParseMode2FileForm(args.Value("--mode2").value_or("2352")).value_or(Mode2FileForm::kRaw);
}

inline CliOption AudioFileOption() {
  return {"--audio", "TYPE", "file type of audio tracks (default wav)",
          false,     false,  {"wav", "pcm"}};
}

}  // namespace kl
