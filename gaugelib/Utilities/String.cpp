/*
 * Keeps a text in the object's own buffer or in a heap array, and builds comparison, searching,
 * token cutting and number conversion on that storage. Constructors point m_text at the inline
 * buffer and then hand the characters to SetText; `+=` is the other place that rewrites the
 * storage. A changed text then takes a new serial, while a copy takes its source's, which is what
 * lets `operator!=` skip the characters. Number constructors write digits backwards into a scratch
 * buffer. The integer readers share CharPointerToUnsignedLong and add their own range checks.
 */
#include "gaugelib/Utilities/String.h"

#include "foundation/StringUtil.h"
#include "gaugelib/Utilities/Exception.h"
#include "gaugelib/Utilities/ProcessState.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace Utilities {

namespace {

// Borrows the characters without copying: the view is good only until the string is changed or
// destroyed.
std::string_view View(const String& s) {
    return {s.GetCharPointer(), s.Length()};
}

// The number constructors' scratch buffer: 24 characters and a NUL, written backwards from the NUL.
struct Scratch {
    char text[25];
    Scratch() {
        // Blanks rather than NULs, because the digit writers find the end of the buffer with
        // strlen. A NUL earlier in the array would make them start there and write in front of it.
        std::memset(text, ' ', 24);
        text[24] = '\0';
    }
    operator char*() { return text; }
};

[[noreturn]] void ThrowNumber(const String& whole, const char* sentence) {
    throw ExceptionOutOfBound(whole + String(sentence));
}

} // namespace

// Takes the counter's present value, then advances it: the first string gets 0, the next 1. The
// step is made in unsigned arithmetic because signed overflow is undefined.
void String::TakeNewSerial() {
    std::int32_t& counter = StringCounter();
    m_serial = counter;
    // Wraps round like the 32-bit counter it stands for.
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1U);
}

// Needs m_text to point at the inline buffer or at an array this string owns. 19 characters stay
// inline; 20 get an array of 21 bytes. A long string given a short text goes back to the inline
// buffer. If `new` throws, the old text is untouched.
void String::SetText(const char* text, std::uint32_t length) {
    char* target = m_inline;
    if (length > kInlineCapacity) {
        target = new char[length + 1];
    }
    // The source may be this string's own text: copy before the old array goes.
    std::memmove(target, text, length);
    target[length] = '\0';
    // OnHeap looks at m_text, so the old array must be freed before m_text is redirected.
    if (OnHeap()) {
        delete[] m_text;
    }
    m_text = target;
    m_length = length;
}

String::String() : m_text(m_inline) {
    m_inline[0] = '\0';
    TakeNewSerial();
}

// m_text is set before SetText runs, since SetText would otherwise test, and perhaps delete, an
// uninitialised pointer.
String::String(const String& other) : m_text(m_inline) {
    SetText(other.m_text, other.m_length);
    m_serial = other.m_serial;
}

String::String(const char* text) : m_text(m_inline) {
    SetText(text != nullptr ? text : "",
            text != nullptr ? static_cast<std::uint32_t>(std::strlen(text)) : 0);
    TakeNewSerial();
}

String::String(char character) : m_text(m_inline) {
    // A NUL character gives the empty text, so the length agrees with what strlen would find.
    SetText(&character, character == '\0' ? 0 : 1);
    TakeNewSerial();
}

String::String(std::int32_t number) : m_text(m_inline) {
    Scratch scratch;
    // The digits lie inside `scratch`, so they are copied by SetText before it goes out of scope.
    const char* digits = LongToCharPointer(number, scratch);
    SetText(digits, static_cast<std::uint32_t>(std::strlen(digits)));
    TakeNewSerial();
}

String::String(std::uint32_t number) : m_text(m_inline) {
    Scratch scratch;
    const char* digits = UnsignedLongToCharPointer(number, scratch);
    SetText(digits, static_cast<std::uint32_t>(std::strlen(digits)));
    TakeNewSerial();
}

String::String(std::int16_t number) : String(static_cast<std::int32_t>(number)) {}

String::String(std::uint16_t number) : String(static_cast<std::int32_t>(number)) {}

// The length comes from size(), not strlen, so the source needs no terminator.
String::String(const std::string& text) : m_text(m_inline) {
    SetText(text.data(), static_cast<std::uint32_t>(text.size()));
    TakeNewSerial();
}

String::~String() {
    if (OnHeap()) {
        delete[] m_text;
    }
}

String& String::operator=(const String& other) {
    if (this != &other) {
        SetText(other.m_text, other.m_length);
        // Set after the text: if SetText throws, the string keeps both its old text and its old
        // serial.
        m_serial = other.m_serial;
    }
    return *this;
}

bool String::operator==(const String& other) const {
    return m_length == other.m_length && std::strcmp(m_text, other.m_text) == 0;
}

bool String::operator!=(const String& other) const {
    if (m_length != other.m_length) {
        return true;
    }
    // Holds because `+=` and Replace renew the serial after changing the text, so a changed copy
    // no longer shares its source's. A new method that edits the text must do the same.
    if (m_serial == other.m_serial) {
        return false;
    }
    return std::strcmp(m_text, other.m_text) != 0;
}

// With one side empty the result is a plain copy of the other and keeps that one's serial;
// otherwise `+=` gives it a new one.
String String::operator+(const String& other) const {
    if (other.m_length == 0) {
        return *this;
    }
    if (m_length == 0) {
        return other;
    }
    String result(*this);
    result += other;
    return result;
}

String& String::operator+=(const String& other) {
    // Nothing changes here, so the serial stays too.
    if (other.m_length == 0) {
        return *this;
    }
    const std::uint32_t combined = m_length + other.m_length;
    // 12 + 7 = 19 characters stay inline; 12 + 8 = 20 move to a new array of 21 bytes.
    if (combined > kInlineCapacity) {
        char* target = new char[combined + 1];
        std::memcpy(target, m_text, m_length);
        // `other` may be this string: its old text is still intact here.
        std::memcpy(target + m_length, other.m_text, other.m_length);
        target[combined] = '\0';
        if (OnHeap()) {
            delete[] m_text;
        }
        m_text = target;
    } else {
        // A combined length of at most 19 means this text is already inline, as heap arrays hold
        // only longer ones, so there is room. m_length is updated last because `other` may be this
        // string.
        std::memmove(m_text + m_length, other.m_text, other.m_length);
        m_text[combined] = '\0';
    }
    m_length = combined;
    TakeNewSerial();
    return *this;
}

String::operator std::string() const {
    return std::string(m_text);
}

std::int32_t String::GetPosition(char c, std::uint32_t start) const {
    if (m_length == 0) {
        return -1;
    }
    // A start past the end is pulled back to the length, so the loop does not run and the answer
    // is -1. GetToken relies on this after a trailing separator.
    for (std::uint32_t i = start > m_length ? m_length : start; i < m_length; ++i) {
        if (m_text[i] == c) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// Jumps from one occurrence of the needle's first character to the next and compares the rest
// there. "aab" in "aaab" from 0: position 0 fails, position 1 matches, answer 1. An empty needle
// answers `start` unchanged.
std::int32_t String::FindSubstring(const String& needle, std::int32_t start) const {
    if (needle.m_length == 0) {
        return start;
    }
    std::int32_t position = start;
    while (true) {
        position = GetPosition(needle.m_text[0], static_cast<std::uint32_t>(position));
        // Keeps memcmp inside the text. Once a candidate is too near the end, later ones are as
        // well, so the search can stop.
        if (position < 0 || static_cast<std::uint32_t>(position) + needle.m_length > m_length) {
            return -1;
        }
        if (std::memcmp(m_text + position, needle.m_text, needle.m_length) == 0) {
            return position;
        }
        ++position;
    }
}

// A count of 0 means "to the end", and one that is too large is cut: "GaugeLib" with start 5,
// count 0 gives "Lib". The start is checked first because the unsigned subtraction would otherwise
// wrap.
String String::Mid(std::uint32_t start, std::uint32_t count) const {
    if (start >= m_length) {
        return String();
    }
    const std::uint32_t rest = m_length - start;
    if (count == 0 || count > rest) {
        count = rest;
    }
    return String(std::string(m_text + start, count));
}

void String::Replace(const String& what, const String& with) {
    if (what.m_length != 0 && m_length != 0) {
        // The result is built apart before SetText runs, so `what` or `with` may be this string.
        const std::string replaced = hl::ReplaceString(View(*this), 0, View(what), View(with));
        SetText(replaced.data(), static_cast<std::uint32_t>(replaced.size()));
    }
    TakeNewSerial();
}

// Tokens count from 0. "USB 3" with ' ' and index 1: the blank is at 3, position becomes 4, no
// further blank is found, and the token is "3". After a trailing separator the token is empty.
String String::GetToken(std::uint32_t index, char separator) const {
    std::uint32_t position = 0;
    for (std::uint32_t skipped = 0; skipped < index; ++skipped) {
        const std::int32_t found = GetPosition(separator, position);
        if (found < 0) {
            throw ExceptionOutOfBound("String empty");
        }
        position = static_cast<std::uint32_t>(found) + 1;
    }
    const std::int32_t end = GetPosition(separator, position);
    const std::uint32_t stop = end < 0 ? m_length : static_cast<std::uint32_t>(end);
    return String(std::string(m_text + position, stop - position));
}

// One more than the separators, so "A;;B" has 3 tokens; the empty text has 0.
std::uint32_t String::GetTokenCount(char separator) const {
    if (m_length == 0) {
        return 0;
    }
    std::uint32_t count = 1;
    for (std::uint32_t i = 0; i < m_length; ++i) {
        count += m_text[i] == separator ? 1 : 0;
    }
    return count;
}

String String::GetLeftTokens(std::uint32_t index, char separator) const {
    if (index >= GetTokenCount(separator)) {
        throw ExceptionOutOfBound("Token number too large");
    }
    // The text up to, not including, separator number index + 1 (or all of it).
    std::uint32_t stop = 0;
    std::uint32_t seen = 0;
    // `seen` grows only at separators, because && skips it elsewhere. "A;B;C" with index 1: the
    // ';' at 1 compares 0 with 1, the one at 3 compares 1 with 1, and "A;B" remains.
    while (stop < m_length && !(m_text[stop] == separator && seen++ == index)) {
        ++stop;
    }
    return String(std::string(m_text, stop));
}

String String::GetAsUpper() const {
    std::string upper(m_text, m_length);
    for (char& c : upper) {
        // Only a to z are changed, whatever the locale; other bytes pass through.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return String(upper);
}

String String::GetAsLower() const {
    return String(hl::AsciiLower(View(*this)));
}

std::uint32_t String::CharPointerToUnsignedLong(const char* p) const {
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    if (*p == '+') {
        ++p;
    } else if (*p < '0' || *p > '9') {
        ThrowNumber(*this, " is not a valid number.");
    }
    std::uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const std::uint32_t digit = static_cast<std::uint32_t>(*p - '0');
        // Tested before multiplying, since afterwards the value would already have wrapped.
        // 429496729 followed by 5 gives 4294967295, the largest value; followed by 6 it is
        // refused.
        if (value > 429496729U || (value == 429496729U && digit > 5)) {
            ThrowNumber(*this, " is to big for an unsigned long.");
        }
        value = value * 10 + digit;
    }
    return value;
}

namespace {

// Sign and magnitude as the signed readers see them: spaces only (no tabs) before the sign.
struct Signed {
    bool negative;
    std::uint32_t magnitude;
};

// A tab ends the blank skipping here, so a '-' behind a tab reaches the unsigned reader and is
// refused as not a valid number.
Signed ReadSigned(const String& s) {
    const char* p = s.GetCharPointer();
    while (*p == ' ') {
        ++p;
    }
    if (*p == '-') {
        return {true, s.CharPointerToUnsignedLong(p + 1)};
    }
    return {false, s.CharPointerToUnsignedLong(p)};
}

} // namespace

std::int16_t String::GetShort() const {
    const Signed value = ReadSigned(*this);
    // The negative side reaches one further: "-32768" is accepted, "32768" is not.
    if (value.negative ? value.magnitude > 32768U : value.magnitude > 32767U) {
        ThrowNumber(*this, " is to big for a short.");
    }
    return static_cast<std::int16_t>(value.negative ? -static_cast<std::int32_t>(value.magnitude)
                                                    : static_cast<std::int32_t>(value.magnitude));
}

std::uint16_t String::GetUnsignedShort() const {
    // The unsigned reader knows no '-', so "-1" fails as not a valid number.
    const std::uint32_t value = CharPointerToUnsignedLong(m_text);
    if (value > 65535U) {
        ThrowNumber(*this, " is to big for a short.");
    }
    return static_cast<std::uint16_t>(value);
}

std::int32_t String::GetLong() const {
    const Signed value = ReadSigned(*this);
    if (value.negative ? value.magnitude > 2147483648U : value.magnitude > 2147483647U) {
        ThrowNumber(*this, " is to big for a long.");
    }
    // 0 - magnitude in unsigned arithmetic: 2147483648 becomes the most negative value.
    return value.negative ? static_cast<std::int32_t>(0U - value.magnitude)
                          : static_cast<std::int32_t>(value.magnitude);
}

double String::GetDouble() const {
    return std::atof(m_text);
}

char* String::UnsignedLongToCharPointer(std::uint32_t v, char* buffer) {
    char* p = buffer + std::strlen(buffer);
    // do-while, so that 0 still writes one digit. 120 writes '0', '2', '1' from right to left and
    // answers the address of the '1'.
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return p;
}

char* String::LongToCharPointer(std::int32_t v, char* buffer) {
    // Negating the most negative value as signed would overflow; unsigned subtraction gives
    // 2147483648.
    const std::uint32_t magnitude =
        v < 0 ? 0U - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    char* p = UnsignedLongToCharPointer(magnitude, buffer);
    if (v < 0) {
        *--p = '-';
    }
    return p;
}

std::uint32_t String::GetHash(std::uint32_t modulus) const {
    std::uint32_t h = 0;
    for (std::uint32_t i = 0; i < m_length; ++i) {
        // Going through signed char gives the same hash whether plain char is signed or not; a
        // byte of 0xE4 counts as -28. "AB" with 53 buckets: 65 mod 53 = 12, then (12 * 64 + 66)
        // mod 53 = 39.
        const auto byte = static_cast<std::uint32_t>(
            static_cast<std::int32_t>(static_cast<signed char>(m_text[i])));
        h = (h * 64U + byte) % modulus;
    }
    return h;
}

Diagnostics::String String::GetValueString() const {
    return Diagnostics::String(m_text);
}

} // namespace Utilities
