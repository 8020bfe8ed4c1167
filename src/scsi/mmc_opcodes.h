// The MMC commands this program knows, one row each: opcode, name, CDB length and where the CDB
// gives the size of its data phase. The command builders, the CDB length rules of the
// transports and the emulated drive's dispatch all go by this one table.
#pragma once

#include <cstdint>
#include <string_view>

namespace kl {

enum class MmcOpcode : uint8_t {
  kTestUnitReady = 0x00,
  kRequestSense = 0x03,
  kInquiry = 0x12,
  kModeSelect6 = 0x15,
  kModeSense6 = 0x1A,
  kStartStopUnit = 0x1B,
  kPreventAllow = 0x1E,
  kReadCapacity = 0x25,
  kWrite10 = 0x2A,
  kSeek10 = 0x2B,
  kSynchronizeCache = 0x35,
  kReadToc = 0x43,
  kGetConfiguration = 0x46,
  kGetEventStatus = 0x4A,
  kReadDiscInformation = 0x51,
  kReadTrackInformation = 0x52,
  kSendOpcInformation = 0x54,
  kModeSelect10 = 0x55,
  kModeSense10 = 0x5A,
  kCloseTrackSession = 0x5B,
  kSendCueSheet = 0x5D,
  kWrite12 = 0xAA,
  kSetCdSpeed = 0xBB,
  kReadCd = 0xBE,
};

constexpr uint8_t OpcodeByte(MmcOpcode opcode) {
  return static_cast<uint8_t>(opcode);
}

// Where a CDB says how many bytes its data phase moves.
enum class TransferField : uint8_t {
  kNone,           // no data phase
  kByte4,          // one byte at offset 4
  kBe16At3,        // two bytes at 3 (INQUIRY: byte 3 is the high byte since SPC-3, 0 before)
  kBe16At7,        // two bytes at 7
  kBe24At6,        // three bytes at 6
  kEightBytes,     // always 8 (READ CAPACITY's answer)
  kBlocksInForce,  // a block count: the bytes depend on the block size in force
};

struct MmcCommand {
  MmcOpcode opcode;
  std::string_view name;
  uint8_t cdbLength;
  TransferField transfer;
};

inline constexpr MmcCommand kMmcCommands[] = {
    {MmcOpcode::kTestUnitReady, "TEST UNIT READY", 6, TransferField::kNone},
    {MmcOpcode::kRequestSense, "REQUEST SENSE", 6, TransferField::kByte4},
    {MmcOpcode::kInquiry, "INQUIRY", 6, TransferField::kBe16At3},
    {MmcOpcode::kModeSelect6, "MODE SELECT(6)", 6, TransferField::kByte4},
    {MmcOpcode::kModeSense6, "MODE SENSE(6)", 6, TransferField::kByte4},
    {MmcOpcode::kStartStopUnit, "START STOP UNIT", 6, TransferField::kNone},
    {MmcOpcode::kPreventAllow, "PREVENT ALLOW MEDIUM REMOVAL", 6, TransferField::kNone},
    {MmcOpcode::kReadCapacity, "READ CAPACITY", 10, TransferField::kEightBytes},
    {MmcOpcode::kWrite10, "WRITE(10)", 10, TransferField::kBlocksInForce},
    {MmcOpcode::kSeek10, "SEEK(10)", 10, TransferField::kNone},
    {MmcOpcode::kSynchronizeCache, "SYNCHRONIZE CACHE", 10, TransferField::kNone},
    {MmcOpcode::kReadToc, "READ TOC/PMA/ATIP", 10, TransferField::kBe16At7},
    {MmcOpcode::kGetConfiguration, "GET CONFIGURATION", 10, TransferField::kBe16At7},
    {MmcOpcode::kGetEventStatus, "GET EVENT STATUS NOTIFICATION", 10, TransferField::kBe16At7},
    {MmcOpcode::kReadDiscInformation, "READ DISC INFORMATION", 10, TransferField::kBe16At7},
    {MmcOpcode::kReadTrackInformation, "READ TRACK INFORMATION", 10, TransferField::kBe16At7},
    {MmcOpcode::kSendOpcInformation, "SEND OPC INFORMATION", 10, TransferField::kBe16At7},
    {MmcOpcode::kModeSelect10, "MODE SELECT(10)", 10, TransferField::kBe16At7},
    {MmcOpcode::kModeSense10, "MODE SENSE(10)", 10, TransferField::kBe16At7},
    {MmcOpcode::kCloseTrackSession, "CLOSE TRACK/SESSION", 10, TransferField::kNone},
    {MmcOpcode::kSendCueSheet, "SEND CUE SHEET", 10, TransferField::kBe24At6},
    {MmcOpcode::kWrite12, "WRITE(12)", 12, TransferField::kBlocksInForce},
    {MmcOpcode::kSetCdSpeed, "SET CD SPEED", 12, TransferField::kNone},
    {MmcOpcode::kReadCd, "READ CD", 12, TransferField::kBlocksInForce},
};

// The row of an opcode; null for one not in the table.
constexpr const MmcCommand* FindMmcCommand(uint8_t opcode) {
  for (const MmcCommand& command : kMmcCommands) {
    if (OpcodeByte(command.opcode) == opcode) return &command;
  }
  return nullptr;
}

// The CDB length of an opcode's group (its top three bits): 6 for group 0, 10 for groups 1 and
// 2, 16 for group 4, 12 for group 5. 0 for the reserved and vendor-specific groups, whose
// length the opcode does not tell.
constexpr uint8_t CdbLengthOfGroup(uint8_t opcode) {
  switch (opcode >> 5) {
    case 0:
      return 6;
    case 1:
    case 2:
      return 10;
    case 4:
      return 16;
    case 5:
      return 12;
    default:
      return 0;
  }
}

}  // namespace kl
