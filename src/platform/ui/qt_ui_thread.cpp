/*
 * Runs functions on the thread that context_ lives in, at once when already there, else as Qt
 * queued calls to it.
 */
#include "platform/ui/qt_ui_thread.h"

#include <QThread>

namespace kl {

QtUiThread::QtUiThread() = default;

void QtUiThread::RunSync(std::function<void()> fn) {
  // A blocking queued call to the caller's own thread would deadlock.
  if (IsUiThread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(
      &context_, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

void QtUiThread::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(&context_, std::move(fn), Qt::QueuedConnection);
}

bool QtUiThread::IsUiThread() const {
  return QThread::currentThread() == context_.thread();
}

}  // namespace kl
