// The files the layout work reads track images from and writes pieces of them to: an owned
// descriptor opened the way that work needs it. Reads and writes go through file_io.h.
#pragma once

#include <string>

#include "platform/file_io.h"

namespace kl {

class TrackFile : public UniqueFd {
 public:
  using UniqueFd::UniqueFd;

  static TrackFile OpenForReading(const std::string& name);
  // Created, or emptied when it exists.
  static TrackFile CreateForWriting(const std::string& name);
};

}  // namespace kl
