// Importing a cue sheet for the user: the images it names are looked for on disk and, where one
// is nowhere to be found, asked for with an open prompt; why the import failed is shown in an
// error box.
#pragma once

#include <string>
#include <vector>

#include "formats/cue.h"
#include "platform/ui_services.h"

namespace kl {

// Fills one track list per FILE line, in sheet order. Returns true when the import failed; the
// user has then been told why (or gave up looking for an image), and `result` is left empty.
[[nodiscard]] bool ImportCueSheet(const std::string& sheetName, std::vector<TTrackList>& result,
                                  UiServices& ui);

}  // namespace kl
