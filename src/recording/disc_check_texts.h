// The boxes and the log line of checking the disc in the recorder before a recording starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kl {

inline constexpr std::string_view kDiscNotBlankBox = "The disc in the drive is not blank";
inline constexpr std::string_view kDiscOpenSessionBox =
    "The disc in the drive holds an open session";
inline constexpr std::string_view kDiscInfoUnreadableBox =
    "The disc in the drive cannot be checked: the recorder does not tell its state";

// "The disc in the drive is a DVD-ROM; only CD-R and CD-RW discs are written"; `kind` is the
// profile's name with its article ("a DVD-ROM", "a disc of profile 0123h").
inline std::string WrongDiscBox(std::string_view kind) {
  return "The disc in the drive is " + std::string(kind) +
         "; only CD-R and CD-RW discs are written";
}

// The two lengths as "mm:ss:ff, n.n MB" each: the box that refuses the layout, and the log
// line of a burn that overburns.
inline std::string LayoutDoesNotFitBox(std::string_view layout, std::string_view disc) {
  return "The layout (" + std::string(layout) + ") does not fit on the disc (" + std::string(disc) +
         ")";
}
inline std::string OverburningLine(std::string_view layout, std::string_view disc) {
  return "Overburning: the layout (" + std::string(layout) + ") does not fit on the disc (" +
         std::string(disc) + ")";
}

}  // namespace kl
