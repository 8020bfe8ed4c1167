// The files the layout work reads track images from: an owned descriptor opened the way that
// work needs it. Reads go through file_io.h, and so do the pieces it writes (FileReplacement).
#pragma once

#include <string>

#include "platform/file_io.h"

namespace kl {

class TrackFile : public UniqueFd {
 public:
  using UniqueFd::UniqueFd;

  static TrackFile OpenForReading(const std::string& name);
};

}  // namespace kl
