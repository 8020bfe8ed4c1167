// The MMC commands the program sends, one function each. Each builds a fresh request, submits it
// through ExecSCSICommandWaitReady with its own number of attempts (the long operations at the
// end through SubmitLongOperation), and returns what happened as
// a ScsiResult, whose notices the caller shows. A drive is addressed by host adapter and
// target; the LUN is always 0.
//
// Buffers the drive fills are zero-filled first; the result's `transferred` says how many bytes
// the drive really returned.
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

ScsiResult TestUnitReady(const ScsiContext& scsi, uint8_t haId, uint8_t target);
// An action value other than the four above sends nothing and reports no failure, only the
// misuse notice.
ScsiResult StartStopUnit(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                         StartStopAction action);
// Whether the drive lets the disc out (its eject button, or an eject another program sends).
enum class MediumRemoval : uint8_t { kAllow, kPrevent };
ScsiResult PreventAllowMediumRemoval(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                                     MediumRemoval removal);
// The allocation length is the buffer's size; the CDB carries its low byte.
ScsiResult Inquiry(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                   std::span<uint8_t> buffer);
// The allocation length is the buffer's size (at most 65535); above 255 the result carries a
// warning notice, and the command goes out all the same.
ScsiResult ModeSense10(const ScsiContext& scsi, uint8_t haId, uint8_t target, uint8_t pageControl,
                       uint8_t pageCode, std::span<uint8_t> buffer);
// kB/s; kSpeedUnknown (FFFFh) asks for the drive's maximum.
ScsiResult SetCDSpeed(const ScsiContext& scsi, uint8_t haId, uint8_t target, uint16_t readSpeed,
                      uint16_t writeSpeed);
// Sends the write parameters page built from the drive's own (BuildWriteParametersList). Fails
// without sending anything (kNotSent) when that page cannot be built.
ScsiResult ModeSelect10(const ScsiContext& scsi, const TDriveData& drive, RecordingMethod method,
                        TrackMode trackMode, SessionFormat sessionFormat, bool testWrite,
                        bool multiSession);
// MODE SENSE page control values (byte 2 bits 7-6).
inline constexpr uint8_t kPageControlCurrent = 0x00;
inline constexpr uint8_t kPageControlDefault = 0x80;

// Reads page 2Ah into the capability fields: its current values, or its default values from a
// drive that refuses those. Fails when the page could not be read (kBadAnswer: the drive
// answered without it); the result carries the notices of both commands.
ScsiResult ReadCapabilities(const ScsiContext& scsi, TDriveData& drive);
// Reads page 05h into WriteParameters and tries the three write methods with MODE SELECTs,
// as test writes when the drive can simulate (TestWrite, from its capabilities page); the drive
// is then left with the last accepted method and Test Write off. A drive without a disc
// refuses every MODE SELECT (2/3A/xx): if its capabilities page says it writes CD-R or CD-RW,
// all three methods are taken as offered. Fails when no method was accepted otherwise; the
// result carries the notices of every command sent. The probes change the
// drive's current parameters: only a drive this program has claimed is probed.
ScsiResult ProbeWriteMethods(const ScsiContext& scsi, TDriveData& drive);

// --- Reading ---

// A legacy drive is asked for the session info and the full TOC through the vendor bits of byte
// 9; it has no PMA or ATIP, for which the plain TOC is read and the result carries a notice
// saying so.
ScsiResult ReadTOC(const ScsiContext& scsi, uint8_t haId, uint8_t target, TocFormat format,
                   bool msf, bool legacy, std::span<uint8_t, kTocBufferSize> buffer,
                   uint8_t trackSession);
// Audio sectors are read as their 2352 bytes, raw or not; raw reads take sync to EDC/ECC, Mode 2
// sectors (kMode2, kM2F1, kM2F2) sub-header to EDC/ECC, the others their user data. The buffer
// must hold the blocks asked for. With `checkSectorType` the CDB's expected sector type is
// `sectorType` (kUnknown: any), so that a drive refuses a block of another kind (5/64/00)
// instead of handing over a block of another size; otherwise every kind is accepted.
ScsiResult ReadCD(const ScsiContext& scsi, uint8_t haId, uint8_t target, SectorMode sectorType,
                  bool raw, bool subChannel, uint32_t lba, uint16_t blocks,
                  std::span<uint8_t> buffer, bool checkSectorType = false);

// --- Writing ---

// The current profile of GET CONFIGURATION (bytes 6-7 of its feature header): 0009h for a CD-R,
// 000Ah for a CD-RW, 0008h for a CD-ROM, 0000h when the drive names none; filled only when the
// result is good. A drive made before MMC-3 does not know the command (5/20/00 in sense).
ScsiResult GetConfiguration(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                            uint16_t& currentProfile);

// `info` is filled only when the result is good.
ScsiResult ReadDiscInformation(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                               TDiscInformation& info);
ScsiResult ReadTrackInformation(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                                uint32_t track, TTrackInformation& info);
// The information of the track that holds block `lba` (or of the invisible track, past the
// recorded ones).
ScsiResult ReadTrackInformationAt(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                                  int32_t lba, TTrackInformation& info);
// At most 65535 bytes; a larger sheet is not sent (kNotSent).
ScsiResult SendCueSheet(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                        std::span<const uint8_t> cueSheet);
// One packet: `sectorCount` blocks from `lba`, the bytes of `data`. Write10 takes counts up to
// 65535; a count out of range is not sent (kNotSent).
ScsiResult Write10(const ScsiContext& scsi, uint8_t haId, uint8_t target, int32_t lba,
                   int32_t sectorCount, std::span<const uint8_t> data);
ScsiResult Write12(const ScsiContext& scsi, uint8_t haId, uint8_t target, int32_t lba,
                   int32_t sectorCount, std::span<const uint8_t> data);
// SEND OPC INFORMATION with DoOpc: the drive calibrates its laser power for the disc and the
// speed in force. A drive without the command answers 5/20/00.
ScsiResult SendOpcInformation(const ScsiContext& scsi, uint8_t haId, uint8_t target);

// SYNCHRONIZE CACHE and CLOSE TRACK/SESSION go out once, with IMMED, and return when the drive
// has finished the work they start or the time for it is up (long_operation.h).
ScsiResult SynchronizeCache(const ScsiContext& scsi, uint8_t haId, uint8_t target);
// Closes the session (close function 010b).
ScsiResult CloseTrackSession(const ScsiContext& scsi, uint8_t haId, uint8_t target);

}  // namespace kl
