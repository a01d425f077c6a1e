// The USB line to the chart reader (component "GMIUSB") over libusb-1.0, and under it the USB
// layer: a table of 128 device slots, each a device of vendor 0x0971 and the listed product
// prepared (opened) and, once `UsbOpen` ran, its first interface claimed.
//
// libusb is reached only through `UsbOperations`, a table of its calls (libusb's own by
// default); `SetUsbOperationsForTesting` puts another behind it (the tests' fake USB layer).
// Pipe reference n (from 1) is the n-th endpoint of the first interface of the active
// configuration, in the order of its endpoint descriptors; 0 would be the control pipe.
//
// Settings: "Port" (device index as listed), "WritePipe" and "ReadPipe" (endpoint number n from
// 0: pipe reference n + 1). Read: one bulk transfer into a buffer of the maximum rounded down to
// 64 plus 64 bytes, ended by the device's short packet or the time-out; a time-out without data
// answers an empty stream. Write: one transfer, no wait.
//
// The layer refuses indexes outside 0 to 127; a listing closes every prepared device it forgets.
// Failures (ExceptionResourceNotAvailable): "Not all USB settings set in GMIUSB_Mac::Open.",
// "Could not open USB port in GMIUSB_Mac::Open.", "Could not close USB port in
// GMIUSB_Mac::Close.", "USB port not open in GMIUSB_Mac::Read." / "...::Write.", "Could not read
// from USB port in GMIUSB_Mac::Read.", "Problems in GMIUSB_Mac::Write.". One thread at a time.
#pragma once

#include "gaugelib/GMIManager/GMITransport.h"

#include <cstdint>
#include <functional>
#include <libusb-1.0/libusb.h>
#include <string>

namespace GMIManager {

inline constexpr std::uint16_t kICColorVendor = 0x0971;
inline constexpr std::uint16_t kICColorProduct = 0x2002;

// The libusb calls the layer makes, with libusb's shapes.
struct UsbOperations {
    std::function<int(libusb_context**)> init;
    std::function<ssize_t(libusb_context*, libusb_device***)> getDeviceList;
    std::function<void(libusb_device**, int)> freeDeviceList;
    std::function<int(libusb_device*, libusb_device_descriptor*)> getDeviceDescriptor;
    std::function<int(libusb_device*, libusb_device_handle**)> open;
    std::function<void(libusb_device_handle*)> close;
    std::function<int(libusb_device*, libusb_config_descriptor**)> getActiveConfigDescriptor;
    std::function<void(libusb_config_descriptor*)> freeConfigDescriptor;
    std::function<int(libusb_device_handle*, int)> claimInterface;
    std::function<int(libusb_device_handle*, int)> releaseInterface;
    std::function<int(libusb_device_handle*, unsigned char, unsigned char*, int, int*, unsigned)>
        bulkTransfer;
};

// libusb itself.
UsbOperations SystemUsbOperations();
// Replaces the table for the process (and forgets every prepared device without calling the
// old table); an empty `init` restores libusb's.
void SetUsbOperationsForTesting(const UsbOperations& operations);

// The layer's functions (0 success, -1 failure, as the transport expects them).
int UsbGetNumberOfDevices(std::uint16_t product);
int UsbOpen(int index);
int UsbClose(int index);
int UsbRead(int index, int pipe, unsigned char* buffer, int* count, int timeoutMs);
int UsbWrite(int index, int pipe, const unsigned char* bytes, int count);
std::string UsbGetLastError();
// Whether the slot holds a prepared device (tests).
bool UsbSlotPrepared(int index);

class GMIUSB_Linux : public GMIUSB {
public:
    static Utilities::ComponentDescriptor GetDescriptor();

    void Invariant() const override {}
    void Open() override;
    void Close() override;
    Utilities::SmartPointer<CharacterStream> Read(std::int32_t maximum,
                                                  std::int32_t timeoutMs) override;
    void Write(CharacterStream& stream, std::int32_t unused) override;
    TransportSettings GetSetting() const override { return {}; }
    void SetSetting(const TransportSettings& settings) override;
    Utilities::Vector<Utilities::String> GetAllDevices(std::uint16_t product) const override;

    std::int16_t Port() const { return m_port; }
    std::int16_t WritePipe() const { return m_writePipe; }
    std::int16_t ReadPipe() const { return m_readPipe; }

private:
    std::int16_t m_port = -1;
    std::int16_t m_writePipe = 0;
    std::int16_t m_readPipe = 0;
    bool m_open = false;
};

} // namespace GMIManager
