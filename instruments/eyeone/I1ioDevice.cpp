/*
 * Drives the scanning table through the Sdk interface: free functions issue the device calls, and
 * i1iO_Accessor wraps them with an open state and one MeasureInfo. Control runs from opening
 * through calibration, teaching of the three base positions and preparation to the line scans.
 * Preparation turns the taught positions into pitch and speeds, which the scans read from the same
 * MeasureInfo. The scan direction is handed from line to line by the caller. Whether the table
 * must be parked on closing is kept in one process-wide flag.
 */
#include "instruments/eyeone/I1ioDevice.h"

#include "foundation/IniText.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

namespace hl::eyeone {

namespace {

// Set by a successful connection check when the table opens, cleared when it closes.
std::atomic<bool> g_tableConnected{false};

// MRi1iO_Open sends these in order and ignores the answers, so a refused option does not stop the
// opening. MRi1iO_Calibrate sets the measurement mode again and there insists on success.
constexpr std::pair<std::string_view, std::string_view> kTableOptions[] = {
    {"MeasurementMode", "ScanningReflectance"}, {"Colorimetric.Illumination", "D50"},
    {"Colorimetric.Observer", "TwoDegree"},     {"ColorSpaceDescription.Type", "CIELab"},
    {"Colorimetric.WhiteBase", "Absolute"},     {"Colorimetric.DensityStandard", "ANSIT"},
    {"Colorimetric.DensityFilterMode", "Auto"},
};

// MRi1iO_LineScan divides its speed step by 2, which is this count less one, so that the last try
// runs at slowSpeed. The two numbers have to change together.
constexpr int32_t kTries = 3;

// Clamps to what uint32_t can hold, since converting a double outside that range is undefined. The
// negated comparison is what catches a NaN.
uint32_t SpeedOf(double distance, double perSample) {
    const double speed = std::trunc(distance / perSample);
    // An integration time no head has (not a number, below zero, tiny) must not leave the range.
    if (!(speed > 0.0)) {
        return 0;
    }
    return speed < 4294967295.0 ? static_cast<uint32_t>(speed) : UINT32_MAX;
}

} // namespace

// With t = 0.01 and a pitch of 10 the time per sample is 0.0346, so fast is 6.5 / 0.0346 = 187,
// slow is 5.5 / 0.0346 = 158 and the delay is 200.
ScanTiming GetSpeedAndDelay(double integrationTime, float pitch) {
    const bool slowHead = integrationTime > 0.011;
    const double perSample = 3.0 * integrationTime + (slowHead ? 0.00884 : 0.0046);
    ScanTiming timing;
    timing.fastSpeed = SpeedOf(pitch - 3.5, perSample);
    timing.slowSpeed = SpeedOf(pitch - 4.5, perSample);
    timing.delay = (pitch < 10.0f ? 300u : 200u) + (slowHead ? 100u : 0u);
    return timing;
}

DeviceCode GetStartEndPos(int32_t line, const MeasureInfo& info, TablePos& start, TablePos& end) {
    if (info.numOfSets < 2 || info.rowLength < 2 || line < 0) {
        return kMRi1Failed;
    }
    const TablePos& b1 = info.base[0];
    const TablePos& b2 = info.base[1];
    const TablePos& b3 = info.base[2];
    const float lines = static_cast<float>(info.numOfSets / info.rowLength) - 1.0f;
    // A chart of one line has no second line to step to.
    const float share = lines > 0.0f ? static_cast<float>(line) / lines : 0.0f;
    start.x = b1.x + (b2.x - b1.x) * share;
    start.y = b1.y + (b2.y - b1.y) * share;
    end.x = start.x + (b3.x - b2.x);
    end.y = start.y + (b3.y - b2.y);
    return kMRi1Ok;
}

DeviceCode MRi1iO_Open(Sdk& sdk) {
    if (sdk.IsTableConnected() != kI1Ok) {
        return kMRi1Failed;
    }
    // Raised before the head is checked, so MRi1iO_Close still homes the table when the head is
    // then refused.
    g_tableConnected = true;
    std::string type;
    if (sdk.GetOption("DeviceType", type) != kI1Ok || type != "EyeOne") {
        return kMRi1Failed;
    }
    for (const auto& [key, value] : kTableOptions) {
        sdk.SetOption(key, value);
    }
    return kMRi1Ok;
}

DeviceCode MRi1iO_Calibrate(Sdk& sdk) {
    sdk.SetOption("I1TEnableElectrostaticFoil", "yes");
    // The chain stops at the first failure: no calibration starts unless the home move and the
    // scanning mode were answered with kI1Ok.
    if (sdk.GoToHomePosition() != kI1Ok ||
        sdk.SetOption("MeasurementMode", "ScanningReflectance") != kI1Ok ||
        sdk.Calibrate() != kI1Ok) {
        return kMRi1Failed;
    }
    return kMRi1Ok;
}

DeviceCode MRi1iO_PrepareGetBasePosition(Sdk& sdk) {
    sdk.SetOption("I1TEnableElectrostaticFoil", "yes");
    sdk.SetPosition(110.0f, 110.0f);
    sdk.SetOption("I1THoldPosition", "no");
    // MRi1iO_PrepareScan switches this back, so teaching has to be finished before the scan is
    // prepared.
    sdk.SetOption("I1TIsVisorCoordinate", "yes");
    return kMRi1Ok;
}

KeyState MRi1iO_KeyPressed(Sdk& sdk) {
    return MRi1_KeyPressed(sdk);
}

DeviceCode MRi1iO_GetPosition(Sdk& sdk, float& x, float& y) {
    return sdk.GetPosition(x, y) == kI1Ok ? kMRi1Ok : kMRi1Failed;
}

DeviceCode MRi1iO_PrepareScan(Sdk& sdk, MeasureInfo& info) {
    if (info.numOfSets < 2 || info.rowLength < 2) {
        return kMRi1Failed;
    }
    // Half a unit off both ends of every line keeps the head inside the first and last patch.
    info.base[0].x += 0.5f;
    // The stored positions are changed in place, before the pitch is checked. Teach them again
    // before preparing a second time, or the lines lose another half unit at both ends.
    info.base[1].x += 0.5f;
    info.base[2].x -= 0.5f;
    // Taught at x = 20 and 161, B2 and B3 now lie at 20.5 and 160.5, 140 apart; 15 patches have 14
    // gaps, so the pitch is 10. Fractions are dropped: 153 apart also gives 10.
    const float apart = std::fabs(std::trunc(info.base[2].x - info.base[1].x));
    // Positions no table reports (not finite, beyond any travel) are refused like a short pitch.
    if (!(apart < 4294967296.0f)) {
        return kMRi1Failed;
    }
    const auto span = static_cast<uint32_t>(apart);
    const float pitch = static_cast<float>(span / (info.rowLength - 1));
    if (pitch < kMinPitch) {
        return kMRi1Failed;
    }
    info.pitch = pitch;
    std::string time;
    sdk.GetOption("IntegrationTime", time);
    const ScanTiming timing = GetSpeedAndDelay(LeadingDouble(time), pitch);
    info.fastSpeed = timing.fastSpeed;
    info.slowSpeed = timing.slowSpeed;
    sdk.SetOption("I1TScanDelay", std::to_string(timing.delay));
    sdk.SetOption("I1TIsVisorCoordinate", "no");
    return kMRi1Ok;
}

DeviceCode MRi1iO_LineScan(Sdk& sdk, int32_t line, const MeasureInfo& info, uint8_t& direction,
                        std::span<Lab> out, int32_t& sampleCount) {
    sampleCount = 0;
    TablePos start;
    TablePos end;
    if (line < 0 || GetStartEndPos(line, info, start, end) != kMRi1Ok) {
        return kMRi1Failed;
    }
    const auto wanted = static_cast<int32_t>(out.size());
    bool backward = false;
    bool scanned = false;
    for (uint32_t attempt = 0; attempt < kTries && !scanned; ++attempt) {
        // The tries run at fast, halfway and slow: 187 and 158 give 187, 187 - 29 / 2 = 173 and
        // 158. The unsigned difference needs fastSpeed to be no less than slowSpeed.
        const uint32_t speed = info.fastSpeed - ((info.fastSpeed - info.slowSpeed) * attempt) / 2;
        sdk.SetOption("I1TScanSpeed", std::to_string(speed));
        // Each try runs the other way from the one before, so a retry starts where it stopped.
        backward = direction != 0;
        const int32_t result = backward ? sdk.Scan(end.x, end.y, start.x, start.y)
                                        : sdk.Scan(start.x, start.y, end.x, end.y);
        direction = backward ? 0 : 1;
        if (result == kI1DeviceNotConnected || result == kI1TableNotConnected) {
            return kMRi1Failed;
        }
        if (result != kI1Ok) {
            continue;
        }
        sampleCount = sdk.GetNumberOfAvailableSamples();
        // Surplus samples are accepted; too few make the try a failed one.
        scanned = sampleCount >= wanted;
    }
    if (!scanned) {
        return kMRi1Failed;
    }
    const auto length = static_cast<int32_t>(info.rowLength);
    // With 15 patches a backward scan maps patch 0 to sample 14. direction has already been
    // flipped here, so the order has to come from backward.
    for (int32_t i = 0; i < wanted; ++i) {
        // A backward scan delivers the line from its end: patch i is sample L - 1 - i.
        const int32_t index = backward ? length - 1 - i : i;
        if (sdk.GetTriStimulus(out[static_cast<std::size_t>(i)], index) != kI1Ok) {
            return kMRi1Failed;
        }
    }
    sampleCount = wanted;
    return kMRi1Ok;
}

DeviceCode MRi1iO_Close(Sdk& sdk) {
    // exchange reads and clears the flag in one step, so the table is parked once per opening
    // however often it is closed.
    if (g_tableConnected.exchange(false)) {
        sdk.GoToHomePosition();
        sdk.SetOption("I1TEnableElectrostaticFoil", "no");
        sdk.SetOption("I1THoldPosition", "no");
    }
    MRi1_Close(sdk);
    return kMRi1Ok;
}

// ---- i1iO_Accessor

AccessorCode i1iO_Accessor::i1iOInitialize(uint32_t numOfSets, uint32_t rowLength) {
    if (MRi1iO_Open(m_sdk) != kMRi1Ok) {
        return kAccessorFailed;
    }
    m_open = true;
    // Stored after a successful opening, so a failed call leaves the previous geometry in place.
    m_info.numOfSets = numOfSets;
    m_info.rowLength = rowLength;
    return kAccessorOk;
}

AccessorCode i1iO_Accessor::i1iOTerminate() {
    if (m_open) {
        MRi1iO_Close(m_sdk);
        m_open = false;
    }
    m_info = MeasureInfo{};
    return kAccessorOk;
}

AccessorCode i1iO_Accessor::i1iOGetInfo(DeviceInfo& info) {
    if (!m_open) {
        return kAccessorNotOpen;
    }
    return MRi1_GetInfo(m_sdk, info) == kMRi1Ok ? kAccessorOk : kAccessorFailed;
}

AccessorCode i1iO_Accessor::i1iOCalibrate() {
    if (!m_open) {
        return kAccessorNotOpen;
    }
    return MRi1iO_Calibrate(m_sdk) == kMRi1Ok ? kAccessorOk : kAccessorFailed;
}

KeyState i1iO_Accessor::i1iOKeyPressed() {
    if (!m_open) {
        return kKeyNotConnected;
    }
    switch (MRi1iO_KeyPressed(m_sdk)) {
    case kKeyPressed:
        return kKeyPressed;
    case kKeyNotConnected:
        return kKeyNotConnected;
    default:
        return kKeyNotPressed;
    }
}

AccessorCode i1iO_Accessor::i1iOIsTableConnected() {
    if (!m_open) {
        return kAccessorNotOpen;
    }
    if (m_sdk.IsTableConnected() == kI1Ok) {
        return kAccessorOk;
    }
    // From here on the methods that check m_open refuse, until i1iOInitialize succeeds again.
    m_open = false;
    return kAccessorNotOpen;
}

AccessorCode i1iO_Accessor::i1iOGetUVFilter(uint16_t& uv) {
    if (!m_open) {
        return kAccessorNotOpen;
    }
    DeviceInfo info{};
    if (i1iOGetInfo(info) != kAccessorOk) {
        return kAccessorFailed;
    }
    const std::string_view filter = InfoText(info.filter);
    if (filter == "no") {
        uv = 0;
    } else if (filter == "uv") {
        uv = 1;
    } else if (filter == "unknown") {
        return kAccessorFailed;
    }
    // Reached with uv untouched for an unlisted filter text, so callers should preset uv.
    return kAccessorOk;
}

AccessorCode i1iO_Accessor::i1iOPrepareGetBasePosition() {
    if (!m_open) {
        return kAccessorNotOpen;
    }
    MRi1iO_PrepareGetBasePosition(m_sdk);
    return kAccessorOk;
}

AccessorCode i1iO_Accessor::i1iOGetBasePosition(int32_t index) {
    if (index < 0 || index >= i1iOGetBasePosNum()) {
        return kAccessorFailed;
    }
    TablePos& pos = m_info.base[static_cast<std::size_t>(index)];
    return MRi1iO_GetPosition(m_sdk, pos.x, pos.y) == kMRi1Ok ? kAccessorOk : kAccessorFailed;
}

AccessorCode i1iO_Accessor::i1iOPrepareScan() {
    if (!m_open) {
        return kAccessorNotOpen;
    }
    return MRi1iO_PrepareScan(m_sdk, m_info) == kMRi1Ok ? kAccessorOk : kAccessorFailed;
}

AccessorCode i1iO_Accessor::i1iOLineScan(int32_t line, uint8_t& reverse, std::span<Lab> lab) {
    if (!m_open) {
        return kAccessorNotOpen;
    }
    // MRi1iO_LineScan takes the patch count from the span but mirrors indices with rowLength.
    // Equal sizes keep L - 1 - i within 0 to L - 1; a longer span would make it negative.
    if (lab.size() != m_info.rowLength) {
        return kAccessorFailed;
    }
    int32_t samples = 0;
    return MRi1iO_LineScan(m_sdk, line, m_info, reverse, lab, samples) == kMRi1Ok ? kAccessorOk
                                                                            : kAccessorFailed;
}

} // namespace hl::eyeone
