#include "gaugelib/Utilities/Anything.h"

namespace Utilities {

namespace {

[[noreturn]] void WrongType() {
    throw ExceptionWrongType("");
}

class AnythingEmptyImplementation : public AnythingImplementationBase {
public:
    Diagnostics::String GetValueString() const override { return "AnythingEmpty"; }
    bool operator==(const AnythingImplementationBase& other) const override {
        return dynamic_cast<const AnythingEmptyImplementation*>(&other) != nullptr;
    }
    bool IsValid() const override { return false; }
};

class AnythingBoolImplementation : public AnythingImplementationBase {
public:
    explicit AnythingBoolImplementation(bool value) : m_value(value ? 1 : 0) {}
    Diagnostics::String GetValueString() const override { return m_value == 1 ? "true" : "false"; }
    bool operator==(const AnythingImplementationBase& other) const override {
        const auto* same = dynamic_cast<const AnythingBoolImplementation*>(&other);
        return same != nullptr && same->m_value == m_value;
    }
    AnythingImplementationBase& operator=(const AnythingImplementationBase& other) override {
        const auto* same = dynamic_cast<const AnythingBoolImplementation*>(&other);
        if (same == nullptr) {
            WrongType();
        }
        m_value = same->m_value;
        return *this;
    }
    bool GetBool() const override { return m_value == 1; }

private:
    std::uint8_t m_value;
};

class AnythingStringImplementation : public AnythingImplementationBase {
public:
    explicit AnythingStringImplementation(const String& text) : m_text(text) {}
    Diagnostics::String GetValueString() const override { return m_text.GetValueString(); }
    bool operator==(const AnythingImplementationBase& other) const override {
        const auto* same = dynamic_cast<const AnythingStringImplementation*>(&other);
        return same != nullptr && same->m_text == m_text;
    }
    AnythingImplementationBase& operator=(const AnythingImplementationBase& other) override {
        const auto* same = dynamic_cast<const AnythingStringImplementation*>(&other);
        if (same == nullptr) {
            WrongType();
        }
        m_text = same->m_text;
        return *this;
    }
    const String& GetString() const override { return m_text; }

private:
    String m_text;
};

} // namespace

AnythingImplementationBase& AnythingImplementationBase::operator=(const AnythingImplementationBase&) {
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

Anything::Anything(bool value) : m_implementation(new AnythingBoolImplementation(value)) {}

Anything::Anything(const String& text) : m_implementation(new AnythingStringImplementation(text)) {}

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
