// Bounded string and formatted-print functions, file and time wrappers with
// one signature everywhere. The application, the print-data, instrument and
// printer-engine plug-ins and the uninstaller tools all build with these, so
// their contracts are fixed:
//
// - Strings are byte strings ending in a zero byte.
// - Every size is the full size of the destination buffer in bytes, the
//   terminator included; no function writes beyond it.
// - `_OSstrcpy` and `_OSstrcat` also take the size 0, meaning "size not
//   given": the source is then copied or appended whole and the caller
//   guarantees the room. No other function treats 0 that way; for them a
//   size of 0 is a buffer with no room at all.
//
// All of them may run on any thread; none keeps state of its own.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <ctime>

// Copies src and a terminator into dst. With a size other than 0 a longer
// source is cut so that the result still ends in a terminator inside the
// buffer. Answers dst.
char* _OSstrcpy(char* dst, std::size_t size, const char* src);

// Appends src to the string in dst, cut like _OSstrcpy when a size is given.
// When dst holds no terminator within size, nothing is appended. Answers dst.
char* _OSstrcat(char* dst, std::size_t size, const char* src);

// Copies at most min(count, size) bytes of src. When src is shorter, the rest
// of those bytes are set to zero; when it is as long or longer, no terminator
// is added (like strncpy). Answers dst.
char* _OSstrncpy(char* dst, std::size_t size, const char* src, std::size_t count);

// Appends at most count bytes of src and a terminator, cut so that the whole
// string stays inside the buffer. When dst holds no terminator within size,
// nothing is appended. Answers dst.
char* _OSstrncat(char* dst, std::size_t size, const char* src, std::size_t count);

// Formats into buf (standard printf formats), cut to size with a terminator.
// Answers the number of characters stored, terminator not counted; so the
// answer is always at most size - 1 (0 when size is 0), and it is safe to
// advance a write position by it. On a formatting error (an invalid wide
// character, say) the buffer holds the empty text and the answer is 0.
int _OSsprintf(char* buf, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The same with a prepared list of values.
int _OSvsprintf(char* buf, std::size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Re-entrant splitting into tokens: the first call passes the text, later
// calls pass nullptr and the same state. The position lives only in *state.
// A call with nullptr before any split was started (*state null) answers
// nullptr.
char* _OSstrtok(char* text, const char* delimiters, char** state);

// Compares two texts with every character in lower case by the C locale's
// rule (only A-Z fold), whatever the process locale. Answers a negative
// number, 0 or a positive number like strcmp.
int _OSstricmp(const char* a, const char* b);

// The same over at most count characters.
int _OSstrnicmp(const char* a, const char* b, std::size_t count);

// Opens the file with the standard modes. Stores the handle, or nullptr on
// failure, in *place (when place is given) and answers it too.
std::FILE* _OSfopen(std::FILE** place, const char* path, const char* mode);

// Reopens stream on path with mode; stores and answers the handle like
// _OSfopen. As with freopen, the original stream is closed even on failure.
std::FILE* _OSfreopen(std::FILE** place, const char* path, const char* mode, std::FILE* stream);

// Fills the caller's record with the local time of the moment (all fields,
// the daylight flag, the offset from UTC and the zone name included), by the
// current TZ setting as localtime() would read it. No shared buffer is handed
// out. Answers out, or nullptr (with *out zeroed) when the moment cannot be
// represented.
std::tm* _OSlocaltime(std::tm* out, std::time_t seconds);

// The same in UTC.
std::tm* _OSgmtime(std::tm* out, std::time_t seconds);

namespace hl {

// Processors this thread may run on: its affinity set (which taskset and container cpusets
// narrow), or every online processor where that cannot be told. At least 1.
int UsableProcessors();

} // namespace hl
