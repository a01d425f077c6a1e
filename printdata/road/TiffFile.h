// The TIFF helpers every chart reader of the print-data plug-ins shares: a libtiff handle with
// its own message handlers, and the directory question libtiff cannot answer.
#pragma once

#include <cstdint>
#include <string>

typedef struct tiff TIFF; // libtiff's handle

namespace hl::road {

// Opens a libtiff handle whose own message handlers drop every warning and error, so that a
// plug-in reading a chart prints nothing into the host's log: null when it does not open. The
// process-wide handlers are neither called nor changed, so other users of libtiff in the
// process keep theirs.
TIFF* OpenTiffQuietly(const std::string& path, const char* mode);
// The same with libtiff's errors printed to standard error as "module: text" (warnings
// dropped): the halftone tool's own TIFF outputs, whose failures the tool reports there.
TIFF* OpenTiffPrintingErrors(const std::string& path, const char* mode);

// Whether the current directory of a file open for reading holds an entry for `tag`, read from
// the file's own directory. libtiff keeps the two resolutions (282, 283) under one mark and
// answers the missing one as 0, so only the directory tells a missing resolution from a 0. False
// when the directory cannot be read.
bool DirectoryHasTag(TIFF* tiff, uint16_t tag);

} // namespace hl::road
