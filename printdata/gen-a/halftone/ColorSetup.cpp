// The colour engine's creation and its resource steps: the working state, the packed LUTs, the
// error and ink buffers, the dot mode and thresholds (LUT step); the dither matrix and the
// dot-size tables; the dither offsets; and, when the plan is through, each plane's algorithm.
#include "common/MemoryManager.h"
#include "engine-b/halftone/ColorHalftone.h"
#include "gen-a/halftone/ColorHalftone.h"
#include "gen-a/halftone/DitherMask.h"
#include "gen-a/halftone/DotSizeTables.h"
#include "gen-a/halftone/SetupParts.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace hl::genA {

namespace {

using namespace genB; // HT_INFO word names

// Bytes of one packed 64 x 64 x 64 LUT: three words a point, plus 4.
inline constexpr uint32_t kPackedLutBytes = 3145732;
// 64 x 64 x 64 = 262144 points. At three words each they take 3145728 bytes, 4 less than
// kPackedLutBytes.
inline constexpr int32_t kLutPoints = 1 << 18;
// The widest line the buffers are sized for.
inline constexpr int32_t kMaxLineWidth = 1 << 24;

std::span<WORK_STRUCT_tag> slots(HT_STRUCT_tag* ht) {
    return {ht->work, size_t(kHtWorkSlots)};
}

// Releases the object and everything it holds (its first failure, else 0).
int32_t releaseEngine(HT_STRUCT_tag* ht) {
    // The slots are part of the object, so they go first. The object is freed even if a slot
    // fails, and the slot's code then wins.
    const int32_t slots_rc = pd::free_all_work_mem(slots(ht));
    const int32_t own_rc = pd::HhtLocalFree(ht->self_handle);
    return slots_rc != pd::kStatusOk ? slots_rc : own_rc;
}

// Channels the LUT record must have for an output type.
int32_t channelsOf(int32_t o_type) {
    switch (o_type) {
    case 0:
        return 1;
    case 1:
        return 4;
    case 9:
        return 8;
    case 16:
        return 10;
    // Matches no real channel count, so color_rebuild_lut_3d refuses an unknown output type.
    default:
        return -1;
    }
}

inline uint32_t be32(const uint8_t* b) {
    // Byte 0 lands in the top bits whatever the host's byte order: 12 34 56 78 (hex) gives
    // 0x12345678.
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// Sub-type 0 and sub-type 1 algorithms of halftone type 1 by output type (1 ink: plane 3 only).
struct AlgoRow {
    // One output type's choices. Entries from `planes` onwards are zero filler and are not copied
    // out.
    int32_t o_type;
    int32_t planes;
    int32_t sub0[kPlanes];
    int32_t sub1[kPlanes];
};
// The two sub-types differ just for output types 9 and 16, and there in planes 1, 3, 4 and 5.
constexpr AlgoRow kAlgoRows[] = {
    {0, 1, {0}, {0}},
    {1, 4, {0, 0, 1, 1}, {0, 0, 1, 1}},
    {9, 8, {0, 1, 1, 1, 0, 0, 0, 1}, {0, 0, 1, 0, 1, 1, 0, 1}},
    {16, 10, {0, 1, 1, 1, 0, 0, 0, 1, 1, 1}, {0, 0, 1, 0, 1, 1, 0, 1, 1, 1}},
};

const AlgoRow* algoRow(int32_t o_type) {
    for (const AlgoRow& r : kAlgoRows) {
        if (r.o_type == o_type) {
            return &r;
        }
    }
    return nullptr;
}

// The one-bit tables of dot-size kind 5 (two sizes: dither then diffusion).
inline constexpr int32_t kSmbKindTwoSizeOneBit = 5;

// The LUT step: buffers, dot mode, inks, packed LUTs, grid positions, thresholds.
int32_t lutStep(HT_STRUCT_tag* ht) {
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    const HT_INFO& info = ht->ht_info;
    if (ht->lut_num != 1 && ht->lut_num != 2) {
        return pd::kStatusBadResource;
    }
    WORK_STRUCT_tag& lut_slot = ht->work[COLOR_WORK_LUT];
    // Both LUTs share one slot, so two records ask for 2 x 3145732 = 6291464 bytes and are
    // released together.
    if (int32_t rc = pd::get_work_mem(&lut_slot, uint32_t(ht->lut_num) * kPackedLutBytes, 1);
        rc != pd::kStatusOk) {
        return rc;
    }
    st->lut_3d[0] = static_cast<uint32_t*>(lut_slot.address);
    // The second LUT starts 3145732 / 4 = 786433 words in. With one record both pointers name the
    // same table, so code that reads lut_3d[1] needs no special case.
    st->lut_3d[1] = ht->lut_num == 1 ? st->lut_3d[0] : st->lut_3d[0] + kPackedLutBytes / 4;
    if (int32_t rc = set_band_buffers(ht, st->h_size_max); rc != pd::kStatusOk) {
        return rc;
    }
    const int32_t mode = genB::get_mode(info.word[kHtHRes], info.word[kHtVRes]);
    if (mode == genB::D_MODE_NONE) {
        return pd::kStatusBadResource;
    }
    st->dot_mode = mode;
    // Has to come before the packing below, which picks its word layout by ink_num.
    if (get_ink_num(info.word[kHtOutputType], &st->ink_num, st->ink_code) != pd::kStatusOk) {
        return pd::kStatusBadArgument;
    }
    // Leaves the grid as plain bytes in the buffer of lut_3d; pack_lut_points later turns them
    // into words in the same place.
    if (int32_t rc = color_rebuild_lut_3d(ht, 0); rc != pd::kStatusOk) {
        return rc;
    }
    // Copied after the rebuild, so lut[1] takes over whatever the rebuild changed in lut[0].
    if (ht->lut_num == 1) {
        ht->lut[1] = ht->lut[0];
    } else if (int32_t rc = color_rebuild_lut_3d(ht, 1); rc != pd::kStatusOk) {
        return rc;
    }
    // Counts records, not pointers. With one record lut_3d[0] and lut_3d[1] are the same memory,
    // and packing it twice would scramble words that are already packed.
    for (int32_t n = 0; n < ht->lut_num; ++n) {
        if (int32_t rc = pack_lut_points(st->lut_3d[n], st->ink_num); rc != pd::kStatusOk) {
            return rc;
        }
    }
    genB::set_color_pre_tbl_thresh(st->level_to_grid, ht->lut[0].axis_r);
    genB::set_color_adapted_thresh(st->dot_mode, st->output_bit_per_color, st->ed_thresh);
    return pd::kStatusOk;
}

// The dither matrix, the dot-size tables and the border records.
int32_t ditherStep(HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    if (int32_t rc = set_dither_matrix(ht, res, len); rc != pd::kStatusOk) {
        return rc;
    }
    // The dot-size tables are taken from the first LUT record, also when there are two.
    const auto* smb = reinterpret_cast<const SmbTotalInfo*>(ht->lut[0].smb_info);
    if (int32_t rc =
            alt_set_color_smb_tbl(st->smb, st->smb_ratio, st->smb_size_num, smb,
                                  ht->ht_info.word[kHtOutputType], st->output_bit_per_color);
        rc != pd::kStatusOk) {
        return rc;
    }
    copy_smb_org(st);
    st->smb_kind = smb->rc_type;
    // Kind 5 is served by the dither-then-diffusion choice in set_color_ht_algo_type, which exists
    // for halftone type 1 with one-bit dots. Other settings are refused here instead of running
    // with unsuited tables.
    if (st->smb_kind == kSmbKindTwoSizeOneBit &&
        (st->ht_type != 1 || st->output_bit_per_color != 1)) {
        return pd::kStatusBadResource;
    }
    init_border_info_struct(st);
    init_v_border_info_struct(&st->v_border);
    // The bounds just set pass: zone bounds 1 to 5 are 0, 0, V_SIZE_MAX, V_SIZE_MAX, V_SIZE_MAX,
    // which do not fall, and both blending zones are empty. The test matters once the initial
    // bounds are changed.
    if (!v_border_fits(st->v_border)) {
        return pd::kStatusBadResource;
    }
    // Border information is accepted with two-bit dots alone.
    if (ht->ht_info.word[kHtBorderInfo] != 0 && st->output_bit_per_color != 2) {
        return pd::kStatusBadResource;
    }
    return pd::kStatusOk;
}

} // namespace

int32_t pack_lut_points(uint32_t* lut, int32_t inks) {
    // Bytes and words are the same memory, so each case must read a byte before a word is written
    // over it. The buffer has to hold three words a point for 10 inks.
    auto* bytes = reinterpret_cast<uint8_t*>(lut);
    switch (inks) {
    case 1:
        for (int32_t i = kLutPoints - 1; i >= 0; --i) { // backwards: word i covers bytes 4i..
            // The value goes to the top byte, 0x80 becoming 0x80000000. Word 5 overwrites bytes 20
            // to 23 while bytes 0 to 4 are still to be read; going upwards, word 0 would destroy
            // bytes 1 to 3.
            lut[i] = uint32_t(bytes[i]) << 24;
        }
        return pd::kStatusOk;
    case 4:
    case 8:
        // Packed size equals byte size here, 262144 words for 4 inks and 524288 for 8. Each word
        // replaces exactly the four bytes it was read from, so the direction does not matter.
        for (int32_t i = 0; i < kLutPoints * inks / 4; ++i) {
            lut[i] = be32(bytes + 4 * size_t(i));
        }
        return pd::kStatusOk;
    case 10: {
        // Moved up first, so that the three words of a point never overtake the bytes of the
        // points still to be read.
        constexpr size_t kRaise = size_t(kLutPoints) * 2;
        // The ranges overlap, 2621440 bytes moving up by 524288, hence memmove and not memcpy. The
        // shift is the 2 bytes by which a packed point outgrows its 10 source bytes, times the
        // number of points.
        std::memmove(bytes + kRaise, bytes, size_t(kLutPoints) * 10);
        for (size_t i = 0; i < size_t(kLutPoints); ++i) {
            const uint8_t* b = bytes + kRaise + 10 * i;
            // All ten bytes are read before the first store, because source and target meet at the
            // end: the last point is read from bytes 3145718 to 3145727 and written to 3145716 to
            // 3145727.
            const uint32_t w0 = be32(b), w1 = be32(b + 4);
            // The last two inks sit in the top byte and in bits 8 to 15, with zero bytes between
            // and below: 0x12 and 0x34 give 0x12003400.
            const uint32_t w2 = uint32_t(b[8]) << 24 | uint32_t(b[9]) << 8;
            lut[3 * i] = w0;
            lut[3 * i + 1] = w1;
            lut[3 * i + 2] = w2;
        }
        return pd::kStatusOk;
    }
    default:
        return pd::kStatusBadArgument;
    }
}

int32_t set_band_buffers(HT_STRUCT_tag* ht, int32_t width) {
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    // Checked before the sizes are worked out, since a negative width would become a huge unsigned
    // one.
    if (width < 1 || width > kMaxLineWidth) {
        return pd::kStatusBadArgument;
    }
    // Error rows: the line and COLOR_ED_SIDE_MARGIN on each side, rounded down to whole groups
    // of four words, plus four.
    const uint32_t stride = ((uint32_t(width) + 2 * COLOR_ED_SIDE_MARGIN) & ~3u) + 4;
    // One word per 32 columns plus a spare one: width 100 gives 100 / 32 + 1 = 4 words. The ink
    // lines below take a word per two columns plus one, so 51 words.
    const uint32_t edge_words = uint32_t(width) / 32 + 1;
    const uint32_t line_words = uint32_t(width) / 2 + 1;
    WORK_STRUCT_tag& err = ht->work[COLOR_WORK_ERROR_BUFFER];
    WORK_STRUCT_tag& ink = ht->work[COLOR_INK_BUFFER];
    for (WORK_STRUCT_tag* slot : {&err, &ink}) { // a new page geometry replaces the old buffers
        // Null on the first call from the LUT step. RefSetRRhHtData comes here again with buffers
        // in place.
        if (slot->handle != nullptr) {
            if (int32_t rc = pd::free_all_work_mem({slot, 1}); rc != pd::kStatusOk) {
                return rc;
            }
            // Resets the slot's record after the free, so that it no longer describes the released
            // block.
            pd::init_workstruct(slot);
        }
    }
    if (int32_t rc = pd::get_work_mem(&err, uint32_t(ED_COL_N) * stride * 4, 1);
        rc != pd::kStatusOk) {
        return rc;
    }
    // Refine_HalftonePageEnd clears the rows with this address and size, so both must change along
    // with the slot.
    st->err_size = err.size;
    st->err_base = err.address;
    auto* rows = static_cast<int32_t*>(err.address);
    for (int32_t p = 0; p < kPlanes; ++p) {
        // Each plane owns two neighbouring rows, plane 1 having rows 2 and 3. The pointers stand
        // COLOR_ED_SIDE_MARGIN words into the row, so indexes down to minus that margin stay
        // inside it.
        st->err_row_a[p] = rows + size_t(2 * p) * stride + COLOR_ED_SIDE_MARGIN;
        st->err_row_b[p] = rows + size_t(2 * p + 1) * stride + COLOR_ED_SIDE_MARGIN;
    }
    // One block holds the edge flags followed by the ink lines of all planes.
    if (int32_t rc = pd::get_work_mem(&ink, (edge_words + kPlanes * line_words) * 4, 1);
        rc != pd::kStatusOk) {
        return rc;
    }
    st->edge_flags = static_cast<uint32_t*>(ink.address);
    for (int32_t p = 0; p < kPlanes; ++p) {
        // With width 100, plane 0 starts at word 4, plane 1 at word 4 + 51 = 55.
        st->ink_line[p] = st->edge_flags + edge_words + size_t(p) * line_words;
    }
    return pd::kStatusOk;
}

bool v_border_fits(const V_BORDER_INFO_STRUCT_tag& b) {
    const int32_t* A = b.blend;
    const int32_t* B = b.zone;
    // Zone bounds 1 to 5 may be equal but must not fall; bound 0 is not looked at.
    for (int32_t i = 1; i < 5; ++i) {
        if (B[i] > B[i + 1]) {
            return false;
        }
    }
    // A zone a line can fall in blends over bounds that rise.
    return (B[1] >= B[2] || A[2] > A[1]) && (B[3] >= B[4] || A[4] > A[3]);
}

int32_t get_ink_num(int32_t o_type, int32_t* ink_num, int32_t* ink_code) {
    // Codes are collected locally, so an unknown output type leaves the caller's ink_num and
    // ink_code as they were. On success the entries of ink_code past the count keep their old
    // values.
    int32_t codes[kPlanes] = {};
    const int32_t n = ht_out_colors(o_type, codes);
    if (n == 0) {
        return pd::kStatusBadArgument;
    }
    *ink_num = n;
    std::copy(codes, codes + n, ink_code);
    return pd::kStatusOk;
}

int32_t set_color_ht_algo_type(int32_t bits, int32_t o_type, int32_t ht_type, int32_t sub_type,
                               int32_t ink_num, const int32_t* smb_size_num, int32_t smb_kind,
                               int32_t* algo) {
    const AlgoRow* row = algoRow(o_type);
    if (row == nullptr || (ht_type != 1 && ht_type != 3)) {
        return pd::kStatusBadArgument;
    }
    const int32_t* table = sub_type == 1 ? row->sub1 : row->sub0;
    const bool one_ink = row->planes == 1;
    for (int32_t p = 0; p < row->planes; ++p) {
        // A single ink is kept in entry 3, not 0. Halftone type 3 overrides the table with dither
        // for all planes of the type.
        algo[one_ink ? 3 : p] = ht_type == 3 ? HT_ALGO_DITHER : table[p];
    }
    // Runs after the table choice and replaces it. A plane whose table has two sizes gets
    // HT_ALGO_ED_DT, another size count gets HT_ALGO_DITHER.
    if (bits == 1 && smb_kind == kSmbKindTwoSizeOneBit && ht_type == 1) {
        auto pick = [&](int32_t slot) {
            return smb_size_num[slot] == 2 ? HT_ALGO_ED_DT : HT_ALGO_DITHER;
        };
        if (one_ink) {
            // The size count is read from table slot 0, while the algorithm goes to entry 3 as
            // above.
            algo[3] = pick(0);
        } else {
            for (int32_t p = 0; p < std::min(ink_num, kPlanes); ++p) {
                // The dot-size tables have their own order, so the plane number is translated
                // before its size count is read.
                algo[p] = pick(HT_COLOR_ORDER[p]);
            }
        }
    }
    return pd::kStatusOk;
}

int32_t color_rebuild_lut_3d(HT_STRUCT_tag* ht, int32_t index) {
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    LUT_STRUCT& rec = ht->lut[index];
    // Tested before anything is written to the grid, so a record with the wrong number of channels
    // leaves the LUT buffer alone.
    if (rec.outputs != channelsOf(ht->ht_info.word[kHtOutputType])) {
        return pd::kStatusBadResource;
    }
    return genB::rebuild_lut_3d_64(rec, st->grid, reinterpret_cast<uint8_t*>(st->lut_3d[index]), 1);
}

void init_border_info_struct(COLOR_HT_STRUCT_tag* st) {
    std::memset(st->h_border, 0, sizeof st->h_border);
}

void init_v_border_info_struct(V_BORDER_INFO_STRUCT_tag* border) {
    // Zone bounds 1 and 2 become equal, as do 3 and 4, so v_border_fits finds no blending zone
    // there and does not ask for rising blend bounds.
    for (int32_t* half : {border->blend, border->zone}) {
        for (int32_t i = 0; i < 3; ++i) {
            half[i] = 0;
            half[3 + i] = V_SIZE_MAX;
        }
    }
}

int32_t color_halftone_new(const HT_INFO* ht, LUT_STRUCT* const* luts, int32_t* next,
                           HT_STRUCT_tag** engine) {
    if (engine == nullptr) {
        return pd::kStatusBadArgument;
    }
    *engine = nullptr;
    if (ht == nullptr || luts == nullptr || luts[0] == nullptr || next == nullptr) {
        return pd::kStatusBadArgument;
    }
    const int32_t bits = ht->word[kHtBitsPerDot];
    if (bits != 1 && bits != 2) {
        return pd::kStatusBadArgument;
    }
    void* handle = nullptr;
    int32_t err = 0;
    auto* obj =
        static_cast<HT_STRUCT_tag*>(pd::HhtLocalAlloc(&handle, &err, sizeof(HT_STRUCT_tag), 1));
    // The allocator's own code is preferred; kStatusAllocFailed covers a null result that came
    // without one.
    if (obj == nullptr) {
        return err != pd::kStatusOk ? err : pd::kStatusAllocFailed;
    }
    // Stored first, because releaseEngine finds the block to free through it.
    obj->self_handle = handle;
    // Parameters and LUT records are copied by value, so later steps work on the engine's copies,
    // and the rebuild does not alter the caller's records.
    obj->ht_info = *ht;
    obj->lut[0] = *luts[0];
    obj->lut_num = 1;
    if (luts[1] != nullptr) {
        obj->lut[1] = *luts[1];
        obj->lut_num = 2;
    }
    const LUT_STRUCT& lut = obj->lut[0];
    int32_t dither = lut.ubec_ids[kUbecDither];
    // An id of -1 means the record names no matrix; the dot mode of the two resolutions then
    // supplies the default.
    if (dither == -1) {
        dither =
            genB::color_dot_mode_dither_mask(genB::get_mode(ht->word[kHtHRes], ht->word[kHtVRes]));
        if (dither < 0) {
            releaseEngine(obj);
            return pd::kStatusBadResource;
        }
    }
    obj->rc_step = 0;
    int32_t n = 0;
    obj->rc_table[n++] = {HtResourceStep::Lut, lut.ht_id};
    obj->rc_table[n++] = {HtResourceStep::DitherAndDotSize, dither};
    if (lut.ubec_ids[kUbecVinfo] != -1) {
        obj->rc_table[n++] = {HtResourceStep::DitherOffset, lut.ubec_ids[kUbecVinfo]};
    }
    // Fills the rest of the plan. With dither offsets the entries are Lut, DitherAndDotSize,
    // DitherOffset and six End; without them there are seven End.
    for (; n < 9; ++n) {
        obj->rc_table[n] = {HtResourceStep::End, -1};
    }
    for (WORK_STRUCT_tag& slot : slots(obj)) {
        pd::init_workstruct(&slot);
    }
    obj->ht_kind = genB::color_halftone_new_select_halftone_type(bits);
    WORK_STRUCT_tag& state_slot = obj->work[COLOR_WORK_COLOR_HT_STRUCT];
    if (int32_t rc = pd::get_work_mem(&state_slot, sizeof(COLOR_HT_STRUCT_tag), 1);
        rc != pd::kStatusOk) {
        // The object is complete enough to release here: its handle is set and its slots are
        // initialised.
        releaseEngine(obj);
        return rc;
    }
    COLOR_HT_STRUCT_tag* st = static_cast<COLOR_HT_STRUCT_tag*>(state_slot.address);
    obj->color_ht = st;
    st->h_size_max = ht->word[kHtMaxWidth];
    st->v_size = ht->word[kHtToolParam];
    st->h_conversion = ht->word[kHtExpansion];
    st->v_conversion = ht->word[kHtTwoLines];
    st->output_bit_per_color = bits;
    st->input_type = ht->word[kHtInputType];
    st->ht_type = ht->word[kHtMethod];
    st->lut_point_bytes = int32_t(genB::align4_size(uint32_t(lut.outputs)));
    // The record's value 1 turns inline conversion off, any other value leaves it on.
    st->inline_convert = lut.ubec_ids[kUbecTmp] == 1 ? 0 : 1;
    *next = lut.ht_id;
    *engine = obj;
    return pd::kStatusOk;
}

int32_t color_halftone_set_resouce(HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                   int32_t* next) {
    if (ht == nullptr || ht->color_ht == nullptr || next == nullptr) {
        return pd::kStatusBadArgument;
    }
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    if ((st->ht_type != 1 && st->ht_type != 3) ||
        (st->output_bit_per_color != 1 && st->output_bit_per_color != 2)) {
        return pd::kStatusBadArgument;
    }
    // The step below reads entry rc_step + 1, so 7 is the highest start that stays within the nine
    // entries.
    if (ht->rc_step < 0 || ht->rc_step >= 8) {
        return pd::kStatusBadResource;
    }
    int32_t rc = pd::kStatusOk;
    switch (ht->rc_table[ht->rc_step].kind) {
    // This step works from the LUT records copied at creation and does not read res or len.
    case HtResourceStep::Lut:
        rc = lutStep(ht);
        break;
    case HtResourceStep::DitherAndDotSize:
        rc = ditherStep(ht, res, len);
        break;
    case HtResourceStep::DitherOffset:
        rc = set_dither_offset(ht, res, len);
        break;
    default:
        rc = pd::kStatusBadResource;
        break;
    }
    // On failure rc_step and *next stay unchanged, so the plan still stands at the same step.
    if (rc != pd::kStatusOk) {
        return rc;
    }
    *next = ht->rc_table[++ht->rc_step].number;
    // With a two-step plan the first call returns the dither matrix number and the second -1. The
    // algorithms wait until then because they need ink_num from the LUT step and the size counts
    // and kind from the dither step.
    if (*next != -1) {
        return pd::kStatusOk;
    }
    return set_color_ht_algo_type(st->output_bit_per_color, ht->ht_info.word[kHtOutputType],
                                  st->ht_type, ht->ht_info.word[kHtSubMethod], st->ink_num,
                                  st->smb_size_num, st->smb_kind, st->algo);
}

} // namespace hl::genA
