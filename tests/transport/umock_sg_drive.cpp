/*
 * Plays a CD recorder to another program: a umockdev testbed shows it a sysfs and two device
 * nodes, and the ioctls on them are answered here. The constructor loads the sysfs text and
 * connects one handler to both nodes. From then on an ioctl goes through OnIoctl and Serve, and
 * SG_IO on to ServeSgIo, which copies the request out of the client's memory, runs it on the
 * emulated drive and writes the outcome back. Insert and Remove change that drive from the test's
 * side, under the mutex the handler takes too. Failure must be read after construction, since the
 * constructor reports errors only there.
 */
#include "transport/umock_sg_drive.h"

#include <scsi/sg.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "vdrive/emulated_drive.h"

namespace kl::test {
namespace {

// What the kernel's sg driver answers to SG_GET_VERSION_NUM (3.5.36).
constexpr int kSgVersion = 30536;
// Its reserved buffer before a program raises it.
constexpr int kSgDefaultReserved = 32768;
constexpr uint8_t kCheckCondition = 0x02;
// Outcomes beside the SCSI status: the first two go into host_status, for no drive and for a
// command that failed without CHECK CONDITION; kDriverSense goes into driver_status when sense
// data was written.
constexpr unsigned short kDidNoConnect = 0x01;
constexpr unsigned short kDidError = 0x07;
constexpr unsigned short kDriverSense = 0x08;
constexpr size_t kFixedSenseLength = 18;

// The device, its generic node and its block node, as umockdev-record writes them. The links
// named `device` are what the scan follows from a node to its H:C:T:L folder.
std::string SysfsText(const SgQueueLimits& limits) {
  const std::string device = "/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
  // A blank line ends each device's record. The links count from the node's own folder: from
  // 0:0:0:0/scsi_generic/sg0 three steps up is target0:0:0, and 0:0:0:0 below it is the device
  // again. Vendor, model and revision are padded to 8, 16 and 4 characters, the widths of the SCSI
  // INQUIRY fields.
  return "P: " + device + "/scsi_generic/sg0\nN: sg0=00\nE: SUBSYSTEM=scsi_generic\n" +
         "E: DEVNAME=/dev/sg0\nA: dev=21:0\nL: device=../../../0:0:0:0\n\n" +  //
         "P: " + device + "/block/sr0\nN: sr0=00\nE: SUBSYSTEM=block\nE: DEVTYPE=disk\n" +
         "E: DEVNAME=/dev/sr0\nA: dev=11:0\nA: removable=1\n" +
         "A: queue/max_sectors_kb=" + std::to_string(limits.maxSectorsKb) + "\n" +
         "A: queue/max_hw_sectors_kb=" + std::to_string(limits.maxHwSectorsKb) + "\n" +
         "L: device=../../../0:0:0:0\n\n" +  //
         "P: " + device + "\nE: SUBSYSTEM=scsi\nE: DEVTYPE=scsi_device\nA: type=5\n" +
         "A: vendor=KESTRAL \nA: model=Virtual CD-R    \nA: rev=1.00\nA: scsi_level=6\n\n";
}

// A block of the client's memory, read into this process; written back when it changed and the
// ioctl completes.
struct DataRef {
  // Owned reference; null when the memory could not be resolved or the command moves no data.
  UMockdevIoctlData* data = nullptr;
  explicit DataRef(UMockdevIoctlData* resolved) : data(resolved) {}
  ~DataRef() {
    if (data != nullptr) g_object_unref(data);
  }
  // A copy would release the same reference twice.
  DataRef(const DataRef&) = delete;
  DataRef& operator=(const DataRef&) = delete;
};

// Follows the pointer stored at `offset` in `parent` to `length` bytes of the client's memory.
// Gives null on failure; the reason is dropped because callers answer EFAULT whatever it was. The
// caller owns the result, hence the DataRef around each call.
UMockdevIoctlData* Resolve(UMockdevIoctlData* parent, size_t offset, size_t length) {
  GError* error = nullptr;
  UMockdevIoctlData* data = umockdev_ioctl_data_resolve(parent, offset, length, &error);
  if (error != nullptr) g_error_free(error);
  return data;
}

}  // namespace

struct UmockSgDrive::Bed {
  UMockdevTestbed* testbed = nullptr;
  UMockdevIoctlBase* handler = nullptr;
  std::string failure;
  // Largest transfer one SG_IO may ask for; a longer one fails with EINVAL.
  uint32_t maxHwBytes = 0;
  // Ceiling of the reserved buffer: the smaller of the two queue limits.
  uint32_t maxBytes = 0;

  // Shared with the umockdev thread that calls OnIoctl.
  std::mutex mutex;
  // Null while no drive is inserted; commands then end with kDidNoConnect.
  std::unique_ptr<vdrive::EmulatedDrive> drive;
  // One value for both nodes; Insert and Remove leave it as it is.
  int reservedSize = kSgDefaultReserved;

  // TRUE tells umockdev that the ioctl is taken care of, so each path through Serve must complete
  // the client, or the program stays blocked in its call.
  static gboolean OnIoctl(UMockdevIoctlBase* /*handler*/, UMockdevIoctlClient* client,
                          gpointer self) {
    static_cast<Bed*>(self)->Serve(client);
    return TRUE;
  }

  void Serve(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // Only SG_GET_SCSI_ID depends on the node: on /dev/sr0 it falls through to ENOTTY.
    const bool generic = std::string(umockdev_ioctl_client_get_devnode(client)) == "/dev/sg0";
    switch (request) {
      case SG_IO:
        // Called without the mutex, which ServeSgIo locks itself and which is not recursive.
        ServeSgIo(client, arg);
        return;
      case SG_GET_VERSION_NUM:
        ReplyInt(client, arg, kSgVersion);
        return;
      case SG_GET_RESERVED_SIZE: {
        std::lock_guard lock(mutex);
        ReplyInt(client, arg, reservedSize);
        return;
      }
      case SG_SET_RESERVED_SIZE: {
        DataRef value(Resolve(arg, 0, sizeof(int)));
        if (value.data == nullptr) return umockdev_ioctl_client_complete(client, -1, EFAULT);
        int size = 0;
        std::memcpy(&size, value.data->data, sizeof size);
        if (size < 0) return umockdev_ioctl_client_complete(client, -1, EINVAL);
        {
          // The driver keeps no more than the queue moves in one command.
          std::lock_guard lock(mutex);
          // With a maxBytes of 131072, a request for 1048576 is kept as 131072, and that is what
          // SG_GET_RESERVED_SIZE reports next.
          reservedSize = std::min(size, static_cast<int>(maxBytes));
        }
        return umockdev_ioctl_client_complete(client, 0, 0);
      }
      case SG_GET_SCSI_ID:
        if (generic) {
          DataRef value(Resolve(arg, 0, sizeof(sg_scsi_id)));
          if (value.data == nullptr) return umockdev_ioctl_client_complete(client, -1, EFAULT);
          // The zeroed host, channel, target and lun agree with the 0:0:0:0 folder in SysfsText,
          // and type 5 (CD-ROM) with its type attribute.
          sg_scsi_id id{};
          id.scsi_type = 5;
          id.h_cmd_per_lun = 1;
          id.d_queue_depth = 1;
          std::memcpy(value.data->data, &id, sizeof id);
          return umockdev_ioctl_client_complete(client, 0, 0);
        }
        break;
      default:
        break;
    }
    umockdev_ioctl_client_complete(client, -1, ENOTTY);
  }

  static void ReplyInt(UMockdevIoctlClient* client, UMockdevIoctlData* arg, int value) {
    DataRef out(Resolve(arg, 0, sizeof(int)));
    if (out.data == nullptr) return umockdev_ioctl_client_complete(client, -1, EFAULT);
    std::memcpy(out.data->data, &value, sizeof value);
    umockdev_ioctl_client_complete(client, 0, 0);
  }

  // SG_IO as the sg driver answers it: the request checked as the kernel checks it (a failed
  // check fails the ioctl), then the command passed to the device and its status, sense data
  // and residue written into the caller's header.
  void ServeSgIo(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    const auto began = std::chrono::steady_clock::now();
    DataRef headerData(Resolve(arg, 0, sizeof(sg_io_hdr_t)));
    if (headerData.data == nullptr) return umockdev_ioctl_client_complete(client, -1, EFAULT);
    // Work goes on in a local copy, put back only at the end, so a request refused with an errno
    // leaves the caller's header unchanged.
    sg_io_hdr_t header;
    std::memcpy(&header, headerData.data->data, sizeof header);
    if (header.interface_id != 'S') return umockdev_ioctl_client_complete(client, -1, ENOSYS);
    // The program never sends scatter/gather lists; this emulation does not take them.
    if (header.iovec_count != 0) return umockdev_ioctl_client_complete(client, -1, EINVAL);
    // The upper bound also limits the copy into request.cdb below.
    if (header.cmd_len < 6 || header.cmd_len > 16 || header.cmdp == nullptr) {
      return umockdev_ioctl_client_complete(client, -1, EMSGSIZE);
    }
    // A direction with length 0 counts as no data, and its dxferp may then be null.
    const bool moves = header.dxfer_direction != SG_DXFER_NONE && header.dxfer_len != 0;
    // The block layer maps no more than the hardware's limit into one request.
    if (moves && (header.dxfer_len > maxHwBytes || header.dxferp == nullptr)) {
      return umockdev_ioctl_client_complete(client, -1, EINVAL);
    }

    // The offset is that of the pointer field in the header; Resolve reads the address there and
    // fetches what it points to.
    DataRef cdb(Resolve(headerData.data, offsetof(sg_io_hdr_t, cmdp), header.cmd_len));
    DataRef payload(moves
                        ? Resolve(headerData.data, offsetof(sg_io_hdr_t, dxferp), header.dxfer_len)
                        : nullptr);
    if (cdb.data == nullptr || (moves && payload.data == nullptr)) {
      return umockdev_ioctl_client_complete(client, -1, EFAULT);
    }

    ScsiRequest request;
    request.cdbLength = header.cmd_len;
    std::memcpy(request.cdb.data(), cdb.data->data, header.cmd_len);
    if (moves) {
      // Any direction other than SG_DXFER_TO_DEV is treated as a read.
      request.direction = header.dxfer_direction == SG_DXFER_TO_DEV ? DataDirection::kToDevice
                                                                    : DataDirection::kFromDevice;
      // The drive works directly on this process's copy of the client's buffer, so payload must
      // outlive Execute.
      request.buffer = payload.data->data;
      request.bufferLength = header.dxfer_len;
    }
    request.timeoutMs = header.timeout;
    bool present = false;
    {
      // Held for the whole command, so that Remove cannot destroy the drive while it executes.
      std::lock_guard lock(mutex);
      if (drive) {
        present = true;
        drive->Execute(request);
      }
    }

    header.status = present ? request.scsiStatus : 0;
    // The status without its lowest bit: CHECK CONDITION, 0x02, becomes 0x01.
    header.masked_status = static_cast<unsigned char>((header.status >> 1) & 0x7F);
    header.msg_status = 0;
    header.host_status = 0;
    header.driver_status = 0;
    header.sb_len_wr = 0;
    // What was asked for but not moved: 252 bytes asked and 36 transferred leave 216.
    header.resid = moves ? static_cast<int>(header.dxfer_len - request.transferred) : 0;
    if (!present) {
      // The ioctl itself still succeeds; the missing drive shows only in the header, with the
      // whole length as residue.
      header.host_status = kDidNoConnect;
      header.resid = static_cast<int>(header.dxfer_len);
    } else if (request.status != kSrbStatusComplete && request.scsiStatus != kCheckCondition) {
      header.host_status = kDidError;
    } else if (request.scsiStatus == kCheckCondition && header.mx_sb_len > 0 &&
               header.sbp != nullptr) {
      // A caller's buffer of 64 bytes gets 18, one of 8 gets the first 8.
      const size_t length = std::min<size_t>(header.mx_sb_len, kFixedSenseLength);
      DataRef sense(Resolve(headerData.data, offsetof(sg_io_hdr_t, sbp), length));
      if (sense.data == nullptr) return umockdev_ioctl_client_complete(client, -1, EFAULT);
      // Zeros fill what the drive's sense data leaves of the 18 bytes; request.sense must not be
      // larger than this array.
      uint8_t fixed[kFixedSenseLength] = {};
      std::memcpy(fixed, request.sense.data(), request.sense.size());
      std::memcpy(sense.data->data, fixed, length);
      header.sb_len_wr = static_cast<unsigned char>(length);
      header.driver_status = kDriverSense;
    }
    const bool failed =
        header.masked_status != 0 || header.host_status != 0 || header.driver_status != 0;
    // A CHECK CONDITION without room for sense data is flagged too, through masked_status.
    header.info = failed ? SG_INFO_CHECK : SG_INFO_OK;
    header.duration =
        static_cast<unsigned int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - began)
                                      .count());
    // Must precede completion, which sends the changed blocks back and lets the program go on.
    std::memcpy(headerData.data->data, &header, sizeof header);
    umockdev_ioctl_client_complete(client, 0, 0);
  }
};

UmockSgDrive::UmockSgDrive(const SgQueueLimits& limits) : bed_(std::make_unique<Bed>()) {
  // Limits of 128 and 512 KiB give a maxBytes of 131072 and a maxHwBytes of 524288.
  bed_->maxBytes = std::min(limits.maxSectorsKb, limits.maxHwSectorsKb) * 1024;
  bed_->maxHwBytes = limits.maxHwSectorsKb * 1024;
  bed_->testbed = umockdev_testbed_new();
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(bed_->testbed, SysfsText(limits).c_str(), &error)) {
    bed_->failure = std::string("the devices were refused: ") + error->message;
    g_error_free(error);
    return;
  }
  bed_->handler = umockdev_ioctl_base_new();
  // The handler keeps a plain pointer to the Bed, which therefore has to outlive the attached
  // nodes.
  g_signal_connect(bed_->handler, "handle-ioctl", G_CALLBACK(&Bed::OnIoctl), bed_.get());
  for (const char* node : {"/dev/sg0", "/dev/sr0"}) {
    if (!umockdev_testbed_attach_ioctl(bed_->testbed, node, bed_->handler, &error)) {
      bed_->failure = std::string("no ioctl handler on ") + node + ": " + error->message;
      g_error_free(error);
      return;
    }
  }
}

// Detaches the nodes first, so that no new ioctl reaches the Bed while it is taken apart. Errors
// are ignored and null members skipped, because the constructor may have stopped before attaching
// anything.
UmockSgDrive::~UmockSgDrive() {
  if (bed_->testbed != nullptr) {
    for (const char* node : {"/dev/sg0", "/dev/sr0"}) {
      umockdev_testbed_detach_ioctl(bed_->testbed, node, nullptr);
    }
  }
  if (bed_->handler != nullptr) g_object_unref(bed_->handler);
  if (bed_->testbed != nullptr) g_object_unref(bed_->testbed);
  Remove();
}

// Empty when construction went through.
const std::string& UmockSgDrive::Failure() const {
  return bed_->failure;
}

// Returns true on failure, with the reason in `error`. The old drive goes before the folder is
// opened, so the same folder can be put in again; after a failure no drive is present.
bool UmockSgDrive::Insert(const std::filesystem::path& dir, std::string& error) {
  Remove();
  std::unique_ptr<vdrive::EmulatedDrive> drive = vdrive::EmulatedDrive::Open(dir, error);
  if (!drive) return true;
  std::lock_guard lock(bed_->mutex);
  bed_->drive = std::move(drive);
  return false;
}

void UmockSgDrive::Remove() {
  // Declared before the lock and so destroyed after it: the drive is torn down with the mutex
  // already free. With no drive inserted this does nothing.
  std::unique_ptr<vdrive::EmulatedDrive> gone;
  std::lock_guard lock(bed_->mutex);
  gone = std::move(bed_->drive);
}

}  // namespace kl::test
