/*
 * Talks to the chart reader over libusb bulk transfers, with a process-wide slot table beneath the
 * transport class. A listing empties the table and remembers the product; opening an index then
 * finds the device again by its position, opens it, records its endpoints and claims its
 * interface. Transfers need a claimed slot and translate a pipe number into an endpoint address.
 * The layer's functions answer with codes and leave a text in the shared error, while the
 * `GMIUSB_Linux` methods turn a failure into an exception. Transport objects hold just an index
 * and two pipe numbers, so objects with the same index share one slot.
 */
#include "gaugelib/GMIManager/GMIUSB_Linux.h"

#include <array>
#include <cstdio>
#include <vector>

namespace GMIManager {

namespace {

// Doubles as the "count only" index for `FindUsbDevices`, being the first value that is not a
// slot.
constexpr int kSlots = 128;

// A slot is empty (no handle), prepared (handle and endpoints set) or claimed. Claimed implies a
// handle; `Forget` leads back to empty.
struct Slot {
    libusb_device_handle* handle = nullptr;
    std::vector<unsigned char> endpoints;
    bool claimed = false;
};

// State shared by all transports of the process. `product` is what the last listing asked for:
// `UsbOpen` receives just an index and takes the product from here.
struct UsbLayer {
    UsbOperations ops = SystemUsbOperations();
    libusb_context* context = nullptr;
    bool initialised = false;
    std::uint16_t product = 0;
    std::string error = "No Error";
    std::array<Slot, kSlots> slots;
};

bool ValidIndex(int index) {
    return index >= 0 && index < kSlots;
}

UsbLayer& Layer() {
    static UsbLayer asLayer;
    return asLayer;
}

bool Ready(UsbLayer& layer) {
    if (!layer.initialised) {
        // A failed start leaves `initialised` false, so the next search tries again; after a
        // success the context is kept and reused.
        layer.initialised = layer.ops.init(&layer.context) == 0;
        if (!layer.initialised) {
            layer.error = "ERR: Couldn't initialise the USB library";
        }
    }
    return layer.initialised;
}

// Gives back what the slot holds in the order libusb needs: the interface first, then the handle
// it was claimed on. An empty slot passes through unharmed.
void Forget(UsbLayer& layer, Slot& slot) {
    if (slot.handle != nullptr) {
        if (slot.claimed) {
            layer.ops.releaseInterface(slot.handle, 0);
        }
        layer.ops.close(slot.handle);
    }
    slot = Slot{};
}

// The endpoint addresses of the first interface of the active configuration.
bool EndpointsOf(UsbLayer& layer, libusb_device* device, std::vector<unsigned char>* endpoints) {
    libusb_config_descriptor* config = nullptr;
    if (layer.ops.getActiveConfigDescriptor(device, &config) != 0 || config == nullptr) {
        layer.error = "unable to get interface iterator";
        return false;
    }
    // Checked before `altsetting[0]` is read, as a configuration may come without interfaces.
    const bool found = config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0;
    if (found) {
        const libusb_interface_descriptor& first = config->interface[0].altsetting[0];
        for (int e = 0; e < first.bNumEndpoints; ++e) {
            endpoints->push_back(first.endpoint[e].bEndpointAddress);
        }
    } else {
        layer.error = "unable to get interface service";
    }
    // Reached whether or not an interface was found. The addresses were copied out above, so
    // nothing points into the descriptor after this.
    layer.ops.freeConfigDescriptor(config);
    return found;
}

// Prepares the first matching device at or after position `index`; above 127 only counts.
// Answers 0 (prepared), the count (counting), or -1.
int FindUsbDevices(int index, std::uint16_t product) {
    UsbLayer& layer = Layer();
    layer.error = "No Error";
    if (!Ready(layer)) {
        return -1;
    }
    libusb_device** list = nullptr;
    const ssize_t n = layer.ops.getDeviceList(layer.context, &list);
    if (n < 0) {
        layer.error = "Can't create a USB Service iterator";
        return -1;
    }
    // Counts matching devices passed over, not places in the libusb list: with a mouse, a reader,
    // a hub and a reader listed, index 1 is the last of them.
    int position = 0;
    int result = -1;
    for (ssize_t d = 0; d < n; ++d) {
        libusb_device_descriptor descriptor{};
        if (layer.ops.getDeviceDescriptor(list[d], &descriptor) != 0 ||
            descriptor.idVendor != kICColorVendor || descriptor.idProduct != product) {
            continue;
        }
        // Position stops advancing once it equals `index`. A device that then fails to open is
        // skipped and the next matching one is tried for the same slot: for index 1, if the second
        // reader fails, the third is prepared in slot 1.
        if (index >= kSlots || position != index) {
            ++position;
            continue;
        }
        // Built aside and stored after both steps succeed, so a failing device leaves the slot as
        // it was.
        Slot prepared;
        if (!EndpointsOf(layer, list[d], &prepared.endpoints)) {
            continue;
        }
        if (layer.ops.open(list[d], &prepared.handle) != 0 || prepared.handle == nullptr) {
            layer.error = "unable to create a plugin";
            continue;
        }
        layer.slots[static_cast<std::size_t>(index)] = prepared;
        result = 0;
        break;
    }
    // The 1 also drops the list's references to the devices. A device opened above survives this,
    // because its handle holds a reference of its own.
    layer.ops.freeDeviceList(list, 1);
    return index >= kSlots ? position : result;
}

// The slot of a device index, with the error text reset; null (and the error set) outside 0 to 127.
Slot* SlotAt(int index) {
    UsbLayer& layer = Layer();
    layer.error = "No Error";
    if (!ValidIndex(index)) {
        layer.error = "Device index out of range";
        return nullptr;
    }
    // The table is a fixed array in a static object, so the pointer stays valid while other slots
    // are filled or emptied.
    return &layer.slots[static_cast<std::size_t>(index)];
}

} // namespace

// Each entry hands its arguments and result through unchanged, so the codes the layer tests are
// libusb's own.
UsbOperations SystemUsbOperations() {
    UsbOperations ops;
    ops.init = [](libusb_context** c) { return libusb_init(c); };
    ops.getDeviceList = [](libusb_context* c, libusb_device*** l) { return libusb_get_device_list(c, l); };
    ops.freeDeviceList = [](libusb_device** l, int u) { libusb_free_device_list(l, u); };
    ops.getDeviceDescriptor = [](libusb_device* d, libusb_device_descriptor* o) {
        return libusb_get_device_descriptor(d, o);
    };
    ops.open = [](libusb_device* d, libusb_device_handle** h) { return libusb_open(d, h); };
    ops.close = [](libusb_device_handle* h) { libusb_close(h); };
    ops.getActiveConfigDescriptor = [](libusb_device* d, libusb_config_descriptor** c) {
        return libusb_get_active_config_descriptor(d, c);
    };
    ops.freeConfigDescriptor = [](libusb_config_descriptor* c) { libusb_free_config_descriptor(c); };
    ops.claimInterface = [](libusb_device_handle* h, int i) { return libusb_claim_interface(h, i); };
    ops.releaseInterface = [](libusb_device_handle* h, int i) { return libusb_release_interface(h, i); };
    ops.bulkTransfer = [](libusb_device_handle* h, unsigned char e, unsigned char* d, int n, int* t,
                          unsigned ms) { return libusb_bulk_transfer(h, e, d, n, t, ms); };
    return ops;
}

void SetUsbOperationsForTesting(const UsbOperations& operations) {
    UsbLayer& layer = Layer();
    // The old handles mean nothing to the new table, so they are dropped, not closed through it.
    // Clearing `initialised` makes the next search call the new `init`.
    layer.slots = {};
    layer.initialised = false;
    layer.context = nullptr;
    layer.ops = operations.init ? operations : SystemUsbOperations();
}

// Answers the count, or -1 when libusb could not start or list. Slots that transports have open
// are emptied too: their next transfer fails with "Device not open" until they are opened again.
int UsbGetNumberOfDevices(std::uint16_t product) {
    UsbLayer& layer = Layer();
    // What the listing forgets it closes: a device stays claimed by no one.
    for (Slot& slot : layer.slots) {
        Forget(layer, slot);
    }
    // Must be set before any `UsbOpen`, whose search matches against it; it starts as 0.
    layer.product = product;
    return FindUsbDevices(kSlots, product);
}

int UsbOpen(int index) {
    UsbLayer& layer = Layer();
    Slot* checked = SlotAt(index);
    if (checked == nullptr) {
        return -1;
    }
    Slot& slot = *checked;
    // Opening twice succeeds without a second claim. No openings are counted, so a single
    // `UsbClose` ends it for each user of the index.
    if (slot.claimed) {
        return 0;
    }
    // Searches only when nothing is prepared. The search fills this same table element, so `slot`
    // refers to the new handle afterwards.
    if (slot.handle == nullptr && FindUsbDevices(index, layer.product) != 0) {
        return -1;
    }
    if (layer.ops.claimInterface(slot.handle, 0) != 0) {
        layer.error = "unable to open interface";
        // Without the claim the handle is closed as well, and the next attempt starts from a fresh
        // search.
        Forget(layer, slot);
        return -1;
    }
    slot.claimed = true;
    return 0;
}

int UsbClose(int index) {
    UsbLayer& layer = Layer();
    Slot* checked = SlotAt(index);
    if (checked == nullptr) {
        return -1;
    }
    Slot& slot = *checked;
    // Closing what was never opened, or closing twice, is a success.
    if (slot.handle == nullptr) {
        return 0;
    }
    // Released here and not in `Forget`, because the result is needed for the answer. Clearing
    // `claimed` next keeps `Forget` from releasing again; the handle is closed even when the
    // release failed.
    const bool released = !slot.claimed || layer.ops.releaseInterface(slot.handle, 0) == 0;
    slot.claimed = false;
    Forget(layer, slot);
    if (!released) {
        layer.error = "unable to close interface";
        return -1;
    }
    return 0;
}

namespace {

// The slot's endpoint of a pipe reference, or none.
Slot* OpenSlot(int index, int pipe, unsigned char* endpoint) {
    UsbLayer& layer = Layer();
    if (!ValidIndex(index) || !layer.slots[static_cast<std::size_t>(index)].claimed) {
        layer.error = "Device not open";
        return nullptr;
    }
    Slot& slot = layer.slots[static_cast<std::size_t>(index)];
    // With two endpoints, pipes 1 and 2 are accepted and stand for elements 0 and 1; 0 and 3 are
    // refused.
    if (pipe < 1 || static_cast<std::size_t>(pipe) > slot.endpoints.size()) {
        layer.error = "No such pipe";
        return nullptr;
    }
    *endpoint = slot.endpoints[static_cast<std::size_t>(pipe - 1)];
    return &slot;
}

} // namespace

// `count` goes in as the room in `buffer` and comes out as the bytes received. It is left alone
// when the slot or pipe is refused.
int UsbRead(int index, int pipe, unsigned char* buffer, int* count, int timeoutMs) {
    UsbLayer& layer = Layer();
    unsigned char endpoint = 0;
    Slot* slot = OpenSlot(index, pipe, &endpoint);
    if (slot == nullptr) {
        return -1;
    }
    int transferred = 0;
    // The time-out is raised to at least 1 ms because libusb takes 0 as "wait without limit".
    const int rc = layer.ops.bulkTransfer(slot->handle, endpoint, buffer, *count, &transferred,
                                          static_cast<unsigned>(timeoutMs < 1 ? 1 : timeoutMs));
    *count = transferred;
    // A time-out is a normal end of a reply, and bytes that came before it are kept and counted.
    if (rc != 0 && rc != LIBUSB_ERROR_TIMEOUT) {
        layer.error = "Device read failed";
        return -1;
    }
    layer.error = "No Error";
    return 0;
}

int UsbWrite(int index, int pipe, const unsigned char* bytes, int count) {
    UsbLayer& layer = Layer();
    unsigned char endpoint = 0;
    Slot* slot = OpenSlot(index, pipe, &endpoint);
    if (slot == nullptr) {
        return -1;
    }
    // libusb takes a non-const pointer for both directions, so the bytes are copied instead of
    // casting the const away.
    std::vector<unsigned char> data(bytes, bytes + count);
    int transferred = 0;
    // A transfer cut short counts as failure even if libusb reports none. The limit is 5000 ms.
    if (layer.ops.bulkTransfer(slot->handle, endpoint, data.data(), count, &transferred, 5000) != 0 ||
        transferred != count) {
        layer.error = "Device write failed.";
        return -1;
    }
    layer.error = "No Error";
    return 0;
}

std::string UsbGetLastError() {
    return Layer().error;
}

bool UsbSlotPrepared(int index) {
    return ValidIndex(index) && Layer().slots[static_cast<std::size_t>(index)].handle != nullptr;
}

Utilities::ComponentDescriptor GMIUSB_Linux::GetDescriptor() {
    return TransportDescriptor("GMIUSB");
}

void GMIUSB_Linux::SetSetting(const TransportSettings& settings) {
    // Starts over on each call, so a key missing from the map ends up unset and not at its former
    // value. The layer is not told: a slot already claimed stays claimed, and `Open` on the same
    // index then succeeds at once.
    m_port = -1;
    m_writePipe = 0;
    m_readPipe = 0;
    m_open = false;
    const auto number = [&](const char* key) {
        return settings[Utilities::String(key)].GetShort();
    };
    if (HasKey(settings, "Port")) {
        m_port = number("Port");
    }
    if (HasKey(settings, "WritePipe")) {
        // Shifted by one so that 0 can mean "not set": the setting 0 becomes pipe 1, the first
        // endpoint.
        m_writePipe = static_cast<std::int16_t>(number("WritePipe") + 1);
    }
    if (HasKey(settings, "ReadPipe")) {
        m_readPipe = static_cast<std::int16_t>(number("ReadPipe") + 1);
    }
}

void GMIUSB_Linux::Open() {
    // Tested before the layer is touched, so an incomplete configuration opens no device.
    if (m_port == -1 || m_writePipe == 0 || m_readPipe == 0) {
        throw Utilities::ExceptionResourceNotAvailable("Not all USB settings set in GMIUSB_Mac::Open.");
    }
    if (UsbOpen(m_port) != 0) {
        throw Utilities::ExceptionResourceNotAvailable("Could not open USB port in GMIUSB_Mac::Open.");
    }
    m_open = true;
}

void GMIUSB_Linux::Close() {
    // Depends on the port being set, not on `m_open`, so it also closes a slot that another object
    // with this index opened.
    if (m_port != -1 && UsbClose(m_port) != 0) {
        throw Utilities::ExceptionResourceNotAvailable("Could not close USB port in GMIUSB_Mac::Close.");
    }
    m_open = false;
}

Utilities::SmartPointer<CharacterStream> GMIUSB_Linux::Read(std::int32_t maximum, std::int32_t timeoutMs) {
    if (!m_open) {
        throw Utilities::ExceptionResourceNotAvailable("USB port not open in GMIUSB_Mac::Read.");
    }
    // The size is a multiple of 64 and larger than `maximum`: 0 gives 64, 63 gives 64, 64 and 100
    // give 128. The answer can therefore be longer than asked for, and the caller has to cut it.
    const int size = (maximum < 0 ? 0 : maximum) / 64 * 64 + 64;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(size));
    int count = size;
    if (UsbRead(m_port, m_readPipe, buffer.data(), &count, timeoutMs) != 0) {
        throw Utilities::ExceptionResourceNotAvailable("Could not read from USB port in GMIUSB_Mac::Read.");
    }
    // Built from the received count, not up to a terminator, so NUL bytes in the reply are kept.
    return Utilities::SmartPointer<CharacterStream>(
        new CharacterStream(std::string(reinterpret_cast<const char*>(buffer.data()),
                                        static_cast<std::size_t>(count))));
}

void GMIUSB_Linux::Write(CharacterStream& stream, std::int32_t) {
    if (!m_open) {
        throw Utilities::ExceptionResourceNotAvailable("USB port not open in GMIUSB_Mac::Write.");
    }
    const std::string bytes = stream.str();
    if (UsbWrite(m_port, m_writePipe, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<int>(bytes.size())) != 0) {
        throw Utilities::ExceptionResourceNotAvailable("Problems in GMIUSB_Mac::Write.");
    }
}

Utilities::Vector<Utilities::String> GMIUSB_Linux::GetAllDevices(std::uint16_t product) const {
    // Although const, this empties the shared slot table through the listing, so it should not run
    // between the opening and closing of a transport.
    const int n = UsbGetNumberOfDevices(product);
    // A failed listing, -1, becomes an empty vector, and the loop below then does not run.
    Utilities::Vector<Utilities::String> devices(n > 0 ? static_cast<std::uint32_t>(n) : 0);
    for (int i = 0; i < n; ++i) {
        // The index as text is what the "Port" setting takes: two devices give "0" and "1".
        devices[static_cast<std::uint32_t>(i)] = Utilities::String(static_cast<std::int32_t>(i));
    }
    return devices;
}

} // namespace GMIManager
