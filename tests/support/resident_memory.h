#pragma once
// The process's resident memory as Linux counts it (/proc/self/status), for tests that bound
// what an operation takes in.
//
//   ResidentMemory::resetPeak();
//   const qint64 before = ResidentMemory::current();
//   ... the operation ...
//   const qint64 growth = ResidentMemory::peak() - before;
//
// Values in bytes; -1 where the system does not tell.

#include <QtGlobal>

namespace ResidentMemory {
qint64 current();         // VmRSS
qint64 peak();            // VmHWM: the highest VmRSS since the start or the last resetPeak()
bool resetPeak();         // sets the peak to the current size; false when the kernel cannot
// Private_Dirty + Private_Clean (/proc/self/smaps_rollup): the pages no other process shares,
// what this process alone costs the machine.
qint64 privateBytes();
// The memory this process wrote to: its anonymous pages (heap, stacks, large blocks, the
// libraries' relocated and written data) and the engine's memory files. Not the pages of
// mapped files (code, read-only data, fonts), which privateBytes counts while no other process
// maps the same file, and counts dirty while a freshly written file (a library just linked)
// waits for the disk, so that its readings swing with what else runs on the machine (by 18 MB
// on a busy one).
qint64 ownBytes();
} // namespace ResidentMemory
