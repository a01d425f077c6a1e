// Dot-size calibration: calibration record, configuration and rate resources, level-code merge.
#include "engine-b/halftone/DotSizeCalib.h"

#include "common/MemoryManager.h"
#include "engine-b/colour/CmInternal.h"
#include "engine-b/halftone/InkId.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace hl::genB {

namespace {

// Corrects the dot-size tables in a LUT for one calibrated device, and builds the per-colour level
// rows handed out as BrsInfData. CalibNew opens a handle and names the first resource to load,
// then CalibSetResource takes each loaded resource in turn and names the next one through `next`,
// with -1 meaning none. On the dot-size path the configuration turns measured values into one
// index per ink and size, and the rate resource turns those indices into weights. The weighted dot
// amounts then become positions on the unweighted curve, which marge_smbcalib2correct folds into
// the level codes. An export follows the same steps but stores selections and rates in the LUT
// instead of changing level codes. The dot-size tables must already be in the LUT when the rate
// resource arrives, because the weights are applied to their curves.
constexpr int32_t kBad = kStatusBadResource;

// Version-2 colour lists: output type, colour codes in configuration order.
struct ModeColours {
    int32_t type;
    int32_t count;
    int32_t codes[10];
};
// The order of the codes matters: readConfigV2 consumes the selection bytes colour by colour in
// this order, so swapping two codes would give each the other's values. It differs from
// OutputType2ColorInfoGV, which puts 1, 2, 3 first.
constexpr ModeColours kMode2ColorBasic[] = {
    {0, 1, {0}},
    {1, 4, {0, 1, 2, 3}},
    {2, 3, {1, 2, 3}},
    {3, 6, {0, 1, 2, 3, 4, 5}},
    {4, 7, {0, 1, 2, 3, 4, 5, 6}},
    {5, 4, {0, 1, 2, 3}},
    {6, 7, {0, 1, 2, 3, 4, 5, 7}},
    {7, 7, {0, 1, 2, 3, 8, 9, 10}},
    {8, 6, {0, 1, 2, 3, 8, 9}},
    {9, 8, {0, 1, 2, 3, 4, 5, 7, 11}},
    {10, 8, {12, 1, 2, 3, 8, 9, 10, 13}},
    {11, 4, {0, 1, 2, 3}},
    {12, 7, {0, 1, 2, 3, 8, 14, 10}},
    {13, 6, {0, 1, 2, 3, 8, 14}},
    {14, 8, {12, 1, 2, 3, 8, 14, 10, 13}},
    {15, 8, {0, 1, 2, 3, 4, 5, 14, 15}},
    {16, 10, {0, 1, 2, 3, 4, 5, 7, 11, 14, 15}},
};
// Special row: key (output type, output bits), colours and their level counts.
constexpr int32_t kSpType = 11, kSpBits = 35;
constexpr int32_t kSpCodes[4] = {0, 1, 2, 3};
// Parallel to kSpCodes. The sum, 3 + 5 + 5 + 3 = 16, is what readConfigV2 expects in the first
// byte of the index block for this row.
constexpr int32_t kSpLevels[4] = {3, 5, 5, 3};

// Name compare of a 0-terminated name inside the resource against a C string.
bool nameAt(const ByteView& b, size_t off, size_t max, const char* name, size_t* used) {
    size_t n = 0;
    while (true) {
        if (!b.has(off + n, 1) || n > max) {
            return false;
        }
        if (b.u8(off + n) == 0) {
            break;
        }
        ++n;
    }
    *used = n + 1;
    return std::strlen(name) == n && std::memcmp(b.data() + off, name, n) == 0;
}

// Finds the terminator before anyone treats the bytes as a C string. Up to `max` characters are
// accepted before the terminator, and `used` counts the terminator too, so an empty name gives 1.
bool nameLen(const ByteView& b, size_t off, size_t max, size_t* used) {
    size_t n = 0;
    while (b.has(off + n, 1) && n <= max) {
        if (b.u8(off + n) == 0) {
            *used = n + 1;
            return true;
        }
        ++n;
    }
    return false;
}

// Walks length-prefixed records, keeping the ones that match this job's output type and names.
// Returns 0 on success, -1 when the configuration switches calibration off for name_a, and 2 or 3
// for a malformed resource. Fields are written as records are met, so after a failure `cfg` may be
// partly filled.
int readConfigV1(SmbIdRcInfo* cfg, const ByteView& b) {
    if (!b.has(calibcfg::kV1RecordNum, 2)) {
        return 2;
    }
    const int32_t records = b.le16(calibcfg::kV1RecordNum);
    size_t pos = calibcfg::kV1Records;
    for (int32_t i = 0; i < records; ++i) {
        if (!b.has(pos, 3)) {
            return 2;
        }
        const size_t length = b.le16(pos);
        const int32_t type = b.u8(pos + 2);
        // The length counts the record's own head, so a smaller one is malformed. Checking the
        // whole record here lets the cases below read within `end` without asking the view again.
        if (length < calibcfg::kV1RecordHead || !b.has(pos, length)) {
            return 2;
        }
        const size_t data = pos + calibcfg::kV1RecordHead, end = pos + length;
        switch (type) {
        // Supplies the three dimensions of the value table. It has to come before the records of
        // type 2 and 3, which are checked against `sizes` and `idx_cols`.
        case 0:
            if (length != 7) {
                return 2;
            }
            cfg->idx_cols = b.u8(data + 1);
            cfg->variants = b.u8(data + 2);
            cfg->sizes = b.u8(data + 3);
            break;
        case 1:
            if (length != 6) {
                return 2;
            }
            break;
        case 2:
            if (length != size_t(cfg->sizes) + 3) {
                return 2;
            }
            break;
        case 3: {
            if (length < 4) {
                return 2;
            }
            // Records for other output types are skipped unchecked. If several match, the last one
            // wins, since each overwrites the inks of the one before.
            if (b.u8(data) != cfg->out_type) {
                break;
            }
            size_t used = 0;
            if (!nameLen(b, data + 1, 14, &used) || data + 1 + used > end) {
                return 2;
            }
            const char* name = reinterpret_cast<const char*>(b.data() + data + 1);
            // An empty name serves every ink set; otherwise it must equal name_b. The strcmp stays
            // inside the record because nameLen has already found the terminator.
            if (name[0] != 0 && std::strcmp(name, cfg->name_b) != 0) {
                break;
            }
            size_t p = data + 1 + used;
            if (p + 2 > end) {
                return 2;
            }
            const int32_t n = b.u8(p), K = b.u8(p + 1);
            p += 2;
            // Each ink takes one code byte and K column bytes, so 4 inks with K = 2 need 12 bytes.
            // K is 1 or 2: one value column, or two to be averaged.
            if (n > 12 || n > cfg->idx_cols || (K != 1 && K != 2) ||
                p + size_t(n) * size_t(1 + K) > end) {
                return 2;
            }
            for (int32_t h = 0; h < n; ++h) {
                cfg->ink_code[h] = b.u8(p++);
                for (int32_t c = 0; c < K; ++c) {
                    cfg->cols[h][c] = b.u8(p++);
                    if (cfg->cols[h][c] > 11) {
                        return 2;
                    }
                }
            }
            cfg->ink_num = n;
            cfg->col_num = K;
            break;
        }
        case 4: {
            if (length < 5) {
                return 2;
            }
            const int32_t count = b.le16(data);
            size_t p = data + 2;
            bool found = false;
            for (int32_t e = 0; e < count && !found; ++e) {
                size_t used = 0;
                if (!b.has(p, 1) || p >= end) {
                    return 2;
                }
                const bool match = nameAt(b, p, end - p, cfg->name_a, &used);
                // An entry is a terminated name plus one option byte, and both must lie inside the
                // record before the byte is read.
                if (used == 0 || p + used + 1 > end) {
                    return 2;
                }
                const int32_t o = b.u8(p + used);
                p += used + 1;
                if (!match) {
                    continue;
                }
                found = true;
                // 255 is tested before the byte is split into halves: it means that this name is
                // not calibrated, which is a regular outcome and not an error.
                if (o == 255) {
                    return -1;
                }
                if ((o & 15) > 6) {
                    return 2;
                }
                // The low half selects the variant and the high half the dot size used for one-bit
                // output. For example 0x21 gives variant 1 and size 2.
                cfg->variant = o & 15;
                cfg->one_bit_size = o >> 4;
            }
            if (!found) {
                return 2;
            }
            break;
        }
        // The end marker is accepted only as the last counted record.
        case 255:
            if (i != records - 1) {
                return 3;
            }
            break;
        default:
            return 2;
        }
        // Steps by the declared length, not by the bytes a case consumed, so a record left early
        // by `break` does not disturb the next one.
        pos = end;
    }
    // Checked after the loop because the variant and the dimensions come from different records,
    // whose relative order is free. These limits also bound the later walks over
    // index[variant][ink][size].
    if (cfg->idx_cols < 1 || cfg->idx_cols > 12 || cfg->variants < 1 || cfg->variants > 6 ||
        cfg->sizes < 1 || cfg->sizes > 6 || cfg->variant >= cfg->variants) {
        return 2;
    }
    return 0;
}

// Looks up a row by output type, bits and the numbers of the two names, then reads that row's
// index block. Unlike version 1 it averages the selected values at once, into index[0], so
// CalibSetResource has no table left to resolve. Returns 0, -1 when nothing applies to this job,
// or 2 for a malformed resource.
int readConfigV2(SmbIdRcInfo* cfg, const ByteView& b) {
    if (!b.has(calibcfg::kV2List1, 10)) {
        return 2;
    }
    const uint32_t list1 = b.le32(calibcfg::kV2List1);
    const uint32_t list2 = b.le16(calibcfg::kV2List2);
    const uint32_t modes = b.le16(calibcfg::kV2ModeTable);
    const int32_t no1 = read_config_rc_ver2_get_no(b.data(), b.size(), list1, cfg->name_a);
    const int32_t no2 = read_config_rc_ver2_get_no(b.data(), b.size(), list2, cfg->name_b);
    if (!b.has(modes, 1)) {
        return 2;
    }
    const int32_t count = b.u8(modes);
    if (!b.has(modes + 1, calibcfg::kV2ModeBytes * size_t(count))) {
        return 2;
    }
    uint32_t offset = 0;
    for (int32_t e = 0; e < count; ++e) {
        const size_t p = modes + 1 + calibcfg::kV2ModeBytes * size_t(e);
        const int32_t a = b.u8(p + 2), c = b.u8(p + 3);
        // In either name column 255 matches any name. A name absent from its list has the number
        // 254 and so normally meets only the wildcard rows. The first matching row is used, which
        // makes the order of rows significant.
        if (b.u8(p) == cfg->out_type && b.u8(p + 1) == cfg->out_bits && (a == 255 || a == no1) &&
            (c == 255 || c == no2)) {
            offset = b.le32(p + calibcfg::kV2ModeIndexBlock);
            break;
        }
    }
    // Offset 0 doubles as "no row matched", so a row that stores 0 also leaves the job
    // uncalibrated.
    if (offset == 0) {
        return -1;
    }
    // Colour list.
    int32_t n = 0;
    // This pair has to be caught before the table lookup: type 11 is in the table too, but there
    // only 1 or 2 bits are accepted.
    if (cfg->out_type == kSpType && cfg->out_bits == kSpBits) {
        n = 4;
        for (int32_t h = 0; h < n; ++h) {
            cfg->v2_code[h] = kSpCodes[h];
            cfg->v2_levels[h] = kSpLevels[h];
        }
    } else {
        const ModeColours* row = nullptr;
        for (const ModeColours& m : kMode2ColorBasic) {
            if (m.type == cfg->out_type) {
                row = &m;
                break;
            }
        }
        if (row == nullptr) {
            return -1;
        }
        if (cfg->out_bits < 1 || cfg->out_bits > 2) {
            return 2;
        }
        n = row->count;
        for (int32_t h = 0; h < n; ++h) {
            cfg->v2_code[h] = row->codes[h];
            // One bit gives 1 printable level and two bits give 3, the blank level not being
            // counted. Output type 1 at two bits therefore has 4 * 3 = 12 levels in all.
            cfg->v2_levels[h] = (1 << cfg->out_bits) - 1;
        }
    }
    cfg->v2_level_sum = 0;
    cfg->sizes = 0;
    for (int32_t h = 0; h < n; ++h) {
        cfg->v2_level_sum += cfg->v2_levels[h];
        // Colours may have different level counts, so `sizes` is the largest of them; rateStep
        // compares the rate resource's size count with it.
        cfg->sizes = std::max(cfg->sizes, cfg->v2_levels[h]);
        cfg->ink_code[h] = cfg->v2_code[h];
    }
    cfg->ink_num = n;
    // Version 2 has no variants. Pinning the variant to 0 lets rateStep read index[variant] the
    // same way for both versions.
    cfg->variants = 1;
    cfg->variant = 0;
    // The block repeats the level total. A mismatch means that it was laid out for another colour
    // list, and its bytes would be assigned to the wrong colours.
    if (!b.has(offset, 2) || b.u8(offset) != cfg->v2_level_sum) {
        return 2;
    }
    const int32_t K = b.u8(offset + 1);
    cfg->col_num = K;
    if (K == 0) {
        return -1;
    }
    size_t p = size_t(offset) + 2;
    if (!b.has(p, size_t(cfg->v2_level_sum) * size_t(K))) {
        return 2;
    }
    for (int32_t h = 0; h < n; ++h) {
        for (int32_t m = 0; m < cfg->v2_levels[h]; ++m) {
            int32_t sum = 0, used = 0;
            for (int32_t k = 0; k < K; ++k) {
                const int32_t idx = b.u8(p++);
                // An export keeps the selection bytes unresolved, 255 included, and tag_num is not
                // consulted. More than two per level are refused, the same limit keepForExport
                // puts on col_num.
                if (cfg->export_only != 0) { // kept as they stand: the values come with the import
                    if (K > 2) {
                        return 2;
                    }
                    cfg->export_chosen[h][m][k] = idx;
                    continue;
                }
                // 255 marks an unused selection and adds nothing to the sum or the count. A level
                // whose selections are all unused gets index 0.
                if (idx == 255) {
                    continue;
                }
                if (idx >= cfg->tag_num) {
                    return 2;
                }
                sum += cfg->tag_val[idx];
                ++used;
            }
            cfg->index[0][h][m] = used == 0 ? 0 : (K / 2 + sum) / used;
        }
    }
    return 0;
}

// Level code of a weighted amount on the unit-weight curve.
int32_t positionOn(const double* unit, double amount) {
    if (unit[0] > amount) {
        return 0;
    }
    int32_t I = 255;
    for (int32_t l = 1; l < 256; ++l) {
        if (unit[l] > amount) {
            I = l - 1;
            break;
        }
    }
    // No later level exceeds the amount, so the result is pinned to level 255 exactly (255 * 256).
    // This also keeps unit[I + 1] below inside the array.
    if (I == 255) {
        return 65280;
    }
    if (amount == unit[I]) {
        return I * 256;
    }
    // The divisor is positive: unit[I + 1] is above the amount and unit[I] is not. A fraction that
    // rounds up to 256 carries into the next level, which is still a valid position.
    return I * 256 + static_cast<int32_t>(
                         std::floor((amount - unit[I]) / (unit[I + 1] - unit[I]) * 256 + 0.5));
}

// Evaluates the line at index F, extending it beyond its end points. The limits are what stored
// values 0 and 255 decode to: 0 / 256 + 0.5 and 255 / 256 + 0.5. read_rate_resource refuses x0 ==
// x1, which would divide by zero here. A line from (0, 0.5) to (200, 1.5) gives 0.75 at F = 50.
double lineWeight(const RateLine& l, int32_t F) {
    const double y = l.y0 + (double(F) - l.x0) * (l.y1 - l.y0) / double(l.x1 - l.x0);
    return std::clamp(y, 0.5, 383.0 / 256.0);
}

SmbDotRateData* tableOf(SmbIdRcInfo* cfg, int32_t code) {
    return GetSmbInfo(reinterpret_cast<SmbTotalInfo*>(cfg->lut->smb_info), code);
}

// The configured ink of colour `code`, or -1.
int32_t configInkOf(const SmbIdRcInfo& cfg, int32_t code) {
    for (int32_t h = 0; h < cfg.ink_num; ++h) {
        if (cfg.ink_code[h] == code) {
            return h;
        }
    }
    return -1;
}

// The rate resource's value as it stores it (the reader keeps value / 256 + 0.5).
uint16_t storedRate(double v) {
    return static_cast<uint16_t>(std::lround((v - 0.5) * 256.0));
}

// An export's calibration: each configured colour's selections and rates into the LUT's
// calib_export, nothing applied.
int keepForExport(SmbIdRcInfo& cfg, const RateData& rate) {
    LUT_STRUCT* lut = cfg.lut;
    if (lut->calib_export == nullptr) {
        if (const int r = cm_detail::allocBlock(&lut->calib_export_handle, &lut->calib_export,
                                                sizeof(SmbCalibExport));
            r != 0) {
            return r;
        }
    }
    SmbCalibExport& out = *lut->calib_export;
    out = SmbCalibExport{};
    for (int32_t l = 0; l < rate.count; ++l) {
        const int32_t h = configInkOf(cfg, rate.code[l]);
        // Rates for a colour that the job does not configure are left out; this is not an error.
        if (h < 0) {
            continue;
        }
        if (out.count >= 12 || cfg.variant >= cfg.variants || rate.size_num > cfg.sizes ||
            cfg.col_num < 1 || cfg.col_num > 2) {
            return kBad;
        }
        SmbCalibColour& c = out.colour[out.count++];
        c.code = rate.code[l];
        // At most three dot sizes are kept per colour, even when the resource carries more.
        c.sizes = std::min(rate.size_num, 3);
        c.chosen_num = cfg.col_num;
        c.rate_kind = rate.form;
        for (int32_t d = 0; d < c.sizes; ++d) {
            for (int32_t k = 0; k < c.chosen_num; ++k) {
                c.chosen[d][k] = static_cast<uint8_t>(cfg.export_chosen[h][d][k]);
            }
            if (rate.form == 0) {
                for (int32_t i = 0; i < 256; ++i) {
                    c.rates[d][i] = storedRate(rate.table[l][d][i]);
                }
            } else {
                const RateLine& line = rate.line[l][d];
                c.line[d][0] = static_cast<uint16_t>(line.x0);
                c.line[d][1] = storedRate(line.y0);
                c.line[d][2] = static_cast<uint16_t>(line.x1);
                c.line[d][3] = storedRate(line.y1);
            }
        }
    }
    // State 5 ends the sequence: CalibSetResource accepts resources only in states 1 and 4.
    cfg.state = 5;
    return 0;
}

// Last step of the dot-size path. For each colour it compares the ink amount per level with the
// weights applied against the amount without them, and records where on the plain curve the
// weighted amount lies. On a curve that rises by 1 per level, a weight of 0.75 sends level 100 to
// level 75, stored as 75 * 256 = 19200.
int rateStep(CALIB_STRUCT* c, const uint8_t* res, size_t len) {
    SmbIdRcInfo& cfg = c->cfg;
    RateData& rate = c->rate;
    auto* info = reinterpret_cast<SmbTotalInfo*>(cfg.lut->smb_info);
    if (read_rate_resource(&rate, res, len) != 0) {
        return kBad;
    }
    // Two-size tables of a type-5 resource calibrated with one dot size.
    if (info->rc_type == 5 && cfg.sizes == 1 && rate.size_num == 1) {
        bool all = true;
        for (int32_t t = 0; t < info->table_num && t < kSmbMaxTables; ++t) {
            all = all && (info->dot_rate[t].size_num == 1 || info->dot_rate[t].size_num == 2);
        }
        if (all) {
            for (int32_t h = 0; h < cfg.ink_num; ++h) {
                const SmbDotRateData* t = tableOf(&cfg, cfg.ink_code[h]);
                if (t != nullptr && t->size_num == 2) {
                    for (int32_t g = 0; g < cfg.variants; ++g) {
                        cfg.index[g][h][1] = cfg.index[g][h][0];
                    }
                }
            }
            for (int32_t l = 0; l < rate.count; ++l) {
                const SmbDotRateData* t = tableOf(&cfg, rate.code[l]);
                if (t != nullptr && t->size_num == 2) {
                    std::memcpy(rate.table[l][1], rate.table[l][0], sizeof rate.table[l][0]);
                    rate.line[l][1] = rate.line[l][0];
                }
            }
            for (int32_t h = 0; h < cfg.ink_num && cfg.export_only != 0; ++h) {
                const SmbDotRateData* t = tableOf(&cfg, cfg.ink_code[h]);
                if (t != nullptr && t->size_num == 2) {
                    std::memcpy(cfg.export_chosen[h][1], cfg.export_chosen[h][0],
                                sizeof cfg.export_chosen[h][0]);
                }
            }
            // Both counts are raised together, because the loops below refuse a rate size that the
            // configuration does not have. Colours whose table has one size ignore the second
            // weight, as calc_smb_weight stops at the table's own size count.
            cfg.sizes = 2;
            rate.size_num = 2;
        }
    }
    // Has to follow the widening above, so that an export records the second size as well.
    if (cfg.export_only != 0) {
        return keepForExport(cfg, rate);
    }
    SmbIdxModData& mod = c->mod;
    mod = SmbIdxModData{};
    // Positions carry 8 fraction bits, the scale on which positionOn returns them.
    mod.shift = 8;
    double weighted[256], unit[256];
    for (int32_t l = 0; l < rate.count; ++l) {
        const int32_t h = configInkOf(cfg, rate.code[l]);
        if (h < 0) {
            continue;
        }
        double w[6], ones[6];
        for (int32_t D = 0; D < 6; ++D) {
            // Sizes that the rate resource does not cover keep weight 1 and so stay uncorrected.
            w[D] = ones[D] = 1.0;
        }
        for (int32_t D = 0; D < rate.size_num; ++D) {
            if (D >= cfg.sizes || cfg.variant >= cfg.variants) {
                return kBad;
            }
            const int32_t F = cfg.index[cfg.variant][h][D];
            if (F < 0) {
                return kBad;
            }
            if (rate.form == 0) {
                // A rate table has 256 entries, so a larger index is refused. The line form
                // accepts any non-negative index, since lineWeight limits its result.
                if (F > 255) {
                    return kBad;
                }
                w[D] = rate.table[l][D][F];
            } else {
                w[D] = lineWeight(rate.line[l][D], F);
            }
        }
        // Both curves come from the same level codes and rates and differ only in the weights.
        // With all weights 1 they coincide, and the correction leaves the curve as it was.
        if (calc_smb_weight(weighted, w, rate.code[l], info) != 0 ||
            calc_smb_weight(unit, ones, rate.code[l], info) != 0) {
            return kBad;
        }
        if (mod.count >= 12) {
            return kBad;
        }
        mod.code[mod.count] = rate.code[l];
        for (int32_t L = 0; L < 256; ++L) {
            mod.row[mod.count][L] = positionOn(unit, weighted[L]);
        }
        ++mod.count;
    }
    if (cfg.calibrated != nullptr) {
        *cfg.calibrated = 1;
    }
    // A job with exactly one of colours 12 and 13 and no black row: that colour serves black.
    bool has12 = false, has13 = false;
    for (int32_t h = 0; h < cfg.ink_num; ++h) {
        has12 = has12 || cfg.ink_code[h] == 12;
        has13 = has13 || cfg.ink_code[h] == 13;
    }
    // The lookups let the black record serve colours 12 and 13, so the colour may have no record
    // of its own, and the merge matches codes exactly. Repeating its row under code 0 makes the
    // correction reach the black record. With both 12 and 13 configured no single row could stand
    // for black, so nothing is added.
    if (has12 != has13) {
        const int32_t colour = has12 ? 12 : 13;
        bool black = false;
        for (int32_t i = 0; i < mod.count && !black; ++i) {
            black = mod.code[i] == 0;
        }
        if (!black) {
            int32_t src = -1;
            for (int32_t i = 0; i < mod.count && src < 0; ++i) {
                if (mod.code[i] == colour) {
                    src = i;
                }
            }
            // Fails when the rate resource had no entry for the colour that was to serve black, or
            // when all 12 rows are taken.
            if (src < 0 || mod.count >= 12) {
                return kBad;
            }
            mod.code[mod.count] = 0;
            std::memcpy(mod.row[mod.count], mod.row[src], sizeof mod.row[src]);
            ++mod.count;
        }
    }
    const int r = marge_smbcalib2correct(&mod, info);
    if (r != 0) {
        return r;
    }
    cfg.state = 5;
    return 0;
}

void freeCalib(CALIB_STRUCT* c) {
    if (c == nullptr) {
        return;
    }
    // The handle is stored inside the block it releases, so it is copied out first.
    void* h = c->self_handle;
    cm_detail::dropBlock(&h, &c);
}

} // namespace

// Composes two mappings: the new code of level L is the old code read at position row[L],
// interpolated between neighbouring levels. `shift` is the number of fraction bits in the
// positions, 8 from rateStep and 4 from read_calib_data_400. Each call builds on the current
// codes, so merging the same data twice applies the correction twice.
int marge_smbcalib2correct(const SmbIdxModData* mod, SmbTotalInfo* info) {
    if (mod == nullptr || info == nullptr) {
        return kStatusBadArgument;
    }
    if (mod->shift > 8 || mod->shift < 0) {
        return kStatusBadArgument;
    }
    const int32_t count = std::clamp(mod->count, 0, 12);
    for (int32_t i = 0; i < count; ++i) {
        CC2SmbData* cc = nullptr;
        for (int32_t j = 0; j < info->cc_num && j < kSmbMaxRecords && cc == nullptr; ++j) {
            if (info->cc2smb[j].code == mod->code[i]) {
                cc = &info->cc2smb[j];
            }
        }
        // Codes are matched exactly, without falling back to the record for other colours:
        // changing that one would affect every colour it serves.
        if (cc == nullptr) {
            continue;
        }
        // Level L may need old codes from any level, including ones already rewritten, so the loop
        // reads from a copy.
        uint16_t old[256];
        std::memcpy(old, cc->level_code, sizeof old);
        std::memset(cc->level_code, 0, sizeof cc->level_code);
        for (int32_t L = 0; L < 256; ++L) {
            const int32_t a = std::max(mod->row[i][L], 0);
            const int32_t k = std::min(a >> mod->shift, 255);
            int32_t v = old[k];
            // Brings the fraction to 8 bits whatever the shift. With shift 4, position 168 is
            // level 10 and 8/16, which becomes 128, so the result lies halfway between old[10] and
            // old[11].
            const int32_t f = (a & ((1 << mod->shift) - 1)) << (8 - mod->shift);
            // Level 255 has no upper neighbour, so a position at or beyond it takes the last code
            // unchanged.
            if (k < 255 && f != 0 && old[k] != old[k + 1]) {
                v = old[k] + ((f * (int32_t(old[k + 1]) - int32_t(old[k]))) >> 8);
            }
            cc->level_code[L] = static_cast<uint16_t>(v);
        }
    }
    return 0;
}

int read_calib_data_400(SmbTotalInfo* info, const uint8_t* record, size_t len) {
    return read_calib_data_400(info, record, len, kCalibRecordB);
}

// Applies a ready-made calibration record, whose rows hold positions in sixteenths of a level. The
// record is checked in full before the merge, so a refused record leaves `info` unchanged. Returns
// 0, 1 for a wrong version or size, 2 for bad contents, 3 when memory runs out, or the rules' own
// code for a record that is too short.
int read_calib_data_400(SmbTotalInfo* info, const uint8_t* record, size_t len,
                        const CalibRecordRules& rules) {
    const ByteView b(record, len);
    if (info == nullptr) {
        return 2;
    }
    if (!b.has(0, rules.header_bytes)) {
        return rules.short_code;
    }
    if (b.le32(calibrec::kVersion) != calibrec::kVersion400) {
        return 1;
    }
    const uint32_t inks = b.le32(calibrec::kInkCount);
    if (b.le32(calibrec::kEntries) != calibrec::kTableEntries || inks > 12) {
        return 2;
    }
    const uint32_t size = b.le32(calibrec::kSize);
    // The rules decide whether the size word is compared as signed. A value of 0x80000000 or more
    // is negative and too small when signed, but passes as a large number when unsigned. With 12
    // inks the minimum is 12 * 512 + 128 = 6272.
    const bool too_small = rules.signed_size
                               ? static_cast<int32_t>(size) < static_cast<int32_t>(inks * 512 + 128)
                               : size < inks * 512 + 128;
    if (too_small || (rules.size_within_length && size > len)) {
        return 1;
    }
    if (b.le32(calibrec::kTableType) != calibrec::kTableType12) {
        return 2;
    }
    auto ink = [&](uint32_t i) { return calibrec::kInks + calibrec::kInkBytes * size_t(i); };
    // The record may not claim more bytes than were handed in.
    const size_t total = std::min<size_t>(size, len);
    if (!b.has(0, ink(inks))) {
        return rules.short_code;
    }
    for (uint32_t i = 0; i < inks; ++i) {
        const uint32_t off = b.le32(ink(i));
        // The first test keeps the subtraction in the second from wrapping round. Once all offsets
        // have passed, the copy loop below can read its 512 bytes per ink unchecked.
        if (off > total || total - off < 512) {
            return 2;
        }
    }
    void* handle = nullptr;
    int32_t err = 0;
    auto* mod = static_cast<SmbIdxModData*>(
        HhtLocalAlloc(&handle, &err, static_cast<int32_t>(sizeof(SmbIdxModData)), 1));
    if (mod == nullptr) {
        return 3;
    }
    mod->count = static_cast<int32_t>(inks);
    mod->shift = 4;
    for (uint32_t i = 0; i < inks; ++i) {
        const uint32_t off = b.le32(ink(i));
        mod->code[i] = static_cast<int32_t>(b.le32(ink(i) + calibrec::kInkCode));
        for (int32_t L = 0; L < 256; ++L) {
            mod->row[i][L] = b.le16(off + 2 * size_t(L));
        }
    }
    const int r = marge_smbcalib2correct(mod, info);
    HhtLocalFree(handle);
    return r == 0 ? 0 : 2;
}

// Returns the number a list assigns to `name`, or 254 when the name is absent or the list is cut
// short. The caller treats both alike, so a damaged list does not fail by itself.
int32_t read_config_rc_ver2_get_no(const uint8_t* res, size_t len, size_t list, const char* name) {
    const ByteView b(res, len);
    if (!b.has(list, 1)) {
        return 254;
    }
    const int32_t count = b.u8(list);
    size_t p = list + 1;
    for (int32_t e = 0; e < count; ++e) {
        if (!b.has(p, 1)) {
            return 254;
        }
        const size_t L = b.u8(p);
        // L counts the name with its terminator and is followed by one number byte. With L = 4 the
        // name fills p + 1 to p + 4, the number is at p + 5 and the next entry starts at p + 6.
        if (L == 0 || !b.has(p + 1, L + 1)) {
            return 254;
        }
        const char* n = reinterpret_cast<const char*>(res + p + 1);
        // The terminator is checked first because strcmp would otherwise run past the entry.
        if (res[p + L] == 0 && std::strcmp(n, name) == 0) {
            return b.u8(p + 1 + L);
        }
        p += L + 2;
    }
    return 254;
}

// Checks the tag and hands over to the reader for the version. Callers must keep -1 apart from the
// positive codes: it means a well-formed configuration that asks for no calibration.
int read_config_rc(SmbIdRcInfo* cfg, const uint8_t* res, size_t len) {
    const ByteView b(res, len);
    if (cfg == nullptr || !b.has(0, 10) || std::memcmp(res, kCalibConfigTag, 4) != 0) {
        return 1;
    }
    cfg->version = b.le16(calibcfg::kVersion);
    if (cfg->version == 1) {
        return readConfigV1(cfg, b);
    }
    if (cfg->version == 2) {
        return readConfigV2(cfg, b);
    }
    return 4;
}

// Fills `rate` with either a 256-entry weight table or a two-point line for each colour and size.
// `rate` is written while reading, so its contents are usable only after a return of 0.
int read_rate_resource(RateData* rate, const uint8_t* res, size_t len) {
    const ByteView b(res, len);
    if (rate == nullptr || !b.has(0, 8) || std::memcmp(res, kRateTag, 8) != 0) {
        return 3;
    }
    if (!b.has(rateres::kWordA, 24) || b.le16(rateres::kWordA) != 1 ||
        b.le16(rateres::kWordB) != 1 || b.le16(rateres::kWordC) != 2) {
        return 1;
    }
    const int32_t count = b.u8(rateres::kCount), sizes = b.u8(rateres::kSizeNum),
                  form = b.u8(rateres::kForm);
    if (count > 12 || sizes > 6 || (form != 0 && form != 1)) {
        return 1;
    }
    rate->count = count;
    rate->size_num = sizes;
    rate->form = form;
    size_t p = rateres::kEntries;
    // Covers the whole directory at once: each colour has a code word and one offset word per
    // size. 4 colours with 3 sizes take 4 * 4 * 2 = 32 bytes.
    if (!b.has(p, size_t(count) * size_t(1 + sizes) * 2)) {
        return 1;
    }
    for (int32_t l = 0; l < count; ++l) {
        rate->code[l] = b.le16(p);
        p += 2;
        for (int32_t d = 0; d < sizes; ++d, p += 2) {
            const size_t off = b.le16(p);
            if (form == 0) {
                if (!b.has(off, 512)) {
                    return 1;
                }
                for (int32_t i = 0; i < 256; ++i) {
                    // Stored values are 1/256 steps above 0.5, so 128 stands for a weight of
                    // exactly 1.
                    rate->table[l][d][i] = b.le16(off + 2 * size_t(i)) / 256.0 + 0.5;
                }
            } else {
                if (!b.has(off, 8)) {
                    return 1;
                }
                RateLine& line = rate->line[l][d];
                line.x0 = b.le16(off);
                line.y0 = b.le16(off + 2) / 256.0 + 0.5;
                line.x1 = b.le16(off + 4);
                line.y1 = b.le16(off + 6) / 256.0 + 0.5;
                // A line without horizontal extent has no slope, and lineWeight divides by this
                // difference.
                if (line.x0 == line.x1) {
                    return 2;
                }
            }
        }
    }
    return 0;
}

// Computes the ink amount of each level: the sum over the dot sizes of rate * dot size * weight.
// `weights` must hold six entries, whatever the table's size count. The record and the table come
// from the same lookups the rest of the engine uses, so a colour without its own record may be
// computed from a shared one.
int calc_smb_weight(double* out, const double* weights, int32_t code, SmbTotalInfo* info) {
    const CC2SmbData* cc = GetCC2SmbInfo(info, code);
    const SmbDotRateData* t = GetSmbInfo(info, code);
    if (out == nullptr || weights == nullptr || cc == nullptr || t == nullptr) {
        return kBad;
    }
    // A table has eight rate slots, but the callers pass six weights.
    const int32_t sizes = std::clamp(t->size_num, 0, 6);
    for (int32_t L = 0; L < 256; ++L) {
        const int32_t c = cc->level_code[L];
        const int32_t row = c / 256, f = c % 256;
        double amount = 0;
        for (int32_t k = 0; k < sizes; ++k) {
            double r = t->rate[row][k];
            // The code is a row times 256 plus a fraction, so 2624 means row 10 and a quarter of
            // the way to row 11. From 65280 on the row is 255, and there is no following row to
            // interpolate with.
            if (f != 0 && c < 65280) {
                r += (t->rate[row + 1][k] - r) * f / 256.0;
            }
            amount += r * t->dot_size[k] * weights[k];
        }
        out[L] = amount;
    }
    return 0;
}

// Chooses the kind of calibration and starts it. On success the caller owns `*calib`, even when
// `*next` is -1 and there is nothing to load, and releases it with CalibDelete. On failure
// `*calib` is null and nothing is left to release.
int CalibNew(CM_STRUCT* cm, const CMM_INFO* cmm, const HT_INFO* ht, int32_t* next,
             CALIB_STRUCT** calib) {
    if (cm == nullptr || cmm == nullptr || ht == nullptr || next == nullptr || calib == nullptr) {
        return kStatusBadArgument;
    }
    *calib = nullptr;
    *next = -1;
    void* h = nullptr;
    CALIB_STRUCT* c = nullptr;
    int r = cm_detail::allocBlock(&h, &c, sizeof(CALIB_STRUCT));
    if (r != 0) {
        return r;
    }
    c->self_handle = h;
    c->cfg.lut = cm->lut;
    *calib = c;
    // A sum of -1 means the job has no calibration; the caller still receives a handle.
    if (cm->lut_base + cm->calib_id == -1) {
        return 0;
    }
    const auto* tag = static_cast<const uint8_t*>(getColorControlTagPointer(cmm, kTagDotSizeIndex));
    const bool exporting = cm->export_flag == 1;
    // An export takes this path even without the tag, because it records only the selections and
    // needs no measured values.
    if (tag != nullptr || exporting) {
        SmbIdRcInfo& cfg = c->cfg;
        c->kind = 2;
        cfg.state = 1;
        cfg.calibrated = &cm->lut->calib_applied;
        cfg.rate_rc = cm->calib_id;
        cfg.smb_id = cm->lut->smb_ids[0];
        std::memcpy(cfg.name_a, cm->micro, sizeof cfg.name_a);
        std::memcpy(cfg.name_b, cm->ink_set, sizeof cfg.name_b);
        // Guarantees a terminator, since both names are later compared as C strings.
        cfg.name_a[15] = cfg.name_b[15] = 0;
        if (exporting) { // the values come with the import; the selections are kept
            if (cfg.name_a[0] == 0) {
                freeCalib(c);
                *calib = nullptr;
                return kStatusBadArgument;
            }
            cfg.export_only = 1;
            cfg.calibrated = nullptr;
            cfg.out_type = ht->word[kHtOutputType];
            cfg.out_bits = ht->word[kHtBitsPerDot];
            *next = kCalibConfigRes;
            return 0;
        }
        const int32_t most = std::clamp(cm->rules.colour_id_values_max, 1,
                                        int32_t(std::size(cfg.tag_val)));
        const int32_t count = tag[1] - 1;
        // The length byte counts one byte ahead of the values, hence the minus 1 above. A length
        // of 25 means 24 values, at tag[3] to tag[26].
        if (cfg.name_a[0] == 0 || count < 1 || count > most) {
            freeCalib(c);
            *calib = nullptr;
            return kStatusBadArgument;
        }
        cfg.tag_num = count;
        bool any = false;
        for (int32_t i = 0; i < count; ++i) {
            cfg.tag_val[i] = tag[3 + i];
            any = any || cfg.tag_val[i] != 0;
        }
        cfg.out_type = ht->word[kHtOutputType];
        cfg.out_bits = ht->word[kHtBitsPerDot];
        // Values that are all zero ask for no correction. The call succeeds with `*next` still -1,
        // and clearing the pointer keeps this handle from touching the LUT's flag.
        if (!any) {
            cfg.calibrated = nullptr;
            return 0;
        }
        *next = kCalibConfigRes;
        return 0;
    }
    // Without the dot-size tag the work passes to the Ic functions, and `c` owns the object they
    // create.
    c->kind = 1;
    r = IcNew(cm, cmm, ht, next, &c->ic);
    // IcNew may leave an object behind even when it fails, so that is deleted before the block
    // that points to it.
    if (r != 0) {
        if (c->ic != nullptr) {
            IcDelete(c->ic);
        }
        freeCalib(c);
        *calib = nullptr;
        *next = -1;
        return kStatusBadArgument;
    }
    return 0;
}

// Does the work of CalibNew after checking the option entries against their stated lengths, which
// CalibNew itself does not look at.
int CalibNewWithinLength(CM_STRUCT* cm, const CMM_INFO* cmm, const HT_INFO* ht, int32_t* next,
                         CALIB_STRUCT** calib) {
    if (cmm == nullptr) {
        return CalibNew(cm, cmm, ht, next, calib);
    }
    if (const CMM_OPTION_ENTRY* id = getColorControlTag(cmm, kTagDotSizeIndex);
        id != nullptr && id->data != nullptr) {
        const ByteView b(static_cast<const uint8_t*>(id->data), id->length);
        // The tag is two head bytes plus as many bytes as the second one states. That covers the
        // last value CalibNew reads: a length of 25 needs 27 bytes.
        if (!b.has(0, 2) || !b.has(0, size_t(b.u8(1)) + 2)) {
            if (calib != nullptr) {
                *calib = nullptr;
            }
            if (next != nullptr) {
                *next = -1;
            }
            return kStatusBadArgument;
        }
    }
    // The mounted IDs and their weights are read by their own grammar, which ends within
    // kBoundedIdBytes: they are handed on as copies of the entry's bytes followed by zeros,
    // which end no group and no list, so data cut short by the entry do not qualify.
    constexpr size_t kBoundedIdBytes = 128;
    const CMM_OPTION_LIST* list = cmm->options;
    if (list == nullptr || list->entries == nullptr || list->count <= 0) {
        return CalibNew(cm, cmm, ht, next, calib);
    }
    const size_t count = size_t(list->count);
    std::vector<CMM_OPTION_ENTRY> entries(list->entries, list->entries + count);
    // Sized once and never grown, because the entries point into its elements. The copies end with
    // this call, so nothing started by CalibNew may keep a pointer into the option list it
    // receives.
    std::vector<std::array<uint8_t, 2 * kBoundedIdBytes>> copies(count);
    for (size_t i = 0; i < count; ++i) {
        CMM_OPTION_ENTRY& e = entries[i];
        if ((e.tag == kTagInkIds || e.tag == kTagInkIdWeights) && e.data != nullptr) {
            copies[i].fill(0);
            std::memcpy(copies[i].data(), e.data, std::min(e.length, kBoundedIdBytes));
            e.data = copies[i].data();
        }
    }
    CMM_OPTION_LIST bounded_list{list->count, entries.data()};
    CMM_INFO bounded = *cmm;
    bounded.options = &bounded_list;
    return CalibNew(cm, &bounded, ht, next, calib);
}

// Feeds one loaded resource to the handle. Once `next` and `c` are known to be non-null, a failure
// passes the handle to CalibDelete, so after an error the caller must not use or delete it again.
// On success `*next` names the resource to load next, or stays -1 when the sequence is over.
int CalibSetResource(CALIB_STRUCT* c, const uint8_t* res, size_t len, int32_t* next) {
    if (next == nullptr) {
        return kStatusBadArgument;
    }
    *next = -1;
    if (c == nullptr) {
        return kStatusBadArgument;
    }
    auto fail = [&](int code) {
        CalibDelete(c);
        return code;
    };
    if (c->kind == 0) {
        return 0;
    }
    if (res == nullptr) {
        return fail(kStatusBadArgument);
    }
    if (c->kind == 1) {
        const int r = IcSetResource(c->ic, res, len, next);
        if (r != 0) {
            *next = -1;
            return fail(r);
        }
        return 0;
    }
    if (c->kind != 2) {
        return fail(kStatusBadArgument);
    }
    SmbIdRcInfo& cfg = c->cfg;
    if (cfg.state == 1) {
        const int r = read_config_rc(&cfg, res, len);
        // A configuration that does not apply to this job is a success: the flag is cleared, no
        // further resource is requested and the handle stays valid.
        if (r == -1) {
            if (cfg.calibrated != nullptr) {
                *cfg.calibrated = 0;
            }
            return 0;
        }
        if (r != 0) {
            return fail(kBad);
        }
        if (cfg.version == 1) {
            const int32_t K = cfg.col_num;
            // The version 1 reader stores only 1 or 2 here, so 0 means that no record matched the
            // job's output type and ink set.
            if (K == 0) {
                if (cfg.calibrated != nullptr) {
                    *cfg.calibrated = 0;
                }
                return 0;
            }
            const int32_t A = cfg.idx_cols, B = cfg.variants, C = cfg.sizes;
            if (cfg.export_only != 0) {
                // The patch numbers the selections name: the values come with the import, whose
                // reader checks them against the values it is given.
                if (cfg.out_bits == 1 && cfg.one_bit_size >= C) {
                    return fail(kBad);
                }
                for (int32_t m = 0; m < C; ++m) {
                    // One-bit output prints a single dot size, so every size slot gets the
                    // selection of that size.
                    const int32_t set = cfg.out_bits == 1 ? cfg.one_bit_size : m;
                    for (int32_t h = 0; h < cfg.ink_num; ++h) {
                        for (int32_t k = 0; k < K; ++k) {
                            if (cfg.cols[h][k] >= A) {
                                return fail(kBad);
                            }
                            cfg.export_chosen[h][m][k] =
                                (set * B + cfg.variant) * A + cfg.cols[h][k];
                        }
                    }
                }
            } else if (cfg.tag_num != C * B * A) {
                return fail(kBad);
            }
            for (int32_t m = 0; m < C && cfg.export_only == 0; ++m) {
                for (int32_t g = 0; g < B; ++g) {
                    for (int32_t h = 0; h < cfg.ink_num; ++h) {
                        int32_t sum = 0;
                        for (int32_t k = 0; k < K; ++k) {
                            const int32_t col = cfg.cols[h][k];
                            if (col >= A) { // would index past the tag values
                                return fail(kBad);
                            }
                            sum += cfg.tag_val[(m * B + g) * A + col];
                        }
                        // Rounded mean of the selected columns: 10 and 13 give (1 + 23) / 2 = 12.
                        cfg.index[g][h][m] = (K / 2 + sum) / K;
                    }
                }
            }
            if (cfg.out_bits == 1 && cfg.export_only == 0) {
                if (cfg.one_bit_size >= C) {
                    return fail(kBad);
                }
                for (int32_t g = 0; g < B; ++g) {
                    for (int32_t h = 0; h < cfg.ink_num; ++h) {
                        for (int32_t m = 0; m < C; ++m) {
                            // Copying in place works because the source slot is only ever
                            // overwritten with itself.
                            cfg.index[g][h][m] = cfg.index[g][h][cfg.one_bit_size];
                        }
                    }
                }
            }
        }
        if (cfg.rate_rc == -1) { // the row names no rate resource
            if (cfg.calibrated != nullptr) {
                *cfg.calibrated = 0;
            }
            return 0;
        }
        *next = cfg.rate_rc;
        // State 4 makes the next call treat its bytes as the rate resource, so the caller has to
        // load what `*next` names before calling again.
        cfg.state = 4;
        return 0;
    }
    if (cfg.state == 4) {
        const int r = rateStep(c, res, len);
        if (r != 0) {
            return fail(r);
        }
        return 0;
    }
    return fail(kStatusBadArgument);
}

// Releases the Ic object before the block that holds its pointer and reports the first error of
// the two. Null is accepted. A handle with an unknown kind is refused and not released.
int CalibDelete(CALIB_STRUCT* c) {
    if (c == nullptr) {
        return 0;
    }
    if (c->kind < 0 || c->kind > 2) {
        return kStatusBadArgument;
    }
    int r = 0;
    if (c->kind == 1 && c->ic != nullptr) {
        r = IcDelete(c->ic);
        c->ic = nullptr;
    }
    void* h = c->self_handle;
    const int f = cm_detail::releaseBlock(&h, &c);
    return r != 0 ? r : f;
}

namespace {

// Borrowed pointers for recordRow. They live on BrsInfInitialize's stack, which is enough because
// the fill function is called only while the data are being built.
struct RecordRows {
    const CC2SmbData* rows;
    int32_t row_count;
    const int32_t* codes;
};

// Row i: the level codes of the colour record of code i.
int recordRow(void* context, int32_t i, int32_t* out) {
    const auto& r = *static_cast<const RecordRows*>(context);
    for (int32_t j = 0; j < r.row_count; ++j) {
        if (r.rows[j].code == r.codes[i]) {
            for (int32_t L = 0; L < 256; ++L) {
                out[L] = r.rows[j].level_code[L];
            }
            return 0;
        }
    }
    return kBad;
}

} // namespace

// Takes the rows from the colour records by exact code; a listed code without a record makes the
// whole call fail with kBad.
BrsInfData* BrsInfInitialize(int32_t* error, int32_t* size, const int32_t* codes, int32_t count,
                             const CC2SmbData* rows, int32_t row_count, void* caller_a,
                             void* caller_b) {
    if (error == nullptr || size == nullptr || codes == nullptr || rows == nullptr ||
        row_count <= 0) {
        if (error != nullptr) {
            *error = kStatusBadArgument;
        }
        return nullptr;
    }
    RecordRows context{rows, row_count, codes};
    return BrsInfInitializeWith(error, size, codes, count, recordRow, &context, caller_a,
                                caller_b);
}

// Builds the rows through a callback, so they can come from any source. The returned object owns
// its blocks and must go to BrsInfFree. `size` is written only on success.
BrsInfData* BrsInfInitializeWith(int32_t* error, int32_t* size, const int32_t* codes,
                                 int32_t count, BrsRowFill fill, void* context, void* caller_a,
                                 void* caller_b) {
    if (error == nullptr || size == nullptr || codes == nullptr || fill == nullptr) {
        if (error != nullptr) {
            *error = kStatusBadArgument;
        }
        return nullptr;
    }
    *error = 0;
    // A count outside 1 to 16 returns null with `*error` at 0, so callers have to test the pointer
    // as well as the error.
    if (count < 1 || count > 16) {
        return nullptr;
    }
    void* h = nullptr;
    BrsInfData* d = nullptr;
    if ((*error = cm_detail::allocBlock(&h, &d, sizeof(BrsInfData))) != 0) {
        return nullptr;
    }
    d->self_handle = h;
    d->caller_a = caller_a;
    d->caller_b = caller_b;
    d->count = count;
    // `rows` is one flat block, with row i starting at i * 256. `words` is allocated only if
    // `rows` succeeded, and BrsInfFree cleans up after either failure.
    if ((*error = cm_detail::allocBlock(&d->rows_handle, &d->rows,
                                        size_t(count) * 256 * sizeof(int32_t))) != 0 ||
        (*error = cm_detail::allocBlock(&d->words_handle, &d->words,
                                        size_t(count) * sizeof(int32_t))) != 0) {
        BrsInfFree(d);
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        d->codes[i] = codes[i];
        if (fill(context, i, d->rows + size_t(i) * 256) != 0) {
            BrsInfFree(d);
            *error = kBad;
            return nullptr;
        }
    }
    *size = count * 1028 + 100;
    return d;
}

// Frees the two inner blocks before the object that holds their handles. It goes on after an
// error, so that one failed release does not keep the others from being tried, and returns the
// first error.
int BrsInfFree(BrsInfData* d) {
    if (d == nullptr) {
        return 0;
    }
    int first = cm_detail::releaseBlock(&d->rows_handle, &d->rows);
    const int w = cm_detail::releaseBlock(&d->words_handle, &d->words);
    first = first != 0 ? first : w;
    void* h = d->self_handle;
    const int s = cm_detail::releaseBlock(&h, &d);
    return first != 0 ? first : s;
}

// Copies the rows out and returns 1, or 0 when there is nothing to copy from or to. This is the
// reverse of the status convention used elsewhere here. `rows` must have room for as many rows as
// the object was created with.
int BrsInfGetModifyData(const BrsInfData* d, int32_t (*rows)[256], int32_t /*ignored*/) {
    if (d == nullptr || rows == nullptr || d->rows == nullptr) {
        return 0;
    }
    for (int32_t i = 0; i < d->count; ++i) {
        for (int32_t L = 0; L < 256; ++L) {
            rows[i][L] = d->rows[size_t(i) * 256 + size_t(L)];
        }
    }
    return 1;
}

namespace {

int stageSmb(void* info, const uint8_t* res, size_t len) {
    return get_smb_from_resource(static_cast<SmbTotalInfo*>(info), res, len);
}
int stageBits(void* info, int32_t bits) {
    return trans_dotrate_to_output_bit_per_color(static_cast<SmbTotalInfo*>(info), bits);
}
int stageOther(void* info, int32_t type) {
    return trans_other_color(static_cast<SmbTotalInfo*>(info), type);
}
// The option entry carries no length: the record's own total-size word bounds the read.
int stageRecord(void* info, const void* record) {
    const auto* p = static_cast<const uint8_t*>(record);
    const size_t len = hl::LoadLE32(p);
    return read_calib_data_400(static_cast<SmbTotalInfo*>(info), p, len);
}
// The adapters from here on give the calibration calls the signatures of the stage table; note
// that `calib` and `next` change places.
int stageNew(CM_STRUCT* cm, const CMM_INFO* cmm, const HT_INFO* ht, CALIB_STRUCT** calib,
             int32_t* next) {
    return CalibNew(cm, cmm, ht, next, calib);
}
int stageSet(CALIB_STRUCT* calib, CM_STRUCT*, const uint8_t* res, size_t len, int32_t* next) {
    return CalibSetResource(calib, res, len, next);
}
int stageDelete(CALIB_STRUCT* calib) {
    return CalibDelete(calib);
}

} // namespace

// The table is built on the first call and shared afterwards. It holds only function pointers and
// a flag, so the state of a calibration stays in its own handle.
const CmDotSizeStage& DotSizeStage() {
    static const CmDotSizeStage stage{stageSmb, stageBits, stageOther,  stageRecord,
                                      stageNew, stageSet,  stageDelete, false};
    return stage;
}

} // namespace hl::genB
