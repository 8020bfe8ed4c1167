#include "status/row_chain.h"

#include <utility>

namespace kl {

RowChain::~RowChain() {
  *alive_ = false;
  worker_.reset();
}

void RowChain::Start(std::vector<bool> selected, WorkerFactory makeWorker,
                     std::function<bool()> cancelRequested, std::function<void()> finish) {
  if (running_) return;
  selected_ = std::move(selected);
  makeWorker_ = std::move(makeWorker);
  cancelRequested_ = std::move(cancelRequested);
  finish_ = std::move(finish);
  running_ = true;
  index_ = 0;
  SkipUnselected();
  // Nothing selected: the operation ends at once rather than leaving its window without an OK.
  if (!StartNext()) Finish();
}

void RowChain::SkipUnselected() {
  while (index_ < selected_.size() && !selected_[index_]) ++index_;
}

bool RowChain::StartNext() {
  if (index_ >= selected_.size()) return false;
  worker_ = makeWorker_(index_);
  std::weak_ptr<bool> alive = alive_;
  worker_->SetOnTerminate([this, alive] {
    if (auto living = alive.lock(); living && *living) WorkerEnded();
  });
  ++index_;
  worker_->Start();
  return true;
}

void RowChain::WorkerEnded() {
  worker_.reset();
  SkipUnselected();
  if (index_ < selected_.size() && !cancelRequested_()) {
    StartNext();
    return;
  }
  Finish();
}

void RowChain::Finish() {
  running_ = false;
  // Called last: the finish step may start the next walk, or end the chain's owner.
  auto finish = std::move(finish_);
  finish();
}

}  // namespace kl
