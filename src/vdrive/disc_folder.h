// The folder that holds an emulated disc (layout in README.md): the description of the disc,
// the sector store, and the rule that makes a crash harmless — sectors are written into the
// store first and count only once a new description naming them has replaced the old one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/file_io.h"
#include "vdrive/disc_state.h"

namespace kl::vdrive {

inline constexpr std::string_view kDiscFileName = "disc.txt";
inline constexpr std::string_view kSectorFileName = "sectors.bin";
// The store of a disc being pressed; never read, and replaced by the next press.
inline constexpr std::string_view kStagingFileName = "sectors.new";
inline constexpr std::string_view kFaultFileName = "faults.txt";
// Held (flock) by the program that has claimed the drive for a burn or a copy.
inline constexpr std::string_view kClaimFileName = "claim.lock";
// Made by a drive paused in a WRITE (the pause-write fault); taking it away lets it go on.
inline constexpr std::string_view kPauseFileName = "paused";
// The commands the drives have been sent, when the faults file asks for it.
inline constexpr std::string_view kCommandLogFileName = "commands.log";

// How a DiscFolder holds its folder. A drive shares it with the drives of other programs on the
// same folder, as the programs of one machine share one physical drive (which of them may
// record is the claim's business); replacing the disc needs it alone.
enum class FolderHold : uint8_t { kAlone, kShared };

std::string FolderInUseText(const std::filesystem::path& dir);
std::string NotADiscFolderText(const std::filesystem::path& dir);
std::string DamagedDiscText(const std::filesystem::path& dir, const std::string& why);
std::string FolderErrorText(const std::filesystem::path& dir, const std::string& why);

class DiscFolder {
 public:
  // Opens the disc in dir and holds the folder until it is destroyed: alone (another DiscFolder
  // on it, in this process or another, is refused), or shared with other shared holders. With
  // createBlank, a missing or empty folder first gets a blank CD-R of that many minutes (74 or 80).
  // With forReplacing the disc is about to be replaced: a damaged description is no
  // obstacle then (it reads as a blank disc). Returns null with error set on failure.
  static std::unique_ptr<DiscFolder> Open(const std::filesystem::path& dir, int createBlank,
                                          std::string& error, bool forReplacing = false,
                                          FolderHold hold = FolderHold::kAlone);
  ~DiscFolder();
  DiscFolder(const DiscFolder&) = delete;
  DiscFolder& operator=(const DiscFolder&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  const DiscState& State() const { return state_; }
  // Reads the description again when a drive of another program has replaced it since it was
  // last read or written here; one that cannot be read leaves the state as it was.
  void Refresh();

  // count slots of kSlotSize bytes from lba on. Written slots count only after Commit.
  // Both return true on failure.
  [[nodiscard]] bool WriteSlots(int32_t lba, const uint8_t* slots, int32_t count);
  // Slots never written read as zeros.
  [[nodiscard]] bool ReadSlots(int32_t lba, uint8_t* slots, int32_t count) const;

  // Makes every slot written so far durable, then replaces the description by state. When it
  // fails the old state stays in force. Returns true on failure.
  [[nodiscard]] bool Commit(const DiscState& state, std::string& error);
  // Takes the disc out: a blank CD-R description and an empty store, in that order, so that no
  // sector of the old disc survives and a crash half-way leaves one disc or the other, never a
  // mix.
  bool Clear(std::string& error);
  // Clear, then commit state (a disc without sectors: a blank one).
  bool Replace(const DiscState& state, std::string& error);

  // Putting in a whole new disc. Its sectors go into an empty staging store beside the real one
  // (StageSlots, like WriteSlots), and the disc in the folder stays as it is until
  // CommitStaged, once every sector is there, makes the staging store the store and state the
  // description. A failure before that switch, or the end of this object, removes the staging
  // store and leaves the old disc as it was. All return true on failure.
  [[nodiscard]] bool StartStaging(std::string& error);
  bool StageSlots(int32_t lba, const uint8_t* slots, int32_t count);
  [[nodiscard]] bool CommitStaged(const DiscState& state, std::string& error);

 private:
  DiscFolder() = default;
  bool WriteDescription(const DiscState& state, std::string& error);
  void DropStaging();
  // Which file the description was when it was last read or written here: every replacement
  // is a new file (a rename), so another inode or time means another program's drive wrote it
  // (the time too, since a file system may give a freed inode number to a later file).
  struct DescriptionStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modifiedNs = 0;
    friend bool operator==(const DescriptionStamp&, const DescriptionStamp&) = default;
  };
  DescriptionStamp CurrentStamp() const;

  std::filesystem::path dir_;
  UniqueFd dirFd_;  // holds the lock, so it goes last
  UniqueFd storeFd_;
  UniqueFd stagingFd_;
  DiscState state_;
  DescriptionStamp stamp_;
};

}  // namespace kl::vdrive
