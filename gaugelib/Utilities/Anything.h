// Utilities::Anything: GaugeLib's variant value, empty, yes/no or text. Components are
// registered and looked up by maps of these (Utilities/Component.h).
//
// Copies share one implementation object, which never changes once made, so an Anything
// behaves as a value. Equality is the implementation's: kinds differ means unequal; two empty
// values are equal. A getter the kind does not answer throws ExceptionWrongType with the empty
// text (callers tell the failure by its class). There is no number, map or vector kind: those
// getters always throw.
#pragma once

#include "gaugelib/Utilities/Containers.h"
#include "gaugelib/Utilities/SmartPointer.h"
#include "gaugelib/Utilities/String.h"

namespace Utilities {

class Anything;

class AnythingImplementationBase {
public:
    virtual ~AnythingImplementationBase() = default;
    virtual Diagnostics::String GetValueString() const { return {}; }
    virtual bool operator==(const AnythingImplementationBase&) const { return false; }
    virtual AnythingImplementationBase& operator=(const AnythingImplementationBase&);
    virtual bool IsValid() const { return true; }
    virtual const String& GetString() const;
    virtual bool GetBool() const;
    virtual std::int16_t GetShort() const;
    virtual std::int32_t GetLong() const;
    virtual double GetDouble() const;
    virtual Map<String, Anything>& GetMapOfAnythings();
    virtual Vector<Anything>& GetVectorOfAnythings();
};

class Anything {
public:
    Anything();
    Anything(bool value);
    Anything(const String& text);
    // A C text is a text, never a yes/no.
    Anything(const char* text) : Anything(String(text)) {}
    virtual ~Anything() = default;
    Anything(const Anything&) = default;
    Anything& operator=(const Anything& other);

    bool operator==(const Anything& other) const;
    bool IsValid() const;
    const String& GetString() const;
    bool GetBool() const;
    Diagnostics::String GetValueString() const;

private:
    SmartPointer<AnythingImplementationBase> m_implementation;
};

} // namespace Utilities
