/*
 * Finds where a disc is mounted from the text of the kernel's mount table and, if the user agrees,
 * has it unmounted. OfferUnmount takes that text and the device number as arguments, which
 * ReadOwnMountInfo and BlockDeviceNumber can supply, and MountPointsOf does the matching.
 */
#include "platform/mounted_disc.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/desktop_texts.h"

namespace kl {

namespace {

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (start < line.size()) {
    // find gives npos after the last blank; min turns that into the end of the line. Runs of
    // blanks yield no empty fields.
    const size_t end = std::min(line.find(' ', start), line.size());
    if (end > start) fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// mountinfo writes space, tab, newline and backslash in paths as three octal digits.
std::string Unescape(std::string_view field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    // A backslash with fewer than three characters after it, or with non-octal ones, is kept as it
    // stands. "\040" gives 32, a space; i moves on by 3 here and by 1 in the loop.
    if (field[i] == '\\' && field.size() - i >= 4) {
      unsigned value = 0;
      const auto [end, error] =
          std::from_chars(field.data() + i + 1, field.data() + i + 4, value, 8);
      if (error == std::errc() && end == field.data() + i + 4) {
        text += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    text += field[i];
  }
  return text;
}

std::optional<DeviceNumber> ParseNumber(std::string_view field) {
  const size_t colon = field.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  DeviceNumber number;
  const auto [majorEnd, majorError] =
      std::from_chars(field.data(), field.data() + colon, number.major);
  const auto [minorEnd, minorError] =
      std::from_chars(field.data() + colon + 1, field.data() + field.size(), number.minor);
  // Both numbers must fill their side of the colon: "11:0" gives 11 and 0, while "11:0x" is
  // refused.
  if (majorError != std::errc() || minorError != std::errc() || majorEnd != field.data() + colon ||
      minorEnd != field.data() + field.size()) {
    return std::nullopt;
  }
  return number;
}

}  // namespace

std::vector<std::string> MountPointsOf(std::string_view mountinfo, std::string_view device,
                                       std::optional<DeviceNumber> number) {
  std::vector<std::string> points;
  size_t start = 0;
  while (start < mountinfo.size()) {
    const size_t end = std::min(mountinfo.find('\n', start), mountinfo.size());
    const std::vector<std::string_view> fields = Fields(mountinfo.substr(start, end - start));
    start = end + 1;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    // The optional fields vary in number, so the source is found from the "-": with none it is
    // field 8, with one field 9. A line too short to hold it is skipped.
    if (fields.size() < 5 || separator + 2 >= fields.size()) continue;
    const bool sameSource = Unescape(fields[separator + 2]) == device;
    // Without the test of `number` first, an unknown device number would equal a field that does
    // not parse, both being nullopt. The number also finds a disc mounted under another name of
    // the same device.
    const bool sameNumber = number && ParseNumber(fields[2]) == number;
    if (sameSource || sameNumber) points.push_back(Unescape(fields[4]));
  }
  return points;
}

std::optional<DeviceNumber> BlockDeviceNumber(const std::string& device) {
  struct stat info {};
  // stat follows symbolic links, so a link to the drive gives the drive's own number. st_rdev is
  // the number of the device itself, not of the file system its node lies on.
  if (stat(device.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return std::nullopt;
  return DeviceNumber{major(info.st_rdev), minor(info.st_rdev)};
}

std::string ReadOwnMountInfo() {
  std::ifstream in("/proc/self/mountinfo");
  std::ostringstream text;
  // If the file cannot be opened the text stays empty, which MountPointsOf reads as nothing
  // mounted.
  text << in.rdbuf();
  return text.str();
}

std::string UnmountQuestion(std::string_view device, std::string_view mountPoint) {
  return "The disc in " + std::string(device) + " is mounted at " + std::string(mountPoint) +
         ". Unmount it so that Kestralune can use the drive?";
}

std::string UnmountFailedText(std::string_view device, std::string_view reason) {
  return "The disc in " + std::string(device) + " could not be unmounted: " + std::string(reason);
}

UnmountOffer OfferUnmount(std::string_view device, std::string_view mountinfo,
                          std::optional<DeviceNumber> number, UiServices& ui,
                          DiscUnmounter& unmounter) {
  const std::vector<std::string> points = MountPointsOf(mountinfo, device, number);
  if (points.empty()) return UnmountOffer::kNotMounted;
  // Only the first mount point is named in the question, though there may be several; the
  // unmounter is given the device, not a path.
  if (!ui.Ask(BoxKind::kWarning, UnmountQuestion(device, points.front()))) {
    return UnmountOffer::kDeclined;
  }
  // A returned text is the reason for failure; nullopt means the disc was unmounted.
  if (const std::optional<std::string> failure = unmounter.Unmount(device)) {
    ui.Error(UnmountFailedText(device, *failure));
    return UnmountOffer::kFailed;
  }
  return UnmountOffer::kUnmounted;
}

}  // namespace kl
