// The texts the program gives the desktop outside its windows.
#pragma once

#include <string>
#include <string_view>

namespace kl {

inline constexpr std::string_view kJobCompletedSummary = "Completed";
inline constexpr std::string_view kJobFailedSummary = "Aborted due to error";
inline constexpr std::string_view kJobCancelledSummary = "Cancelled";
// Followed by the job's name.
inline constexpr std::string_view kJobCompletedBody = "Kestralune completed: ";
inline constexpr std::string_view kJobFailedBody = "Kestralune aborted due to error: ";
inline constexpr std::string_view kJobCancelledBody = "Kestralune cancelled: ";

// The question before a mounted disc is unmounted: device and mount point go in.
std::string UnmountQuestion(std::string_view device, std::string_view mountPoint);
// Unmounting failed: device and the reason.
std::string UnmountFailedText(std::string_view device, std::string_view reason);

}  // namespace kl
