// The handle operations of generation A's monochrome-photo engine: creation with its resource
// plan, the band entry with its checks and per-band table rebuild, page end, lock and release,
// the work memory and the small utilities.
#include "common/MemoryManager.h"
#include "common/Status.h"
#include "engine-b/halftone/DotSizeCalib.h"
#include "gen-a/omvo/OmvoEngineA.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace hl::genA {

using namespace hl::pd;

namespace {

// One pointer shared by every engine of the process. While it is null, OmvoHalftone still runs its
// checks and table rebuild, then answers kStatusBadArgument.
const OmvoKernelsA* g_kernels = nullptr;

std::span<WORK_STRUCT_tag> slots(OMVO_HT_STRUCT_tag* ht) {
    return {ht->work, static_cast<size_t>(kOmvoWorkSlotsA)};
}

// LUT column k holds the ink of table slot kLutColumnSlot[k].
constexpr int32_t kLutColumnSlot[kOmvoMaxPlanes] = {1, 4, 2, 5, 3, 0, 6, 7, 8, 9};

// The brightness-correction colour codes of output type 9 (16 adds 14 and 15).
constexpr int32_t kBrsCodes[kOmvoMaxPlanes] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};

// The dither matrix of a dot mode when the record names none.
constexpr int32_t kDefaultDither[4] = {701, 702, 703, 704};

// The operands here can be negative, where a right shift would round the other way: -300 / 128
// gives -2, while -300 >> 7 gives -3. Replacing the division with a shift would change table
// values wherever a curve or an offset runs downwards.
int32_t trunc_div(int32_t a, int32_t b) {
    return a / b; // C++ division truncates toward zero
}

// Builds the handle from the checked info and the LUT record. The pointer reaches *engine right
// after the allocation, so when a later step fails the caller holds a partly built handle and must
// pass it to OmvoHalftoneDelete.
int32_t halftone_new(const OMVO_HT_INFO_STRUCT_tag& info, const OMVO_LUT_STRUCT_tag& lut,
                     OMVO_HT_STRUCT_tag** engine) {
    void* handle = nullptr;
    int32_t rc = kStatusOk;
    auto* ht = static_cast<OMVO_HT_STRUCT_tag*>(
        HhtLocalAlloc(&handle, &rc, static_cast<int32_t>(sizeof(OMVO_HT_STRUCT_tag)), 1));
    // The allocator can return null while rc still reads kStatusOk, so a generic failure code
    // stands in for it.
    if (ht == nullptr) {
        return rc != kStatusOk ? rc : kStatusAllocFailed;
    }
    *engine = ht;
    // The handle and the empty work slots come before the first step that can fail, because
    // deletion walks the slots and frees self_handle.
    ht->self_handle = handle;
    for (WORK_STRUCT_tag& w : ht->work) {
        init_workstruct(&w);
    }
    ht->ht_info = info;
    ht->lut_curve = lut.tone_lut;
    ht->lut_word0 = lut.curve_word0;
    ht->smb_id_info = lut.ink_calib;
    ht->tone_kind = lut.tone_kind;
    ht->bit_per_dot = info.bit_per_dot;
    ht->max_width = info.width;
    ht->v_size = info.ht_info_last;
    ht->expand_mask = info.expand_mask;
    ht->ht_info_last = 0;
    ht->input_kind = info.input_kind;
    ht->output_type = info.output_type;
    ht->ht_type = info.ht_type;
    ht->plane_num = omvo_get_ink_num(info.output_type);
    ht->dot_mode = omvo_get_mode(info.h_res, info.v_res);
    // The four accepted modes index kDefaultDither further down, so any other resolution ratio has
    // to stop here.
    if (ht->dot_mode == genB::OMVO_D_MODE_OTHER) {
        return kStatusBadResource;
    }
    rc = omvo_set_brs_color_order(ht->brs_codes, info.output_type);
    if (rc != kStatusOk) {
        return rc;
    }
    rc = omvo_lut_1d_allocate_memory(ht);
    if (rc != kStatusOk) {
        return rc;
    }
    // Half 0 keeps the source table unchanged; half 1 is derived from it by omvo_rebuild_smb on
    // each band.
    std::memcpy(ht->lut_1d[0], lut.tone_lut, sizeof(lut.tone_lut));
    for (int32_t p = 0; p < kOmvoMaxPlanes; ++p) {
        for (int32_t l = 0; l < 256; ++l) {
            // Widens an 8-bit level by 16, so 255 becomes 4080.
            ht->remap_in[p][l] = 16 * int32_t(lut.level_table[p][l]);
        }
    }
    // A record value of -1 means that no matrix is named, and the dot mode then picks one of the
    // defaults.
    const int32_t dither = lut.dither_rc == -1 ? kDefaultDither[ht->dot_mode] : lut.dither_rc;
    ht->rc_step = 0;
    int32_t n = 0;
    // The plan is a list of pairs, a step kind and a resource number. This first entry has to
    // match the smb_rc that OmvoHalftoneNew returns through *next, since the caller starts with
    // that resource.
    ht->rc_table[n++] = {2, lut.smb_rc};
    ht->rc_table[n++] = {3, dither};
    if (lut.dither_offset_rc != -1) {
        ht->rc_table[n++] = {4, lut.dither_offset_rc};
    }
    // The two correction steps go in together or not at all, and tone kind 2 leaves them out even
    // when the record names a calibration resource.
    if (lut.tone_kind != 2 && lut.ink_calib_rc > 0) {
        ht->rc_table[n++] = {7, OMVO_DSDID_CONFIG_RCNUM};
        ht->rc_table[n++] = {8, lut.ink_calib_rc};
    }
    // Two to five entries are in use by now; the rest get kind 9 with resource -1, so no entry is
    // left unset.
    for (; n < kOmvoPlanSteps; ++n) {
        ht->rc_table[n] = {9, -1};
    }
    ht->ht_info.out_flag = 0;
    return kStatusOk;
}

} // namespace

// Keeps the pointer and makes no copy, so the table must outlive every band call that uses it.
void OmvoSetKernelsA(const OmvoKernelsA* kernels) {
    g_kernels = kernels;
}

// --- Utilities --------------------------------------------------------------------------------

int32_t omvo_get_ink_num(int32_t o_type) {
    // The -1 for an unknown type is relied on by callers, which test the sign before they use the
    // count as a length.
    return o_type == 9 ? 8 : o_type == 16 ? 10 : -1;
}

// Writes 8 codes for type 9 and 10 for type 16, taken from the start of the same list; entries
// beyond that count stay as they were.
int32_t omvo_set_brs_color_order(int32_t* codes, int32_t o_type) {
    const int32_t n = omvo_get_ink_num(o_type);
    if (codes == nullptr || n < 0) {
        return kStatusBadArgument;
    }
    std::copy_n(kBrsCodes, n, codes);
    return kStatusOk;
}

// Scans 16 entries whatever the ink count, so codes must point to at least 16 readable values. The
// first match wins, and -1 means that the code is absent.
int32_t omvo_get_ink_index(const int32_t* codes, int32_t code) {
    if (codes == nullptr) {
        return -1;
    }
    for (int32_t i = 0; i < 16; ++i) {
        if (codes[i] == code) {
            return i;
        }
    }
    return -1;
}

// Picks the mode from the exact ratio of the two resolutions: 1200 by 600 gives 2x1, 600 by 1200
// gives 1x2, and 1200 by 400 fits none and gives OTHER.
OMVO_MODE_ENUM_tag omvo_get_mode(int32_t h_res, int32_t v_res) {
    if (v_res == h_res) {
        return genB::OMVO_D_MODE1x1;
    }
    if (2 * v_res == h_res) {
        return genB::OMVO_D_MODE2x1;
    }
    if (4 * v_res == h_res) {
        return genB::OMVO_D_MODE4x1;
    }
    if (v_res == 2 * h_res) {
        return genB::OMVO_D_MODE1x2;
    }
    return genB::OMVO_D_MODE_OTHER;
}

// --- Work memory ---------------------------------------------------------------------------------

int32_t omvo_lut_1d_allocate_memory(OMVO_HT_STRUCT_tag* ht) {
    // A filled slot is refused, since a second allocation would overwrite the only record of the
    // first block.
    WORK_STRUCT_tag& slot = ht->work[OMVO_WORK_LUT];
    if (slot.handle != nullptr) {
        return kStatusBadArgument;
    }
    // Each half has room for the largest plane count, so the block size does not depend on
    // plane_num.
    constexpr uint32_t kHalf = 256 * kOmvoMaxPlanes * sizeof(uint16_t);
    const int32_t rc = get_work_mem(&slot, 2 * kHalf, 1);
    if (rc != kStatusOk) {
        return rc;
    }
    ht->lut_1d[0] = static_cast<uint16_t*>(slot.address);
    ht->lut_1d[1] = ht->lut_1d[0] + 256 * kOmvoMaxPlanes;
    return kStatusOk;
}

// Reserves two 16-bit cells beyond the matrix, hence the 4 extra bytes: a 16 by 16 matrix takes
// 516. The import fills those cells with copies of the first two. The limit of 2^28 cells keeps
// the byte count within 32 bits, and the product is tested in 64 bits so that the test itself
// cannot overflow.
int32_t omvo_dither_matrix_allocate_memory(OMVO_HT_STRUCT_tag* ht, int32_t width, int32_t height) {
    WORK_STRUCT_tag& slot = ht->work[OMVO_WORK_DITHER_MASK];
    if (width < 1 || height < 1 || slot.handle != nullptr ||
        int64_t(width) * height > (int64_t(1) << 28)) {
        return kStatusBadArgument;
    }
    const int32_t rc = get_work_mem(&slot, uint32_t(2 * width * height + 4), 1);
    if (rc != kStatusOk) {
        return rc;
    }
    ht->dither_mask = static_cast<int16_t*>(slot.address);
    return kStatusOk;
}

// Allocates the ink lines and the error rows for one line width. Both slots must be empty, so a
// handle takes this call once until its work memory is freed. The limit of 2^24 keeps 80 * stride
// below 2^31, as ebuf_size is a signed 32-bit field.
int32_t omvo_buffer_allocate_memory(OMVO_HT_STRUCT_tag* ht, int32_t width) {
    WORK_STRUCT_tag& ink = ht->work[OMVO_WORK_INK_BUFFER];
    WORK_STRUCT_tag& err = ht->work[OMVO_WORK_ERROR_BUFFER];
    if (width < 0 || width > (1 << 24) || ink.handle != nullptr || err.handle != nullptr) {
        return kStatusBadArgument;
    }
    const uint32_t w = uint32_t(width);
    // The block holds w / 32 + 1 flag words, then ten lines of w + 1 words. For w = 64 that is 12
    // + 2600 = 2612 bytes, the same as 8 + 2560 + 44. The pointers set below assume exactly this
    // split.
    int32_t rc = get_work_mem(&ink, (w / 32) * 4 + 40 * w + 44, 1);
    if (rc != kStatusOk) {
        return rc;
    }
    auto* words = static_cast<uint32_t*>(ink.address);
    ht->ink_buf.flags = reinterpret_cast<uint8_t*>(words);
    uint32_t* line = words + w / 32 + 1;
    for (int32_t p = 0; p < kOmvoMaxPlanes; ++p) {
        ht->ink_buf.plane[p] = line + size_t(p) * (w + 1);
    }
    // Rounds the width down to a multiple of 4 and adds 64, so 100 and 101 both give 164. With the
    // row pointers 30 words in, each row has 30 spare words before the line and at least 31 after
    // it.
    const uint32_t stride = w + 64 - (w + 60) % 4;
    // Twenty rows of 4-byte words, two per plane. If this fails, the ink block stays in its slot
    // and goes when the work memory is freed.
    rc = get_work_mem(&err, 80 * stride, 1);
    if (rc != kStatusOk) {
        return rc;
    }
    ht->ebuf_size = int32_t(80 * stride);
    ht->ebuf = static_cast<int32_t*>(err.address);
    // The two rows of a plane lie next to each other: plane p owns rows 2p and 2p + 1.
    for (int32_t p = 0; p < kOmvoMaxPlanes; ++p) {
        ht->ebuf_row0[p] = ht->ebuf + size_t(2 * p) * stride + 30;
        ht->ebuf_row1[p] = ht->ebuf + size_t(2 * p + 1) * stride + 30;
    }
    return kStatusOk;
}

// --- Page set-up parts ---------------------------------------------------------------------------

void omvo_set_color_adapted_thresh(int32_t dot_mode, int32_t bits, int32_t* thresh) {
    // Dot mode 2x1 has a pair per output depth; the others one pair whatever the depth.
    if (dot_mode == genB::OMVO_D_MODE2x1 && bits != 1 && bits != 2) {
        // The thresholds keep their earlier values in this case.
        return;
    }
    genB::omvo_set_color_adapted_thresh(dot_mode, bits, thresh);
}

void omvo_init_border_info_struct(OMVO_HT_STRUCT_tag* ht) {
    ht->border[genB::OMVO_BORDER_AREA] = {};
    ht->border[genB::OMVO_TRANSITION_AREA] = {};
}

// Sets the three lower bounds to 0 and the three upper ones to OMVO_V_SIZE_MAX, the widest span,
// in both lists.
void omvo_init_v_border_info_struct(OMVO_V_BORDER_INFO_STRUCT_tag* v) {
    const int32_t bounds[6] = {0, 0, 0, OMVO_V_SIZE_MAX, OMVO_V_SIZE_MAX, OMVO_V_SIZE_MAX};
    std::copy_n(bounds, 6, v->v);
    std::copy_n(bounds, 6, v->c);
}

// Completes an engine whose plane count and dot depth are already set, because the thresholds and
// the output type are derived from them. The output type is found by inverting omvo_get_ink_num: 8
// planes give 9, 10 give 16. A different plane count is refused only after the fields above it
// have been overwritten.
int32_t omvo_set_data_from_other_param(OMVO_HT_STRUCT_tag* ht, int32_t h_res, int32_t v_res,
                                       int32_t h_conversion, int32_t v_conversion,
                                       int32_t h_size_max, int32_t ht_type, int32_t input_type) {
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    ht->ht_info.h_res = h_res;
    ht->ht_info.v_res = v_res;
    ht->expand_mask = h_conversion;
    ht->out_flag = v_conversion;
    ht->max_width = h_size_max;
    ht->ht_type = ht_type;
    ht->input_kind = input_type;
    ht->dot_mode = omvo_get_mode(h_res, v_res);
    genA::omvo_set_color_adapted_thresh(ht->dot_mode, ht->bit_per_dot, ht->thresh);
    init_mps_rand(&ht->rand);
    omvo_init_border_info_struct(ht);
    omvo_init_v_border_info_struct(&ht->v_border);
    ht->output_type = ht->plane_num == 8 ? 9 : ht->plane_num == 10 ? 16 : 0;
    if (ht->output_type == 0) {
        return kStatusBadArgument;
    }
    return omvo_set_color_ht_type(ht);
}

// --- Handle operations ---------------------------------------------------------------------------

int32_t OmvoHalftoneNew(const HT_INFO* ht, void* const* luts, const void* /*reserved*/,
                        int32_t* next, OMVO_HT_STRUCT_tag** engine) {
    OMVO_HT_INFO_STRUCT_tag info{};
    if (const int32_t rc = genB::omvo_halftone_new_info(ht, luts, next, engine, &info);
        rc != kStatusOk) {
        return rc;
    }
    if (info.input_kind == 0 || (info.output_type != 9 && info.output_type != 16) ||
        (info.bit_per_dot != 1 && info.bit_per_dot != 2)) {
        return kStatusBadArgument;
    }
    const auto& lut = *static_cast<const OMVO_LUT_STRUCT_tag*>(luts[0]);
    OMVO_HT_STRUCT_tag* made = nullptr;
    const int32_t rc = halftone_new(info, lut, &made);
    if (rc != kStatusOk) {
        // made may still be null here, when the handle allocation itself failed; the delete
        // accepts that.
        OmvoHalftoneDelete(made);
        return rc;
    }
    *engine = made;
    *next = lut.smb_rc;
    return kStatusOk;
}

// Runs one band: stores the arguments in the handle, checks them, rebuilds the tables, stores the
// input rows and calls the kernel for this depth, dot mode and plane count. The arguments are
// stored before the checks, so a refused call still changes the handle, including the line
// numbers.
int32_t OmvoHalftone(OMVO_HT_STRUCT_tag* ht, const uint8_t* const* src, uint8_t* const* dst,
                     uint32_t out_stride, int32_t start_bit, uint32_t run_pixels, uint32_t run_x,
                     uint32_t in_lines, uint32_t line_no, int32_t /*reserved*/,
                     void* /*reserved_ptr*/) {
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    ht->in_rows = src;
    ht->out_rows = dst;
    ht->out_stride = out_stride;
    ht->out_shift = start_bit;
    ht->px_count = run_pixels;
    ht->px_offset = run_x;
    ht->in_lines = in_lines;
    // Must precede the next assignment, which overwrites the previous band's line number.
    ht->prev_line_no = ht->line_no;
    ht->line_no = line_no;
    ht->px_end = int32_t(run_x + run_pixels);
    const int32_t bits = ht->bit_per_dot;
    const int32_t n = ht->plane_num;
    // run_x is compared with max_width first, so the subtraction cannot wrap and the run length is
    // tested without a sum that might. start_bit counts dots within a byte: 0 to 7 at one bit per
    // dot, 0 to 3 at two.
    bool ok = (n == 8 || n == 10) && (ht->ht_type == 1 || ht->ht_type == 3) &&
              genB::AlignedForHorizontalRepeat(ht->expand_mask, run_x, start_bit, bits) &&
              (ht->out_flag == 0 || ht->out_flag == 1) && run_x <= uint32_t(ht->max_width) &&
              run_pixels <= uint32_t(ht->max_width) - run_x && (bits == 1 || bits == 2) &&
              (in_lines == 1 || in_lines == 2) && start_bit >= 0 &&
              start_bit < 8 / std::max(bits, 1);
    // The plane count has to be accepted before algo is read for that many entries. One-bit output
    // takes dot modes up to 1 and algorithms 0 to 2; two-bit output takes modes up to 3 and
    // algorithms 0 and 1.
    if (ok) {
        const int32_t max_mode = bits == 1 ? 1 : 3;
        const int32_t max_algo = bits == 1 ? 2 : 1;
        ok = ht->dot_mode <= max_mode && std::all_of(ht->algo, ht->algo + n, [&](int32_t a) {
                 return a >= 0 && a <= max_algo;
             });
    }
    // The kernels need the mask and the band buffers of a completed set-up.
    ok = ok && ht->dither_mask != nullptr && ht->ebuf != nullptr && ht->ink_buf.flags != nullptr;
    // A second output row is required when two lines come in, and also when out_flag is 1, where a
    // single input line needs two rows.
    ok = ok && src != nullptr && dst != nullptr && src[0] != nullptr && dst[0] != nullptr &&
         (in_lines == 1 || src[1] != nullptr) &&
         ((in_lines == 1 && ht->out_flag == 0) || dst[1] != nullptr) &&
         (ht->dot_mode != genB::OMVO_D_MODE1x2 || ht->ht_type == 3);
    if (!ok) {
        return kStatusBadArgument;
    }
    const int32_t rc = omvo_rebuild_smb(ht);
    if (rc != kStatusOk) {
        return rc;
    }
    genB::omvo_store_band_rows(ht, src, in_lines);
    OmvoKernelA kernel = nullptr;
    if (g_kernels != nullptr) {
        // The last index picks the kernel for 8 planes (0) or 10 planes (1). An empty table entry
        // ends in the same error as a missing table.
        const int32_t members = n == 8 ? 0 : 1;
        kernel = bits == 1 ? g_kernels->one_bit[ht->dot_mode][members]
                           : g_kernels->two_bit[ht->dot_mode][members];
    }
    return kernel != nullptr ? kernel(ht) : kStatusBadArgument;
}

// Derives the band's dot tables in three stages: lut_1d half 0 goes through remap into half 1,
// each half 1 entry is looked up in the 512-level tables to give smb256, and smb256 becomes the
// thresholds for the dot depth. The later stages depend on the earlier ones, so the order is
// fixed.
int32_t omvo_rebuild_smb(OMVO_HT_STRUCT_tag* ht) {
    if (ht->lut_1d[0] == nullptr || ht->lut_1d[1] == nullptr || ht->smb_in_use == nullptr) {
        return kStatusBadArgument;
    }
    const int32_t n = ht->plane_num;
    if (n != 8 && n != 10) {
        return kStatusBadArgument;
    }
    // Resets every row to the identity curve, level j to 256 * j.
    for (auto& row : ht->remap) {
        for (int32_t j = 0; j < 256; ++j) {
            row[j] = j << 8;
        }
    }
    for (int32_t l = 0; l < 256; ++l) {
        for (int32_t k = 0; k < n; ++k) {
            const int32_t* r = ht->remap[kLutColumnSlot[k]];
            const size_t at = size_t(l) * size_t(n) + size_t(k);
            const int32_t e = ht->lut_1d[0][at];
            const int32_t hi = e >> 8;
            // With the identity curve an entry comes back unchanged: 4660 splits into 18 and 52,
            // giving 4608 + 52. High byte 255 has no next point, so its fraction is dropped and
            // 65300 becomes 65280.
            ht->lut_1d[1][at] = uint16_t(
                hi == 255 ? r[255] : r[hi] + trunc_div((r[hi + 1] - r[hi]) * (e & 255), 256));
        }
    }
    for (int32_t l = 0; l < 256; ++l) {
        for (int32_t k = 0; k < n; ++k) {
            const int32_t g = kLutColumnSlot[k];
            const int32_t e = ht->lut_1d[1][size_t(l) * size_t(n) + size_t(k)];
            const int32_t i = e >> 7;
            const OMVO_SMB_STRUCT_tag* t = ht->smb_in_use[g];
            OMVO_SMB_STRUCT_tag& out = ht->smb256[g][1][l];
            // Keeps t[i + 1] inside the table.
            if (i >= kOmvoSmbLevels - 1) {
                out = t[kOmvoSmbLevels - 1];
                continue;
            }
            // Interpolates backwards from the upper level, with f from -128 to -1. Entry 4660
            // gives i = 36 and f = -76; between values 100 and 110 the result is 110 - 5 = 105.
            // Counting forward from the lower level would truncate to 104, so the direction
            // affects the output.
            const int32_t f = (e & 127) - 128;
            out.s = t[i + 1].s + trunc_div(f * (t[i + 1].s - t[i].s), 128);
            out.m = t[i + 1].m + trunc_div(f * (t[i + 1].m - t[i].m), 128);
            out.b = t[i + 1].b + trunc_div(f * (t[i + 1].b - t[i].b), 128);
        }
    }
    if (ht->bit_per_dot == 2) {
        for (int32_t g = 0; g < n; ++g) {
            for (OMVO_SMB_STRUCT_tag& e : ht->smb256[g][1]) {
                // Turns separate amounts into running sums, so {10, 20, 30} becomes {60, 50, 30}.
                // The right side is evaluated in full before e is overwritten.
                e = {e.s + e.m + e.b, e.m + e.b, e.b};
            }
        }
    } else if (ht->bit_per_dot == 1) {
        for (int32_t p = 0; p < n; ++p) {
            const int32_t g = kOmvoPlaneSlot[p];
            const OMVO_SMB_STRUCT_tag* area = ht->smb256[g][1];
            int32_t(&rows)[2][256] = ht->one_bit_thresh[g];
            // Two sizes give two threshold rows, the sum and the medium part. Kinds 1 and 3 use
            // the big value alone and leave row 1 untouched.
            switch (ht->smb_size_kind[g]) {
            case 2:
                for (int32_t l = 0; l < 256; ++l) {
                    rows[0][l] = area[l].s + area[l].m;
                    rows[1][l] = area[l].m;
                }
                break;
            case 1:
            case 3:
                for (int32_t l = 0; l < 256; ++l) {
                    rows[0][l] = area[l].b;
                }
                break;
            default:
                return kStatusBadResource;
            }
        }
    }
    return kStatusOk;
}

// Clears the carried error and restarts the random generator, so the next page does not depend on
// this one. An engine without buffers yet is accepted.
int32_t OmvoHalftonePageEnd(OMVO_HT_STRUCT_tag* ht) {
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    if (ht->ebuf != nullptr) {
        std::memset(ht->ebuf, 0, size_t(ht->ebuf_size));
    }
    init_mps_rand(&ht->rand);
    return kStatusOk;
}

int32_t OmvoHalftoneLock(OMVO_HT_STRUCT_tag* ht) {
    if (ht == nullptr) {
        return kStatusBadArgument;
    }
    return lock_all_work_mem(slots(ht));
}

// Unlike the lock, this and the free below do not test for null, so ht must be valid.
int32_t omvo_unlock_all_work_mem(OMVO_HT_STRUCT_tag* ht) {
    return unlock_all_work_mem(slots(ht));
}

int32_t omvo_free_all_work_mem(OMVO_HT_STRUCT_tag* ht) {
    return free_all_work_mem(slots(ht));
}

int32_t OmvoHalftoneWorkSize(const OMVO_HT_STRUCT_tag* ht) {
    if (ht == nullptr) {
        return 0;
    }
    // Adds the handle structure itself to the memory held by its slots.
    return int32_t(work_mem_size({ht->work, size_t(kOmvoWorkSlotsA)}) + sizeof(OMVO_HT_STRUCT_tag));
}

// Builds a brightness record with one row per plane, each mapping every level to itself. The new
// record is made before the old one is released, so a failure leaves the engine with the record it
// had.
int32_t omvo_gmd_params_to_ht_handle(OMVO_HT_STRUCT_tag* ht, void* param1, void* param2) {
    if (ht == nullptr || ht->plane_num < 1 || ht->plane_num > kOmvoMaxPlanes) {
        return kStatusBadArgument;
    }
    genB::CC2SmbData rows[kOmvoMaxPlanes] = {};
    for (int32_t p = 0; p < ht->plane_num; ++p) {
        rows[p].code = ht->brs_codes[p];
        for (int32_t l = 0; l < genB::kSmbLevels; ++l) {
            rows[p].level_code[l] = uint16_t(l);
        }
    }
    int32_t error = 0, held = 0;
    genB::BrsInfData* brs = genB::BrsInfInitialize(&error, &held, ht->brs_codes, ht->plane_num,
                                                   rows, ht->plane_num, param1, param2);
    if (brs == nullptr) {
        return kStatusBadArgument;
    }
    if (ht->brs != nullptr) { // a second call replaces the record
        genB::BrsInfFree(ht->brs);
    }
    ht->brs = brs;
    return kStatusOk;
}

// Releases everything even when one step fails and returns the first error. The handle goes last
// because the slots and the record pointer live inside it.
int32_t OmvoHalftoneDelete(OMVO_HT_STRUCT_tag* ht) {
    if (ht == nullptr) {
        return kStatusOk;
    }
    int32_t rc = kStatusOk;
    if (ht->brs != nullptr) {
        rc = genB::BrsInfFree(ht->brs) == 0 ? kStatusOk : kStatusFreeFailed;
        ht->brs = nullptr;
    }
    const int32_t freed = omvo_free_all_work_mem(ht);
    rc = rc != kStatusOk ? rc : freed;
    const int32_t self = HhtLocalFree(ht->self_handle);
    return rc != kStatusOk ? rc : self;
}

} // namespace hl::genA
