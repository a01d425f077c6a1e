// The print-job request: the print-job record (HTMW_INFO_EX) read once, at the plug-in's entry,
// into typed fields. The job layer (CHTMW, CCommand, CCreatePrnFile) works on this request only:
// its paths are paths, its modes enums, and no fixed text field of the record travels further.
#pragma once

#include "common/PdError.h"
#include "interfaces/CalibRecordLayout.h"
#include "interfaces/HTMWProtocol.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace hl::road {

// The job layer answers the print-data family's codes; MakePrnFileEx turns them into the
// record's result (pd::ToJobResult).
using pd::PdCode;
using enum pd::PdCode;

// ink_mode: the black ink the job prints with.
enum class InkMode : uint32_t { PhotoBlack = 0, MatteBlack = 1 };

// h_conversion: each chart pixel becomes h_conversion + 1 dots across (1, 2, 4, 8 or 16).
enum class HConversion : uint32_t {
    Single = 0,
    Double = 1,
    Quadruple = 3,
    Octuple = 7,
    Sixteenfold = 15
};

// p_path: the paper path. Other ids are carried as sent: the record reader does not refuse them,
// the tool's argument vector does (after the size and free-space checks, as always).
enum class PaperPath : uint32_t { Roll = 3, Sheet = 259, Manual = 65281 };

// What data_path names: only a record of version 0x200 or later names anything, through one of
// the option flags kHTMWCalibRecordPath and kHTMWColorIDPath.
enum class CalibrationData { None, CalibrationRecord, ColorId };

// The largest file data_path may name: a calibration record of the most patches and inks (the
// colour-identification data are far smaller). A larger file is refused unread.
inline constexpr size_t kMaxThirdPathBytes = calibrecord::kMaxRecordBytes;

// Whether the bytes of the third path hold all that an engine reading them from their address
// alone reads: a calibration record up to its size word (u32 at 0), colour-identification data
// up to their count (the byte at 1, plus two).
bool ThirdPathDataIsWhole(CalibrationData kind, std::span<const uint8_t> bytes);

struct JobRequest {
    std::filesystem::path chart; // tiff_path: the chart image (checked by CHTMW::CheckParam)
    std::filesystem::path job;   // prn_path: the job file to write, never empty
    uint32_t hRes = 0;           // dots per inch
    uint32_t vRes = 0;
    uint32_t media = 0; // media id
    InkMode inkMode = InkMode::PhotoBlack;
    uint32_t expand = 0;
    HConversion hConversion = HConversion::Single;
    bool autoCut = false;
    PaperPath paperPath = PaperPath::Roll;
    uint32_t topMargin = 0;
    uint32_t leftMargin = 0;
    bool bidirectional = false; // bi_d
    uint32_t optionFlags = 0;   // extension_param as sent (the tool receives all of it)
    uint32_t driverModeId = 0;
    CalibrationData calibration = CalibrationData::None;
    std::filesystem::path calibrationPath; // data_path; empty when calibration is None
    // app_name up to its terminator (the whole field when it holds none): the application the
    // writers name in the job's header.
    std::string applicationName;

    bool nozzleCheck() const { return (optionFlags & kHTMWNozzleCheck) != 0; }
    bool formFeed() const { return (optionFlags & kHTMWNoFormFeed) == 0; }
};

// Reads the record into `request`: kPdOk, or kPdInvalid (the job's code for any unusable record)
// when
//   - tiff_path or prn_path holds no terminator, or prn_path is empty;
//   - ink_mode, h_conversion, auto_cut or bi_d is none of the values above (auto_cut and bi_d:
//     0 or 1);
//   - a record of version 0x200 or later sets both calibration flags, or sets one and its
//     data_path holds no terminator.
// data_path is not read otherwise. `request` is unspecified after a refusal.
PdCode ParseJobRequest(const HTMW_INFO_EX& record, JobRequest& request);

} // namespace hl::road
