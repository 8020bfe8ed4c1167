// The message boxes and file prompts the program shows. The desktop program answers with Qt
// dialogs, the command line from its options, tests from a script.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kl {

// The captions of the buttons that confirm and dismiss a dialog.
inline constexpr std::string_view kOkCaption = "OK";
inline constexpr std::string_view kCancelCaption = "Cancel";

enum class BoxKind { kPlain, kInformation, kWarning, kError };
enum class BoxButtons { kOk, kYesNo };
enum class BoxAnswer { kOk, kYes, kNo };

// A box that a part of the core owes the user but leaves to its caller to show, with OK only.
struct BoxNotice {
  BoxKind kind = BoxKind::kError;
  std::string text;
  friend bool operator==(const BoxNotice&, const BoxNotice&) = default;
};

// One open or save prompt. `filter` is a Qt-style filter list such as
// "Cue sheets (*.cue);;All files (*)".
struct FilePrompt {
  std::string title;
  std::string filter;
  std::string directory;
  std::string fileName;
  // Save prompts: the extension (without its dot) given to a chosen name that has none.
  std::string defaultSuffix = {};
};

class UiServices {
 public:
  virtual ~UiServices() = default;

  virtual BoxAnswer ShowBox(BoxKind kind, std::string_view text, BoxButtons buttons) = 0;
  // Each returns nothing when the user cancels.
  virtual std::optional<std::string> PromptOpenFile(const FilePrompt& prompt) = 0;
  virtual std::vector<std::string> PromptOpenFiles(const FilePrompt& prompt) = 0;
  virtual std::optional<std::string> PromptSaveFile(const FilePrompt& prompt) = 0;
  // A folder to open; `filter` and `fileName` play no part.
  virtual std::optional<std::string> PromptFolder(const FilePrompt& prompt) = 0;

  void Message(std::string_view text) { ShowBox(BoxKind::kPlain, text, BoxButtons::kOk); }
  void Information(std::string_view text) { ShowBox(BoxKind::kInformation, text, BoxButtons::kOk); }
  void Warning(std::string_view text) { ShowBox(BoxKind::kWarning, text, BoxButtons::kOk); }
  void Error(std::string_view text) { ShowBox(BoxKind::kError, text, BoxButtons::kOk); }
  // Each notice in turn.
  void Show(std::span<const BoxNotice> notices) {
    for (const BoxNotice& notice : notices) ShowBox(notice.kind, notice.text, BoxButtons::kOk);
  }
  // A Yes/No question; true when the answer is Yes.
  bool Ask(BoxKind kind, std::string_view text) {
    return ShowBox(kind, text, BoxButtons::kYesNo) == BoxAnswer::kYes;
  }
};

std::string_view BoxKindName(BoxKind kind);

// The question asked before a command writes over a file the user already has.
std::string ReplaceFileQuestion(std::string_view fileName);

}  // namespace kl
