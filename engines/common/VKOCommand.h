// The printer transport.
//
// Every conversation of an engine with a printer goes through one CVKOCommand, made for one
// printer address and usually deleted at the end of the engine operation. It does not talk to the
// hardware itself: it loads the printer I/O module (interfaces/VKOPlugin.h) and drives it through
// its function table (IOHandler, XPlugin). On top of the raw exchange it offers the status record,
// the IEEE 1284 device ID, a command/reply exchange that becomes an SNMP request on network ports,
// the maintenance exchanges (MaintenanceExchanges.cpp) and a printer-status thread that watches the
// printer while a job streams.
//
// Results are EngineCode values (EngineError.h); IOHandler answers the I/O module's own codes.
#pragma once

#include "CommandSequence.h"
#include "EngineError.h"
#include "PrinterAddress.h"
#include "PrnCmd.h"
#include "SWMThread.h"
#include "StatusReply.h"
#include "foundation/Locations.h"
#include "interfaces/VKOPlugin.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hl::engine {

// ---- The I/O module's location ----

// VKO/64bit/VKOP.so of the locations' plug-ins folder; nothing when they know none.
std::optional<std::filesystem::path> BuildVKOPath(const Locations& locations);

// ---- The loaded module ----

class XPlugin {
public:
    // Loads the module and makes an instance for the type identifier; unusable on failure.
    XPlugin(const std::filesystem::path& path, const char* typeId);
    virtual ~XPlugin();
    XPlugin(const XPlugin&) = delete;
    XPlugin& operator=(const XPlugin&) = delete;

    bool loaded() const { return m_instance != nullptr; }
    // The interface for the identifier, with one reference for the caller; null when none.
    virtual void* GetInterface(const char* interfaceId);
    virtual void* GetInterface(const std::string& interfaceId);

private:
    void* m_library = nullptr; // never unloaded: plug-ins stay loaded
    VKOInstance* m_instance = nullptr;
};

// The I/O interface of one connection. A call in the wrong state answers kIOWrongState without
// reaching the module.
inline constexpr int32_t kIOWrongState = -1;

class IOHandler {
public:
    IOHandler(std::span<const uint8_t> address, VKOErrorHandler handler, void* context,
              const std::filesystem::path& pluginPath);
    virtual ~IOHandler();
    IOHandler(const IOHandler&) = delete;
    IOHandler& operator=(const IOHandler&) = delete;

    bool initialised() const { return m_initialised != 0; }
    bool isOpen() const { return m_open != 0; }

    virtual int32_t Open();
    virtual int32_t Close();
    virtual int32_t Cancel();
    virtual int32_t Write(const uint8_t* bytes, uint32_t& count);
    virtual int32_t Flush(uint8_t mode);
    virtual int32_t Tab();
    virtual int32_t Read(uint8_t* buffer, uint32_t& size);
    // Fills VKO_STATUS_BUFFER_SIZE bytes.
    virtual int32_t Status(char* buffer);
    virtual int32_t GetInfo(VKOXInfo& info);
    virtual int32_t IOCTL(int32_t code, void* argument);
    virtual int32_t Control(VKOControlElement& element);
    // Needs buffer and size; size in: capacity, out: the device ID's length.
    virtual int32_t GetDeviceID(char* buffer, uint32_t& size);
    virtual int32_t DisableQuickClose();

private:
    std::unique_ptr<XPlugin> m_plugin;
    VKOIO* m_io = nullptr;
    std::vector<uint8_t> m_address;
    std::string m_path;
    uint16_t m_initialised = 0;
    uint16_t m_open = 0;
};

// ---- The transport ----

// Buffer sizes of the exchanges.
inline constexpr size_t kSequenceBuffer = 128;
inline constexpr size_t kQueryBuffer = 512;
inline constexpr size_t kDeviceIdBuffer = 512;
inline constexpr size_t kSnmpRequestBuffer = 200;
inline constexpr size_t kSnmpResponseBuffer = 300;
// The status thread's pause between reads.
inline constexpr uint32_t kStatusPollMs = 1000;

// ---- The settings queries' answers (MaintenanceExchanges.cpp) ----

// The two characters after the header in a query's reply buffer (all of it is searched, as
// SearchReplyTop does); nothing when the header is absent or the answer would end past the buffer.
using QueryAnswer = std::array<char, 2>;
std::optional<QueryAnswer> FindQueryAnswer(std::span<const uint8_t> reply, std::string_view header);
// The values of the answers; nothing for an answer that holds no valid value. Automatic cut: two
// decimal digits. User paper: "00" is 0, else two hexadecimal digits of a positive value. Platen
// gap: the settings "00" to "03" are the positions 1 to 4.
std::optional<uint16_t> AutoCutOfAnswer(const QueryAnswer& answer);
std::optional<int32_t> UserPaperOfAnswer(const QueryAnswer& answer);
std::optional<int32_t> PlatenGapOfAnswer(const QueryAnswer& answer);

class CVKOCommand : public IPrnCmd {
public:
    // Stores the rcode, the flag and a copy of the address; a port name beginning with "TCP/IP"
    // is a network port. The I/O module is the one of the locations (BuildVKOPath). Nothing is
    // opened.
    CVKOCommand(std::span<const uint8_t> address, const PascalPortName& port, uint16_t rcode,
                uint16_t jobHistory, Locations locations);
    ~CVKOCommand() override;
    CVKOCommand(const CVKOCommand&) = delete;
    CVKOCommand& operator=(const CVKOCommand&) = delete;

    // Status record into the reply: kVKOSuccess; kVKOIOFailed when the status call fails;
    // kVKOGeneral without a wrapper; kVKOSuccess with an empty reply when the text has no CR LF;
    // kVKOWrapperFailed when the record cannot be stored.
    EngineCode GetStatus(CStatusReply& reply) override;
    // Maintenance exchanges (MaintenanceExchanges.cpp). A query answers kVKOGeneral and leaves its
    // output untouched when the reply lacks the header or holds no valid value.
    EngineCode GetPlatenGap(int32_t& value) override;
    EngineCode GetUserPaperSetting(int32_t& value) override;
    EngineCode AutoCleaning(uint16_t checkStatus, uint16_t print, uint16_t, uint16_t) override;
    EngineCode Cleaning(uint16_t checkStatus, uint8_t type) override;
    EngineCode HeadCleaning(uint16_t checkStatus, uint8_t type) override;
    virtual EngineCode PrintNozzleCheckPattern(uint16_t checkStatus);
    virtual EngineCode HWReset(uint16_t checkStatus);
    virtual EngineCode GetAutoCut(uint16_t& value);

    void SetRNumberData(uint8_t* dst) override;

    // kVKOSuccess (also when already open), kVKONoPluginPath without the module's path,
    // kVKOWrapperFailed when the wrapper cannot be made, kVKOIOFailed when the module cannot open
    // the printer.
    EngineCode Open() override;
    // kVKOSuccess (also when not open), kVKOIOFailed when the module reports that the printer did
    // not take everything written (the connection was dropped or reset before its end).
    EngineCode Close() override;
    // The model text of the device ID into out (size bytes): kVKOSuccess, kVKOIOFailed (read
    // failed or no model), kVKOGeneral without a wrapper.
    EngineCode GetDeviceID(char* out, size_t size) override;

    EngineCode Send(const uint8_t* bytes, uint32_t count);
    virtual EngineCode PrintData(const uint8_t* bytes, uint32_t count);
    EngineCode Recv(uint8_t* buffer, uint32_t& size);
    // Local port: Send, then one Read (replySize in: capacity, out: bytes read). Network port: the
    // command wrapped in an SNMP request (kVKOGeneral when it does not fit one), the response
    // copied (cut to the capacity). kVKOSuccess, kVKOIOFailed or kVKOGeneral.
    EngineCode SendAndRecv(const uint8_t* command, uint32_t length, uint8_t* reply,
                           uint32_t& replySize);
    EngineCode Cancel();
    EngineCode GetInfo(VKOXInfo& info);
    EngineCode IOCTL(int32_t code, void* argument);
    // Nothing is done (kVKOSuccess) unless input is given with a positive length; an output buffer
    // of length 0 also does nothing; without an output buffer the answer is discarded.
    EngineCode Control(const uint8_t* input, uint32_t inputLength, uint8_t* output,
                       uint32_t outputLength);
    // 1 when the connection carries the IEEE 1284.4 channel commands, else 0; code = kVKOSuccess,
    // kVKOIOFailed or kVKOGeneral.
    int32_t IsAvailableD4(EngineCode& code);
    IOHandler* GetIOHandler() { return m_ioHandler.get(); }
    // The call-back the I/O module reports errors to (context: this transport); takes effect for
    // a wrapper made after the call. Default VKOCommandErrorHandler.
    void SetErrorHandler(VKOErrorHandler handler) { m_errorHandler = handler; }

    virtual EngineCode PrepareJobCancel(const std::string* jobName);
    virtual EngineCode JobCancel(const std::string* jobName);

    virtual EngineCode StartPrinterStatusThread();
    virtual void SetPrintEndFlag(uint16_t flag);
    virtual uint16_t GetPrintEndFlag();
    virtual uint16_t GetStatusThreadEndFlag();
    virtual uint16_t GetPrinterCancelFlag();
    virtual void SetPrinterCancelFlag(uint16_t flag);

    bool isNetwork() const { return m_network != 0; }
    bool isOpened() const { return m_opened != 0; }
    uint16_t rcode() const { return m_rCode; }
    uint16_t jobHistory() const { return m_jobHistory; }
    SWMHandle* lockSlot() { return &m_lock; }

    friend int32_t WaitStopGetStatusThread(CVKOCommand* transport);
    friend uint32_t GetPrinterStatusThread_st(void* transport);

protected:
    // Makes the I/O wrapper when there is none: kVKOSuccess, kVKONoPluginPath or
    // kVKOWrapperFailed, as Open.
    EngineCode ensureHandler();
    void markOpened() { m_opened = 1; }
    // The SNMP community of network requests (a setting).
    virtual std::string snmpCommunity() const;
    // A send-only sequence: the ready check when asked, then Send.
    EngineCode sendSequence(uint16_t checkStatus, const uint8_t* bytes, size_t length);
    // The ready check: kVKOSuccess, the status read's code, or kVKONotReady.
    EngineCode checkReady();
    // A query: build, SendAndRecv with 512 bytes, the two characters after the header
    // (FindQueryAnswer); kVKOGeneral when there are none.
    EngineCode query(size_t (IPrnCmd::*builder)(uint8_t*, size_t), std::string_view header,
                     QueryAnswer& answer);
    // A query whose answer read() turns into the value stored in out.
    template <class T, class Value>
    EngineCode queryValue(size_t (IPrnCmd::*builder)(uint8_t*, size_t), std::string_view header,
                          std::optional<Value> (*read)(const QueryAnswer&), T& out);
    // Builds a sequence of up to `capacity` bytes with fill(CommandSequence&) and sends it (after
    // the ready check when asked).
    template <class Fill>
    EngineCode sendBuilt(uint16_t checkStatus, Fill&& fill, size_t capacity = kSequenceBuffer) {
        std::vector<uint8_t> buffer(capacity);
        CommandSequence seq(*this, buffer.data(), buffer.size());
        fill(seq);
        return sendSequence(checkStatus, buffer.data(), seq.length());
    }

private:
    uint16_t lockedRead(const uint16_t& flag);
    void lockedWrite(uint16_t& flag, uint16_t value);

    uint16_t m_rCode = 0;
    SWMHandle m_lock = nullptr;
    SWMHandle m_statusThread = nullptr;
    uint32_t m_statusThreadId = 0;
    SWMHandle m_statusThreadWake = nullptr; // wakes the status thread's pause when it must stop
    uint16_t m_printEndFlag = 0;
    uint16_t m_statusThreadEndFlag = 0;
    uint16_t m_opened = 0;
    uint16_t m_network = 0;
    std::unique_ptr<IOHandler> m_ioHandler;
    std::vector<uint8_t> m_portInfo;
    uint16_t m_printerCancelFlag = 0;
    uint16_t m_jobHistory = 0;
    VKOErrorHandler m_errorHandler = nullptr;
    Locations m_locations;
};

// The module's error call-back: the error unchanged, or VKO_ERR_STOPPED once the context's
// print-end flag is 1. A null context answers the error.
int32_t VKOCommandErrorHandler(void* context, int32_t error, const char* message);

// The printer-status thread (argument: the transport): reads the status once a second; a fatal
// printer error sets the print-end flag and a cancel on the panel the printer-cancel flag, and
// either ends it.
uint32_t GetPrinterStatusThread_st(void* transport);
// Asks the status thread to finish and waits for it: 0, or -1 for a null transport. Without a
// started thread the end flag stays set.
int32_t WaitStopGetStatusThread(CVKOCommand* transport);

// Printer error codes that do not stop a job.
bool IsNonFatalJobError(uint8_t code);

// Lock functions on a mutex-handle slot.
int32_t VKOCreateLock(SWMHandle* slot);
int32_t VKOLock(SWMHandle handle);
int32_t VKOunLock(SWMHandle handle);
int32_t VKOCloseLock(SWMHandle* slot);

} // namespace hl::engine
