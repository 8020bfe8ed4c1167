#include "layout/read_ahead.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/temp_dir.h"

namespace kl {
namespace {

using Bytes = std::vector<uint8_t>;

// A track of 10-byte sectors over `file` from `offset`, holding `held` bytes.
TTrackImageData Track(const std::string& file, int64_t offset, int64_t sectors, int64_t held) {
  TTrackImageData track;
  track.Mode = TrackMode::kMode1;
  track.SourceBPS = 10;
  track.FileName = file;
  track.StartOffset = static_cast<int32_t>(offset);
  track.SizeInSectors = static_cast<int32_t>(sectors);
  track.SizeInBytes = static_cast<int32_t>(held);
  track.EndOffset = static_cast<int32_t>(offset + held);
  return track;
}

// Every piece, copied out before the next is asked for, as the chunker uses them.
struct Collected {
  std::vector<int> sectors;
  Bytes bytes;
  std::string error;
};

Collected Collect(const TTrackImageData& track, int pieceSectors) {
  Collected out;
  TrackDataReader source;
  EXPECT_FALSE(source.Open(track));
  SectorReadAhead reader(source, 0, track.SourceBPS, track.SizeInSectors, pieceSectors);
  for (auto piece = reader.Next(); piece.sectors > 0; piece = reader.Next()) {
    out.sectors.push_back(piece.sectors);
    if (piece.error) {
      out.error = piece.error->reason;
    } else {
      out.bytes.insert(out.bytes.end(), piece.data, piece.data + piece.sectors * 10);
    }
  }
  // The run stays over.
  EXPECT_EQ(reader.Next().sectors, 0);
  return out;
}

// Pieces come in order, each with the bytes of its own sectors (the two buffers taking turns
// never hand out one the reader is filling), the last one short; a run of one piece is read
// without the second thread, and an empty run gives nothing.
TEST(SectorReadAhead, PiecesInOrder) {
  test::TempDir dir;
  Bytes file(40 * 10 + 7);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7 + i / 251);
  test::WriteFile(dir / "data", file);

  struct Case {
    int64_t offset;
    int64_t sectors;
    int pieceSectors;
    std::vector<int> pieces;
  };
  const std::vector<Case> cases = {
      {7, 40, 3, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1}},
      {7, 40, 40, {40}},
      {17, 5, 8, {5}},
      {7, 0, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", " << c.sectors << " sectors");
    const Collected got =
        Collect(Track(dir / "data", c.offset, c.sectors, c.sectors * 10), c.pieceSectors);
    EXPECT_EQ(got.sectors, c.pieces);
    EXPECT_EQ(got.error, "");
    EXPECT_TRUE(got.bytes ==
                Bytes(file.begin() + c.offset, file.begin() + c.offset + c.sectors * 10));
  }
}

// Past the bytes a track holds its sectors are silence; a file that ends before those bytes
// (it shrank since the import) fails the read, and nothing follows.
TEST(SectorReadAhead, SilenceAfterTheTrackAndAShrunkFile) {
  test::TempDir dir;
  const Bytes file(25, 0x5A);
  test::WriteFile(dir / "short", file);
  Collected got = Collect(Track(dir / "short", 0, 8, 25), 2);
  EXPECT_EQ(got.sectors, (std::vector<int>{2, 2, 2, 2}));
  Bytes expected = file;
  expected.resize(80, 0);
  EXPECT_TRUE(got.bytes == expected);
  EXPECT_EQ(got.error, "");

  got = Collect(Track(dir / "short", 0, 8, 80), 2);
  EXPECT_EQ(got.sectors, (std::vector<int>{2, 2}));
  EXPECT_EQ(got.error, "the file ends 5 bytes further on");
}

// A failed read ends the run with its reason, whether the reader thread or Next read it; a
// reader dropped part way stops without waiting for its consumer.
TEST(SectorReadAhead, FailedReadEndsTheRun) {
  test::TempDir dir;
  for (const int pieceSectors : {2, 8}) {
    const Collected got = Collect(Track(dir.Path().string(), 0, 8, 80), pieceSectors);
    EXPECT_EQ(got.sectors, (std::vector<int>{pieceSectors}));
    EXPECT_EQ(got.error, "Is a directory");
  }

  test::WriteFile(dir / "data", Bytes(1000, 1));
  TrackDataReader source;
  ASSERT_FALSE(source.Open(Track(dir / "data", 0, 100, 1000)));
  SectorReadAhead reader(source, 0, 10, 100, 5);
  EXPECT_EQ(reader.Next().sectors, 5);
}

}  // namespace
}  // namespace kl
