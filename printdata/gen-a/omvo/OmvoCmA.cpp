// Parts of generation A's monochrome-photo colour management: the tone LUT resource, the
// ink-calibration set-up from the option list and the ink limit.
#include "common/ByteView.h"
#include "common/Status.h"
#include "engine-b/colour/ColorConversion.h"
#include "engine-b/halftone/DotSizeCalib.h"
#include "engine-b/omvo/OmvoEngine.h"
#include "gen-a/omvo/OmvoEngineA.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace hl::genA {

using namespace hl::pd;

namespace {

// The LUT resource.
constexpr size_t kVersionText = 16;
constexpr size_t kBlockCount = 20;
constexpr size_t kDirectory = 24;
constexpr size_t kDirEntryBytes = 8; // tag, s32 offset
// The "omvo" block.
constexpr size_t kOmvoKind = 4, kOmvoInks = 5, kOmvoCount = 6, kOmvoLevels = 7, kOmvoGamma = 9,
                 kOmvoByte11 = 11, kOmvoLimit = 12, kOmvoCodes = 15;
// The "ctcn" block (kind 4: the unit, the ink codes, then the ranges, positions and rates).
constexpr size_t kCtcnInks = 4, kCtcnCount = 5, kCtcnKind = 6, kCtcnUnit = 7, kCtcnCodes = 8;
// The "inkd" block.
constexpr size_t kInkdCount = 5, kInkdItems = 6;

// The ink-duty word each item id of a version-5100 "inkd" block fills.
constexpr int32_t kItemWord[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 22,
                                   24, 14, 15, 25, 16, 19, 17, 18, 13, 20, 23, 21};

// The calibration record (option 560).
constexpr size_t kCalibInkCount = 24, kCalibPairs = 32;
constexpr int32_t kCalibMaxInks = 12;
// Plane order of the ink codes: output type 16 uses all ten entries, type 9 the first eight, so
// its last two planes are codes 7 and 11.
constexpr int32_t kCodesOfType16[kOmvoMaxPlanes] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};

// Version 5000 has a fixed 40-byte block, version 5100 a list of item ids followed by their
// values. Words a block does not cover keep what `lut` held before; a version-5100 block, for one,
// cannot reach words 0 and 12.
int32_t readInkd(const ByteView& b, size_t o, bool v5100, OMVO_LUT_STRUCT_tag* lut) {
    if (!v5100) {
        if (!b.has(o, 40)) {
            return kStatusBadResource;
        }
        for (int32_t w = 1; w <= 6; ++w) {
            lut->ink_duty[w] = b.le16s(o + 4 + 2 * size_t(w - 1));
        }
        // One stored value serves words 7 and 8, so from word 9 on the offset runs one word behind
        // the index: word 9 is at byte 18, word 13 at 26 and word 19 at 38, the end of the 40
        // bytes checked.
        lut->ink_duty[7] = lut->ink_duty[8] = b.le16s(o + 16);
        for (int32_t w = 9; w <= 19; ++w) {
            lut->ink_duty[w] = b.le16s(o + 18 + 2 * size_t(w - 9));
        }
        return kStatusOk;
    }
    if (!b.has(o, kInkdItems)) {
        return kStatusBadResource;
    }
    const size_t n = b.u8(o + kInkdCount);
    // Each item takes one id byte and a two-byte value, the ids first: for n = 3 the ids are at
    // bytes 6 to 8 and the values at 9, 11 and 13.
    if (!b.has(o + kInkdItems, 3 * n)) {
        return kStatusBadResource;
    }
    for (size_t i = 0; i < n; ++i) {
        const int32_t item = b.u8(o + kInkdItems + i);
        // The id indexes kItemWord, so it must stay below 24. Item 20 lands in word 13, the one
        // omvo_limit_ink_duty reads; a repeated id overwrites the earlier value.
        if (item > 23) {
            return kStatusBadResource;
        }
        lut->ink_duty[kItemWord[item]] = b.le16(o + kInkdItems + n + 2 * i);
    }
    return kStatusOk;
}

// A 15-byte header is followed by n ink codes, l level positions and n x l two-byte amounts, level
// by level. Header and length are checked before the first write, but a bad ink code is found only
// after `ink_codes` has been partly refilled, so `lut` is not usable after a failure.
int32_t readOmvo(const ByteView& b, size_t o, OMVO_LUT_STRUCT_tag* lut) {
    if (!b.has(o, kOmvoCodes)) {
        return kStatusBadResource;
    }
    const int32_t inks = b.u8(o + kOmvoInks);
    const int32_t count = b.u8(o + kOmvoCount);
    const int32_t levels = b.le16s(o + kOmvoLevels);
    const int32_t gamma = b.le16s(o + kOmvoGamma);
    const int32_t limit_index = b.u8(o + kOmvoLimit);
    // These bounds keep the fixed arrays of the record from overflowing: at most kOmvoMaxPlanes
    // columns and 256 levels. The limit index is checked here because it selects from
    // OMVO_MAX_VALUE_IN_LUT at the end.
    if (inks > kOmvoMaxPlanes || count < 1 || count > 16 || levels < 0 || levels > 256 ||
        gamma <= 0 || limit_index >= int32_t(std::size(genB::OMVO_MAX_VALUE_IN_LUT))) {
        return kStatusBadResource;
    }
    const size_t n = size_t(inks), l = size_t(levels);
    const size_t at = o + kOmvoCodes;
    // For 8 inks and 256 levels this is 8 + 256 + 4,096 = 4,360 bytes after the header.
    if (!b.has(at, n + l + 2 * n * l)) {
        return kStatusBadResource;
    }
    std::fill(std::begin(lut->ink_codes), std::end(lut->ink_codes), 255);
    for (size_t i = 0; i < n; ++i) {
        const int32_t c = b.u8(at + i);
        // Codes 0 to 16 pass, and so do 254 and 255; 255 is also the fill of the unused entries.
        if (c > 16 && c < 254) {
            return kStatusBadResource;
        }
        lut->ink_codes[i] = c;
    }
    std::fill(std::begin(lut->level_pos), std::end(lut->level_pos), -999);
    for (size_t i = 0; i < l; ++i) {
        lut->level_pos[i] = b.u8(at + n + i);
    }
    std::fill(std::begin(lut->tone_lut), std::end(lut->tone_lut), uint16_t(0));
    for (size_t i = 0; i < n * l; ++i) {
        lut->tone_lut[i] = b.le16(at + n + l + 2 * i);
    }
    lut->tone_kind = b.u8(o + kOmvoKind);
    lut->ink_num = inks;
    lut->color_count = count;
    lut->level_num = levels;
    lut->target_gamma = gamma;
    lut->tone_byte11 = b.u8(o + kOmvoByte11);
    lut->ink_limit_index = limit_index;
    lut->ink_limit = genB::OMVO_MAX_VALUE_IN_LUT[limit_index];
    return kStatusOk;
}

// The range a code's tone positions lie in: a for codes 1 and 4 (and the others), b for 2 and 5,
// c for 3.
int32_t toneRangeOf(int32_t code) {
    return code == 2 || code == 5 ? 1 : code == 3 ? 2 : 0;
}

// The colour-tone block: kind 4 carries the rate unit, the ink codes, the three ranges, a
// position record (four s16) and a rate record (six s16) per ink code; the records of codes 14
// and 15 are passed over.
int32_t readCtcn(const ByteView& b, size_t o, OMVO_LUT_STRUCT_tag* lut) {
    // Only the bytes up to the kind are needed here; for kind 4 the later check up to the end of
    // the rates covers the unit byte too.
    if (!b.has(o, kCtcnUnit)) {
        return kStatusBadResource;
    }
    const int32_t inks = b.u8(o + kCtcnInks), count = b.u8(o + kCtcnCount);
    if ((inks != 8 && inks != kOmvoMaxPlanes) || count < 1 || count > 16) {
        return kStatusBadResource;
    }
    lut->ctcn_inks = inks;
    lut->ctcn_count = count;
    lut->ctcn_kind = b.u8(o + kCtcnKind);
    // Another kind is accepted with its header alone: the unit, codes, ranges, positions and rates
    // in `lut` stay as they were.
    if (lut->ctcn_kind != 4) {
        return kStatusOk;
    }
    const size_t n = size_t(inks);
    // With ten inks the ranges start at byte 18 of the block, the positions at 30 and the rates at
    // 110, and the block ends at 230. One check on the rates therefore covers everything before
    // them.
    const size_t ranges = o + kCtcnCodes + n, positions = ranges + 12, rates = positions + 8 * n;
    if (!b.has(rates, 12 * n)) {
        return kStatusBadResource;
    }
    lut->rate_unit = b.u8(o + kCtcnUnit);
    if (lut->rate_unit > 2) {
        return kStatusBadResource;
    }
    for (int32_t r = 0; r < 3; ++r) {
        // The two words of a pair are taken in reverse, the later one first. Only the full span
        // from -OMVO_RADIUS to OMVO_RADIUS is accepted, so the position test below amounts to a
        // test against the radius.
        lut->tone_range[r] = {b.le16s(ranges + 4 * size_t(r) + 2), b.le16s(ranges + 4 * size_t(r))};
        if (lut->tone_range[r].max != genB::OMVO_RADIUS ||
            lut->tone_range[r].min != -genB::OMVO_RADIUS) {
            return kStatusBadResource;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const int32_t code = b.u8(o + kCtcnCodes + i);
        if (code > 15) {
            return kStatusBadResource;
        }
        lut->ctcn_codes[i] = code;
        // Positions and rates are addressed by the list index i and stored by ink code, so
        // skipping a code does not shift the records that follow it.
        if (code == 14 || code == 15) {
            continue;
        }
        const genB::OMVO_RANGE_STRUCT_tag range = lut->tone_range[toneRangeOf(code)];
        for (size_t j = 0; j < 4; ++j) {
            const int32_t v = b.le16s(positions + 8 * i + 2 * j);
            if (v < range.min || v > range.max) {
                return kStatusBadResource;
            }
            lut->tone_pos[code][j] = v;
        }
        for (size_t j = 0; j < 6; ++j) {
            lut->tone_rate[code][j] = b.le16s(rates + 12 * i + 2 * j);
        }
    }
    return kStatusOk;
}

// The first entry with the tag and non-null data wins; an entry whose data is null is passed over
// and the search goes on. Null also stands for a missing list, so callers need just one test.
const pd::CMM_OPTION_ENTRY* option(const pd::CMM_OPTION_LIST* list, int32_t tag) {
    if (list == nullptr || list->entries == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->entries[i].tag == tag && list->entries[i].data != nullptr) {
            return &list->entries[i];
        }
    }
    return nullptr;
}

// The calibration record's rows for the output type's inks: every pair and row must lie inside
// the record's length.
int32_t readCalibRecord(const pd::CMM_OPTION_ENTRY& e, int32_t o_type, OmvoCmCalib* calib) {
    // From byte 32 the record holds pairs of a row offset and an ink code, the offset counted from
    // the start of the record. Rows are copied as they are found, so a failure can leave some
    // planes replaced; `calib_kind` becomes 2 only after the last one.
    const ByteView b(static_cast<const uint8_t*>(e.data), e.length);
    if (!b.has(kCalibInkCount, 4)) {
        return kStatusBadResource;
    }
    const int32_t count = int32_t(b.le32(kCalibInkCount));
    if (count < 0 || count > kCalibMaxInks || !b.has(kCalibPairs, 8 * size_t(count))) {
        return kStatusBadResource;
    }
    const int32_t inks = omvo_get_ink_num(o_type);
    for (int32_t k = 0; k < inks; ++k) {
        size_t at = 0;
        // Offset 0 means "not found", which also ends the loop at the first usable match. A pair
        // with offset 0 is thus ignored, and a later pair of the same code can still supply the
        // row.
        for (int32_t i = 0; i < count && at == 0; ++i) {
            const size_t pair = kCalibPairs + 8 * size_t(i);
            if (int32_t(b.le32(pair + 4)) == kCodesOfType16[k]) {
                at = b.le32(pair);
            }
        }
        if (at == 0) {
            return kStatusBadArgument;
        }
        if (!b.has(at, 2 * 256)) {
            return kStatusBadResource;
        }
        for (int32_t l = 0; l < 256; ++l) {
            calib->ink_table[k][l] = b.le16(at + 2 * size_t(l));
        }
    }
    calib->calib_kind = 2;
    return kStatusOk;
}

// The scale of one ink over a row's excess `share`; 1 (no share) for an ink the row lacks.
double dutyFactor(double share, int32_t amount) {
    // An excess share of 100 on an amount of 400 gives 0.75; a share above the amount gives 0
    // instead of a negative factor.
    return amount == 0 ? 1.0 : std::max(0.0, 1.0 - share / amount);
}

} // namespace

int32_t omvo_cm_set_lut(const uint8_t* res, size_t len, OMVO_LUT_STRUCT_tag* lut) {
    if (res == nullptr || lut == nullptr) {
        return kStatusBadArgument;
    }
    const ByteView b(res, len);
    // The first 24 bytes must exist before the version and count are read, and the subtraction
    // `len - kDirectory` below relies on it to not wrap around.
    if (!b.has(kDirectory, 0)) {
        return kStatusBadResource;
    }
    const std::string_view version(reinterpret_cast<const char*>(res + kVersionText), 4);
    if (version != "5000" && version != "5100") {
        return kStatusBadResource;
    }
    const bool v5100 = version == "5100";
    const uint32_t count = b.le32(kBlockCount);
    // Dividing the remaining length avoids multiplying an unchecked count: a resource of 40 bytes
    // has room for (40 - 24) / 8 = 2 entries.
    if (count > (len - kDirectory) / kDirEntryBytes) {
        return kStatusBadResource;
    }
    for (uint32_t k = 0; k < count; ++k) {
        const size_t dir = kDirectory + kDirEntryBytes * size_t(k);
        const size_t o = b.le32(dir + 4);
        // Block offsets count from the start of the resource, and each block repeats its directory
        // tag in its first four bytes. Blocks may come in any order; a second block with the same
        // tag is read over the first.
        if (!b.has(o, 4) || std::memcmp(res + dir, res + o, 4) != 0) {
            return kStatusBadResource;
        }
        const std::string_view tag(reinterpret_cast<const char*>(res + dir), 4);
        int32_t rc = kStatusOk;
        if (tag == "inkd") {
            rc = readInkd(b, o, v5100, lut);
        } else if (tag == "omvo") {
            rc = readOmvo(b, o, lut);
        } else if (tag == "ctcn") {
            rc = readCtcn(b, o, lut);
        }
        if (rc != kStatusOk) {
            return rc;
        }
    }
    return kStatusOk;
}

// The defaults are set first, so a null option list succeeds with duty 1,024 and kind 0. That
// early return does not touch `info`.
int32_t omvo_ic_new(const pd::CMM_OPTION_LIST* options, int32_t o_type, OmvoCmCalib* calib,
                    OMVO_SMB_ID_RC_INFO_STRCT_tag* info) {
    if (calib == nullptr || info == nullptr) {
        return kStatusBadArgument;
    }
    calib->calib_kind = 0;
    calib->duty = 1024;
    if (options == nullptr) {
        return kStatusOk;
    }
    if (const auto* duty = option(options, genB::kTagDutyControl)) {
        calib->duty = *static_cast<const int32_t*>(duty->data);
    }
    if (calib->duty < 128 || calib->duty > 8192) {
        return kStatusBadArgument;
    }
    if (const auto* record = option(options, genB::kTagCalibRecord)) {
        if (o_type != 9 && o_type != 16) {
            return kStatusBadArgument;
        }
        const int32_t rc = readCalibRecord(*record, o_type, calib);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    info->output_type = o_type;
    if (const auto* ids = option(options, genB::kTagDotSizeIndex)) {
        const ByteView b(static_cast<const uint8_t*>(ids->data), ids->length);
        // Byte 1 holds the number of ids plus one and the ids start at byte 3: a value of 5
        // announces four ids. A value of 0 or 1, or data too short to hold the byte, gives none.
        const int32_t n = b.has(1, 1) ? std::max(0, b.u8(1) - 1) : 0;
        if (n > 128) {
            return kStatusBadResource;
        }
        if (!b.has(3, size_t(n))) {
            return kStatusBadResource;
        }
        for (int32_t i = 0; i < n; ++i) {
            info->raw_ids[i] = b.u8(3 + size_t(i));
            // One id other than 0 is enough for kind 1, and it replaces the kind 2 set by a
            // calibration record. The record's rows stay in `ink_table` either way.
            if (info->raw_ids[i] != 0) {
                calib->calib_kind = 1;
                info->new_ink_id = 1;
            }
        }
        info->raw_count = n;
    }
    return kStatusOk;
}

// Each pass finds the level with the highest ink sum, derives three factors from its excess and
// applies them to whole columns. The scan is repeated because scaling only some inks can make
// another level the highest.
int32_t omvo_limit_ink_duty(OMVO_LUT_STRUCT_tag* lut, int32_t passes) {
    const int32_t n = std::clamp(lut->ink_num, 0, kOmvoMaxPlanes);
    const int32_t levels = std::clamp(lut->level_num, 0, 256);
    // Word 13 counts in 255ths of the full scale and may exceed it: 510 with an `ink_limit` of
    // 1,000 allows a sum of 2,000 over all inks.
    const int32_t limit = int32_t(lut->ink_duty[13] / 255.0 * lut->ink_limit);
    const auto column = [&](int32_t code) {
        for (int32_t k = 0; k < n; ++k) {
            if (lut->ink_codes[k] == code) {
                return k;
            }
        }
        return -1;
    };
    const auto at = [&](int32_t r, int32_t k) -> uint16_t& { return lut->tone_lut[r * n + k]; };
    for (int32_t pass = 0; pass < passes; ++pass) {
        int32_t best = 0;
        int64_t best_sum = -1;
        for (int32_t r = 0; r < levels; ++r) {
            int64_t sum = 0;
            for (int32_t k = 0; k < n; ++k) {
                sum += at(r, k);
            }
            // The strict comparison keeps the first of several equal levels.
            if (sum > best_sum) {
                best_sum = sum;
                best = r;
            }
        }
        if (best_sum <= limit) {
            return kStatusOk;
        }
        const double e = double(best_sum - limit);
        const auto amount = [&](int32_t code) {
            const int32_t k = column(code);
            return k < 0 ? 0 : int32_t(at(best, k));
        };
        // The excess is split 3 : 3 : 1 over codes 4, 5 and 3. An excess of 700 asks 300 of code
        // 4, and with 1,200 there the factor is 0.75. The amounts must be read before the scaling
        // loop changes the level.
        const double light = dutyFactor(e * 3.0 / 7.0, amount(4));
        const double dark = dutyFactor(e * 3.0 / 7.0, amount(5));
        const double black = dutyFactor(e / 7.0, amount(3));
        // Codes 1 and 2 take the factors of codes 4 and 5, although their own amounts do not enter
        // the calculation.
        const std::pair<int32_t, double> scales[5] = {
            {1, light}, {4, light}, {2, dark}, {5, dark}, {3, black}};
        bool changed = false;
        for (const auto& [code, f] : scales) {
            const int32_t k = column(code);
            if (k < 0) {
                continue;
            }
            for (int32_t r = 0; r < levels; ++r) {
                // Truncation lowers a nonzero amount by at least 1 whenever the factor is below 1,
                // so the passes cannot stall on rounding.
                const auto v = uint16_t(int32_t(at(r, k) * f));
                changed = changed || v != at(r, k);
                at(r, k) = v;
            }
        }
        // Nothing left to scale ends the loop with success even if the sum is still above the
        // limit, as when the rest lies in codes outside the five.
        if (!changed) {
            return kStatusOk;
        }
    }
    // The sum is tested only at the start of a pass, so the last pass allowed ends here even if it
    // reached the limit. The table keeps the scaling done so far.
    return kStatusBadResource;
}

} // namespace hl::genA
