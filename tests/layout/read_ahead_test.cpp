#include "layout/read_ahead.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/track_file.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

using Bytes = std::vector<uint8_t>;

// Every piece, copied out before the next is asked for, as the chunker uses them.
struct Collected {
  std::vector<int> sectors;
  std::vector<int64_t> got;
  Bytes bytes;
  int error = 0;
};

Collected Collect(int fd, int64_t offset, int bps, int64_t sectors, int pieceSectors) {
  Collected out;
  SectorReadAhead reader(fd, offset, bps, sectors, pieceSectors);
  for (auto piece = reader.Next(); piece.sectors > 0; piece = reader.Next()) {
    out.sectors.push_back(piece.sectors);
    out.got.push_back(piece.got);
    out.bytes.insert(out.bytes.end(), piece.data, piece.data + piece.got);
    if (piece.error != 0) out.error = piece.error;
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
  TrackFile source = TrackFile::OpenForReading(dir / "data");
  ASSERT_TRUE(source.IsOpen());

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
    const Collected got = Collect(source.Fd(), c.offset, 10, c.sectors, c.pieceSectors);
    EXPECT_EQ(got.sectors, c.pieces);
    EXPECT_EQ(got.error, 0);
    EXPECT_TRUE(got.bytes ==
                Bytes(file.begin() + c.offset, file.begin() + c.offset + c.sectors * 10));
  }
}

// Past the end of the file a piece says how much it holds; the pieces after it hold nothing.
TEST(SectorReadAhead, ShortFile) {
  test::TempDir dir;
  const Bytes file(25, 0x5A);
  test::WriteFile(dir / "short", file);
  TrackFile source = TrackFile::OpenForReading(dir / "short");
  ASSERT_TRUE(source.IsOpen());
  const Collected got = Collect(source.Fd(), 0, 10, 8, 2);
  EXPECT_EQ(got.sectors, (std::vector<int>{2, 2, 2, 2}));
  EXPECT_EQ(got.got, (std::vector<int64_t>{20, 5, 0, 0}));
  EXPECT_TRUE(got.bytes == file);
}

// A failed read ends the run with its errno, whether the reader thread or Next read it; a
// reader dropped part way stops without waiting for its consumer.
TEST(SectorReadAhead, FailedReadEndsTheRun) {
  test::TempDir dir;
  TrackFile folder = TrackFile::OpenForReading(dir.Path().string());
  ASSERT_TRUE(folder.IsOpen());
  for (const int pieceSectors : {2, 8}) {
    const Collected got = Collect(folder.Fd(), 0, 10, 8, pieceSectors);
    EXPECT_EQ(got.sectors, (std::vector<int>{pieceSectors}));
    EXPECT_EQ(got.error, EISDIR);
  }

  test::WriteFile(dir / "data", Bytes(1000, 1));
  TrackFile source = TrackFile::OpenForReading(dir / "data");
  SectorReadAhead reader(source.Fd(), 0, 10, 100, 5);
  EXPECT_EQ(reader.Next().sectors, 5);
}

}  // namespace
}  // namespace kl
