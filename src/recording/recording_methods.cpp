#include "recording/recording_methods.h"

#include "scsi/drive_pages.h"

namespace kl {

std::vector<TRecordingMethodEntry> RecordingMethods(const TDriveData& drive) {
  std::vector<TRecordingMethodEntry> methods;
  if (drive.CanSAO) methods.push_back({kMethodSAO, kMethodSaoText});
  if (drive.CanDAO) methods.push_back({kMethodDAO, kMethodDaoText});
  if (drive.CanTAO) methods.push_back({kMethodTAO, kMethodTaoText});
  return methods;
}

}  // namespace kl
