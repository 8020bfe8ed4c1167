/*
 * Forwards drive calls to a transport that can be replaced while the program runs. The forwarding
 * calls hold the lock shared until the inner call returns, so several may run side by side, while
 * Remake takes it alone and thus waits for the longest of them. Between a failed scan and the next
 * Remake there is no transport, and queries answer with zero or an empty value.
 */
#include "scsi/rescannable_transport.h"

#include <mutex>

namespace kl {

RescannableTransport::RescannableTransport(Maker make, std::unique_ptr<ScsiTransport> first)
    : make_(std::move(make)), current_(std::move(first)) {}

void RescannableTransport::Remake() {
  // The old drives let go before the new are found: a drive may be had by one of them only
  // (an emulated drive locks its folder).
  std::unique_lock lock(lock_);
  current_.reset();
  // An empty make_, or one that returns null, leaves current_ null until a later Remake.
  if (make_) current_ = make_();
}

int RescannableTransport::HostAdapterCount() {
  std::shared_lock lock(lock_);
  return current_ ? current_->HostAdapterCount() : 0;
}

void RescannableTransport::Execute(ScsiRequest& request) {
  std::shared_lock lock(lock_);
  if (!current_) {
    // ExecSCSICommand turns this status into kNoDevice, on which SubmitWithAttempts stops at once
    // instead of pausing and asking again.
    request.status = kSrbStatusNoDevice;
    return;
  }
  current_->Execute(request);
}

std::vector<ScsiAddress> RescannableTransport::DeviceAddresses() {
  std::shared_lock lock(lock_);
  return current_ ? current_->DeviceAddresses() : std::vector<ScsiAddress>{};
}

std::unique_ptr<ScsiClaim> RescannableTransport::Claim(uint8_t haId, uint8_t target,
                                                       std::string& failure) {
  std::shared_lock lock(lock_);
  if (!current_) return ScsiTransport::Claim(haId, target, failure);
  return current_->Claim(haId, target, failure);
}

uint32_t RescannableTransport::MaxTransferLength(uint8_t haId, uint8_t target) {
  std::shared_lock lock(lock_);
  return current_ ? current_->MaxTransferLength(haId, target) : 0;
}

std::string RescannableTransport::BlockDevicePath(uint8_t haId, uint8_t target) {
  std::shared_lock lock(lock_);
  return current_ ? current_->BlockDevicePath(haId, target) : std::string();
}

}  // namespace kl
