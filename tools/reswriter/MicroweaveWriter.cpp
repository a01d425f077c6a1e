/*
 * Turns rows and blocks of signed 16-bit values into the byte form of the microweave tables. The
 * RowValues functions place named fields at the layout's column positions; the caller hands such
 * rows to a table writer, which adds counts, lengths or an end mark and lets MwBytes make the
 * bytes as the last step. The mask tables are computed from the dot depth instead of being
 * supplied.
 */
#include "reswriter/MicroweaveWriter.h"

#include "foundation/ByteOrder.h"
#include "microweave/MwLayout.h"

#include <stdexcept>

namespace hl::res {

namespace L = hl::mw::layout;

std::vector<uint8_t> MwBytes(const MwRow& values) {
    std::vector<uint8_t> out;
    out.reserve(values.size() * 2);
    for (int16_t v : values) {
        hl::AppendLE16(out, uint16_t(v));
    }
    return out;
}

// The row length is stored but not the row count, so a row of another length would shift all rows
// after it; hence the check. Two rows of three values give seven values, 14 bytes.
std::vector<uint8_t> WriteMwTable(int16_t row_length, const std::vector<MwRow>& rows) {
    // The braces matter here and in the writers below: they make a vector holding this one value,
    // while parentheses would make one of that many zeros.
    MwRow v{row_length};
    for (const MwRow& r : rows) {
        if (r.size() != size_t(row_length)) {
            throw std::invalid_argument("microweave table row of the wrong length");
        }
        v.insert(v.end(), r.begin(), r.end());
    }
    return MwBytes(v);
}

// The row width is not stored or checked, so the caller must keep all rows of a table equally
// long.
std::vector<uint8_t> WriteMwKeyTable(const std::vector<MwRow>& rows) {
    MwRow v{int16_t(rows.size())};
    for (const MwRow& r : rows) {
        v.insert(v.end(), r.begin(), r.end());
    }
    return MwBytes(v);
}

std::vector<uint8_t> WriteMwEntries(const MwRow& entries) {
    MwRow v{int16_t(entries.size())};
    v.insert(v.end(), entries.begin(), entries.end());
    return MwBytes(v);
}

std::vector<uint8_t> WriteMwBlocks(const std::vector<std::pair<int16_t, MwRow>>& blocks) {
    MwRow v{int16_t(blocks.size())};
    for (const auto& [id, values] : blocks) {
        v.push_back(id);
        v.push_back(int16_t(values.size()));
        v.insert(v.end(), values.begin(), values.end());
    }
    return MwBytes(v);
}

// There is no block count; the list ends at the -1, so ids must not be negative. The width comes
// from the first row and the block's other rows must share it. A block without rows writes 0, 0
// after its id.
std::vector<uint8_t> WriteMwSixPhase(const std::vector<std::pair<int16_t, std::vector<MwRow>>>& b) {
    MwRow v;
    for (const auto& [id, rows] : b) {
        v.push_back(id);
        v.push_back(int16_t(rows.size()));
        v.push_back(int16_t(rows.empty() ? 0 : rows.front().size()));
        for (const MwRow& r : rows) {
            v.insert(v.end(), r.begin(), r.end());
        }
    }
    v.push_back(-1);
    return MwBytes(v);
}

std::vector<uint8_t> WriteMwFold(const std::vector<MwFoldRow>& rows) {
    MwRow v{int16_t(rows.size())};
    for (const MwFoldRow& r : rows) {
        v.push_back(r.family);
        v.push_back(r.kind);
        v.push_back(int16_t(r.indices.size()));
        v.insert(v.end(), r.indices.begin(), r.indices.end());
    }
    return MwBytes(v);
}

// The masks of one division are disjoint and together cover FF, so every dot falls in exactly one
// part. Part 0 holds the lowest bits: four parts give 11, 22, 44, 88 at 1 bit and 03, 0C, 30, C0
// at 2 bits.
uint8_t MwPartMask(int32_t bits, int32_t parts, int32_t row) {
    if (parts == 2) {
        return bits == 1 ? (row == 0 ? 0x55 : 0xAA) : (row == 0 ? 0x33 : 0xCC);
    }
    if (parts == 4) {
        return bits == 1 ? uint8_t(0x11 << row) : uint8_t(0x03 << (2 * row));
    }
    return uint8_t(1 << row); // eight parts, 1 bit per dot
}

namespace {

// The dots of `v` under `mask`, packed from dot position `first` of the output byte on.
uint8_t packDots(int32_t bits, uint8_t v, uint8_t mask, int32_t first) {
    const int32_t dots = 8 / bits;
    const uint8_t dotMask = uint8_t((1 << bits) - 1);
    uint8_t out = 0;
    int32_t pos = first;
    // Dots are scanned from the high bit down. At 1 bit, v = C5 under mask 55 yields the dots 1,
    // 0, 1, 1, which give B0 with first = 0 and 0B with first = 4.
    for (int32_t j = 0; j < dots; ++j) {
        const int32_t shift = 8 - bits * (j + 1);
        if ((mask >> shift) & dotMask) {
            if (pos < dots) {
                out |= uint8_t(((v >> shift) & dotMask) << (8 - bits * (pos + 1)));
            }
            ++pos;
        }
    }
    return out;
}

} // namespace

std::vector<uint8_t> WriteMwMaskTables(int32_t bits) {
    const size_t end = bits == 1 ? L::kMaskEnd1Bit : L::kMaskEnd2Bit;
    MwRow v(end, 0);
    const int32_t dots = 8 / bits;
    // Makes one 256-entry table for each pair of part r and source byte c. Entries for different c
    // fill separate dot positions, so a full output byte is the OR of one lookup per source byte.
    auto division = [&](size_t at, int32_t parts) {
        const int32_t per = dots / parts; // selected dots per source byte
        for (int32_t r = 0; r < parts; ++r) {
            const uint8_t q = MwPartMask(bits, parts, r);
            for (int32_t c = 0; c < parts; ++c) {
                for (int32_t b = 0; b < 256; ++b) {
                    v[at + size_t((r * parts + c) * 256 + b)] =
                        packDots(bits, uint8_t(b), q, c * per);
                }
            }
        }
    };
    auto index = [&](size_t at, int32_t parts) {
        for (int32_t r = 0; r < parts; ++r) {
            for (int32_t b = 0; b < 256; ++b) {
                v[at + size_t(r * 256 + b)] = int16_t(b & MwPartMask(bits, parts, r));
            }
        }
    };
    division(L::kMaskDivision2, 2);
    division(L::kMaskDivision4, 4);
    index(L::kMaskIndex2, 2);
    index(L::kMaskIndex4, 4);
    // At 2 bits a byte has only four dots, so dots / parts would be 0 for eight parts.
    if (bits == 1) {
        division(L::kMaskDivision8, 8);
    }
    return MwBytes(v);
}

MwRow MwModeRowValues(const MwModeRow& r) {
    // Columns not assigned below keep -1, whereas six-phase and key rows start from 0.
    MwRow v(L::kModeFullRowLength, -1);
    v[L::kModeMain] = r.nzl_main;
    v[L::kModePol] = r.nzl_pol;
    v[L::kModeSkip] = r.nzl_skip;
    v[L::kModeSpare] = r.nzl_spare;
    v[L::kModeHeaderFeed] = r.header_feed;
    v[L::kModeHeaderMask] = r.header_mask;
    v[L::kModeMicroweaveFeed] = r.microweave_feed;
    v[L::kModeMicroweaveMask] = r.microweave_mask;
    v[L::kModeFooterFeed] = r.footer_feed;
    v[L::kModeFooterMask] = r.footer_mask;
    v[L::kModeFooterEndRule] = r.footer_end_rule;
    v[L::kModeOverlap] = r.overlap;
    v[L::kModePol2] = r.nzl_pol2;
    v[L::kModeMaskCount] = r.mask_count;
    v[L::kModeMicroweaveEndRule] = r.microweave_end_rule;
    v[L::kModeHeaderPasses] = r.header_passes;
    v[L::kModeRollOverride] = r.roll_override;
    v[L::kModeSkipBlank] = r.skip_blank;
    v[L::kModeAppendedA] = r.appended_a;
    v[L::kModeAppendedB] = r.appended_b;
    return v;
}

MwRow MwSixPhaseRowValues(const MwSixPhaseRow& r) {
    MwRow v(L::kSixRowLength, 0);
    v[L::kSixMain] = r.nzl_main;
    v[L::kSixPol] = r.nzl_pol;
    v[L::kSixSkip] = r.nzl_skip;
    v[L::kSixSpare] = r.nzl_spare;
    v[L::kSixPol2] = r.nzl_pol2;
    v[L::kSixOverlap] = r.overlap;
    v[L::kSixFeed] = r.feed;
    v[L::kSixMask] = r.mask;
    v[L::kSixMaskCount] = r.mask_count;
    v[L::kSixPasses] = r.passes;
    v[L::kSixEndRule] = r.end_rule;
    v[L::kSixAppendedA] = r.appended_a;
    v[L::kSixAppendedB] = r.appended_b;
    return v;
}

MwRow MwKeyRowValues(const MwKeyRow& r) {
    MwRow v(L::kKeyCommonLength, 0);
    v[L::kKeyPaper] = r.paper;
    v[L::kKeyHRes] = r.h_res;
    v[L::kKeyVRes] = r.v_res;
    v[L::kKeyMicroweave] = r.microweave;
    v[L::kKeyVariant] = r.variant;
    v[L::kKeyFirstMode] = r.first_mode;
    v[L::kKeyCommandCode] = r.command_code;
    v[L::kKeyBitsPerDot] = r.bits_per_dot;
    v[L::kKeyDivisor] = r.divisor;
    v[L::kKeySecondMode] = r.second_mode;
    v[L::kKeyCommandByte] = r.command_byte;
    v[L::kKeyPaperFeed] = r.paper_feed;
    v[L::kKeyCommandCodeB] = r.command_code_b;
    // The extra values lengthen the row, so all rows of one key table need the same number of
    // them.
    v.insert(v.end(), r.extra.begin(), r.extra.end());
    return v;
}

} // namespace hl::res
