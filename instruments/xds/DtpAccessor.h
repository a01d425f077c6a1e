#pragma once

// The strip readers' one way to their instrument (DTP20 and DTP70): opens the USB connection
// through the SDK interface (XdsSdk.h), sends the instrument's text commands and keeps their
// replies, and turns the SDK's notifications (a strip or the target-ID strip was read, a failed
// read, an error, a button, the scan's start and end, a lost connection) into flags and a buffer
// that the measurement polls.
//
// The two instruments differ only in their profile (product, buffer size, exchange arguments).
//
// Results: kInstrOk, kInstrFileRead (a file to load cannot be read), kInstrNoMemory, kInstrInternal
// (the connection or its listeners cannot be made or registered), kInstrParameter (no text, nothing
// open), kInstrNoInstrument (the named instrument is not there), kInstrSetupFailed (the connection
// cannot be opened), kInstrDeviceFailed (a command failed after its resends).
//
// Threads: the SDK calls the listeners on its own thread; the flags, the event table and the
// scanned text are guarded by one lock, the connection and the last reply by another. Commands may
// come from any one thread at a time; every wait is bounded.

#include "foundation/Clock.h"
#include "foundation/Value.h"
#include "instruments/common/InstrumentError.h"
#include "instruments/xds/XdsSdk.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace hl::xds {

using instr::InstrumentCode;
using enum instr::InstrumentCode;

struct DtpProfile {
    uint32_t product;    // USB product identifier
    uint32_t bufferSize; // reply and scanned-text buffers; texts keep at most bufferSize - 1
    uint32_t flags1;     // SendAndReceive's two flag words
    uint32_t flags2;
    uint32_t timeoutMs;      // SendAndReceive's time-out
    uint32_t calibTimeoutMs; // message time-out around the white calibration
};
inline constexpr DtpProfile kProfileDTP20{kProductDTP20, 1024, 0, 0, 5000, 5000};
inline constexpr DtpProfile kProfileDTP70{kProductDTP70, 10000, 0, 1, 1000, 1000};

// Sends of one exchange while the instrument asks for a resend (status bit kStatusResend).
inline constexpr int kMaxSends = 10;
// Message time-out outside the white calibration.
inline constexpr uint32_t kIdleMsgTimeoutMs = 250;
// The largest target-definition file loaded.
inline constexpr std::size_t kMaxTdlFile = 256 * 1024;

// Keys of the event table.
inline constexpr std::string_view kEventMessage = "XDSEVENT_MESSAGE_RECEIVED";
inline constexpr std::string_view kEventError = "XDSEVENT_ERROR";
inline constexpr std::string_view kEventUser = "XDSEVENT_USER";

class DtpAccessor {
public:
    // sdk null: DefaultSdk() at each initialize; clock null: SystemClock().
    explicit DtpAccessor(const DtpProfile& profile, Sdk* sdk = nullptr, Clock* clock = nullptr);
    ~DtpAccessor();
    DtpAccessor(const DtpAccessor&) = delete;
    DtpAccessor& operator=(const DtpAccessor&) = delete;

    // ---- Connection ----
    // Opens the instrument (with a serial number, or for the DTP70 its model text, the named
    // one) and registers the listeners for messages, errors and user events in that order.
    InstrumentCode initialize(std::optional<std::string_view> serial = std::nullopt);
    // Closes everything; safe at any time and twice. Always kInstrOk.
    InstrumentCode terminate();
    // The same, but the connection is dropped without disconnecting or destroying it through the
    // SDK (the instrument has gone away in the middle of a scan).
    InstrumentCode terminate2();
    InstrumentCode reconnectUSB();
    bool isOpen() const;

    // ---- Commands ----
    InstrumentCode sendAndReceive(std::string_view text);
    InstrumentCode sendAsync(std::string_view text);
    // Two upper-case hexadecimal digits of the value, two of the setting, "CF".
    InstrumentCode configuration(uint32_t setting, uint32_t value);
    static std::string configurationText(uint32_t setting, uint32_t value);
    InstrumentCode clearErrors();
    InstrumentCode clearDatabaseRecords();
    InstrumentCode resetInstrument();
    InstrumentCode getSerial(std::string& out);
    InstrumentCode getData(std::string& out);
    InstrumentCode getScannedIndex(std::string& out);
    InstrumentCode sendTargetDefinition(std::string& out);
    // "00TS" for -1, "01TS" for 0, else three decimal digits of the line and "01TS".
    InstrumentCode transmitStrip(int32_t line, std::string& out);
    static std::string transmitStripText(int32_t line);
    InstrumentCode checkUVFilter(uint16_t& uv);
    InstrumentCode loadTDLFile(const std::filesystem::path& path);
    InstrumentCode whiteCalibration();
    // "AB" without waiting for a reply, then waits (at most `limit`) for the instrument's button
    // or error notification.
    InstrumentCode stopScan(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The reply of the last exchange.
    std::string lastReply() const;

    // ---- Notifications ----
    void putEventBuffer(const Event& event);
    // 1 with the text of a strip or target-ID notification (cleared as it is read), -1 when the
    // instrument announced a failed read of the target-ID strip, 0 when nothing came (then a
    // pending status error is cleared on the instrument).
    int32_t observeScanned(std::string& out);
    // 0 once after each connection-lost notification, else 1.
    int32_t isConnection();
    bool isConnected();
    bool isScanStarted();
    bool isScanCompleted();
    bool isButtonPushed();
    bool isErrorOccured() const;
    Value listenerEventDic() const;

private:
    class EventListener;
    InstrumentCode exchange(std::string_view text, std::string* copyOut);
    InstrumentCode closeLocked(bool throughSdk);
    bool checkListenerInfo(std::string_view key, uint32_t id, uint32_t subClass);

    const DtpProfile m_profile;
    Sdk* const m_fixedSdk;
    Clock& m_clock;

    mutable std::mutex m_cmdMutex; // the connection, the listeners and the reply
    Sdk* m_sdk = nullptr;
    Handle m_handle = 0;
    std::unique_ptr<EventListener> m_listeners[3];
    uint32_t m_registrations[3] = {};
    std::string m_rcvBuf;
    uint32_t m_bytesReceived = 0;
    uint32_t m_statusCode = 0;

    mutable std::mutex m_eventMutex; // the event table, the scanned text and the flags
    Value m_dicListener = Value::dictionary();
    std::string m_scannedData;
    bool m_tidScanned = false;
    bool m_lineScanned = false;
    bool m_subClassErr = false;
    bool m_calibErr = false;
    bool m_connectErr = false;
};

} // namespace hl::xds
