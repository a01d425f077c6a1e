/*
 * Turns the SDK's options, triggers and samples into the small set of head operations the callers
 * use. The functions keep no state of their own: the measurement mode lives in the head, so
 * MRi1_SetScanMethod or an earlier call decides what a later trigger reads. MRi1_Open and a
 * successful MRi1_Calibrate both finish by selecting the spot mode, so a line reading needs the
 * scanning mode selected again first.
 */
#include "instruments/eyeone/EyeOneDevice.h"

#include "foundation/StringUtil.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace hl::eyeone {

namespace {

constexpr std::string_view kScanning = "ScanningReflectance";
constexpr std::string_view kSpot = "SingleReflectance";

// The colorimetric options every measurement mode is set to.
constexpr std::pair<std::string_view, std::string_view> kColorimetry[] = {
    {"Colorimetric.Illumination", "D50"},      {"Colorimetric.Observer", "TwoDegree"},
    {"ColorSpaceDescription.Type", "CIELab"},  {"Colorimetric.WhiteBase", "Absolute"},
    {"Colorimetric.DensityStandard", "ANSIT"}, {"Colorimetric.DensityFilterMode", "Auto"},
};

// A failed read becomes an empty text. MRi1_Open therefore answers kMRi1WrongDevice when the type
// cannot be read, and MRi1_GetInfo passes on an empty field.
std::string OptionOf(Sdk& sdk, std::string_view key) {
    std::string value;
    if (sdk.GetOption(key, value) != kI1Ok) {
        return {};
    }
    return value;
}

void CopyField(char (&field)[32], std::string_view text) {
    CopyTextField(std::span<char>(field), text);
}

} // namespace

std::string_view InfoText(const char (&field)[32]) {
    // strnlen stops at 32, so a field without a terminating zero is not read past its end.
    return std::string_view(field, strnlen(field, sizeof field));
}

DeviceCode MRi1_Open(Sdk& sdk) {
    if (sdk.IsConnected() != kI1Ok) {
        return kMRi1Failed;
    }
    if (OptionOf(sdk, "DeviceType") != "EyeOne") {
        return kMRi1WrongDevice;
    }
    for (const std::string_view mode : {kScanning, kSpot}) {
        // The mode is selected before its options are set, once for each mode.
        sdk.SetOption("MeasurementMode", mode);
        for (const auto& [key, value] : kColorimetry) {
            sdk.SetOption(key, value);
        }
    }
    return kMRi1Ok;
}

DeviceCode MRi1_Close(Sdk& sdk) {
    sdk.SetOption("Reset", "All");
    return kMRi1Ok;
}

DeviceCode MRi1_Calibrate(Sdk& sdk) {
    // A failure here returns at once, with the spot mode neither selected nor calibrated.
    if (sdk.SetOption("MeasurementMode", kScanning) != kI1Ok || sdk.Calibrate() != kI1Ok) {
        return kMRi1Failed;
    }
    sdk.SetOption("MeasurementMode", kSpot);
    return sdk.Calibrate() == kI1Ok ? kMRi1Ok : kMRi1Failed;
}

KeyState MRi1_KeyPressed(Sdk& sdk) {
    switch (sdk.KeyPressed()) {
    case kI1Ok:
        return kKeyPressed;
    case kI1KeyNotPressed:
        return kKeyNotPressed;
    case kI1DeviceNotConnected:
        return kKeyNotConnected;
    default:
        return kKeyFailed;
    }
}

DeviceCode MRi1_SetScanMethod(Sdk& sdk, bool spot) {
    return sdk.SetOption("MeasurementMode", spot ? kSpot : kScanning) == kI1Ok ? kMRi1Ok
                                                                               : kMRi1Failed;
}

// Reads in whatever mode is selected. With 20 wanted, 23 available samples give count 20 and
// kMRi1Ok, while 18 give count 18 and kMRi1Failed. A span of 300 is cut to 256 wanted.
DeviceCode MRi1_LabScan(Sdk& sdk, std::span<Lab> out, int32_t& count) {
    const auto wanted = static_cast<int32_t>(std::min<std::size_t>(out.size(), kMaxLineSamples));
    if (sdk.SetOption("Recognition", "yes") != kI1Ok || sdk.TriggerMeasurement() != kI1Ok) {
        return kMRi1Failed;
    }
    // A negative answer is taken as no samples.
    const int32_t available = std::max(sdk.GetNumberOfAvailableSamples(), 0);
    const int32_t n = std::min(available, wanted);
    int32_t read = 0;
    for (; read < n; ++read) {
        // A sample that cannot be read ends the reading short.
        if (sdk.GetTriStimulus(out[static_cast<std::size_t>(read)], read) != kI1Ok) {
            break;
        }
    }
    count = read;
    return read == wanted ? kMRi1Ok : kMRi1Failed;
}

DeviceCode MRi1_LabSpot(Sdk& sdk, Lab& out) {
    if (sdk.TriggerMeasurement() != kI1Ok) {
        return kMRi1Failed;
    }
    // Read into a local first, so out changes just when the whole reading has succeeded.
    Lab sample{};
    if (sdk.GetTriStimulus(sample, 0) != kI1Ok) {
        return kMRi1Failed;
    }
    out = sample;
    return kMRi1Ok;
}

DeviceCode MRi1_GetInfo(Sdk& sdk, DeviceInfo& info) {
    CopyField(info.version, OptionOf(sdk, "Version"));
    CopyField(info.serialNumber, OptionOf(sdk, "SerialNumber"));
    // An option that cannot be read also ends as "unknown".
    const std::string filter = OptionOf(sdk, "PhysicalFilter");
    CopyField(info.filter, filter == "2" ? "UVCut" : filter == "1" ? "no" : "unknown");
    CopyField(info.illumination, OptionOf(sdk, "Colorimetric.Illumination"));
    CopyField(info.observer, OptionOf(sdk, "Colorimetric.Observer"));
    CopyField(info.colorSpace, OptionOf(sdk, "ColorSpaceDescription.Type"));
    CopyField(info.whiteBase, OptionOf(sdk, "Colorimetric.WhiteBase"));
    CopyField(info.densityStandard, OptionOf(sdk, "Colorimetric.DensityStandard"));
    return kMRi1Ok;
}

DeviceCode MRi1_isConnected(Sdk& sdk) {
    return sdk.IsConnected() != kI1Ok ? kMRi1Failed : kMRi1Ok;
}

} // namespace hl::eyeone
