// The transports of the instrument layer: the interface every line to the chart reader
// implements (`GMITransportInterface`), and its two kinds, the serial line (`GMISerial`,
// component "GMISerial") and USB (`GMIUSB`, component "GMIUSB").
//
// A transport is configured by a map of texts (`SetSetting`); which keys it reads is its own
// business. `Read` answers an in-memory stream of what arrived: bytes are carried by length, so
// a reply may hold NUL bytes (binary result blocks do). Every failure is
// ExceptionResourceNotAvailable. One thread at a time.
#pragma once

#include "gaugelib/Utilities/Component.h"
#include "gaugelib/Utilities/Containers.h"
#include "gaugelib/Utilities/SmartPointer.h"
#include "gaugelib/Utilities/String.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace GMIManager {

using CharacterStream = std::stringstream;
using TransportSettings = Utilities::Map<Utilities::String, Utilities::String>;

class GMITransportInterface : public Utilities::Component {
public:
    void Invariant() const override = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    // At most `maximum` characters within `timeoutMs` (USB: one transfer, possibly more).
    virtual Utilities::SmartPointer<CharacterStream> Read(std::int32_t maximum,
                                                          std::int32_t timeoutMs) = 0;
    // `unused` is passed as 0 by every caller.
    virtual void Write(CharacterStream& stream, std::int32_t unused) = 0;
    virtual TransportSettings GetSetting() const = 0;
    virtual void SetSetting(const TransportSettings& settings) = 0;
    virtual Diagnostics::String GetValueString() const { return {}; }
};

class GMISerial : public GMITransportInterface {
public:
    // True when the port is open afterwards; never throws.
    virtual bool OpenNoThrow() = 0;
    // Port name -> device path.
    virtual Utilities::Map<Utilities::String, Utilities::String> GetInfoAboutAllSerialPorts()
        const = 0;
};

class GMIUSB : public GMITransportInterface {
public:
    // One entry per matching device: its index as decimal text.
    virtual Utilities::Vector<Utilities::String> GetAllDevices(std::uint16_t product) const = 0;
};

// A library text's bytes, NULs included.
inline std::string BytesOf(const Utilities::String& text) {
    return std::string(text.GetCharPointer(), text.Length());
}

// A transport component's descriptor: the name, "$Revision: 1.7 $", category "GMIManager".
inline Utilities::ComponentDescriptor TransportDescriptor(const char* name) {
    Utilities::ComponentDescriptor descriptor;
    descriptor[Utilities::String("name")] = Utilities::Anything(name);
    descriptor[Utilities::String("version")] = Utilities::Anything("$Revision: 1.7 $");
    descriptor[Utilities::String("category")] = Utilities::Anything("GMIManager");
    return descriptor;
}

// True when the map holds the key.
inline bool HasKey(const TransportSettings& settings, const char* key) {
    return settings.Find(Utilities::String(key)).IsValid();
}

} // namespace GMIManager
