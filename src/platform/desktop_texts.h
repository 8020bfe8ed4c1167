// The texts the program gives the desktop outside its windows.
#pragma once

#include <string_view>

namespace kl {

inline constexpr std::string_view kJobCompletedSummary = "Completed";
inline constexpr std::string_view kJobFailedSummary = "Aborted due to error";
inline constexpr std::string_view kJobCancelledSummary = "Cancelled";
// Followed by the job's name.
inline constexpr std::string_view kJobCompletedBody = "Kestralune completed: ";
inline constexpr std::string_view kJobFailedBody = "Kestralune aborted due to error: ";
inline constexpr std::string_view kJobCancelledBody = "Kestralune cancelled: ";

}  // namespace kl
