#pragma once

// The i1iSis chart reader's SDK as our own C++ interface: options, the chart-insertion query,
// pre-scan, measurement passes (two lines, or the whole chart) and the read-out of one patch by
// row and column.
//
// The reader's USB protocol is not available on this system, so the one implementation is the
// scripted simulator (IsisSimulator.h); the device layer and its tests drive the reader only
// through this interface. Every call is safe from any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hl::isis {

// Results of the SDK calls.
inline constexpr int32_t kIsisOk = 0;
inline constexpr int32_t kIsisFailed = 1;
inline constexpr int32_t kIsisNotConnected = 2;
inline constexpr int32_t kIsisInvalidOption = 3; // an option key or value the reader refuses
inline constexpr int32_t kIsisNoChart = 7;       // IsChartInserted: no chart yet

using Lab = std::array<float, 3>;

class Sdk {
public:
    virtual ~Sdk() = default;

    // kIsisOk while a reader is attached.
    virtual int32_t IsConnected() = 0;
    virtual int32_t SetOption(std::string_view key, std::string_view value) = 0;
    virtual int32_t GetOption(std::string_view key, std::string& value) = 0;
    // kIsisOk once a chart is pulled in, kIsisNoChart before.
    virtual int32_t IsChartInserted() = 0;
    virtual int32_t TriggerPreScan() = 0;
    virtual int32_t MoveHome() = 0;
    // One measurement pass of two lines, or of the whole chart.
    virtual int32_t TriggerMeasurement(bool wholeChart) = 0;
    // The measured colour of one patch.
    virtual int32_t GetTriStimulus(Lab& out, uint32_t row, uint32_t column) = 0;
};

// The SDK the plug-in uses unless a test sets another (null restores the simulator made on first
// use). The SDK set must outlive every reader that uses it.
Sdk& DefaultSdk();
void SetDefaultSdk(Sdk* sdk);

} // namespace hl::isis
