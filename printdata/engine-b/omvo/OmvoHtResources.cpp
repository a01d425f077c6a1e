// The halftone resource chain of the monochrome-photo engine: dot-size resource, dither
// matrix (with the colour-adapted thresholds, band buffers and generator seed that come with
// it), and, for the new ink-ID correction, the dot-size id configuration and the new ink-ID
// resource that recompute the 512-level tables. Also the kernels' input stage.
#include "engine-b/omvo/OmvoEngine.h"

#include "common/ByteView.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "engine-b/halftone/DotSizeLayout.h"
#include "engine-b/halftone/HtDataLayout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>

#if defined(__SSE2__)
// Set where the target has SSE2; directCellPairs then does its work in vectors. Without it that
// function returns false and the cell loop of omvo_input_ink_direct handles the whole line.
#define HL_OMVO_DIRECT_VECTOR 1
#include <emmintrin.h>
#endif

namespace hl::genB {

namespace {

// The ink count of the output type as the monochrome-photo set-up takes it (six, seven or
// eight); -1 for the four-ink types and a type without an ink count, whose dither matrix is
// then refused.
int32_t inkNumOf(int32_t output_type) {
    const int32_t inks = get_ink_count(output_type);
    return inks == 0 || inks == 4 ? -1 : inks;
}

// Either plane of the slot's 512-level table can be the source, but the expanded table goes to
// smb65535[slot][1] in both cases. Calling it with plane 0 after the ink correction therefore
// replaces what the dot-size step had expanded from plane 1.
void expandSlot(OMVO_HT_STRUCT_tag* ht, int32_t slot, int32_t plane) {
    omvo_expand_smb_tbl(ht->smb512[slot][plane], ht->smb65535[slot][1]);
    omvo_cumulate_smb_tbl(ht->smb65535[slot][1]);
}

// Accepts two resource versions. Version 3 carries one set of tables that is copied to eight
// slots; version 4 fills the slots' own tables, and nine of them are expanded here. A resource too
// short to hold the version word counts as version 0 and is refused with the other versions.
int32_t readDotSize(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    const ByteView b(res, len);
    const uint32_t version = b.has(smb::kVersion, 4) ? b.le32(smb::kVersion) : 0;
    if (version == 3) {
        OMVO_SMB_STRUCT_tag w{};
        const int32_t rc = omvo_set_color_smb_tbl_ver3(res, len, &w, ht->smb_v3_src);
        if (rc != kStatusOk) {
            return rc;
        }
        // The two source tables have different uses: table 0 is expanded for the wide table, table
        // 1 is kept as the 512-level plane 1 that the ink correction later starts from. All eight
        // slots end up alike, weights included.
        for (int32_t c = 0; c < 8; ++c) {
            omvo_expand_smb_tbl(ht->smb_v3_src[0], ht->smb65535[c][1]);
            omvo_cumulate_smb_tbl(ht->smb65535[c][1]);
            std::memcpy(ht->smb512[c][1], ht->smb_v3_src[1], sizeof(ht->smb512[c][1]));
            ht->dot_weight[c] = w;
        }
        return kStatusOk;
    }
    if (version == 4) {
        const int32_t rc =
            omvo_set_color_smb_tbl_ver4(ht, res, len, ht->ht_info.output_type, true);
        if (rc != kStatusOk) {
            return rc;
        }
        for (int32_t slot = 0; slot < 9; ++slot) {
            expandSlot(ht, slot, 1);
        }
        return kStatusOk;
    }
    return kStatusBadResource;
}

// Runs once the chain has no further resource to ask for, so it sees the wide tables after a
// correction, if there was one. The 1-bit table is made only after the optimising call has
// succeeded.
int32_t finishTables(OMVO_HT_STRUCT_tag* ht) {
    const int32_t rc = omvo_optimize_smb_tbl(ht);
    if (rc == kStatusOk && ht->bit_per_dot == 1) {
        omvo_mk_smb_1bit_tbl(ht);
    }
    return rc;
}

// Declared ahead because omvo_ht_set_resource calls it, while its body stands below the weight
// functions it uses.
int32_t newInkIdStep(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len);

} // namespace

// --- Dither matrix --------------------------------------------------------------------------------

int32_t omvo_check_dither_mask_resource(const uint8_t* res, size_t len, int32_t ink_num) {
    const ByteView b(res, len);
    namespace dm = dithermask;
    // The length test has to stay first: it stops the memcmp and the format read from running on a
    // resource that ends before the layout byte.
    if (!b.has(0, dm::kLayout + 1) || std::memcmp(res + dm::kTag, kMatrixTag, 4) != 0 ||
        b.u8(dm::kFormat) != dm::kFormatValue) {
        return kStatusBadResource;
    }
    const int32_t form = b.u8(dm::kVersion);
    const int32_t layout = b.u8(dm::kLayout);
    // Form 1 goes with either layout but not with eight inks; form 2 takes any ink count but only
    // layout 0. An ink count of -1 can pass here with form 1 and is refused later, when no start
    // table is found for it.
    return (form == 1 && ink_num != 8) || (form == 2 && layout == 0) ? kStatusOk
                                                                     : kStatusBadResource;
}

// Checks the header, start table, dimensions and value range before it allocates, so a refused
// matrix does not reach dither_mask. The fields of ht->dm are filled earlier than that and may
// already have changed when an error is returned.
int32_t omvo_set_dither_matrix(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    const int32_t header = omvo_check_dither_mask_resource(res, len, ht->ink_num);
    if (header != kStatusOk) {
        return header;
    }
    const ByteView b(res, len);
    namespace dm = dithermask;
    const int32_t form = b.u8(dm::kVersion);
    const int32_t layout = b.u8(dm::kLayout);
    const int32_t width = b.le16(dm::kWidth);
    const int32_t height = b.le16(dm::kHeight);
    const size_t values = b.le16(dm::kDataOffset);
    // Zero stands for "no start table". It remains for an ink count outside the cases, such as -1,
    // and for eight inks with form 1.
    size_t shifts = 0;
    switch (ht->ink_num) {
    case 4:
        shifts = form == 2 ? dm::kV2Starts4 : dm::kV1Starts4;
        break;
    case 6:
        shifts = form == 2 ? dm::kV2Starts6 : dm::kV1Starts6;
        break;
    case 7:
        shifts = form == 2 ? dm::kV2Starts7 : dm::kV1Starts7;
        break;
    case 8:
        shifts = form == 2 ? dm::kV2Starts8 : 0;
        break;
    default:
        break;
    }
    // The zero test comes first, so an ink count of -1 is not turned into a huge size_t in the
    // length check.
    if (shifts == 0 || !b.has(shifts, dm::kStartBytes * static_cast<size_t>(ht->ink_num))) {
        return kStatusBadResource;
    }
    ht->dm.width = width;
    ht->dm.height = height;
    ht->dm.option = b.u8(dm::kV2FlagB);
    for (int32_t p = 0; p < ht->ink_num; ++p) {
        const size_t at = shifts + dm::kStartBytes * static_cast<size_t>(p);
        // Each ink's start is a pair of signed 16-bit words, so negative shifts are possible.
        ht->dm.shift[p] = {b.le16s(at), b.le16s(at + 2)};
    }
    if (width < 1 || height < 1) {
        return kStatusBadArgument;
    }
    // The kernels wrap their matrix position with a mask and step paired rows two at a time.
    const uint32_t cells = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    // With both sides positive, a power-of-two product means that width and height are each a
    // power of two: 128 x 64 passes, 96 x 64 does not. Height 1 passes that test too, so layout 0
    // needs the separate check for even height. The product of two 16-bit sizes fits in 32
    // unsigned bits.
    if (!std::has_single_bit(cells) || (layout == 0 && height % 2 != 0)) {
        return kStatusBadResource;
    }
    // Only one pair gets through: kByte23 must be a multiple of 8 for the sum to be 16, and being
    // below 8 it must be 0, which leaves a value size of 2 bytes. The 16-bit reads below depend on
    // that.
    if (b.u8(dm::kValueSize) * 8 + b.u8(dm::kByte23) != 16 || b.u8(dm::kByte23) >= 8) {
        return kStatusBadResource;
    }
    // Layout 1 stores the two wrap-around values after the matrix itself; for layout 0 they are
    // made at the end of this function.
    const size_t count = layout == 1 ? cells + 2u : cells;
    if (!b.has(values, 2 * count)) {
        return kStatusBadResource;
    }
    // One negative value refuses a layout 0 matrix. The scan is a separate pass so that it
    // finishes before memory is allocated.
    if (layout == 0) {
        for (size_t i = 0; i < cells; ++i) {
            if (b.le16s(values + 2 * i) < 0) {
                return kStatusBadResource;
            }
        }
    }
    // The buffer must have room for cells + 2 values, since both layouts write two places past the
    // matrix.
    const int32_t rc = omvo_dither_matrix_allocate_memory(ht, width, height);
    if (rc != kStatusOk) {
        return rc;
    }
    int16_t* m = ht->dither_mask;
    // Layout 1 is already in the order the kernels read, so it is copied straight through, tail
    // included.
    if (layout == 1) {
        for (size_t i = 0; i < count; ++i) {
            m[i] = b.le16s(values + 2 * i);
        }
        return kStatusOk;
    }
    const size_t w = static_cast<size_t>(width);
    for (size_t r = 0; r < static_cast<size_t>(height); ++r) {
        // Rows are woven together in pairs: with width 4, row 0 goes to places 0, 2, 4, 6 and row
        // 1 to 1, 3, 5, 7, and row 2 starts at 8. An odd last row would have no partner and would
        // be spread past the end of the matrix, hence the even height demanded above.
        const size_t base = (r & ~size_t{1}) * w + (r & 1);
        for (size_t j = 0; j < w; ++j) {
            m[base + 2 * j] = b.le16s(values + 2 * (r * w + j));
        }
    }
    // Repeats the first woven pair behind the last one, so a read that runs one pair over the end
    // meets the start of the matrix.
    m[cells] = m[0];
    m[cells + 1] = m[1];
    return kStatusOk;
}

void omvo_set_color_adapted_thresh(int32_t dot_mode, int32_t bit_per_dot, int32_t* thresh) {
    // The thresholds are those of the colour engine; its dot modes are numbered differently.
    static constexpr int32_t kColourMode[5] = {D_MODE1x1, D_MODE2x1, D_MODE4x1, D_MODE1x2,
                                               D_MODE_NONE};
    // For a mode outside the table thresh keeps what it held, and the caller gets no sign of it.
    if (dot_mode < 0 || dot_mode > 4) {
        return;
    }
    set_color_adapted_thresh(kColourMode[dot_mode], bit_per_dot, thresh);
}

// --- The chain ----------------------------------------------------------------------------------------

int32_t OmvoHalftoneSetResource(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                int32_t* next) {
    // This entry point allows one or two ids per ink entry; callers needing the other rule go to
    // omvo_ht_set_resource directly.
    return omvo_ht_set_resource(ht, res, len, next, OmvoIdsPerEntry::kOneOrTwo);
}

// Takes one resource per call and reports in *next the number of the one to pass in next, or -1
// when the chain is complete. *next is written only on success. The first three steps move rc_step
// on before doing their work, so calling again after a failure does not repeat the failed step.
int32_t omvo_ht_set_resource(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                             int32_t* next, OmvoIdsPerEntry ids) {
    if (ht == nullptr || res == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    int32_t rc = kStatusOk;
    int32_t following = -1;
    switch (ht->rc_step) {
    case OmvoHtStep::kDotSize:
        ht->rc_step = OmvoHtStep::kDither;
        // Set before anything is read because the dither step picks its start table by this count.
        ht->ink_num = inkNumOf(ht->ht_info.output_type);
        ht->smb_rc_flag = 0;
        rc = readDotSize(ht, res, len);
        if (rc != kStatusOk) {
            return rc;
        }
        // A dither number of -1 means "derive it from the dot mode", so dot mode 2 asks for
        // resource 703. A number of zero or more is taken as it is, and other negative values are
        // refused. This step returns by itself because a dither matrix has to follow, so the
        // tables are not finished yet.
        following = ht->dither_rc;
        if (following == -1) {
            if (ht->dot_mode == OMVO_D_MODE_OTHER) {
                return kStatusBadResource;
            }
            following = 701 + ht->dot_mode;
        } else if (following < 0) {
            return kStatusBadResource;
        }
        *next = following;
        return kStatusOk;
    case OmvoHtStep::kDither:
        ht->rc_step = OmvoHtStep::kDsdidConfig;
        rc = omvo_set_dither_matrix(ht, res, len);
        if (rc == kStatusOk) {
            rc = omvo_buffer_allocate_memory(ht, ht->max_width);
        }
        if (rc != kStatusOk) {
            return rc;
        }
        omvo_set_color_adapted_thresh(ht->dot_mode, ht->bit_per_dot, ht->thresh);
        omvo_seed(&ht->mt);
        omvo_init_border_info_struct(ht);
        // Without the new ink-ID correction the chain ends here, and the tables are finished below
        // from the uncorrected data.
        following = ht->smb_id_info.new_ink_id == 1 ? OMVO_DSDID_CONFIG_RCNUM : -1;
        break;
    case OmvoHtStep::kDsdidConfig:
        ht->rc_step = OmvoHtStep::kNewInkId;
        rc = omvo_read_dsdid_config(res, len, &ht->smb_id_info, ids);
        if (rc != kStatusOk) {
            return rc;
        }
        // The reader does not set next_rc, so it must be in place before the chain gets here. If
        // it is -1, the chain ends without a weight correction.
        following = ht->smb_id_info.next_rc;
        break;
    case OmvoHtStep::kNewInkId:
        rc = newInkIdStep(ht, res, len);
        if (rc != kStatusOk) {
            return rc;
        }
        following = -1;
        break;
    default:
        return kStatusBadResource;
    }
    // Common end of the chain, reached from the dither step, the configuration step or the ink-ID
    // step.
    if (following == -1) {
        rc = finishTables(ht);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    *next = following;
    return kStatusOk;
}

// --- Dot-size id configuration (991) ----------------------------------------------------------------

namespace {

// A zero-ended name at `off` within `end`; false when it does not end there.
bool readName(const ByteView& b, size_t off, size_t end, std::string_view* name) {
    // A zero byte right at `off` gives an empty name and counts as success. The resulting view
    // points into the resource itself, so it is valid only as long as those bytes are.
    size_t n = off;
    while (n < end && b.u8(n) != 0) {
        ++n;
    }
    if (n >= end) {
        return false;
    }
    *name = std::string_view(reinterpret_cast<const char*>(b.data() + off), n - off);
    return true;
}

// After the length and kind come the output type, a zero-ended ink-set name, the entry count, the
// ids per entry and the entries. A record for another output type or ink set is passed over with
// success, and an empty name fits every ink set. If several records match, the last one decides.
int32_t readInkRecord(const ByteView& b, size_t o, size_t end, OMVO_SMB_ID_RC_INFO_STRCT_tag* info,
                      OmvoIdsPerEntry ids) {
    std::string_view name;
    if (o + 4 > end || !readName(b, o + 4, end, &name)) {
        return kStatusBadResource;
    }
    const int32_t type = b.u8(o + 3);
    size_t p = o + 4 + name.size() + 1;
    if (type != info->output_type || (!name.empty() && name != info->ink_set)) {
        return kStatusOk;
    }
    if (p + 2 > end) {
        return kStatusBadResource;
    }
    const int32_t count = b.u8(p);
    const int32_t n = b.u8(p + 1);
    p += 2;
    // The size test follows from 1 + n bytes an entry: 5 entries of 2 ids need 15 bytes after the
    // two counts. The 32-entry limit is checked before anything is stored.
    const bool known = ids == OmvoIdsPerEntry::kOneOrTwo ? n == 1 || n == 2 : n >= 1;
    if (!known || count > 32 ||
        p + static_cast<size_t>(count) * static_cast<size_t>(1 + n) > end) {
        return kStatusBadResource;
    }
    for (int32_t e = 0; e < count; ++e) {
        const int32_t code = b.u8(p);
        const int32_t a = b.u8(p + 1);
        // With a single id the second repeats the first, so the average taken later gives that
        // id's own values. Ids beyond the second are range-checked below but not kept.
        const int32_t bb = n >= 2 ? b.u8(p + 2) : a;
        // An id of 32 would lie one past the 32 rows of an id table.
        for (int32_t k = 1; k <= n; ++k) {
            if (b.u8(p + static_cast<size_t>(k)) > 31) {
                return kStatusBadResource;
            }
        }
        info->entries[e] = {code, a, bb};
        p += static_cast<size_t>(1 + n);
    }
    info->entry_count = count;
    return kStatusOk;
}

// Looks for the entry named like info->micro and takes its table number; each entry is a
// zero-ended name followed by one byte. Unlike an ink record, a mode record without a match is an
// error.
int32_t readModeRecord(const ByteView& b, size_t o, size_t end,
                       OMVO_SMB_ID_RC_INFO_STRCT_tag* info) {
    if (o + 5 > end) {
        return kStatusBadResource;
    }
    const int32_t names = b.le16(o + 3);
    if (names > 6) {
        return kStatusBadResource;
    }
    size_t p = o + 5;
    // The length is bounded by the array size, so a name that fills micro without a closing zero
    // is still handled.
    const std::string_view micro(info->micro, strnlen(info->micro, sizeof(info->micro)));
    for (int32_t k = 0; k < names; ++k) {
        std::string_view name;
        if (!readName(b, p, end, &name) || p + name.size() + 2 > end) {
            return kStatusBadResource;
        }
        const int32_t table = b.u8(p + name.size() + 1);
        if (name == micro) {
            if (table >= 6) {
                return kStatusBadResource;
            }
            info->id_table_sel = table;
            return kStatusOk;
        }
        p += name.size() + 2;
    }
    return kStatusBadResource;
}

// Spreads the raw ids over the id tables.
int32_t spreadIds(OMVO_SMB_ID_RC_INFO_STRCT_tag* info) {
    // Loop size of each axis code, and the id-table limit of the counter it drives.
    int32_t size[3];
    bool seen[3] = {false, false, false};
    static constexpr int32_t kLimit[3] = {6, 3, 32}; // codes 0 (table), 1 (channel), 2 (id)
    for (int32_t a = 0; a < 3; ++a) {
        // The three axis codes must be a permutation of 0, 1 and 2. A repeated code would leave
        // one counter at zero and write over the same cells again.
        const int32_t code = info->axis[a];
        if (code < 0 || code > 2 || seen[code]) {
            return kStatusBadResource;
        }
        seen[code] = true;
        // The dimensions are stored in the order id, table, channel, while the codes run table,
        // channel, id, hence the crossed indices. The limits keep the counters within id_table.
        size[a] = code == 0 ? info->dim[1] : code == 1 ? info->dim[2] : info->dim[0];
        if (size[a] > kLimit[code]) {
            return kStatusBadResource;
        }
    }
    // axis[0] runs fastest. With axis {1, 2, 0} and three channels, raw_ids[4] is reached at c0 =
    // 1, c1 = 1, c2 = 0 and lands in id_table[0][1][1]. The caller has checked that the product of
    // the dimensions equals raw_count, so k stays within the raw ids.
    int32_t k = 0;
    int32_t counter[3] = {0, 0, 0}; // by axis code
    for (int32_t c2 = 0; c2 < size[2]; ++c2) {
        for (int32_t c1 = 0; c1 < size[1]; ++c1) {
            for (int32_t c0 = 0; c0 < size[0]; ++c0) {
                counter[info->axis[0]] = c0;
                counter[info->axis[1]] = c1;
                counter[info->axis[2]] = c2;
                info->id_table[counter[0]][counter[2]][counter[1]] = info->raw_ids[k++];
            }
        }
    }
    return kStatusOk;
}

} // namespace

// Walks length-prefixed records and spreads the raw ids only when all of them are read, so
// dimensions and axes may come in any order. The raw ids, their count, the output type, ink set
// and micro name are inputs that must already be in info.
int32_t omvo_read_dsdid_config(const uint8_t* res, size_t len, OMVO_SMB_ID_RC_INFO_STRCT_tag* info,
                               OmvoIdsPerEntry ids) {
    const ByteView b(res, len);
    if (!b.has(0, calibcfg::kV1Records) || std::memcmp(res, OMVO_CONFIG_RC_ID, 4) != 0 ||
        b.le16(calibcfg::kVersion) != 1) {
        return kStatusBadResource;
    }
    const int32_t records = b.le16(calibcfg::kV1RecordNum);
    size_t o = calibcfg::kV1Records;
    bool ended = false;
    for (int32_t r = 0; r < records; ++r) {
        // Kind 255 closes the list, so a record still counted after it is an error. The list may
        // also simply run out without one.
        if (ended || !b.has(o, 3)) {
            return kStatusBadResource;
        }
        const size_t length = b.le16(o);
        if (length < calibcfg::kV1RecordHead || !b.has(o, length)) {
            return kStatusBadResource;
        }
        const size_t end = o + length;
        const int32_t kind = b.u8(o + 2);
        int32_t rc = kStatusOk;
        switch (kind) {
        case 0:
            if (length != 7 || b.u8(o + 3) != 1) {
                return kStatusBadResource;
            }
            info->dim[0] = b.u8(o + 4), info->dim[1] = b.u8(o + 5), info->dim[2] = b.u8(o + 6);
            break;
        case 1:
        case 2: {
            if (length != 6) {
                return kStatusBadResource;
            }
            // Kinds 1 and 2 have the same shape. The axis codes are checked in spreadIds, the
            // channel codes not before newInkIdStep uses them.
            int32_t* to = kind == 1 ? info->axis : info->chan;
            to[0] = b.u8(o + 3), to[1] = b.u8(o + 4), to[2] = b.u8(o + 5);
            break;
        }
        case 3:
            rc = readInkRecord(b, o, end, info, ids);
            break;
        case 4:
            rc = readModeRecord(b, o, end, info);
            break;
        case 255:
            ended = true;
            break;
        default:
            return kStatusBadResource;
        }
        if (rc != kStatusOk) {
            return rc;
        }
        o = end;
    }
    if (info->raw_count != info->dim[0] * info->dim[1] * info->dim[2]) {
        return kStatusBadResource;
    }
    return spreadIds(info);
}

// --- New ink-ID resource and the weight correction -----------------------------------------------------

int32_t omvo_read_new_ink_id_resource(const uint8_t* res, size_t len,
                                      OMVO_INK_CALIB_STRUCT_tag* c) {
    const ByteView b(res, len);
    namespace rr = rateres;
    if (!b.has(0, rr::kEntries) || std::memcmp(res, OMVO_CODE, 8) != 0) {
        return kStatusBadResource;
    }
    c->version = b.le16(rr::kWordA);
    c->value_min = b.le16(rr::kValueMin);
    c->value_max = b.le16(rr::kValueMax);
    c->table_form = b.le16(rr::kWordB);
    c->layout = b.le16(rr::kWordC);
    c->entry_count = b.u8(rr::kCount);
    c->chan_count = b.u8(rr::kSizeNum);
    c->method = b.u8(rr::kForm);
    // The fixed value range 0 to 255 is what lets omvo_calc_coeff use a measured value directly as
    // an index into a 256-entry table. table_form matters only for method 0.
    if (c->version != 1 || c->value_min != 0 || c->value_max != 255 || c->layout != 2 ||
        c->entry_count > 32 || c->chan_count != 3 || (c->method != 0 && c->method != 1) ||
        (c->method == 0 && c->table_form != 1) ||
        !b.has(rr::kEntries, 8 * static_cast<size_t>(c->entry_count))) {
        return kStatusBadResource;
    }
    // Stored codes are unsigned 16-bit words, so -1 in the unused entries cannot equal one of
    // them.
    for (auto& e : c->entry) {
        e.code = -1;
    }
    for (int32_t e = 0; e < c->entry_count; ++e) {
        // An entry is 8 bytes: the code and three offsets, one for each channel, counted from the
        // start of the resource.
        const size_t d = rr::kEntries + 8 * static_cast<size_t>(e);
        OMVO_INK_CALIB_ENTRY_tag& en = c->entry[e];
        en.code = b.le16(d);
        for (int32_t j = 0; j < 3; ++j) {
            const size_t off = b.le16(d + 2 + 2 * static_cast<size_t>(j));
            en.offset[j] = static_cast<int32_t>(off);
            if (c->method == 0) {
                if (!b.has(off, 2 * 256)) {
                    return kStatusBadResource;
                }
                for (int32_t v = 0; v < 256; ++v) {
                    en.table[j][v] = b.le16(off + 2 * static_cast<size_t>(v));
                }
            } else {
                if (!b.has(off, 8)) {
                    return kStatusBadResource;
                }
                // Stored x0, y0, x1, y1; kept as x0, x1, y0, y1.
                en.line[j][0] = b.le16(off);
                en.line[j][2] = b.le16(off + 2);
                en.line[j][1] = b.le16(off + 4);
                en.line[j][3] = b.le16(off + 6);
            }
        }
    }
    return kStatusOk;
}

// Turns three measured values into three coefficients for one ink code, left in c->coeff; the
// first entry with that code wins. A coefficient of 128 leaves the weight unchanged, as
// omvo_calc_total_ink_weight adds 128 and compares with a factor of 256.
int32_t omvo_calc_coeff(OMVO_INK_CALIB_STRUCT_tag* c, const int32_t measured[3], int32_t code) {
    for (int32_t j = 0; j < 3; ++j) {
        if (measured[j] < c->value_min || measured[j] > c->value_max) {
            return kStatusBadResource;
        }
    }
    const OMVO_INK_CALIB_ENTRY_tag* en = nullptr;
    for (int32_t e = 0; e < c->entry_count && en == nullptr; ++e) {
        if (c->entry[e].code == code) {
            en = &c->entry[e];
        }
    }
    if (en == nullptr) {
        return kStatusBadResource;
    }
    for (int32_t j = 0; j < 3; ++j) {
        if (c->method == 0) {
            c->coeff[j] = en->table[j][measured[j]];
            continue;
        }
        const int32_t x0 = en->line[j][0], x1 = en->line[j][1];
        const int32_t y0 = en->line[j][2], y1 = en->line[j][3];
        if (x1 == x0) {
            return kStatusBadResource;
        }
        // Straight line through two points, cut towards zero and held to 0..255. For (0, 100) and
        // (200, 140) a measured 50 gives (40 * 50 + 100 * 200) / 200 = 110. Equal x values are
        // refused above because they would divide by zero.
        const int64_t v = (static_cast<int64_t>(y1 - y0) * (measured[j] - x0) +
                           static_cast<int64_t>(y0) * (x1 - x0)) /
                          (x1 - x0);
        c->coeff[j] = static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255));
    }
    return kStatusOk;
}

// Fills row 0 with each level's reference weight and row 1 with its corrected weight, both scaled
// by 256. With a single dot size of weight 2, count 10 and coefficient 110, these are 256 * 20 =
// 5120 and 238 * 20 = 4760.
int32_t omvo_calc_total_ink_weight(OMVO_SMB_STRUCT_tag w, OMVO_SMB_STRUCT_tag k,
                                   const OMVO_SMB_STRUCT_tag* smb, int32_t (*ink_weight)[512]) {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    for (int32_t i = 0; i < 512; ++i) {
        const OMVO_SMB_STRUCT_tag& l = smb[i];
        const int64_t ref = 256 * (static_cast<int64_t>(w.s) * l.s +
                                   static_cast<int64_t>(w.m) * l.m + static_cast<int64_t>(w.b) * l.b);
        const int64_t cal = (k.s + 128LL) * w.s * l.s + (k.m + 128LL) * w.m * l.m +
                            (k.b + 128LL) * w.b * l.b;
        // The sums are made in 64 bits so that this test happens before they are narrowed to
        // int32_t.
        if (ref < 0 || cal < 0 || ref > kMax || cal > kMax) {
            return kStatusBadResource;
        }
        ink_weight[0][i] = static_cast<int32_t>(ref);
        ink_weight[1][i] = static_cast<int32_t>(cal);
        // The reference row must not fall, because newInkIdStep searches it by halving. The
        // corrected row supplies only targets and needs no order.
        if (i > 0 && ink_weight[0][i] < ink_weight[0][i - 1]) {
            return kStatusBadResource;
        }
    }
    return kStatusOk;
}

// Blends two levels of src so that the result weighs about `target`. A target outside the weights
// of lo and hi takes the nearer end unblended, which covers corrections that ask for more than the
// heaviest level.
int32_t omvo_calc_new_smb(int32_t lo, int32_t hi, const int32_t* ref, int32_t target,
                          const OMVO_SMB_STRUCT_tag* src, OMVO_SMB_STRUCT_tag* out) {
    const int32_t wl = ref[lo];
    const int32_t wh = ref[hi];
    const int32_t d = wh - wl;
    if (d < 0) {
        return kStatusBadResource;
    }
    if (d == 0 || target < wl) {
        *out = src[lo];
        return kStatusOk;
    }
    if (target > wh) {
        *out = src[hi];
        return kStatusOk;
    }
    // The shifts take out the factor of 256. With wl 5120, wh 7680 and target 5888, a is 7, b is 3
    // and span is 10, so counts 10 and 15 blend to 115 / 10 = 11. Both shares are rounded down, so
    // for a target between multiples of 256 they can add up to one less than span.
    const int64_t a = (wh - target) >> 8;
    const int64_t b = (target - wl) >> 8;
    const int64_t span = d >> 8;
    // A span below 256 weight units leaves no scale to blend by: the lower level holds.
    if (span == 0) {
        *out = src[lo];
        return kStatusOk;
    }
    const auto mix = [&](int32_t x, int32_t y) -> int64_t { return (a * x + b * y) / span; };
    const int64_t s = mix(src[lo].s, src[hi].s);
    const int64_t m = mix(src[lo].m, src[hi].m);
    const int64_t bb = mix(src[lo].b, src[hi].b);
    if (s < 0 || m < 0 || bb < 0) {
        return kStatusBadResource;
    }
    *out = {static_cast<int32_t>(s), static_cast<int32_t>(m), static_cast<int32_t>(bb)};
    return kStatusOk;
}

namespace {

// For each ink entry, averages the measured values of its two ids, gets coefficients from them and
// rebuilds the slot's 512 levels. It reads plane 1 and writes plane 0, so a second entry for the
// same slot starts again from the uncorrected levels and does not add to the first correction.
int32_t newInkIdStep(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    OMVO_INK_CALIB_STRUCT_tag& calib = ht->ink_calib;
    int32_t rc = omvo_read_new_ink_id_resource(res, len, &calib);
    if (rc != kStatusOk) {
        return rc;
    }
    OMVO_SMB_ID_RC_INFO_STRCT_tag& info = ht->smb_id_info;
    // A configuration without a matching mode record leaves the selector as it was set before, so
    // its range is tested here too.
    if (info.id_table_sel < 0 || info.id_table_sel >= 6) {
        return kStatusBadResource;
    }
    for (int32_t e = 0; e < info.entry_count; ++e) {
        const OMVO_SMB_ID_ENTRY_tag& en = info.entries[e];
        if (en.code == 255) {
            continue;
        }
        const int32_t* a = info.id_table[info.id_table_sel][en.id_a];
        const int32_t* bb = info.id_table[info.id_table_sel][en.id_b];
        // If two chan codes are equal, one channel stays at -1, which omvo_calc_coeff refuses as
        // below the minimum.
        int32_t measured[3] = {-1, -1, -1};
        for (int32_t j = 0; j < 3; ++j) {
            if (info.chan[j] < 0 || info.chan[j] > 2) {
                return kStatusBadResource;
            }
            // The mean is rounded down: 101 and 104 give 102.
            measured[info.chan[j]] = (a[j] + bb[j]) >> 1;
        }
        rc = omvo_calc_coeff(&calib, measured, en.code);
        if (rc != kStatusOk) {
            return rc;
        }
        ht->weight_coeff = {calib.coeff[0], calib.coeff[1], calib.coeff[2]};
        const int32_t slot = omvo_color_slot(en.code);
        if (slot < 0) {
            return kStatusBadResource;
        }
        const OMVO_SMB_STRUCT_tag w = ht->dot_weight[slot];
        const OMVO_SMB_STRUCT_tag* table = ht->smb512[slot][1];
        // At one bit per dot the b weight takes the coefficient of s. If s or m has a weight, the
        // table must hold no such dots; with both weights zero they add nothing, so the table is
        // not examined.
        if (ht->bit_per_dot == 1) {
            ht->weight_coeff.b = ht->weight_coeff.s;
            if (w.s != 0 || w.m != 0) {
                for (int32_t i = 0; i < 512; ++i) {
                    if (table[i].s != 0 || table[i].m != 0) {
                        return kStatusBadResource;
                    }
                }
            }
        }
        rc = omvo_calc_total_ink_weight(w, ht->weight_coeff, table, ht->ink_weight);
        if (rc != kStatusOk) {
            return rc;
        }
        for (int32_t i = 0; i < 512; ++i) {
            const int32_t target = ht->ink_weight[1][i];
            int32_t lo = 0;
            int32_t hi = 511;
            // Nine halvings bring the span of 511 down to neighbouring levels. Where levels have
            // equal weight, lo ends on the last one not above the target. Targets outside the
            // table stop at an end, and omvo_calc_new_smb settles those.
            for (int32_t n = 0; n < 9; ++n) {
                const int32_t mid = (lo + hi) / 2;
                (target < ht->ink_weight[0][mid] ? hi : lo) = mid;
            }
            rc = omvo_calc_new_smb(lo, hi, ht->ink_weight[0], target, table,
                                   &ht->smb512[slot][0][i]);
            if (rc != kStatusOk) {
                return rc;
            }
        }
        // Replaces the slot's wide table with one made from the corrected levels; it has to happen
        // before finishTables runs.
        expandSlot(ht, slot, 0);
    }
    return kStatusOk;
}

} // namespace

// --- Input stage ----------------------------------------------------------------------------------------

namespace {

// Where each of an input pixel's eight 16-bit channels goes.
constexpr int32_t kPlaneOfChannel[8] = {0, 4, 1, 5, 2, 3, 6, 7};

// Two-pixel input, two cells (four pixels of each row) a step, `pairs` steps from column 0:
// channel ch's words of the cells into planes[ch] (row 0's, then row 1's word of each cell).
// False, nothing done, where the build has no 128-bit integer vectors (x86-64 always has them).
bool directCellPairs(const uint8_t* const* rows, uint32_t* const* planes, int32_t pairs) {
#ifdef HL_OMVO_DIRECT_VECTOR
    const auto load = [](const uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    // Four words of channels c .. c + 3 (cell 0 row 0, cell 0 row 1, cell 1 row 0, cell 1 row
    // 1) turned into each channel's four consecutive words.
    const auto store = [](const __m128i* v, uint32_t* const* to, size_t x) {
        // A 4 by 4 transpose: the first unpacking pairs words of the same channel, the second
        // joins cell 0's pair with cell 1's.
        const __m128i t0 = _mm_unpacklo_epi32(v[0], v[1]), t1 = _mm_unpacklo_epi32(v[2], v[3]);
        const __m128i t2 = _mm_unpackhi_epi32(v[0], v[1]), t3 = _mm_unpackhi_epi32(v[2], v[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to[0] + x), _mm_unpacklo_epi64(t0, t1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to[1] + x), _mm_unpackhi_epi64(t0, t1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to[2] + x), _mm_unpacklo_epi64(t2, t3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to[3] + x), _mm_unpackhi_epi64(t2, t3));
    };
    for (int32_t k = 0; k < pairs; ++k) {
        // One index serves both sides: four pixels of each of the two rows make four words in each
        // plane.
        const size_t x = 4 * size_t(k);
        __m128i low[4], high[4]; // channels 0-3 and 4-7
        for (size_t i = 0; i < 4; ++i) {
            // A pixel is 16 bytes; a word is the cell's left pixel above its right one.
            const uint8_t* left = rows[i & 1] + 16 * (x + 2 * (i >> 1));
            // i & 1 chooses the row and i >> 1 the cell, so i = 3 reads row 1 from pixel x + 2.
            // The loads are unaligned, so the rows need no 16-byte alignment.
            const __m128i a = load(left), b = load(left + 16);
            // The second operand lands in the upper half of each word, so b before a puts the left
            // pixel on top: 0x1234 and 0x5678 become 0x12345678, as in the cell loop of
            // omvo_input_ink_direct.
            low[i] = _mm_unpacklo_epi16(b, a);
            high[i] = _mm_unpackhi_epi16(b, a);
        }
        store(low, planes, x);
        store(high, planes + 4, x);
    }
    return true;
#else
    (void)rows, (void)planes, (void)pairs;
    return false;
#endif
}

} // namespace

// Packs two input lines into the eight ink planes, one 32-bit word a cell and row, with row r of
// the cell at column x stored at plane[x + r]. Blocks only permits the vector path for the front
// of the line.
template <bool Blocks>
int32_t omvo_input_ink_direct(OMVO_HT_STRUCT_tag* ht) {
    if (ht->px_offset != 0 || ht->px_count % 2 != 0 || ht->in_lines != 2 ||
        ht->expand_mask == -1 || ht->input_kind != OMVO_INPUT_DIRECT || ht->in_rows == nullptr ||
        ht->ink_buf.flags == nullptr) {
        return kStatusBadResource;
    }
    // The size is a multiple of four bytes and at least 4: px_end 100 gives (13 & ~3) + 4 = 16.
    // The flag buffer must be that long.
    const size_t flags = ((static_cast<uint32_t>(ht->px_end) / 8 + 1) & ~3u) + 4;
    std::memset(ht->ink_buf.flags, 0xFF, flags);
    int32_t step[9];
    get_input_step(ht->expand_mask, step);
    const auto sample = [](const uint8_t* row, size_t px, int32_t ch) {
        uint16_t v = 0;
        std::memcpy(&v, row + 2 * (8 * px + static_cast<size_t>(ch)), 2);
        return static_cast<uint32_t>(v);
    };
    size_t src = 0;
    int32_t j = 0;
    int32_t x = 0;
    // Two pixels a cell: pairs of cells while a pair's second cell lies on the line, then cell
    // by cell on from the pixel and input step that many cells reach (the row is 2, 2, 2, 2).
    const int32_t pairs =
        Blocks && ht->expand_mask == 0 && ht->px_end > 0 ? (ht->px_end + 1) / 4 : 0;
    uint32_t* planes[8];
    for (int32_t ch = 0; ch < 8; ++ch) {
        planes[ch] = ht->ink_buf.plane[kPlaneOfChannel[ch]];
    }
    // For px_end 10 there are two pairs, covering columns 0 to 7, and the loop below does the cell
    // at column 8. When the vector path is not built in, x, src and j remain 0 and the loop does
    // everything.
    if (pairs > 0 && directCellPairs(ht->in_rows, planes, pairs)) {
        x = 4 * pairs;
        src = size_t(x);
        // The step row repeats after four cells and a pair uses two, so one pair resumes at step 2
        // and two pairs at step 0.
        j = (2 * pairs) % 4;
    }
    for (; x < ht->px_end; x += 2) {
        // With a non-zero expand mask both halves of the word come from the same pixel, which
        // doubles it across the cell.
        const size_t second = ht->expand_mask == 0 ? src + 1 : src;
        for (int32_t ch = 0; ch < 8; ++ch) {
            uint32_t* plane = planes[ch];
            for (int32_t r = 0; r < 2; ++r) {
                const uint8_t* row = ht->in_rows[r];
                plane[x + r] = (sample(row, src, ch) << 16) | sample(row, second, ch);
            }
        }
        // A step of 0 uses the same source pixel again for the next cell; a negative entry is an
        // end mark and must not move src backwards.
        src += static_cast<size_t>(std::max(step[j], 0));
        // Goes back to the first step after the ninth entry or before a negative one.
        j = j + 1 < 9 && step[j + 1] >= 0 ? j + 1 : 0;
    }
    return kStatusOk;
}

// The template body is in this source file, so both forms are instantiated here for callers
// elsewhere to link against.
template int32_t omvo_input_ink_direct<true>(OMVO_HT_STRUCT_tag*);
template int32_t omvo_input_ink_direct<false>(OMVO_HT_STRUCT_tag*);

} // namespace hl::genB
