// The calibration record applied to the chart's ink channels row by row (option flag 0x08):
// every 8-bit ink channel of every row goes through its ink's curve before any other row
// filter runs, the fraction of the corrected level resolved by an ordered 16-step threshold
// sequence, so that over neighbouring pixels the ink follows the curve to 1/16 of a level.
//
// The record (little-endian): total size (u32 at 0), version (u32 at 8: 0 or 400), steps per
// curve (u32 at 16: 256), record type (u32 at 20: 12), ink count (u32 at 24: at most 16), then
// per ink i the table offset (u32 at 32 + 8i) and the ink code (u32 at 36 + 8i); a table is 256
// u16 levels in 1/16 of a level.
//
// Results: kPdOk; kPdMissingResource for a record that fails a check, a table outside the
// record, or a chart channel whose ink the record lacks or holds at a position of 8 or above
// (the threshold sequence has eight columns); kPdNoMemory.
#pragma once

#include "common/PdError.h"
#include "road/DataInput.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hl::genD {

using pd::PdCode;
using enum pd::PdCode;

// The ink code of each chart channel, in channel order (C, M, Y, K, light cyan, light magenta,
// light black, light-light black). Channels 0 to 3 hold ink amounts, 4 to 7 their complement.
inline constexpr std::array<uint32_t, 8> TifChlInk = {1, 2, 3, 0, 4, 5, 7, 11};
inline constexpr uint32_t kFirstInvertedChannel = 4;

// The threshold sequence: 16 phases of 8 ink positions; every column orders 1 to 16.
extern const uint8_t RandVal8[16][8];

// The record's fixed layout.
namespace clb {
inline constexpr size_t kTotalSize = 0;  // u32
inline constexpr size_t kVersion = 8;    // u32
inline constexpr size_t kSteps = 16;     // u32
inline constexpr size_t kType = 20;      // u32
inline constexpr size_t kInkCount = 24;  // u32
inline constexpr size_t kInkTable = 32;  // u32 per ink, 8 bytes apart
inline constexpr size_t kInkCode = 36;   // u32 per ink, 8 bytes apart
inline constexpr size_t kInkStride = 8;
inline constexpr size_t kHeaderBytes = 160;
inline constexpr size_t kMinimumRecord = 510; // the header and the information block
inline constexpr uint32_t kSteps256 = 256;
inline constexpr uint32_t kRecordType = 12;
inline constexpr uint32_t kMaxInks = 16;
inline constexpr uint32_t kVersions[] = {0, 400};
} // namespace clb

class CApplyClbTiff {
public:
    // The record's header and curves (the buffer stays the caller's): kPdOk or the refusal.
    PdCode ReadClbData(std::span<const uint8_t> record);
    // Corrects one row of `channels` channels a pixel in place; `row` is the row number.
    PdCode ApplyData(uint8_t* line, uint32_t row, size_t lineBytes, uint32_t channels);

    uint32_t InkNum() const { return m_inkNum; }
    uint32_t Steps() const { return m_steps; }
    // Curve of ink position i at level s (table value / 16).
    double Curve(uint32_t i, uint32_t s) const { return m_curve[size_t(i) * 256 + s]; }

private:
    PdCode GetCalibInfo(std::span<const uint8_t> record);
    PdCode GetClbData(std::span<const uint8_t> record);

    std::vector<double> m_curve;
    uint32_t m_phase = 0;
    uint32_t m_steps = 0;
    uint32_t m_inkNum = 0;
    std::array<uint32_t, 16> m_inkCode{};
    std::vector<uint8_t> m_copy; // the row being read while it is rewritten
};

// The row filter the job puts first on the chart input: ApplyData with the row counter.
class CDataModifyApplyClb final : public road::CDataModify {
public:
    CDataModifyApplyClb(uint32_t pixelNo, uint32_t srcChannelNo, uint32_t dstChannelNo,
                        CApplyClbTiff& applier)
        : CDataModify(pixelNo, srcChannelNo, dstChannelNo, 1), m_applier(applier) {}
    PdCode Modify(uint8_t* line) override;

private:
    uint32_t m_row = 0;
    CApplyClbTiff& m_applier;
};

} // namespace hl::genD
