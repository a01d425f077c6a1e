// Handing memory that one thread has finished reading back to the thread that writes it next.
//
// A store to a line that another core still holds in its cache waits for that copy to be
// invalidated, one line at a time: a buffer that one core writes and another reads before it is
// written again costs its writer that wait on every line, unless the reader has written the
// lines back to memory after its read.
#pragma once

#include <cstddef>

namespace hl::pd {

// Writes the cache lines of [data, data + bytes) back to memory and drops them from every
// core's cache, without ordering the flushes against other memory accesses. The bytes stay as
// they are; a processor without the weakly ordered flush (x86-64 CLFLUSHOPT) is left alone.
void ReleaseCacheLines(const void* data, size_t bytes);

} // namespace hl::pd
