/*
 * Turns the raw bytes of drive answers into records, and builds the one parameter list that goes
 * back to the drive. The parsers first cut an answer to the length it states, then read fields
 * through a bounds-checked view, so a short answer yields zeros or nothing instead of stale buffer
 * bytes. Both mode page users locate their page with the same search. The write parameters list
 * starts from the page the drive returned earlier, which must already be stored in its record, and
 * overwrites only selected fields.
 */
#include "scsi/drive_pages.h"

#include <algorithm>

#include "formats/byte_order.h"
#include "formats/calculations.h"

namespace kl {
namespace {

// Byte access that reads 0 past the end instead of past the answer.
class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  // The index is tested first so that the subtraction cannot wrap; adding index and count instead
  // could overflow.
  bool Has(size_t index, size_t count = 1) const {
    return index <= bytes_.size() && count <= bytes_.size() - index;
  }
  uint8_t At(size_t index) const { return index < bytes_.size() ? bytes_[index] : 0; }
  bool Bit(size_t index, int bit) const { return ((At(index) >> bit) & 1) != 0; }
  // A field cut in half keeps its high byte: 12h followed by the end reads as 1200h. Where that
  // would mislead, callers test Has first.
  uint16_t Be16(size_t index) const {
    const uint8_t field[2] = {At(index), At(index + 1)};
    return LoadBe16(field);
  }
  uint32_t Be32(size_t index) const {
    const uint8_t field[4] = {At(index), At(index + 1), At(index + 2), At(index + 3)};
    return LoadBe32(field);
  }
  size_t Size() const { return bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
};

// An answer that begins with a 2-byte length of what follows ends there, or where the transfer
// ended, whichever comes first.
std::span<const uint8_t> CutToOwnLength(std::span<const uint8_t> answer) {
  if (answer.size() < 2) return answer.first(0);
  // The length field does not count its own two bytes: a stated length of 32 makes an answer of 34
  // bytes.
  const size_t own = 2 + static_cast<size_t>(Bytes(answer).Be16(0));
  return answer.first(std::min(own, answer.size()));
}

std::string BitText(bool a, bool b) {
  return std::string{a ? '1' : '0', b ? '1' : '0'};
}

std::string InquiryText(std::span<const uint8_t> answer, size_t first, size_t count) {
  std::string text;
  for (size_t i = first; i < first + count && i < answer.size(); ++i) {
    text.push_back(static_cast<char>(answer[i]));
  }
  while (!text.empty() && static_cast<uint8_t>(text.back()) <= 32) text.pop_back();
  // This must follow the trimming: trailing zero bytes or control codes would otherwise become '?'
  // and stay in the text. The unsigned code makes bytes from 128 up fail the test even where char
  // is signed.
  for (char& c : text) {
    const auto code = static_cast<uint8_t>(c);
    if (code < 32 || code >= 127) c = '?';
  }
  return text;
}

}  // namespace

std::span<const uint8_t> ReturnedBytes(std::span<const uint8_t> buffer, uint32_t transferred) {
  return buffer.first(std::min<size_t>(buffer.size(), transferred));
}

std::optional<size_t> FindModePage(std::span<const uint8_t> answer, uint8_t pageCode) {
  answer = CutToOwnLength(answer);
  // The page code and its length byte must both be there.
  auto usable = [&](size_t at) { return at + 1 < answer.size(); };
  if (answer.size() >= kModeHeaderSize) {
    // Header bytes 6-7 give the size of the block descriptors. With one 8-byte descriptor the page
    // is expected at 8 + 8 = 16; with none, at 8.
    const size_t descriptors = Bytes(answer).Be16(6);
    const size_t at = kModeHeaderSize + descriptors;
    if (usable(at) && (answer[at] & 0x3F) == pageCode) return at;
  }
  for (size_t at = 0; usable(at); ++at) {
    if (answer[at] == pageCode) return at;
  }
  return std::nullopt;
}

bool ReadCapabilitiesPage(std::span<const uint8_t> answer, TDriveData& drive) {
  answer = CutToOwnLength(answer);
  const std::optional<size_t> at = FindModePage(answer, kCapabilitiesPage);
  if (!at) return false;
  std::span<const uint8_t> page = answer.subspan(*at);
  // Reading page[1] is allowed because FindModePage returns an offset only when the length byte is
  // there too. The cut keeps the fields below from reading into a following page.
  page = page.first(std::min<size_t>(page.size(), 2 + static_cast<size_t>(page[1])));
  const Bytes p(page);

  drive.PageLength = p.At(1);
  drive.Method2 = p.Bit(2, 2);
  drive.CDRWRead = p.Bit(2, 1);
  drive.CDRRead = p.Bit(2, 0);
  drive.TestWrite = p.Bit(3, 2);
  drive.CDRWWrite = p.Bit(3, 1);
  drive.CDRWrite = p.Bit(3, 0);
  drive.BufferUnderrunFree = p.Bit(4, 7);
  drive.MultiSession = p.Bit(4, 6);
  drive.Mode2Form2 = p.Bit(4, 5);
  drive.Mode2Form1 = p.Bit(4, 4);
  drive.DigitalPort2 = p.Bit(4, 3);
  drive.DigitalPort1 = p.Bit(4, 2);
  drive.Composite = p.Bit(4, 1);
  drive.AudioPlay = p.Bit(4, 0);
  drive.ReadBarCode = p.Bit(5, 7);
  drive.UPC = p.Bit(5, 6);
  drive.ISRC = p.Bit(5, 5);
  drive.C2Pointers = p.Bit(5, 4);
  drive.RWDeinterleaved = p.Bit(5, 3);
  drive.RWSupported = p.Bit(5, 2);
  drive.CDDAStreamAccurate = p.Bit(5, 1);
  drive.CDDACommands = p.Bit(5, 0);
  drive.Eject = p.Bit(6, 3);
  drive.PreventJumper = p.Bit(6, 2);
  drive.LockState = p.Bit(6, 1);
  drive.Lock = p.Bit(6, 0);
  drive.SoftwareSlotSelection = p.Bit(7, 3);
  drive.SupportsDiscPresent = p.Bit(7, 2);
  drive.SeparateChannelMute = p.Bit(7, 1);
  drive.SeparateVolumeLevels = p.Bit(7, 0);
  // Bits 7 to 5 become three characters, highest first: a byte 6 of 20h gives "001".
  drive.LoadingMechanism = BitText(p.Bit(6, 7), p.Bit(6, 6)) + (p.Bit(6, 5) ? "1" : "0");
  drive.VolumeLevels = p.Be16(10);
  drive.BufferSize = p.Be16(12);
  drive.CurrentReadSpeed = p.Be16(14);
  drive.BCKLength = BitText(p.Bit(17, 5), p.Bit(17, 4));
  drive.LSBF = p.Bit(17, 3);
  drive.RCK = p.Bit(17, 2);
  drive.BCKF = p.Bit(17, 1);
  // A CD device that claims neither to read nor to write CD-R is recorded as reading it.
  if (!drive.CDRRead && !drive.CDRWrite) drive.CDRRead = true;

  // Unlike the fields above, a missing speed leaves the record's earlier value alone rather than
  // storing 0.
  if (p.Has(8, 2)) {
    drive.MaxReadSpeedKB = p.Be16(8);
    drive.MaxReadSpeed = SpeedFactor(drive.MaxReadSpeedKB);
  }
  // A page length of 20 makes 22 bytes, which just covers bytes 18 to 21. The Has tests are still
  // needed, since the transfer may have ended before the length the page states.
  if (drive.PageLength >= 20) {
    if (p.Has(18, 2)) {
      drive.MaxWriteSpeedKB = p.Be16(18);
      drive.MaxWriteSpeed = SpeedFactor(drive.MaxWriteSpeedKB);
    }
    if (p.Has(20, 2)) drive.CurrentWriteSpeed = p.Be16(20);
  }
  return true;
}

std::optional<TInquiryData> ParseInquiry(std::span<const uint8_t> answer) {
  if (answer.empty()) return std::nullopt;
  if (answer.size() > 4) {
    // Byte 4 counts the bytes after itself, so 31 there means 36 in all. An answer too short to
    // contain it is used as it came.
    answer = answer.first(std::min<size_t>(answer.size(), 5 + static_cast<size_t>(answer[4])));
  }
  TInquiryData data;
  data.DeviceType = answer[0] & 0x1F;
  data.VendorId = InquiryText(answer, 8, 8);
  data.ProductId = InquiryText(answer, 16, 16);
  data.ProductRevision = InquiryText(answer, 32, 4);
  return data;
}

std::optional<TDiscInformation> ParseDiscInformation(std::span<const uint8_t> answer) {
  answer = CutToOwnLength(answer);
  if (answer.size() < 2 || (answer[0] == 0 && answer[1] == 0)) return std::nullopt;
  TDiscInformation info;
  // Raw holds 34 bytes, so a longer answer is clipped before the copy; the fields are read from
  // the same clipped range.
  const size_t n = std::min<size_t>(answer.size(), kDiscInformationSize);
  std::copy_n(answer.begin(), n, info.Raw.begin());
  info.ReturnedLength = static_cast<uint16_t>(n);
  const Bytes b(answer.first(n));
  info.DiscInfoLength = b.Be16(0);
  info.Erasable = b.Bit(2, 4);
  // Byte 2 packs both states: 0Eh gives 3 for the last session (complete) and 2 for the disc
  // (complete). Two bits each, so every value has an enumerator.
  info.LastSessionState = static_cast<SessionState>((b.At(2) >> 2) & 0x03);
  info.Status = static_cast<DiscStatus>(b.At(2) & 0x03);
  info.LastTrackInLastSession = b.At(6);
  info.DiscIdValid = b.Bit(7, 7);
  info.BarCodeValid = b.Bit(7, 6);
  info.Unrestricted = b.Bit(7, 5);
  info.DiscId = b.Be32(12);
  info.LastSessionLeadIn = MsfToLba(b.At(17), b.At(18), b.At(19));
  info.LastLeadOutStart = MsfToLba(b.At(21), b.At(22), b.At(23));
  return info;
}

std::optional<TTrackInformation> ParseTrackInformation(std::span<const uint8_t> answer) {
  answer = CutToOwnLength(answer);
  if (answer.size() < 2 || (answer[0] == 0 && answer[1] == 0)) return std::nullopt;
  constexpr size_t kFieldsEnd = 32;
  const size_t n = std::min(answer.size(), kFieldsEnd);
  const Bytes b(answer.first(n));
  TTrackInformation info;
  info.ReturnedLength = static_cast<uint16_t>(n);
  info.DataLength = b.Be16(0);
  info.TrackNumber = b.At(2);
  info.SessionNumber = b.At(3);
  info.Damage = b.Bit(5, 5);
  info.Copy = b.Bit(5, 4);
  info.TrackMode = b.At(5) & 0x0F;
  info.ReservedTrack = b.Bit(6, 7);
  info.Blank = b.Bit(6, 6);
  info.Packet = b.Bit(6, 5);
  info.FixedPacket = b.Bit(6, 4);
  info.DataMode = b.At(6) & 0x0F;
  info.TrackStart = b.Be32(8);
  // The address is stored even when this flag is clear, so users must test the flag first. The
  // same holds for LastRecorded and its flag.
  info.NextWritableValid = b.Bit(7, 0);
  info.NextWritable = b.Be32(12);
  info.FreeBlocks = b.Be32(16);
  info.FixedPacketSize = b.Be32(20);
  info.TrackSize = b.Be32(24);
  info.LastRecordedValid = b.Bit(7, 1);
  info.LastRecorded = b.Be32(28);
  return info;
}

std::optional<TWriteParametersList> BuildWriteParametersList(const TDriveData& drive,
                                                             RecordingMethod method,
                                                             TrackMode trackMode,
                                                             SessionFormat sessionFormat,
                                                             bool testWrite, bool multiSession) {
  const WriteType writeType = WriteTypeOf(method);
  const std::span<const uint8_t> answer = CutToOwnLength(
      std::span<const uint8_t>(drive.WriteParameters)
          .first(std::min<size_t>(drive.WriteParametersLength, drive.WriteParameters.size())));
  const std::optional<size_t> at = FindModePage(answer, kWriteParametersPage);
  if (!at) return std::nullopt;
  const size_t pageSize = 2 + static_cast<size_t>(answer[*at + 1]);
  // The page must have come back whole, must reach byte 15 (the pause length set below) and
  // must fit behind the header in the 155-byte list.
  constexpr size_t kLastByteSet = 15;
  // A page of length 50 takes 52 bytes and passes: 52 exceeds 15, and 8 + 52 = 60 fits in 155.
  // These tests are what keep the copy and the fixed-offset writes below within bounds.
  if (*at + pageSize > answer.size() || pageSize <= kLastByteSet ||
      kModeHeaderSize + pageSize > kModeSelectListSize) {
    return std::nullopt;
  }

  TWriteParametersList list;
  // The 8 header bytes in front stay zero from the list's initialisation.
  uint8_t* page = list.bytes.data() + kModeHeaderSize;
  std::copy_n(answer.begin() + static_cast<std::ptrdiff_t>(*at), pageSize, page);
  // Bytes not assigned below keep the drive's own values up to byte 15; from 16 on they are
  // cleared. The size check guarantees at least 16 bytes, so this range is never reversed.
  std::fill(page + 16, page + pageSize, uint8_t{0});
  // The byte found may carry the PS bit, which is reserved in MODE SELECT, so the plain code
  // replaces it.
  page[0] = kWriteParametersPage;
  // This plain assignment drops the drive's old flag bits; the test-write and underrun bits must
  // therefore be ORed in after it.
  page[2] = static_cast<uint8_t>(writeType);
  page[3] = trackMode == TrackMode::kAudio ? 0x00 : 0x04;
  if (multiSession) page[3] |= 0xC0;
  // Raw writing is decided first because it fixes the block type whatever the track mode. A track
  // mode matched by no branch leaves the drive's value.
  if (writeType == WriteType::kRaw) {
    page[4] = 0x01;  // 2352 bytes of main data followed by the 16-byte P-Q block
  } else if (trackMode == TrackMode::kAudio) {
    page[4] = 0x00;
  } else if (trackMode == TrackMode::kMode1) {
    page[4] = 0x08;
  } else if (trackMode == TrackMode::kMode2) {
    page[4] = 0x0D;
  }
  if (testWrite) page[2] |= 0x10;
  // One packet late at high speed ruins the disc without it; a drive that has it is asked for
  // it (a drive without it would refuse the page).
  if (drive.BufferUnderrunFree) page[2] |= 0x40;
  if (sessionFormat == SessionFormat::kCdDaOrCdRom) {
    page[8] = 0x00;
  } else if (sessionFormat == SessionFormat::kCdRomXa) {
    page[8] = 0x20;
  }
  page[15] = 0x96;
  // For the 52-byte page this gives 60, the bytes in use rather than the full 155.
  list.listLength = static_cast<uint16_t>(pageSize + kModeHeaderSize);
  return list;
}

}  // namespace kl
