#include "foundation/Portability.h"

#include <algorithm>
#include <cstring>
#include <sched.h>
#include <thread>

namespace {

// A missing source is treated as the empty text rather than a crash.
const char* orEmpty(const char* s) {
    return s ? s : "";
}

// Lower case by the C locale's rule, independent of the process locale.
unsigned char foldC(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Appends at most `limit` bytes of src to dst, which holds a terminated string
// within size (size > 0). Keeps the result terminated inside the buffer.
char* appendBounded(char* dst, std::size_t size, const char* src, std::size_t limit) {
    const std::size_t used = strnlen(dst, size);
    if (used == size) {
        return dst; // no terminator inside the buffer: nothing can be appended safely
    }
    const std::size_t room = size - used - 1;
    const std::size_t n = strnlen(src, std::min(limit, room));
    std::memcpy(dst + used, src, n);
    dst[used + n] = '\0';
    return dst;
}

} // namespace

char* _OSstrcpy(char* dst, std::size_t size, const char* src) {
    if (!dst) {
        return dst;
    }
    src = orEmpty(src);
    if (size == 0) {
        return std::strcpy(dst, src);
    }
    const std::size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return dst;
}

char* _OSstrcat(char* dst, std::size_t size, const char* src) {
    if (!dst) {
        return dst;
    }
    src = orEmpty(src);
    if (size == 0) {
        return std::strcat(dst, src);
    }
    return appendBounded(dst, size, src, size);
}

char* _OSstrncpy(char* dst, std::size_t size, const char* src, std::size_t count) {
    if (!dst) {
        return dst;
    }
    return std::strncpy(dst, orEmpty(src), std::min(count, size));
}

char* _OSstrncat(char* dst, std::size_t size, const char* src, std::size_t count) {
    if (!dst || size == 0) {
        return dst;
    }
    return appendBounded(dst, size, orEmpty(src), count);
}

int _OSsprintf(char* buf, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int stored = _OSvsprintf(buf, size, format, args);
    va_end(args);
    return stored;
}

int _OSvsprintf(char* buf, std::size_t size, const char* format, va_list args) {
    if (!buf || size == 0) {
        return 0;
    }
    if (!format) {
        buf[0] = '\0';
        return 0;
    }
    const int wanted = std::vsnprintf(buf, size, format, args);
    if (wanted < 0) {
        // The buffer's contents are unspecified after a formatting error.
        buf[0] = '\0';
        return 0;
    }
    // vsnprintf answers the length the whole text would have had; the callers
    // need what is really in the buffer.
    return static_cast<int>(std::min(static_cast<std::size_t>(wanted), size - 1));
}

char* _OSstrtok(char* text, const char* delimiters, char** state) {
    // A later call with no split under way (the state still empty) has no
    // position to go on from; strtok_r would read through a null pointer.
    if (!state || !delimiters || (!text && !*state)) {
        return nullptr;
    }
    return strtok_r(text, delimiters, state);
}

int _OSstricmp(const char* a, const char* b) {
    return _OSstrnicmp(a, b, static_cast<std::size_t>(-1));
}

int _OSstrnicmp(const char* a, const char* b, std::size_t count) {
    const auto* pa = reinterpret_cast<const unsigned char*>(orEmpty(a));
    const auto* pb = reinterpret_cast<const unsigned char*>(orEmpty(b));
    for (std::size_t i = 0; i < count; ++i) {
        const int ca = foldC(pa[i]);
        const int cb = foldC(pb[i]);
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
    return 0;
}

std::FILE* _OSfopen(std::FILE** place, const char* path, const char* mode) {
    std::FILE* f = (path && mode) ? std::fopen(path, mode) : nullptr;
    if (place) {
        *place = f;
    }
    return f;
}

std::FILE* _OSfreopen(std::FILE** place, const char* path, const char* mode, std::FILE* stream) {
    std::FILE* f = (mode && stream) ? std::freopen(path, mode, stream) : nullptr;
    if (place) {
        *place = f;
    }
    return f;
}

std::tm* _OSlocaltime(std::tm* out, std::time_t seconds) {
    if (!out) {
        return nullptr;
    }
    // localtime_r need not look at TZ again; localtime() does. Do the same so
    // both give the same local time.
    tzset();
    if (!localtime_r(&seconds, out)) {
        *out = std::tm{};
        return nullptr;
    }
    return out;
}

std::tm* _OSgmtime(std::tm* out, std::time_t seconds) {
    if (!out) {
        return nullptr;
    }
    if (!gmtime_r(&seconds, out)) {
        *out = std::tm{};
        return nullptr;
    }
    return out;
}

int hl::UsableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(CPU_COUNT(&set), 1);
    }
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}
