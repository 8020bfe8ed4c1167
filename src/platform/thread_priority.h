// Thread priorities of the recording threads, mapped onto per-thread nice values. An ordinary
// user may lower a thread's priority but usually not raise it again, and a recording thread left
// at idle for good would starve the recorder; so a thread is lowered only where it can be raised
// back, and otherwise keeps the priority it has.
#pragma once

namespace kl {

enum class ThreadPriority { kIdle, kLowest, kNormal };

// Sets the calling thread's priority. kNormal is the nice value the process started with.
void SetCurrentThreadPriority(ThreadPriority priority);
// Whether lowering is allowed at all (the thread could return to kNormal afterwards).
bool ThreadPriorityCanReturn();

}  // namespace kl
