// The printer I/O module's entry: the plug-in instance, the I/O interface (one per connection,
// dispatching to the back end its address names) and the printer-search interface.

#include "interfaces/VKOPlugin.h"

#include "Backend.h"
#include "engines/common/PrinterIOSettings.h"
#include "foundation/ByteOrder.h"
#include "foundation/PropertyList.h"
#include "interfaces/PlugIn.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

namespace hl::vko {

namespace {

constexpr std::string_view kJobNameRecord = "JH";
// Two bytes of tag, two of length and six of parameters come before the name.
constexpr size_t kJobNameHead = 10;

// ---- The I/O interface ----

struct Connection;
// The interface pointer handed out: a standard-layout record whose first member is the interface.
struct ConnectionHandle {
    // Must stay the first member: self() turns a pointer to it back into a pointer to the whole
    // handle.
    VKOIO io;
    Connection* state;
};

// The state behind one I/O interface. It is created with one reference, which belongs to the
// caller of instanceQueryInterface, and deletes itself in ioRelease when the last one goes.
struct Connection {
    ConnectionHandle handle{};
    std::atomic<uint32_t> references{1};
    std::mutex mutex; // guards the state below, never held during I/O
    VKOErrorHandler handler = nullptr;
    void* context = nullptr;
    engine::PrinterIOSettings settings;
    // Shared so that a call in progress keeps the back end alive while ioFinalise or a new
    // ioInitialise takes it away from the connection.
    std::shared_ptr<Backend> backend;
    // Tracks the caller's view, apart from the back end's own descriptor; calls that move data are
    // refused while it is false.
    bool open = false;
    std::string jobName;
};

// The cast is valid because a standard-layout object and its first member share an address; io
// must therefore come from instanceQueryInterface.
Connection* self(VKOIO* io) {
    return reinterpret_cast<ConnectionHandle*>(io)->state;
}

// The integer an exported function answers for a back end's result: 0 for success; for a failure,
// reported through the caller's call-back, the call-back's answer (never success).
int32_t report(Connection* c, EngineCode result, const char* message) {
    const int32_t error = engine::ToVKOResult(result);
    if (error == 0) {
        return 0;
    }
    VKOErrorHandler handler = nullptr;
    void* context = nullptr;
    {
        // The call-back is copied under the lock and called after it is released, so the handler
        // may call back into this interface without deadlocking on the mutex.
        std::lock_guard lock(c->mutex);
        handler = c->handler;
        context = c->context;
    }
    if (handler == nullptr) {
        return error;
    }
    const int32_t answer = handler(context, error, message);
    // A handler that answers 0 cannot turn a failure into success; the original error is returned
    // instead.
    return answer != 0 ? answer : error;
}

// Null stands for both "not initialised" and, when mustBeOpen is set, "not open"; callers answer
// VKO_ERR_STATE for either. The returned pointer keeps the back end alive after the lock is gone.
std::shared_ptr<Backend> backendOf(Connection* c, bool mustBeOpen) {
    std::lock_guard lock(c->mutex);
    if (!c->backend || (mustBeOpen && !c->open)) {
        return nullptr;
    }
    return c->backend;
}

// Copies the time limits once per call, so a later change of settings does not affect a transfer
// under way. The call-back holds a bare pointer to the connection, so the policy must not outlive
// it.
WaitPolicy waitPolicy(Connection* c) {
    WaitPolicy w;
    {
        std::lock_guard lock(c->mutex);
        w.sliceMs = c->settings.waitSliceMs;
        w.stallMs = c->settings.stallTimeoutMs;
    }
    // While the printer is busy the caller decides after every slice whether to go on waiting.
    w.keepWaiting = [c] { return report(c, kVKOErrTimeout, "printer busy") == VKO_ERR_TIMEOUT; };
    return w;
}

int32_t ioRelease(VKOIO* io) {
    Connection* c = self(io);
    // fetch_sub answers the count before the subtraction, so 1 means that this was the last
    // reference.
    if (c->references.fetch_sub(1) == 1) {
        delete c;
    }
    return 0;
}

// Turns the caller's address into a back end without opening the device. Bad arguments are refused
// before the connection is changed; an address that does not parse still stores the handler and
// settings but leaves no back end, so later calls answer VKO_ERR_STATE.
int32_t ioInitialise(VKOIO* io, int32_t version, const VKOConnection* connection) {
    Connection* c = self(io);
    if (version != VKO_INTERFACE_VERSION || connection == nullptr ||
        connection->address == nullptr) {
        return VKO_ERR_ARGUMENT;
    }
    const auto address = ParseAddress(std::span(connection->address, connection->addressLength));
    const engine::PrinterIOSettings settings = engine::LoadPrinterIOSettings();
    std::shared_ptr<Backend> backend;
    if (address) {
        if (const auto* usb = std::get_if<UsbAddress>(&*address)) {
            backend = MakeUsbBackend(*usb, settings);
        } else if (const auto* net = std::get_if<NetAddress>(&*address)) {
            backend = MakeNetworkBackend(*net, settings);
        } else {
            backend = MakeSimBackend(std::get<SimAddress>(*address));
        }
    }
    // Parsing, loading the settings and building the back end are done before the lock is taken;
    // only the exchange of state happens under it.
    std::lock_guard lock(c->mutex);
    c->handler = connection->errorHandler;
    c->context = connection->context;
    c->settings = settings;
    c->backend = std::move(backend);
    return c->backend ? 0 : VKO_ERR_ARGUMENT;
}

int32_t ioFinalise(VKOIO* io) {
    Connection* c = self(io);
    std::shared_ptr<Backend> backend;
    {
        std::lock_guard lock(c->mutex);
        // Moving the pointer out leaves the member null, so later calls are refused, and the close
        // below can wait on the device without holding the connection's mutex. Its result is
        // dropped.
        backend = std::move(c->backend);
        c->open = false;
    }
    if (backend) {
        backend->close();
    }
    return 0;
}

int32_t ioOpen(VKOIO* io) {
    Connection* c = self(io);
    auto backend = backendOf(c, false);
    if (!backend) {
        return VKO_ERR_STATE;
    }
    if (const EngineCode r = backend->open(); r != kVKOSuccess) {
        return report(c, r, "the printer cannot be opened");
    }
    // Set only after the back end has opened; a failed open leaves the connection refusing data
    // calls.
    std::lock_guard lock(c->mutex);
    c->open = true;
    return 0;
}

int32_t ioClose(VKOIO* io) {
    Connection* c = self(io);
    auto backend = backendOf(c, true);
    if (!backend) {
        return VKO_ERR_STATE;
    }
    {
        // Cleared before the close, so new data calls are refused while the device is closing. It
        // stays cleared if the close fails, but the back end is kept and ioOpen may be called
        // again.
        std::lock_guard lock(c->mutex);
        c->open = false;
    }
    return report(c, backend->close(), "the printer did not take the whole job");
}

// count carries the number of bytes offered in and the number accepted out. A null bytes pointer
// is allowed when that number is 0.
int32_t ioWrite(VKOIO* io, const uint8_t* bytes, uint32_t* count) {
    Connection* c = self(io);
    if (count == nullptr || (bytes == nullptr && *count != 0)) {
        return VKO_ERR_ARGUMENT;
    }
    auto backend = backendOf(c, true);
    if (!backend) {
        *count = 0;
        return VKO_ERR_STATE;
    }
    // Copied to count even when the write fails, so the caller learns how far the job got. The
    // handler runs after that copy, except for the busy question asked during the write.
    uint32_t written = 0;
    const EngineCode r = backend->write(std::span(bytes, *count), written, waitPolicy(c));
    *count = written;
    return report(c, r, "writing to the printer failed");
}

// Nothing is buffered at this level, since ioWrite passes its bytes straight to the back end; only
// the state is checked.
int32_t ioFlush(VKOIO* io, uint8_t) {
    return backendOf(self(io), true) ? 0 : VKO_ERR_STATE;
}

int32_t ioTab(VKOIO* io) {
    return backendOf(self(io), true) ? 0 : VKO_ERR_STATE;
}

int32_t ioStatus(VKOIO* io, char* buffer) {
    Connection* c = self(io);
    if (buffer == nullptr) {
        return VKO_ERR_ARGUMENT;
    }
    // Clears the full VKO_STATUS_BUFFER_SIZE, which the caller must provide, before anything can
    // fail: an error leaves an empty string and a short status is already terminated.
    std::memset(buffer, 0, VKO_STATUS_BUFFER_SIZE);
    auto backend = backendOf(c, true);
    if (!backend) {
        return VKO_ERR_STATE;
    }
    std::vector<uint8_t> status;
    if (const EngineCode r = backend->status(status); r != kVKOSuccess) {
        return report(c, r, "the printer's status cannot be read");
    }
    // The status bytes, cut so that a terminator always follows.
    std::memcpy(buffer, status.data(), std::min<size_t>(status.size(), VKO_STATUS_BUFFER_SIZE - 1));
    return 0;
}

// size is the room in buffer on entry and is handed to the back end by reference to be replaced by
// its result. It is set to 0 when the connection is not open.
int32_t ioRead(VKOIO* io, uint8_t* buffer, uint32_t* size) {
    Connection* c = self(io);
    if (buffer == nullptr || size == nullptr) {
        return VKO_ERR_ARGUMENT;
    }
    auto backend = backendOf(c, true);
    if (!backend) {
        *size = 0;
        return VKO_ERR_STATE;
    }
    return report(c, backend->read(buffer, *size, waitPolicy(c)),
                  "reading from the printer failed");
}

int32_t ioControl(VKOIO* io, VKOControlElement* element) {
    Connection* c = self(io);
    if (element == nullptr || element->input == nullptr) {
        return VKO_ERR_ARGUMENT;
    }
    auto backend = backendOf(c, true);
    if (!backend) {
        return VKO_ERR_STATE;
    }
    const EngineCode r = backend->control(std::span(element->input, element->inputLength));
    // The back end's control call returns no data, so the caller is told that the output is empty,
    // whatever the result.
    element->outputLength = 0;
    return report(c, r, "the printer's control channel failed");
}

int32_t ioGetInfo(VKOIO* io, VKOXInfo* info) {
    if (info == nullptr) {
        return VKO_ERR_ARGUMENT;
    }
    auto backend = backendOf(self(io), true);
    if (!backend) {
        return VKO_ERR_STATE;
    }
    // Fields not set below read as zero.
    std::memset(info, 0, sizeof(*info));
    info->version = VKO_INTERFACE_VERSION;
    info->d4Channel = backend->d4Channel() ? 1 : 0;
    return 0;
}

// Needs a back end but not an open connection. The result goes straight to the caller without
// passing through the error handler, unlike that of ioClose.
int32_t ioCancel(VKOIO* io) {
    Connection* c = self(io);
    auto backend = backendOf(c, false);
    if (!backend) {
        return VKO_ERR_STATE;
    }
    {
        std::lock_guard lock(c->mutex);
        c->open = false;
    }
    return engine::ToVKOResult(backend->cancel());
}

// The job name of a job-name record ("JH", 16-bit length, six parameter bytes, the name).
std::optional<std::string> jobNameOf(std::span<const uint8_t> record) {
    // The size test comes first: it guarantees that the tag, the length at offset 2 and the
    // parameters can be read.
    if (record.size() < kJobNameHead ||
        std::memcmp(record.data(), kJobNameRecord.data(), kJobNameRecord.size()) != 0) {
        return std::nullopt;
    }
    // The length counts what follows the length field, so the six parameter bytes are included.
    // For the name "Report" it is 12 and the record is 16 bytes long.
    const size_t length = LoadLE16(record.data() + 2);
    // Below 6 the parameters would not fit and the subtraction below would wrap; above the record
    // size less 4 the name would run past the end. For "Report", 12 passes both tests, and 12 - 6
    // gives six characters from offset 10. A length of 6 gives an empty name.
    if (length < kJobNameHead - 4 || length > record.size() - 4) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(record.data() + kJobNameHead),
                       length - (kJobNameHead - 4));
}

// Works on an initialised connection whether or not it is open; argument's real type depends on
// code, and each case casts it accordingly.
int32_t ioIoctl(VKOIO* io, int32_t code, void* argument) {
    Connection* c = self(io);
    auto backend = backendOf(c, false);
    if (!backend) {
        return VKO_ERR_STATE;
    }
    switch (code) {
    case VKO_IOCTL_QUICK_CLOSE_OFF:
        return 0; // every close already waits for the data to leave
    case VKO_IOCTL_SET_JOB_NAME: {
        const auto* element = static_cast<const VKOControlElement*>(argument);
        if (element == nullptr || element->input == nullptr) {
            return VKO_ERR_ARGUMENT;
        }
        const auto name = jobNameOf(std::span(element->input, element->inputLength));
        if (!name) {
            return VKO_ERR_ARGUMENT;
        }
        std::lock_guard lock(c->mutex);
        c->jobName = *name;
        return 0;
    }
    case VKO_IOCTL_NETWORK_EXCHANGE: {
        auto* exchange = static_cast<VKONetworkExchange*>(argument);
        if (exchange == nullptr || exchange->request == nullptr || exchange->response == nullptr) {
            return VKO_ERR_ARGUMENT;
        }
        std::vector<uint8_t> response;
        const EngineCode r =
            backend->exchange(std::span(exchange->request, exchange->requestLength), response);
        if (r != kVKOSuccess) {
            exchange->responseLength = 0;
            return report(c, r, "the network request failed");
        }
        // responseLength is the room on entry and the copied length on return. A longer answer is
        // cut without an error: 300 bytes into room for 256 gives 256 and success.
        const size_t n = std::min<size_t>(response.size(), exchange->responseLength);
        std::memcpy(exchange->response, response.data(), n);
        exchange->responseLength = static_cast<uint32_t>(n);
        return 0;
    }
    case VKO_IOCTL_DEVICE_ID: {
        auto* request = static_cast<VKODeviceIDRequest*>(argument);
        // A size of 0 must be refused here, because the size - 1 below would wrap to a huge
        // number.
        if (request == nullptr || request->buffer == nullptr || request->size == 0) {
            return VKO_ERR_ARGUMENT;
        }
        std::string id;
        if (const EngineCode r = backend->deviceId(id); r != kVKOSuccess) {
            request->size = 0;
            return report(c, r, "the printer's device ID cannot be read");
        }
        // One byte is kept for the terminator: a 100-character ID in a 64-byte buffer gives 63
        // characters, the terminator at index 63 and a size of 63, which does not count the
        // terminator.
        const size_t n = std::min<size_t>(id.size(), request->size - 1);
        std::memcpy(request->buffer, id.data(), n);
        request->buffer[n] = '\0';
        request->size = static_cast<uint32_t>(n);
        return 0;
    }
    default:
        return VKO_ERR_UNSUPPORTED;
    }
}

// Filled by position, so the order must follow the declaration of VKOIOFunctions.
constexpr VKOIOFunctions kIOFunctions = {
    nullptr, ioRelease, ioInitialise, ioFinalise, ioOpen, ioClose,   ioIoctl,   ioCancel,
    ioWrite, ioFlush,   ioTab,        ioStatus,   ioRead, ioControl, ioGetInfo,
};

// ---- The printer-search interface ----

struct Search;
// Same arrangement as ConnectionHandle: the interface first, then the way back to its state.
struct SearchHandle {
    VKOSearch search;
    Search* state;
};

struct Search {
    SearchHandle handle{};
    std::atomic<uint32_t> references{1};
    std::mutex mutex;
    bool initialised = false;
    Value criteria;
    // Owns the bytes whose address searchGetList hands out. They stay valid until the next
    // successful list or the final release, and the caller must not free them.
    std::vector<uint8_t> answer;
};

Search* self(VKOSearch* s) {
    return reinterpret_cast<SearchHandle*>(s)->state;
}

int32_t searchRelease(VKOSearch* s) {
    Search* p = self(s);
    if (p->references.fetch_sub(1) == 1) {
        delete p;
    }
    return 0;
}

int32_t searchInitialise(VKOSearch* s, int32_t version, const uint8_t* criteria, uint32_t length) {
    if (version != VKO_INTERFACE_VERSION || criteria == nullptr) {
        return VKO_ERR_ARGUMENT;
    }
    // Parsed before the lock and stored only if it is a dictionary, so a bad list leaves earlier
    // criteria in force.
    auto parsed = ParsePropertyList(std::span(criteria, length));
    if (!parsed || !parsed->isDictionary()) {
        return VKO_ERR_ARGUMENT;
    }
    Search* p = self(s);
    std::lock_guard lock(p->mutex);
    p->criteria = std::move(*parsed);
    p->initialised = true;
    return 0;
}

int32_t searchFinalise(VKOSearch* s) {
    Search* p = self(s);
    std::lock_guard lock(p->mutex);
    // The answer is kept, so a list already handed out survives this call.
    p->initialised = false;
    return 0;
}

// Lists the printers present now as a binary property list. With none found the answer is still a
// valid list holding an empty array; null means a wrong state, a null length or a failed
// serialisation.
const uint8_t* searchGetList(VKOSearch* s, uint32_t* length) {
    Search* p = self(s);
    std::lock_guard lock(p->mutex);
    if (!p->initialised || length == nullptr) {
        return nullptr;
    }
    // The criteria's printer name, when given, must appear in the device ID.
    std::string wanted;
    // Only the first entry of the criteria's list is looked at. If it or its name is missing,
    // wanted stays empty and no printer is filtered out.
    if (const Value* list = p->criteria.find("InfoPrinterList"); list && list->at(0)) {
        wanted = std::string(list->at(0)->find("InfoPrinterName")
                                 ? list->at(0)->find("InfoPrinterName")->toText()
                                 : std::string_view());
    }
    Value printers = Value::array();
    for (const auto& [device, id] : ListUsbPrinters()) {
        if (!wanted.empty() && id.find(wanted) == std::string::npos) {
            continue;
        }
        Value printer = Value::dictionary();
        printer["InfoInterface"] = "USB";
        printer["InfoDeviceID"] = id;
        // The same "usb:" form that ListUsbPrinters has checked with ParseAddress, so the bytes
        // can be given back to ioInitialise as a connection address.
        const std::string address = "usb:" + device;
        printer["InfoAddress"] = Data(address.begin(), address.end());
        printers.append(std::move(printer));
    }
    Value answer = Value::dictionary();
    answer["InfoPrinterList"] = std::move(printers);
    auto bytes = SerializePropertyList(answer, PlistFormat::Binary);
    if (!bytes) {
        return nullptr;
    }
    // Replaces the previous answer, so a pointer from an earlier call must no longer be used.
    p->answer = std::move(*bytes);
    *length = static_cast<uint32_t>(p->answer.size());
    return p->answer.data();
}

constexpr VKOSearchFunctions kSearchFunctions = {nullptr, searchRelease, searchInitialise,
                                                 searchFinalise, searchGetList};

// ---- The instance ----

struct Instance;
struct InstanceHandle {
    VKOInstance instance;
    Instance* state;
};

struct Instance {
    InstanceHandle handle{};
    std::atomic<uint32_t> references{1};
};

Instance* self(VKOInstance* i) {
    return reinterpret_cast<InstanceHandle*>(i)->state;
}

uint32_t instanceAddRef(VKOInstance* i) {
    return ++self(i)->references;
}

uint32_t instanceRelease(VKOInstance* i) {
    auto* p = self(i);
    // The count is taken once into a local: after the delete the object may not be read, and
    // another thread could change it in between.
    const uint32_t left = --p->references;
    if (left == 0) {
        delete p;
    }
    return left;
}

// Each request for the I/O or search interface makes a new, independent object with its own count;
// it holds no reference to the instance. An unknown identifier and a lack of memory both answer
// null, so bad_alloc does not reach the caller.
void* instanceQueryInterface(VKOInstance* i, const char* interfaceId) {
    if (interfaceId == nullptr) {
        return nullptr;
    }
    const std::string_view id(interfaceId);
    try {
        if (id == VKO_IO_INTERFACE_ID) {
            auto* c = new Connection;
            // Sets the function table and the pointer back to the state; until this is done self()
            // cannot work on the handle.
            c->handle = {{&kIOFunctions}, c};
            return &c->handle.io;
        }
        if (id == VKO_SEARCH_INTERFACE_ID) {
            auto* s = new Search;
            s->handle = {{&kSearchFunctions}, s};
            return &s->handle.search;
        }
        if (id == VKO_BASE_INTERFACE_ID) {
            // The base interface is the instance itself, so the caller gets the same pointer and
            // owes one more release.
            instanceAddRef(i);
            return i;
        }
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

constexpr VKOInstanceFunctions kInstanceFunctions = {nullptr, instanceQueryInterface,
                                                     instanceAddRef, instanceRelease};

// The casts in the self() functions depend on this layout; a virtual function or a mix of public
// and private members in a handle would stop the build here.
static_assert(std::is_standard_layout_v<ConnectionHandle>);
static_assert(std::is_standard_layout_v<SearchHandle>);
static_assert(std::is_standard_layout_v<InstanceHandle>);

} // namespace

} // namespace hl::vko

HL_PLUGIN_EXTERN_C HL_PLUGIN_EXPORT VKOInstance* VKOPluginCreateInstance(const char* typeId);
HL_PLUGIN_EXTERN_C HL_PLUGIN_EXPORT VKOInstance* VKOPluginCreateInstance(const char* typeId) {
    if (typeId == nullptr || std::string_view(typeId) != VKO_PLUGIN_TYPE_ID) {
        return nullptr;
    }
    // The non-throwing form turns a lack of memory into null, as the C interface expects no
    // exception. The new instance carries one reference, which the caller gives up through
    // instanceRelease.
    auto* instance = new (std::nothrow) hl::vko::Instance;
    if (instance == nullptr) {
        return nullptr;
    }
    instance->handle = {{&hl::vko::kInstanceFunctions}, instance};
    return &instance->handle.instance;
}
