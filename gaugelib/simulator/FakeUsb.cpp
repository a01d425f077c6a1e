/*
 * Stands in for libusb by filling a GMIManager::UsbOperations table with lambdas that work on the
 * bus's own Device records. The device and handle pointers given out are the addresses of those
 * records, so every later call finds its state by casting back. Bytes written to the command
 * endpoint gather in `command` until a line is complete; the model's answer joins `pending`, which
 * reads on the reply endpoint drain. Lambdas that need the device list capture `this`, so the bus
 * must outlive the table.
 */
#include "gaugelib/simulator/FakeUsb.h"

#include <algorithm>
#include <cstring>

namespace hl::iccolorsim {

namespace {

constexpr unsigned char kEndpoints[] = {0x81, 0x01, 0x82, 0x02};
constexpr unsigned char kReplyEndpoint = 0x82;
constexpr unsigned char kCommandEndpoint = 0x02;

// Valid only for pointers that came from this bus's list or open call: the cast is the exact
// reverse of the one made there, and nothing checks it.
FakeUsbBus::Device* DeviceOf(libusb_device* device) {
    return reinterpret_cast<FakeUsbBus::Device*>(device);
}

FakeUsbBus::Device* DeviceOf(libusb_device_handle* handle) {
    return reinterpret_cast<FakeUsbBus::Device*>(handle);
}

} // namespace

FakeUsbBus::Device& FakeUsbBus::addDevice(std::uint16_t vendor, std::uint16_t product,
                                          ICColorDevice* model) {
    // Each Device has its own allocation, so the reference returned here, and the listed pointers
    // and handles, keep their address when m_devices grows.
    auto device = std::make_unique<Device>();
    device->vendor = vendor;
    device->product = product;
    device->model = model;
    m_devices.push_back(std::move(device));
    return *m_devices.back();
}

int FakeUsbBus::openHandles() const {
    int open = 0;
    for (const auto& device : m_devices) {
        open += device->handles;
    }
    return open;
}

GMIManager::UsbOperations FakeUsbBus::operations() {
    GMIManager::UsbOperations ops;
    ops.init = [](libusb_context** context) {
        *context = nullptr;
        return 0;
    };
    ops.getDeviceList = [this](libusb_context*, libusb_device*** list) {
        // One slot more than there are devices leaves room for the closing null even when none is
        // unplugged. The returned count leaves the null out.
        auto* devices = new libusb_device*[m_devices.size() + 1];
        std::size_t n = 0;
        for (const auto& device : m_devices) {
            if (!device->unplugged) {
                devices[n++] = reinterpret_cast<libusb_device*>(device.get());
            }
        }
        devices[n] = nullptr;
        *list = devices;
        return static_cast<ssize_t>(n);
    };
    // Frees the array alone. The devices in it belong to the bus, and open handles still point at
    // them.
    ops.freeDeviceList = [](libusb_device** list, int) { delete[] list; };
    ops.getDeviceDescriptor = [](libusb_device* device, libusb_device_descriptor* descriptor) {
        *descriptor = {};
        descriptor->idVendor = DeviceOf(device)->vendor;
        descriptor->idProduct = DeviceOf(device)->product;
        return 0;
    };
    ops.open = [](libusb_device* device, libusb_device_handle** handle) {
        // A device can be unplugged after it was listed, so a pointer from an older list has to
        // fail here.
        if (DeviceOf(device)->unplugged) {
            return static_cast<int>(LIBUSB_ERROR_NO_DEVICE);
        }
        // Counts opens rather than setting a flag, so two opens need two closes before
        // openHandles() falls back to 0.
        ++DeviceOf(device)->handles;
        *handle = reinterpret_cast<libusb_device_handle*>(device);
        return 0;
    };
    ops.close = [](libusb_device_handle* handle) { --DeviceOf(handle)->handles; };
    ops.getActiveConfigDescriptor = [](libusb_device*, libusb_config_descriptor** config) {
        // Four separate allocations make up one configuration; freeConfigDescriptor must release
        // the same four with the matching forms of delete.
        auto* endpoints = new libusb_endpoint_descriptor[std::size(kEndpoints)]{};
        for (std::size_t e = 0; e < std::size(kEndpoints); ++e) {
            endpoints[e].bEndpointAddress = kEndpoints[e];
        }
        auto* setting = new libusb_interface_descriptor{};
        setting->bNumEndpoints = static_cast<std::uint8_t>(std::size(kEndpoints));
        setting->endpoint = endpoints;
        auto* interface = new libusb_interface{};
        interface->altsetting = setting;
        interface->num_altsetting = 1;
        auto* made = new libusb_config_descriptor{};
        made->bNumInterfaces = 1;
        made->interface = interface;
        *config = made;
        return 0;
    };
    ops.freeConfigDescriptor = [](libusb_config_descriptor* config) {
        // From the inside out, since each inner block is reachable only through the outer one that
        // is deleted after it.
        delete[] config->interface->altsetting->endpoint;
        delete config->interface->altsetting;
        delete config->interface;
        delete config;
    };
    ops.claimInterface = [](libusb_device_handle* handle, int) {
        DeviceOf(handle)->claimed = true;
        return 0;
    };
    ops.releaseInterface = [](libusb_device_handle* handle, int) {
        DeviceOf(handle)->claimed = false;
        return 0;
    };
    ops.bulkTransfer = [](libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
                          int length, int* transferred, unsigned) {
        Device* device = DeviceOf(handle);
        *transferred = 0;
        if (device->unplugged) {
            return static_cast<int>(LIBUSB_ERROR_NO_DEVICE);
        }
        if (endpoint == kCommandEndpoint) {
            // Transfers need not match lines. After ";07\r\n;90" the model answers ";07" and ";90"
            // stays in `command` until the rest arrives; one transfer may also hold several lines,
            // whose replies queue in order.
            device->command.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
            for (std::size_t end; (end = device->command.find("\r\n")) != std::string::npos;) {
                const std::string line = device->command.substr(0, end);
                device->command.erase(0, end + 2);
                if (device->model != nullptr) {
                    device->pending += device->model->Answer(line);
                }
            }
            *transferred = length;
            return 0;
        }
        if (endpoint == kReplyEndpoint) {
            // Reports the timeout at once, without waiting: the model answers during the write, so
            // no reply could arrive while a read waits.
            if (device->pending.empty()) {
                return static_cast<int>(LIBUSB_ERROR_TIMEOUT);
            }
            // A long reply leaves in pieces. A 1039-byte reply read 64 bytes at a time takes 16
            // full reads and one of 15.
            const std::size_t n = std::min(device->pending.size(), static_cast<std::size_t>(length));
            std::memcpy(data, device->pending.data(), n);
            device->pending.erase(0, n);
            *transferred = static_cast<int>(n);
            return 0;
        }
        // The other two endpoints appear in the descriptor, but a transfer on them fails.
        return static_cast<int>(LIBUSB_ERROR_PIPE);
    };
    return ops;
}

} // namespace hl::iccolorsim
