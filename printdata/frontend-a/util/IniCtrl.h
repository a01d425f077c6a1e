// The settings-file reader and small string, number and folder helpers of front end A.
//
// CIniFile looks a key up in a settings file, in a section (GetValueEx) or anywhere (GetValue);
// CIniCtrl wraps it, owns every value it hands out and splits number lists. Both read with the
// line-by-line grammar of foundation/IniText.h ("Settings files read line by line": sections on
// lines of their own, keys in the first column directly followed by "=", LF or CR LF line ends,
// lines read in pieces of 1,023 bytes); values, number lists and paths are cut to 1023
// characters.
//
// Nothing here throws to its caller or keeps shared state (fgetsEx's read-ahead is the
// caller's).
#pragma once

#include "foundation/IniText.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl::frontA {

// Bytes of every line, value and path buffer (1023 characters and the terminator).
inline constexpr size_t kIniBufferSize = kSettingsLineLimit + 1;
// How many alias steps GetValue follows before it gives up (a chain that comes back to a key
// already followed would otherwise never end).
inline constexpr int kIniAliasDepth = 16;

class CIniFile {
public:
    CIniFile() = default;
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;
    ~CIniFile() { Close(); }

    // 1 when the regular file was read whole (no size cap), 0 otherwise (also for a folder, a
    // pipe or a device); an open file is closed first.
    int Open(const char* path);
    void Close();
    // Reads the next line (ReadSettingsLine in pieces of size - 1 bytes) into `buffer`, cleared
    // first (size bytes): 0, or -1 at the end of the file. A size of 1 reads an empty line
    // without moving on.
    int ReadOneLine(char* buffer, int16_t size);
    // The value of `key` in section `section`, searched from the current position, into `out`
    // (kIniBufferSize bytes): 0 when found, -1 when the file ended first.
    int GetValueEx(const char* section, const char* key, char* out);
    // The value of the first line (anywhere, no sections) that begins with `key` followed by
    // "=": 0, or -1 when there is none. A line of `key` followed by ":" names another key,
    // looked up again from the start of the file: the result is that key's (an alias); -1 when
    // the alias is not found or the chain is longer than kIniAliasDepth.
    int GetValue(const char* key, char* out);

private:
    std::optional<std::string> m_text; // the file's bytes while it is open
    size_t m_pos = 0;                  // where the next line starts
};

class CIniCtrl {
public:
    CIniCtrl() = default;
    CIniCtrl(const CIniCtrl&) = delete;
    CIniCtrl& operator=(const CIniCtrl&) = delete;
    virtual ~CIniCtrl() = default;

    // The value of `key` in `section` of the file, with every backslash-n turned into a line
    // feed; the empty string when the file, the section or the key is missing. The text stays
    // valid until this object is destroyed.
    const char* GetStringEx(const char* path, const char* section, const char* key);
    // The same without sections (CIniFile::GetValue).
    const char* GetString(const char* path, const char* key);
    // The same with the key written as eight digits ("%08d").
    const char* GetString(const char* path, uint32_t number);

    // Fills `out` (size bytes, cleared first, at most size - 1 characters) with the value.
    void get_string_ex(char* out, uint16_t size, const char* path, const char* section,
                       const char* key);
    void get_string(char* out, uint16_t size, const char* path, const char* key);

    // Splits the text (its first 1023 characters) at blanks, commas, tabs and line feeds into
    // `list`, cleared first: every token StrNumericCheckInt accepts, read as atoi does, in order
    // (other tokens are skipped). 0; 1 for a null text or a text without any token.
    int GetSeparatedNumberArray(const char* text, std::vector<int32_t>& list);

private:
    char* newValue();
    std::vector<std::unique_ptr<char[]>> m_valueList;
};

// 1 when the path exists and is not a folder, else 0.
int IsFileExist(const char* path);
// 1 when the path exists and is a folder, else 0.
int IsDirectoryExist(const char* path);
// 1 when every character is a digit, "-" or "+" (anywhere; the empty text passes); 0 for a null
// text or any other character.
int StrNumericCheckInt(const char* text);
// The same, "." also accepted.
int StrNumericCheckDouble(const char* text);
// 1 after storing atoi / atof of the text when the check above accepts it, else 0 (also for null
// arguments).
int StrToInt(const char* text, int32_t* out);
int StrToFloat(const char* text, float* out);
// The first occurrence of `pattern` in `text`, or null; an empty pattern matches at the start.
const char* SearchStr(const char* text, const char* pattern);
// Replaces every `target` in the text in place, left to right, each search resuming after the
// replacement. The text's buffer holds `capacity` bytes; a result that would not fit is cut to
// capacity - 1 characters. An empty target changes nothing.
void ReplaceStr(char* text, size_t capacity, const char* target, const char* replacement);
// Removes leading and trailing double quotes, tabs and blanks in place (at most size - 1
// characters are kept).
void trim(char* text, int16_t size);
// Copies the next line of the memory buffer into `dst` (at most dstSize - 1 characters) and
// answers where the following line starts, or null when the source is used up (the last line is
// still copied). Runs of CR and LF end a line and are skipped before it; a line longer than the
// destination is cut and its rest starts the next. Null pointers or zero lengths give null.
const char* GetNextLine(const char* src, size_t srcLength, char* dst, size_t dstSize);
// The read-ahead of fgetsEx: one block of the file, how much of it holds data, where the next
// line starts and whether the file has ended. Each reader keeps its own, so two files can be read
// line by line at the same time.
struct FgetsExState {
    char block[kIniBufferSize] = {};
    size_t fill = 0;
    size_t pos = 0;
    bool eof = false;
};

// Reads the next text line of `file` through the reader's read-ahead `state` into `buffer`
// (terminated, at most length - 1 characters). A line ends at a CR or LF; that run of CR, LF and
// zero bytes comes back as one LF after the text when the buffer has room; such runs before a
// line are skipped, and zero bytes inside a line are dropped. A line longer than the buffer is
// cut there and its rest read as the next line. Answers the buffer, or null at the end of the
// file or for a null buffer or file. A length of 0 empties the read-ahead (for another file) and
// answers null.
char* fgetsEx(char* buffer, int length, std::FILE* file, FgetsExState& state);
// 1 when the text ends with the ending (case-sensitive), 0 otherwise or for null arguments.
int IsEqualEndString(const char* text, const char* ending);
// 1: the platform is always new enough (there is no older system to refuse).
int IsSupportOSVersion(uint32_t minimum, uint32_t unused);
// 1; nothing to do.
int GetLanguageFolder(const char* a, const char* b, uint16_t n);

// Creates each folder of `relative` below `base` in turn (a trailing "/" on the base is
// ignored; the part after the last "/" is a file name and is not created), with the shared
// folders' permissions 0775. 1, or 0 for null or empty arguments, a relative path without "/",
// a component that names an existing non-folder, or any other failure.
int CreateDirectoryAtPath(const char* base, const char* relative);
// Removes the folder and everything in it; links inside are removed as links, never followed.
// 1 when the folder is gone, or the path names no folder (nothing is done); 0 when something
// could not be removed, or the path itself is a symbolic link (refused, nothing removed).
int RemoveDirectoryAtPath(const char* path);

// Half-away-from-zero rounding at `digits` decimals, decided on the truncated next digit.
double Round(double value, uint16_t digits);
int16_t ConvertCtoF(int16_t celsius);
int16_t ConvertFtoC(int16_t fahrenheit);

} // namespace hl::frontA
