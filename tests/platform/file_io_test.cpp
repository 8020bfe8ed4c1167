// The file module: whole transfers over short counts and interruptions, errors with their
// reason, and a replacement that either takes the target's place whole or leaves it alone with
// nothing else behind. (That the folder is flushed after the rename cannot be seen from here:
// only a crash would show it.)
#include "platform/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + i / 509);
  return bytes;
}

std::string Text(const fs::path& path) {
  const Bytes bytes = test::ReadFile(path.string());
  return std::string(bytes.begin(), bytes.end());
}

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// A pipe, and a signal whose handler does nothing but cut short whatever call it lands in.
class Interruptions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe2(fds_, O_CLOEXEC), 0);
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns early
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous_), 0);
  }
  void TearDown() override {
    sigaction(SIGUSR1, &previous_, nullptr);
    for (int& fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  void CloseWriteEnd() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }
  // Waits until the reader has taken everything in the pipe, or has given up.
  void WaitUntilDrained(const std::atomic<bool>& gaveUp) const {
    int queued = 1;
    while (!gaveUp && ::ioctl(fds_[0], FIONREAD, &queued) == 0 && queued > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

  int fds_[2] = {-1, -1};
  struct sigaction previous_ {};
};

// The reader asks for more than the pipe holds at any time: each piece comes as a short read,
// and between pieces the blocked read is interrupted. The end of the data ends the read.
TEST_F(Interruptions, ReadFullGathersEveryPieceUpToTheEnd) {
  const Bytes data = Pattern(3000);
  Bytes got(4000);
  int64_t count = 0;
  std::atomic<bool> returned = false;
  std::thread reader([&] {
    count = ReadFull(fds_[0], got.data(), got.size());
    returned = true;
  });
  for (size_t at = 0; at < data.size() && !returned; at += 1000) {
    EXPECT_EQ(::write(fds_[1], data.data() + at, 1000), 1000);
    WaitUntilDrained(returned);
    if (!returned) pthread_kill(reader.native_handle(), SIGUSR1);
  }
  CloseWriteEnd();
  reader.join();
  ASSERT_EQ(count, 3000);
  got.resize(3000);
  EXPECT_TRUE(got == data);
}

// A write far larger than the pipe, interrupted again and again while the pipe is full: every
// byte arrives, in order, once.
TEST_F(Interruptions, WriteFullDeliversEveryByteOnce) {
  const Bytes data = Pattern(1 << 20);
  bool failed = true;
  std::thread writer([&] {
    failed = WriteFull(fds_[1], data.data(), data.size());
    CloseWriteEnd();
  });
  Bytes got;
  uint8_t piece[4096];
  for (;;) {
    const ssize_t n = ::read(fds_[0], piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.insert(got.end(), piece, piece + n);
    pthread_kill(writer.native_handle(), SIGUSR1);
  }
  writer.join();
  EXPECT_FALSE(failed);
  EXPECT_TRUE(got == data);
}

// A file that stops taking bytes part way: what fits is stored, and the failure that follows
// is reported with its own reason, at the file position and at an offset alike.
TEST(FileIo, WritesThatStopPartWayFailWithTheirReason) {
  test::TempDir dir;
  const Bytes data = Pattern(10000);
  for (const int64_t offset : {int64_t{-1}, int64_t{100}}) {
    SCOPED_TRACE(offset < 0 ? "WriteFull" : "WriteAt");
    UniqueFd file(::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(file.IsOpen());
    bool failed = false;
    int error = 0;
    {
      test::FileSizeLimit limit(4096);
      failed = offset < 0 ? WriteFull(file.Fd(), data.data(), data.size())
                          : WriteAt(file.Fd(), data.data(), data.size(), offset);
      error = errno;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(error, EFBIG);
    const Bytes stored = test::ReadFile(dir / "out");
    const size_t skipped = offset < 0 ? 0 : static_cast<size_t>(offset);
    ASSERT_EQ(stored.size(), 4096u);
    EXPECT_TRUE(Bytes(stored.begin() + skipped, stored.end()) ==
                Bytes(data.begin(), data.begin() + (4096 - skipped)));
  }
}

// Reads stop short only at the end of the file, and a failure is -1 with its reason.
TEST(FileIo, ReadsStopAtTheEndOfTheFile) {
  test::TempDir dir;
  const Bytes data = Pattern(120);
  test::WriteFile(dir / "in", data);
  UniqueFd file(::open((dir / "in").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(file.IsOpen());
  Bytes got(100);
  EXPECT_EQ(ReadAt(file.Fd(), got.data(), got.size(), 90), 30);
  EXPECT_TRUE(Bytes(got.begin(), got.begin() + 30) == Bytes(data.begin() + 90, data.end()));
  EXPECT_EQ(ReadFull(file.Fd(), got.data(), got.size()), 100);
  EXPECT_EQ(ReadFull(file.Fd(), got.data(), got.size()), 20);
  EXPECT_EQ(ReadFull(file.Fd(), got.data(), got.size()), 0);

  UniqueFd folder(::open(dir.Path().c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(folder.IsOpen());
  errno = 0;
  EXPECT_EQ(ReadFull(folder.Fd(), got.data(), got.size()), -1);
  EXPECT_EQ(errno, EISDIR);
  errno = 0;
  EXPECT_EQ(ReadAt(folder.Fd(), got.data(), got.size(), 0), -1);
  EXPECT_EQ(errno, EISDIR);
}

// The new content replaces the old one whole (a longer old file leaves no tail), a missing
// target is created, and nothing else is left in the folder. The file has the permissions it
// was asked for, less the umask, as a file written in place would.
TEST(AtomicReplaceFile, ReplacesTheWholeFileAndLeavesNothingElse) {
  test::TempDir dir;
  const fs::path target = dir.Path() / "settings.ini";
  const mode_t umask = ::umask(022);
  for (const mode_t mode : {mode_t{0600}, mode_t{0666}}) {
    for (const char* content : {"first=a much longer line\n", "second=b\n"}) {
      ReplaceOptions options;
      options.mode = mode;
      ASSERT_FALSE(AtomicReplaceFile(target, content, options));
      EXPECT_EQ(Text(target), content);
      EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"settings.ini"});
      EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(mode & ~mode_t{022}));
    }
  }
  ::umask(umask);
  // Under a name of the caller's, with the folder the caller holds.
  UniqueFd folder(::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder.IsOpen());
  ASSERT_FALSE(AtomicReplaceFile(target, "third=c\n", {dir.Path() / "next", 0644, folder.Fd()}));
  EXPECT_EQ(Text(target), "third=c\n");
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"settings.ini"});
}

// Whatever step fails — creating the new file, writing it, or renaming it into place — the old
// file stays as it was, the temporary file goes, and the failure keeps its reason.
TEST(AtomicReplaceFile, AFailedReplaceLeavesTheOldFileAndNoTemporary) {
  struct Case {
    const char* what;
    fs::path target;
    size_t sizeLimit;
    int error;
  };
  test::TempDir dir;
  const fs::path kept = dir.Path() / "kept.ini";
  test::WriteFile(kept.string(), {'o', 'l', 'd', '\n'});
  fs::create_directories(dir.Path() / "folder" / "inside");
  const Case cases[] = {
      {"no folder", dir.Path() / "missing" / "kept.ini", 0, ENOENT},
      {"file system full", kept, 6, EFBIG},
      {"target is a folder", dir.Path() / "folder", 0, EISDIR},
  };
  const std::set<std::string> before = Entries(dir.Path());
  for (const Case& c : cases) {
    for (const bool named : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (named ? ", named temporary" : ""));
      ReplaceOptions options;
      if (named) options.temporary = c.target.parent_path() / "kept.ini.new";
      bool failed = false;
      int error = 0;
      {
        test::FileSizeLimit limit(c.sizeLimit != 0 ? c.sizeLimit : RLIM_INFINITY);
        failed = AtomicReplaceFile(c.target, "new=content that does not fit\n", options);
        error = errno;
      }
      EXPECT_TRUE(failed);
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(Text(kept), "old\n");
      EXPECT_EQ(Entries(dir.Path()), before);
      EXPECT_TRUE(fs::is_empty(dir.Path() / "folder" / "inside"));
    }
  }
}

// A replacement written piece by piece leaves the target alone until it is placed, cannot be
// placed unfinished, and one that is dropped unplaced takes its temporary file with it.
TEST(FileReplacement, TakesThePlaceOnlyWhenPlaced) {
  test::TempDir dir;
  const fs::path target = dir.Path() / "disc.bin";
  test::WriteFile(target.string(), {'o', 'l', 'd'});
  const Bytes data = Pattern(5000);
  {
    FileReplacement dropped(target, {dir.Path() / "disc.bin.part"});
    ASSERT_TRUE(dropped.IsOpen());
    ASSERT_FALSE(WriteFull(dropped.Fd(), data.data(), data.size()));
    EXPECT_TRUE(dropped.Place());
    ASSERT_FALSE(dropped.Finish());
  }
  EXPECT_EQ(Text(target), "old");
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"disc.bin"});

  FileReplacement replacement(target, {dir.Path() / "disc.bin.part"});
  ASSERT_TRUE(replacement.IsOpen());
  ASSERT_FALSE(WriteFull(replacement.Fd(), data.data(), 2000));
  ASSERT_FALSE(WriteFull(replacement.Fd(), data.data() + 2000, 3000));
  ASSERT_FALSE(replacement.Finish());
  EXPECT_EQ(Text(target), "old");
  ASSERT_FALSE(replacement.Place());
  EXPECT_TRUE(replacement.Placed());
  EXPECT_TRUE(test::ReadFile(target.string()) == data);
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"disc.bin"});
}

// A temporary name of its own making is hidden and marked unfinished, lies beside the target,
// and is new: two replacements of one target at once never share a file. A target name as long
// as a folder takes still gets one.
TEST(FileReplacement, AFreshTemporaryIsHiddenUnfinishedAndNew) {
  test::TempDir dir;
  const fs::path target = dir.Path() / "disc.bin";
  test::WriteFile(target.string(), {'o', 'l', 'd'});
  FileReplacement first(target);
  FileReplacement second(target);
  ASSERT_TRUE(first.IsOpen());
  ASSERT_TRUE(second.IsOpen());
  for (const FileReplacement* replacement : {&first, &second}) {
    const fs::path name = replacement->TemporaryName();
    EXPECT_EQ(name.parent_path(), dir.Path());
    const std::string file = name.filename().string();
    EXPECT_EQ(file.rfind(".disc.bin.", 0), 0u) << file;
    EXPECT_EQ(file.size(), std::string(".disc.bin.XXXXXX.part").size()) << file;
    EXPECT_TRUE(file.ends_with(".part")) << file;
  }
  EXPECT_NE(first.TemporaryName(), second.TemporaryName());
  ASSERT_FALSE(WriteFull(first.Fd(), "new", 3));
  ASSERT_FALSE(first.Commit());
  EXPECT_EQ(Text(target), "new");
  EXPECT_EQ(Text(second.TemporaryName()), "");

  const fs::path longTarget = dir.Path() / std::string(NAME_MAX, 'n');
  FileReplacement longest(longTarget);
  ASSERT_TRUE(longest.IsOpen()) << ErrnoText();
  EXPECT_EQ(longest.TemporaryName().filename().string().size(), size_t{NAME_MAX});
  ASSERT_FALSE(longest.Commit());
  EXPECT_TRUE(fs::exists(longTarget));
}

}  // namespace
}  // namespace kl
