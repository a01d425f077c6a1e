// The exception tree of GaugeLib: every failure inside the library is one of these classes,
// carrying a text. Only the C interface catches them (none crosses the library's boundary).
// Handlers catch by reference, the exact class or a base; `Utilities::Exception` catches all.
//
//   Utilities::Exception
//     Utilities::ExceptionResource
//       Utilities::ExceptionResourceNotAvailable, Utilities::ExceptionOutOfBound,
//       Utilities::ExceptionNullpointer, Utilities::ExceptionDllLoader,
//       Utilities::ExceptionComponentFactory, Utilities::ExceptionNamingService,
//       GMIManager::ExceptionGMIModule
//     Utilities::ExceptionBusiness
//       Utilities::ExceptionWrongType, CMetry::ExceptionCMetry
//
// `GetValueString` gives the fully qualified class name, ": " and the text, cut to the 255
// characters of a diagnostics text.
//
// Beside the tree: `StringConverter_Mac_Ohne_UC`, conversions between `String` and the C and
// length-prefixed text forms (a count byte, then at most 254 characters in a 255-byte buffer).
#pragma once

#include "gaugelib/Utilities/String.h"

#include <memory>

namespace Utilities {

class Exception {
public:
    explicit Exception(const String& text) : m_text(text) {}
    virtual ~Exception() = default;
    virtual Diagnostics::String GetValueString() const;
    const String& GetExceptionText() const { return m_text; }

protected:
    // The fully qualified name as the tree above writes it.
    virtual const char* QualifiedName() const { return "Utilities::Exception"; }

private:
    String m_text;
};

// One class of the tree: its base, its name, and the constructors of the base.
#define GAUGELIB_EXCEPTION(Class, Base, Name)                                                      \
    class Class : public Base {                                                                    \
    public:                                                                                        \
        explicit Class(const ::Utilities::String& text) : Base(text) {}                            \
        explicit Class(const char* text) : Base(::Utilities::String(text)) {}                      \
                                                                                                   \
    protected:                                                                                     \
        const char* QualifiedName() const override { return Name; }                                \
    }

GAUGELIB_EXCEPTION(ExceptionResource, Exception, "Utilities::ExceptionResource");
GAUGELIB_EXCEPTION(ExceptionResourceNotAvailable, ExceptionResource,
                   "Utilities::ExceptionResourceNotAvailable");
GAUGELIB_EXCEPTION(ExceptionOutOfBound, ExceptionResource, "Utilities::ExceptionOutOfBound");
GAUGELIB_EXCEPTION(ExceptionNullpointer, ExceptionResource, "Utilities::ExceptionNullpointer");
GAUGELIB_EXCEPTION(ExceptionDllLoader, ExceptionResource, "Utilities::ExceptionDllLoader");
GAUGELIB_EXCEPTION(ExceptionComponentFactory, ExceptionResource,
                   "Utilities::ExceptionComponentFactory");
GAUGELIB_EXCEPTION(ExceptionNamingService, ExceptionResource, "Utilities::ExceptionNamingService");
GAUGELIB_EXCEPTION(ExceptionBusiness, Exception, "Utilities::ExceptionBusiness");
GAUGELIB_EXCEPTION(ExceptionWrongType, ExceptionBusiness, "Utilities::ExceptionWrongType");

class StringConverter_Mac_Ohne_UC {
public:
    static constexpr std::size_t kPascalBufferSize = 255;
    static constexpr std::uint8_t kPascalMaxCount = 254;

    // The string's own NUL-terminated characters (valid while it lives unchanged).
    static const char* GetCString(const String& text);
    // A new 255-byte buffer: count n = min(length, 254), then n characters, then a 0 byte when
    // n < 254.
    static std::unique_ptr<std::uint8_t[]> GetPascalString(const String& text);
    // The count from byte 0 and that many characters; ends early at a NUL among them.
    static String PascalToString(const std::uint8_t* pascal);
};

} // namespace Utilities

namespace GMIManager {
GAUGELIB_EXCEPTION(ExceptionGMIModule, ::Utilities::ExceptionResource,
                   "GMIManager::ExceptionGMIModule");
} // namespace GMIManager

namespace CMetry {
GAUGELIB_EXCEPTION(ExceptionCMetry, ::Utilities::ExceptionBusiness, "CMetry::ExceptionCMetry");
} // namespace CMetry
