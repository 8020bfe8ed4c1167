// The MMC commands the program sends, one function each. Each builds a fresh request, submits it
// through ExecSCSICommandWaitReady with its own number of attempts, and reports failure with a
// returned true. A drive is addressed by host adapter and target; the LUN is always 0.
//
// Buffers the drive fills are zero-filled first. Where a caller has to parse the answer, the
// optional `transferred` receives how many bytes the drive really returned.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "formats/modes.h"
#include "scsi/drive_data.h"
#include "scsi/drive_pages.h"
#include "scsi/scsi_exec.h"

namespace kl {

inline constexpr int kScanInquiryLength = 129;
inline constexpr int kTocBufferSize = 1024;

// What StartStopUnit asks of the drive.
enum class StartStopAction : uint8_t { kStop, kStart, kEject, kLoad };
// "Stop", "Start", "Eject", "Load".
std::string_view StartStopActionText(StartStopAction action);
// One of the four texts, compared exactly; nothing for any other.
std::optional<StartStopAction> ParseStartStopAction(std::string_view text);

// The formats of READ TOC/PMA/ATIP that ReadTOC asks for.
enum class TocFormat : uint8_t { kToc, kSessionInfo, kTocFull, kPma, kAtip };
// "TOC", "SESSIONINFO", "TOCFULL", "PMA", "ATIP".
std::string_view TocFormatText(TocFormat format);
// One of the five texts in any letter case; nothing for any other.
std::optional<TocFormat> ParseTocFormat(std::string_view text);

// --- Drive control and query ---

bool TestUnitReady(const ScsiContext& scsi, uint8_t haId, uint8_t target);
// An action value other than the four above shows the misuse box, sends nothing and reports no
// failure.
bool StartStopUnit(const ScsiContext& scsi, uint8_t haId, uint8_t target, StartStopAction action);
// Allows removal of the medium.
bool PreventAllowMediumRemoval(const ScsiContext& scsi, uint8_t haId, uint8_t target);
// The allocation length is the buffer's size; the CDB carries its low byte.
bool Inquiry(const ScsiContext& scsi, uint8_t haId, uint8_t target, std::span<uint8_t> buffer,
             uint32_t* transferred = nullptr);
// The allocation length is the buffer's size (at most 65535); above 255 a warning box comes
// first and the command goes out all the same.
bool ModeSense10(const ScsiContext& scsi, uint8_t haId, uint8_t target, uint8_t pageControl,
                 uint8_t pageCode, std::span<uint8_t> buffer, uint32_t* transferred = nullptr);
// kB/s; kSpeedUnknown (FFFFh) asks for the drive's maximum.
bool SetCDSpeed(const ScsiContext& scsi, uint8_t haId, uint8_t target, uint16_t readSpeed,
                uint16_t writeSpeed);
// Sends the write parameters page built from the drive's own (BuildWriteParametersList). Fails
// without sending anything when that page cannot be built.
bool ModeSelect10(const ScsiContext& scsi, const TDriveData& drive, int methodCode,
                  TrackMode trackMode, SessionFormat sessionFormat, bool testWrite,
                  bool multiSession);
// Reads page 2Ah (default values) into the capability fields. Returns true when the page was
// read.
bool ReadCapabilities(const ScsiContext& scsi, TDriveData& drive);
// Reads page 05h into WriteParameters and tries the three write methods with MODE SELECTs,
// as test writes when the drive can simulate (TestWrite, from its capabilities page); the drive
// is then left with the last accepted method and Test Write off. Returns true when at least one
// was accepted. The probes change the drive's current parameters: only a drive this program
// has claimed is probed.
bool ProbeWriteMethods(const ScsiContext& scsi, TDriveData& drive);

// --- Reading ---

// A legacy drive is asked for the session info and the full TOC through the vendor bits of byte
// 9; it has no PMA or ATIP, for which the plain TOC is read after a box saying so.
bool ReadTOC(const ScsiContext& scsi, uint8_t haId, uint8_t target, TocFormat format, bool msf,
             bool legacy, std::span<uint8_t, kTocBufferSize> buffer, TSenseInfo& sense,
             uint8_t trackSession, uint32_t* transferred = nullptr);
// Audio sectors are read as their 2352 bytes, raw or not; raw reads take sync to EDC/ECC, Mode 2
// sectors (kMode2, kM2F1, kM2F2) sub-header to EDC/ECC, the others their user data. The buffer
// must hold the blocks asked for. With `checkSectorType` the CDB's expected sector type is
// `sectorType` (kUnknown: any), so that a drive refuses a block of another kind (5/64/00)
// instead of handing over a block of another size; otherwise every kind is accepted.
bool ReadCD(const ScsiContext& scsi, uint8_t haId, uint8_t target, SectorMode sectorType, bool raw,
            bool subChannel, uint32_t lba, uint16_t blocks, std::span<uint8_t> buffer,
            TSenseInfo& sense, uint32_t* transferred = nullptr, bool checkSectorType = false);

// --- Writing ---

// The current profile of GET CONFIGURATION (bytes 6-7 of its feature header): 0009h for a CD-R,
// 000Ah for a CD-RW, 0008h for a CD-ROM, 0000h when the drive names none. A drive made before
// MMC-3 does not know the command (5/20/00 in sense).
bool GetConfiguration(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                      uint16_t& currentProfile, TSenseInfo& sense);

bool ReadDiscInformation(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                         TDiscInformation& info);
bool ReadTrackInformation(const ScsiContext& scsi, uint8_t haId, uint8_t target, uint32_t track,
                          TTrackInformation& info);
// At most 65535 bytes; a larger sheet fails without being sent.
bool SendCueSheet(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                  std::span<const uint8_t> cueSheet);
// One packet: `sectorCount` blocks from `lba`, the bytes of `data`. Write10 takes counts up to
// 65535; a count out of range fails without being sent.
bool Write10(const ScsiContext& scsi, uint8_t haId, uint8_t target, int32_t lba,
             int32_t sectorCount, std::span<const uint8_t> data, TSenseInfo& sense);
bool Write12(const ScsiContext& scsi, uint8_t haId, uint8_t target, int32_t lba,
             int32_t sectorCount, std::span<const uint8_t> data, TSenseInfo& sense);
bool SynchronizeCache(const ScsiContext& scsi, uint8_t haId, uint8_t target);
// Closes the session (close function 010b).
bool CloseTrackSession(const ScsiContext& scsi, uint8_t haId, uint8_t target);

}  // namespace kl
