// The text encodings other programs save their sheets in, brought to the UTF-8 that file
// names on disk are written in.
#pragma once

#include <string>
#include <string_view>

namespace kl {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// A sheet's bytes as UTF-8 without a byte order mark: UTF-16 with its byte order mark (either
// byte order) is converted, UTF-8 is kept, and anything else is read as Windows-1252, the
// code page Windows programs save "ANSI" sheets in (Latin-1 is the same for every letter).
std::string SheetTextAsUtf8(std::string_view bytes);

}  // namespace kl
