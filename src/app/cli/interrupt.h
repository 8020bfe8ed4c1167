// Ctrl-C for kestralune-cli. SIGINT only raises a process-wide flag; the command that runs an
// operation passes the flag on to that operation's cancel, so a cancelled burn winds down the
// way the Cancel button makes it and the program ends with kExitCancelled.
#pragma once

#include <atomic>

namespace kl {

// Takes Ctrl-C on a thread of its own (RouteInterruptsToOwnThread): call it first in main(),
// before any other thread starts, so that no thread that sends SCSI commands is interrupted.
// The first Ctrl-C raises the flag; a second one ends the program at once, for an operation
// that does not stop.
void InstallInterruptHandler();
// The flag the handler sets.
const std::atomic<bool>& InterruptFlag();
// Clears the flag (before a new operation, and in tests).
void ClearInterrupt();

}  // namespace kl
