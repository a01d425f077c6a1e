/*
 * Checks a calibration record, turns its tables into curves and rewrites chart rows through them
 * by ordered dithering. ReadClbData has to succeed before any row is corrected: GetCalibInfo sets
 * the ink count by which GetClbData sizes the curves, and ApplyData looks up each channel's ink
 * among the codes read there. CDataModifyApplyClb supplies the row number, which shifts the
 * threshold sequence from row to row.
 */
#include "gen-d/job/ApplyClb.h"

#include "common/ByteView.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace hl::genD {

const uint8_t RandVal8[16][8] = {
    {1, 5, 2, 7, 3, 16, 2, 11},     {3, 9, 11, 14, 15, 3, 15, 12},
    {10, 10, 15, 10, 10, 8, 5, 13}, {8, 8, 9, 11, 11, 7, 11, 1},
    {5, 11, 14, 8, 1, 5, 8, 3},     {12, 15, 10, 1, 6, 14, 4, 9},
    {13, 4, 1, 9, 7, 2, 6, 15},     {14, 3, 12, 13, 4, 15, 16, 8},
    {16, 14, 3, 6, 14, 13, 12, 10}, {15, 16, 13, 12, 8, 12, 1, 7},
    {7, 7, 16, 15, 16, 11, 14, 5},  {9, 12, 6, 5, 5, 9, 10, 14},
    {2, 2, 5, 2, 2, 10, 13, 6},     {6, 6, 8, 3, 9, 4, 3, 4},
    {4, 1, 4, 4, 12, 1, 7, 2},      {11, 13, 7, 16, 13, 6, 9, 16},
};

namespace {

constexpr uint32_t kPhases = 16;
constexpr uint32_t kPositions = 8;
constexpr uint32_t kLevels = 256;
constexpr double kTableUnit = 0.0625; // a table value is 1/16 of a level

} // namespace

PdCode CApplyClbTiff::GetCalibInfo(std::span<const uint8_t> record) {
    if (record.size() < clb::kMinimumRecord) {
        return kPdMissingResource;
    }
    const pd::ByteView b(record.data(), record.size());
    const uint32_t version = b.le32(clb::kVersion);
    if (std::ranges::find(clb::kVersions, version) == std::end(clb::kVersions)) {
        return kPdMissingResource;
    }
    if (b.le32(clb::kSteps) != clb::kSteps256) {
        return kPdMissingResource;
    }
    m_steps = clb::kSteps256;
    const uint32_t inks = b.le32(clb::kInkCount);
    if (inks > clb::kMaxInks) {
        return kPdMissingResource;
    }
    m_inkNum = inks;
    // The ink limit above keeps this product small: 8 inks need a declared size of 8 * 512 + 128 =
    // 4224. Only the declared size is tested here; GetClbData checks each table against the real
    // buffer.
    if (b.le32(clb::kTotalSize) < inks * 512 + 128 || b.le32(clb::kType) != clb::kRecordType) {
        return kPdMissingResource;
    }
    return kPdOk;
}

PdCode CApplyClbTiff::GetClbData(std::span<const uint8_t> record) {
    const pd::ByteView b(record.data(), record.size());
    // All 16 code slots are read whatever the ink count; the last ends at byte 160, within the 510
    // bytes GetCalibInfo demands.
    for (uint32_t i = 0; i < clb::kMaxInks; ++i) {
        m_inkCode[i] = b.le32(clb::kInkCode + clb::kInkStride * i);
    }
    std::vector<double> curve(size_t(m_inkNum) * kLevels);
    for (uint32_t i = 0; i < m_inkNum; ++i) {
        const size_t at = b.le32(clb::kInkTable + clb::kInkStride * i);
        if (!b.has(at, kLevels * 2)) {
            return kPdMissingResource;
        }
        for (uint32_t s = 0; s < kLevels; ++s) {
            curve[size_t(i) * kLevels + s] = b.le16(at + 2 * s) * kTableUnit;
        }
    }
    m_curve = std::move(curve);
    return kPdOk;
}

PdCode CApplyClbTiff::ReadClbData(std::span<const uint8_t> record) {
    return pd::CatchingFailures([&] {
        if (const PdCode code = GetCalibInfo(record); code != kPdOk) {
            return code;
        }
        return GetClbData(record);
    });
}

PdCode CApplyClbTiff::ApplyData(uint8_t* line, uint32_t row, size_t lineBytes,
                                uint32_t channels) {
    if (line == nullptr || channels == 0 || channels > TifChlInk.size()) {
        return kPdInvalid;
    }
    try {
        m_copy.assign(line, line + lineBytes);
    } catch (const std::bad_alloc&) {
        return kPdNoMemory;
    }
    const size_t pixels = lineBytes / channels;
    for (uint32_t c = 0; c < channels; ++c) {
        // The search ends at m_inkNum because the slots behind it are filled too; of duplicate
        // codes the first wins.
        const auto* found = std::find(m_inkCode.begin(), m_inkCode.begin() + m_inkNum, TifChlInk[c]);
        const auto j = uint32_t(found - m_inkCode.begin());
        if (j >= m_inkNum || j >= kPositions) {
            return kPdMissingResource;
        }
        const bool inverted = c >= kFirstInvertedChannel;
        // Ink position 2 starts at phase 2 in row 0 and at phase 5 in row 1; the starts repeat
        // after 16 rows.
        m_phase = (j + 3 * row) % kPhases;
        uint32_t previous = 0;
        uint32_t lo = 0;
        uint32_t frac = 0;
        for (size_t k = 0; k < pixels; ++k) {
            const uint8_t byte = m_copy[k * channels + c];
            const uint32_t v = inverted ? 255u - byte : byte;
            if (v != previous) {
                const double g = std::max(0.0, Curve(j, v));
                const double floorG = std::floor(g);
                lo = uint32_t(floorG);
                frac = uint32_t((g - floorG) * 16 + 0.5);
                previous = v;
            }
            // A pixel without ink keeps its byte whatever the curve holds at 0, and does not
            // advance the phase.
            if (v == 0) {
                continue;
            }
            // A table value of 1612 is level 100.75, so lo is 100 and frac 12. Twelve of a
            // column's 16 thresholds are at most 12, so 12 of 16 phases give 101 and the mean is
            // 100.75. Table values can exceed level 255; the cap keeps the byte and its complement
            // from wrapping.
            const uint32_t level = std::min<uint32_t>(frac >= RandVal8[m_phase][j] ? lo + 1 : lo, 255);
            line[k * channels + c] = uint8_t(inverted ? 255 - level : level);
            m_phase = (m_phase + 1) % kPhases;
        }
    }
    return kPdOk;
}

PdCode CDataModifyApplyClb::Modify(uint8_t* line) {
    const PdCode code = m_applier.ApplyData(line, m_row, GetDstLineSize(), m_srcChannelNo);
    ++m_row;
    return code;
}

} // namespace hl::genD
