#include "layout/cue_import.h"

namespace kl {

bool ImportCueSheet(const std::string& sheetName, std::vector<TTrackList>& result, UiServices& ui) {
  CueSheetImport imported = ReadCueSheetAsking(
      sheetName, [&ui](const FilePrompt& prompt) { return ui.PromptOpenFile(prompt); });
  if (!imported.Failed()) {
    result = std::move(imported.lists);
    return false;
  }
  result.clear();
  if (!imported.error.empty()) ui.Error(imported.error);
  return true;
}

}  // namespace kl
