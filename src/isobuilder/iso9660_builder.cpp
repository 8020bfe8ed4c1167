#include "isobuilder/iso9660_builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>

#include "formats/calculations.h"
#include "isobuilder/fsb_status.h"
#include "isobuilder/iso_names.h"
#include "isobuilder/iso_records.h"
#include "isobuilder/iso_texts.h"
#include "platform/file_io.h"

namespace kl {

namespace {

// File data that the kernel cannot copy by itself goes through one buffer of this size.
constexpr size_t kCopyBufferSize = 1 << 20;
// Directories are gathered into runs of about this size before they are written.
constexpr size_t kDirectoryRunSize = 4 << 20;

// The volume label as the descriptor holds it: at most 32 bytes, never cut inside a UTF-8
// sequence.
std::string VolumeIdentifierOf(const std::string& label) {
  if (label.size() <= 32) return label;
  size_t cut = 32;
  while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
  return label.substr(0, cut);
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

// Directory records of one directory of the primary tree, laid out from `dest`, which holds its
// planned sectors zeroed.
void EncodePrimaryDirectory(uint8_t* dest, const IsoLayout& layout, size_t index,
                            const LocalDateTime& buildTime) {
  const bool extended = layout.trees == IsoTrees::kWithRockRidgeAndJoliet;
  const IsoDirectoryPlan& self = layout.primary.directories[index];
  const IsoDirectoryPlan& parent = layout.primary.directories[self.parent];
  const auto dateOf = [&buildTime](const IsoDirectoryPlan& directory) {
    return directory.node != nullptr ? directory.node->record.RecordingDate : buildTime;
  };
  SystemUse selfEntries;
  SystemUse parentEntries;
  if (extended) {
    selfEntries = index == 0 ? layout.rootSystemUse : DirectorySystemUse(self, dateOf(self));
    parentEntries = DirectorySystemUse(parent, dateOf(parent));
  }
  uint64_t offset = 0;
  offset += EncodeDirectoryRecord(dest + offset, self.extent, self.sectors * kIsoSectorSize,
                                  dateOf(self), kIsoFlagDirectory, kIsoSelfIdentifier, selfEntries);
  offset +=
      EncodeDirectoryRecord(dest + offset, parent.extent, parent.sectors * kIsoSectorSize,
                            dateOf(parent), kIsoFlagDirectory, kIsoParentIdentifier, parentEntries);
  for (const FsNode* child : self.entries) {
    const TDirectoryRecord& record = child->record;
    const std::string_view identifier = PrimaryIdentifier(layout, *child);
    std::span<const uint8_t> entries;
    if (extended) entries = layout.names.at(child).systemUse;
    offset =
        DirectoryRecordOffset(offset, DirectoryRecordLength(identifier.size()) + entries.size());
    const uint32_t length =
        child->IsDirectory() ? record.DataLength * kIsoSectorSize : record.DataLength;
    offset += EncodeDirectoryRecord(dest + offset, record.Extent, length, record.RecordingDate,
                                    record.FileFlags, identifier, entries);
  }
}

// The same directory in the Joliet tree: its own extents for directories, the files' shared.
void EncodeJolietDirectory(uint8_t* dest, const IsoLayout& layout, size_t index,
                           const LocalDateTime& buildTime) {
  const IsoDirectoryPlan& self = layout.joliet.directories[index];
  const IsoDirectoryPlan& parent = layout.joliet.directories[self.parent];
  const auto dateOf = [&buildTime](const IsoDirectoryPlan& directory) {
    return directory.node != nullptr ? directory.node->record.RecordingDate : buildTime;
  };
  uint64_t offset = 0;
  offset += EncodeDirectoryRecord(dest + offset, self.extent, self.sectors * kIsoSectorSize,
                                  dateOf(self), kIsoFlagDirectory, kIsoSelfIdentifier);
  offset += EncodeDirectoryRecord(dest + offset, parent.extent, parent.sectors * kIsoSectorSize,
                                  dateOf(parent), kIsoFlagDirectory, kIsoParentIdentifier);
  for (const FsNode* child : self.entries) {
    const TDirectoryRecord& record = child->record;
    const std::string& identifier = layout.names.at(child).joliet;
    offset = DirectoryRecordOffset(offset, DirectoryRecordLength(identifier.size()));
    uint32_t extent = record.Extent;
    uint32_t length = record.DataLength;
    if (child->IsDirectory()) {
      const IsoDirectoryPlan& directory =
          layout.joliet.directories[layout.directoryIndex.at(child)];
      extent = directory.extent;
      length = directory.sectors * kIsoSectorSize;
    }
    offset += EncodeDirectoryRecord(dest + offset, extent, length, record.RecordingDate,
                                    record.FileFlags, identifier);
  }
}

class ImageWriter {
 public:
  ImageWriter(const FsNodeList& topLevel, const std::string& fileName,
              const std::string& volumeLabel, IsoTrees trees, const LocalDateTime& buildTime,
              IsoBuildReporter& reporter, bool kernelCopy)
      : topLevel_(topLevel),
        fileName_(fileName),
        volumeLabel_(volumeLabel),
        trees_(trees),
        buildTime_(buildTime),
        reporter_(reporter),
        kernelCopy_(kernelCopy) {}
  ImageWriter(const ImageWriter&) = delete;
  ImageWriter& operator=(const ImageWriter&) = delete;

  IsoBuildResult Run();
  // After Run threw (out of memory, say): the image is removed, as after any other failure,
  // so that a half-written one is never left looking complete.
  IsoBuildResult AbandonAfter(const std::exception& error);

 private:
  bool WriteAt(const uint8_t* data, size_t size, uint64_t position);
  bool WriteZeros(uint64_t count, uint64_t position);
  bool WriteDescriptors();
  bool WritePathTables(bool bigEndian);
  bool WritePathTable(const IsoTreePlan& tree, bool bigEndian, bool joliet);
  bool WriteDirectories();
  // Copies exactly the planned length of the file, then the zeros up to its sector's end.
  bool WriteFile(const TDirectoryRecord& record);
  // Copies up to count bytes from source to the image at position through the buffer; returns
  // how many could be read before the file ended, or -1 after logging a failure.
  int64_t CopyThroughBuffer(int source, const TDirectoryRecord& record, uint64_t count,
                            uint64_t position);
  IsoBuildResult Abandon(IsoBuildResult result);
  // Opens the image: a file under a temporary name beside the chosen one, or a device or pipe
  // of that name itself. Returns false after logging why it cannot.
  bool OpenImage();
  // Drops the image: the temporary file goes (the device stays). True when there was a file.
  bool DropImage();
  int ImageFd() const { return replacement_ ? replacement_->Fd() : device_.Fd(); }

  const FsNodeList& topLevel_;
  const std::string& fileName_;
  const std::string& volumeLabel_;
  IsoTrees trees_;
  LocalDateTime buildTime_;
  IsoBuildReporter& reporter_;
  IsoLayout layout_;
  TDirectoryRecord root_;
  // A file image is written under a temporary name and named only once whole: a build cut
  // short never leaves an image that looks complete, and a file of the name stays as it was
  // until the new one takes its place.
  std::unique_ptr<FileReplacement> replacement_;
  UniqueFd device_;
  bool regularFile_ = false;
  bool kernelCopy_;
  uint64_t position_ = 0;
  std::unique_ptr<uint8_t[]> copyBuffer_;
};

bool ImageWriter::WriteAt(const uint8_t* data, size_t size, uint64_t position) {
  if (!kl::WriteAt(ImageFd(), data, size, static_cast<int64_t>(position))) return true;
  reporter_.Log(CannotWriteText(fileName_, ErrorText(errno)));
  return false;
}

bool ImageWriter::WriteZeros(uint64_t count, uint64_t position) {
  static constexpr uint8_t kZeros[kIsoSectorSize] = {};
  if (count <= kIsoSectorSize) return WriteAt(kZeros, count, position);
  if (!copyBuffer_) copyBuffer_ = std::make_unique<uint8_t[]>(kCopyBufferSize);
  std::memset(copyBuffer_.get(), 0, kCopyBufferSize);
  while (count > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, kCopyBufferSize));
    if (!WriteAt(copyBuffer_.get(), chunk, position)) return false;
    count -= chunk;
    position += chunk;
  }
  return true;
}

bool ImageWriter::WriteDescriptors() {
  const bool joliet = trees_ == IsoTrees::kWithRockRidgeAndJoliet;
  const uint32_t terminator = joliet ? 18 : 17;
  std::vector<uint8_t> sectors(static_cast<size_t>(terminator + 1) * kIsoSectorSize);
  const auto sector = [&sectors](uint32_t number) {
    return std::span<uint8_t, kIsoSectorSize>(sectors.data() + number * kIsoSectorSize,
                                              kIsoSectorSize);
  };
  TPrimaryVolumeDescriptor pvd;
  pvd.VolumeIdentifier = VolumeIdentifierOf(volumeLabel_);
  pvd.VolumeSpaceSize = layout_.volumeSpaceSize;
  pvd.PathTableSize = layout_.pathTableSize;
  pvd.TypeLPathTable = layout_.primary.typeLSector;
  pvd.TypeMPathTable = layout_.primary.typeMSector;
  pvd.RootDirectoryRecord = root_;
  pvd.CreationDate = buildTime_;
  pvd.ModificationDate = buildTime_;
  EncodePrimaryVolumeDescriptor(pvd, sector(16));
  if (joliet) {
    const IsoDirectoryPlan& root = layout_.joliet.directories[0];
    pvd.PathTableSize = layout_.joliet.pathTableSize;
    pvd.TypeLPathTable = layout_.joliet.typeLSector;
    pvd.TypeMPathTable = layout_.joliet.typeMSector;
    pvd.RootDirectoryRecord.Extent = root.extent;
    pvd.RootDirectoryRecord.DataLength = root.sectors;
    EncodeJolietVolumeDescriptor(pvd, JolietName(volumeLabel_), sector(17));
  }
  EncodeVolumeDescriptorSetTerminator(sector(terminator));
  if (!WriteAt(sectors.data(), sectors.size(), 0)) return false;
  reporter_.Log(kPvdWrittenText);
  return true;
}

bool ImageWriter::WritePathTable(const IsoTreePlan& tree, bool bigEndian, bool joliet) {
  std::vector<uint8_t> table(static_cast<size_t>(tree.pathTableSectors) * kIsoSectorSize);
  size_t offset = 0;
  for (const size_t index : tree.pathTableOrder) {
    const IsoDirectoryPlan& directory = tree.directories[index];
    std::string_view identifier = kIsoSelfIdentifier;
    if (directory.node != nullptr) {
      identifier = joliet ? std::string_view(layout_.names.at(directory.node).joliet)
                          : PrimaryIdentifier(layout_, *directory.node);
    }
    offset += EncodePathTableRecord(table.data() + offset, bigEndian, directory.extent,
                                    directory.parentNumber, identifier);
  }
  const uint32_t sector = bigEndian ? tree.typeMSector : tree.typeLSector;
  return WriteAt(table.data(), table.size(), uint64_t{sector} * kIsoSectorSize);
}

bool ImageWriter::WritePathTables(bool bigEndian) {
  if (!WritePathTable(layout_.primary, bigEndian, false)) return false;
  if (trees_ == IsoTrees::kWithRockRidgeAndJoliet &&
      !WritePathTable(layout_.joliet, bigEndian, true)) {
    return false;
  }
  reporter_.Log(bigEndian ? kTypeMPathTableWrittenText : kTypeLPathTableWrittenText);
  return true;
}

bool ImageWriter::WriteDirectories() {
  // Directories sit back to back in the order they were planned, so consecutive ones are
  // gathered and written together; a run is written once it has grown large. A primary
  // directory's continuation area follows it.
  std::vector<uint8_t> run;
  uint64_t runStart = uint64_t{layout_.rootExtent} * kIsoSectorSize;
  auto append = [&run](uint32_t sectors) {
    const size_t at = run.size();
    run.resize(at + static_cast<size_t>(sectors) * kIsoSectorSize);
    return run.data() + at;
  };
  auto flush = [&]() {
    if (!WriteAt(run.data(), run.size(), runStart)) return false;
    runStart += run.size();
    run.clear();
    return true;
  };
  const auto& primary = layout_.primary.directories;
  for (size_t i = 0; i < primary.size(); ++i) {
    if (run.size() >= kDirectoryRunSize && !flush()) return false;
    EncodePrimaryDirectory(append(primary[i].sectors), layout_, i, buildTime_);
    run.insert(run.end(), primary[i].continuation.begin(), primary[i].continuation.end());
  }
  const auto& joliet = layout_.joliet.directories;
  for (size_t i = 0; i < joliet.size(); ++i) {
    if (run.size() >= kDirectoryRunSize && !flush()) return false;
    EncodeJolietDirectory(append(joliet[i].sectors), layout_, i, buildTime_);
  }
  if (!flush()) return false;
  reporter_.Log(kFileAllocationTableWrittenText);
  return true;
}

int64_t ImageWriter::CopyThroughBuffer(int source, const TDirectoryRecord& record, uint64_t count,
                                       uint64_t position) {
  if (!copyBuffer_) copyBuffer_ = std::make_unique<uint8_t[]>(kCopyBufferSize);
  uint64_t copied = 0;
  while (copied < count) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(count - copied, kCopyBufferSize));
    const int64_t got = ReadFull(source, copyBuffer_.get(), want);
    if (got < 0) {
      reporter_.Log(CannotReadSourceText(record.SourcePath, ErrorText(errno)));
      return -1;
    }
    if (!WriteAt(copyBuffer_.get(), static_cast<size_t>(got), position + copied)) return -1;
    copied += static_cast<uint64_t>(got);
    if (static_cast<size_t>(got) < want) break;  // the file has ended
  }
  return static_cast<int64_t>(copied);
}

bool ImageWriter::WriteFile(const TDirectoryRecord& record) {
  const int64_t sector = RoundHalfEven(static_cast<int64_t>(position_), kIsoSectorSize);
  if (sector != record.Extent) {
    reporter_.Log(WarningForText(record.SourcePath));
    reporter_.Log(PositionMismatchText(record.Extent, sector, static_cast<int64_t>(position_)));
  }
  const UniqueFd source(open(record.SourcePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.IsOpen()) {
    reporter_.Log(CannotOpenSourceText(record.SourcePath, ErrorText(errno)));
    return false;
  }
  const uint64_t length = record.DataLength;
  uint64_t copied = 0;
  bool failed = false;
  // The kernel copies between the files by itself where it can; where it cannot (or says the
  // file has ended, as some special file systems do early) the buffer takes over.
  while (kernelCopy_ && copied < length) {
    loff_t out = static_cast<loff_t>(position_ + copied);
    const ssize_t n = copy_file_range(source.Fd(), nullptr, ImageFd(), &out,
                                      static_cast<size_t>(length - copied), 0);
    if (n > 0) {
      copied += static_cast<uint64_t>(n);
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF || errno == ETXTBSY || errno == EPERM) {
      if (errno == ENOSYS) kernelCopy_ = false;
      break;
    }
    if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) {
      reporter_.Log(CannotWriteText(fileName_, ErrorText(errno)));
    } else {
      reporter_.Log(CannotReadSourceText(record.SourcePath, ErrorText(errno)));
    }
    failed = true;
    break;
  }
  if (!failed && copied < length) {
    const int64_t more =
        CopyThroughBuffer(source.Fd(), record, length - copied, position_ + copied);
    if (more < 0) {
      failed = true;
    } else {
      copied += static_cast<uint64_t>(more);
    }
  }
  if (failed) return false;
  if (copied < length) {
    reporter_.Log(WarningForText(record.SourcePath));
    reporter_.Log(kFileShrankText);
  }
  const uint64_t end = IsoSectorsFor(length) * kIsoSectorSize;
  // In a regular file that was emptied when it was opened, bytes never written read as zeros,
  // so the rest of the last sector is left as it is (the file's length is set at the end).
  if (!regularFile_ && !WriteZeros(end - copied, position_ + copied)) return false;
  position_ += end;
  return true;
}

bool ImageWriter::OpenImage() {
  struct stat info {};
  if (stat(fileName_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    device_ = UniqueFd(open(fileName_.c_str(), O_WRONLY | O_CLOEXEC));
  } else {
    replacement_ = std::make_unique<FileReplacement>(fileName_);
    if (!replacement_->IsOpen()) replacement_.reset();
  }
  if (!replacement_ && !device_.IsOpen()) {
    reporter_.Log(CannotCreateText(fileName_, ErrorText(errno)));
    return false;
  }
  regularFile_ = fstat(ImageFd(), &info) == 0 && S_ISREG(info.st_mode);
  return true;
}

bool ImageWriter::DropImage() {
  device_.Close();
  if (!replacement_ || replacement_->Placed()) return false;
  replacement_.reset();
  return true;
}

IsoBuildResult ImageWriter::Abandon(IsoBuildResult result) {
  if (result == IsoBuildResult::kCancelled) reporter_.Log(kIsoBuildCancelledText);
  // Only a file is removed: the image may have been written to a device.
  if (DropImage()) reporter_.Log(DeletedText(fileName_));
  return result;
}

IsoBuildResult ImageWriter::AbandonAfter(const std::exception& error) {
  try {
    reporter_.Log(CannotWriteText(fileName_, error.what()));
    return Abandon(IsoBuildResult::kFailed);
  } catch (...) {
    // The reporter failed as well: the image still goes, silently.
    DropImage();
    return IsoBuildResult::kFailed;
  }
}

IsoBuildResult ImageWriter::Run() {
  const std::string refusal = PlanIsoLayout(topLevel_, trees_, buildTime_, layout_);
  if (!refusal.empty()) {
    reporter_.Log(refusal);
    return IsoBuildResult::kFailed;
  }
  root_.Extent = layout_.rootExtent;
  root_.DataLength = layout_.rootSectors;
  root_.RecordingDate = buildTime_;
  root_.FileFlags = kIsoFlagDirectory;

  if (!OpenImage()) return IsoBuildResult::kFailed;

  if (!WriteDescriptors() || !WritePathTables(false) || !WritePathTables(true) ||
      !WriteDirectories()) {
    return Abandon(IsoBuildResult::kFailed);
  }

  position_ = uint64_t{layout_.firstFileSector} * kIsoSectorSize;
  size_t handled = 0;
  int shown = 0;
  for (const auto& level : layout_.levels) {
    for (auto it = level.rbegin(); it != level.rend(); ++it) {
      const FsNode& node = **it;
      if (!node.IsDirectory()) {
        if (reporter_.CancelRequested()) return Abandon(IsoBuildResult::kCancelled);
        if (!WriteFile(node.record)) return Abandon(IsoBuildResult::kFailed);
      }
      const int percent =
          ProgressPercent(static_cast<int64_t>(++handled), static_cast<int64_t>(layout_.nodeCount));
      if (percent != shown) {
        shown = percent;
        reporter_.Progress(percent);
      }
    }
  }
  if (regularFile_ && ftruncate(ImageFd(), static_cast<off_t>(position_)) != 0) {
    reporter_.Log(CannotWriteText(fileName_, ErrorText(errno)));
    return Abandon(IsoBuildResult::kFailed);
  }
  reporter_.Log(kFileAreaWrittenText);

  if (replacement_ ? replacement_->Commit() : device_.Close()) {
    reporter_.Log(CannotWriteText(fileName_, ErrorText(errno)));
    return Abandon(IsoBuildResult::kFailed);
  }
  reporter_.Log(WrittenSuccessfullyText(fileName_));
  return IsoBuildResult::kSucceeded;
}

class StatusReporter : public IsoBuildReporter {
 public:
  StatusReporter(UiThread& ui, FsbStatus& status) : ui_(ui), status_(status) {}

  void Log(std::string_view line) override {
    ui_.RunSync([this, text = std::string(line)] { status_.AddLogLine(text); });
  }
  void Progress(int percent) override {
    ui_.RunSync([this, percent] { status_.SetProgress(percent); });
  }
  bool CancelRequested() override { return status_.CancelRequested(); }

 private:
  UiThread& ui_;
  FsbStatus& status_;
};

}  // namespace

IsoBuildResult WriteIso9660Image(const FsNodeList& topLevel, const std::string& fileName,
                                 const std::string& volumeLabel, IsoTrees trees,
                                 const LocalDateTime& buildTime, IsoBuildReporter& reporter,
                                 bool kernelCopy) {
  ImageWriter writer(topLevel, fileName, volumeLabel, trees, buildTime, reporter, kernelCopy);
  try {
    return writer.Run();
  } catch (const std::exception& error) {
    return writer.AbandonAfter(error);
  }
}

TIso9660Builder::TIso9660Builder(UiThread& ui, FsbStatus& status, std::string fileName,
                                 const FsNodeList& topLevel, std::string volumeLabel,
                                 IsoTrees trees)
    : WorkerThread(ui),
      status_(status),
      fileName_(std::move(fileName)),
      topLevel_(topLevel),
      volumeLabel_(std::move(volumeLabel)),
      trees_(trees) {}

TIso9660Builder::~TIso9660Builder() {
  // Execute must not outlive this object's own members.
  if (Started()) WaitFor();
}

void TIso9660Builder::Execute() {
  StatusReporter reporter(Ui(), status_);
  result_ = WriteIso9660Image(topLevel_, fileName_, volumeLabel_, trees_,
                              LocalDateTime::FromTime(std::time(nullptr)), reporter);
}

void TIso9660Builder::ExecuteFailed(std::string_view what) {
  result_ = IsoBuildResult::kFailed;
  StatusReporter(Ui(), status_).Log(InternalErrorLine(what));
}

}  // namespace kl
