// The real kestralune-cli, without --virtual-drive, on a machine with no CD drive: umockdev's
// preload library gives it a sysfs and /dev with one recorder (umock_sg_drive.h), whose SG_IO
// this process answers with the emulated recorder. Everything the program does on the way —
// the sysfs scan, the node checks, the claim, every SG_IO header and its answer — is its real
// Linux transport. What it records and copies must be exactly what the same commands make
// through --virtual-drive, where the emulated recorder is called in-process.
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/un.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "transport/child_run.h"
#include "transport/umock_sg_drive.h"

#if defined(__SANITIZE_THREAD__)
// GLib and umockdev hand data between their threads under their own futex locks, which
// ThreadSanitizer does not see: what it would report inside them is not a race of ours. The
// state this program shares with umockdev's thread is guarded by a std::mutex.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libglib-2.0.so\nrace:libgio-2.0.so\nrace:libgobject-2.0.so\nrace:libumockdev.so\n";
}
#endif

namespace kl {
namespace {

namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
// Far beyond what any of these runs takes; only a program stuck in an unanswered ioctl meets it.
constexpr std::chrono::seconds kDeadline{600};
constexpr char kPreloadLibrary[] = "libumockdev-preload.so.0";
constexpr int32_t kDataSectors = 400;
constexpr int32_t kAudioSectors = 400;

// Whether the program at `path` is linked statically (no program interpreter): the preload
// library never reaches such a program.
bool StaticallyLinked(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  Elf64_Ehdr elf{};
  if (!file.read(reinterpret_cast<char*>(&elf), sizeof elf) ||
      std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 || elf.e_ident[EI_CLASS] != ELFCLASS64) {
    return false;  // not something this check can read: let the run tell
  }
  for (int i = 0; i < elf.e_phnum; ++i) {
    Elf64_Phdr header{};
    file.seekg(static_cast<std::streamoff>(elf.e_phoff + i * sizeof header));
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
    if (header.p_type == PT_INTERP) return false;
  }
  return true;
}

// LD_PRELOAD for the program. An AddressSanitizer program refuses to start unless the
// sanitizer's runtime comes first; it is the one this test program was linked with.
std::string PreloadList() {
#if defined(__SANITIZE_ADDRESS__)
  std::string runtime;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        if (name.find("libasan.so") != std::string::npos) *static_cast<std::string*>(found) = name;
        return 0;
      },
      &runtime);
  if (!runtime.empty()) return runtime + ":" + kPreloadLibrary;
#endif
  return kPreloadLibrary;
}

uint8_t Pattern(size_t sector, size_t byte) {
  return static_cast<uint8_t>(sector * 7 + byte * 13 + (byte >> 8));
}

std::string Printed(const test::ChildRun& run) {
  return "\n--- out\n" + run.out + "--- err\n" + run.err;
}

class SgEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* cli = std::getenv("KL_CLI");
    ASSERT_NE(cli, nullptr) << "KL_CLI names the kestralune-cli to run";
    cli_ = cli;
    if (StaticallyLinked(cli_)) GTEST_SKIP() << cli_ << " is linked statically: no preload";
    drive_ = std::make_unique<test::UmockSgDrive>();
    // umockdev's sockets live under its folder: an address holds 108 bytes.
    const char* root = std::getenv("UMOCKDEV_DIR");
    ASSERT_NE(root, nullptr);
    if (std::strlen(root) + std::strlen("/ioctl/dev/sg0") >= sizeof(sockaddr_un::sun_path)) {
      GTEST_SKIP() << "the umockdev folder " << root
                   << " is too long for a socket address: give TMPDIR a shorter folder";
    }
    ASSERT_EQ(drive_->Failure(), "");
    // ld.so says so and goes on without a library it cannot load; a sanitizer's runtime
    // refuses to start behind one.
    const test::ChildRun probe = Run({"--version"}, {{"LD_PRELOAD", PreloadList()}});
    for (const char* refusal : {"cannot be preloaded", "does not come first"}) {
      if (probe.err.find(refusal) != std::string::npos) {
        GTEST_SKIP() << "the umockdev preload library cannot work here: " << probe.err;
      }
    }
    for (const char* side : {"sg", "virtual"}) fs::create_directories(dir_.Path() / side);
    MakeLayout();
  }

  void TearDown() override { drive_.reset(); }

  // A Mode 1 track from a 2048-byte image, then an audio track after a two-second pause.
  void MakeLayout() {
    std::vector<uint8_t> iso(kDataSectors * 2048);
    for (size_t i = 0; i < iso.size(); ++i) iso[i] = Pattern(i / 2048, i % 2048);
    test::WriteFile(dir_ / "data.iso", iso);
    std::vector<uint8_t> audio(kAudioSectors * 2352);
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = Pattern(i / 2352 + 1000, i % 2352);
    test::WriteFile(dir_ / "audio.bin", audio);
    const std::string cue =
        "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
        "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n"
        "    INDEX 01 00:00:00\n";
    test::WriteFile(dir_ / "layout.cue", std::vector<uint8_t>(cue.begin(), cue.end()));
  }

  // The program through its SCSI generic transport, the recorder powered on with the disc of
  // sg/disc for this run alone, as a program start with --virtual-drive finds its drive.
  test::ChildRun ThroughSg(const std::vector<std::string>& args) {
    std::string error;
    if (drive_->Insert(dir_.Path() / "sg" / "disc", error)) {
      ADD_FAILURE() << "the disc folder cannot be put in: " << error;
      return {};
    }
    test::ChildRun run = Run(args, {{"LD_PRELOAD", PreloadList()}});
    drive_->Remove();
    return run;
  }

  // The same command on the emulated recorder called in-process (--virtual-drive), with no
  // umockdev around it.
  test::ChildRun ThroughVirtualDrive(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--virtual-drive", (dir_.Path() / "virtual" / "disc").string()};
    all.insert(all.end(), args.begin(), args.end());
    return Run(all, {{"LD_PRELOAD", ""}, {"UMOCKDEV_DIR", ""}});
  }

  test::ChildRun Run(const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& environment) {
    std::vector<std::string> argv = {cli_};
    argv.insert(argv.end(), args.begin(), args.end());
    test::ChildRun run =
        test::RunChild(argv, test::EnvironmentWith(environment), dir_.Path(), kDeadline);
    EXPECT_TRUE(run.started) << cli_;
    EXPECT_FALSE(run.timedOut) << "killed at the deadline: " << args[0] << Printed(run);
    return run;
  }

  std::string cli_;
  test::TempDir dir_;
  std::unique_ptr<test::UmockSgDrive> drive_;
};

// The scan finds the recorder from sysfs alone and asks it through SG_IO what it is: the drive
// list and the device information read as they do for the emulated recorder itself.
TEST_F(SgEndToEnd, TheScanFindsTheRecorderAndReadsItAsTheVirtualDrive) {
  const test::ChildRun drives = ThroughSg({"drives"});
  ASSERT_EQ(drives.exitStatus, kExitOk) << Printed(drives);
  EXPECT_EQ(drives.out, "00:00  KESTRAL Virtual CD-R 1.00  [recorder: SAO DAO TAO]\n");
  EXPECT_EQ(drives.err, "");
  EXPECT_EQ(drives.out, ThroughVirtualDrive({"drives"}).out);

  const test::ChildRun info = ThroughSg({"devinfo", "00:00"});
  ASSERT_EQ(info.exitStatus, kExitOk) << Printed(info);
  EXPECT_EQ(info.out, ThroughVirtualDrive({"devinfo", "00:00"}).out);
}

// Each write method burns the layout onto a blank disc and copies it back; the disc and the
// copy are byte for byte what --virtual-drive makes of the same commands.
class SgEndToEndBurn : public SgEndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(SgEndToEndBurn, BurnsAndCopiesAsTheVirtualDrive) {
  const std::string method = GetParam();
  const std::vector<std::string> burn = {"burn",  dir_ / "layout.cue", "--drive",
                                         "00:00", "--method",          method};
  const test::ChildRun burned = ThroughSg(burn);
  ASSERT_EQ(burned.exitStatus, kExitOk) << Printed(burned);
  const test::ChildRun burnedVirtually = ThroughVirtualDrive(burn);
  ASSERT_EQ(burnedVirtually.exitStatus, kExitOk) << Printed(burnedVirtually);
  EXPECT_EQ(burned.out, burnedVirtually.out);

  for (const char* file : {"disc.txt", "sectors.bin"}) {
    const std::vector<uint8_t> disc = test::ReadFile(dir_ / ("sg/disc/" + std::string(file)));
    ASSERT_FALSE(disc.empty()) << file;
    EXPECT_TRUE(disc == test::ReadFile(dir_ / ("virtual/disc/" + std::string(file))))
        << file << " differs from the one --virtual-drive recorded";
  }

  const auto copy = [&](const std::string& side) {
    return std::vector<std::string>{"copy-disc", "--drive", "00:00", "--output",
                                    dir_ / (side + "/copy.cue")};
  };
  const test::ChildRun copied = ThroughSg(copy("sg"));
  ASSERT_EQ(copied.exitStatus, kExitOk) << Printed(copied);
  const test::ChildRun copiedVirtually = ThroughVirtualDrive(copy("virtual"));
  ASSERT_EQ(copiedVirtually.exitStatus, kExitOk) << Printed(copiedVirtually);
  const std::vector<uint8_t> bin = test::ReadFile(dir_ / "sg/copy.bin");
  EXPECT_TRUE(bin == test::ReadFile(dir_ / "virtual/copy.bin")) << "the copied BIN differs";
  EXPECT_TRUE(test::ReadFile(dir_ / "sg/copy.cue") == test::ReadFile(dir_ / "virtual/copy.cue"))
      << "the copied cue sheet differs";
  // And the copy is the layout, not two equal failures: track 1 carries the image's data.
  ASSERT_GE(bin.size(), static_cast<size_t>(kDataSectors) * 2352);
  const std::vector<uint8_t> iso = test::ReadFile(dir_ / "data.iso");
  for (int32_t s = 0; s < kDataSectors; ++s) {
    ASSERT_EQ(std::memcmp(bin.data() + s * 2352u + 16, iso.data() + s * 2048u, 2048), 0)
        << "sector " << s;
  }
}

// What crosses SG_IO only when a drive complains: CHECK CONDITION with its sense data, from a
// drive not ready yet (the program waits) and from failures (the program names the sense).
// Each burn ends as the same burn on --virtual-drive ends, with the same words and disc.
TEST_F(SgEndToEnd, WaitsAndFailuresEndAsOnTheVirtualDrive) {
  struct Case {
    const char* faults;
    const char* method;
    int exitStatus;
  };
  for (const Case& c :
       {Case{"not-ready 3\n", "sao", kExitOk}, Case{"write-error 200\n", "sao", kExitFailed},
        Case{"write-error 200 3/02/00\n", "tao", kExitFailed},
        Case{"fail cue-sheet\n", "sao", kExitFailed},
        Case{"fail close-session\n", "tao", kExitFailed}}) {
    const std::string what = std::string(c.method) + " with " + c.faults;
    for (const char* side : {"sg", "virtual"}) {
      const std::string disc = dir_ / (std::string(side) + "/disc");
      ASSERT_EQ(Run({"vdisc", "blank", disc}, {{"LD_PRELOAD", ""}}).exitStatus, kExitOk);
      test::WriteFile(disc + "/faults.txt",
                      std::vector<uint8_t>(c.faults, c.faults + std::strlen(c.faults)));
    }
    const std::vector<std::string> burn = {"burn",  dir_ / "layout.cue", "--drive",
                                           "00:00", "--method",          c.method};
    const test::ChildRun burned = ThroughSg(burn);
    const test::ChildRun burnedVirtually = ThroughVirtualDrive(burn);
    EXPECT_EQ(burned.exitStatus, c.exitStatus) << what << Printed(burned);
    EXPECT_EQ(burned.exitStatus, burnedVirtually.exitStatus) << what;
    EXPECT_EQ(burned.out, burnedVirtually.out) << what;
    EXPECT_EQ(burned.err, burnedVirtually.err) << what;
    EXPECT_TRUE(test::ReadFile(dir_ / "sg/disc/disc.txt") ==
                test::ReadFile(dir_ / "virtual/disc/disc.txt"))
        << what;
  }
}

INSTANTIATE_TEST_SUITE_P(EachMethod, SgEndToEndBurn, ::testing::Values("dao", "sao", "tao"));

}  // namespace
}  // namespace kl
