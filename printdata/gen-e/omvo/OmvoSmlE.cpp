// Generation E's monochrome-photo dot-size tables.
#include "gen-e/omvo/OmvoSmlE.h"

#include "gen-e/library/QzvCodes.h"

#include <cstring>

namespace hl::genE {

namespace {

// Value 0 all sizes, value 1 medium and large, value 2 large.
void makeCumulative(uint32_t* v) {
    // The middle sum must come first, since the next line adds it to value 0. For example {5, 3,
    // 2} becomes {10, 5, 2}; in the other order value 0 would miss the large dots.
    v[1] += v[2];
    v[0] += v[1];
}

} // namespace

int32_t omvo_dot_rate_steps(int32_t levels) {
    if (levels < 1 || levels > kOmvoSmlSteps + 1) {
        return -1;
    }
    // Both 511 and 512 levels give 511 steps, while 256 levels stay 256.
    return levels == kOmvoSmlSteps + 1 ? kOmvoSmlSteps : levels;
}

// The array must already have room for 511 steps. Going down from 254 keeps the spreading in
// place: step i writes 2i and 2i + 1, and earlier rounds wrote only from 2i + 2 up, so steps i and
// i + 1 still hold the values read.
void omvo_expand_dot_rate(uint32_t (*rates)[kSmbSizes], int32_t sizes) {
    std::memcpy(rates[510], rates[255], sizeof rates[0]);
    for (int32_t i = 254; i >= 0; --i) {
        uint32_t lower[kSmbSizes], upper[kSmbSizes];
        std::memcpy(lower, rates[i], sizeof lower);
        std::memcpy(upper, rates[i + 1], sizeof upper);
        uint32_t mean_total = 0, lower_total = 0;
        for (int32_t s = 0; s < sizes; ++s) {
            rates[2 * i + 1][s] = (lower[s] + upper[s]) / 2;
            mean_total += rates[2 * i + 1][s];
            lower_total += lower[s];
        }
        std::memcpy(rates[2 * i], lower, sizeof lower);
        // With totals of 10 below and 9 above, the floor mean is 9, one under 10, so the odd step
        // repeats 10.
        if (mean_total + 1 == lower_total) {
            std::memcpy(rates[2 * i + 1], lower, sizeof lower);
        }
    }
}

OMVO_SML_TABLE_INFO_STRUCT_TAG* QZVOmvoSetSmlTable(const SmbTotalInfo* total, int32_t planes,
                                                   MemManageBlock* memory, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (total == nullptr || memory == nullptr || planes < 0 || planes > kSmbTables) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    auto* sml = static_cast<OMVO_SML_TABLE_INFO_STRUCT_TAG*>(
        QZVMemAlloc(memory, sizeof(OMVO_SML_TABLE_INFO_STRUCT_TAG), 1, error));
    if (sml == nullptr) {
        return nullptr;
    }
    int32_t distinct[kSmbTables];
    int32_t count = 0;
    // Planes that use the same table share one entry. Table indices 3, 1, 3 give distinct = {3, 1}
    // and plane_table = {0, 1, 0}.
    for (int32_t p = 0; p < planes; ++p) {
        const int32_t t = total->colours[p].table;
        int32_t k = 0;
        while (k < count && distinct[k] != t) {
            ++k;
        }
        if (k == count) {
            distinct[count++] = t;
        }
        sml->plane_table[p] = k;
    }
    // Reached with planes == 0, which the range check above lets through.
    if (count == 0) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    for (int32_t k = 0; k < count; ++k) {
        const int32_t t = distinct[k];
        // The index comes from the caller's record, so it is checked before it selects a table.
        if (t < 0 || t >= kSmbTables || total->tables[t].rates == nullptr) {
            *error = kQzvBadArgument;
            return nullptr;
        }
        const SmbBasicInfo& b = total->tables[t];
        OmvoSmlTable& out = sml->tables[k];
        std::memcpy(out.rates, b.rates, sizeof out.rates);
        const uint32_t f = static_cast<uint32_t>(b.full_scale);
        // Rescales with rounding to nearest: 1000 on a scale of 4095 becomes (4080000 + 2047) /
        // 4095 = 996. A scale of 0 would be a division by zero, so those rates are kept as they
        // are.
        if (f != uint32_t(kSmlFullScale) && f != 0) {
            for (auto& step : out.rates) {
                for (uint32_t& v : step) {
                    v = (v * uint32_t(kSmlFullScale) + f / 2) / f;
                }
            }
        }
        out.sizes = b.sizes;
    }
    sml->table_count = count;
    *error = kQzvOk;
    return sml;
}

int32_t QZVOmvoSetInkDirectSmlTable(OmvoLevelRow* const* out,
                                    const OMVO_SML_TABLE_INFO_STRUCT_TAG* sml, int32_t planes,
                                    int32_t bits) {
    if (out == nullptr || sml == nullptr) {
        return kQzvBadArgument;
    }
    for (int32_t p = 0; p < planes; ++p) {
        OmvoLevelRow* o = out[p];
        if (o == nullptr) {
            return kQzvBadArgument;
        }
        const OmvoSmlTable& t = sml->tables[sml->plane_table[p]];
        // Clearing first leaves zeros in the sizes the table lacks and in the rows above
        // kOmvoTopAmount.
        std::memset(o, 0, sizeof(OmvoLevelRow) * kOmvoDirectLevels);
        for (int32_t s = 0; s < t.sizes && s < kSmbSizes; ++s) {
            for (int32_t j = 0; j < kOmvoSmlSteps - 1; ++j) {
                // Signed values are needed because a rate may fall from one step to the next.
                // Division truncates towards zero, so results lean towards hi: lo = 100, hi = 110,
                // k = 1 gives 110 - 9 = 101.
                const int32_t lo = int32_t(t.rates[j][s]), hi = int32_t(t.rates[j + 1][s]);
                for (int32_t k = 0; k < 128; ++k) {
                    // k - 128 runs from -128 to -1: the value approaches step j + 1 from below.
                    o[128 * j + k][s] = uint32_t(hi + ((hi - lo) * (k - 128)) / 128);
                }
            }
            // The loops end at row 128 * 509 + 127 = 65279, so this row is filled from the one
            // below.
            o[kOmvoTopAmount][s] = o[kOmvoTopAmount - 1][s];
        }
        // Summing follows the interpolation, which works on the separate rate of each size.
        if (bits == 2) {
            for (int32_t l = 0; l < kOmvoDirectLevels; ++l) {
                makeCumulative(o[l]);
            }
        }
    }
    return kQzvOk;
}

void omvo_level_row(const OmvoSmlTable& t, uint32_t w, int32_t bits, OmvoLevelRow& row) {
    std::memset(row, 0, sizeof row);
    const uint32_t step = w / 128, fraction = w % 128;
    for (int32_t s = 0; s < t.sizes && s < kSmbSizes; ++s) {
        // Amount 65280 is already step 510, so the interpolation below would read a step 511 that
        // does not exist.
        if (w >= kOmvoTopAmount) {
            row[s] = t.rates[kOmvoSmlSteps - 1][s];
            continue;
        }
        // For w = 192 the step is 1 and the fraction 64; rates 100 and 111 give 100 + (704 + 64) /
        // 128 = 106.
        const int32_t lo = int32_t(t.rates[step][s]), hi = int32_t(t.rates[step + 1][s]);
        row[s] = uint32_t(lo + ((hi - lo) * int32_t(fraction) + 64) / 128);
    }
    if (bits == 2) {
        makeCumulative(row);
    }
}

} // namespace hl::genE
