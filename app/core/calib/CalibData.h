#pragma once
// Records shared by the table generator, the confirmation precision and the record file.

#include "interfaces/CalibRecordLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hl {

// Paper-white correction thresholds of one media, in the order of the printer-definition
// keys "ct_paper_a", "ct_paper_b", "ct_stand_a", "ct_stand_b".
struct ThresholdInfo {
    double ct_paper_a = 0.0; // chroma limit of the a* correction
    double ct_paper_b = 0.0; // chroma limit of the b* correction
    double ct_stand_a = 0.0; // scale factor of the a* correction
    double ct_stand_b = 0.0; // scale factor of the b* correction
};

// The 160-byte header that begins every calibration record: 40 unsigned 32-bit words,
// stored little-endian.
struct CALIB_DATA {
    static constexpr int32_t kMaxInks = 16;
    // Word indexes of the fields of interfaces/CalibRecordLayout.h.
    static constexpr int32_t kFileSize = calibrecord::kSize / 4;
    static constexpr int32_t kVersion = calibrecord::kVersion / 4;
    static constexpr int32_t kEntries = calibrecord::kEntries / 4;
    static constexpr int32_t kTableType = calibrecord::kTableType / 4;
    static constexpr int32_t kInkCount = calibrecord::kInkCount / 4;
    // Per ink i: table offset at word kFirstInk + 2i, ink code at kFirstInk + 2i + 1.
    static constexpr int32_t kFirstInk = calibrecord::kInks / 4;

    std::array<uint32_t, 40> words{};
};
static_assert(sizeof(CALIB_DATA) == calibrecord::kHeaderBytes, "the header is 40 words");

inline constexpr size_t kCalibHeaderSize = calibrecord::kHeaderBytes;
inline constexpr uint32_t kCalibHeaderVersion = calibrecord::kVersion400;
inline constexpr uint32_t kCalibTableEntries = calibrecord::kTableEntries;
inline constexpr uint32_t kCalibTableType = calibrecord::kTableType12;
// Offset of the sample Lab values in a record file (header plus information block).
inline constexpr uint32_t kCalibRecordLabOffset = 510;

// The header as the 160 bytes of the record file, word by word little-endian.
std::array<uint8_t, kCalibHeaderSize> SerializeCalibHeader(const CALIB_DATA& header);

} // namespace hl
