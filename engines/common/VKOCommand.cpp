/*
 * Talks to a printer through a module loaded at run time and turns the module's results into
 * engine codes. CVKOCommand makes an IOHandler on first need, which loads the module through
 * XPlugin and tracks whether the interface is initialised and open. Data calls need an open
 * connection, while cancel and IOCTL need only an initialised one. A separate thread polls the
 * printer's status and reports through flags that are read and written under m_lock when there is
 * one. That thread has to end before the handler it uses is destroyed.
 */
#include "VKOCommand.h"

#include "PrinterIOSettings.h"
#include "Snmp.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace hl::engine {

// ---- The module's location ----

namespace {

constexpr const char* kVKOFolder = "VKO";
constexpr const char* kVKOArchFolder = "64bit";

} // namespace

// Without a plug-ins folder there is no path, which ensureHandler reports as kVKONoPluginPath.
// Whether the file exists is not tested here.
std::optional<std::filesystem::path> BuildVKOPath(const Locations& locations) {
    if (locations.plugInsFolder().empty()) {
        return std::nullopt;
    }
    return locations.plugInsFolder() / kVKOFolder / kVKOArchFolder / VKO_PLUGIN_FILE;
}

// ---- XPlugin ----

XPlugin::XPlugin(const std::filesystem::path& path, const char* typeId) {
    // RTLD_NOW makes a module with unresolved symbols fail here instead of at some later call, and
    // RTLD_LOCAL keeps its symbols out of the lookups of other libraries. A failure throws
    // nothing: m_instance stays null and GetInterface then answers null.
    m_library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_library == nullptr) {
        return;
    }
    auto create = reinterpret_cast<VKOPluginCreateFunction>(::dlsym(m_library, VKO_PLUGIN_SYMBOL));
    if (create != nullptr) {
        m_instance = create(typeId);
    }
}

// Gives back the instance; the library itself stays loaded.
XPlugin::~XPlugin() {
    if (m_instance != nullptr) {
        m_instance->functions->release(m_instance);
    }
}

void* XPlugin::GetInterface(const char* interfaceId) {
    if (m_instance == nullptr || interfaceId == nullptr) {
        return nullptr;
    }
    return m_instance->functions->queryInterface(m_instance, interfaceId);
}

void* XPlugin::GetInterface(const std::string& interfaceId) {
    return GetInterface(interfaceId.c_str());
}

// ---- IOHandler ----

IOHandler::IOHandler(std::span<const uint8_t> address, VKOErrorHandler handler, void* context,
                     const std::filesystem::path& pluginPath)
    : m_address(address.begin(), address.end()), m_path(pluginPath.string()) {
    m_plugin = std::make_unique<XPlugin>(pluginPath, VKO_PLUGIN_TYPE_ID);
    m_io = static_cast<VKOIO*>(m_plugin->GetInterface(VKO_IO_INTERFACE_ID));
    if (m_io == nullptr) {
        return;
    }
    VKOConnection connection{};
    // These pointers lead into members rather than into the constructor's arguments, so they stay
    // valid for as long as the handler lives.
    connection.address = m_address.data();
    connection.addressLength = static_cast<uint32_t>(m_address.size());
    connection.errorHandler = handler;
    connection.context = context;
    connection.pluginPath = m_path.c_str();
    // Zero means success. After a failure the object still exists, but its calls answer
    // kIOWrongState, so the caller learns of it from Open and not from the construction.
    if (m_io->functions->initialise(m_io, VKO_INTERFACE_VERSION, &connection) == 0) {
        m_initialised = 1;
    }
}

// Undoes the set-up in reverse: close, finalise, release. m_plugin is a member and is destroyed
// after this body, so the plug-in instance outlives the interface obtained from it.
IOHandler::~IOHandler() {
    if (m_io != nullptr) {
        if (m_initialised != 0) {
            if (m_open != 0) {
                Close();
            }
            m_io->functions->finalise(m_io);
        }
        m_io->functions->release(m_io);
    }
}

int32_t IOHandler::Open() {
    if (m_initialised == 0) {
        return kIOWrongState;
    }
    const int32_t r = m_io->functions->open(m_io);
    if (r == 0) {
        m_open = 1;
    }
    return r;
}

int32_t IOHandler::Close() {
    if (m_open == 0) {
        return kIOWrongState;
    }
    // Cleared before the module is called, so a close that fails is not tried again by the
    // destructor.
    m_open = 0;
    return m_io->functions->close(m_io);
}

// Needs no open connection, unlike the data calls below.
int32_t IOHandler::Cancel() {
    return m_initialised != 0 ? m_io->functions->cancel(m_io) : kIOWrongState;
}

// count goes in as the number of bytes offered and comes back as the module leaves it; Send
// compares the two to find a short write.
int32_t IOHandler::Write(const uint8_t* bytes, uint32_t& count) {
    return m_open != 0 ? m_io->functions->write(m_io, bytes, &count) : kIOWrongState;
}

int32_t IOHandler::Flush(uint8_t mode) {
    return m_open != 0 ? m_io->functions->flush(m_io, mode) : kIOWrongState;
}

int32_t IOHandler::Tab() {
    return m_open != 0 ? m_io->functions->tab(m_io) : kIOWrongState;
}

int32_t IOHandler::Read(uint8_t* buffer, uint32_t& size) {
    return m_open != 0 ? m_io->functions->read(m_io, buffer, &size) : kIOWrongState;
}

int32_t IOHandler::Status(char* buffer) {
    return m_open != 0 ? m_io->functions->status(m_io, buffer) : kIOWrongState;
}

int32_t IOHandler::GetInfo(VKOXInfo& info) {
    return m_open != 0 ? m_io->functions->getInfo(m_io, &info) : kIOWrongState;
}

int32_t IOHandler::IOCTL(int32_t code, void* argument) {
    return m_initialised != 0 ? m_io->functions->ioctl(m_io, code, argument) : kIOWrongState;
}

int32_t IOHandler::Control(VKOControlElement& element) {
    return m_open != 0 ? m_io->functions->control(m_io, &element) : kIOWrongState;
}

int32_t IOHandler::GetDeviceID(char* buffer, uint32_t& size) {
    if (m_initialised == 0 || m_open == 0 || buffer == nullptr || size == 0) {
        return kIOWrongState;
    }
    VKODeviceIDRequest request{buffer, size};
    const int32_t r = m_io->functions->ioctl(m_io, VKO_IOCTL_DEVICE_ID, &request);
    // Keeps a module that reports more than the buffer holds from misleading the caller: with room
    // for 100 and a report of 140, size becomes 100. It is updated even when the call failed.
    size = std::min(request.size, size);
    return r;
}

int32_t IOHandler::DisableQuickClose() {
    if (m_initialised == 0) {
        return kIOWrongState;
    }
    // The 1 is a value carried in the pointer argument, not an address to read from.
    return m_io->functions->ioctl(m_io, VKO_IOCTL_QUICK_CLOSE_OFF, reinterpret_cast<void*>(1));
}

// ---- CVKOCommand ----

CVKOCommand::CVKOCommand(std::span<const uint8_t> address, const PascalPortName& port,
                         uint16_t rcode, uint16_t jobHistory, Locations locations)
    : m_rCode(rcode), m_network(IsNetworkPort(port) ? 1 : 0),
      m_portInfo(address.begin(), address.end()), m_jobHistory(jobHistory),
      m_locations(std::move(locations)) {}

CVKOCommand::~CVKOCommand() {
    // The order matters: the thread uses this object, its handler and its wake event, so it is
    // stopped before any of them goes away.
    WaitStopGetStatusThread(this);
    if (m_opened != 0) {
        Close();
    }
    m_ioHandler.reset();
    if (m_statusThreadWake != nullptr) {
        SWMCloseHandle(m_statusThreadWake);
    }
}

// Writes the code low byte first, so 0x1234 becomes 34 12. dst must have room for two bytes.
void CVKOCommand::SetRNumberData(uint8_t* dst) {
    dst[0] = static_cast<uint8_t>(m_rCode & 0xFF);
    dst[1] = static_cast<uint8_t>(m_rCode >> 8);
}

EngineCode CVKOCommand::ensureHandler() {
    // One handler serves the object's whole life; Close keeps it, so a later Open uses it again.
    if (m_ioHandler) {
        return kVKOSuccess;
    }
    const auto path = BuildVKOPath(m_locations);
    if (!path) {
        return kVKONoPluginPath;
    }
    try {
        // The context is this object with either error handler. VKOCommandErrorHandler relies on
        // that when it casts the context back.
        m_ioHandler = std::make_unique<IOHandler>(
            m_portInfo, m_errorHandler != nullptr ? m_errorHandler : VKOCommandErrorHandler, this,
            *path);
    } catch (...) {
        return kVKOWrapperFailed;
    }
    return kVKOSuccess;
}

EngineCode CVKOCommand::Open() {
    if (m_opened != 0) {
        return kVKOSuccess;
    }
    if (const EngineCode r = ensureHandler(); r != kVKOSuccess) {
        return r;
    }
    // Has to come before the connection opens in order to apply to it. The result is ignored, so a
    // module that refuses the setting can still be opened.
    m_ioHandler->DisableQuickClose();
    if (m_ioHandler->Open() != 0) {
        return kVKOIOFailed;
    }
    m_opened = 1;
    return kVKOSuccess;
}

EngineCode CVKOCommand::Close() {
    // Closing what is not open counts as success, so repeated calls do no harm.
    if (m_opened == 0 || !m_ioHandler) {
        return kVKOSuccess;
    }
    m_opened = 0;
    return m_ioHandler->Close() == 0 ? kVKOSuccess : kVKOIOFailed;
}

EngineCode CVKOCommand::Send(const uint8_t* bytes, uint32_t count) {
    if (!m_ioHandler) {
        return kVKOGeneral;
    }
    uint32_t written = count;
    // A short write is a failure even if the module reports success: 300 of 500 bytes gives
    // kVKOIOFailed, and the flush is then skipped.
    if (m_ioHandler->Write(bytes, written) != 0 || written != count || m_ioHandler->Flush(0) != 0) {
        return kVKOIOFailed;
    }
    return kVKOSuccess;
}

EngineCode CVKOCommand::PrintData(const uint8_t* bytes, uint32_t count) {
    return Send(bytes, count);
}

EngineCode CVKOCommand::Recv(uint8_t* buffer, uint32_t& size) {
    if (!m_ioHandler) {
        return kVKOGeneral;
    }
    return m_ioHandler->Read(buffer, size) == 0 ? kVKOSuccess : kVKOIOFailed;
}

std::string CVKOCommand::snmpCommunity() const {
    return LoadPrinterIOSettings().snmpCommunity;
}

// On a local port this is a plain write followed by a read. On a network port the command is
// wrapped in an SNMP request and the module makes the whole exchange in one call. replySize holds
// the room in reply on entry and the bytes received on return.
EngineCode CVKOCommand::SendAndRecv(const uint8_t* command, uint32_t length, uint8_t* reply,
                                    uint32_t& replySize) {
    if (!m_ioHandler) {
        return kVKOGeneral;
    }
    if (m_network == 0) {
        if (const EngineCode r = Send(command, length); r != kVKOSuccess) {
            return r;
        }
        return Recv(reply, replySize);
    }
    uint8_t request[kSnmpRequestBuffer];
    const size_t requestLength =
        CreateSNMPCommand(std::span(command, length), snmpCommunity(), request, sizeof(request));
    if (requestLength == 0) {
        return kVKOGeneral; // too long for one SNMP request: refused, nothing sent
    }
    uint8_t response[kSnmpResponseBuffer];
    VKONetworkExchange exchange{request, static_cast<uint32_t>(requestLength), response,
                                sizeof(response)};
    if (m_ioHandler->IOCTL(VKO_IOCTL_NETWORK_EXCHANGE, &exchange) != 0) {
        return kVKOIOFailed;
    }
    // Bounded by the reported length, the caller's room and the local buffer. A 300-byte response
    // with room for 128 is cut to 128 without an error.
    const uint32_t n =
        std::min({exchange.responseLength, replySize, static_cast<uint32_t>(sizeof(response))});
    if (n > 0) {
        std::memcpy(reply, response, n);
    }
    replySize = n;
    return kVKOSuccess;
}

EngineCode CVKOCommand::GetStatus(CStatusReply& reply) {
    if (!m_ioHandler) {
        return kVKOGeneral;
    }
    char text[VKO_STATUS_BUFFER_SIZE] = {};
    if (m_ioHandler->Status(text) != 0) {
        return kVKOIOFailed;
    }
    // The last byte is the terminator; the record may itself hold zero bytes.
    const size_t valid = sizeof(text) - 1;
    const void* crlf = ::memmem(text, valid, "\r\n", 2);
    // Success here means only that the printer was asked: without a line end there is no record,
    // and reply is left as it was.
    if (crlf == nullptr) {
        return kVKOSuccess;
    }
    // The record starts behind the first line end: with CR LF at offset 9 it begins at 11. The
    // length passed on runs to the end of the buffer, not to the end of the record.
    const size_t offset = static_cast<size_t>(static_cast<const char*>(crlf) - text) + 2;
    const auto* record = reinterpret_cast<const uint8_t*>(text + offset);
    return reply.SetReply(record, valid - offset, 0) != 0 ? kVKOSuccess : kVKOWrapperFailed;
}

EngineCode CVKOCommand::GetDeviceID(char* out, size_t size) {
    if (!m_ioHandler) {
        return kVKOGeneral;
    }
    char id[kDeviceIdBuffer] = {};
    // One byte is held back so that the zeroed array still ends the text. An ID from which nothing
    // can be extracted is reported as kVKOIOFailed, like a failed read.
    uint32_t length = sizeof(id) - 1;
    if (m_ioHandler->GetDeviceID(id, length) != 0) {
        return kVKOIOFailed;
    }
    return GetDeviceIDFromReply(id, out, std::min<size_t>(length, sizeof(id) - 1), size) > 0
               ? kVKOSuccess
               : kVKOIOFailed;
}

EngineCode CVKOCommand::Cancel() {
    if (!m_ioHandler) {
        return kVKOGeneral;
    }
    return m_ioHandler->Cancel() == 0 ? kVKOSuccess : kVKOIOFailed;
}

EngineCode CVKOCommand::GetInfo(VKOXInfo& info) {
    if (!m_ioHandler) {
        return kVKOGeneral;
    }
    return m_ioHandler->GetInfo(info) == 0 ? kVKOSuccess : kVKOIOFailed;
}

EngineCode CVKOCommand::IOCTL(int32_t code, void* argument) {
    if (!m_ioHandler) {
        return kVKOGeneral;
    }
    return m_ioHandler->IOCTL(code, argument) == 0 ? kVKOSuccess : kVKOIOFailed;
}

EngineCode CVKOCommand::Control(const uint8_t* input, uint32_t inputLength, uint8_t* output,
                                uint32_t outputLength) {
    // Nothing to send, or an output buffer without room, is a success without any call, even
    // before a handler exists.
    if (input == nullptr || inputLength == 0 || (output != nullptr && outputLength < 1)) {
        return kVKOSuccess;
    }
    if (!m_ioHandler) {
        return kVKOGeneral;
    }
    // For a caller that wants no answer, the module still gets a real buffer to write to, and its
    // contents are dropped.
    uint8_t discarded[256];
    VKOControlElement element{input, inputLength, output != nullptr ? output : discarded,
                              output != nullptr ? outputLength
                                                : static_cast<uint32_t>(sizeof(discarded))};
    return m_ioHandler->Control(element) == 0 ? kVKOSuccess : kVKOIOFailed;
}

// The result 0 has two meanings that code tells apart: an error code when the printer could not be
// asked, kVKOSuccess when it answered but has no such channel.
int32_t CVKOCommand::IsAvailableD4(EngineCode& code) {
    if (!m_ioHandler) {
        code = kVKOGeneral;
        return 0;
    }
    VKOXInfo info{};
    if (m_ioHandler->GetInfo(info) != 0) {
        code = kVKOIOFailed;
        return 0;
    }
    code = kVKOSuccess;
    return info.d4Channel == 1 ? 1 : 0;
}

// The base transport has no job cancel of its own, so this and JobCancel accept the call and do
// nothing; CVKOCmdTL02 overrides both.
EngineCode CVKOCommand::PrepareJobCancel(const std::string*) {
    return kVKOSuccess;
}

EngineCode CVKOCommand::JobCancel(const std::string*) {
    return kVKOSuccess;
}

// ---- Flags ----

uint16_t CVKOCommand::lockedRead(const uint16_t& flag) {
    // Without a lock the flag is read directly.
    if (m_lock == nullptr) {
        return flag;
    }
    VKOLock(m_lock);
    // Copied while the lock is held, so the value returned is not read again after the release.
    const uint16_t v = flag;
    VKOunLock(m_lock);
    return v;
}

void CVKOCommand::lockedWrite(uint16_t& flag, uint16_t value) {
    if (m_lock == nullptr) {
        flag = value;
        return;
    }
    VKOLock(m_lock);
    flag = value;
    VKOunLock(m_lock);
}

void CVKOCommand::SetPrintEndFlag(uint16_t flag) {
    lockedWrite(m_printEndFlag, flag);
}
uint16_t CVKOCommand::GetPrintEndFlag() {
    return lockedRead(m_printEndFlag);
}
uint16_t CVKOCommand::GetStatusThreadEndFlag() {
    return lockedRead(m_statusThreadEndFlag);
}
uint16_t CVKOCommand::GetPrinterCancelFlag() {
    return lockedRead(m_printerCancelFlag);
}
void CVKOCommand::SetPrinterCancelFlag(uint16_t flag) {
    lockedWrite(m_printerCancelFlag, flag);
}

int32_t VKOCommandErrorHandler(void* context, int32_t error, const char*) {
    if (context == nullptr) {
        return error;
    }
    auto* transport = static_cast<CVKOCommand*>(context);
    // Once the status thread has found a fatal error, the module is told to stop, whatever error
    // it reported. Until then its own error goes back unchanged.
    return transport->GetPrintEndFlag() == 1 ? VKO_ERR_STOPPED : error;
}

// ---- The printer-status thread ----

bool IsNonFatalJobError(uint8_t code) {
    // A code missing from this table is fatal: the status thread then sets the print-end flag and
    // ends.
    static constexpr uint8_t kNonFatal[] = {0x1E, 0x02, 0x06, 0x39, 0x10, 0x2E, 0x3A,
                                            0x22, 0x2D, 0x3C, 0x36, 0x37, 0x1A, 0x07,
                                            0x0A, 0x17, 0x18, 0x0E, 0x15, 0x2B};
    return std::find(std::begin(kNonFatal), std::end(kNonFatal), code) != std::end(kNonFatal);
}

EngineCode CVKOCommand::StartPrinterStatusThread() {
    if (m_statusThreadWake == nullptr) {
        m_statusThreadWake = SWMCreateEvent(nullptr, 1, 0, nullptr);
    } else {
        // The last stop left the event set. Without this reset the new thread's pauses would end
        // at once and it would poll without a break.
        SWMResetEvent(m_statusThreadWake);
    }
    // Created suspended, so that the handle and the id are stored before the thread begins to run.
    m_statusThread = SWMCreateThread(nullptr, 0, GetPrinterStatusThread_st, this,
                                     SWM_CREATE_SUSPENDED, &m_statusThreadId);
    if (m_statusThread == nullptr || m_statusThreadWake == nullptr) {
        return kVKOWrapperFailed;
    }
    SWMResumeThread(m_statusThread);
    return kVKOSuccess;
}

uint32_t GetPrinterStatusThread_st(void* argument) {
    auto* t = static_cast<CVKOCommand*>(argument);
    // The one-second pause; it ends early once the thread is asked to stop.
    auto pause = [t] { SWMWaitForSingleObject(t->m_statusThreadWake, kStatusPollMs); };
    constexpr int kAttempts = 3;
    for (;;) {
        // A new reply for each round, so an error from an earlier round is not judged twice.
        CStatusReply reply;
        // Each failed attempt is followed by a pause, so a silent printer takes three pauses here
        // and a fourth below. Three failures do not by themselves end the thread.
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            if (t->GetStatus(reply) == kVKOSuccess) {
                break;
            }
            pause();
        }
        uint8_t error = 0;
        // All three tests must hold to end the job. Code 0x06 is in the table, so polling goes on;
        // 0x01 is not, so the print-end flag is set.
        if (reply.IsStatusError() != 0 && reply.GetPrinterErrorCode(error) != 0 &&
            !IsNonFatalJobError(error)) {
            t->SetPrintEndFlag(1);
            return 0;
        }
        uint8_t cancel = 0;
        // A cancel at the panel has a flag of its own, apart from the one for fatal errors.
        if (reply.GetCancelCode(cancel) != 0 && cancel == kCancelCodePanel) {
            t->SetPrinterCancelFlag(1);
            return 0;
        }
        pause();
        // Tested after the pause, so a stop request that cuts the pause short takes effect before
        // another status call.
        if (t->GetStatusThreadEndFlag() != 0) {
            return 0;
        }
    }
}

int32_t WaitStopGetStatusThread(CVKOCommand* t) {
    if (t == nullptr) {
        return -1;
    }
    // The flag is set before the event, so that a thread woken by the event finds it set.
    t->lockedWrite(t->m_statusThreadEndFlag, 1);
    if (t->m_statusThreadWake != nullptr) {
        SWMSetEvent(t->m_statusThreadWake);
    }
    if (t->m_statusThread == nullptr) {
        return 0;
    }
    // m_lock must not be held during this wait, since the thread takes it to reach the flags and
    // could then never end. A thread that has already ended by itself also passes through here to
    // have its handle closed.
    if (SWMWaitForSingleObject(t->m_statusThread, SWM_INFINITE) != SWM_WAIT_OBJECT_0) {
        return 0;
    }
    if (t->m_lock != nullptr) {
        VKOLock(t->m_lock);
    }
    SWMCloseHandle(t->m_statusThread);
    t->m_statusThread = nullptr;
    t->m_statusThreadId = 0;
    // Written directly because the lock is already held. Clearing it lets a thread started later
    // run beyond its first round.
    t->m_statusThreadEndFlag = 0;
    if (t->m_lock != nullptr) {
        VKOunLock(t->m_lock);
    }
    return 0;
}

// ---- Locks ----

int32_t VKOCreateLock(SWMHandle* slot) {
    // A slot already filled is refused, so a mutex in use is not overwritten and lost.
    if (slot == nullptr || *slot != nullptr) {
        return -1;
    }
    *slot = SWMCreateMutex(nullptr, 0, nullptr);
    return *slot != nullptr ? 0 : -1;
}

int32_t VKOLock(SWMHandle handle) {
    if (handle == nullptr) {
        return -1;
    }
    // Waits without a time limit and passes on the wait's own result.
    return SWMWaitForSingleObject(handle, SWM_INFINITE);
}

int32_t VKOunLock(SWMHandle handle) {
    if (handle == nullptr) {
        return -1;
    }
    // The release call reports success as nonzero; this turns it into the 0 and -1 used by the
    // other lock functions.
    return SWMReleaseMutex(handle) != 0 ? 0 : -1;
}

int32_t VKOCloseLock(SWMHandle* slot) {
    if (slot == nullptr) {
        return -1;
    }
    SWMCloseHandle(*slot);
    *slot = nullptr;
    return 0;
}

} // namespace hl::engine
