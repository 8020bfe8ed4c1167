/*
 * Looks up a method's text in one constant table and turns a drive's capability flags into a list
 * of methods.
 */
#include "recording/recording_methods.h"

#include "formats/enum_texts.h"

namespace kl {
namespace {

constexpr EnumTexts<RecordingMethod, 3> kMethodTexts = {
    {{RecordingMethod::kSessionAtOnce, kMethodSaoText},
     {RecordingMethod::kDiscAtOnce, kMethodDaoText},
     {RecordingMethod::kTrackAtOnce, kMethodTaoText}}};

}  // namespace

std::string_view RecordingMethodText(RecordingMethod method) {
  return EnumText(kMethodTexts, method);
}

std::vector<RecordingMethod> RecordingMethods(const TDriveData& drive) {
  std::vector<RecordingMethod> methods;
  // The order of these tests is the order of the list; a drive with no flag set gives an empty
  // one.
  if (drive.CanSAO) methods.push_back(RecordingMethod::kSessionAtOnce);
  if (drive.CanDAO) methods.push_back(RecordingMethod::kDiscAtOnce);
  if (drive.CanTAO) methods.push_back(RecordingMethod::kTrackAtOnce);
  return methods;
}

}  // namespace kl
