#pragma once

// The i1iO scanning table with its Eye-One head: the table's plain device functions (opening,
// calibration at the home position, teaching base positions at the visor, scan preparation and
// line scans with retries) and the accessor the scanning-table plug-in talks to, which keeps the
// measurement geometry of one chart and the open state. Head-only calls are those of
// EyeOneDevice.h.
//
// Geometry: the operator teaches three base positions: 1 the start of the first line, 2 the start
// of the last line, 3 the end of the last line. Line k runs from B1 + (B2 - B1) k / (lines - 1) to
// that point plus (B3 - B2); its patches lie P (the pitch) apart.

#include "instruments/eyeone/EyeOneDevice.h"

#include <array>
#include <cstdint>
#include <span>

namespace hl::eyeone {

struct TablePos {
    float x = 0;
    float y = 0;
};

// The measurement geometry of one chart.
struct MeasureInfo {
    uint32_t numOfSets = 0; // N, patches of the whole chart
    uint32_t rowLength = 0; // L, patches per line
    uint32_t fastSpeed = 0; // first try
    uint32_t slowSpeed = 0; // last try
    float pitch = 0;        // P, patch pitch along a line
    std::array<TablePos, 3> base{};
};

// Scan speeds and the delay before a scan for a patch pitch, from the head's integration time.
struct ScanTiming {
    uint32_t fastSpeed = 0;
    uint32_t slowSpeed = 0;
    uint32_t delay = 0;
};

// Smallest patch pitch the table can scan.
inline constexpr float kMinPitch = 6.0f;

// Time per sample T = 3t + 0.00884 (t > 0.011) or 3t + 0.0046; fast speed (P - 3.5) / T, slow
// speed (P - 4.5) / T (truncated, never below 0); delay 300 below a pitch of 10, else 200, plus
// 100 when t > 0.011.
ScanTiming GetSpeedAndDelay(double integrationTime, float pitch);

// The start and end of line k. kMRi1Failed (nothing set) when N or L is below 2 or k is negative.
DeviceCode GetStartEndPos(int32_t line, const MeasureInfo& info, TablePos& start, TablePos& end);

// ---- Plain functions: kMRi1Ok or kMRi1Failed unless said otherwise

// The table must answer and the head must be an Eye-One; sets the fixed colorimetric options of
// the scanning mode.
DeviceCode MRi1iO_Open(Sdk& sdk);
// Electrostatic foil on, home position, white calibration in the scanning mode.
DeviceCode MRi1iO_Calibrate(Sdk& sdk);
// Moves the head out for teaching and has positions read at the visor. kMRi1Ok.
DeviceCode MRi1iO_PrepareGetBasePosition(Sdk& sdk);
// The head's button: MRi1_KeyPressed.
KeyState MRi1iO_KeyPressed(Sdk& sdk);
// The head's position.
DeviceCode MRi1iO_GetPosition(Sdk& sdk, float& x, float& y);
// Shortens the lines by half a unit at both ends, computes the pitch (below kMinPitch:
// kMRi1Failed, before any movement), the speeds and the delay, and sets the delay; positions are then read at the
// head again.
DeviceCode MRi1iO_PrepareScan(Sdk& sdk, MeasureInfo& info);
// Scans line k in up to three tries, each in the other direction and slower (a lost head or table
// ends at once); out.size() samples go to out in the line's patch order whatever the direction,
// and `direction` (0 forward) is left toggled for the next line. sampleCount is the number of
// samples the successful try delivered.
DeviceCode MRi1iO_LineScan(Sdk& sdk, int32_t line, const MeasureInfo& info, uint8_t& direction,
                           std::span<Lab> out, int32_t& sampleCount);
// Home, foil and hold off when the table was opened; resets the head in every case. kMRi1Ok.
DeviceCode MRi1iO_Close(Sdk& sdk);

// ---- The accessor

// What the accessor answers.
enum class AccessorCode : int32_t {
    kAccessorOk = 0,
    kAccessorFailed = 1,
    kAccessorNotOpen = 2,
};
using enum AccessorCode;

class i1iO_Accessor {
public:
    explicit i1iO_Accessor(Sdk& sdk) : m_sdk(sdk) {}
    ~i1iO_Accessor() { i1iOTerminate(); }
    i1iO_Accessor(const i1iO_Accessor&) = delete;
    i1iO_Accessor& operator=(const i1iO_Accessor&) = delete;

    // Opens the table for a chart of N patches, L per line.
    AccessorCode i1iOInitialize(uint32_t numOfSets, uint32_t rowLength);
    // Closes the table when open; the geometry is cleared in every case.
    AccessorCode i1iOTerminate();
    AccessorCode i1iOGetInfo(DeviceInfo& info);
    AccessorCode i1iOCalibrate();
    // kKeyPressed, kKeyNotPressed (also for any other failure) or kKeyNotConnected (the head is
    // lost, or the accessor is not open).
    KeyState i1iOKeyPressed();
    // kAccessorOk while the table answers; a lost table closes the accessor's open state
    // (kAccessorNotOpen).
    AccessorCode i1iOIsTableConnected();
    // Filter text "no" sets 0, "uv" 1, "unknown" fails (kAccessorFailed); any other text leaves
    // `uv` as it is.
    AccessorCode i1iOGetUVFilter(uint16_t& uv);
    AccessorCode i1iOPrepareGetBasePosition();
    int32_t i1iOGetBasePosNum() const { return 3; }
    // Stores the head's position as base position index (0..2).
    AccessorCode i1iOGetBasePosition(int32_t index);
    AccessorCode i1iOPrepareScan();
    // Scans line k into lab (L samples).
    AccessorCode i1iOLineScan(int32_t line, uint8_t& reverse, std::span<Lab> lab);

    const MeasureInfo& measureInfo() const { return m_info; }
    bool isOpen() const { return m_open; }

private:
    Sdk& m_sdk;
    MeasureInfo m_info;
    bool m_open = false;
};

} // namespace hl::eyeone
