/*
 * Reads values from settings files and offers text, number and folder helpers. CIniFile holds a
 * whole file in memory with one position, which its line reads and key searches share and move, so
 * the order of calls on one object changes what is found. CIniCtrl avoids this by opening a new
 * CIniFile for each lookup, then keeps the value in a buffer of its own. Text results go through
 * BoundedCopy where a buffer is refilled as a whole, while the line readers end their output
 * themselves.
 */
#include "frontend-a/util/IniCtrl.h"

#include "common/ResourcePull.h"
#include "foundation/SafeFiles.h"
#include "road/SettingsRows.h"
#include "foundation/StringUtil.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace hl::frontA {

namespace {

// Copies at most size - 1 characters of `src` into `dst` (size bytes, zero-filled first).
void BoundedCopy(char* dst, size_t size, std::string_view src) {
    // With size 0, size - 1 would wrap to the largest size_t and the copy would have no limit.
    if (size == 0) {
        return;
    }
    // string_view::copy writes no terminator, so this fill supplies it. It also wipes dst first,
    // so src must not point into dst.
    std::memset(dst, 0, size);
    src.copy(dst, size - 1);
}

// Checks characters, not number syntax: "1-2" and the empty text both pass.
int CheckChars(const char* text, bool allowDot) {
    if (text == nullptr) {
        return 0;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        const bool ok = (*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || (allowDot && *p == '.');
        if (!ok) {
            return 0;
        }
    }
    return 1;
}

} // namespace

// ---- CIniFile ----

int CIniFile::Open(const char* path) {
    // Closing first means a failed open leaves no text of the earlier file behind, and the
    // position starts at 0.
    Close();
    if (path == nullptr || *path == '\0') {
        return 0;
    }
    auto bytes = ReadRegularFile(path, pd::kMaxBundleFileBytes);
    if (!bytes) {
        return 0;
    }
    // An empty file still sets m_text, which keeps "open but empty" apart from "not open".
    m_text.emplace(bytes->begin(), bytes->end());
    return 1;
}

void CIniFile::Close() {
    m_text.reset();
    m_pos = 0;
}

int CIniFile::ReadOneLine(char* buffer, int16_t size) {
    if (buffer == nullptr || size <= 0) {
        return -1;
    }
    // Cleared before the other checks, so the buffer holds an empty string on -1 too. The fill
    // also terminates the line copied below.
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (!m_text) {
        return -1;
    }
    if (size == 1) {
        return 0; // room for the terminator only: nothing is read
    }
    // One byte is held back for the terminator: a size of 1024 asks for at most 1023 bytes.
    const auto line = ReadSettingsLine(*m_text, m_pos, static_cast<size_t>(size) - 1);
    if (!line) {
        return -1;
    }
    line->text.copy(buffer, line->text.size());
    m_pos = line->next;
    return 0;
}

// A hit leaves the position after the found line and a miss leaves it at the end, so a second
// search for an earlier key fails until the file is opened again. The out buffer must hold
// kIniBufferSize bytes whatever the value's length, since all of it is cleared.
int CIniFile::GetValueEx(const char* section, const char* key, char* out) {
    if (section == nullptr || key == nullptr || out == nullptr || !m_text) {
        return -1;
    }
    const auto found = FindSettingsKey(*m_text, m_pos, section, key);
    if (!found) {
        m_pos = m_text->size();
        return -1;
    }
    BoundedCopy(out, kIniBufferSize, found->value);
    m_pos = found->next;
    return 0;
}

int CIniFile::GetValue(const char* key, char* out) {
    if (key == nullptr || out == nullptr || !m_text) {
        return -1;
    }
    // An owned copy, because an alias replaces the name while the search goes on.
    std::string name = key;
    for (int depth = 0;; ++depth) {
        const auto found = FindSettingsKey(*m_text, m_pos, std::nullopt, name, "=:");
        if (!found) {
            m_pos = m_text->size();
            return -1;
        }
        // Moved on before the mark is looked at, so a plain value leaves the position on the
        // following line.
        m_pos = found->next;
        if (found->mark == '=') {
            BoundedCopy(out, kIniBufferSize, found->value);
            return 0;
        }
        // An alias: the rest of the line is another key, looked up from the start.
        if (depth >= kIniAliasDepth) {
            return -1;
        }
        name = found->value;
        // The named key may stand above the alias. With the lines "B=5" and "A:B", a search for A
        // finds the alias, restarts at the top and returns 5.
        m_pos = 0;
    }
}

// ---- CIniCtrl ----

char* CIniCtrl::newValue() {
    // Each value has its own heap block, so pointers already handed out stay valid when the vector
    // grows. The blocks are kept until the object dies, so memory grows with every lookup.
    m_valueList.push_back(std::make_unique<char[]>(kIniBufferSize));
    char* value = m_valueList.back().get();
    std::memset(value, 0, kIniBufferSize);
    return value;
}

const char* CIniCtrl::GetStringEx(const char* path, const char* section, const char* key) {
    char* value = newValue();
    get_string_ex(value, kIniBufferSize, path, section, key);
    // Two characters become one, so this step can't lengthen the value.
    ReplaceStr(value, kIniBufferSize, "\\n", "\n");
    return value;
}

const char* CIniCtrl::GetString(const char* path, const char* key) {
    char* value = newValue();
    get_string(value, kIniBufferSize, path, key);
    ReplaceStr(value, kIniBufferSize, "\\n", "\n");
    return value;
}

const char* CIniCtrl::GetString(const char* path, uint32_t number) {
    char key[32];
    // The number is printed as signed: 42 gives "00000042", and 0xFFFFFFFF gives "-0000001".
    std::snprintf(key, sizeof key, "%08d", static_cast<int32_t>(number));
    return GetString(path, key);
}

namespace {

// Clears `out`, then fills it from the file's value as `lookUp` finds it.
template <typename LookUp>
void GetFromFile(char* out, uint16_t size, const char* path, LookUp lookUp) {
    // The file is read anew on each call, so every lookup starts at the top. Failures aren't
    // reported: out simply stays empty.
    if (out == nullptr || size == 0) {
        return;
    }
    std::memset(out, 0, size);
    CIniFile file;
    if (path == nullptr || *path == '\0' || file.Open(path) == 0) {
        return;
    }
    // The lookups clear and fill kIniBufferSize bytes, while out may be smaller. Passing out to
    // them directly would write past its end.
    char value[kIniBufferSize] = {};
    lookUp(file, value);
    BoundedCopy(out, size, value);
}

} // namespace

void CIniCtrl::get_string_ex(char* out, uint16_t size, const char* path, const char* section,
                             const char* key) {
    GetFromFile(out, size, path,
                [&](CIniFile& file, char* value) { file.GetValueEx(section, key, value); });
}

void CIniCtrl::get_string(char* out, uint16_t size, const char* path, const char* key) {
    GetFromFile(out, size, path, [&](CIniFile& file, char* value) { file.GetValue(key, value); });
}

int CIniCtrl::GetSeparatedNumberArray(const char* text, std::vector<int32_t>& list) {
    if (text == nullptr) {
        return 1;
    }
    // Splitting fills a vector and may throw; any exception becomes the answer 1.
    try {
        return road::SplitSettingsNumbers(text, list) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

// ---- Plain functions ----

int IsFileExist(const char* path) {
    // stat follows links, so a link to a folder counts as a folder and a dangling link as missing.
    // Whatever else exists, a device included, counts as a file here.
    struct stat st {};
    return path != nullptr && ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode) ? 1 : 0;
}

int IsDirectoryExist(const char* path) {
    struct stat st {};
    return path != nullptr && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int StrNumericCheckInt(const char* text) {
    return text != nullptr && road::IsSettingsInteger(text) ? 1 : 0;
}

int StrNumericCheckDouble(const char* text) { return CheckChars(text, true); }

int StrToInt(const char* text, int32_t* out) {
    // On a refusal the value in out is left alone.
    if (out == nullptr || StrNumericCheckInt(text) == 0) {
        return 0;
    }
    *out = std::atoi(text);
    return 1;
}

int StrToFloat(const char* text, float* out) {
    // The check is loose, so atof decides the result: "1.2.3" passes and stores 1.2, and the empty
    // text stores 0.
    if (out == nullptr || StrNumericCheckDouble(text) == 0) {
        return 0;
    }
    *out = static_cast<float>(std::atof(text));
    return 1;
}

const char* SearchStr(const char* text, const char* pattern) {
    if (text == nullptr || pattern == nullptr) {
        return nullptr;
    }
    return std::strstr(text, pattern);
}

void ReplaceStr(char* text, size_t capacity, const char* target, const char* replacement) {
    if (text == nullptr || target == nullptr || replacement == nullptr || *target == '\0' ||
        capacity == 0) {
        return;
    }
    // Built in a separate string because the result may be longer than the text, whose buffer is
    // wiped before the copy back.
    const std::string result = ReplaceString(text, 0, target, replacement);
    BoundedCopy(text, capacity, result.c_str());
}

void trim(char* text, int16_t size) {
    if (text == nullptr || size <= 0) {
        return;
    }
    constexpr std::string_view kTrimmed = "\"\t ";
    // strnlen keeps the scan inside size bytes even when the text has no terminator.
    std::string_view view(text, strnlen(text, static_cast<size_t>(size)));
    const size_t first = view.find_first_not_of(kTrimmed);
    const size_t last = view.find_last_not_of(kTrimmed);
    // This must be a copy: view points into text, which BoundedCopy clears first. Text made only
    // of trimmed characters gives npos and becomes empty.
    const std::string kept =
        first == std::string_view::npos ? std::string() : std::string(view.substr(first, last - first + 1));
    BoundedCopy(text, static_cast<size_t>(size), kept.c_str());
}

// Keeps no state, so the caller must shorten srcLength to match the returned pointer. For
// "ab\n\ncd" the first call copies "ab" and returns the address of "cd"; the second copies "cd"
// and returns null. A dstSize of at least 2 is needed to move forward.
const char* GetNextLine(const char* src, size_t srcLength, char* dst, size_t dstSize) {
    if (src == nullptr || dst == nullptr || srcLength == 0 || dstSize == 0) {
        return nullptr;
    }
    const char* end = src + srcLength;
    const char* p = src;
    while (p < end && (*p == '\r' || *p == '\n')) {
        ++p;
    }
    size_t n = 0;
    while (p < end && *p != '\r' && *p != '\n' && n + 1 < dstSize) {
        dst[n++] = *p++;
    }
    dst[n] = '\0';
    if (p < end && *p != '\r' && *p != '\n') {
        return p; // cut: the rest starts the next line
    }
    // Skipping the run here lets a source that ends in line ends answer null with its last line,
    // not on an extra empty one.
    while (p < end && (*p == '\r' || *p == '\n')) {
        ++p;
    }
    return p < end ? p : nullptr;
}

namespace {

// The next byte of the file through the read-ahead, without taking it; false at the end.
bool Peek(std::FILE* file, FgetsExState& state, char& c) {
    // Refills only when the block is used up, so pos never passes fill. Callers take the byte by
    // raising pos themselves.
    if (state.pos == state.fill) {
        if (state.eof) {
            return false;
        }
        state.fill = std::fread(state.block, 1, sizeof state.block, file);
        state.pos = 0;
        // The bytes of this last, short block are still served; the flag only prevents another
        // fread.
        if (state.fill < sizeof state.block) {
            state.eof = true; // the end of the file or a read error: nothing more comes
        }
        if (state.fill == 0) {
            return false;
        }
    }
    c = state.block[state.pos];
    return true;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

} // namespace

char* fgetsEx(char* buffer, int length, std::FILE* file, FgetsExState& state) {
    // Tested before the pointers, so a reset works with a null buffer and file.
    if (length == 0) {
        state = FgetsExState{};
        return nullptr;
    }
    if (buffer == nullptr || file == nullptr || length < 0) {
        return nullptr;
    }
    const size_t room = size_t(length) - 1;
    char c = 0;
    // The line-end run (and stray zero bytes) before the line.
    while (Peek(file, state, c) && (IsLineEnd(c) || c == '\0')) {
        ++state.pos;
    }
    // Only line ends and zero bytes were left, so there is no further line.
    if (!Peek(file, state, c)) {
        return nullptr;
    }
    size_t n = 0;
    bool ended = false;
    while (Peek(file, state, c)) {
        if (IsLineEnd(c)) {
            ended = true;
            break;
        }
        if (c != '\0') {
            // The byte isn't taken, so the next call starts with it. With length 4, "abcd\n" comes
            // back as "abc" and then "d\n".
            if (n == room) {
                break; // cut: the rest is the next line
            }
            buffer[n++] = c;
        }
        ++state.pos;
    }
    if (ended) {
        while (Peek(file, state, c) && (IsLineEnd(c) || c == '\0')) {
            ++state.pos;
        }
        // The line end is consumed even if its LF doesn't fit: with length 4, "abc\n" gives "abc"
        // without LF.
        if (n < room) {
            buffer[n++] = '\n';
        }
    }
    buffer[n] = '\0';
    return buffer;
}

int IsEqualEndString(const char* text, const char* ending) {
    if (text == nullptr || ending == nullptr) {
        return 0;
    }
    return std::string_view(text).ends_with(ending) ? 1 : 0;
}

int IsSupportOSVersion(uint32_t, uint32_t) { return 1; }

int GetLanguageFolder(const char*, const char*, uint16_t) { return 1; }

int CreateDirectoryAtPath(const char* base, const char* relative) {
    if (base == nullptr || relative == nullptr || *base == '\0' || *relative == '\0') {
        return 0;
    }
    const std::string_view rel(relative);
    // For "a/b/x.txt" the folders a and a/b are made; x.txt is left to the caller.
    const size_t lastSlash = rel.rfind('/');
    if (lastSlash == std::string_view::npos) {
        return 0;
    }
    // The base must already exist; it isn't created along with the rest.
    if (IsDirectoryExist(base) == 0) {
        return 0;
    }
    const std::filesystem::path folders =
        std::filesystem::path(base) / std::filesystem::path(std::string(rel.substr(0, lastSlash)));
    return MakeSharedFolders(folders) ? 0 : 1;
}

int RemoveDirectoryAtPath(const char* path) {
    if (path == nullptr || *path == '\0') {
        return 1;
    }
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to a folder isn't taken for a folder.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::is_directory(status)) {
        // Nothing there, or not a folder (a link to one included): nothing to remove here.
        return std::filesystem::is_symlink(status) ? 0 : 1;
    }
    // remove_all removes links as links; it never walks through them.
    std::filesystem::remove_all(path, ec);
    // On 0 part of the contents may already be gone.
    return ec ? 0 : 1;
}

double Round(double value, uint16_t digits) {
    double scaled = value;
    // Runs digits + 1 times to keep one digit more than asked for, and the truncation below drops
    // the rest. With 0 digits, 2.49 becomes 24, then 2.4 + 0.5, and gives 2; -2.5 gives -3.
    for (int i = 0; i <= digits; ++i) {
        scaled *= 10.0;
    }
    scaled = std::trunc(scaled) / 10.0;
    scaled = std::trunc(value >= 0.0 ? scaled + 0.5 : scaled - 0.5);
    for (int i = 0; i < digits; ++i) {
        scaled /= 10.0;
    }
    return scaled;
}

int16_t ConvertCtoF(int16_t celsius) {
    // 37 gives 98.6 and is stored as 99.
    return static_cast<int16_t>(Round(celsius * 9.0 / 5.0 + 32.0, 0));
}

int16_t ConvertFtoC(int16_t fahrenheit) {
    // The floating-point constants avoid integer division: 100 gives 37.7 after truncation and is
    // stored as 38.
    return static_cast<int16_t>(Round((fahrenheit - 32.0) * 5.0 / 9.0, 0));
}

} // namespace hl::frontA
