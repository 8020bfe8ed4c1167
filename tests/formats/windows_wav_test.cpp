/*
 * Checks the WAV code from both sides: the 44-byte header that is built and written, and the
 * reader that locates the audio in a file. Riff and Fmt assemble small files in memory, so a case
 * can vary one chunk or one format field at a time. Fmt cuts its bytes out of a built header, so
 * the reader tests also lean on BuildWavHeader, which HeaderFields checks byte by byte. Each
 * assembled file is read twice, from disk and from memory, and both ways must agree on the result
 * or on the error text.
 */
#include "formats/windows_wav.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "support/temp_dir.h"

namespace kl {
namespace {

// The top byte is widened to unsigned before the shift, because as an int a value of 80h or more
// would be shifted into the sign bit.
uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

TEST(WindowsWav, HeaderFields) {
  const TWavHeader h = BuildWavHeader(44100, 16, 2352);
  EXPECT_EQ(std::memcmp(&h[0], "RIFF", 4), 0);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 + 2352 = 2388. With no audio at all it
  // is 36.
  EXPECT_EQ(Le32(&h[4]), 2388u);
  EXPECT_EQ(std::memcmp(&h[8], "WAVEfmt ", 8), 0);
  EXPECT_EQ(Le32(&h[16]), 16u);
  EXPECT_EQ(Le16(&h[20]), 1);
  EXPECT_EQ(Le16(&h[22]), 2);
  EXPECT_EQ(Le32(&h[24]), 44100u);
  // Bytes per second: 44100 frames of 4 bytes, which are two channels of 16 bits.
  EXPECT_EQ(Le32(&h[28]), 176400u);
  EXPECT_EQ(Le16(&h[32]), 4);
  EXPECT_EQ(Le16(&h[34]), 16);
  EXPECT_EQ(std::memcmp(&h[36], "data", 4), 0);
  EXPECT_EQ(Le32(&h[40]), 2352u);
  EXPECT_EQ(Le32(&BuildWavHeader(44100, 16, 0)[4]), 36u);
}

TEST(WindowsWav, WriteOverwritesTheStartAndLeavesStreamAfterHeader) {
  test::TempDir dir;
  const std::string path = dir / "a.wav";
  test::WriteFile(path, std::vector<uint8_t>(100, 0xAA));
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // The position starts away from zero, so a header written at the current position would land at
  // byte 80 and fail the comparison below.
  ASSERT_EQ(::lseek(fd, 80, SEEK_SET), 80);
  EXPECT_FALSE(WriteWavHeader(fd, BuildWavHeader(44100, 16, 56)));
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 44);
  ::close(fd);
  const auto bytes = test::ReadFile(path);
  // The old length and the AAh right behind the header show that the file is neither truncated nor
  // overwritten past byte 43.
  ASSERT_EQ(bytes.size(), 100u);
  EXPECT_EQ(std::memcmp(bytes.data(), BuildWavHeader(44100, 16, 56).data(), 44), 0);
  EXPECT_EQ(bytes[44], 0xAA);
}

// Builds a RIFF file from chunks given as (id, body) pairs.
std::vector<uint8_t> Riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks,
                          int truncateBy = 0) {
  // The RIFF size stays 0 in each file built here, so the cases that must succeed also require the
  // reader to accept that.
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const auto& [id, body] : chunks) {
    out.insert(out.end(), id.begin(), id.end());
    const uint32_t n = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    // A chunk of odd length is followed by a pad byte that its size field does not count.
    if (n & 1) out.push_back(0);
  }
  // Cuts bytes off the end while the size fields keep their values, so the last chunk claims more
  // than is there. truncateBy must not exceed the file's length.
  out.resize(out.size() - truncateBy);
  return out;
}

// Takes the 16-byte format body from a built header and replaces the tag and the low byte of the
// channel count, so channels must stay below 256. The byte rate and frame size remain those of the
// stereo header, even for a mono case.
std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  const TWavHeader h = BuildWavHeader(static_cast<int32_t>(rate), bits, 0);
  std::vector<uint8_t> body(h.begin() + 20, h.begin() + 36);
  body[0] = static_cast<uint8_t>(tag);
  body[1] = static_cast<uint8_t>(tag >> 8);
  body[2] = static_cast<uint8_t>(channels);
  return body;
}

TEST(WindowsWav, ReaderFindsDataBehindExtraChunks) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    // Where the audio bytes begin, counted from the start of the file. The plain layout gives 12 +
    // (8 + 16) + 8 = 44; a LIST chunk adds 8 + 26 = 34, and a 3-byte chunk adds 8 + 3 + 1 = 12.
    int64_t offset;
    int64_t size;
  };
  const std::vector<uint8_t> audio(2352 * 2, 0x11);
  const Case cases[] = {
      {"canonical", Riff({{"fmt ", Fmt(1, 2, 44100, 16)}, {"data", audio}}), 44, 4704},
      {"list chunk first",
       Riff({{"LIST", std::vector<uint8_t>(26, 1)},
             {"fmt ", Fmt(1, 2, 44100, 16)},
             {"data", audio}}),
       44 + 34, 4704},
      {"odd chunk padded",
       Riff(
           {{"fmt ", Fmt(1, 2, 44100, 16)}, {"junk", std::vector<uint8_t>(3, 1)}, {"data", audio}}),
       44 + 12, 4704},
  };
  for (const Case& c : cases) {
    const std::string path = dir / (std::string(c.name) + ".wav");
    test::WriteFile(path, c.file);
    const WavReadResult r = ReadWavAudio(path);
    // Must stop the test on failure, since the next lines dereference the audio.
    ASSERT_TRUE(r.audio) << c.name << ": " << r.error;
    EXPECT_EQ(r.audio->dataOffset, c.offset) << c.name;
    EXPECT_EQ(r.audio->dataSize, c.size) << c.name;
    const WavReadResult inMemory = ParseWavAudio(path, c.file);
    ASSERT_TRUE(inMemory.audio) << c.name << ": " << inMemory.error;
    EXPECT_EQ(inMemory.audio->dataOffset, c.offset) << c.name;
    EXPECT_EQ(inMemory.audio->dataSize, c.size) << c.name;
  }
}

// A chunk whose size field is FFFFFFFFh: position arithmetic in 32 bits would wrap round to the
// chunk itself and never end.
std::vector<uint8_t> HugeChunkAfterFormat() {
  std::vector<uint8_t> file =
      Riff({{"fmt ", Fmt(1, 2, 44100, 16)}, {"junk", {}}, {"data", std::vector<uint8_t>(400, 0)}});
  // Comes to 40, so bytes 40 to 43 are overwritten and the data chunk behind them stays intact.
  const size_t junkSizeField = 12 + 8 + 16 + 4;  // RIFF header, "fmt " chunk, "junk"
  std::fill_n(file.begin() + static_cast<long>(junkSizeField), 4, 0xFF);
  return file;
}

TEST(WindowsWav, ReaderRefusesWhatIsNotCdAudio) {
  test::TempDir dir;
  const std::vector<uint8_t> audio(400, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    // A part of the error text that shows the file was refused for the intended reason and not for
    // another one.
    const char* mentions;
  };
  const Case cases[] = {
      {"mono", Riff({{"fmt ", Fmt(1, 1, 44100, 16)}, {"data", audio}}), "1 channel, 44100 Hz"},
      {"rate", Riff({{"fmt ", Fmt(1, 2, 22050, 16)}, {"data", audio}}), "22050 Hz"},
      {"bits", Riff({{"fmt ", Fmt(1, 2, 44100, 8)}, {"data", audio}}), "8 bits"},
      {"float", Riff({{"fmt ", Fmt(3, 2, 44100, 32)}, {"data", audio}}), "IEEE float"},
      {"truncated", Riff({{"fmt ", Fmt(1, 2, 44100, 16)}, {"data", audio}}, 10), "past the end"},
      {"chunk size near 4 GiB", HugeChunkAfterFormat(), "past the end"},
      {"no data", Riff({{"fmt ", Fmt(1, 2, 44100, 16)}}), "no data chunk"},
      {"no fmt", Riff({{"data", audio}}), "no valid format chunk"},
      {"not riff", std::vector<uint8_t>(100, 0), "not a RIFF/WAVE file"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / (std::string(c.name) + ".wav");
    test::WriteFile(path, c.file);
    const WavReadResult r = ReadWavAudio(path);
    EXPECT_FALSE(r.audio) << c.name;
    EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.name << ": " << r.error;
    const WavReadResult inMemory = ParseWavAudio(path, c.file);
    EXPECT_FALSE(inMemory.audio) << c.name;
    // The whole text must match, so the path given to ParseWavAudio has to appear in its error as
    // it does for a file read from disk.
    EXPECT_EQ(inMemory.error, r.error);
  }
  EXPECT_FALSE(ReadWavAudio(dir / "missing.wav").audio);
}

}  // namespace
}  // namespace kl
