// The stream a writer of the printer job appends through. The job driver of a print-data
// plug-in opens the job file once and hands its descriptor down, so that every part of the job
// (header, page records, raster commands, footer) goes into that one file whatever happens to
// the folder's names meanwhile; a writer run on its own (the halftone tool on the command line)
// has only the name of its output file.
#pragma once

#include <cstdio>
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

} // namespace hl::pd
