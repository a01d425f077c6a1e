/*
 * Drives one strip reader through two flows, commands going out and notifications coming in.
 * Commands pass through exchange(), which holds m_cmdMutex for the whole round trip; notifications
 * reach putEventBuffer() through the listeners and take only m_eventMutex, so an event can be
 * recorded while a command still waits for its reply. Where both locks are held, m_cmdMutex is
 * taken first. initialize() must succeed before a command can get through, and the polling calls
 * clear what they report, except for m_calibErr, which stays set until the next initialize().
 */
#include "instruments/xds/DtpAccessor.h"

#include "foundation/SafeFiles.h"
#include "interfaces/MRDResults.h"

#include <algorithm>
#include <cstdio>

namespace hl::xds {

namespace {

// The index ties three arrays together: type i is registered with m_listeners[i], and its
// registration number is kept in m_registrations[i].
constexpr EventType kListenerTypes[3] = {EventType::MessageReceived, EventType::Error,
                                         EventType::User};

// Notification identifiers and sub-classes the accessor reacts to.
constexpr uint32_t kSubClassButton = 60;
constexpr uint32_t kSubClassReadFailed = 94;
constexpr uint32_t kSubClassConnectionLost = 43;
constexpr uint32_t kIdConnectionError = 7;
constexpr uint32_t kIdUserDetached = 39;
constexpr uint32_t kIdScanStarted = 34;
constexpr uint32_t kIdScanCompleted = 35;
// Shared by the detached, scan-started and scan-completed events, which differ only in their
// identifier.
constexpr uint32_t kSubClassUser = 127;

std::string_view KeyOf(EventType type) {
    switch (type) {
    case EventType::MessageReceived:
        return kEventMessage;
    case EventType::Error:
        return kEventError;
    case EventType::User:
        return kEventUser;
    }
    // Reached only by a value outside the enumeration, which is then filed as a user event.
    return kEventUser;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

// Forwards to the accessor on the SDK's thread. The SDK is given a raw pointer to it, so it has to
// stay alive until its registration is withdrawn.
class DtpAccessor::EventListener final : public Listener {
public:
    explicit EventListener(DtpAccessor& owner) : m_owner(owner) {}
    bool OnEvent(const Event& event) override {
        m_owner.putEventBuffer(event);
        return true;
    }

private:
    DtpAccessor& m_owner;
};

DtpAccessor::DtpAccessor(const DtpProfile& profile, Sdk* sdk, Clock* clock)
    : m_profile(profile), m_fixedSdk(sdk), m_clock(clock ? *clock : SystemClock()) {}

DtpAccessor::~DtpAccessor() {
    terminate();
}

bool DtpAccessor::isOpen() const {
    std::lock_guard lock(m_cmdMutex);
    return m_handle != 0;
}

// Starts by closing what was open, so it can be called again to reopen. Each failure after that
// also goes through closeLocked, which leaves no handle, listener or registration behind.
InstrumentCode DtpAccessor::initialize(std::optional<std::string_view> serial) {
    std::lock_guard lock(m_cmdMutex);
    closeLocked(true);
    m_sdk = m_fixedSdk ? m_fixedSdk : &DefaultSdk();
    for (auto& l : m_listeners) {
        l = std::make_unique<EventListener>(*this);
    }
    m_rcvBuf.clear();
    m_bytesReceived = 0;
    m_statusCode = 0;
    {
        // An event from an earlier connection must not be taken for one of the new connection, so
        // flags, text and table are emptied before any listener is registered.
        std::lock_guard events(m_eventMutex);
        m_scannedData.clear();
        m_tidScanned = m_lineScanned = m_subClassErr = m_calibErr = m_connectErr = false;
        m_dicListener = Value::dictionary();
    }
    Handle handle = 0;
    if (serial) {
        int32_t found = 0;
        if (m_sdk->CreateUSBConnectionEx(m_profile.product, "", 1, *serial, handle, found) !=
            kXdsOk) {
            closeLocked(true);
            return kInstrInternal;
        }
        // Only -1 means the named instrument answered. With 0 there is no connection to give back;
        // with another value the handle is stored first, because closeLocked destroys only what
        // m_handle holds.
        if (found != -1) {
            // Another instrument (or none) answered: drop the connection unopened.
            m_handle = found == 0 ? 0 : handle;
            closeLocked(true);
            return kInstrNoInstrument;
        }
    } else if (m_sdk->CreateUSBConnection(m_profile.product, "", 1, handle) != kXdsOk) {
        closeLocked(true);
        return kInstrInternal;
    }
    m_handle = handle;
    if (m_sdk->Connect(m_handle) != kXdsOk) {
        closeLocked(true);
        return kInstrSetupFailed;
    }
    for (int i = 0; i < 3; ++i) {
        if (m_sdk->RegisterListener(m_handle, kListenerTypes[i], m_listeners[i].get(),
                                    m_registrations[i]) != kXdsOk) {
            closeLocked(true);
            return kInstrInternal;
        }
    }
    return kInstrOk;
}

// The caller must hold m_cmdMutex. A second call finds zero registrations and a zero handle and so
// makes no SDK calls.
InstrumentCode DtpAccessor::closeLocked(bool throughSdk) {
    if (m_sdk != nullptr) {
        // Unregistering comes before the listeners are destroyed and while m_handle is still
        // valid, since the SDK needs the handle and would otherwise keep pointers to dead objects.
        // It happens even when throughSdk is false.
        for (int i = 0; i < 3; ++i) {
            if (m_registrations[i] != 0) {
                m_sdk->UnregisterListener(m_handle, m_registrations[i]);
                m_registrations[i] = 0;
            }
        }
        if (m_handle != 0 && throughSdk) {
            m_sdk->Disconnect(m_handle);
            m_sdk->DestroyConnection(m_handle);
        }
    }
    for (auto& l : m_listeners) {
        l.reset();
    }
    m_handle = 0;
    m_rcvBuf.clear();
    return kInstrOk;
}

InstrumentCode DtpAccessor::terminate() {
    std::lock_guard lock(m_cmdMutex);
    return closeLocked(true);
}

InstrumentCode DtpAccessor::terminate2() {
    std::lock_guard lock(m_cmdMutex);
    return closeLocked(false);
}

InstrumentCode DtpAccessor::reconnectUSB() {
    std::lock_guard lock(m_cmdMutex);
    // A non-zero handle also implies that m_sdk is set, so this test guards the pointer as well.
    if (m_handle == 0) {
        return kInstrDeviceFailed;
    }
    return m_sdk->ReconnectUSB(m_handle, m_profile.product, "", 1) == kXdsOk ? kInstrOk
                                                                             : kInstrDeviceFailed;
}

// Common path of the commands that wait for a reply. It takes m_cmdMutex itself, and the mutex is
// not recursive, so callers must not hold it.
InstrumentCode DtpAccessor::exchange(std::string_view text, std::string* copyOut) {
    if (text.empty()) {
        return kInstrParameter;
    }
    std::lock_guard lock(m_cmdMutex);
    if (m_handle == 0) {
        return kInstrParameter;
    }
    // Errors left on the instrument would fail the command; strip transfers go without.
    if (text != "CE" && !Contains(text, "01TS")) {
        std::string ignored;
        uint32_t bytes = 0;
        uint32_t status = 0;
        m_sdk->SendAndReceive(m_handle, "CE", m_profile.flags1, m_profile.flags2, ignored,
                              m_profile.bufferSize, m_profile.timeoutMs, bytes, status);
    }
    // Setting the resend bit beforehand lets the loop make its first send. If the instrument asks
    // again after each one, the loop ends at kMaxSends, with the bit still set for the check
    // below.
    m_statusCode = kStatusResend;
    int32_t result = kXdsFailed;
    for (int sends = 0; (m_statusCode & kStatusResend) != 0 && sends < kMaxSends; ++sends) {
        m_rcvBuf.clear();
        m_bytesReceived = 0;
        result = m_sdk->SendAndReceive(m_handle, text, m_profile.flags1, m_profile.flags2, m_rcvBuf,
                                       m_profile.bufferSize, m_profile.timeoutMs, m_bytesReceived,
                                       m_statusCode);
        if (result != kXdsOk) {
            break; // a failed call is not resent: each one may have waited its whole time-out
        }
    }
    // A command the instrument still asks to resend after the last send has not succeeded.
    if (result != kXdsOk || (m_statusCode & kStatusResend) != 0) {
        return kInstrDeviceFailed;
    }
    // The copy is cut to bufferSize - 1, for example 1023 bytes for the DTP20, while m_rcvBuf
    // keeps the full reply for lastReply(). On failure copyOut is left untouched.
    if (copyOut) {
        *copyOut = m_rcvBuf.substr(0, m_profile.bufferSize - 1);
    }
    return kInstrOk;
}

InstrumentCode DtpAccessor::sendAndReceive(std::string_view text) {
    return exchange(text, nullptr);
}

// Unlike exchange(), a failed send closes the whole connection, so initialize() is needed before
// the next command. Empty text is refused without closing anything.
InstrumentCode DtpAccessor::sendAsync(std::string_view text) {
    if (text.empty()) {
        return kInstrParameter;
    }
    std::lock_guard lock(m_cmdMutex);
    if (m_handle == 0 || m_sdk->SendAsync(m_handle, text) != kXdsOk) {
        closeLocked(true);
        return kInstrDeviceFailed;
    }
    return kInstrOk;
}

std::string DtpAccessor::configurationText(uint32_t setting, uint32_t value) {
    char text[16];
    // The masks keep each number to two digits: setting 0x1A with value 1 gives "011ACF".
    std::snprintf(text, sizeof text, "%02X%02X%s", value & 0xFF, setting & 0xFF, "CF");
    return text;
}

InstrumentCode DtpAccessor::configuration(uint32_t setting, uint32_t value) {
    return exchange(configurationText(setting, value), nullptr);
}

InstrumentCode DtpAccessor::clearErrors() {
    return exchange("CE", nullptr);
}
InstrumentCode DtpAccessor::clearDatabaseRecords() {
    return exchange("01CD", nullptr);
}
InstrumentCode DtpAccessor::resetInstrument() {
    return exchange("RI", nullptr);
}
InstrumentCode DtpAccessor::getSerial(std::string& out) {
    return exchange("SN", &out);
}
InstrumentCode DtpAccessor::getData(std::string& out) {
    return exchange("TT", &out);
}
InstrumentCode DtpAccessor::getScannedIndex(std::string& out) {
    return exchange("01TT", &out);
}
InstrumentCode DtpAccessor::sendTargetDefinition(std::string& out) {
    return exchange("ST", &out);
}

std::string DtpAccessor::transmitStripText(int32_t line) {
    if (line == -1) {
        return "00TS";
    }
    if (line == 0) {
        return "01TS";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%03d01TS", static_cast<int>(line));
    return text;
}

InstrumentCode DtpAccessor::transmitStrip(int32_t line, std::string& out) {
    return exchange(transmitStripText(line), &out);
}

InstrumentCode DtpAccessor::checkUVFilter(uint16_t& uv) {
    std::string reply;
    const InstrumentCode result = exchange("UV", &reply);
    if (result == kInstrOk) {
        // An empty reply counts as 0, as does one beginning with '0'. When the exchange fails, uv
        // keeps its old value.
        uv = !reply.empty() && reply[0] != '0' ? 1 : 0;
    }
    return result;
}

InstrumentCode DtpAccessor::loadTDLFile(const std::filesystem::path& path) {
    const auto bytes = ReadRegularFile(path, kMaxTdlFile);
    if (!bytes) {
        return kInstrFileRead;
    }
    // The file's contents and the closing "DT" go out as one command.
    std::string text(bytes->begin(), bytes->end());
    text += "DT";
    return exchange(text, nullptr);
}

InstrumentCode DtpAccessor::whiteCalibration() {
    {
        std::lock_guard lock(m_cmdMutex);
        if (m_handle == 0) {
            return kInstrParameter;
        }
        m_sdk->SetMsgTimeout(m_handle, m_profile.calibTimeoutMs);
    }
    const InstrumentCode result = exchange("CR", nullptr);
    uint32_t status = 0;
    {
        std::lock_guard lock(m_cmdMutex);
        if (m_handle != 0) {
            m_sdk->SetMsgTimeout(m_handle, kIdleMsgTimeoutMs);
        }
        status = m_statusCode;
    }
    // exchange() looks only at the resend bit, so here any other non-zero status also counts as a
    // failure.
    if (result == kInstrOk && status != 0) {
        return kInstrDeviceFailed; // the instrument did not accept its white reference
    }
    return result;
}

InstrumentCode DtpAccessor::stopScan(std::chrono::milliseconds limit) {
    const InstrumentCode result = sendAsync("AB");
    if (result != kInstrOk) {
        return result;
    }
    // The wait's outcome is not passed on: kInstrOk says that "AB" was sent, even if the limit ran
    // out. No lock is held meanwhile, so the listeners can deliver the awaited event.
    WaitUntil(
        m_clock, [&] { return isButtonPushed() || isErrorOccured(); }, limit);
    return result;
}

std::string DtpAccessor::lastReply() const {
    std::lock_guard lock(m_cmdMutex);
    return m_rcvBuf;
}

void DtpAccessor::putEventBuffer(const Event& event) {
    const std::size_t keep = m_profile.bufferSize - 1;
    std::lock_guard lock(m_eventMutex);
    Value stored = Value::dictionary();
    stored["ulId"] = event.ulId;
    stored["ulSubClass"] = event.ulSubClass;
    if (event.puchData) {
        stored["puchData"] = *event.puchData;
    }
    // The table holds the latest event of each type, so a newer one replaces an event nobody has
    // polled yet.
    m_dicListener[KeyOf(event.type)] = std::move(stored);

    switch (event.type) {
    case EventType::MessageReceived: {
        // Identifier 0 with sub-class 0 is no error and 60 is the button; another sub-class, such
        // as 94, sets the flag.
        if (event.ulId == 0 && event.ulSubClass != 0 && event.ulSubClass != kSubClassButton) {
            m_calibErr = true;
        }
        const std::string_view text = event.puchData ? std::string_view(*event.puchData) : "";
        if (Contains(text, "ST")) {
            m_scannedData = std::string(text.substr(0, keep));
            m_tidScanned = true;
        }
        if (Contains(text, "TS")) {
            m_scannedData = std::string(text.substr(0, keep));
            m_lineScanned = true;
        }
        if (Contains(text, "CS02") || Contains(text, "CS03")) {
            // Empty text together with m_tidScanned is how a failed read is signalled:
            // observeScanned() turns the pair into -1. The sub-class is non-zero too, so
            // m_subClassErr remains for a later poll, which then sends "CE".
            if (event.ulSubClass == kSubClassReadFailed) {
                m_scannedData.clear();
                m_tidScanned = true;
            }
            if (event.ulSubClass != 0) {
                m_subClassErr = true;
            }
        }
        break;
    }
    case EventType::Error:
        if (event.ulSubClass == kSubClassConnectionLost) {
            m_connectErr = true;
        }
        break;
    case EventType::User:
        break;
    }
}

// The target-ID flag is looked at before the line flag, and one call reports one of them. When the
// result is 0, out is not changed.
int32_t DtpAccessor::observeScanned(std::string& out) {
    bool clearPending = false;
    {
        std::lock_guard lock(m_eventMutex);
        if (m_tidScanned) {
            m_tidScanned = false;
            out = m_scannedData;
            return out.empty() ? -1 : 1;
        }
        if (m_lineScanned) {
            m_lineScanned = false;
            out = m_scannedData;
            return 1;
        }
        clearPending = m_subClassErr;
        m_subClassErr = false;
    }
    // Sent only after m_eventMutex is released: the command may wait for its time-out, and the
    // SDK's thread needs that lock to deliver events.
    if (clearPending) {
        clearErrors();
    }
    return 0;
}

int32_t DtpAccessor::isConnection() {
    std::lock_guard lock(m_eventMutex);
    if (m_connectErr) {
        m_connectErr = false;
        return 0;
    }
    return 1;
}

// A match removes the entry, so each event is reported once; an entry that does not match stays
// for the other queries.
bool DtpAccessor::checkListenerInfo(std::string_view key, uint32_t id, uint32_t subClass) {
    std::lock_guard lock(m_eventMutex);
    const Value* stored = m_dicListener.find(key);
    if (stored == nullptr || stored->intAt("ulId", -1) != id ||
        stored->intAt("ulSubClass", -1) != subClass) {
        return false;
    }
    m_dicListener.erase(key);
    return true;
}

bool DtpAccessor::isConnected() {
    // Both queries run before the results are combined, so each pending event is consumed now.
    // Joined directly with &&, a loss would leave the detached event to be reported by the next
    // poll.
    const bool lost = checkListenerInfo(kEventError, kIdConnectionError, kSubClassConnectionLost);
    const bool detached = checkListenerInfo(kEventUser, kIdUserDetached, kSubClassUser);
    return !lost && !detached;
}
bool DtpAccessor::isScanStarted() {
    return checkListenerInfo(kEventUser, kIdScanStarted, kSubClassUser);
}
bool DtpAccessor::isScanCompleted() {
    return checkListenerInfo(kEventUser, kIdScanCompleted, kSubClassUser);
}
bool DtpAccessor::isButtonPushed() {
    return checkListenerInfo(kEventMessage, 0, kSubClassButton);
}
bool DtpAccessor::isErrorOccured() const {
    std::lock_guard lock(m_eventMutex);
    // Reading does not clear the flag, unlike the queries above.
    return m_calibErr;
}

Value DtpAccessor::listenerEventDic() const {
    std::lock_guard lock(m_eventMutex);
    return m_dicListener;
}

} // namespace hl::xds
