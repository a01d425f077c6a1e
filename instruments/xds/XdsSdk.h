#pragma once

// The strip readers' instrument SDK as our own C++ interface: a USB connection to one instrument,
// text commands with a reply, commands sent without waiting, a message time-out, reconnection, and
// listeners that receive the instrument's notifications on the SDK's own thread.
//
// The instruments' USB protocol is not available on this system, so the one implementation is the
// scripted simulator (XdsSimulator.h); the plug-ins and their tests drive the instruments through
// this interface only.
//
// Every call answers kXdsOk on success and a non-zero SDK code otherwise.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hl::xds {

using Handle = uint64_t;

inline constexpr int32_t kXdsOk = 0;
inline constexpr int32_t kXdsFailed = 1;
inline constexpr int32_t kXdsNoDevice = 2;
inline constexpr int32_t kXdsTimeout = 3;

// USB product identifiers of the strip readers.
inline constexpr uint32_t kProductDTP20 = 0xD020;
inline constexpr uint32_t kProductDTP70 = 0xD070;

// Status-word bit of an exchange the instrument asks to have sent again.
inline constexpr uint32_t kStatusResend = 0x10000;

enum class EventType : uint32_t { Error = 1, MessageReceived = 2, User = 4 };

// One notification of the instrument.
struct Event {
    EventType type = EventType::User;
    uint32_t ulId = 0;
    uint32_t ulSubClass = 0;
    std::optional<std::string> puchData; // text of the event, when it has one
};

// Receives the notifications of one event type; called on the SDK's thread.
class Listener {
public:
    virtual ~Listener() = default;
    virtual bool OnEvent(const Event& event) = 0;
};

class Sdk {
public:
    virtual ~Sdk() = default;

    // A connection to the first instrument with the product identifier.
    virtual int32_t CreateUSBConnection(uint32_t product, std::string_view name, uint32_t count,
                                        Handle& handle) = 0;
    // The same for the instrument with the serial number (or, for the DTP70, the model text);
    // outResult stays -1 when that instrument was found.
    virtual int32_t CreateUSBConnectionEx(uint32_t product, std::string_view name, uint32_t count,
                                          std::string_view serial, Handle& handle,
                                          int32_t& outResult) = 0;
    virtual int32_t Connect(Handle handle) = 0;
    virtual int32_t Disconnect(Handle handle) = 0;
    virtual int32_t DestroyConnection(Handle handle) = 0;
    virtual int32_t ReconnectUSB(Handle handle, uint32_t product, std::string_view name,
                                 uint32_t count) = 0;

    virtual int32_t RegisterListener(Handle handle, EventType type, Listener* listener,
                                     uint32_t& registration) = 0;
    virtual int32_t UnregisterListener(Handle handle, uint32_t registration) = 0;

    // Sends the text and waits up to timeoutMs for the reply; the reply (at most replySize bytes)
    // goes to `reply`, its length to `bytes` and the instrument's status word to `status`.
    virtual int32_t SendAndReceive(Handle handle, std::string_view text, uint32_t flags1,
                                   uint32_t flags2, std::string& reply, uint32_t replySize,
                                   uint32_t timeoutMs, uint32_t& bytes, uint32_t& status) = 0;
    // Sends the text without waiting for a reply.
    virtual int32_t SendAsync(Handle handle, std::string_view text) = 0;
    virtual int32_t SetMsgTimeout(Handle handle, uint32_t timeoutMs) = 0;
};

// The SDK the plug-ins use unless a test sets another (null restores the simulator made on first
// use). The SDK set must outlive every accessor that uses it.
Sdk& DefaultSdk();
void SetDefaultSdk(Sdk* sdk);

} // namespace hl::xds
