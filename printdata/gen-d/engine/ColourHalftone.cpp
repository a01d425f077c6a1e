/*
 * Builds the halftone object in two stages and keeps everything in one HT_STRUCT_tag, whose work
 * slots own the buffers that the working record st points into. color_halftone_new copies the
 * parameters and LUT records and queues the resource numbers; color_halftone_set_resouce then
 * takes one resource a call in that order, and st->rc_index remembers the position. The dither
 * mask comes first because its step, set_up, fixes the grid and fills the LUT buffers, level
 * tables and dot-size information that the closing UBEC initialisation reads.
 * set_gmd_params_to_ht_handle needs the ink entries stored by that step, so it must follow it.
 */
#include "gen-d/engine/ColourHalftone.h"

#include "common/MemoryManager.h"
#include "common/ByteView.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>

namespace hl::genD {

// The steps are 8, then 9 up to 233, then 6, 5, 4, 4 and 3, so the nodes lie closer together
// towards 255. Any change must keep the values strictly rising from 0 to 255, or usableGrid
// refuses the default grid and set_up fails.
const uint8_t COLOR_GRID[kDefaultGridNum] = {0,   8,   17,  26,  35,  44,  53,  62,  71,  80,  89,
                                             98,  107, 116, 125, 134, 143, 152, 161, 170, 179, 188,
                                             197, 206, 215, 224, 233, 239, 244, 248, 252, 255};

namespace {

// A count of colour codes and the codes. (The planes of an output type, their count and codes in
// plane order, are imaging core B's table genB::OutputType2ColorInfoGV.)
struct InkRow {
    int32_t count;
    // Only the first count entries mean anything. The rest are zero, which is itself a colour
    // code, so loops must stop at count.
    int32_t codes[8];
};

// The colour codes set_smb_info needs an ink entry for, by output type (count 0: refused).
constexpr InkRow kSmbCodes[15] = {
    {1, {0}},
    {4, {0, 1, 2, 3}},
    {0, {}},
    {6, {0, 1, 2, 3, 4, 5}},
    {0, {}},
    {0, {}},
    {0, {}},
    {7, {0, 1, 2, 3, 8, 9, 10}},
    {6, {0, 1, 2, 3, 8, 9}},
    {8, {0, 1, 2, 3, 4, 5, 7, 11}},
    {8, {1, 2, 3, 8, 9, 10, 12, 13}},
    {4, {0, 1, 2, 3}},
    {7, {0, 1, 2, 3, 8, 10, 14}},
    {0, {}}, // 13: no rule
    {8, {1, 2, 3, 8, 10, 12, 13, 14}},
};

// Several codes share a slot (4 and 8 share slot 4; 6, 7 and 10 share slot 6), but within each row
// of kSmbCodes the slots are distinct and run from 0 to count - 1 without a gap. Type 10, for
// example, maps 1, 2, 3, 8, 9, 10, 12, 13 to 1, 2, 3, 4, 5, 6, 0, 7. A new code or row has to keep
// this, since slot_table is handed on as a run starting at slot 0.
constexpr int32_t kSmbSlot[15] = {0, 1, 2, 3, 4, 5, 6, 6, 4, 5, 6, 7, 0, 7, 5};

// Decoded value of a level code x 32 (0..8160) under the LUT's two gains.
uint32_t decode(const LUT_STRUCT& l, uint32_t c) {
    return genB::dbg_gamma_decode_core(uint32_t(l.gamma_a), uint32_t(l.gamma_b), c);
}

// The UBEC record's level-to-linear and linear-to-level tables from the LUT's gains.
int32_t set_linear_tables(const LUT_STRUCT& l, ubec::UBEC_STRUCT_tag* u) {
    if (l.gamma_a < l.gamma_b || l.gamma_b < 1) {
        return kStatusBadResource;
    }
    for (uint32_t i = 0; i < 256; ++i) {
        u->level_to_linear[i] = decode(l, 32 * i);
    }
    // Targets are capped at the decoded value of the highest code, so the search below ends at
    // 8160 at the latest even where 256 * j lies above what the gains can reach.
    const uint32_t top = decode(l, 8160);
    uint32_t s = 0;
    uint32_t base[256];
    for (uint32_t j = 0; j < 256; ++j) {
        const uint32_t target = std::min(256 * j, top);
        // s is carried over from one j to the next. Targets never fall, so every code already
        // passed is still too small, and base[j] is the smallest code whose decoded value reaches
        // the target. Code 0 counts as 0 without being decoded.
        while ((s == 0 ? 0 : decode(l, s)) < target) {
            if (++s > 8160) {
                return kStatusBadResource;
            }
        }
        base[j] = s;
    }
    for (uint32_t j = 0; j < 256; ++j) {
        // Each entry pairs a start code with the distance to the next one, which lets a reader
        // interpolate between entries; the last entry has no successor and gets distance 0.
        u->linear_to_level[j] = {base[j], j < 255 ? base[j + 1] - base[j] : 0};
    }
    return kStatusOk;
}

// A grid of 2..64 levels rising from 0 to 255.
bool usableGrid(const int32_t* levels, int32_t n) {
    if (n < 2 || n > kGridMax || levels[0] != 0 || levels[n - 1] != 255) {
        return false;
    }
    for (int32_t i = 1; i < n; ++i) {
        if (levels[i] <= levels[i - 1]) {
            return false;
        }
    }
    return true;
}

// Step 9 of the set-up: input level -> grid position x 256.
void set_level_to_grid(COLOR_HT_STRUCT_tag* st) {
    const int32_t* a = st->grid;
    int32_t i = 0;
    for (int32_t s = 0; s < 256; ++s) {
        // Moves i to the first node at or above s. It never goes back because s only rises, so one
        // pass over the grid serves all 256 levels.
        while (i < st->grid_num - 1 && a[i] < s) {
            ++i;
        }
        // A level on a node gives exactly 256 * i. Between nodes the distance back from the upper
        // node is scaled by 255: with nodes 0 and 8, level 3 gives 256 - (5 * 255) / 8 = 256 - 159
        // = 97. Scaling by 255 rather than 256 keeps such a level strictly above the lower node's
        // position. a[i - 1] is not read at i = 0, because the grid starts at 0 and level 0
        // matches it.
        st->level_to_grid[s] = a[i] == s
                                   ? uint32_t(256 * i)
                                   : uint32_t(256 * i - ((a[i] - s) * 255) / (a[i] - a[i - 1]));
    }
}

// Step 8 of the set-up for monochrome output: the key channel of the grey diagonal.
int32_t take_grey_diagonal(COLOR_HT_STRUCT_tag* st, int32_t n, const LUT_STRUCT& l) {
    const int32_t key = st->code_to_channel[n][0];
    if (key < 0) {
        return kStatusBadResource;
    }
    const size_t g = size_t(st->grid_num), stride = lut_node_stride(l.outputs);
    for (size_t j = 0; j < g; ++j) {
        // Node (j, j, j) has index j * (g * g + g + 1), which is 1057 * j for 32 levels. The key
        // channel is picked as a single byte, so this works only on nodes still in channel order,
        // before pack_lut_nodes.
        st->lut_1d[n][j] = st->lut_3d[n][((j * g + j) * g + j) * stride + size_t(key)];
    }
    return kStatusOk;
}

// Undoes a partly made object and passes rc through, so that a caller can return the result
// directly. The work memory goes first because its slots are stored inside the object's own block,
// and the handle is copied out before that block is unlocked.
int32_t release_object(HT_STRUCT_tag* ht, int32_t rc) {
    free_all_work_mem(ht->work);
    void* h = ht->own_handle;
    if (MemUnlock(h) == kStatusOk) {
        MemFree(h);
    }
    return rc;
}

// The set-up step with the dither-mask resource.
int32_t set_up(HT_STRUCT_tag* ht, const uint8_t* res, size_t len) {
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    const LUT_STRUCT& l0 = ht->lut[0];
    if (l0.rebuilt != 0) {
        if (l0.rebuilt_grid_count > kGridMax) {
            return kStatusBadResource;
        }
        // level_to_grid is one table for both LUTs, so the second LUT must have been rebuilt on
        // exactly the same levels as the first.
        if (ht->lut_count == 2 &&
            (ht->lut[1].rebuilt == 0 || ht->lut[1].rebuilt_grid_count != l0.rebuilt_grid_count ||
             !std::equal(l0.rebuilt_grid, l0.rebuilt_grid + l0.rebuilt_grid_count,
                         ht->lut[1].rebuilt_grid))) {
            return kStatusBadResource;
        }
        st->grid_num = l0.rebuilt_grid_count;
        std::copy_n(l0.rebuilt_grid, st->grid_num, st->grid);
    } else {
        set_color_rebuild_grid(st->grid, &st->grid_num);
    }
    // The grid indexes the re-sampled LUT and divides in the level table: it must rise from 0
    // to 255.
    if (!usableGrid(st->grid, st->grid_num)) {
        return kStatusBadResource;
    }
    init_halftone_rand(st);
    if (ht->lut_count != 1 && ht->lut_count != 2) {
        return kStatusBadResource;
    }
    const size_t g = size_t(st->grid_num);
    // Eight bytes a node is the widest stride, so the size holds for every channel count;
    // four-channel LUTs fill only half of it. With 32 levels this is 32768 * 8 + 4 = 262148 bytes
    // a LUT.
    const size_t lutBytes = g * g * g * 8 + 4;
    int32_t rc =
        get_work_mem(&ht->work[COLOR_WORK_LUT], uint32_t(lutBytes * size_t(ht->lut_count)), 1);
    if (rc == kStatusOk) {
        rc = get_work_mem(&ht->work[COLOR_WORK_LUT_1D], uint32_t(g * size_t(ht->lut_count)), 1);
    }
    if (rc != kStatusOk) {
        return rc;
    }
    auto* lut3 = static_cast<uint8_t*>(ht->work[COLOR_WORK_LUT].address);
    auto* lut1 = static_cast<uint8_t*>(ht->work[COLOR_WORK_LUT_1D].address);
    // With one LUT this is 0, so both entries of lut_3d and lut_1d point at the same buffer and
    // index 1 can be read whatever the LUT count.
    const int32_t second = ht->lut_count - 1;
    st->lut_3d[0] = lut3;
    st->lut_3d[1] = lut3 + lutBytes * size_t(second);
    st->lut_1d[0] = lut1;
    st->lut_1d[1] = lut1 + g * size_t(second);

    const int64_t W = ht->info.word[pd::kHtMaxWidth];
    // Bounding the width here keeps the byte total below well inside the 32 bits it is cast to.
    if (W < 0 || W > (1 << 24)) {
        return kStatusBadArgument;
    }
    // Both sizes are rounded to multiples of four so that every buffer cut from the block keeps
    // the alignment of its 32-bit words. A width of 100 gives E = (13 & ~3) + 4 = 16 and P = 200 +
    // 4 = 204, in all 16 + 8 * 204 = 1648 bytes.
    const size_t E = size_t(((W / 8) + 1) & ~int64_t{3}) + 4;
    const size_t P = size_t((2 * W) & ~int64_t{3}) + 4;
    rc = get_work_mem(&ht->work[COLOR_INK_BUFFER], uint32_t(E + 8 * P), 1);
    if (rc != kStatusOk) {
        return rc;
    }
    auto* inkBase = static_cast<uint8_t*>(ht->work[COLOR_INK_BUFFER].address);
    st->edge_buf = reinterpret_cast<uint32_t*>(inkBase);
    for (size_t k = 0; k < 8; ++k) {
        st->pix_buf[k] = reinterpret_cast<uint32_t*>(inkBase + E + k * P);
    }
    ubec::ubec_info_initialize(&st->ubec);
    rc = get_ink_num(ht->info.word[pd::kHtOutputType], &st->ink_num, st->ink_code);
    if (rc != kStatusOk) {
        return rc;
    }
    rc = color_rebuild_lut_3d(ht, 0);
    if (rc == kStatusOk && ht->lut_count == 2) {
        rc = color_rebuild_lut_3d(ht, 1);
    } else if (rc == kStatusOk) {
        // Copied only after the re-sampling, so that the second record carries the new grid counts
        // and axes that go with the shared buffer.
        ht->lut[1] = ht->lut[0];
        std::copy_n(st->code_to_channel[0], 15, st->code_to_channel[1]);
    }
    if (rc != kStatusOk) {
        return rc;
    }
    const size_t nodes = g * g * g;
    for (int32_t n = 0; n < ht->lut_count; ++n) {
        if (st->ink_num == 1) {
            rc = take_grey_diagonal(st, n, ht->lut[n]);
            if (rc != kStatusOk) {
                return rc;
            }
        } else {
            // Packing works in place and reorders bytes, so it must run exactly once on each LUT,
            // after the re-sampling. Monochrome output skips it and uses the 1D table instead.
            pack_lut_nodes(st->lut_3d[n], nodes, ht->lut[n].outputs,
                           lut_node_stride(ht->lut[n].outputs));
        }
    }
    set_level_to_grid(st);
    rc = set_linear_tables(l0, &st->ubec);
    if (rc != kStatusOk) {
        return rc;
    }
    rc = ubec::set_ubec_dither_mask(&st->ubec, ht->work, {res, len});
    if (rc != kStatusOk) {
        return rc;
    }
    // Comes after the mask resource because the dot amounts are rescaled to ubec.mask_max.
    return set_smb_info(ht, &st->smb_info);
}

} // namespace

int32_t get_smb_tbl_idx(int32_t code) {
    return code >= 0 && code < 15 ? kSmbSlot[code] : -1;
}

int32_t check_halftone_ht_info(const HT_INFO* ht) {
    const int32_t* w = ht->word;
    const int32_t type = w[pd::kHtOutputType], input = w[pd::kHtInputType];
    const int32_t bits = w[pd::kHtBitsPerDot];
    if (w[pd::kHtMethod] != 1 && w[pd::kHtMethod] != 3) {
        return kStatusBadArgument;
    }
    if ((type == 0 && input != 0) || type == 5 || (type != 0 && input == 0)) {
        return kStatusBadArgument;
    }
    if (bits != 1 && bits != 2 && !(bits == 34 && (type == 0 || type == 11))) {
        return kStatusBadArgument;
    }
    return w[pd::kHtBorderInfo] == 0 ? kStatusOk : kStatusBadArgument;
}

int32_t get_ink_num(int32_t output_type, int32_t* ink_num, int32_t* codes) {
    // The table's rows of types 2, 4, 5 and 6 serve only the colour-order queries.
    if (output_type < 0 || output_type > 14 || output_type == 2 ||
        (output_type >= 4 && output_type <= 6)) {
        return kStatusBadArgument;
    }
    const int32_t* row = genB::OutputType2ColorInfoGV[output_type];
    *ink_num = row[0];
    std::copy_n(row + 1, row[0], codes);
    return kStatusOk;
}

int32_t output_type_colours(uint32_t output_type, int32_t* codes) {
    // The parameter is unsigned, so a negative type passed as int32_t becomes a large value and
    // also ends here with 0 colours.
    if (output_type > 14) {
        return 0;
    }
    const int32_t* row = genB::OutputType2ColorInfoGV[output_type == 11 ? 3 : output_type];
    if (codes != nullptr) {
        std::copy_n(row + 1, row[0], codes);
    }
    return row[0];
}

genB::CodeOneRule code_one_rule(int32_t output_type) {
    switch (output_type) {
    case 3:
    case 4:
    case 6:
    case 9:
        return genB::CodeOneRule::WideTables;
    default:
        return genB::CodeOneRule::Keep;
    }
}

void set_color_rebuild_grid(int32_t* levels, int32_t* count) {
    std::copy_n(COLOR_GRID, kDefaultGridNum, levels);
    *count = kDefaultGridNum;
}

int32_t GetLutRebuildGrid(const uint8_t* res, size_t len, HT_STRUCT_tag* ht) {
    namespace g = grid_layout;
    if (ht == nullptr || ht->color_ht == nullptr) {
        return kStatusBadArgument;
    }
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    // The re-sampled LUT is sized and indexed by the grid it was made on.
    if (st->lut_3d[0] != nullptr) {
        return kStatusBadResource;
    }
    const ByteView v(res, len);
    auto tagged = [&](size_t off, const std::array<uint8_t, 4>& tag) {
        return v.has(off, 4) && std::equal(tag.begin(), tag.end(), v.data() + off);
    };
    if (!tagged(g::kTag, g::kGridTag) || !v.has(0, g::kEntries)) {
        return kStatusBadResource;
    }
    // The smaller of the stated and the real length bounds all offsets below, so neither a short
    // resource nor an overstated size leads past the data.
    const size_t total = std::min<size_t>(v.le32(g::kTotalSize), len);
    const uint32_t count = v.le32(g::kEntryCount);
    if (v.le32(g::kVersion) != g::kVersionOne) {
        return kStatusBadResource;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = g::kEntries + size_t(i) * g::kEntryBytes;
        // The first entry that does not fit ends the search, so a huge entry count costs nothing.
        // Entries start at 16, 24, 32 and so on.
        if (!v.has(at, g::kEntryBytes) || at + g::kEntryBytes > total) {
            break;
        }
        // The info block's tag and count must lie within the total size (itself within len).
        const size_t off = v.le32(at + g::kEntryOffset);
        // off < total is tested first so that the unsigned subtraction cannot wrap. Having
        // kInfoLevels bytes left also keeps total - levels from wrapping further down. For an
        // offset of 40 the tag takes bytes 40 to 43, the count is byte 44 and the levels start at
        // 45.
        const bool inside = off < total && total - off >= g::kInfoLevels;
        if ((v.le32(at + g::kEntryFlags) & g::kFlagGrid) == 0 || !inside ||
            !tagged(off, g::kInfoTag)) {
            continue;
        }
        const size_t levels = off + g::kInfoLevels;
        const int32_t n = v.u8(off + g::kInfoCount);
        int32_t grid[kGridMax] = {};
        if (n > kGridMax || size_t(n) > total - levels) {
            return kStatusBadResource;
        }
        std::copy_n(v.data() + levels, n, grid);
        // The first entry that carries the flag and the tag decides: an unusable grid there
        // refuses the whole resource, and later entries are not tried. Checking the local copy
        // first leaves the grid in the working record untouched on refusal.
        if (!usableGrid(grid, n)) {
            return kStatusBadResource;
        }
        st->grid_num = n;
        std::copy_n(grid, n, st->grid);
        return kStatusOk;
    }
    return kStatusBadResource;
}

size_t lut_node_stride(int32_t channels) {
    return channels == 4 ? 4 : 8;
}

void pack_lut_nodes(uint8_t* nodes, size_t count, int32_t channels, size_t stride) {
    if (channels != 4 && channels != 6 && channels != 8) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = nodes + i * stride;
        // The bytes are copied out first because the words overwrite them. Six channels 10 20 30
        // 40 50 60 (hex) become the words 0x10203040 and 0x60500000; c5 goes above c4, and the two
        // absent channels are zero through this initialiser.
        uint8_t c[8] = {};
        std::copy_n(p, channels, c);
        hl::StoreLE32(p, uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3]);
        if (channels != 4) {
            hl::StoreLE32(p + 4,
                          uint32_t(c[5]) << 24 | uint32_t(c[4]) << 16 | uint32_t(c[6]) << 8 | c[7]);
        }
    }
}

int32_t color_halftone_new(const HT_INFO* info, LUT_STRUCT* const* luts, int32_t* next,
                           HT_STRUCT_tag** out) {
    if (info == nullptr || luts == nullptr || luts[0] == nullptr || next == nullptr ||
        out == nullptr) {
        return kStatusBadArgument;
    }
    *out = nullptr;
    if (const int32_t rc = check_halftone_ht_info(info); rc != kStatusOk) {
        return rc;
    }
    void* h = nullptr;
    int32_t rc = kStatusOk;
    auto* ht = static_cast<HT_STRUCT_tag*>(HhtLocalAlloc(&h, &rc, sizeof(HT_STRUCT_tag), 1));
    if (ht == nullptr) {
        return rc;
    }
    ht->own_handle = h;
    ht->info = *info;
    ht->lut[0] = *luts[0];
    ht->lut_count = 1;
    if (luts[1] != nullptr) {
        ht->lut[1] = *luts[1];
        ht->lut_count = 2;
    }
    ht->created_words[0] = 0;
    ht->created_words[1] = 1;
    const int32_t bits = info->word[pd::kHtBitsPerDot];
    ht->engine_type = bits == 2 || bits == 34 ? kEngineTwoBit : bits == 1 ? kEngineOneBit : 0;
    if (ht->engine_type == 0) {
        return release_object(ht, kStatusBadResource);
    }
    rc = get_work_mem(&ht->work[COLOR_WORK_COLOR_HT_STRUCT], sizeof(COLOR_HT_STRUCT_tag), 1);
    if (rc != kStatusOk) {
        return release_object(ht, rc);
    }
    COLOR_HT_STRUCT_tag* st = static_cast<COLOR_HT_STRUCT_tag*>(ht->work[0].address);
    ht->color_ht = st;
    // Every entry starts as an end mark, so the list is terminated however many resources are
    // filled in afterwards.
    for (RC_ENTRY& e : st->rc_list) {
        e = {RcKind::Empty, -1};
    }
    const int32_t* ids = ht->lut[0].ubec_ids; // dither, extra table, offsets, temporary
    if (ids[0] < 0 || ids[2] < 0) {
        return release_object(ht, kStatusBadResource);
    }
    // The order of this list is the order in which the resources are asked for. The mask has to
    // stay at index 0, because *next below names it and its step prepares what the others build
    // on. With ubec_ids 7, -1, 9 the caller is asked for 7, then 9, then gets -1.
    st->rc_list[0] = {RcKind::DitherMask, ids[0]};
    st->rc_list[1] = {RcKind::DitherOffset, ids[2]};
    if (ids[1] >= 0) {
        st->rc_list[2] = {RcKind::ExtraTable, ids[1]};
    }
    *next = ids[0];
    *out = ht;
    return kStatusOk;
}

int32_t color_halftone_set_resouce(HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                   int32_t* next) {
    if (ht == nullptr || ht->color_ht == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    if (const int32_t rc = check_halftone_ht_info(&ht->info); rc != kStatusOk) {
        return rc;
    }
    if (ht->info.word[pd::kHtOutputType] == 0 && ht->lut_count != 1) {
        return kStatusBadArgument;
    }
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    // The last entry is kept out of reach so that the increment below still lands inside rc_list.
    if (st->rc_index < 0 || st->rc_index >= kRcEntries - 1) {
        return kStatusBadResource;
    }
    int32_t rc = kStatusOk;
    switch (st->rc_list[st->rc_index].rc_kind) {
    case RcKind::DitherMask:
        rc = set_up(ht, res, len);
        break;
    case RcKind::ExtraTable:
        rc = ubec::set_ubec_x_extra_resource(&st->ubec, ht->work, {res, len});
        break;
    case RcKind::DitherOffset:
        rc = ubec::set_ubec_dither_offset(&st->ubec, ht->work, {res, len});
        break;
    case RcKind::RebuildGrid: // never listed
        rc = GetLutRebuildGrid(res, len, ht);
        break;
    default:
        rc = kStatusBadResource;
        break;
    }
    if (rc != kStatusOk) {
        return rc;
    }
    // The position moves only after a step has succeeded, so after a failed step the list still
    // stands at the same resource and *next is unchanged. A call after the end meets an Empty
    // entry and gets kStatusBadResource.
    ++st->rc_index;
    *next = st->rc_list[st->rc_index].rc_id;
    if (*next != -1) {
        return kStatusOk;
    }
    const int32_t* ids = ht->lut[0].ubec_ids;
    // *next is already -1 when these closing steps run, and they can still fail. A caller has to
    // test the returned status and not take -1 alone as success.
    rc = ubec::chk_ubec_resource_set(&st->ubec, {ids[0], ids[1], ids[2]});
    if (rc != kStatusOk) {
        return rc;
    }
    const SMB_INFO_STRUCT_tag& s = st->smb_info;
    return ubec::ubec_x_initialize(
        &st->ubec, ht->work,
        ubec::UbecDotSizeInfo{{s.table, size_t(s.table_num)}, {s.slot_table, size_t(st->ink_num)}});
}

int32_t color_rebuild_lut_3d(HT_STRUCT_tag* ht, int32_t n) {
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    LUT_STRUCT& l = ht->lut[n];
    const int32_t ch = l.outputs;
    // Monochrome output needs just the key channel, so any of the three layouts will do. Seven
    // inks are served by an eight-channel LUT; otherwise the channel count must equal the ink
    // count.
    const bool fits = st->ink_num == 1   ? (ch == 4 || ch == 6 || ch == 8)
                      : st->ink_num == 7 ? ch == 8
                                         : ch == st->ink_num;
    if (!fits) {
        return kStatusBadResource;
    }
    std::fill_n(st->code_to_channel[n], 15, -1);
    for (int32_t j = 0; j < ch; ++j) {
        // The eighth channel gets no entry in code_to_channel and its ink code is not checked.
        if (ch == 8 && j == 7) {
            continue;
        }
        if (l.ink_codes[j] > 14) {
            return kStatusBadResource;
        }
        st->code_to_channel[n][l.ink_codes[j]] = j;
    }
    // The input grid from the LUT's first axis.
    const int32_t G = l.grid_r;
    int32_t axis[kGridMax];
    if (G < 2 || G > kGridMax || l.grid_g != G || l.grid_b != G || l.data == nullptr) {
        return kStatusBadResource;
    }
    std::copy_n(l.axis_r, G, axis);
    if (!usableGrid(axis, G)) {
        return kStatusBadResource;
    }
    genB::INP_COLOR_GRID_STRUCT_tag& in = st->inp_grid;
    int32_t j = 0;
    for (int32_t s = 0; s < 256; ++s) {
        // j stops at G - 2, so axis[j + 1] exists for every level and level 255 falls in the last
        // cell instead of opening a new one.
        while (j + 2 < G && axis[j + 1] <= s) {
            ++j;
        }
        const int32_t span = axis[j + 1] - axis[j];
        in.cell[s] = j;
        // Position within the cell in 128ths, rounded to nearest: in a cell from 0 to 17, level 5
        // gives (8 + 640) / 17 = 38. The full 128 is reached only at level 255, the upper end of
        // the last cell.
        in.fraction[s] = (span / 2 + 128 * (s - axis[j])) / span;
    }
    in.points = G;
    in.channels = ch;
    in.data = l.data;
    const int32_t g = st->grid_num;
    // From here the record describes the output grid. The source axis had to be read into inp_grid
    // before this, as the record's own axes are overwritten; the source nodes stay reachable
    // through in.data.
    l.grid_r = l.grid_g = l.grid_b = g;
    for (int32_t i = 0; i < g; ++i) {
        l.axis_r[i] = l.axis_g[i] = l.axis_b[i] = uint8_t(st->grid[i]);
    }
    // The shared re-sampling fills a 64-level cube; levels past the grid repeat its last one and
    // are dropped, so every kept node is the node of its own three levels.
    int32_t levels[64];
    for (int32_t i = 0; i < 64; ++i) {
        levels[i] = st->grid[std::min(i, g - 1)];
    }
    const size_t full = size_t(64) * 64 * 64 * size_t(ch);
    void* h = nullptr;
    int32_t rc = kStatusOk;
    auto* cube = static_cast<uint8_t*>(HhtLocalAlloc(&h, &rc, int32_t(full), 0));
    if (cube == nullptr) {
        return rc;
    }
    // The extra grey record replaces the grey diagonal of colour output only.
    genB::GRAY16_REC* const grey = l.gray16;
    if (st->ink_num == 1) {
        l.gray16 = nullptr;
    }
    rc = genB::enc_dec_lut_rebuild(cube, &l, &in, levels, 1, genB::ResampleForm::Vector,
                                   ModuleWorkerPool(),
                                   code_one_rule(ht->info.word[pd::kHtOutputType]));
    // Put back before rc is examined, so the record keeps its grey pointer after a failed rebuild
    // too.
    l.gray16 = grey;
    if (rc == kStatusOk) {
        const size_t stride = lut_node_stride(ch);
        uint8_t* dst = st->lut_3d[n];
        for (int32_t x = 0; x < g; ++x) {
            for (int32_t y = 0; y < g; ++y) {
                for (int32_t z = 0; z < g; ++z, dst += stride) {
                    // The source is indexed with 64 nodes an axis and ch bytes a node, the target
                    // is filled densely with g nodes an axis and stride bytes a node. For g = 32
                    // and six channels, node (1, 2, 3) moves from byte 4227 * 6 = 25362 to byte
                    // 1091 * 8 = 8728. Bytes 6 and 7 of such a node are not written here;
                    // pack_lut_nodes clears them.
                    std::memcpy(dst,
                                cube + ((size_t(x) * 64 + size_t(y)) * 64 + size_t(z)) * size_t(ch),
                                size_t(ch));
                }
            }
        }
    }
    // The scratch cube is released on success and failure alike, and an error from the rebuild
    // takes precedence over one from the release.
    const int32_t freed = HhtLocalFree(h);
    return rc != kStatusOk ? rc : freed;
}

int32_t set_smb_info(HT_STRUCT_tag* ht, SMB_INFO_STRUCT_tag* smb) {
    const auto* total = reinterpret_cast<const genB::SmbTotalInfo*>(ht->lut[0].smb_info);
    const int32_t type = ht->info.word[pd::kHtOutputType];
    const int32_t bits = ht->info.word[pd::kHtBitsPerDot];
    if (total->cc_num > genB::kSmbMaxRecords || total->table_num > genB::kSmbMaxTables ||
        total->cc_num < 0 || total->table_num < 0) {
        return kStatusBadArgument;
    }
    if (type < 0 || type > 14 || kSmbCodes[type].count == 0) {
        return kStatusBadResource;
    }
    for (int32_t k = 0; k < kSmbCodes[type].count; ++k) {
        const int32_t code = kSmbCodes[type].codes[k];
        // Each required code must have an entry. Extra entries are accepted here, but they still
        // go through the table and size checks below.
        if (std::none_of(total->cc2smb, total->cc2smb + total->cc_num,
                         [&](const genB::CC2SmbData& e) { return e.code == code; })) {
            return kStatusBadResource;
        }
    }
    smb->table_num = total->table_num;
    smb->ink_num = total->cc_num;
    smb->header = total->rc_type;
    std::fill_n(smb->slot_table, 8, -1);
    for (int32_t i = 0; i < total->cc_num; ++i) {
        const genB::CC2SmbData& e = total->cc2smb[i];
        if (e.table < 0 || e.table >= total->table_num) {
            return kStatusBadArgument;
        }
        const genB::SmbDotRateData& t = total->dot_rate[e.table];
        if (t.max_value != 4080 && t.max_value != 65280 && t.max_value != 65535) {
            return kStatusBadResource;
        }
        // One bit per dot needs tables of one dot size and two bits need three; for 34 the table's
        // own count is taken as it is. Type 11 overrides this by colour code: three sizes for 0
        // and 3, five for 1 and 2, and -1, which refuses any other code.
        int32_t want = bits == 1 ? 1 : bits == 2 ? 3 : t.size_num;
        if (type == 11) {
            want = e.code == 0 || e.code == 3 ? 3 : e.code == 1 || e.code == 2 ? 5 : -1;
        }
        if (t.size_num != want) {
            return kStatusBadResource;
        }
        const int32_t slot = get_smb_tbl_idx(e.code);
        if (slot < 0) {
            return kStatusBadResource;
        }
        // The UBEC record holds eight ink slots; codes past them (the other-colours entry
        // before its completion) are kept as entries only.
        if (slot < 8) {
            smb->slot_table[slot] = e.table;
        }
    }
    const int64_t T = ht->color_ht->ubec.mask_max;
    for (int32_t t = 0; t < total->table_num; ++t) {
        const genB::SmbDotRateData& d = total->dot_rate[t];
        ubec::UbecSizeTable& out = smb->table[t];
        smb->max_value[t] = d.max_value;
        std::copy_n(d.dot_size, 8, smb->dot_size[t]);
        out.sizes = d.size_num;
        const int64_t M = d.max_value;
        for (int32_t level = 0; level < 256; ++level) {
            int64_t sum = 0;
            // Running down from the last size makes amount[k] the sum of the rates of size k and
            // all after it: rates 10, 20, 30 followed by zeros give 60, 50, 30, 0 and so on.
            for (int32_t k = 7; k >= 0; --k) {
                int64_t v = d.rate[level][k];
                if (v < 0) {
                    return kStatusBadResource;
                }
                // Converts a rate from the table's scale to the mask's, rounding to nearest: with
                // M = 4080 and T = 65280, a rate of 100 becomes (2040 + 6528000) / 4080 = 1600. M
                // > 0 guards the division for a table that no ink entry names, since max_value is
                // checked only through the entries.
                if (M != T && M > 0) {
                    v = (M / 2 + T * v) / M;
                }
                sum += v;
                if (sum > std::numeric_limits<uint32_t>::max()) {
                    return kStatusBadResource;
                }
                out.amount[size_t(level)][size_t(k)] = uint32_t(sum);
            }
        }
    }
    std::copy_n(total->cc2smb, total->cc_num, smb->inks);
    return kStatusOk;
}

int32_t init_halftone_rand(COLOR_HT_STRUCT_tag* state) {
    ubec::init_halftone_rand(&state->rand);
    return kStatusOk;
}

int32_t set_gmd_params_to_ht_handle(HT_STRUCT_tag* ht, void* param1, void* param2) {
    if (ht == nullptr || ht->color_ht == nullptr) {
        return kStatusBadArgument;
    }
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    int32_t codes[8] = {};
    for (int32_t i = 0; i < st->ink_num; ++i) {
        const int32_t slot = get_smb_tbl_idx(st->ink_code[i]);
        if (slot < 0 || slot >= 8) {
            return kStatusBadResource;
        }
        // The list is ordered by dot-size slot, not by plane: ink code 8 goes to codes[4] wherever
        // it stands in ink_code. Slots without an ink keep 0.
        codes[slot] = st->ink_code[i];
    }
    int32_t error = kStatusOk, size = 0;
    st->brs_inf = genB::BrsInfInitialize(&error, &size, codes, st->ink_num, st->smb_info.inks,
                                         st->smb_info.ink_num, param1, param2);
    if (st->brs_inf == nullptr) {
        // A missing record is reported as a failure even when the call left error at 0, so success
        // always means that brs_inf is set.
        return error != kStatusOk ? error : kStatusBadArgument;
    }
    return kStatusOk;
}

} // namespace hl::genD
