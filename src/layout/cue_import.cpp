#include "layout/cue_import.h"

namespace kl {

bool ImportCueSheet(const std::string& sheetName, std::vector<TTrackList>& result, UiServices& ui) {
  // The message first, then the chooser: a file chooser's title is easily missed, and some
  // desktops show none.
  CueSheetImport imported = ReadCueSheetAsking(sheetName, [&ui](const FilePrompt& prompt) {
    ui.Warning(prompt.title);
    return ui.PromptOpenFile(prompt);
  });
  if (!imported.Failed()) {
    result = std::move(imported.lists);
    return false;
  }
  result.clear();
  if (!imported.error.empty()) ui.Error(imported.error);
  return true;
}

}  // namespace kl
