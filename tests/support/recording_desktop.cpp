/*
 * Both methods return true for failure and false for success, and record an address or folder only
 * when the opening succeeds.
 */
#include "support/recording_desktop.h"

namespace kl {

bool RecordingDesktop::OpenWebAddress(std::string_view address) {
  if (!IsWebAddress(address) || noBrowser) return true;
  opened.emplace_back(address);
  return false;
}

bool RecordingDesktop::OpenFolder(const std::filesystem::path& dir) {
  if (!folderHandler) return true;
  openedFolders.push_back(dir);
  return false;
}

}  // namespace kl
