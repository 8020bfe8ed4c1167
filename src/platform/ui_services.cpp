#include "platform/ui_services.h"

namespace kl {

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
  return "Message";
}

}  // namespace kl
