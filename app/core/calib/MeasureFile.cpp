/*
 * Builds the text of a chart measurement and its file name, and saves the text. MeasureFileText
 * writes a header that depends on the device name, then one line per patch with a running number,
 * a row label and three Lab values. SaveMeasureFile checks its arguments first, so that the empty
 * text returned for bad input is never written as a file.
 */
#include "calib/MeasureFile.h"

#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <span>

namespace hl {

namespace {

// Order matters, because the first match wins: "Eye-One iO" and "Eye-One iSis" also begin with
// "eye-one" when case is ignored, so they must stand before it.
constexpr std::array<std::string_view, 7> kInstrumentNames = {
    "DTP20", "DTP70", "Eye-One iO", "Eye-One iSis", "eye-one", "iCColor", "SpectroScan"};

// Two decimals of the value narrowed to single precision; independent of the locale.
void AppendValue(std::string& out, double value) {
    // The largest float needs 39 digits, a sign, the point and two decimals, 43 characters in all,
    // so the conversion always fits.
    char buffer[64];
    const double narrowed = static_cast<float>(value);
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, narrowed, std::chars_format::fixed, 2);
    out.append(buffer, result.ptr);
}

} // namespace

std::string MeasureInstrumentName(std::string_view deviceName) {
    for (std::string_view name : kInstrumentNames) {
        if (StartsWithNoCase(deviceName, name)) {
            return std::string(name);
        }
    }
    return {};
}

int32_t MeasureRowLength(std::string_view deviceName, int32_t patchCount) {
    // Length and prefix together demand the exact name in any case; a longer name that begins with
    // it gets 22. The division drops the remainder: 450 patches give 20.
    if (deviceName.size() == 5 && StartsWithNoCase(deviceName, "DTP70")) {
        return patchCount / 22;
    }
    return 22;
}

std::string MeasureFileText(int32_t patchCount, std::string_view deviceName, bool uvCut,
                            const double* lab) {
    if (patchCount < 1 || lab == nullptr) {
        return {};
    }
    const int32_t rowLength = MeasureRowLength(deviceName, patchCount);
    std::string out;
    out.reserve(400 + static_cast<size_t>(patchCount) * 40);
    out += "LGOROWLENGTH " + std::to_string(rowLength) + "\n";
    out += "INSTRUMENTATION\t\"" + MeasureInstrumentName(deviceName) + "\"\n";
    out += "MEASUREMENT_SOURCE\tFilter=";
    out += uvCut ? "UVCut" : "No";
    // The degree sign is a single byte, not UTF-8. The tab after it also ends the hex escape,
    // which would swallow a following hex digit.
    out += "\tIllumination=D50\tObserverAngle=2\xB0\tWhiteBase=Abs\n";
    out += "KEYWORD\t\"SampleID\"\n";
    out += "KEYWORD\t\"SampleName\"\n";
    out += "BEGIN_DATA_FORMAT\n";
    out += "SampleID\tSampleName\tLab_L\tLab_a\tLab_b\n";
    out += "END_DATA_FORMAT\n";
    out += "NUMBER_OF_SETS\t" + std::to_string(patchCount) + "\n";
    out += "BEGIN_DATA\n";
    int32_t letter = 'A';
    int32_t number = 1;
    for (int32_t k = 0; k < patchCount; ++k) {
        // With 22 patches per row, patch 22 is A22 and patch 23 becomes B1.
        if (k > 0 && ++number > rowLength) {
            ++letter;
            number = 1;
        }
        out += std::to_string(k + 1);
        out += '\t';
        out += static_cast<char>(static_cast<unsigned char>(letter));
        out += std::to_string(number);
        for (int c = 0; c < 3; ++c) {
            out += '\t';
            AppendValue(out, lab[static_cast<size_t>(k) * 3 + static_cast<size_t>(c)]);
        }
        out += '\n';
    }
    out += "END_DATA\n";
    return out;
}

std::string MeasureFileName(std::string_view modelName, std::string_view deviceName,
                            std::string_view calibIndex, int32_t chartUseType) {
    std::string name;
    name.append(modelName).append("_").append(deviceName).append("_").append(calibIndex);
    name += chartUseType == 0 ? "_T.txt" : "_C.txt";
    return name;
}

bool SaveMeasureFile(const char* path, int32_t patchCount, const char* deviceName, bool uvCut,
                     const double* lab) {
    if (path == nullptr || path[0] == '\0' || patchCount < 1 || lab == nullptr) {
        return false;
    }
    const std::string text =
        MeasureFileText(patchCount, deviceName != nullptr ? deviceName : "", uvCut, lab);
    // Replaced as a whole: a failed write leaves no half-written file behind.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()),
                                         text.size());
    // WriteFileAtomically gives a result that tests true on failure, hence the negation.
    return !WriteFileAtomically(path, bytes);
}

} // namespace hl
