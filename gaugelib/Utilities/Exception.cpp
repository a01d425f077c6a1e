/*
 * Turns an exception into display text and converts strings to and from a buffer that starts with
 * a count byte.
 */
#include "gaugelib/Utilities/Exception.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Utilities {

// QualifiedName is virtual, so a derived class changes the prefix by overriding that alone.
Diagnostics::String Exception::GetValueString() const {
    Diagnostics::String text(QualifiedName());
    text += ": ";
    text += m_text.GetCharPointer();
    return text;
}

const char* StringConverter_Mac_Ohne_UC::GetCString(const String& text) {
    return text.GetCharPointer();
}

std::unique_ptr<std::uint8_t[]> StringConverter_Mac_Ohne_UC::GetPascalString(const String& text) {
    auto buffer = std::make_unique<std::uint8_t[]>(kPascalBufferSize);
    const std::uint32_t count = std::min<std::uint32_t>(text.Length(), kPascalMaxCount);
    buffer[0] = static_cast<std::uint8_t>(count);
    std::memcpy(buffer.get() + 1, text.GetCharPointer(), count);
    // Index 254 is the last byte: a count of 253 puts the 0 there, 254 leaves no room.
    if (count < kPascalMaxCount) {
        buffer[count + 1] = 0;
    }
    return buffer;
}

String StringConverter_Mac_Ohne_UC::PascalToString(const std::uint8_t* pascal) {
    const char* characters = reinterpret_cast<const char*>(pascal + 1);
    return String(std::string(characters, strnlen(characters, pascal[0])));
}

} // namespace Utilities
