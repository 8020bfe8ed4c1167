// The desktop program's user-interface thread: Qt's GUI thread. RunSync is a blocking queued
// call onto it, Post a queued one. The GUI event loop must still run while workers may call
// RunSync (a worker waits for it).
#pragma once

#include <QObject>

#include "platform/ui_thread.h"

namespace kl {

class QtUiThread : public UiThread {
 public:
  // Constructed on the GUI thread.
  QtUiThread();

  void RunSync(std::function<void()> fn) override;
  void Post(std::function<void()> fn) override;
  bool IsUiThread() const override;

 private:
  // Queued calls are delivered to this object's thread, the GUI thread; destroying it drops the
  // calls still queued.
  QObject context_;
};

}  // namespace kl
