// The per-pass drawing: after every raster that enters the ring, every pass of the head whose
// rasters are all there is drawn (per plane: extent, vertical move, horizontal position, raster
// header, one masked raster per nozzle, carriage return) and the microweave logic advances. Between
// passes: the head-top search, the automatic bottom, the colour/monochrome switching and the
// extension of an endless page. In the four-colour mode a pass goes out as streams of half the
// head's nozzles each, in the colour codes of the slots' pairs.
#include "rcg/IracJob.h"
#include "rcg/RcgTry.h"

#include <algorithm>
#include <climits>

namespace hl::rcg {

namespace {

bool multipleOf(int32_t n, int32_t cycle) { return cycle <= 0 || n % cycle == 0; }

// The row of a postponed switch back to colour in the first format: far enough above any head
// (the resource bounds heads and gaps to 2^24 lines) that the next switch changes at once.
constexpr int32_t kSwitchBackNow = INT32_MIN / 2;

// The planes the ring and the microweave logic keep: in the four-colour mode its four slots
// (the head rows the page took), else every page plane.
int32_t keptPlanes(const IRAC_JOB& job) {
    return job.icm->four_color != 0 ? kFourColourSlots : job.image.color_count;
}

// The masking routine slot a nozzle state calls for.
int32_t routineFor(const IRAC_JOB& job, const MleScheduleInfo& info, uint8_t state) {
    const RSC_ICM_DATA& icm = *job.icm;
    switch (state) {
    case kNozzleNormal: return 0;
    case kNozzleOverlap: return info.mask_number == info.overlap_number ? 1 : 2;
    case kNozzleMwswPol8: return icm.mwsw != 0 ? 5 : 1;
    case kNozzleMwswPol7: return icm.mwsw != 0 ? 6 : 2;
    default: {
        const bool c = icm.jt_param != 0 ? state == kNozzlePolFirst : info.parity == 0;
        if (icm.mask_kind == 0) {
            return c ? 1 : 2;
        }
        return c ? 3 : 4;
    }
    }
}

// The second format's kernel for nozzle n of kind w: by the kind and the flags of the nozzle's
// mask entry, no mask (the normal table), a masked table (A for the first set, B for the second)
// or a pattern row (the entry's pattern, or its complement for the second set). Every table is
// entered at the pass's phase a - 1. The masked table of a nozzle is the mask value of its index
// in its range, modulo the mask count. `rank` is the colour's nozzle rank (the pattern row).
MaskKernelE kernelForE(IRAC_JOB& job, const MleScheduleInfo& info, int32_t n, uint8_t w,
                       int32_t start, int32_t rank, int32_t read1, int32_t read2) {
    ICM_MASKING_E& m = job.mask_e;
    const RSC_ICM_DATA& icm = *job.icm;
    const RSC_ICM_EXTRA& ex = *job.rsc->extra;
    const int16_t value = info.nozzle_value[n];
    const RSC_ICM_MASKENTRY* entry =
        w != kNozzleNormal && value >= 0 && value < ex.mask_entry_count ? &ex.mask_entries[value] : nullptr;
    const uint16_t flags = entry != nullptr ? entry->flags : 0;
    int32_t set = 0;
    int32_t kernel = 0;
    switch (w) {
    case kNozzlePolFirst:
    case kNozzlePolSecond: {
        const int32_t own = w == kNozzlePolFirst ? 1 : 2;
        if ((flags & 0x0F) != 0) {
            set = own;
            kernel = 2;
        } else if ((flags & 0x10) != 0) {
            set = info.parity == 1 ? 2 : 1;
            kernel = 1;
        } else if ((flags & 0x20) != 0) {
            set = own;
            kernel = 1;
        }
        break;
    }
    case kNozzleOverlap:
        set = info.mask_number == info.overlap_number ? 1 : 2;
        kernel = 1;
        break;
    case kNozzleMwswPol8:
    case kNozzleMwswPol7:
        set = w == kNozzleMwswPol8 ? 1 : 2;
        kernel = (flags & 0x0F) != 0 ? 2 : 1;
        break;
    default: break;
    }
    const size_t phase = static_cast<size_t>(std::max(info.mask_number - 1, 0)) * 256 * m.repeat;
    m.table = m.normal + phase;
    if (kernel == 1 && m.mask_count > 0) {
        const int32_t k = info.nozzle_index[n] % m.mask_count;
        m.table = (set == 1 ? m.table_a : m.table_b) + static_cast<size_t>(k) * m.table_entries + phase;
        return job.kernels_e[1];
    }
    if (kernel == 2 && value < m.pattern_count) {
        const ICM_PASSMASK_PATTERN& pt = m.patterns[value];
        const bool pol = (flags & 0x03) != 0;
        const int32_t blocks = pol ? std::max<int32_t>(entry->count, 1) : std::max(pt.rows, 1);
        size_t at = static_cast<size_t>(info.nozzle_index[n] % blocks) * 64;
        if (pol) {
            const int32_t row = icm.color_shift_len < 2 ? 0 : std::min(rank, icm.color_shift_len - 1);
            at += static_cast<size_t>(std::max(row, 0)) * pt.row_size;
        }
        const uint8_t* rows = set == 1 ? pt.a : pt.b;
        if (rows == nullptr) {
            return job.kernels_e[0];
        }
        m.pattern1 = rows + at;
        const int32_t read = (flags & 0x8000) != 0 ? (set == 1 ? read1 : read2) : 0;
        m.phase1 = (read + start / m.repeat) % 64;
        return job.kernels_e[2];
    }
    return job.kernels_e[0];
}

// One colour's raster block of a pass in the second format: its nozzle share [from, to), the
// head rows it prints with, the raster's ring bytes and header, and the masking choices.
struct RasterBlockE {
    int32_t slot;
    const MleScheduleInfo* info;
    int32_t N, P, from, to, rows;
    int32_t start, width, hpos, bytes;
    bool compress;
    int32_t rank, read1, read2;
};

// How a code of the special pair thins the nozzle's dots by the special row's mask.
enum class SpecialShare { None, Code, Row };

// The kernel of nozzle n for one code of the special pair, from the nozzle's own choice `k`
// (made by kernelForE) and the special row's mask for the nozzle. The special row takes the dots
// of its mask, the special code the rest (the complement), so the pair prints each of the
// nozzle's dots once. The special row's mask: its mask entry's pattern row (flags bits 2 or 3)
// or the low byte of its list value (else) at the nozzle's place in its rotation, (u - first)
// mod count for nozzle u in row units; outside the phase's first to last nozzle the special row
// prints nothing and the special code prints all. A constant byte makes a normal or masked table
// the constant-byte kernel, a pattern the one-pattern kernel; on a nozzle that already has a
// pattern row either becomes the second pattern of the two-pattern kernel. Null: a blank raster.
MaskKernelE specialKernelE(IRAC_JOB& job, const RasterBlockE& b, int32_t n, MaskKernelE k, SpecialShare part) {
    ICM_MASKING_E& m = job.mask_e;
    const RSC_ICM_EXTRA& ex = *job.rsc->extra;
    const ICM_SPECIALROW& sp = *job.special;
    const int32_t q = ((b.info->overlap_number - 1) % sp.size + sp.size) % sp.size;
    const int32_t u = n / b.rows;
    if (u < sp.first[q] || u > sp.last[q]) {
        return part == SpecialShare::Row ? nullptr : k;
    }
    const bool complement = part == SpecialShare::Code;
    const bool nozzlePattern = k == job.kernels_e[2];
    const int32_t j = u - sp.first[q];
    const RSC_ICM_MASKENTRY* entry = ex.special_entry >= 0 && ex.special_entry < ex.mask_entry_count
                                         ? &ex.mask_entries[ex.special_entry]
                                         : nullptr;
    const uint16_t flags = entry != nullptr ? entry->flags : 0;
    if ((flags & 0x0C) != 0 && ex.special_entry < m.pattern_count) {
        const ICM_PASSMASK_PATTERN& pt = m.patterns[ex.special_entry];
        const uint8_t* rows = complement ? pt.b : pt.a;
        if (rows != nullptr && pt.rows > 0) {
            const uint8_t* at = rows + static_cast<size_t>(j % pt.rows) * 64;
            const int32_t phase = (b.start / m.repeat) % 64;
            if (nozzlePattern) {
                m.pattern2 = at;
                m.phase2 = phase;
                return job.kernels_e[5];
            }
            m.pattern1 = at;
            m.phase1 = phase;
            return job.kernels_e[4];
        }
    }
    uint8_t c = 0xFF;
    if (entry != nullptr && entry->patterns != nullptr && sp.count > 0) {
        c = static_cast<uint8_t>(entry->patterns[j % sp.count] & 0xFF);
    }
    if (complement) {
        c = static_cast<uint8_t>(~c);
    }
    if (nozzlePattern) {
        std::fill_n(job.special_mask_row, 64, c);
        m.pattern2 = job.special_mask_row;
        m.phase2 = 0;
        return job.kernels_e[5];
    }
    m.constant = c;
    return job.kernels_e[3];
}

// One raster header of `code` over the nozzles first, first + step, ... of the block: each
// printing nozzle inside the share with ring data masked by its kernel (and, for a code of the
// special pair, the special row's mask), every other nozzle the blank raster; then a carriage
// return.
RcgCode outputCodeE(IRAC_JOB& job, const RasterBlockE& b, int32_t code, int32_t first, int32_t step,
                    SpecialShare part) {
    const MleScheduleInfo& info = *b.info;
    RCG_TRY(MRC_SendHPos(job.mrc, b.hpos));
    RCG_TRY(MRC_SendRasterImage_head(job.mrc, code, b.bytes, (b.N - first + step - 1) / step, b.compress,
                                     job.blank_raster));
    for (int32_t n = first; n < b.N; n += step) {
        const uint8_t state = n >= b.from && n < b.to ? info.nozzle_state[n] : uint8_t{0};
        const uint8_t* data =
            state != 0 ? RBM_GetRasterdata(job.rbm, info.head_position + n * b.P, b.slot) : nullptr;
        MaskKernelE k = nullptr;
        if (data != nullptr) {
            k = kernelForE(job, info, n, state, b.start, b.rank, b.read1, b.read2);
            if (part != SpecialShare::None) {
                k = specialKernelE(job, b, n, k, part);
            }
        }
        if (k != nullptr) {
            k(data + b.start, b.width, job.mask_e, job.work_buffer);
            RCG_TRY(MRC_SendRasterImage_data(job.mrc, job.work_buffer, false));
        } else {
            RCG_TRY(MRC_SendRasterImage_data(job.mrc, job.blank_raster, true));
        }
    }
    return MRC_SendCR(job.mrc);
}

// The second format's raster output of one colour in the colour states: for each head row r of
// the colour (nozzles r, r + rows, ...) the codes of its places in the colour-row table, 255
// skipped. A row's places are one code, two when the code is the special code and the special
// row's code follows it, and for the row-colour record's colour the record's codes (the special
// row's code in the second place when the first is the special code). A row whose first code is
// the special code prints its dots once between that code and the next (specialKernelE); any
// other code prints all of them.
RcgCode outputColourRowsE(IRAC_JOB& job, const RasterBlockE& b) {
    const RSC_ICM_EXTRA& ex = *job.rsc->extra;
    const int32_t stride = job.colour_row_stride;
    const uint8_t* row = job.colour_rows + static_cast<size_t>(b.slot) * stride;
    const bool rowColour = job.special_index != nullptr && *job.special_index == b.slot;
    const bool special = job.special != nullptr;
    int32_t p = 0;
    for (int32_t r = 0; r < b.rows && p < stride; ++r) {
        int32_t places = 1;
        if (rowColour) {
            places = stride / b.rows;
            p = r * places;
        } else if (special && row[p] == ex.special_code && p + 1 < stride) {
            places = 2;
        }
        for (int32_t k = p; k < p + places; ++k) {
            if (row[k] == 255) {
                continue;
            }
            if (special && k == p && row[k] == ex.special_code && places > 1) {
                RCG_TRY(outputCodeE(job, b, row[k], r, b.rows, SpecialShare::Code));
                RCG_TRY(outputCodeE(job, b, row[k + 1], r, b.rows, SpecialShare::Row));
                ++k;
                continue;
            }
            RCG_TRY(outputCodeE(job, b, row[k], r, b.rows, SpecialShare::None));
        }
        p += places;
    }
    return RcgCode::Ok;
}

// 1 when run-length coding would make the plane's rasters of this pass larger than raw. The
// count stops as soon as the rasters left could not make it larger even if each coded to the
// most any raster of the width can.
bool codedLarger(IRAC_JOB& job, int32_t slot, int32_t N, int32_t P, const MleScheduleInfo& info,
                 int32_t start, int32_t width) {
    const int64_t raw = int64_t{width} * N;
    const int64_t most = MRC_RunLengthEncodingBound(job.mrc, width);
    int64_t sum = 0;
    int32_t blank = -1;
    for (int32_t n = 0; n < N; ++n) {
        if (sum + (N - n) * most <= raw) {
            return false;
        }
        const uint8_t* data = info.nozzle_state[n] != 0
                                  ? RBM_GetRasterdata(job.rbm, info.head_position + n * P, slot)
                                  : nullptr;
        if (data != nullptr) {
            sum += MRC_ClacRunLengthEncodingSize(job.mrc, data + start, width);
        } else {
            if (blank < 0) {
                blank = MRC_ClacRunLengthEncodingSize(job.mrc, job.blank_raster, width);
            }
            sum += blank;
        }
        if (sum > raw) {
            return true;
        }
    }
    return false;
}

// The weighted dot count of dot column x of plane i in this pass (the frequency record's weights
// for the dot values 1, 2 and 3): for each of the plane's row positions whose column x - position
// lies within [lo, hi), the dots of that head row (every w-th nozzle from the row's first).
int32_t frequencyDotCount(const IRAC_JOB& job, int32_t i, int32_t x, int32_t lo, int32_t hi,
                          const MleScheduleInfo& info, int32_t N, int32_t P, int32_t w) {
    const RSC_ICM_EXTRA& ex = *job.rsc->extra;
    const int32_t R = ex.frequency_rows;
    const int32_t* positions = ex.frequency_positions + static_cast<size_t>(job.freq_index[i]) * R;
    int32_t histogram[4] = {0, 0, 0, 0};
    for (int32_t j = 0; j < R; ++j) {
        const int32_t column = x - positions[j];
        if (column < lo || column >= hi) {
            continue;
        }
        const int32_t first = (j % w) * P;
        RBM_CountFrequencyDotCount(job.rbm, histogram, column, info.head_position + first, w * P,
                                   first, 0, N * P, job.icm->bits_per_dot, i);
    }
    return histogram[1] * ex.weights[0] + histogram[2] * ex.weights[1] +
           histogram[3] * ex.weights[2];
}

// The number of sub-passes of this pass: the frequency record's pass count when some tested
// plane has a dense stretch, else 1. Across a plane's data (widened by its low and high row
// positions) a column counting at least the high count starts or extends a dense run, one
// between the low and the high count before any run marks a medium start, one at most the low
// count shortens the run by one. A run longer than the record's high run splits the pass when a
// medium start lies within the gap limit before the run or one of the next gap-limit columns
// counts more than the low count.
int32_t frequencySubPasses(IRAC_JOB& job, int32_t w, bool monoRows) {
    const RSC_ICM_EXTRA& ex = *job.rsc->extra;
    if (ex.frequency == 0 || (w == 1 && ex.row_colour == 0) || ex.pass_count <= 1) {
        return 1;
    }
    const int32_t k = 8 / job.icm->bits_per_dot;
    const int32_t line = job.js.line_bytes;
    for (int32_t i = 0; i < job.image.color_count; ++i) {
        if (job.freq_index[i] < 0 || (monoRows && i != job.mono_plane)) {
            continue;
        }
        const int32_t row = monoRows ? MLE_GetCurrentIndex(job.mle) : i;
        MleScheduleInfo* info = nullptr;
        int32_t N = 0;
        int32_t P = 0;
        if (MLE_GetScheduleInfo(job.mle, row, &info, &N, &P) != RcgCode::Ok) {
            return 1;
        }
        int32_t left = line;
        int32_t right = line;
        ICM_Check_BlankData(job.rbm, *info, i, 0, 1, N, P, &left, &right);
        if (left == line) {
            continue;
        }
        const int32_t lo = left * k;
        const int32_t hi = (line - right) * k;
        const int32_t from = std::max(lo + job.freq_low[i], 0);
        const int32_t to = std::min(hi + job.freq_high[i], line * k);
        auto count = [&](int32_t x) {
            return frequencyDotCount(job, i, x, lo, hi, *info, N, P, w);
        };
        int32_t run = 0;
        int32_t runStart = -1;
        int32_t medium = INT32_MIN / 2;
        for (int32_t x = from; x < to; ++x) {
            const int32_t c = count(x);
            if (c >= ex.high_count) {
                if (run == 0) {
                    runStart = x;
                }
                ++run;
                if (run > ex.high_run) {
                    bool dense = runStart - medium <= ex.gap_limit;
                    for (int32_t y = x + 1; !dense && y <= x + ex.gap_limit && y < to; ++y) {
                        dense = count(y) > ex.low_count;
                    }
                    if (dense) {
                        return std::min<int32_t>(ex.pass_count, N);
                    }
                }
            } else if (c > ex.low_count) {
                if (run == 0) {
                    medium = x;
                }
            } else if (run > 0) {
                --run;
            }
        }
    }
    return 1;
}

// Sub-pass `sub` of `subPasses` of the planes' pass: each plane's share of the nozzles; the
// pass's vertical move before its first raster, a zero move before a later sub-pass's first.
RcgCode drawPlanesShare(IRAC_JOB& job, int32_t sub, int32_t subPasses, bool& moved) {
    const RSC_ICM_DATA& icm = *job.icm;
    const bool switching = icm.color_mono != 0;
    const bool colourRows =
        switching && (job.cm_state == CmState::ColourSearching || job.cm_state == CmState::MonoArmed);
    const bool monoRows =
        switching && (job.cm_state == CmState::MonoSearching || job.cm_state == CmState::ColourArmed);
    const bool multi = icm.multi_code != 0 && !colourRows;
    const int32_t w = multi ? icm.multi_width : 1;
    // Second format, switch flag bit 2: the monochrome weave prints the mono colour with the
    // head rows of the mono row codes, one block of the colour head's nozzles each.
    const bool monoChunks = monoRows && FormatE(job) && (job.rsc->extra->switch_flags & 4) != 0 &&
                            job.rsc->extra->mono_row_codes_len > 0 && job.mono_head_nozzles > 0;
    const int32_t H = job.mono_head_nozzles;
    const bool overlapMasks = icm.mwsw != 0 || icm.mask_kind == 1 || icm.mask_kind == 2;
    const int32_t line = job.js.line_bytes;
    bool subMoved = false;
    RcgCode result = RcgCode::Ok;
    for (int32_t i = 0; i < job.image.color_count && result == RcgCode::Ok; ++i) {
        if (monoRows && i != job.mono_plane) {
            continue;
        }
        const int32_t row = monoRows ? MLE_GetCurrentIndex(job.mle) : i;
        MleScheduleInfo* info = nullptr;
        int32_t N = 0;
        int32_t P = 0;
        if ((result = MLE_GetScheduleInfo(job.mle, row, &info, &N, &P)) != RcgCode::Ok) {
            break;
        }
        const int32_t share = N / subPasses;
        const int32_t from = share * sub;
        const int32_t to = sub + 1 == subPasses ? N : share * (sub + 1);
        int32_t left = line;
        int32_t right = line;
        ICM_Check_BlankData(job.rbm, *info, i, from, 1, to, P, &left, &right);
        if (left == line) {
            continue;
        }
        if (!moved) {
            if ((result = MRC_SendVPos(job.mrc, MLE_GetVPos(job.mle))) != RcgCode::Ok) {
                break;
            }
            moved = subMoved = true;
        } else if (!subMoved) {
            if ((result = MRC_SendVPosZero(job.mrc)) != RcgCode::Ok) {
                break;
            }
            subMoved = true;
        }
        int32_t start = 0;
        int32_t width = 0;
        const int32_t hpos = ICM_Calc_hpos(&job, info->mask_number - 1, left, right, &start, &width);
        int32_t bytes = width / job.js.repeat + job.js.extra_byte;
        if (bytes % 2 != 0) {
            job.work_buffer[bytes] = 0;
            ++bytes;
        }
        const bool compress = icm.jt_phases >= 2 || !codedLarger(job, i, N, P, *info, start, width);
        if (overlapMasks) {
            job.js.mask_nozzle = static_cast<int16_t>(
                std::clamp(MLE_GetIndexNozzle(job.mle, row), 0, std::max(icm.color_shift_len - 1, 0)));
        }
        const int32_t rank = MLE_GetIndexNozzle(job.mle, row);
        const bool e = FormatE(job);
        const int32_t read1 = e ? ICM_Get_DisPOLMaskReadPositionE(icm, rank, info->pol_pass_first) : 0;
        const int32_t read2 = e ? ICM_Get_DisPOLMaskReadPositionE(icm, rank, info->pol_pass_second) : 0;
        job.js.read_pos1 = info->pol_pass_first < 0
                               ? int16_t{0}
                               : ICM_Get_DisPOLMask_ReadPosition(icm, rank, info->pol_pass_first);
        job.js.read_pos2 = info->pol_pass_second < 0
                               ? int16_t{0}
                               : ICM_Get_DisPOLMask_ReadPosition(icm, rank, info->pol_pass_second);
        if (e && !monoRows) {
            const RasterBlockE block{i,     info,  N,   P,        from, to,    w,     start,
                                     width, hpos, bytes, compress, rank, read1, read2};
            result = outputColourRowsE(job, block);
            continue;
        }
        // The colour's raster blocks: one per row (every w-th nozzle from the row's first), or
        // in the monochrome states with the mono row codes one per code, each a block of the
        // colour head's nozzles printed by that code's head row (chunk v: nozzles v x H to
        // v x H + H - 1 of the monochrome weave).
        const int32_t chunks = monoChunks ? job.rsc->extra->mono_row_codes_len : w;
        for (int32_t v = 0; v < chunks && result == RcgCode::Ok; ++v) {
            int32_t code = job.plane_codes[i];
            int32_t first = v;
            int32_t step = w;
            int32_t end = N;
            if (monoChunks) {
                code = static_cast<int8_t>(job.rsc->extra->mono_row_codes[v]);
                first = v * H;
                step = 1;
                end = std::min(first + H, N);
                if (code == -1 || first >= end) {
                    continue;
                }
            } else if (multi) {
                code = static_cast<int8_t>(icm.multi_codes[w * icm.row_of_color[i] + v]);
                if (code == -1) {
                    continue;
                }
            }
            if ((result = MRC_SendHPos(job.mrc, hpos)) != RcgCode::Ok ||
                (result = MRC_SendRasterImage_head(job.mrc, code, bytes, (end - first + step - 1) / step,
                                                   compress, job.blank_raster)) != RcgCode::Ok) {
                break;
            }
            for (int32_t n = first; n < end; n += step) {
                const uint8_t state = n >= from && n < to ? info->nozzle_state[n] : uint8_t{0};
                const uint8_t* data =
                    state != 0 ? RBM_GetRasterdata(job.rbm, info->head_position + n * P, i) : nullptr;
                if (e && data != nullptr) {
                    MaskKernelE k = kernelForE(job, *info, n, state, start, rank, read1, read2);
                    k(data + start, width, job.mask_e, job.work_buffer);
                    result = MRC_SendRasterImage_data(job.mrc, job.work_buffer, false);
                    if (result != RcgCode::Ok) {
                        break;
                    }
                    continue;
                }
                MaskRoutine routine = data != nullptr ? job.routines[routineFor(job, *info, state)] : nullptr;
                if (routine != nullptr) {
                    if (overlapMasks || icm.mask_kind == 3) {
                        job.js.mask_value = info->nozzle_index[n];
                    }
                    routine(info->mask_number - 1, data + start, start, width, job.js, icm,
                            job.work_buffer);
                    result = MRC_SendRasterImage_data(job.mrc, job.work_buffer, false);
                } else {
                    result = MRC_SendRasterImage_data(job.mrc, job.blank_raster, true);
                }
                if (result != RcgCode::Ok) {
                    break;
                }
            }
            if (result == RcgCode::Ok) {
                result = MRC_SendCR(job.mrc);
            }
        }
    }
    return result;
}

RcgCode drawPlanes(IRAC_JOB& job) {
    const RSC_ICM_DATA& icm = *job.icm;
    // With the frequency record a dense pass goes out as sub-passes, each of a share of the
    // nozzles, the second and later ones after a zero vertical move.
    int32_t subPasses = 1;
    if (FormatE(job)) {
        const bool switching = icm.color_mono != 0;
        const bool colourRows = switching && (job.cm_state == CmState::ColourSearching ||
                                              job.cm_state == CmState::MonoArmed);
        const bool monoRows = switching && (job.cm_state == CmState::MonoSearching ||
                                            job.cm_state == CmState::ColourArmed);
        const int32_t w = icm.multi_code != 0 && !colourRows ? icm.multi_width : 1;
        subPasses = frequencySubPasses(job, w, monoRows);
    }
    bool moved = false;
    for (int32_t sub = 0; sub < subPasses; ++sub) {
        RCG_TRY(drawPlanesShare(job, sub, subPasses, moved));
    }
    if (icm.multi_code != 0 || icm.color_mono != 0) {
        job.last_pass_pos = job.head_pos;
    }
    return RcgCode::Ok;
}

// One stream of the four-colour path: output raster k belongs to nozzle n = j + 2k and takes
// the OR of its sources through the merging routine of their number.
struct FourStream {
    int32_t slot;
    int32_t half;
    bool both; // the slot's two halves in one stream: nozzles n and n + 1 merged
    int32_t left;
    int32_t right;
};

RcgCode drawFourStream(IRAC_JOB& job, const MleScheduleInfo& info, int32_t N, int32_t P,
                       const FourStream& st, bool& moved) {
    const RSC_ICM_DATA& icm = *job.icm;
    if (!moved) {
        RCG_TRY(MRC_SendVPos(job.mrc, MLE_GetVPos(job.mle)));
        moved = true;
    }
    int32_t start = 0;
    int32_t width = 0;
    const int32_t hpos = ICM_Calc_hpos(&job, 0, st.left, st.right, &start, &width);
    int32_t bytes = width + job.js.extra_byte;
    if (bytes % 2 != 0) {
        job.work_buffer[bytes] = 0;
        ++bytes;
    }
    // The header counts the rasters the stream sends (N / 2 for an even nozzle count).
    const int32_t lines = (N - st.half + 1) / 2;
    const int32_t black = job.four_black_plane;
    const int32_t blackHalf = job.four_black_half;
    const bool withBlack = black >= 0 && (st.both || st.half == blackHalf);
    RCG_TRY(MRC_SendHPos(job.mrc, hpos));
    RCG_TRY(MRC_SendRasterImage_head(job.mrc, icm.four_color_pairs[2 * st.slot + st.half], bytes,
                                     lines, true, job.blank_raster));
    auto rasterOf = [&](int32_t nozzle) { return info.head_position + nozzle * P; };
    // The merging routines read the normal jump table; the second format builds its own per
    // page with its masking tables and leaves the first format's unallocated.
    ICM_JUMP_STATE js = job.js;
    if (FormatE(job)) {
        js.jump_table = job.mask_e.normal;
    }
    for (int32_t n = st.half; n < N; n += 2) {
        const uint8_t* sources[3];
        int32_t count = 0;
        auto add = [&](int32_t nozzle, int32_t slot) {
            if (nozzle < N && info.nozzle_state[nozzle] != 0) {
                if (const uint8_t* d = RBM_GetRasterdata(job.rbm, rasterOf(nozzle), slot)) {
                    sources[count++] = d + start;
                }
            }
        };
        if (st.both) {
            if (withBlack) {
                add(n + blackHalf, black);
            }
            add(n, st.slot);
            add(n + 1, st.slot);
        } else if (info.nozzle_state[n] != 0) {
            if (withBlack) {
                add(n, black);
            }
            add(n, st.slot);
        }
        RcgCode result = RcgCode::Ok;
        if (count > 0) {
            job.merge[count - 1](sources, start, width, js, icm, job.work_buffer);
            result = MRC_SendRasterImage_data(job.mrc, job.work_buffer, false);
        } else {
            result = MRC_SendRasterImage_data(job.mrc, job.blank_raster, true);
        }
        RCG_TRY(result);
    }
    return MRC_SendCR(job.mrc);
}

// The four-colour path: the four kept planes go out as up to eight streams, one per half of the
// head's nozzles and colour slot, in the colour codes of the slot's pair. The black plane's half
// four_black_half has no stream of its own: its rasters are merged into the streams of that
// half of the other slots (without a black plane nothing is merged and every half has its
// stream). Every raster is read at its nozzle's place (head_position + n x P).
RcgCode drawFourColour(IRAC_JOB& job) {
    const RSC_ICM_DATA& icm = *job.icm;
    MleScheduleInfo* info = nullptr;
    int32_t N = 0;
    int32_t P = 0;
    RCG_TRY(MLE_GetScheduleInfo(job.mle, 0, &info, &N, &P));
    const int32_t line = job.js.line_bytes;
    const int32_t black = job.four_black_plane;
    const int32_t blackHalf = job.four_black_half;
    int32_t l0 = line;
    int32_t r0 = line;
    if (black >= 0) {
        ICM_Check_BlankData(job.rbm, *info, black, blackHalf, 2, N, P, &l0, &r0);
    }
    bool moved = false;
    for (int32_t i = 0; i < kFourColourSlots; ++i) {
        for (int32_t j = 0; j < 2; ++j) {
            if (i == black && j == blackHalf) {
                continue;
            }
            const bool both = icm.four_color_pairs[2 * i] == icm.four_color_pairs[2 * i + 1];
            FourStream st{i, j, both, l0, r0};
            if (st.both) {
                ICM_Check_BlankData(job.rbm, *info, i, 0, 1, N, P, &st.left, &st.right);
            } else {
                if (j != blackHalf) {
                    st.left = st.right = line;
                }
                ICM_Check_BlankData(job.rbm, *info, i, j, 2, N, P, &st.left, &st.right);
            }
            if (st.left != line) {
                RCG_TRY(drawFourStream(job, *info, N, P, st, moved));
            }
            if (st.both) {
                break;
            }
        }
    }
    return RcgCode::Ok;
}

// The lines of the current pass over the kept planes: the line after the last ring line a
// printing nozzle prints (INT32_MIN when none prints), whether each of those lines is in the
// ring and whether one of them holds data.
struct PassLines {
    int32_t end = INT32_MIN;
    bool stored = true;
    bool data = false;
};

RcgCode passLines(IRAC_JOB& job, PassLines& out) {
    out = PassLines{};
    for (int32_t i = 0; i < keptPlanes(job); ++i) {
        MleScheduleInfo* info = nullptr;
        int32_t N = 0;
        int32_t P = 0;
        RCG_TRY(MLE_GetScheduleInfo(job.mle, job.icm->four_color != 0 ? 0 : i, &info, &N, &P));
        for (int32_t n = 0; n < N; ++n) {
            if (info->nozzle_state[n] == 0) {
                continue;
            }
            const int32_t line = info->head_position + n * P;
            out.end = std::max(out.end, line + 1);
            if (line >= job.stored_rasters) {
                out.stored = false;
            } else if (!out.data && RBM_GetRasterdata(job.rbm, line, i) != nullptr) {
                out.data = true;
            }
        }
    }
    return RcgCode::Ok;
}

// Whether the head-top search may restart the weave (without POL nozzles) at line
// `to`: a restarted weave prints every line from `to` on once and none above it (its print range
// starts there), so no line from `to` on may have been printed by a drawn pass, and every line
// from where the current pass prints each plane down to `to` must be blank (lines above the
// current pass's are finished: no later pass of the weave prints them). On an interlaced weave
// the passes drawn so far printed every other line some way below the head; a restart there
// would print those lines again, and the lines the weave had still to print between the head
// and the data are printed by nothing unless they are blank.
bool restartKeepsEveryLineOnce(IRAC_JOB& job, int32_t to) {
    if (to < job.printed_end) {
        return false;
    }
    for (int32_t i = 0; i < keptPlanes(job); ++i) {
        const int32_t from = std::max(job.head_pos + MLE_GetOffsetNozzle(job.mle, i), 0);
        if (from < to && RBM_CountBlankRaster(job.rbm, from, to - from, i) != to - from) {
            return false;
        }
    }
    return true;
}

// A pass the head-top search (the second format's blank skip) passes over without drawing it.
// The second format has one pass counter for the blank skip and the colour/mono rounds: the pass
// counts on the colour/mono count too, and a colour/mono change starts both afresh, so that the
// rounds stay on the pass groups of the weave (with the two counts a pass apart the rounds fell
// between the groups, and the blank skip, which waits for a group's start, never ran again).
void passOver(IRAC_JOB& job) {
    ++job.pass_count;
    if (FormatE(job)) {
        ++job.passes_since_switch;
    }
}

// Head-top search: skips the passes over blank rasters at the top of the page by restarting the
// weave at the first raster with data. Sets moved when the head was moved.
RcgCode headTopSearch(IRAC_JOB& job, bool& moved) {
    const RSC_ICM_DATA& icm = *job.icm;
    int32_t s = job.head_top_state;
    if (s < 1 && !multipleOf(job.pass_count, icm.pass_cycle)) {
        return RcgCode::Ok;
    }
    if (s < 0) {
        job.head_top_state = 0;
        return RcgCode::Ok;
    }
    if (FormatE(job) && job.head_pos > job.head_top_normal) {
        // The head is past the normal region: a restart here would cut into the passes that
        // follow it (lower band, gap filler), so the second format leaves the weave as it is.
        return RcgCode::Ok;
    }
    // The second format on a weave whose first phase has POL nozzles: lines just above a
    // restart would keep one of their two passes. Over a blank window whose end is not inside
    // data the skip first waits one pass, whose lower POL nozzles print their lines whole (the
    // wait flag, option 1); the next window starts where the last one ended and leaves the upper
    // POL lines out (option 2) until the restart clears both options.
    const bool pol = FormatE(job) && MLE_GetPOLNozzle(job.mle, 0) > 0;
    if (s == 0) {
        if (pol && job.head_top_wait != 0) {
            s = job.head_top_pos + 1;
            MLE_SetOptionFlag(job.mle, kOptionUpperPolOff, true);
        } else {
            s = job.head_pos + icm.search_from;
        }
        job.head_top_pos = job.head_pos + icm.search_to;
    }
    if ((job.head_top_end != 0 && job.head_top_limit <= job.head_top_pos) ||
        job.head_top_pos >= job.page_end - 1) {
        job.head_top_pending = 0;
        return RcgCode::Ok;
    }
    const int32_t o = MLE_GetOffsetNozzleMax(job.mle);
    const int32_t e = job.head_top_pos <= job.stored_rasters - 1 ? job.head_top_pos
                                                                  : o + job.stored_rasters - 1;
    auto polWait = [&]() {
        // The passes skipped after the wait never print the window's lines: the wait starts
        // only over a blank window.
        const int32_t first = std::max(s, 0);
        if (e >= first && RBM_SearchNextRaster(job.rbm, first, e - first + 1) >= 0) {
            return RcgCode::Ok;
        }
        for (int32_t i = 0; i < keptPlanes(job); ++i) {
            const int32_t line = e + MLE_GetOffsetNozzle(job.mle, i);
            if (line >= 0 && line + 1 < job.stored_rasters &&
                RBM_CountBlankRaster(job.rbm, line, 2, i) == 0) {
                return RcgCode::Ok;
            }
        }
        job.head_top_wait = 1;
        MLE_SetOptionFlag(job.mle, kOptionLowerPolNormal, true);
        return RcgCode::Ok;
    };
    if (pol && s != 0 && job.head_top_wait == 0) {
        return polWait();
    }
    if ((!pol || s == 0) && o < 0 && job.head_top_state == 0) {
        for (int32_t i = 0; i < keptPlanes(job); ++i) {
            const int32_t sp = std::max(s + MLE_GetOffsetNozzle(job.mle, i), 0);
            if (sp != s && RBM_CountBlankRaster(job.rbm, sp, s - sp, i) != s - sp) {
                return RcgCode::Ok;
            }
        }
    }
    // The ring holds no line before the page's first: a window starting above the page is
    // searched from line 0, and only a line found (not -1) restarts the weave.
    const int32_t from = std::max(s, 0);
    int32_t n = e >= from ? RBM_SearchNextRaster(job.rbm, from, e - from + 1) : -1;
    // Without POL nozzles (both formats): only restarts and advances that leave every line
    // printed once (restartKeepsEveryLineOnce; an advance passes over blank passes only).
    const bool exact = !pol;
    auto moveTo = [&](int32_t to) -> RcgCode {
        if (exact) {
            if (!restartKeepsEveryLineOnce(job, to)) {
                job.head_top_state = 0;
                return RcgCode::Ok;
            }
            MLE_SetNotPrintRaster(job.mle, to, -1);
        }
        int32_t head = 0;
        RCG_TRY(MLE_ChangeMicroWeaveLogic(job.mle, 2, to, &head));
        job.head_pos = head;
        if (FormatE(job)) {
            // The second format counts the pass groups from the restarted weave's first pass,
            // with colour/mono switching too (its rounds count the same passes).
            job.pass_count = 0;
            job.passes_since_switch = 0;
        }
        ICM_Updata_Bufferingarea(&job);
        job.head_top_state = pol ? 0 : -1;
        job.head_top_wait = 0;
        MLE_SetOptionFlag(job.mle, kOptionLowerPolNormal | kOptionUpperPolOff, false);
        moved = true;
        return RcgCode::Ok;
    };
    if (n == s) {
        if (job.head_top_state == 0 && job.head_top_wait == 0) {
            return pol && n == 0 ? polWait() : RcgCode::Ok;
        }
        return moveTo(n);
    }
    if (n >= 0 && n > s) {
        if (o < 0 && n < job.head_top_pos) {
            int32_t m = std::min(job.head_top_pos - n, -o);
            for (int32_t i = 0; i < keptPlanes(job); ++i) {
                const int32_t f = MLE_GetOffsetNozzle(job.mle, i);
                if (f != o) {
                    const int32_t b = RBM_CountBlankRaster(job.rbm, n, std::min(f - o, m), i) - f;
                    m = std::min(m, b);
                }
            }
            n += m;
        }
        return moveTo(n);
    }
    // No raster with data: advance the weave over the blank rasters.
    int32_t head = 0;
    bool end = false;
    if (exact) {
        // Each pass passed over prints nothing: its lines are in the ring and blank (a pass that
        // reaches past the window would otherwise lose the lines it alone prints there).
        const bool once = e < job.head_top_pos;
        head = job.head_pos;
        for (;;) {
            PassLines lines;
            RCG_TRY(passLines(job, lines));
            if (lines.stored && lines.data && lines.end > from) {
                // A pass reaching past the window prints data there: the weave restarts at the
                // first of it when that keeps every line once, else the pass is drawn.
                const int32_t past = RBM_SearchNextRaster(job.rbm, from, lines.end - from);
                if (past > s && restartKeepsEveryLineOnce(job, past)) {
                    return moveTo(past);
                }
            }
            if (!lines.stored || lines.data) {
                break;
            }
            RCG_TRY(MLE_Next(job.mle, &head, &end));
            passOver(job);
            job.head_pos = head;
            moved = true;
            if (end || once || multipleOf(job.pass_count, icm.pass_cycle)) {
                break;
            }
        }
        if (!moved) {
            job.head_top_state = 0;
            return RcgCode::Ok;
        }
    } else if (e < job.head_top_pos) {
        RCG_TRY(MLE_Next(job.mle, &head, &end));
        passOver(job);
    } else {
        do {
            RCG_TRY(MLE_Next(job.mle, &head, &end));
            passOver(job);
        } while (!end && !multipleOf(job.pass_count, icm.pass_cycle));
    }
    job.head_pos = head;
    job.schedule_end = end ? 1 : 0;
    ICM_Updata_Bufferingarea(&job);
    job.head_top_state = multipleOf(job.pass_count, icm.pass_cycle) ? 0 : e + 1;
    if (pol) {
        // The skipped passes printed nothing; should the skip end before a restart, the passes
        // that follow print each line once: whole by the lower POL nozzles, the upper ones left
        // out.
        job.head_top_wait = 1;
        MLE_SetOptionFlag(job.mle, kOptionLowerPolNormal, true);
    }
    moved = true;
    return RcgCode::Ok;
}

void colourMonoSearch(IRAC_JOB& job) {
    const RSC_ICM_DATA& icm = *job.icm;
    const int32_t a = job.events[job.event_read].limit;
    int32_t t = job.head_pos;
    SwitchEvent& out = job.events[job.event_write];
    SwitchEvent& other = job.events[1 - job.event_write];
    // The second format's switch flag bit 0: the searches of the half-head rule.
    const bool halfHead = FormatE(job) && (job.rsc->extra->switch_flags & 1) != 0;
    if (job.cm_state == CmState::ColourSearching) {
        t += icm.search_from;
        const int32_t from = std::max(t, a);
        const int32_t count = job.received_rasters - from;
        const int32_t c = halfHead ? RBM_SearchNextMonoRasterHHead(job.rbm, from, count,
                                                                   icm.search_to - icm.search_from + 1,
                                                                   MLE_GetNozzlePich(job.mle))
                                   : RBM_SearchNextMonoRaster(job.rbm, from, count);
        if (c >= 0) {
            out = {1, c + icm.cm_row_shift + icm.search_from, c, out.limit};
            job.event_write = static_cast<int16_t>(1 - job.event_write);
            other.limit = c + job.gap;
            job.cm_state = CmState::MonoArmed;
            MLE_SetNotPrintRaster(job.mle, -1, c);
            const uint8_t switchFlags = FormatE(job) ? job.rsc->extra->switch_flags : uint8_t{0};
            if (c == 0 && (switchFlags & 5) == 4) {
                // A monochrome stretch from the page's first line: the restart into it starts the
                // weave's first layer at the smallest colour offset (switch flag bit 2, without
                // the half-head rule).
                MLE_SetOptionFlag(job.mle, kOptionRestartAtOffset, true);
            }
        }
    } else if (job.cm_state == CmState::MonoSearching) {
        t += icm.cm_color_gap;
        const int32_t from = std::max(t, a);
        const int32_t count = job.received_rasters - from;
        const int32_t b = halfHead ? RBM_SearchNextColorRasterHHead(job.rbm, from, count)
                                   : RBM_SearchNextColorRaster(job.rbm, from, count);
        if (b >= 0) {
            out = {0, b - icm.cm_mono_gap, b, out.limit};
            job.event_write = static_cast<int16_t>(1 - job.event_write);
            other.limit = b;
            job.cm_state = CmState::ColourArmed;
        }
    }
}

// The second format's blank skip in the monochrome state, after the round's colour search
// (colourFound: it found a colour line, the switch back is armed). Its window runs from the
// monochrome search offset to the monochrome lead below the head, in the skip state, window end
// and wait of the blank skip. A blank window is passed over (unless the switch back is armed);
// a window with data after its start restarts the monochrome weave (logic 1) at that line, or,
// when the armed switch back comes before it, at the switch's row.
RcgCode monoBlankSkip(IRAC_JOB& job, bool colourFound, bool& moved) {
    const RSC_ICM_DATA& icm = *job.icm;
    if (job.head_top_state < 0) {
        job.head_top_state = 0;
        return RcgCode::Ok;
    }
    int32_t s = job.head_top_state;
    if (s == 0) {
        s = job.head_pos + icm.cm_color_gap;
        job.head_top_pos = job.head_pos + icm.cm_mono_gap - 1;
    }
    const int32_t e = job.head_top_pos;
    if ((job.head_top_end != 0 && job.head_top_limit <= e) || e >= job.page_end - 1) {
        job.head_top_pending = 0;
        return RcgCode::Ok;
    }
    const int32_t last = std::min(job.stored_rasters - 1, e);
    const int32_t from = std::max(s, 0);
    int32_t o = last >= from ? RBM_SearchNextRaster(job.rbm, from, last - from + 1) : -1;
    if (o >= 0 && o == s && job.head_top_state == 0 && job.head_top_wait == 0) {
        return RcgCode::Ok;
    }
    if (o < 0) {
        if (colourFound) {
            return RcgCode::Ok;
        }
        int32_t head = 0;
        bool end = false;
        do {
            RCG_TRY(MLE_Next(job.mle, &head, &end));
            ++job.pass_count;
            ++job.passes_since_switch;
        } while (last >= e && !end && !multipleOf(job.passes_since_switch, job.cm_cycle_now));
        job.head_pos = head;
        job.schedule_end = end ? 1 : 0;
        ICM_Updata_Bufferingarea(&job);
        job.head_top_state = multipleOf(job.passes_since_switch, job.cm_cycle_now) ? 0 : last + 1;
        moved = true;
        return RcgCode::Ok;
    }
    // With the switch back armed the restart goes no further than the switch's row: the lines
    // from there to the data are blank and stay unprinted. (Restarting past the data instead
    // would leave it unprinted.)
    const int32_t change = job.events[job.event_read].trigger;
    if (colourFound && change < o - icm.cm_color_gap) {
        MLE_SetNotPrintRaster(job.mle, o, -1);
        o = change + icm.cm_color_gap;
    }
    int32_t head = 0;
    RCG_TRY(MLE_ChangeMicroWeaveLogic(job.mle, 1, o, &head));
    job.head_pos = head;
    job.pass_count = 0;
    job.passes_since_switch = 0;
    ICM_Updata_Bufferingarea(&job);
    job.head_top_state = -1;
    job.head_top_wait = 0;
    moved = true;
    return RcgCode::Ok;
}

RcgCode colourMonoSwitch(IRAC_JOB& job);

// One round of the second format's colour/monochrome switching, every pass group: in the colour
// state the blank skip and then (when it restarted nothing) the search for a monochrome
// stretch; in the monochrome state the search for a colour line and then the monochrome blank
// skip; nothing while a switch is armed. A colour line whose switch row already lies above the
// head changes the weave at once (switched): another monochrome pass would print the lines
// from the head on in black alone, and the colour weave then starts below them.
RcgCode colourMonoRoundE(IRAC_JOB& job, bool& moved, bool& switched) {
    if (!multipleOf(job.passes_since_switch, job.cm_cycle_now)) {
        return RcgCode::Ok;
    }
    switch (job.cm_state) {
    case CmState::ColourSearching:
        if (job.head_top_pending != 0) {
            RCG_TRY(headTopSearch(job, moved));
            if (moved) {
                return RcgCode::Ok;
            }
        }
        colourMonoSearch(job);
        return RcgCode::Ok;
    case CmState::MonoSearching:
        colourMonoSearch(job);
        if (job.cm_state == CmState::ColourArmed && job.events[job.event_read].trigger < job.head_pos) {
            RCG_TRY(colourMonoSwitch(job));
            switched = true;
            return RcgCode::Ok;
        }
        if (job.head_top_pending != 0) {
            return monoBlankSkip(job, job.cm_state == CmState::ColourArmed, moved);
        }
        return RcgCode::Ok;
    case CmState::None:
    case CmState::MonoArmed:
    case CmState::ColourArmed: return RcgCode::Ok;
    }
    return RcgCode::Ok;
}

RcgCode colourMonoSwitch(IRAC_JOB& job) {
    const RSC_ICM_DATA& icm = *job.icm;
    SwitchEvent& ev = job.events[job.event_read];
    int32_t k = ev.kind;
    int32_t r = ev.raster;
    bool now = true;
    bool wait = false;
    if (k == 0 && FormatE(job) && (job.rsc->extra->switch_flags & 1) != 0) {
        // Half-head rule: once the monochrome weave restarts nearer the colour line (the event
        // stays and fires again), then the colour weave takes over at that line, at most where
        // the last skip window still fits on the page.
        if (job.half_head_wait == 0 && r > icm.cm_color_gap + job.head_pos) {
            job.half_head_wait = 1;
            k = 1;
            r = icm.cm_color_gap + (r - icm.cm_mono_gap);
            now = false;
            wait = true;
        } else {
            job.half_head_wait = 0;
            r = std::min(r, icm.search_from - icm.search_to + job.page_end + job.mono_shift - 1);
        }
        MLE_SetNotPrintRaster(job.mle, job.last_pass_pos + icm.cm_mono_gap, job.page_end);
    } else if (k == 0) {
        // With the colour line at least a window ahead the switch is postponed: the monochrome
        // weave restarts nearer the colour line and the switch fires again at its next pass.
        // The switch fires once the head has reached the monochrome lead before the colour
        // line, so a restart no lower than that lead stands above the withheld rows' start, and
        // the restarted weave prints every line from there once. The second format counts the
        // window's lines (both ends in it) and restarts one line above the lead less the search
        // offset. The first format restarts at the lead itself, whose pass ends before the
        // colour line, and its next switch changes to colour at once: a restart a whole number
        // of windows past the last pass stood below the withheld rows' start once the lead
        // spanned two windows, and left lines unprinted. Neither restarts above the last pass
        // (a colour line found only a lead or less below it): the restarted weave's next head
        // would stand above lines that pass printed, and the colour weave, printing from there,
        // printed them again. The last pass ended before the colour line, as its own pass
        // from there does.
        const bool e = FormatE(job);
        const int32_t d = std::max(icm.search_to - icm.search_from + (e ? 1 : 0), 1);
        const int32_t q = (r - (icm.cm_color_gap + job.head_pos)) / d;
        if (q < 1) {
            r = job.normal_max_feed + icm.search_from + job.last_pass_pos + job.mono_shift;
        } else {
            k = 1;
            r = std::max(e ? r - (icm.cm_mono_gap - icm.cm_color_gap) - 1 : r - icm.cm_mono_gap,
                         job.last_pass_pos);
            now = false;
        }
        MLE_SetNotPrintRaster(job.mle, job.head_pos + icm.cm_color_gap, job.page_end);
    }
    int32_t head = 0;
    RCG_TRY(MLE_ChangeMicroWeaveLogic(job.mle, k, r, &head));
    job.head_pos = head;
    ICM_Updata_Bufferingarea(&job);
    if (now) {
        if (k == 1) {
            job.cm_state = CmState::MonoSearching;
            RCG_TRY(MRC_SendColorMonoSelection(job.mrc, 1));
            MRC_ChangeCurrentHeadPos(job.mrc, -job.mono_shift);
            job.cm_cycle_now = icm.cm_cycle;
        } else {
            job.cm_state = CmState::ColourSearching;
            RCG_TRY(MRC_SendColorMonoSelection(job.mrc, 2));
            MRC_ChangeCurrentHeadPos(job.mrc, job.mono_shift);
            job.cm_cycle_now = icm.pass_cycle;
        }
        ev.trigger = INT32_MAX;
        job.event_read = static_cast<int16_t>(1 - job.event_read);
        job.passes_since_switch = 0;
        if (FormatE(job)) {
            job.pass_count = 0; // one counter: the blank skip counts the new weave's groups
        }
    } else if (!wait) {
        ev.kind = 0;
        // The first format's next switch changes to colour at once: a row taken from the last
        // pass could still lie a window past a head that the restart moved up, postponing again
        // to a restart further up, pass after pass.
        ev.raster = FormatE(job) ? job.last_pass_pos + icm.search_from + job.mono_shift + job.normal_max_feed
                                 : kSwitchBackNow;
    }
    return RcgCode::Ok;
}

// The automatic bottom of the second format (without colour/mono switching), decided once, when
// every printable line is in the ring: when the lines from the end of the bottom range on are blank and the range holds data, the
// page ends at the automatic page height, woven by logic 3, and the blank skip stops. Lines at or
// past the page's rows are not in the ring (their ring lines hold older rows), so the weave prints
// no line from there on.
RcgCode autoBottomE(IRAC_JOB& job) {
    if (job.stored_rasters < job.page_end) {
        return RcgCode::Ok;
    }
    job.auto_bottom_pending = 0;
    int32_t start = 0;
    int32_t count = 0;
    RCG_TRY(MLE_GetAutoBottomRange(job.mle, &start, &count));
    const int32_t after = start + count;
    const bool blankAfter =
        after >= job.stored_rasters || RBM_SearchNextRaster(job.rbm, after, job.stored_rasters - after) < 0;
    if (count <= 0 || !blankAfter || RBM_SearchNextRaster(job.rbm, start, count) < 0) {
        return RcgCode::Ok;
    }
    job.head_top_pending = 0;
    RCG_TRY(MLE_ChangeMicroWeaveLogic(job.mle, 3, 0, &job.head_pos));
    MLE_SetNotPrintRaster(job.mle, -1, job.stored_rasters);
    ICM_Updata_Bufferingarea(&job);
    return RcgCode::Ok;
}

} // namespace

void ICM_Check_BlankData(const RBM_OBJ* rbm, const MleScheduleInfo& info, int32_t slot,
                         int32_t first, int32_t step, int32_t N, int32_t P, int32_t* left,
                         int32_t* right) {
    for (int32_t n = first; n < N; n += step) {
        int32_t l = 0;
        int32_t r = 0;
        if (info.nozzle_state[n] != 0 &&
            RBM_GetSpeacesize(rbm, info.head_position + n * P, slot, &l, &r)) {
            *left = std::min(*left, l);
            *right = std::min(*right, r);
        }
    }
}

void ICM_Updata_Bufferingarea(IRAC_JOB* job) {
    const RSC_ICM_DATA& icm = *job->icm;
    if (icm.color_mono == 0) {
        job->buffer_limit = job->head_pos + MLE_GetOffsetNozzleMax(job->mle) + icm.ring_depth;
    } else if (multipleOf(job->passes_since_switch, job->cm_cycle_now) &&
               (job->cm_state == CmState::ColourSearching || job->cm_state == CmState::MonoSearching)) {
        job->buffer_limit = job->head_pos + icm.ring_depth -
                            (job->cm_state == CmState::ColourSearching ? icm.cm_row_shift : 0);
    }
    if (job->buffer_limit > job->page_end &&
        !(job->mode.mode_index == kEndlessModeIndex && job->state != JobState::Job)) {
        job->buffer_limit = job->page_end;
    }
}

int32_t ICM_Calc_hpos(const IRAC_JOB* job, int32_t index, int32_t left, int32_t right,
                      int32_t* start, int32_t* width) {
    const RSC_ICM_DATA& icm = *job->icm;
    const int32_t repeat = job->js.repeat;
    *start = left - left % job->align_bytes;
    const int32_t w = job->js.line_bytes - *start - right;
    *width = (w + repeat - 1) / repeat * repeat;
    int32_t pos = job->aligned_left + (*start > 0 ? *start * 8 / icm.bits_per_dot : 0);
    if (icm.hshift != 0) {
        const int32_t phase = ((index % icm.jt_phases) + icm.jt_phases) % icm.jt_phases;
        pos = static_cast<int32_t>(int64_t{pos} * icm.hshift_resolution / icm.h_resolution) +
              icm.hshift_offsets[phase + job->hshift_row * icm.jt_phases];
    } else {
        pos += index;
    }
    return pos;
}

RcgCode ICM_Calc_ARC_vpos(IRAC_JOB* job, int32_t position) {
    const RSC_ICM_DATA& icm = *job->icm;
    const int64_t d = int64_t{position - job->arc_last} * icm.arc_resolution;
    int64_t move = d / icm.v_resolution;
    if (job->arc_done == 0 && d % icm.v_resolution > 0) {
        ++move; // the first correction of the page is rounded up
    }
    move += icm.arc_table[job->arc_done % icm.arc_count];
    MRC_Set_arc_vpos(job->mrc, static_cast<int32_t>(move));
    ++job->arc_done;
    job->arc_last = position;
    return RcgCode::Ok;
}

RcgCode ICM_Draw_Rasterdata(IRAC_JOB* job) {
    const RSC_ICM_DATA& icm = *job->icm;
    for (;;) {
        if (job->stored_rasters < job->buffer_limit || job->schedule_end != 0) {
            return RcgCode::Ok;
        }
        bool moved = false;
        bool switched = false;
        const int32_t headBefore = job->head_pos;
        if (job->auto_bottom_pending != 0 && FormatE(*job)) {
            // The second format takes the automatic bottom only without colour/mono switching:
            // its weave (slot 3) is not the monochrome one, and changing to it in the monochrome
            // state would print the black of the remaining lines through the colour weave's
            // nozzles: lines the monochrome passes printed are printed again, in the wrong place.
            if (icm.color_mono == 0) {
                RCG_TRY(autoBottomE(*job));
            }
        } else if (job->auto_bottom_pending != 0) {
            if (job->stored_rasters >= job->page_end) {
                job->auto_bottom_pending = 0;
            }
            const int32_t after = job->ab_start + job->ab_count;
            if (job->ab_count > 0 &&
                RBM_SearchNextRaster(job->rbm, after, job->stored_rasters - after) < 0 &&
                RBM_SearchNextRaster(job->rbm, job->ab_start, job->ab_count) >= 0) {
                job->head_top_pending = 0;
                job->auto_bottom_pending = 0;
                int32_t ignored = 0;
                RCG_TRY(MLE_ChangeMicroWeaveLogic(job->mle, 3, 0, &ignored));
            }
        }
        if (icm.color_mono != 0 && FormatE(*job)) {
            RCG_TRY(colourMonoRoundE(*job, moved, switched));
            if (switched) {
                continue;
            }
        } else {
            if (job->head_top_pending != 0) {
                RCG_TRY(headTopSearch(*job, moved));
            }
            if (icm.color_mono != 0 && multipleOf(job->passes_since_switch, job->cm_cycle_now)) {
                colourMonoSearch(*job);
            }
        }
        if (job->page_extended != 0) {
            job->page_extended = 0;
            int32_t v = 0;
            RCG_TRY(MLE_ChangeMicroWeaveLogic(job->mle, -1, job->page_end, &v));
            if (v > job->head_pos) {
                job->head_pos = v;
                ICM_Updata_Bufferingarea(job);
                if (FormatE(*job)) {
                    continue; // the second format's loop goes on with the moved weave
                }
                return RcgCode::Ok;
            }
            if (v < job->head_pos) {
                return RcgCode::PageLengthDisagrees;
            }
        }
        if (moved) {
            // After a restart that moved the head down the second format's loop goes on: the
            // passes of the restarted weave are drawn as soon as the ring holds their rows, also
            // in the page end's last call. A restart that did not move it down (a resource whose
            // skip window starts above where a restart puts the head) returns as the first
            // format does, so that it cannot repeat within one call.
            if (FormatE(*job) && job->head_pos > headBefore) {
                continue;
            }
            return RcgCode::Ok;
        }
        if (job->head_top_pending != 0) {
            // The lines this pass prints, for the restarts of the head-top search (which
            // stand no higher than the last of them).
            PassLines lines;
            RCG_TRY(passLines(*job, lines));
            job->printed_end = std::max(job->printed_end, lines.end);
        }
        RCG_TRY(icm.four_color != 0 ? drawFourColour(*job) : drawPlanes(*job));
        bool end = false;
        RCG_TRY(MLE_Next(job->mle, &job->head_pos, &end));
        job->schedule_end = end ? 1 : 0;
        ++job->pass_count;
        ++job->passes_since_switch;
        if (icm.color_mono != 0 && job->events[job->event_read].trigger <= job->head_pos &&
            multipleOf(job->passes_since_switch, icm.cm_cycle)) {
            RCG_TRY(colourMonoSwitch(*job));
        }
        ICM_Updata_Bufferingarea(job);
        if (icm.arc != 0) {
            RCG_TRY(ICM_Calc_ARC_vpos(job, MLE_GetVPos(job->mle)));
        }
        if (icm.hshift != 0 && ++job->hshift_pass_count >= icm.hshift_passes[job->hshift_row]) {
            job->hshift_pass_count = 0;
            job->hshift_row = static_cast<int16_t>((job->hshift_row + 1) % icm.hshift_rows);
        }
    }
}

} // namespace hl::rcg
