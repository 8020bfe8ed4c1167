// The System Use entries of Rock Ridge (SUSP SP, CE, ER; RRIP PX, TF, NM) that the primary
// tree's directory records carry, so that readers of Rock Ridge see each file's own name, its
// permissions and its time.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "isobuilder/iso_types.h"

namespace kl {

using SystemUse = std::vector<uint8_t>;

// Lengths of the fixed-size entries.
inline constexpr size_t kSpEntryLength = 7;
inline constexpr size_t kCeEntryLength = 28;

// The POSIX attributes PX records.
struct PosixAttributes {
  uint32_t mode = 0;
  uint32_t links = 1;
};

// What an image made from a user's files gives each of them: everyone reads, nobody writes (the
// disc is read-only), and whatever someone could run everyone can; owned by user and group 0.
// `sourceMode` is the mode the file system reported (0 when unknown).
PosixAttributes PosixAttributesOf(uint32_t sourceMode, bool directory, uint32_t links);

void AppendSp(SystemUse& out);
// Points to the continuation area at `offset` bytes into `sector`, `length` bytes long.
void AppendCe(SystemUse& out, uint32_t sector, uint32_t offset, uint32_t length);
// Says which extension the entries belong to: RRIP 1.10's identifier, description and source.
void AppendEr(SystemUse& out);
void AppendPx(SystemUse& out, const PosixAttributes& attributes);
// Modification, access and attribute change time, all the recording date, in the 7-byte form.
void AppendTf(SystemUse& out, const LocalDateTime& date);
// The whole name in one entry; names are at most 250 bytes.
void AppendNm(SystemUse& out, std::string_view name);

// Rewrites the location of the CE entry that starts at `at` in `entries`.
void SetCeLocation(SystemUse& entries, size_t at, uint32_t sector, uint32_t offset);

}  // namespace kl
