// The program's icons in the hicolor theme, built into the program from data/icons/hicolor so
// that it can offer them to the desktop when it runs from wherever it was built.
#pragma once

#include <span>
#include <string_view>

namespace kl {

struct BundledIcon {
  std::string_view path;   // under the hicolor theme folder: "48x48/apps/kestralune.png"
  std::string_view bytes;  // the PNG file
};

std::span<const BundledIcon> BundledIcons();

}  // namespace kl
