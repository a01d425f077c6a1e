/*
 * Turns the raw print-job record into a typed JobRequest and checks that the data of the third
 * path is complete. ParseJobRequest makes all its refusals before it writes the first field, so a
 * refused record leaves the caller's request as it was.
 */
#include "road/JobRequest.h"

#include "foundation/ByteOrder.h"
#include "foundation/StringUtil.h"

#include <cstring>
#include <optional>

namespace hl::road {

namespace {

// The record version from which data_path and its two flags are read.
constexpr uint16_t kCalibrationVersion = 0x200;

// The cast is reached only for the listed values; 2, for example, gives none and the record is
// refused.
std::optional<HConversion> HConversionOf(uint32_t value) {
    switch (value) {
    case 0:
    case 1:
    case 3:
    case 7:
    case 15:
        return static_cast<HConversion>(value);
    default:
        return std::nullopt;
    }
}

// A word above 1 is refused instead of being read as true.
std::optional<bool> FlagOf(uint32_t value) {
    if (value > 1) {
        return std::nullopt;
    }
    return value == 1;
}

} // namespace

PdCode ParseJobRequest(const HTMW_INFO_EX& record, JobRequest& request) {
    const auto chart = TerminatedField(record.tiff_path);
    const auto job = TerminatedField(record.prn_path);
    const auto hConversion = HConversionOf(record.h_conversion);
    const auto autoCut = FlagOf(record.auto_cut);
    const auto bidirectional = FlagOf(record.bi_d);
    // An empty job path is refused here, but an empty chart path passes; CheckJobRequest turns it
    // down for its missing suffix.
    if (!chart || !job || job->empty() || record.ink_mode > 1 || !hConversion || !autoCut ||
        !bidirectional) {
        return kPdInvalid;
    }
    CalibrationData calibration = CalibrationData::None;
    std::filesystem::path calibrationPath;
    if (record.version >= kCalibrationVersion) {
        const uint32_t flags = record.extension_param & (kHTMWCalibRecordPath | kHTMWColorIDPath);
        // There is a single data_path, so it cannot be both kinds at once.
        if (flags == (kHTMWCalibRecordPath | kHTMWColorIDPath)) {
            return kPdInvalid;
        }
        if (flags != 0) {
            const auto data = TerminatedField(record.data_path);
            if (!data) {
                return kPdInvalid;
            }
            // Exactly one of the two bits is set by now, so not being the first means the second.
            calibration = flags == kHTMWCalibRecordPath ? CalibrationData::CalibrationRecord
                                                        : CalibrationData::ColorId;
            calibrationPath = *data;
        }
    }

    request.chart = *chart;
    request.job = *job;
    request.hRes = record.h_res;
    request.vRes = record.v_res;
    request.media = record.media;
    request.inkMode = static_cast<InkMode>(record.ink_mode);
    request.expand = record.expand;
    request.hConversion = *hConversion;
    request.autoCut = *autoCut;
    request.paperPath = static_cast<PaperPath>(record.p_path);
    request.topMargin = record.top_margin;
    request.leftMargin = record.left_margin;
    request.bidirectional = *bidirectional;
    request.optionFlags = record.extension_param;
    request.driverModeId = record.driver_mode_id;
    request.calibration = calibration;
    request.calibrationPath = std::move(calibrationPath);
    // The name needs no terminator: strnlen stops at the end of the field.
    request.applicationName.assign(record.app_name,
                                   strnlen(record.app_name, sizeof record.app_name));
    return kPdOk;
}

bool ThirdPathDataIsWhole(CalibrationData kind, std::span<const uint8_t> bytes) {
    switch (kind) {
    case CalibrationData::CalibrationRecord:
        // The first four bytes are a little-endian length that must not exceed the bytes present:
        // a stored 16 needs at least 16 bytes, and more are accepted. The size test comes first so
        // that the load stays inside the data.
        return bytes.size() >= 4 && hl::LoadLE32(bytes.data()) <= bytes.size();
    case CalibrationData::ColorId:
        // The second byte counts what follows the first two: 5 needs 7 bytes in all, while 0 and 1
        // ask for no more than those two.
        return bytes.size() >= 2 && (bytes[1] < 2 || bytes.size() >= size_t(bytes[1]) + 2);
    case CalibrationData::None:
        break;
    }
    return true;
}

} // namespace hl::road
