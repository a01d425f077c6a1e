// A fake USB bus behind the USB layer's table of operations: devices of a vendor and product,
// each answered by a device model. The first interface has four endpoints, 0x81, 0x01, 0x82 and
// 0x02 (pipe references 1 to 4): commands go out on 0x02 and replies come in on 0x82, as on the
// chart reader. A read with no reply waiting times out with nothing. Not thread-safe: the
// caller's thread drives it.
#pragma once

#include "gaugelib/GMIManager/GMIUSB_Linux.h"
#include "gaugelib/simulator/ICColorSimulator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hl::iccolorsim {

class FakeUsbBus {
public:
    struct Device {
        std::uint16_t vendor = 0;
        std::uint16_t product = 0;
        ICColorDevice* model = nullptr;
        std::string command;
        std::string pending;
        int handles = 0;
        bool claimed = false;
        // Unplugged: listed no more; an open handle fails every transfer.
        bool unplugged = false;
    };

    // A device on the bus (`model` may be null for a device that never answers).
    Device& addDevice(std::uint16_t vendor, std::uint16_t product, ICColorDevice* model);
    // The table to hand to GMIManager::SetUsbOperationsForTesting; valid while the bus lives.
    GMIManager::UsbOperations operations();
    // Device handles open now, over all devices.
    int openHandles() const;
    Device& device(std::size_t i) { return *m_devices[i]; }

private:
    std::vector<std::unique_ptr<Device>> m_devices;
};

} // namespace hl::iccolorsim
