// The names a node carries in each tree of the image: the order ECMA-119 gives directory
// records, Joliet's UCS-2 names, and names made unique among their siblings once shortened.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kl {

// Joliet names hold at most 64 UCS-2 characters.
inline constexpr size_t kMaxJolietNameLength = 64;

// ECMA-119 9.3: the part before the first "." is compared first, then the rest; the shorter of
// two parts is taken as filled up with blanks. Identifiers that compare equal that way are
// ordered by their bytes, so that the order is always the same.
bool IsoIdentifierLess(std::string_view a, std::string_view b);
bool JolietIdentifierLess(std::u16string_view a, std::u16string_view b);

// The UTF-8 name as a Joliet name: characters Joliet forbids (controls, * / : ; ? \), bytes
// that are not UTF-8 and characters beyond UCS-2 become "_". Not cut: see MakeDistinct.
std::u16string JolietName(std::string_view utf8);

// UCS-2 in big-endian byte order, as Joliet records and path tables hold it.
std::string JolietBytes(std::u16string_view name);

// The name cut to fit maxLength, with "~number" before its extension unless number is 0. The
// extension is kept where it is short; UTF-8 names are never cut inside a character.
std::string NumberedName(std::string_view name, size_t maxLength, size_t number);
std::u16string NumberedName(std::u16string_view name, size_t maxLength, size_t number);

// Names of siblings made to fit maxLength and distinct: a name too long is cut, and a name met
// before (or cut to one) gets a numbered form that no other sibling carries. The first of
// equal names keeps it.
void MakeDistinct(std::vector<std::string>& names, size_t maxLength);
void MakeDistinct(std::vector<std::u16string>& names, size_t maxLength);

}  // namespace kl
