#include "scsi/cdb_lengths.h"

#include "formats/byte_order.h"
#include "scsi/mmc_opcodes.h"

namespace kl {

namespace {

// A drive takes a CDB as long as the opcode's group says; a row that said otherwise would send
// commands no drive reads right.
constexpr bool TableAgreesWithGroups() {
  for (const MmcCommand& command : kMmcCommands) {
    if (command.cdbLength != CdbLengthOfGroup(OpcodeByte(command.opcode))) return false;
  }
  return true;
}
static_assert(TableAgreesWithGroups());

// One row an opcode: a second would never be found.
constexpr bool OpcodesUnique() {
  for (const MmcCommand& command : kMmcCommands) {
    if (FindMmcCommand(OpcodeByte(command.opcode)) != &command) return false;
  }
  return true;
}
static_assert(OpcodesUnique());

}  // namespace

uint8_t CdbLengthOfOpcode(uint8_t opcode) {
  if (const MmcCommand* command = FindMmcCommand(opcode)) return command->cdbLength;
  return CdbLengthOfGroup(opcode);
}

std::optional<uint32_t> CdbTransferLength(std::span<const uint8_t, 16> cdb) {
  const MmcCommand* command = FindMmcCommand(cdb[0]);
  if (!command) return std::nullopt;
  switch (command->transfer) {
    case TransferField::kNone:
      return 0;
    case TransferField::kByte4:
      return cdb[4];
    case TransferField::kBe16At3:
      return LoadBe16(&cdb[3]);
    case TransferField::kBe16At7:
      return LoadBe16(&cdb[7]);
    case TransferField::kBe24At6:
      return (uint32_t{cdb[6]} << 16) | LoadBe16(&cdb[7]);
    case TransferField::kEightBytes:
      return 8;
    case TransferField::kBlocksInForce:
      break;
  }
  return std::nullopt;
}

}  // namespace kl
