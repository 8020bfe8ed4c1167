// The status bar texts of the CD Explorer, made from what the TOC read and the selection count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "explorer/toc_parser.h"

namespace kl {

// "Disc Type: CD-DA or CD-ROM", "Disc Type: CD-I", "Disc Type: CD-ROM XA", "Disc Type: Unknown".
std::string DiscTypeText(TocDiscType type);
// "Disc Size: 22350 (Sectors)".
std::string DiscSizeText(int32_t leadOut);
// "Sessions: 2".
std::string SessionsText(int sessions);
// "1/3 Track(s) Selected".
std::string TracksSelectedText(size_t selected, size_t count);
// "4500 sectors".
std::string SectorsSelectedText(int32_t sectors);
// "10 MB", rounded as the list's size column is.
std::string MegabytesText(int64_t bytes);

}  // namespace kl
