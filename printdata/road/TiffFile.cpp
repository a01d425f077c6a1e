#include "road/TiffFile.h"

#include "foundation/ByteOrder.h"
#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <span>
#include <system_error>
#include <tiffio.h>
#include <vector>

namespace hl::road {

namespace {

int DropMessage(TIFF*, void*, const char*, const char*, va_list) {
    return 1; // handled: libtiff calls no process-wide handler after it
}

int PrintError(TIFF*, void*, const char* module, const char* fmt, va_list ap) {
    if (module != nullptr) {
        std::fprintf(stderr, "%s: ", module);
    }
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
    return 1;
}

TIFF* OpenWithHandlers(const std::string& path, const char* mode, TIFFErrorHandlerExtR error) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        return nullptr;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, error, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &DropMessage, nullptr);
    TIFF* tiff = nullptr;
    if (mode[0] == 'r') {
        // A chart named by a job record: opened without blocking, and only a regular file, so that a
        // pipe put under its name after the job's checks never holds the job.
        std::error_code ec;
        UniqueFd fd = OpenRegularFile(path, ec);
        if (!fd && error == &PrintError) {
            std::fprintf(stderr, "%s: Cannot open: %s\n", path.c_str(), ec.message().c_str());
        }
        if (fd) {
            tiff = TIFFFdOpenExt(fd.get(), path.c_str(), mode, options);
            if (tiff != nullptr) {
                (void)fd.release(); // TIFFClose closes it
            }
        }
    } else {
        tiff = TIFFOpenExt(path.c_str(), mode, options);
    }
    TIFFOpenOptionsFree(options);
    return tiff;
}

} // namespace

TIFF* OpenTiffQuietly(const std::string& path, const char* mode) {
    return OpenWithHandlers(path, mode, &DropMessage);
}

TIFF* OpenTiffPrintingErrors(const std::string& path, const char* mode) {
    return OpenWithHandlers(path, mode, &PrintError);
}

bool DirectoryHasTag(TIFF* tiff, uint16_t tag) {
    const int fd = tiff != nullptr ? TIFFFileno(tiff) : -1;
    if (fd < 0) {
        return false;
    }
    const bool bigEndian = TIFFIsBigEndian(tiff) != 0;
    // Classic TIFF: a 2-byte count and 12-byte entries; BigTIFF: an 8-byte count and 20-byte
    // entries. The tag is the first 2 bytes of an entry.
    const bool bigTiff = TIFFIsBigTIFF(tiff) != 0;
    const uint64_t directory = TIFFCurrentDirOffset(tiff);
    const size_t countBytes = bigTiff ? 8 : 2;
    const size_t entryBytes = bigTiff ? 20 : 12;
    uint8_t count[8];
    if (ReadAllAt(fd, std::span(count, countBytes), directory)) {
        return false;
    }
    uint64_t entries = 0;
    for (size_t i = 0; i < countBytes; ++i) {
        entries |= uint64_t{count[bigEndian ? countBytes - 1 - i : i]} << (8 * i);
    }
    // libtiff read this directory already; more entries than 16 bits count are not looked at.
    entries = std::min<uint64_t>(entries, 0xFFFF);
    std::vector<uint8_t> list(static_cast<size_t>(entries) * entryBytes);
    if (ReadAllAt(fd, list, directory + countBytes)) {
        return false;
    }
    for (size_t at = 0; at < list.size(); at += entryBytes) {
        const uint8_t* p = list.data() + at;
        if ((bigEndian ? LoadBE16(p) : LoadLE16(p)) == tag) {
            return true;
        }
    }
    return false;
}

} // namespace hl::road
