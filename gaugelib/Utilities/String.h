// Utilities::String: GaugeLib's text type. Every name, key, setting, message, device command,
// path and exception text inside the library is one.
//
// Behaviours kept on purpose (callers and tests rely on them):
// - Texts of up to 19 characters live in a 20-byte buffer inside the object and never touch the
//   heap; longer texts live in a heap array of exactly length + 1 bytes.
// - Characters are plain bytes; a text made from C text ends at its first NUL.
// - Every string carries a serial: new texts take the next value of the process-wide counter,
//   copies keep their source's. `operator!=` answers false for two strings of equal length and
//   equal serial without looking at the characters (copies of one string are never compared).
// - Numbers are parsed with range checks (unsigned values up to 4294967295) and failures throw
//   `ExceptionOutOfBound` with the whole text followed by a fixed sentence, for instance
//   "4294967296 is to big for an unsigned long.". Leading blanks and one '+' are skipped and
//   parsing stops at the first non-digit ('  +12xyz' gives 12).
// - `GetHash(m)`: h = (h * 64 + signed byte) mod m over the bytes, in unsigned 32-bit arithmetic;
//   the maps pass 53 buckets ('' gives 0, 'A' gives 12).
// - std::string is not the storage: its inline capacity and growth are its own, not 19
//   characters and exactly length + 1 bytes; it is used for the library's own text work
//   (replacement, case folding) and as a source and target of conversions.
// - Every `long` here is 32 bits wide (`std::int32_t`), every `unsigned long` `std::uint32_t`.
//
// Process-wide state: the serial counter (`StringCounter()`, Utilities/ProcessState.h), 0 at
// load. One thread at a time.
#pragma once

#include "gaugelib/Diagnostics/DiagnosticKit.h"
#include "gaugelib/Utilities/ProcessState.h"

#include <cstdint>
#include <string>

namespace Utilities {

class String {
public:
    static constexpr std::uint32_t kInlineCapacity = 19;

    String();
    String(const String& other);
    String(const char* text);
    String(char character);
    String(std::int32_t number);
    String(std::uint32_t number);
    String(std::int16_t number);
    String(std::uint16_t number);
    String(const std::string& text);
    ~String();

    String& operator=(const String& other);
    bool operator==(const String& other) const;
    bool operator!=(const String& other) const;
    String operator+(const String& other) const;
    String& operator+=(const String& other);
    operator std::string() const;

    std::uint32_t Length() const { return m_length; }
    const char* GetCharPointer() const { return m_text; }
    std::int32_t GetSerial() const { return m_serial; }

    std::int32_t GetPosition(char c, std::uint32_t start) const;
    std::int32_t FindSubstring(const String& needle, std::int32_t start) const;
    String Mid(std::uint32_t start, std::uint32_t count) const;
    void Replace(const String& what, const String& with);
    // Throws ExceptionOutOfBound "String empty" when fewer than `index` separators exist.
    String GetToken(std::uint32_t index, char separator) const;
    std::uint32_t GetTokenCount(char separator) const;
    // Throws ExceptionOutOfBound "Token number too large" unless index < GetTokenCount.
    String GetLeftTokens(std::uint32_t index, char separator) const;
    String GetAsUpper() const;
    String GetAsLower() const;

    std::int16_t GetShort() const;
    // Throws with " is to big for a short." (sic) above 65535.
    std::uint16_t GetUnsignedShort() const;
    std::int32_t GetLong() const;
    // The C library's atof: never throws, 0.0 without a number.
    double GetDouble() const;
    // Parses from p, which points into this string's own text; failures name the whole text.
    std::uint32_t CharPointerToUnsignedLong(const char* p) const;

    // Write the decimal digits of v backwards from just before the buffer's NUL and answer the
    // first character written; the buffer must hold 10 (11 for a signed value) characters
    // before its NUL.
    static char* UnsignedLongToCharPointer(std::uint32_t v, char* buffer);
    static char* LongToCharPointer(std::int32_t v, char* buffer);

    // Modulus must not be 0.
    std::uint32_t GetHash(std::uint32_t modulus) const;

    // The text, cut to the 255 characters a diagnostics text holds.
    Diagnostics::String GetValueString() const;

private:
    // Replaces the text (and frees an old heap array); the serial is left to the caller.
    void SetText(const char* text, std::uint32_t length);
    void TakeNewSerial();
    bool OnHeap() const { return m_text != m_inline; }

    char* m_text;
    char m_inline[kInlineCapacity + 1];
    std::uint32_t m_length = 0;
    std::int32_t m_serial = 0;
};

} // namespace Utilities
