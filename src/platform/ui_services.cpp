/*
 * Supplies the fixed texts for message boxes: the replace question and a name for each box kind.
 */
#include "platform/ui_services.h"

namespace kl {

std::string ReplaceFileQuestion(std::string_view fileName) {
  std::string text(fileName);
  text += " already exists.  Do you want to replace it?";
  return text;
}

std::string_view BoxKindName(BoxKind kind) {
  switch (kind) {
    case BoxKind::kPlain:
      return "Message";
    case BoxKind::kInformation:
      return "Information";
    case BoxKind::kWarning:
      return "Warning";
    case BoxKind::kError:
      return "Error";
  }
  // Reached only by a value outside the enumerators.
  return "Message";
}

}  // namespace kl
