/*
 * Holds a value whose kind is known only at run time: nothing, a yes/no or a text. Anything
 * forwards its calls to an implementation object chosen by its constructor, and each kind
 * overrides just the getters it can answer. The other getters fall through to the base class,
 * which throws ExceptionWrongType. Callers should therefore know the kind before they read, and
 * IsValid tells only whether there is a value at all.
 */
#include "gaugelib/Utilities/Anything.h"

namespace Utilities {

namespace {

// Being marked as not returning, it can end functions that owe a reference or a number without a
// dummy return.
[[noreturn]] void WrongType() {
    throw ExceptionWrongType("");
}

class AnythingEmptyImplementation : public AnythingImplementationBase {
public:
    Diagnostics::String GetValueString() const override { return "AnythingEmpty"; }
    // Two empty values are equal; an empty one never equals a yes/no or a text.
    bool operator==(const AnythingImplementationBase& other) const override {
        return dynamic_cast<const AnythingEmptyImplementation*>(&other) != nullptr;
    }
    bool IsValid() const override { return false; }
};

// What the yes/no and text kinds share: equal and assignable only within their own kind.
template <typename Self, typename V>
class ValueImplementation : public AnythingImplementationBase {
public:
    explicit ValueImplementation(const V& value) : m_value(value) {}
    bool operator==(const AnythingImplementationBase& other) const override {
        // Self is the concrete kind, so the cast fails for another kind. Comparison then gives
        // false, whereas assignment below throws and leaves m_value as it was.
        const auto* same = dynamic_cast<const Self*>(&other);
        return same != nullptr && same->m_value == m_value;
    }
    AnythingImplementationBase& operator=(const AnythingImplementationBase& other) override {
        const auto* same = dynamic_cast<const Self*>(&other);
        if (same == nullptr) {
            WrongType();
        }
        m_value = same->m_value;
        return *this;
    }

protected:
    V m_value;
};

// One byte, 1 for yes.
class AnythingBoolImplementation
    : public ValueImplementation<AnythingBoolImplementation, std::uint8_t> {
public:
    // The value is stored as exactly 1 or 0, which lets the shared comparison work on the plain
    // byte.
    explicit AnythingBoolImplementation(bool value) : ValueImplementation(value ? 1 : 0) {}
    Diagnostics::String GetValueString() const override { return m_value == 1 ? "true" : "false"; }
    bool GetBool() const override { return m_value == 1; }
};

class AnythingStringImplementation
    : public ValueImplementation<AnythingStringImplementation, String> {
public:
    explicit AnythingStringImplementation(const String& text) : ValueImplementation(text) {}
    Diagnostics::String GetValueString() const override { return m_value.GetValueString(); }
    const String& GetString() const override { return m_value; }
};

} // namespace

// Default for kinds without assignment of their own, such as the empty one.
AnythingImplementationBase&
AnythingImplementationBase::operator=(const AnythingImplementationBase&) {
    WrongType();
}
const String& AnythingImplementationBase::GetString() const {
    WrongType();
}
bool AnythingImplementationBase::GetBool() const {
    WrongType();
}
std::int16_t AnythingImplementationBase::GetShort() const {
    WrongType();
}
std::int32_t AnythingImplementationBase::GetLong() const {
    WrongType();
}
double AnythingImplementationBase::GetDouble() const {
    WrongType();
}
Map<String, Anything>& AnythingImplementationBase::GetMapOfAnythings() {
    WrongType();
}
Vector<Anything>& AnythingImplementationBase::GetVectorOfAnythings() {
    WrongType();
}

Anything::Anything() : m_implementation(new AnythingEmptyImplementation()) {}

// Between this constructor and the one for String, a bare string literal picks this one, because
// pointer to bool is a built-in conversion. Text has to be wrapped in String first.
Anything::Anything(bool value) : m_implementation(new AnythingBoolImplementation(value)) {}

Anything::Anything(const String& text) : m_implementation(new AnythingStringImplementation(text)) {}

// Replaces the implementation instead of assigning through it, so a text can become a yes/no here
// without the kind check of ValueImplementation.
Anything& Anything::operator=(const Anything& other) {
    m_implementation = other.m_implementation;
    return *this;
}

bool Anything::operator==(const Anything& other) const {
    return *m_implementation == *other.m_implementation;
}

bool Anything::IsValid() const {
    return m_implementation->IsValid();
}

const String& Anything::GetString() const {
    return m_implementation->GetString();
}

bool Anything::GetBool() const {
    return m_implementation->GetBool();
}

Diagnostics::String Anything::GetValueString() const {
    return m_implementation->GetValueString();
}

} // namespace Utilities
