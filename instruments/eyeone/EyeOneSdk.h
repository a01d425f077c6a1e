#pragma once

// The Eye-One head's instrument SDK as our own C++ interface: the calls that the scanning-table
// framework and the hand-held framework share (options, calibration, the instrument button,
// triggered readings and their samples) and the scanning table's own calls (positions, line
// scans). Option keys and values are texts, exactly as the device layers set them.
//
// The instruments' USB protocol is not available on this system, so the one implementation is
// the scripted simulator (EyeOneSimulator.h); the device layers and their tests drive the head
// only through this interface. Every call is safe from any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hl::eyeone {

// Results of the SDK calls.
inline constexpr int32_t kI1Ok = 0;
inline constexpr int32_t kI1Failed = 1;             // the call failed
inline constexpr int32_t kI1DeviceNotConnected = 2; // the head is gone
inline constexpr int32_t kI1KeyNotPressed = 4;      // KeyPressed: the button is up
inline constexpr int32_t kI1NotCalibrated = 5;      // a reading before the white calibration
inline constexpr int32_t kI1TableNotConnected = 9;  // the scanning table is gone

using Lab = std::array<float, 3>;
using Densities = std::array<float, 4>;

class Sdk {
public:
    virtual ~Sdk() = default;

    // ---- The head ----
    // kI1Ok while a head is attached.
    virtual int32_t IsConnected() = 0;
    // The option's value; kI1Failed for an unknown option.
    virtual int32_t GetOption(std::string_view key, std::string& value) = 0;
    virtual int32_t SetOption(std::string_view key, std::string_view value) = 0;
    // The white calibration of the current measurement mode.
    virtual int32_t Calibrate() = 0;
    // kI1Ok while the instrument button is pressed, kI1KeyNotPressed while it is up.
    virtual int32_t KeyPressed() = 0;
    // Takes a reading in the current measurement mode (a spot, or a line slid over the chart).
    virtual int32_t TriggerMeasurement() = 0;
    // Samples of the last reading or scan.
    virtual int32_t GetNumberOfAvailableSamples() = 0;
    virtual int32_t GetTriStimulus(Lab& out, int32_t index) = 0;
    virtual int32_t GetDensities(Densities& out, int32_t index) = 0;

    // ---- The scanning table ----
    // kI1Ok while the table is attached.
    virtual int32_t IsTableConnected() = 0;
    virtual int32_t GoToHomePosition() = 0;
    virtual int32_t SetPosition(float x, float y) = 0;
    virtual int32_t GetPosition(float& x, float& y) = 0;
    // Moves the head from (x1, y1) to (x2, y2) while it reads; the samples are then available.
    virtual int32_t Scan(float x1, float y1, float x2, float y2) = 0;
};

// The SDK the plug-ins use unless a test sets another (null restores the simulator made on first
// use). The SDK set must outlive every device layer that uses it.
Sdk& DefaultSdk();
void SetDefaultSdk(Sdk* sdk);

} // namespace hl::eyeone
