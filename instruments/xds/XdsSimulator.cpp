/*
 * Answers the SDK calls from memory in place of an instrument. A test scripts replies, presence
 * and a hook; exchanges then log the command, run the hook and pick an answer, while notify()
 * pushes events to registered listeners. The object's state is guarded by its own mutex, and a
 * separate process-wide mutex keeps event delivery and listener removal apart. Where both are
 * needed, the dispatch mutex is taken first. Callers reach the simulator through DefaultSdk()
 * unless another Sdk was installed.
 */
#include "instruments/xds/XdsSimulator.h"

#include <algorithm>

namespace hl::xds {

namespace {

std::mutex& DefaultSdkMutex() {
    static std::mutex mutex;
    return mutex;
}
Sdk*& InstalledSdk() {
    static Sdk* sdk = nullptr;
    return sdk;
}

// Serialises the calls into the listeners with their removal, so that no listener is called
// after UnregisterListener returned.
std::mutex& DispatchMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

// The simulator is built on the first call that finds nothing installed, and later such calls get
// that same instance, with its script and counters intact.
Sdk& DefaultSdk() {
    std::lock_guard lock(DefaultSdkMutex());
    if (InstalledSdk() == nullptr) {
        // Lives to the end of the process: accessors made at any time may use it.
        static XdsSimulator* simulator = new XdsSimulator();
        return *simulator;
    }
    return *InstalledSdk();
}

// Stores the bare pointer without taking ownership, so the object must outlive its use. Null
// brings the built-in simulator back. References handed out earlier keep pointing at the former
// Sdk.
void SetDefaultSdk(Sdk* sdk) {
    std::lock_guard lock(DefaultSdkMutex());
    InstalledSdk() = sdk;
}

XdsSimulator::XdsSimulator() = default;

void XdsSimulator::setPresent(bool present) {
    std::lock_guard lock(m_mutex);
    m_present = present;
}
bool XdsSimulator::present() const {
    std::lock_guard lock(m_mutex);
    return m_present;
}
void XdsSimulator::setSerial(std::string serial) {
    std::lock_guard lock(m_mutex);
    m_serial = std::move(serial);
}
void XdsSimulator::setUVFilter(bool uv) {
    std::lock_guard lock(m_mutex);
    m_uv = uv;
}
void XdsSimulator::queueReply(const std::string& command, ScriptedReply reply) {
    std::lock_guard lock(m_mutex);
    m_queued[command].push_back(std::move(reply));
}
// A default set for "SN" or "UV" takes precedence over setSerial() or setUVFilter().
void XdsSimulator::setDefaultReply(const std::string& command, ScriptedReply reply) {
    std::lock_guard lock(m_mutex);
    m_defaults[command] = std::move(reply);
}
void XdsSimulator::setCommandHook(std::function<void(std::string_view)> hook) {
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

// The dispatch mutex stays held during the callbacks and is not recursive, so OnEvent must not
// call notify() or UnregisterListener().
void XdsSimulator::notify(const Event& event) {
    std::lock_guard dispatch(DispatchMutex());
    std::vector<Listener*> targets;
    {
        // Only the copying of targets needs the state lock; releasing it before the callbacks lets
        // a listener send commands from OnEvent without deadlock. The map's order makes listeners
        // run by ascending registration number.
        std::lock_guard lock(m_mutex);
        for (const auto& [id, r] : m_listeners) {
            if (r.type == event.type) {
                targets.push_back(r.listener);
            }
        }
    }
    for (Listener* l : targets) {
        l->OnEvent(event);
    }
}

std::vector<std::string> XdsSimulator::commands() const {
    std::lock_guard lock(m_mutex);
    return m_commands;
}
void XdsSimulator::clearCommands() {
    std::lock_guard lock(m_mutex);
    m_commands.clear();
}
int32_t XdsSimulator::connects() const {
    std::lock_guard lock(m_mutex);
    return m_connects;
}
int32_t XdsSimulator::reconnects() const {
    std::lock_guard lock(m_mutex);
    return m_reconnects;
}
int32_t XdsSimulator::disconnects() const {
    std::lock_guard lock(m_mutex);
    return m_disconnects;
}
int32_t XdsSimulator::destroys() const {
    std::lock_guard lock(m_mutex);
    return m_destroys;
}
std::size_t XdsSimulator::listenerCount() const {
    std::lock_guard lock(m_mutex);
    return m_listeners.size();
}

int32_t XdsSimulator::CreateUSBConnection(uint32_t, std::string_view, uint32_t, Handle& handle) {
    std::lock_guard lock(m_mutex);
    handle = m_nextHandle++;
    return kXdsOk;
}

int32_t XdsSimulator::CreateUSBConnectionEx(uint32_t, std::string_view, uint32_t, std::string_view,
                                            Handle& handle, int32_t& outResult) {
    std::lock_guard lock(m_mutex);
    handle = m_nextHandle++;
    // The call succeeds and issues a handle even when unplugged; only outResult tells the two
    // cases apart.
    outResult = m_present ? -1 : 0;
    return kXdsOk;
}

int32_t XdsSimulator::Connect(Handle handle) {
    std::lock_guard lock(m_mutex);
    // Handles are numbered from 1, which leaves 0 to mean no connection. Failed attempts are not
    // counted.
    if (handle == 0 || !m_present) {
        return kXdsNoDevice;
    }
    ++m_connects;
    return kXdsOk;
}

int32_t XdsSimulator::Disconnect(Handle handle) {
    std::lock_guard lock(m_mutex);
    if (handle == 0) {
        return kXdsFailed;
    }
    ++m_disconnects;
    return kXdsOk;
}

int32_t XdsSimulator::DestroyConnection(Handle handle) {
    std::lock_guard lock(m_mutex);
    if (handle == 0) {
        return kXdsFailed;
    }
    ++m_destroys;
    return kXdsOk;
}

int32_t XdsSimulator::ReconnectUSB(Handle handle, uint32_t, std::string_view, uint32_t) {
    std::lock_guard lock(m_mutex);
    if (handle == 0 || !m_present) {
        return kXdsNoDevice;
    }
    ++m_reconnects;
    return kXdsOk;
}

int32_t XdsSimulator::RegisterListener(Handle handle, EventType type, Listener* listener,
                                       uint32_t& registration) {
    std::lock_guard lock(m_mutex);
    if (handle == 0 || listener == nullptr) {
        return kXdsFailed;
    }
    registration = m_nextRegistration++;
    m_listeners[registration] = Registration{type, listener};
    return kXdsOk;
}

int32_t XdsSimulator::UnregisterListener(Handle, uint32_t registration) {
    // Waits for a running notify() to finish, so the caller may destroy the listener afterwards. A
    // number already removed gives kXdsFailed.
    std::lock_guard dispatch(DispatchMutex());
    std::lock_guard lock(m_mutex);
    return m_listeners.erase(registration) == 1 ? kXdsOk : kXdsFailed;
}

void XdsSimulator::record(std::string_view text) {
    std::function<void(std::string_view)> hook;
    {
        std::lock_guard lock(m_mutex);
        m_commands.emplace_back(text);
        // Calling a copy outside the lock lets the hook use the simulator's own setters, even
        // replace itself.
        hook = m_hook;
    }
    if (hook) {
        hook(text);
    }
}

int32_t XdsSimulator::SendAndReceive(Handle handle, std::string_view text, uint32_t, uint32_t,
                                     std::string& reply, uint32_t replySize, uint32_t,
                                     uint32_t& bytes, uint32_t& status) {
    if (handle == 0) {
        return kXdsFailed;
    }
    // Logged before the presence check, so commands to an unplugged instrument appear too. A reply
    // queued or an unplugging done by the hook already affects this very exchange.
    record(text);
    std::lock_guard lock(m_mutex);
    if (!m_present) {
        return kXdsNoDevice;
    }
    ScriptedReply answer;
    // A drained queue stays in the map, hence the empty test before falling back. A command
    // matching no branch succeeds with status 0 and empty text.
    if (auto it = m_queued.find(text); it != m_queued.end() && !it->second.empty()) {
        answer = std::move(it->second.front());
        it->second.pop_front();
    } else if (auto d = m_defaults.find(text); d != m_defaults.end()) {
        answer = d->second;
    } else if (text == "SN") {
        answer.text = m_serial;
    } else if (text == "UV") {
        answer.text = m_uv ? "1" : "0";
    }
    // Cuts the text to the caller's limit without an error: "SIM0000001" with replySize 4 yields
    // "SIM0" and bytes 4.
    reply.assign(answer.text, 0, std::min<std::size_t>(answer.text.size(), replySize));
    bytes = static_cast<uint32_t>(reply.size());
    status = answer.status;
    return answer.result;
}

// Consumes no scripted reply; a resulting event has to come from notify().
int32_t XdsSimulator::SendAsync(Handle handle, std::string_view text) {
    if (handle == 0) {
        return kXdsFailed;
    }
    record(text);
    std::lock_guard lock(m_mutex);
    return m_present ? kXdsOk : kXdsNoDevice;
}

int32_t XdsSimulator::SetMsgTimeout(Handle handle, uint32_t) {
    return handle == 0 ? kXdsFailed : kXdsOk;
}

} // namespace hl::xds
