// The unit of transfer to a recorder: whole sectors back to back, each in the form it is written,
// sent with one WRITE command. The thread that builds a packet allocates it; whoever removes it
// from the write cache (or, without the cache, the thread that wrote it) frees it.
#pragma once

#include <array>
#include <cstdint>

namespace kl {

// The largest transfer a packet carries; every method's packet size is chosen to fit in it.
inline constexpr int32_t kPacketDataSize = 65536;

struct TPacket {
  // The first sector's address on the disc; negative in the lead-in and the first pregap.
  int32_t Lba = 0;
  std::array<uint8_t, kPacketDataSize> Data{};
  // Bytes of Data to transfer: SectorCount × bytes per written sector.
  int32_t ByteCount = 0;
  // Also the transfer length of the WRITE command.
  int32_t SectorCount = 0;
};

}  // namespace kl
