#pragma once

// The scripted simulator behind the strip readers' SDK interface: one simulated instrument that is
// plugged in or not, answers every command from a script (a queue of replies per command text, a
// default reply otherwise), records every command it received, and sends notifications to the
// registered listeners when told (from the thread that tells it, standing for the SDK's thread).
// A hook sees every command as it arrives, so a script can react (e.g. start a scan when the
// target definition was loaded).

#include "instruments/xds/XdsSdk.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hl::xds {

struct ScriptedReply {
    int32_t result = kXdsOk; // the call's own result
    uint32_t status = 0;     // the instrument's status word
    std::string text;        // the reply
};

class XdsSimulator final : public Sdk {
public:
    XdsSimulator();

    // ---- The script ----
    void setPresent(bool present); // unplugged: no connection, every exchange fails
    bool present() const;
    void setSerial(std::string serial); // answers "SN"
    void setUVFilter(bool uv);          // answers "UV"
    // Replies for a command text, used in order; after them the default reply.
    void queueReply(const std::string& command, ScriptedReply reply);
    // The reply when nothing is queued (status 0, empty text unless set here).
    void setDefaultReply(const std::string& command, ScriptedReply reply);
    // Called (outside the simulator's lock) with every command text received.
    void setCommandHook(std::function<void(std::string_view command)> hook);
    // Sends the event to the listeners registered for its type, on the calling thread.
    void notify(const Event& event);

    // ---- What happened ----
    std::vector<std::string> commands() const; // every command text, in order (async ones too)
    void clearCommands();
    int32_t connects() const;
    int32_t reconnects() const;
    int32_t disconnects() const;
    int32_t destroys() const;
    std::size_t listenerCount() const;

    // ---- Sdk ----
    int32_t CreateUSBConnection(uint32_t product, std::string_view name, uint32_t count,
                                Handle& handle) override;
    int32_t CreateUSBConnectionEx(uint32_t product, std::string_view name, uint32_t count,
                                  std::string_view serial, Handle& handle,
                                  int32_t& outResult) override;
    int32_t Connect(Handle handle) override;
    int32_t Disconnect(Handle handle) override;
    int32_t DestroyConnection(Handle handle) override;
    int32_t ReconnectUSB(Handle handle, uint32_t product, std::string_view name,
                         uint32_t count) override;
    int32_t RegisterListener(Handle handle, EventType type, Listener* listener,
                             uint32_t& registration) override;
    int32_t UnregisterListener(Handle handle, uint32_t registration) override;
    int32_t SendAndReceive(Handle handle, std::string_view text, uint32_t flags1, uint32_t flags2,
                           std::string& reply, uint32_t replySize, uint32_t timeoutMs,
                           uint32_t& bytes, uint32_t& status) override;
    int32_t SendAsync(Handle handle, std::string_view text) override;
    int32_t SetMsgTimeout(Handle handle, uint32_t timeoutMs) override;

private:
    struct Registration {
        EventType type;
        Listener* listener;
    };
    void record(std::string_view text);

    mutable std::mutex m_mutex; // guards everything below
    bool m_present = true;
    std::string m_serial = "SIM0000001";
    bool m_uv = false;
    std::map<std::string, std::deque<ScriptedReply>, std::less<>> m_queued;
    std::map<std::string, ScriptedReply, std::less<>> m_defaults;
    std::function<void(std::string_view)> m_hook;
    std::vector<std::string> m_commands;
    std::map<uint32_t, Registration> m_listeners;
    uint32_t m_nextRegistration = 1;
    Handle m_nextHandle = 1;
    int32_t m_connects = 0;
    int32_t m_reconnects = 0;
    int32_t m_disconnects = 0;
    int32_t m_destroys = 0;
};

} // namespace hl::xds
