// A desktop for tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace kl {

// Records the addresses and folders, for tests.
class RecordingDesktop : public Desktop {
 public:
  bool OpenWebAddress(std::string_view address) override;
  // Fails, as a desktop without a file manager does, unless `folderHandler` is set.
  bool OpenFolder(const std::filesystem::path& dir) override;
  std::vector<std::string> opened;
  // As a desktop without a browser: every address fails, and none is recorded.
  bool noBrowser = false;
  std::vector<std::filesystem::path> openedFolders;
  bool folderHandler = false;
};

}  // namespace kl
