// The stream a writer of the printer job appends through. The job driver of a print-data
// plug-in opens the job file once and hands its descriptor down, so that every part of the job
// (header, page records, raster commands, footer) goes into that one file whatever happens to
// the folder's names meanwhile; a writer run on its own (the halftone tool on the command line)
// has only the name of its output file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace hl::pd {

// The descriptor of a job that is not open yet: the writer opens the file by its name.
inline constexpr int kNoJobFile = -1;

// A stream for appending to the job: over a duplicate of `jobFile` when it is open (the
// stream's writes go on at the descriptor's offset, which they move; closing the stream leaves
// `jobFile` open), else over the file `path` opened for appending (created when missing). Both
// are closed to child processes. Null when the descriptor cannot be duplicated or the file not
// opened. The caller closes the stream (fclose).
std::FILE* OpenJobStream(int jobFile, const std::string& path);

// The buffer a job stream is given: the job goes out in many small pieces, and a stream's own
// buffer of a few KiB costs a write call every few KiB.
inline constexpr size_t kJobStreamBufferBytes = size_t{256} << 10;

// Gives `stream`, just opened and not yet written to, a buffer of `bytes` that `buffer` holds
// from then on and that must outlive the stream (close the stream before releasing it). Without
// the memory, or should setvbuf refuse, the stream keeps its own buffer and `buffer` is empty:
// only the number of write calls differs, never the bytes.
void BufferJobStream(std::FILE* stream, std::unique_ptr<char[]>& buffer,
                     size_t bytes = kJobStreamBufferBytes);

} // namespace hl::pd
