// Small helpers of the GaugeLib tests: a library text as a standard one, and the text of the
// exception a body throws.
#pragma once

#include "gaugelib/Utilities/Exception.h"

#include <functional>
#include <string>

namespace gaugetest {

inline std::string Text(const Utilities::String& s) {
    return std::string(s.GetCharPointer(), s.Length());
}

// The text of the exception of class E (a class of the library's tree) that `body` throws, or
// "(no exception)".
template <typename E = Utilities::Exception>
std::string Thrown(const std::function<void()>& body) {
    try {
        body();
    } catch (const E& e) {
        return Text(e.GetExceptionText());
    }
    return "(no exception)";
}

} // namespace gaugetest
