// Ctrl-C that never lands in a thread sending a SCSI command. A signal that arrives while a
// thread waits in SG_IO makes the ioctl restart (with a restarting handler), and the kernel
// then issues the same CDB again while the first one still runs on the drive: a WRITE twice,
// a disc ruined. So SIGINT is blocked in every thread, and one thread of its own, which sends
// no command, takes it.
#pragma once

#include <functional>

namespace kl {

// Blocks SIGINT in the calling thread and starts the thread that takes it. Call it first thing
// in main(), before any other thread exists: a thread inherits the mask of the thread that
// starts it, so every thread after this one has SIGINT blocked too. Each Ctrl-C then calls
// `onInterrupt` on that thread; when it returns false, the program ends the way an unhandled
// Ctrl-C ends it. A later call keeps the thread and replaces the function.
void RouteInterruptsToOwnThread(std::function<bool()> onInterrupt);

}  // namespace kl
