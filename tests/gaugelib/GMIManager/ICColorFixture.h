// The chart reader's stand-in for the instrument tests: a device model on a pseudo-terminal
// listed as the USB serial port "ttyUSB90", and a fake USB bus (empty unless a test plugs the
// model into it), so that no test reaches a real port.
#pragma once

#include "gaugelib/GMIManager/GMISerial_POSIX.h"
#include "gaugelib/GMIManager/GMIUSB_Linux.h"
#include "gaugelib/GMIManager/ICColorDriver.h"
#include "gaugelib/iCColorWrapper/iCColorWrapper.h"
#include "gaugelib/simulator/FakeUsb.h"
#include "gaugelib/simulator/ICColorSimulator.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gaugetest {

struct ICColorFixture : ::testing::Test {
    ICColorFixture() : pty(device) {
        GMIManager::SetPortListerForTesting([this] { return ports; });
        ports = {{"ttyUSB90", pty.slavePath()}};
        GMIManager::SetUsbOperationsForTesting(bus.operations());
        Reset();
    }
    ~ICColorFixture() override {
        Reset();
        GMIManager::SetPortListerForTesting({});
        GMIManager::SetUsbOperationsForTesting({});
    }
    static void Reset() {
        IC_CleanUp();
        GMIManager::GMIHelper::SetDoNotClose(false);
        GMIManager::ICColorDriver::ChartMeasure_V1_Impl::IT8Content() = Utilities::String();
        GMIManager::ICColorDriver::ChartMeasure_V1_Impl::SetChartMeasureWindowDone() = false;
    }
    // The model on USB as device 0.
    void PlugUsb() { bus.addDevice(GMIManager::kICColorVendor, GMIManager::kICColorProduct, &device); }

    // The commands the device got that begin with the prefix.
    std::vector<std::string> Sent(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& c : device.commands()) {
            if (c.rfind(prefix, 0) == 0) {
                found.push_back(c);
            }
        }
        return found;
    }

    hl::iccolorsim::ICColorDevice device;
    hl::iccolorsim::ICColorPty pty;
    hl::iccolorsim::FakeUsbBus bus;
    std::vector<GMIManager::SerialPortEntry> ports;
};

} // namespace gaugetest
