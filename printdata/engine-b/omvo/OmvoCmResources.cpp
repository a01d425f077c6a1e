// The CM resource chain of the monochrome-photo engine: the LUT-ID text that picks the job's
// resources, the tagged LUT resource, and the packing of the finished tone table.
#include "engine-b/omvo/OmvoEngine.h"

#include "common/ByteView.h"
#include "engine-b/omvo/OmvoLayout.h"
#include "engine-b/omvo/OmvoLutIdText.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace hl::genB {

// Runs the four-argument overload with generation B's rule set; the chain below reads its text
// through this one.
int32_t omvo_cm_get_lut_id(const uint8_t* text, size_t len, OMVO_CMM_STRUCT_tag* cm) {
    return omvo_cm_get_lut_id(text, len, cm, kOmvoLutIdRulesB);
}

// The two resource numbers are copied into the nested LUT struct only when the text was read
// without error, so a failed read leaves the LUT's own smb_rc and dither_rc as they were.
int32_t omvo_cm_get_lut_id(const uint8_t* text, size_t len, OMVO_CMM_STRUCT_tag* cm,
                           const OmvoLutIdRules& rules) {
    const int32_t rc = omvo_read_lut_id_text(text, len, cm, rules);
    if (rc == kStatusOk) {
        cm->lut.lut.smb_rc = cm->smb_rc;
        cm->lut.lut.dither_rc = cm->dither_rc;
    }
    return rc;
}

// --- LUT resource ------------------------------------------------------------------------------------

namespace {

// 255 is also what readOmvo writes into unused ink positions, so a resource may name an empty
// position outright.
bool validInkCode(int32_t c) {
    return (c >= 0 && c <= 12) || c == 254 || c == 255;
}

// The tone slot of an ink code, -1 for codes without one.
int32_t toneSlot(int32_t code) {
    // Searched by value: code 0 is found at index 3, so its slot is 3, and code 11 gets slot 7.
    // Codes 6, 8, 9, 10, 12, 254 and 255 pass validInkCode but have no slot.
    static constexpr int32_t kCodeOfSlot[8] = {1, 2, 3, 0, 4, 5, 7, 11};
    for (int32_t s = 0; s < 8; ++s) {
        if (kCodeOfSlot[s] == code) {
            return s;
        }
    }
    return -1;
}

// Picks the tone_range entry that bounds a code's positions. readCtcn accepts the three ranges
// only when they are all -OMVO_RADIUS to OMVO_RADIUS, so the choice does not change the bounds at
// present.
int32_t toneRangeOf(int32_t code) {
    return code == 2 || code == 5 ? 1 : code == 3 ? 2 : 0;
}

// Fields are stored as they are read, before the checks, so after kStatusBadResource the LUT is
// partly filled and must not be used.
int32_t readOmvo(const ByteView& b, size_t o, OMVO_LUT_STRUCT_tag* lut) {
    using namespace omvolut;
    if (!b.has(o, kOmvoCodes)) {
        return kStatusBadResource;
    }
    lut->lut_kind = b.u8(o + kOmvoKind);
    lut->ink_count = b.u8(o + kOmvoInkCount);
    lut->color_count = b.u8(o + kOmvoColourCount);
    lut->levels = b.le16(o + kOmvoLevels);
    lut->base_gamma = b.le16s(o + kOmvoBaseGamma);
    lut->lut_option = b.u8(o + kOmvoOption);
    const int32_t max_sel = b.u8(o + kOmvoMaxValue);
    // These limits protect the indexing below: tone_table has eight columns per row, level_map is
    // filled up to `levels`, and max_sel selects an entry of OMVO_MAX_VALUE_IN_LUT.
    if (lut->ink_count > 8 || lut->color_count < 1 || lut->color_count > 9 ||
        lut->levels > 256 || lut->base_gamma <= 0 || max_sel >= 4) {
        return kStatusBadResource;
    }
    lut->max_value = OMVO_MAX_VALUE_IN_LUT[max_sel];
    const size_t n = static_cast<size_t>(lut->ink_count);
    const size_t levels = static_cast<size_t>(lut->levels);
    size_t p = o + kOmvoCodes;
    // One check covers the three arrays that follow each other: n code bytes, one map byte per
    // level, and n 16-bit values per level. With 8 inks and 256 levels that is 8 + 256 + 4096 =
    // 4360 bytes.
    if (!b.has(p, n + levels + 2 * n * levels)) {
        return kStatusBadResource;
    }
    for (int32_t& c : lut->ink_codes) {
        c = 255;
    }
    for (size_t i = 0; i < n; ++i) {
        const int32_t c = b.u8(p + i);
        if (!validInkCode(c)) {
            return kStatusBadResource;
        }
        lut->ink_codes[i] = c;
    }
    p += n;
    // Entries from `levels` onward keep -999, which no byte read from the resource can equal.
    for (int32_t& m : lut->level_map) {
        m = -999;
    }
    for (size_t i = 0; i < levels; ++i) {
        lut->level_map[i] = b.u8(p + i);
    }
    p += levels;
    for (size_t r = 0; r < levels; ++r) {
        for (size_t l = 0; l < n; ++l) {
            // The resource packs its rows n wide while the table's rows are always 8 wide. With n
            // = 6, row 2 and ink 3 are read from byte 2 * (2 * 6 + 3) = 30 and land in entry 8 * 2
            // + 3 = 19. Columns from n to 7 are not written.
            lut->tone_table[8 * r + l] = b.le16(p + 2 * (r * n + l));
        }
    }
    return kStatusOk;
}

int32_t readCtcn(const ByteView& b, size_t o, OMVO_LUT_STRUCT_tag* lut) {
    using namespace omvolut;
    if (!b.has(o, kCtcnRateUnit)) {
        return kStatusBadResource;
    }
    lut->ctcn_count = b.u8(o + kCtcnCount);
    lut->ctcn_color_count = b.u8(o + kCtcnColourCount);
    lut->ctcn_form = b.u8(o + kCtcnForm);
    if (lut->ctcn_count != 8 || lut->ctcn_color_count < 1 || lut->ctcn_color_count > 9) {
        return kStatusBadResource;
    }
    // Any other form ends here successfully with just the counts and the form stored; rate unit,
    // codes, ranges, positions and rates keep their previous contents.
    if (lut->ctcn_form != 4) {
        return kStatusOk;
    }
    if (!b.has(o, kCtcnBytes)) {
        return kStatusBadResource;
    }
    lut->rate_unit = b.u8(o + kCtcnRateUnit);
    if (lut->rate_unit > 2) {
        return kStatusBadResource;
    }
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t c = b.u8(o + kCtcnCodes + static_cast<size_t>(i));
        if (!validInkCode(c)) {
            return kStatusBadResource;
        }
        lut->ctcn_codes[i] = c;
    }
    for (int32_t r = 0; r < 3; ++r) {
        const size_t at = o + kCtcnRanges + 4 * static_cast<size_t>(r);
        // The upper bound comes first in the resource, then the lower one.
        lut->tone_range[r].max = b.le16s(at);
        lut->tone_range[r].min = b.le16s(at + 2);
        if (lut->tone_range[r].max != OMVO_RADIUS || lut->tone_range[r].min != -OMVO_RADIUS) {
            return kStatusBadResource;
        }
    }
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t code = lut->ctcn_codes[i];
        // Positions and rates are stored by tone slot, not by their order in the resource, so
        // every one of the eight codes needs a slot. This is stricter than validInkCode: code 254
        // passes there and is refused here.
        const int32_t slot = toneSlot(code);
        if (slot < 0) {
            return kStatusBadResource;
        }
        const OMVO_RANGE_STRUCT_tag range = lut->tone_range[toneRangeOf(code)];
        for (int32_t j = 0; j < 4; ++j) {
            const int32_t v = b.le16s(o + kCtcnPositions + 8 * static_cast<size_t>(i) + 2 * j);
            if (v < range.min || v > range.max) {
                return kStatusBadResource;
            }
            lut->tone_pos[slot][j] = v;
        }
        for (int32_t j = 0; j < 6; ++j) {
            lut->tone_rate[slot][j] = b.le16s(o + kCtcnRates + 12 * static_cast<size_t>(i) + 2 * j);
        }
        // With rate unit 1 or 2 the third rate has to be zero; with unit 0 it is unrestricted.
        if ((lut->rate_unit == 1 || lut->rate_unit == 2) && lut->tone_rate[slot][2] != 0) {
            return kStatusBadResource;
        }
    }
    return kStatusOk;
}

} // namespace

// Walks the directory in order and lets each tag fill its own fields. If a tag occurs twice, the
// later block overwrites the earlier one. The walk stops at the first bad block, leaving the
// fields of earlier blocks set.
int32_t omvo_cm_set_lut(const uint8_t* res, size_t len, OMVO_LUT_STRUCT_tag* lut) {
    using namespace omvolut;
    const ByteView b(res, len);
    if (!b.has(kBlockCount, 4)) {
        return kStatusBadResource;
    }
    const uint32_t count = b.le32(kBlockCount);
    // Dividing the remaining length, rather than multiplying the count, keeps a huge count from
    // overflowing the comparison.
    if (count > (len - kDirectory) / kDirEntryBytes) {
        return kStatusBadResource;
    }
    for (uint32_t k = 0; k < count; ++k) {
        const size_t dir = kDirectory + kDirEntryBytes * static_cast<size_t>(k);
        const size_t o = b.le32(dir + kDirOffset);
        // The four tag bytes are stored both in the directory entry and at the start of the block;
        // a mismatch means the offset does not lead to the block it names.
        if (!b.has(o, 4) || std::memcmp(res + dir, res + o, 4) != 0) {
            return kStatusBadResource;
        }
        const std::string_view tag(reinterpret_cast<const char*>(res + dir), 4);
        int32_t rc = kStatusOk;
        if (tag == "rstp") {
            rc = b.has(o, 5) && b.u8(o + kBlockData) == 8 ? kStatusOk : kStatusBadResource;
            lut->resource_type = 8;
        } else if (tag == "modl") {
            rc = b.has(o, 8) ? kStatusOk : kStatusBadResource;
            if (rc == kStatusOk) {
                lut->model = static_cast<int32_t>(b.le32(o + kBlockData));
            }
        } else if (tag == "reso") {
            rc = b.has(o, 8) ? kStatusOk : kStatusBadResource;
            if (rc == kStatusOk) {
                lut->lut_h_res = b.le16(o + kBlockData);
                lut->lut_v_res = b.le16(o + kResoV);
            }
        } else if (tag == "mdia") {
            rc = b.has(o, 6) ? kStatusOk : kStatusBadResource;
            if (rc == kStatusOk) {
                lut->lut_media = b.le16(o + kBlockData);
            }
        } else if (tag == "inkd") {
            rc = b.has(o, kInkdBytes) ? kStatusOk : kStatusBadResource;
            if (rc == kStatusOk) {
                for (int32_t i = 0; i < 6; ++i) {
                    lut->ink_duty[i] = b.le16(o + kBlockData + 2 * static_cast<size_t>(i));
                }
                // The resource holds a single total, which serves both entries.
                lut->ink_duty_total[0] = lut->ink_duty_total[1] = b.le16(o + kInkdTotal);
                for (int32_t i = 0; i < 11; ++i) {
                    lut->duty_ext[i] = b.le16(o + kInkdExt + 2 * static_cast<size_t>(i));
                }
            }
        } else if (tag == "cdbg") {
            rc = b.has(o, 8) ? kStatusOk : kStatusBadResource;
            if (rc == kStatusOk) {
                lut->double_gamma[0] = b.le16(o + kBlockData);
                // kResoV is used here simply as the offset of a block's second 16-bit value.
                lut->double_gamma[1] = b.le16(o + kResoV);
            }
        } else if (tag == "gama") {
            rc = b.has(o, 8) ? kStatusOk : kStatusBadResource;
            if (rc == kStatusOk) {
                lut->target_gamma = static_cast<int32_t>(b.le32(o + kBlockData));
            }
        } else if (tag == "omvo") {
            rc = readOmvo(b, o, lut);
        } else if (tag == "encd") {
            rc = b.has(o, kEncdBytes) ? kStatusOk : kStatusBadResource;
            // rc is part of the loop condition, so the loop is skipped for a short block and ends
            // at the first value above 3.
            for (int32_t i = 0; rc == kStatusOk && i < 5; ++i) {
                lut->encd[i] = b.u8(o + kBlockData + static_cast<size_t>(i));
                if (lut->encd[i] > 3) {
                    rc = kStatusBadResource;
                }
            }
        } else if (tag == "ctcn") {
            rc = readCtcn(b, o, lut);
        }
        // A tag that no branch handles leaves rc at kStatusOk and is passed over.
        if (rc != kStatusOk) {
            return rc;
        }
    }
    return kStatusOk;
}

// --- The chain ---------------------------------------------------------------------------------------

namespace {

void resetSmbIdInfo(OMVO_SMB_ID_RC_INFO_STRCT_tag* info, int32_t next) {
    std::fill(std::begin(info->raw_ids), std::end(info->raw_ids), -1);
    for (auto& e : info->entries) {
        e = {-1, -1, -1};
    }
    // Fills the three-dimensional table as one run; the count has to follow the table's dimensions
    // if they change.
    std::fill(&info->id_table[0][0][0], &info->id_table[0][0][0] + 6 * 32 * 3, -1);
    info->next_rc = next;
}

// Duty scale, ink-code check and packing of every row (the chain names -1).
int32_t finishToneTable(OMVO_CMM_STRUCT_tag* cm) {
    // Scaling and packing both happen in place, so this must run once per loaded table: a second
    // run would scale the values again and look up columns that have already moved.
    OMVO_LUT_STRUCT_tag& lut = cm->lut.lut;
    const int32_t rows = lut.levels;
    if (cm->duty_scale != 1024) {
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t l = 0; l < lut.ink_count; ++l) {
                uint16_t& v = lut.tone_table[8 * r + l];
                // Fixed point with 1024 as 1.0, rounded to nearest: at scale 512, 1001 becomes
                // (512512 + 512) >> 10 = 501. The product is 64-bit because a full 16-bit value
                // times a scale above 32768 no longer fits 32 bits.
                const int64_t scaled = (static_cast<int64_t>(v) * cm->duty_scale + 512) >> 10;
                v = static_cast<uint16_t>(std::min<int64_t>(scaled, 65280));
            }
        }
    }
    static constexpr int32_t kPackedCodes[8] = {2, 1, 0, 3, 5, 4, 11, 7};
    int32_t column[8];
    if (lut.ink_count != 8) {
        return kStatusBadResource;
    }
    // All columns are resolved before any row is packed, so a missing ink code cannot leave the
    // table half reordered.
    for (int32_t i = 0; i < 8; ++i) {
        column[i] = omvo_get_ink_index(&lut, kPackedCodes[i]);
        if (column[i] < 0 || column[i] >= 8) {
            return kStatusBadResource;
        }
    }
    for (int32_t r = 0; r < 256; ++r) {
        uint16_t* row = &lut.tone_table[8 * r];
        // The row is gathered in a copy first. If column[0] is 1 and column[1] is 0, writing
        // straight into the row would destroy the value that the second position still needs.
        uint16_t packed[8];
        for (int32_t i = 0; i < 8; ++i) {
            packed[i] = row[column[i]];
        }
        std::memcpy(row, packed, sizeof(packed));
    }
    return kStatusOk;
}

} // namespace

// One call per resource: the caller passes the resource last asked for and gets the number of the
// following one in *next, starting with 0 for the LUT-ID text; -1 ends the chain. On an error
// neither rc_step nor *next changes. A call after kDone returns kStatusBadResource.
int32_t OmvoCmSetResource(OMVO_CMM_STRUCT_tag* cm, const uint8_t* res, size_t len,
                          int32_t* next) {
    if (cm == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    // Only the first call, which just asks for the text, may come without a resource.
    if (res == nullptr && cm->rc_step != OmvoCmStep::kStart) {
        return kStatusBadArgument;
    }
    int32_t rc = kStatusOk;
    switch (cm->rc_step) {
    case OmvoCmStep::kStart:
        cm->rc_step = OmvoCmStep::kLutIdText;
        *next = 0;
        return kStatusOk;
    case OmvoCmStep::kLutIdText:
        rc = omvo_cm_get_lut_id(res, len, cm);
        if (rc != kStatusOk) {
            return rc;
        }
        // The next step hands this info to omvo_ic_new, so it has to be cleared before then.
        resetSmbIdInfo(&cm->lut.smb_id_info, cm->ink_id_rc);
        cm->rc_step = OmvoCmStep::kLut;
        *next = cm->lut_rc;
        return kStatusOk;
    case OmvoCmStep::kLut: {
        rc = omvo_cm_set_lut(res, len, &cm->lut.lut);
        int32_t following = -1;
        if (rc == kStatusOk) {
            rc = omvo_ic_new(&cm->lut.smb_id_info, cm, &cm->id_data, &cm->duty_scale, &following);
        }
        if (rc == kStatusOk) {
            rc = omvo_cm_translate_1d_lut(cm);
        }
        // When no further resource follows, this is the last chance to finish the table; otherwise
        // that waits for the kInkIdCurve step, whose omvo_cmm_ic_id call must come first.
        if (rc == kStatusOk && following == -1) {
            rc = finishToneTable(cm);
        }
        if (rc != kStatusOk) {
            return rc;
        }
        // Set even when `following` is -1, so the caller has to recognise the end by *next and not
        // by rc_step.
        cm->rc_step = OmvoCmStep::kIcStdId;
        *next = following;
        return kStatusOk;
    }
    case OmvoCmStep::kIcStdId:
        rc = omvo_read_ic_std_id_rc(res, len, cm);
        if (rc != kStatusOk) {
            return rc;
        }
        cm->rc_step = OmvoCmStep::kDotSize;
        *next = cm->smb_rc;
        return kStatusOk;
    case OmvoCmStep::kDotSize: {
        const ByteView b(res, len);
        // A resource too short to hold a version counts as version 0 and is refused with the
        // unknown ones.
        const uint32_t version = b.has(8, 4) ? b.le32(8) : 0;
        if (version != 3 && version != 4) {
            return kStatusBadResource;
        }
        rc = omvo_read_smb_resource_ic(res, len, cm->output_type, cm->smb_ic, cm->dot_weight_ic);
        if (rc != kStatusOk) {
            return rc;
        }
        cm->rc_step = OmvoCmStep::kInkIdCurve;
        *next = cm->ink_id_rc;
        return kStatusOk;
    }
    case OmvoCmStep::kInkIdCurve:
        // The length test comes first so that the comparison never reads past a short resource.
        if (len < 4 || std::memcmp(res, "omvo", 4) != 0) {
            return kStatusBadResource;
        }
        rc = omvo_cmm_ic_id(cm, res, len);
        if (rc == kStatusOk) {
            rc = finishToneTable(cm);
        }
        if (rc != kStatusOk) {
            return rc;
        }
        cm->rc_step = OmvoCmStep::kDone;
        *next = -1;
        return kStatusOk;
    default:
        return kStatusBadResource;
    }
}

} // namespace hl::genB
