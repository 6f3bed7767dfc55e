#pragma once

#include <QtGlobal>

// Limits the heap memory one thread of this process may take, leaving every other
// thread alone: while a thread is limited, its malloc, calloc and realloc fail (as
// when memory runs out) once they would take it past its room; what it frees gives
// room back. Not available in a build whose sanitizer brings its own allocator.
namespace ThreadMemoryLimit {

// From now on, until liftAll(), the calling thread may take room more bytes.
void limitThisThread(qint64 room);
// True while the calling thread is limited.
bool isThisThreadLimited();
// Ends the limit of every thread.
void liftAll();

} // namespace ThreadMemoryLimit
