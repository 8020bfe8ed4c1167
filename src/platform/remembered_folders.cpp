#include "platform/remembered_folders.h"

#include <filesystem>

namespace kl {

std::string SaveFolderKey(std::string_view promptTitle) {
  std::string key = "Save folder ";
  // A key reads back as itself only without '=', line breaks and blanks at its end.
  for (const char c : promptTitle) key += c == '=' || c == '\r' || c == '\n' ? '_' : c;
  while (key.back() == ' ') key.pop_back();
  return key;
}

std::optional<std::string> RememberedFolders::PromptSaveFile(const FilePrompt& prompt) {
  const std::string key = SaveFolderKey(prompt.title);
  FilePrompt asked = prompt;
  if (asked.directory.empty()) {
    if (const std::optional<std::string> folder = settings_.Read(key)) asked.directory = *folder;
  }
  std::optional<std::string> chosen = inner_.PromptSaveFile(asked);
  if (chosen) {
    const std::filesystem::path folder = std::filesystem::path(*chosen).parent_path();
    // Not kept is no reason to refuse the answer: the next prompt starts where it would anyway.
    if (!folder.empty()) static_cast<void>(settings_.Write(key, folder.string()));
  }
  return chosen;
}

}  // namespace kl
