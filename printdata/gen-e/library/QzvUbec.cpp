/*
 * Turns dot-size tables and dither matrices into block patterns once per job, then halftones bands
 * of ink pixels with them into packed planes. QZVInitUbec must succeed first: it builds one block
 * table per distinct pair of table and matrix and picks a kernel for each ink. QZVDoUbecPrepare
 * then checks a band and fixes pointers, start blocks and random states per ink, and
 * QZVDoUbecPlane runs one ink; QZVDoUbec does both in a row. Each preparation changes the random
 * state in the shared set-up object, so two bands must not be prepared from it at the same time.
 */
#include "gen-e/library/QzvUbec.h"

#include "gen-e/library/QzvCodes.h"

#include "ubec/Ubec.h"

#include <algorithm>

namespace hl::genE {

namespace {

constexpr int32_t kBlockWidth = 4;
constexpr int32_t kBlockHeight = 2;
constexpr int32_t kBlockCells = kBlockWidth * kBlockHeight;
constexpr int32_t kExtraPlanes = 2; // inks 0 and 1 of bit modes 34 and 66

// Both modes write 2-bit planes at four pixels per byte, like bit mode 2, but give inks 0 and 1 a
// second plane.
bool sixLevelMode(int32_t bit_mode) {
    return bit_mode == kBitMode34 || bit_mode == kBitMode66;
}

// Null with the code, for the early returns of the set-up.
UBEC_TOTAL_INFO_STRUCT_TAG* fail(int32_t* error, int32_t code) {
    *error = code;
    return nullptr;
}

// The block tables of one (dot-size table, matrix) pair.
int32_t buildInfo(UBEC_INFO_STRUCT_TAG* info, const SmlTable& table,
                  const DITHER_MATRIX_INFO_STRUCT_TAG& matrix, MemManageBlock* memory) {
    // Number of 32-bit patterns reserved for each block; it depends only on the dot sizes, so all
    // blocks of the info have the same stride. A negative value means the sizes are refused.
    info->capacity = ubec::ubec_block_capacity(table.sizes);
    if (info->capacity < 0) {
        return kQzvBadArgument;
    }
    const int32_t blocks = matrix.blocks_across * matrix.blocks_down;
    int32_t error = kQzvOk;
    // One byte per block and level. Both tables belong to the memory manager, so a failure further
    // down returns without freeing them here.
    info->level_table = static_cast<uint8_t*>(
        QZVMemAlloc(memory, static_cast<uint32_t>(blocks) * kSmbLevels, 1, &error));
    if (info->level_table == nullptr) {
        return error;
    }
    info->patterns = static_cast<uint32_t*>(QZVMemAlloc(
        memory, static_cast<uint32_t>(blocks) * static_cast<uint32_t>(info->capacity) * 4, 1,
        &error));
    if (info->patterns == nullptr) {
        return error;
    }
    ubec::UbecSizeTable sizes{};
    sizes.sizes = table.sizes;
    for (int32_t l = 0; l < kSmbLevels; ++l) {
        std::copy_n(table.rates[l], kSmbSizes, sizes.amount[static_cast<size_t>(l)].begin());
    }
    for (int32_t b = 0; b < blocks; ++b) {
        // Thresholds and ranks are read block by block, eight consecutive cells each, not line by
        // line across the matrix: block 3 starts at cell 24.
        const size_t at = static_cast<size_t>(b) * kBlockCells;
        if (ubec::ubec_build_block(matrix.thresholds + at, matrix.ranks + at, sizes,
                                   info->level_table + static_cast<size_t>(b) * kSmbLevels,
                                   info->patterns + static_cast<size_t>(b) *
                                                        static_cast<size_t>(info->capacity)) !=
            0) {
            return kQzvBadArgument;
        }
    }
    // The geometry is copied because QZVInitUbec deletes the matrix set once the infos are built;
    // nothing in the info may point into it.
    info->blocks_across = matrix.blocks_across;
    info->blocks_down = matrix.blocks_down;
    info->block_width = kBlockWidth;
    info->block_height = kBlockHeight;
    info->shift_h = matrix.shift_h;
    info->shift_v = matrix.shift_v;
    return kQzvOk;
}

// The kernels work in whole 4 x 2 blocks, so the size and the shifts must be multiples of the
// block. A shift_h of 8 or -8 passes, since the remainder is 0 for either sign, while 6 leaves 2
// and is refused.
bool onBlockGrid(const DITHER_MATRIX_INFO_STRUCT_TAG& m) {
    return m.thresholds != nullptr && m.ranks != nullptr && m.block_width == kBlockWidth &&
           m.block_height == kBlockHeight && m.width > 0 && m.height > 0 &&
           m.width % kBlockWidth == 0 && m.height % kBlockHeight == 0 &&
           m.shift_h % kBlockWidth == 0 && m.shift_v % kBlockHeight == 0;
}

// A view on the info's tables, not a copy. shift_h is not part of it; QZVDoUbecPrepare hands that
// to ubec_start_block, so it is already contained in the start block.
ubec::UbecBlockGrid gridOf(const UBEC_INFO_STRUCT_TAG* info) {
    return {info->level_table, info->patterns, info->capacity, info->blocks_across,
            info->blocks_down, info->shift_v};
}

// Common body of the three kernels. It returns 1 only before the halftoning starts, so a failed
// call has written no pixels.
int32_t runKernel(ubec::UbecOutput output, uint8_t* const planes[2], uint8_t* const extra[2],
                  MPS_RAND_STRUCT* rand, const UBEC_INFO_STRUCT_TAG* info, const int32_t* levels,
                  const uint32_t* ink, const uint32_t* edge, int32_t start_block, int32_t span) {
    const uint32_t seed = QZVGetHtStartRand(rand);
    if (planes == nullptr || planes[0] == nullptr || planes[1] == nullptr) {
        return 1;
    }
    ubec::UbecPlane a{planes[0], planes[1]};
    // With a single output plane the second one simply repeats the first; only TwoPlanes needs the
    // extra pointers and refuses null there.
    ubec::UbecPlane b = a;
    if (output == ubec::UbecOutput::TwoPlanes) {
        if (extra == nullptr || extra[0] == nullptr || extra[1] == nullptr) {
            return 1;
        }
        b = {extra[0], extra[1]};
    }
    ubec::ubec_ink_halftone_noisy(output, gridOf(info), span, start_block, ink, edge, levels,
                                  seed, a, b);
    return 0;
}

} // namespace

// The three kernels share one signature so that QZVInitUbec can store any of them in the kernel
// table and QZVDoUbecPlane can call it without knowing the bit mode.
int32_t ubec_halftone_1bit(uint8_t* const planes[2], uint8_t* const extra[2],
                           MPS_RAND_STRUCT* rand, const UBEC_INFO_STRUCT_TAG* info,
                           const int32_t* levels, const uint32_t* ink, const uint32_t* edge,
                           int32_t start_block, int32_t span) {
    return runKernel(ubec::UbecOutput::OneBit, planes, extra, rand, info, levels, ink, edge,
                     start_block, span);
}

int32_t ubec_halftone_2bit(uint8_t* const planes[2], uint8_t* const extra[2],
                           MPS_RAND_STRUCT* rand, const UBEC_INFO_STRUCT_TAG* info,
                           const int32_t* levels, const uint32_t* ink, const uint32_t* edge,
                           int32_t start_block, int32_t span) {
    return runKernel(ubec::UbecOutput::TwoBit, planes, extra, rand, info, levels, ink, edge,
                     start_block, span);
}

// Kernel for inks 0 and 1 of bit modes 34 and 66, and the only one that requires extra to be
// filled.
int32_t ubec_halftone_v6(uint8_t* const planes[2], uint8_t* const extra[2],
                         MPS_RAND_STRUCT* rand, const UBEC_INFO_STRUCT_TAG* info,
                         const int32_t* levels, const uint32_t* ink, const uint32_t* edge,
                         int32_t start_block, int32_t span) {
    return runKernel(ubec::UbecOutput::TwoPlanes, planes, extra, rand, info, levels, ink, edge,
                     start_block, span);
}

UBEC_TOTAL_INFO_STRUCT_TAG* QZVInitUbec(const HtResNo* numbers, int32_t bit_mode,
                                        const SmbTotalInfo* total, int32_t ink_count,
                                        const LutColorCode* codes, MemManageBlock* memory,
                                        ResManageInfo* resources, int32_t* error) {
    // Without a place for the code the only possible answer is null; every later failure returns
    // null and leaves its code in *error.
    if (error == nullptr) {
        return nullptr;
    }
    if (numbers == nullptr || total == nullptr || codes == nullptr || memory == nullptr ||
        resources == nullptr) {
        return fail(error, kQzvBadArgument);
    }
    if (bit_mode != kBitMode1 && bit_mode != kBitMode2 && !sixLevelMode(bit_mode)) {
        return fail(error, kQzvUnsupported);
    }
    if (ink_count < 1 || ink_count > kMaxInks) {
        return fail(error, kQzvBadArgument);
    }
    auto* u = static_cast<UBEC_TOTAL_INFO_STRUCT_TAG*>(
        QZVMemAlloc(memory, sizeof(UBEC_TOTAL_INFO_STRUCT_TAG), 1, error));
    if (u == nullptr) {
        return nullptr;
    }
    u->bit_mode = bit_mode;
    if (const int32_t rc = QZVCheckSmlColor(total, ink_count, codes); rc != kQzvOk) {
        return fail(error, rc);
    }
    // The remainder maps modes 34 and 66 to 2, so they use the same dot-size tables as bit mode 2.
    SML_TABLE_INFO_STRUCT_TAG* sml = QZVSetSmlTable(total, bit_mode % 16, memory, error);
    if (sml == nullptr) {
        return nullptr;
    }
    DITHER_MATRIX_TOTAL_INFO_STRUCT_TAG* set = QZVSetDitherMatrix(
        numbers->matrix, ink_count, ThreshSortMode::Resource, memory, resources, error);
    if (set == nullptr) {
        return nullptr;
    }
    // Offsets are optional. With -1 the values that QZVSetDitherMatrix left in the set are used
    // unchanged.
    if (numbers->offsets != -1) {
        if (const int32_t rc = QZVSetDitherOffsetRes(set, numbers->offsets, ink_count, resources);
            rc != kQzvOk) {
            return fail(error, rc);
        }
    }
    // Must come before buildInfo, which steps through the cells in units of eight. Every matrix of
    // the set is checked, even one that no ink uses.
    for (int32_t m = 0; m < set->matrix_count; ++m) {
        if (!onBlockGrid(set->matrices[m])) {
            return fail(error, kQzvBadUbec);
        }
    }
    // Inks with the same (dot-size table, matrix) pair share one info.
    int32_t tableOf[kUbecInfos], matrixOf[kUbecInfos];
    // Three inks with the pairs (0,0), (1,0) and (0,0) get the infos 0, 1 and 0, and info_count
    // ends at 2. The search relies on info_count being 0 at the start, which has to come from the
    // allocation, as nothing here sets it.
    for (int32_t i = 0; i < ink_count; ++i) {
        const int32_t t = sml->colour_table[i];
        const int32_t m = set->matrix_of_ink[i];
        if (m < 0 || m >= set->matrix_count || t < 0 || t >= sml->table_count) {
            return fail(error, kQzvBadArgument);
        }
        int32_t at = 0;
        while (at < u->info_count && (tableOf[at] != t || matrixOf[at] != m)) {
            ++at;
        }
        if (at == u->info_count) {
            tableOf[at] = t;
            matrixOf[at] = m;
            ++u->info_count;
        }
        u->info_of_ink[i] = at;
    }
    if (u->info_count == 0) {
        return fail(error, kQzvBadArgument);
    }
    // The infos are built only after all inks are assigned, so the costly block tables are
    // computed once per pair and not once per ink.
    for (int32_t k = 0; k < u->info_count; ++k) {
        if (const int32_t rc = buildInfo(&u->infos[k], sml->tables[tableOf[k]],
                                         set->matrices[matrixOf[k]], memory);
            rc != kQzvOk) {
            return fail(error, rc);
        }
    }
    // The offsets belong to the ink and not to the shared info, and they must be saved before the
    // set is deleted.
    std::copy_n(set->offsets, kMaxInks, u->offsets);
    if (const int32_t rc = QZVDeleteDitherMatrix(set, memory); rc != kQzvOk) {
        return fail(error, rc);
    }
    if (const int32_t rc = QZVDeleteSmbTable(sml, memory); rc != kQzvOk) {
        return fail(error, rc);
    }
    // Two inks are needed because the two-plane kernel is given to inks 0 and 1.
    if (sixLevelMode(bit_mode) && ink_count < kExtraPlanes) {
        return fail(error, kQzvUnsupported);
    }
    // Entries are filled only up to ink_count; QZVDoUbecPrepare tests the kernel of each ink of a
    // band for null.
    for (int32_t i = 0; i < ink_count; ++i) {
        u->kernels[i] = bit_mode == kBitMode1                        ? ubec_halftone_1bit
                        : sixLevelMode(bit_mode) && i < kExtraPlanes ? ubec_halftone_v6
                                                                     : ubec_halftone_2bit;
    }
    u->rand = QZVInitRand(memory, error);
    if (u->rand == nullptr) {
        return nullptr;
    }
    *error = kQzvOk;
    return u;
}

int32_t QZVDoUbec(uint8_t** out, UBEC_TOTAL_INFO_STRUCT_TAG* u, MPS_RAND_STRUCT* band_rand,
                  INK_INFO* inks, const int32_t (*levels)[kSmbLevels], int32_t start, int32_t count,
                  int32_t lines, int32_t phase, int32_t line_number, uint32_t plane_bytes) {
    // The band lives on the stack just for this call. If a plane fails, the planes of the inks
    // before it are already written.
    QzvUbecBand band;
    if (const int32_t rc = QZVDoUbecPrepare(&band, out, u, band_rand, inks, levels, start, count,
                                            lines, phase, line_number, plane_bytes);
        rc != kQzvOk) {
        return rc;
    }
    for (int32_t i = 0; i < band.ink_count; ++i) {
        if (const int32_t rc = QZVDoUbecPlane(&band, i); rc != kQzvOk) {
            return rc;
        }
    }
    return kQzvOk;
}

// Fills *band with pointers into u, inks, levels and the output lines, without copying what they
// point to, so all of these must stay valid and unchanged until the last QZVDoUbecPlane for the
// band has returned.
int32_t QZVDoUbecPrepare(QzvUbecBand* band, uint8_t** out, UBEC_TOTAL_INFO_STRUCT_TAG* u,
                         MPS_RAND_STRUCT* band_rand, INK_INFO* inks,
                         const int32_t (*levels)[kSmbLevels], int32_t start, int32_t count,
                         int32_t lines, int32_t phase, int32_t line_number, uint32_t plane_bytes) {
    if (band == nullptr || band_rand == nullptr || inks == nullptr || levels == nullptr ||
        u == nullptr || out == nullptr) {
        return kQzvBadArgument;
    }
    const int32_t ink_count = QZVGetInkNum(inks);
    if (ink_count < 1 || ink_count > kMaxInks) {
        return kQzvBadArgument;
    }
    for (int32_t i = 0; i < ink_count; ++i) {
        if (u->kernels[i] == nullptr) {
            return kQzvBadArgument;
        }
    }
    for (int32_t k = 0; k < u->info_count; ++k) {
        if (u->infos[k].level_table == nullptr || u->infos[k].patterns == nullptr) {
            return kQzvBadArgument;
        }
    }
    const bool oneBit = u->bit_mode == kBitMode1;
    // phase is the number of pixels in the first byte that lie before the band, so it must be
    // below the pixels per byte: 8 for bit mode 1, 4 otherwise. A count of 0 is accepted.
    if (phase < 0 || phase > (oneBit ? 7 : 3) || count < 0) {
        return kQzvBadBand;
    }
    // A missing line is the kernels' missing line pointer.
    if (out[0] == nullptr || (lines == 2 && out[1] == nullptr)) {
        return kQzvBadArgument;
    }
    // Has to precede the ink loop, which draws from u->rand and changes it.
    if (QZVCopyMpsRandStruct(u->rand, band_rand) != 0) {
        return kQzvBadArgument;
    }
    // Plane lists: modes 34 and 66 put the extra planes of inks 0 and 1 after ink 3.
    const bool six = sixLevelMode(u->bit_mode);
    // Planes follow one another in each output line, plane_bytes apart. With four inks in a
    // six-level mode, planes 0 to 3 are the inks and 4 and 5 the extras; a fifth ink moves to
    // plane 6. The extras stay at 4 and 5 even with two inks, so the lines must always have room
    // for them.
    auto planeAt = [&](int32_t p) {
        uint8_t* line0 = out[0] + static_cast<size_t>(p) * plane_bytes;
        // Unless there are exactly two lines, the lower pointer repeats the upper one, because the
        // kernels refuse a null line.
        uint8_t* line1 = lines == 2 ? out[1] + static_cast<size_t>(p) * plane_bytes : line0;
        return ubec::UbecPlane{line0, line1};
    };
    band->ink_count = ink_count;
    band->edge = QZVGetEdgeBuffer(inks);
    band->count = count;
    band->phase = phase;
    band->pixels_per_byte = oneBit ? 8 : 4;
    for (int32_t i = 0; i < ink_count; ++i) {
        QzvUbecInk& ink = band->inks[i];
        ink.kernel = u->kernels[i];
        ink.info = &u->infos[u->info_of_ink[i]];
        ink.levels = levels[i];
        ink.ink = QZVGetInkBuffer(inks, i);
        const HV_STRUCT_TAG offset = u->offsets[i];
        // The kernel begins at the byte boundary, phase pixels left of the band, so the block
        // position must too: start 10 with phase 2 is looked up at column 8 plus the ink's offset.
        // The 64-bit sums cannot overflow on int32 input.
        ink.start_block = ubec::ubec_start_block(gridOf(ink.info), ink.info->shift_h,
                                                 int64_t{start} - phase + offset.h,
                                                 int64_t{line_number} + offset.v);
        ink.planes[0] = planeAt(six && i >= 4 ? i + kExtraPlanes : i);
        ink.plane_count = six && i < kExtraPlanes ? 2 : 1;
        if (ink.plane_count == 2) {
            ink.planes[1] = planeAt(4 + i);
        }
        // The kernels draw their start values from the job's state in ink order.
        ink.rand = *u->rand;
        // The result is dropped on purpose: this repeats the draw the kernel will make from its
        // own copy, so the next ink starts from the following state. Each ink's seed is thereby
        // fixed here and does not depend on the order in which the planes are run.
        QZVGetHtStartRand(u->rand);
    }
    return kQzvOk;
}

// Halftones one ink of a prepared band. The band is only read, so running the same ink again uses
// the same seed.
int32_t QZVDoUbecPlane(const QzvUbecBand* band, int32_t i) {
    if (band == nullptr || i < 0 || i >= band->ink_count) {
        return kQzvBadArgument;
    }
    const QzvUbecInk& ink = band->inks[i];
    ubec::UbecBandEdges saved;
    // Neighbouring pixels can share the first and last byte with the band, and the kernel starts
    // at the byte boundary. With four pixels per byte, phase 3 and count 6, the band covers pixels
    // 3 to 8, so pixels 0 to 2 and 9 to 11 of its three bytes are not its own. The edges must be
    // saved before the kernel runs and merged after it.
    if (!ubec::ubec_save_band_edges(&saved, ink.planes, ink.plane_count, band->count, band->phase,
                                    band->pixels_per_byte)) {
        return kQzvBadArgument;
    }
    uint8_t* const plane[2] = {ink.planes[0].upper, ink.planes[0].lower};
    uint8_t* const extra[2] = {ink.plane_count == 2 ? ink.planes[1].upper : nullptr,
                               ink.plane_count == 2 ? ink.planes[1].lower : nullptr};
    // The kernel advances the state it is given, so it gets a copy and the band keeps the
    // original.
    MPS_RAND_STRUCT rand = ink.rand;
    if (ink.kernel(plane, extra, &rand, ink.info, ink.levels, ink.ink, band->edge,
                   ink.start_block, band->count + band->phase) != 0) {
        return kQzvBadArgument;
    }
    ubec::ubec_merge_band_edges(&saved, ink.planes, ink.plane_count, band->count, band->phase,
                                band->pixels_per_byte);
    return kQzvOk;
}

// Picks a parameter number from the ratio of the two resolutions, the bit mode and the ink count.
// 0 means there is none, as for a ratio other than 1, 2 or 4 either way, or for modes 34 and 66.
// For example, 1200 x 600 is class 2, which gives 8 in bit mode 1, and in bit mode 2 gives 4 for
// four or five inks and 3 otherwise.
ED_PARAM_NO QZVGetEdParaNo(int32_t horizontal, int32_t vertical, int32_t bit_mode,
                           int32_t ink_count) {
    int32_t ratioClass = -1;
    if (horizontal == vertical) {
        ratioClass = 0;
    } else if (horizontal == 2 * vertical) {
        ratioClass = 2;
    } else if (horizontal == 4 * vertical) {
        ratioClass = 3;
    } else if (2 * horizontal == vertical) {
        ratioClass = 1;
    } else if (4 * horizontal == vertical) {
        ratioClass = 4;
    } else {
        return 0;
    }
    const bool fourOrFive = ink_count == 4 || ink_count == 5;
    // Rows: bit modes 1 and 2; columns: the ratio classes.
    static constexpr ED_PARAM_NO kOneBit[5] = {7, 10, 8, 9, 10};
    if (bit_mode == kBitMode1) {
        return kOneBit[ratioClass];
    }
    if (bit_mode == kBitMode2) {
        // The ink count matters only for equal resolutions and for a doubled horizontal one.
        // Classes 1 and 4, where the vertical resolution is higher, share one number.
        const ED_PARAM_NO twoBit[5] = {fourOrFive ? 2 : 1, 6, fourOrFive ? 4 : 3, 5, 6};
        return twoBit[ratioClass];
    }
    return 0;
}

} // namespace hl::genE
