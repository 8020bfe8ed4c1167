// What a CDB itself says about its size and about the data that moves with it. Drives and the
// bridges in front of them go by these figures, not by the buffer a host happens to hand over:
// a USB bridge told to send 155 bytes under a CDB that asks for 60 stalls.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kl {

// The CDB length of an opcode: its row in the command table (mmc_opcodes.h), or else its
// group's (6 for group 0, 10 for groups 1 and 2, 16 for group 4, 12 for group 5). 0 for the
// reserved and vendor-specific groups, whose length the opcode does not tell.
uint8_t CdbLengthOfOpcode(uint8_t opcode);

// How many bytes the command moves by its own length field: 0 for commands without a data
// phase, the allocation or parameter-list length for those that carry one. Nothing when the
// count depends on the block size in force (READ CD, WRITE) or the opcode is not in the command
// table.
std::optional<uint32_t> CdbTransferLength(std::span<const uint8_t, 16> cdb);

}  // namespace kl
