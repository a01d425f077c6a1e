// Generation E's monochrome-photo band: input stage, per-band halftone and band object.
#include "gen-e/omvo/OmvoBandE.h"

#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvRecords.h"

#include "engine-b/omvo/OmvoBandDriver.h"
#include "engine-b/omvo/OmvoOrderedDither.h"

#include <algorithm>
#include <cstring>

namespace hl::genE {

namespace {

// Turns a band of one or two input lines into halftoned output planes. QZVOmvoHtInit builds one
// object with the input stage, the line buffers, the level tables and kernels, and the random
// state. For a band, QZVHtOmvo goes through QZVOmvoHalftone, where QZVOmvoChangeGray packs the
// pixels in pairs into the buffers and QZVOmvoDoHalftone then runs a kernel per plane on them.
// With RGB input the planes share one gray buffer; with ink-direct input each plane has its own.
// QZVHtPageEndOmvo has to close a page, because its bands share the random state and the error
// buffers.
constexpr int32_t kRgbBytes = 3;

// Copied rather than read through a cast pointer, since the input is known only as bytes and
// promises no 16-bit alignment. The level comes out in the machine's byte order.
uint32_t inkAt(const uint8_t* pixel, int32_t channel) {
    uint16_t v = 0;
    std::memcpy(&v, pixel + 2 * channel, 2);
    return v;
}

// Plane j of a pair from one pixel of each line: the level in both halves.
void inkDirectOnePixel(uint32_t* const* buffers, const uint8_t* const* lines, int32_t i,
                       int32_t channels) {
    for (int32_t j = 0; j < channels; ++j) {
        const int32_t c = kOmvoPlaneChannel[j];
        buffers[j][i] = inkAt(lines[0], c) * 0x10001u;
        buffers[j][i + 1] = inkAt(lines[1], c) * 0x10001u;
    }
}

// A level through a correction table of 256 16-bit levels (8.8 fixed point in, level out).
uint32_t corrected(const int32_t* e, uint32_t v) {
    const uint32_t hi = (v >> 8) & 0xFF, lo = v & 0xFF;
    // Entry 255 is the last, so there is no e[hi + 1] to interpolate towards; from 0xFF00 up the
    // low byte has no effect.
    if (hi == 255) {
        return uint32_t(e[255]);
    }
    // With v = 0x1280, e[18] = 1000 and e[19] = 1100, this gives 1000 + 100 x 128 / 256 = 1050.
    // The cast of lo keeps the product signed; without it a falling table would yield a huge
    // unsigned value before the division.
    return uint32_t(e[hi] + ((e[hi + 1] - e[hi]) * int32_t(lo)) / 256);
}

// The matrix as core B's ordered dither reads it, or null where its walk differs from this
// generation's (a size that is not a power of two, a vertical shift other than 2).
int16_t* mask16Of(const DITHER_MATRIX_INFO_STRUCT_TAG& m, MemManageBlock* memory, int32_t* error) {
    const int32_t cells = m.width * m.height;
    // ditherOnCoreB hands on cells - 1, which works as an index mask only for a power of two: 128
    // cells give 127. A matrix turned down here leaves error as it was, so the caller tells this
    // null from a failed allocation by looking at *error.
    if (m.thresholds == nullptr || m.shift_v != 2 || cells < 4 || (cells & (cells - 1)) != 0) {
        return nullptr;
    }
    auto* mask = static_cast<int16_t*>(QZVMemAlloc(memory, uint32_t(cells + 8) * 2, 1, error));
    if (mask != nullptr) {
        // Any value from 32,767 up lies above every threshold (cumulative rates of 4080 a size).
        for (int32_t i = 0; i < cells + 2; ++i) {
            // The two extra cells repeat the first two, so a read that runs just past the last
            // cell still meets the wrapped thresholds. The cap comes before the cast because a
            // value such as 40,000 would turn negative in 16 bits.
            mask[i] = static_cast<int16_t>(std::min<uint32_t>(m.thresholds[i % cells], 32767));
        }
    }
    return mask;
}

// A 2-bit gray dither plane on core B's ordered dither: this generation's first byte, then the
// cells from the first full pair.
void ditherOnCoreB(uint8_t* const* pair, const OMVO_DO_HALFTONE_STRUCT* rec, int32_t j,
                   const uint32_t* input, const DITHER_MATRIX_INFO_STRUCT_TAG& m, int32_t left,
                   int32_t count, int32_t phase, int32_t start) {
    static constexpr genB::OmvoDotMasks<2> kMasks{};
    uint32_t acc[2];
    // Has to run before the band call below, which takes its matrix position from s and the
    // leading byte of either line from the top byte of acc.
    const int32_t s =
        omvo_first_byte<2, false>(acc, pair, rec->level[j], input, m, phase, start, nullptr);
    // Rounding up lets a lone last pixel count as a whole cell. With left 0, phase 1 and count 8,
    // x is 1 and end is 8, which gives 4 cells and an area from 1 to 9.
    const int32_t x = left + (phase & 1), end = left + count;
    const int32_t cells = x < end ? (end - x + 1) / 2 : 0;
    genB::OMVO_AREA_STRUCT_tag areas[5] = {};
    areas[0] = {x, x + 2 * cells, 2 * cells, 1};
    // The first area covers the whole run; the other four are empty and sit at its end.
    for (int32_t k = 1; k < 5; ++k) {
        areas[k] = {end, end, 0, 1};
    }
    constexpr genB::OmvoCoreForm kForm = genB::kOmvoFormPlainRows;
    const genB::OmvoDitherBand<kForm> band{m.width * m.height - 1, rec->mask16[j], nullptr,
                                          uint32_t(count), phase};
    const genB::OmvoPlaneOut out{{pair[0], pair[1]}, kMasks.s};
    // The gray buffer holds one word a pair, so the input is entered at the phase rounded up to a
    // pair: phases 1 and 2 both start at word 1, phase 3 at word 2.
    genB::omvo_ordered_dither_band<2, false, true, genB::OMVO_SMB_STRUCT_tag[256], kForm>(
        band, areas, acc[0] >> 24, acc[1] >> 24, &rec->smb[j], 0, s - 4, input + (phase + 1) / 2,
        out, (phase + 1) & ~1);
}

} // namespace

// Takes an even start and end, as QZVOmvoChangeGray passes them, since the output is indexed by
// pair. The line pointers are advanced in place, so that an edge call after the span goes on where
// it stopped.
void rgb2_gray(uint32_t* const* buffers, const uint8_t** lines, const H_CONV_STRUCT_TAG* conv,
               int32_t /*channels*/, int32_t start, int32_t end) {
    uint32_t* out = buffers[0];
    const bool one_pixel = (conv->read_pattern & 0xF) == 1;
    uint32_t step = conv->step_pattern;
    int32_t p = start;
    if (conv->code == kHConvCopy && end > start) {
        // Two pixels a pair throughout: core B's gray blocks, 16 pixels of each line at a time
        // where the processor has the vectors (the same gray and packing).
        const int32_t blocks = (end - start) / genB::kOmvoGrayBlockPixels;
        // When the call returns false nothing has moved and the loop below does the whole span.
        // Otherwise the loop takes only the rest: of 40 pixels, two blocks cover 32 and the loop
        // 8.
        if (blocks > 0 && genB::omvo_gray_blocks(lines[0], lines[1], blocks, out + start / 2)) {
            const size_t bytes = size_t(blocks) * genB::kOmvoGrayBlockPixels * kRgbBytes;
            lines[0] += bytes;
            lines[1] += bytes;
            p += blocks * genB::kOmvoGrayBlockPixels;
        }
    }
    for (; p < end; p += 2) {
        const uint8_t* a = lines[0];
        const uint8_t* b = lines[1];
        const uint32_t a0 = omvo_gray_of(a), b0 = omvo_gray_of(b);
        const uint32_t a1 = one_pixel ? a0 : omvo_gray_of(a + kRgbBytes);
        const uint32_t b1 = one_pixel ? b0 : omvo_gray_of(b + kRgbBytes);
        out[p / 2] = a0 << 24 | a1 << 16 | b0 << 8 | b1;
        const size_t advance = size_t(kRgbBytes) * (step & 0xF);
        lines[0] += advance;
        lines[1] += advance;
        step >>= 4;
        // Each nibble of the pattern is an advance in input pixels, lowest first, and the pattern
        // restarts once no nonzero nibble is left. A pattern of 0x10 would use the same input for
        // two pairs and then move on by one pixel.
        if (step == 0) {
            step = conv->step_pattern;
        }
    }
}

// Fills a whole pair from a single pixel of each line, so it serves an odd first pixel as well as
// a lone last one: start 5 and start 4 both write word 2. The half that lies outside the band
// merely gets a copy.
void rgb2_gray_1pix(uint32_t* const* buffers, const uint8_t** lines,
                    const H_CONV_STRUCT_TAG* conv, int32_t /*channels*/, int32_t start,
                    int32_t /*end*/) {
    const uint32_t a = omvo_gray_of(lines[0]), b = omvo_gray_of(lines[1]);
    buffers[0][start / 2] = a << 24 | a << 16 | b << 8 | b;
    // For the other codes the pointers stay, so a span that follows a leading edge begins at the
    // same input pixel.
    if (conv->code == kHConvCopy) {
        lines[0] += kRgbBytes;
        lines[1] += kRgbBytes;
    }
}

void QZVOmvoDirect(uint32_t* const* buffers, const uint8_t** lines, const H_CONV_STRUCT_TAG* conv,
                   int32_t channels, int32_t start, int32_t end) {
    uint32_t read = conv->read_pattern, step = conv->step_pattern;
    const size_t pixel = size_t(channels) * 2;
    for (int32_t i = start & ~1; i < end; i += 2) {
        if ((read & 0xF) == 1) {
            inkDirectOnePixel(buffers, lines, i, channels);
        } else {
            for (int32_t j = 0; j < channels; ++j) {
                const int32_t c = kOmvoPlaneChannel[j];
                buffers[j][i] = inkAt(lines[0], c) << 16 | inkAt(lines[0] + pixel, c);
                buffers[j][i + 1] = inkAt(lines[1], c) << 16 | inkAt(lines[1] + pixel, c);
            }
        }
        const size_t advance = pixel * (step & 0xF);
        lines[0] += advance;
        lines[1] += advance;
        read >>= 4;
        step >>= 4;
        // The read pattern alone decides the restart, because a step nibble may be zero in
        // mid-pattern. Both patterns therefore need the same number of nibbles, or they would fall
        // out of step.
        if (read == 0) {
            read = conv->read_pattern;
            step = conv->step_pattern;
        }
    }
}

void QZVOmvoDirect1Pix(uint32_t* const* buffers, const uint8_t** lines,
                       const H_CONV_STRUCT_TAG* conv, int32_t channels, int32_t start,
                       int32_t /*end*/) {
    // An odd start is rounded down to its pair, so the pixel lands in both halves of the words the
    // span would have used.
    inkDirectOnePixel(buffers, lines, start & ~1, channels);
    if (conv->code == kHConvCopy) {
        lines[0] += size_t(channels) * 2;
        lines[1] += size_t(channels) * 2;
    }
}

GRAY_CHANGE_STRUCT* QZVOmvoInitGray(int32_t input_kind, int32_t dot_mode_code,
                                    MemManageBlock* memory, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (memory == nullptr) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    const bool direct = QZVIsInkDirect(input_kind) != 0;
    const bool rgb = input_kind == 0 || input_kind == 1 || input_kind == 2 || input_kind == 3 ||
                     input_kind == 7;
    const bool code_ok = dot_mode_code == kHConvCopy || dot_mode_code == kHConvTwice ||
                         dot_mode_code == kHConvFour || dot_mode_code == kHConvEight ||
                         dot_mode_code == kHConvSixteen;
    // Kinds 9 and 10 are accepted only when QZVIsInkDirect confirms them; any other kind outside
    // the RGB list is refused, as is an unlisted dot mode code.
    if (!(rgb || ((input_kind == 9 || input_kind == 10) && direct)) || !code_ok) {
        *error = kQzvUnsupported;
        return nullptr;
    }
    auto* g = static_cast<GRAY_CHANGE_STRUCT*>(
        QZVMemAlloc(memory, sizeof(GRAY_CHANGE_STRUCT), 1, error));
    if (g == nullptr) {
        return nullptr;
    }
    *error = QZVSetHConvInfo(&g->conv, dot_mode_code);
    if (*error != kQzvOk) {
        return nullptr;
    }
    // The span and edge functions must come from the same family: the gray ones write one word a
    // pair into buffer 0, the direct ones two words a pair into a buffer per plane.
    g->span = direct ? QZVOmvoDirect : rgb2_gray;
    g->edge = direct ? QZVOmvoDirect1Pix : rgb2_gray_1pix;
    return g;
}

int32_t QZVOmvoChangeGray(uint32_t* const* buffers, const GRAY_CHANGE_STRUCT* stage,
                          const uint8_t* const* lines, int32_t count, int32_t phase,
                          int32_t line_count, int32_t channels) {
    if (buffers == nullptr || stage == nullptr || lines == nullptr || stage->span == nullptr ||
        stage->edge == nullptr) {
        return kQzvBadArgument;
    }
    // A single line stands in for both lines of the pair. The array is a local copy, so the
    // caller's pointers do not move while the stages advance these.
    const uint8_t* pair[2] = {lines[0], line_count == 2 ? lines[1] : lines[0]};
    const int32_t end = phase + count;
    // The band is cut at pair borders. Phase 1 with count 4 gives an edge at 1, a span from 2 to 4
    // and an edge at 4.
    if ((phase & 1) != 0) {
        stage->edge(buffers, pair, &stage->conv, channels, phase, phase + 1);
    }
    stage->span(buffers, pair, &stage->conv, channels, (phase + 1) & ~1, end & ~1);
    // Without the test on count, an empty band at an odd phase would write a trailing pixel too.
    if ((end & 1) != 0 && count > 0) {
        stage->edge(buffers, pair, &stage->conv, channels, end - 1, end);
    }
    return kQzvOk;
}

int32_t omvo_ed_param_of(int32_t method, int32_t bits, int32_t h_res, int32_t v_res) {
    if (method != 1) {
        return int32_t(OmvoEdParam::None);
    }
    // Widened so that 2 x v and 4 x v cannot overflow. One bit at 1200 x 600 gives OneBit2x1, two
    // bits at 2400 x 600 give TwoBit4x1, and a ratio not listed gives -1.
    const int64_t h = h_res, v = v_res;
    if (bits == 1) {
        return h == v ? int32_t(OmvoEdParam::OneBit1x1)
               : h == 2 * v ? int32_t(OmvoEdParam::OneBit2x1)
                            : -1;
    }
    if (bits == 2) {
        return h == v       ? int32_t(OmvoEdParam::TwoBit1x1)
               : h == 2 * v ? int32_t(OmvoEdParam::TwoBit2x1)
               : h == 4 * v ? int32_t(OmvoEdParam::TwoBit4x1)
                            : -1;
    }
    return -1;
}

uint32_t* get_lut_1d(const OmvoLutInfo* lut, int32_t planes, MemManageBlock* memory,
                     int32_t* error) {
    // The column count must equal the plane count, since the copy below uses planes as the row
    // length of both tables.
    if (lut->columns != planes || (planes != 8 && planes != 10)) {
        *error = kQzvNoPrintMode;
        return nullptr;
    }
    if (lut->rows != kOmvoLutRows) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    auto* out = static_cast<uint32_t*>(
        QZVMemAlloc(memory, uint32_t(4 * kOmvoLutRows * planes), 1, error));
    if (out == nullptr) {
        return nullptr;
    }
    for (int32_t r = 0; r < kOmvoLutRows; ++r) {
        for (int32_t j = 0; j < planes; ++j) {
            // Reorders the columns from channel to plane order once, so that later code can index
            // by level x planes + plane without the channel map.
            out[r * planes + j] = lut->lut[r * planes + kOmvoPlaneChannel[j]];
        }
    }
    return out;
}

// Builds the record in order of dependence: the direct tables need sml, and the kernels of method
// 1 need rec->ed. A failed step returns null and frees nothing here; what was allocated stays with
// the memory manager.
OMVO_DO_HALFTONE_STRUCT* QZVOmvoInitDoHt(const OmvoDoHtParams& p, MemManageBlock* memory,
                                         int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (p.lut == nullptr || p.smb == nullptr || p.dither == nullptr || memory == nullptr ||
        (p.planes != 8 && p.planes != 10)) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    if (p.bits != 1 && p.bits != 2) {
        *error = kQzvUnsupported;
        return nullptr;
    }
    auto* rec = static_cast<OMVO_DO_HALFTONE_STRUCT*>(
        QZVMemAlloc(memory, sizeof(OMVO_DO_HALFTONE_STRUCT), 1, error));
    if (rec == nullptr) {
        return nullptr;
    }
    rec->input_kind = p.input_kind;
    rec->bits = p.bits;
    rec->dither = p.dither;
    rec->ordered = get_lut_1d(p.lut, p.planes, memory, error);
    if (rec->ordered == nullptr) {
        return nullptr;
    }
    // Only allocated here; QZVOmvoDoHalftone fills it at the first band of gray input.
    rec->corrected = static_cast<uint32_t*>(
        QZVMemAlloc(memory, uint32_t(4 * kOmvoLutRows * p.planes), 1, error));
    if (rec->corrected == nullptr) {
        return nullptr;
    }
    rec->sml = QZVOmvoSetSmlTable(p.smb, p.planes, memory, error);
    if (rec->sml == nullptr) {
        return nullptr;
    }
    const bool direct = QZVIsInkDirect(p.input_kind) != 0;
    for (int32_t j = 0; j < p.planes; ++j) {
        rec->correction[j] = p.smb->colours[j].index;
        if (direct) {
            rec->direct[j] = static_cast<OmvoLevelRow*>(
                QZVMemAlloc(memory, uint32_t(sizeof(OmvoLevelRow) * kOmvoDirectLevels), 1, error));
            if (rec->direct[j] == nullptr) {
                return nullptr;
            }
        }
    }
    if (direct) {
        *error = QZVOmvoSetInkDirectSmlTable(rec->direct, rec->sml, p.planes, p.bits);
        if (*error != kQzvOk) {
            return nullptr;
        }
    }
    rec->ed = OmvoInitEd(p.method, p.planes, p.band_width, p.bits, p.input_kind, p.ed_param,
                         memory, error);
    if (rec->ed == nullptr) {
        return nullptr;
    }
    const OmvoKernelFn dither = direct ? (p.bits == 1 ? omvo_drt_halftone_dt_1bit
                                                      : omvo_drt_halftone_dt_2bit)
                                       : (p.bits == 1 ? omvo_halftone_dt_1bit
                                                      : omvo_halftone_dt_2bit);
    for (int32_t j = 0; j < p.planes; ++j) {
        rec->kernels[j] = dither;
    }
    // Only gray input at 2 bits can take the path through ditherOnCoreB, so only then are the smb
    // tables and the 16-bit masks made.
    if (!direct && p.bits == 2) {
        rec->smb = static_cast<genB::OMVO_SMB_STRUCT_tag(*)[kOmvoGrayLevels]>(QZVMemAlloc(
            memory, uint32_t(sizeof(genB::OMVO_SMB_STRUCT_tag) * kOmvoGrayLevels * size_t(p.planes)),
            1, error));
        if (rec->smb == nullptr) {
            return nullptr;
        }
        const int16_t* of_matrix[kOmvoMaxPlanes] = {};
        for (int32_t j = 0; j < p.planes; ++j) {
            const int32_t k = p.dither->matrix_of_ink[j];
            if (k < 0 || k >= kDitherMaxInks) {
                *error = kQzvBadArgument;
                return nullptr;
            }
            // Planes that use the same matrix share one mask. A null mask with no error is a valid
            // result: the plane then stays with its ordinary kernel.
            if (of_matrix[k] == nullptr) {
                of_matrix[k] = mask16Of(p.dither->matrices[k], memory, error);
                if (*error != kQzvOk) {
                    return nullptr;
                }
            }
            rec->mask16[j] = of_matrix[k];
            // Planes with an error block get the same mask in rec->ed, for the kernel that may
            // replace the dither below.
            if (rec->ed->err_block[j] != nullptr) {
                rec->ed->mask16[j] = of_matrix[k];
            }
        }
    }
    if (p.method == 1) {
        if (rec->ed->ed_kernel == nullptr || (p.output_type != 9 && p.output_type != 16)) {
            *error = kQzvUnsupported;
            return nullptr;
        }
        // Planes 4 to 6 switch from dither to the kernel of rec->ed; they exist because planes is
        // 8 or 10. The new pointer also keeps them off the ditherOnCoreB path, even where their
        // mask is set.
        for (int32_t j = 4; j <= 6; ++j) {
            rec->kernels[j] = rec->ed->ed_kernel;
        }
    }
    *error = kQzvOk;
    return rec;
}

int32_t QZVOmvoDoHalftone(uint8_t* const* out, OMVO_DO_HALFTONE_STRUCT* rec, MPS_RAND_STRUCT* rand,
                          uint32_t* const* buffers, int32_t planes, uint32_t stride, int32_t phase,
                          int32_t count, int32_t left, int32_t line_count, int32_t line) {
    if (out == nullptr || rec == nullptr || rand == nullptr || buffers == nullptr ||
        rec->dither == nullptr || rec->ed == nullptr || rec->ordered == nullptr ||
        rec->corrected == nullptr || rec->sml == nullptr || planes < 1 ||
        planes > kOmvoMaxPlanes) {
        return kQzvBadArgument;
    }
    for (int32_t j = 0; j < planes; ++j) {
        if (rec->kernels[j] == nullptr || rec->correction[j] == nullptr) {
            return kQzvBadArgument;
        }
    }
    // The phase is a pixel position inside an output byte, which holds 8 pixels at 1 bit and 4 at
    // 2 bits.
    if (phase < 0 || phase > (rec->bits == 1 ? 7 : 3)) {
        return kQzvBadBand;
    }
    const bool direct = QZVIsInkDirect(rec->input_kind) != 0;
    // Built at the first band and again only when the plane count changes, since that count is
    // also the row length of the tables. A later change to the correction tables would go
    // unnoticed.
    if (!direct && rec->levels_built != planes) {
        rec->levels_built = planes;
        for (int32_t level = 0; level < kOmvoGrayLevels; ++level) {
            for (int32_t j = 0; j < planes; ++j) {
                const size_t at = size_t(level) * size_t(planes) + size_t(j);
                rec->corrected[at] = corrected(rec->correction[j], rec->ordered[at]);
                OmvoLevelRow& row = rec->level[j][level];
                omvo_level_row(rec->sml->tables[rec->sml->plane_table[j]], rec->corrected[at],
                               rec->bits, row);
                if (rec->smb != nullptr) {
                    // The same three entries as the level row, in the form ditherOnCoreB reads;
                    // filled together so that both paths use equal levels.
                    rec->smb[j][level] = {int32_t(row[0]), int32_t(row[1]), int32_t(row[2])};
                }
            }
        }
    }
    for (int32_t j = 0; j < planes; ++j) {
        const DITHER_MATRIX_INFO_STRUCT_TAG& m =
            rec->dither->matrices[rec->dither->matrix_of_ink[j]];
        const HV_STRUCT_TAG& o = rec->dither->offsets[j];
        // The plane's own offsets are added to the page position, so planes sharing a matrix can
        // start at different cells of it, and the pattern continues from band to band.
        const int32_t start = omvo_dither_start_index(m, left + o.h, line + o.v);
        // Planes lie stride bytes apart within a line's output. With one line both entries name
        // that line, as both inputs do in QZVOmvoChangeGray.
        uint8_t* pair[2] = {out[0] + size_t(stride) * size_t(j),
                            (line_count == 2 ? out[1] : out[0]) + size_t(stride) * size_t(j)};
        // Compares the kernel itself and not only the mask, because a plane switched to another
        // kernel in QZVOmvoInitDoHt may still own a mask.
        if (rec->kernels[j] == omvo_halftone_dt_2bit && rec->mask16[j] != nullptr) {
            ditherOnCoreB(pair, rec, j, buffers[0], m, left, count, phase, start);
            continue;
        }
        // Planes 8 and 9 of ten are halftoned like the others, never left blank.
        rec->kernels[j](pair, direct ? rec->direct[j] : rec->level[j],
                        direct ? buffers[j] : buffers[0], &m, left, count, phase, start, rand,
                        rec->ed, direct ? rec->correction[j] : nullptr, j);
    }
    return kQzvOk;
}

int32_t QZVOmvoPageEndDoHt(OMVO_DO_HALFTONE_STRUCT* rec, int32_t planes) {
    // A missing record is not an error here; there is simply nothing to clear.
    if (rec != nullptr && rec->ed != nullptr) {
        QZVOmvoClearErrorBuffer(rec->ed, planes);
    }
    return kQzvOk;
}

OmvoHtStruct* QZVOmvoHtInit(const OmvoDoHtParams& p, int32_t dot_mode_code, MemManageBlock* memory,
                            int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (memory == nullptr || p.band_width < 0) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    auto* o = static_cast<OmvoHtStruct*>(QZVMemAlloc(memory, sizeof(OmvoHtStruct), 1, error));
    if (o == nullptr) {
        return nullptr;
    }
    o->band_width = p.band_width;
    o->colours = p.planes;
    o->gray = QZVOmvoInitGray(p.input_kind, dot_mode_code, memory, error);
    if (o->gray == nullptr) {
        return nullptr;
    }
    // The 12 pixels beyond the band width leave room for the phase, which shifts the pixels to the
    // right in the buffer. A width of 100 gives 112 words for ink-direct input and 56 for gray.
    const uint32_t words = uint32_t((p.band_width + 12) & ~3);
    const int32_t buffers = QZVIsInkDirect(p.input_kind) != 0 ? p.planes : 1;
    for (int32_t j = 0; j < buffers; ++j) {
        // Ink-direct: two words a pair; gray: one (the gray buffer's (w + 12) x 2 bytes hold
        // half as many words, rounded to whole words of 8 bytes).
        const uint32_t n = buffers == 1 ? ((uint32_t(p.band_width) + 12) * 2 / 8) * 2 : words;
        o->buffers[j] = static_cast<uint32_t*>(QZVMemAlloc(memory, n * 4, 1, error));
        if (o->buffers[j] == nullptr) {
            return nullptr;
        }
    }
    o->ht = QZVOmvoInitDoHt(p, memory, error);
    if (o->ht == nullptr) {
        return nullptr;
    }
    o->rand = QZVInitRand(memory, error);
    if (o->rand == nullptr) {
        return nullptr;
    }
    *error = kQzvOk;
    return o;
}

int32_t QZVOmvoHalftone(OmvoHtStruct* o, const uint8_t* const* in, uint8_t* const* out,
                        uint32_t stride, int32_t phase, uint32_t count, uint32_t left,
                        uint32_t line_count, uint32_t line) {
    if (o == nullptr) {
        return kQzvNoBandObject;
    }
    if (in == nullptr || out == nullptr || (line_count != 1 && line_count != 2) ||
        in[0] == nullptr || out[0] == nullptr ||
        (line_count == 2 && (in[1] == nullptr || out[1] == nullptr))) {
        return kQzvBadBand;
    }
    if (o->gray == nullptr || o->ht == nullptr || o->rand == nullptr) {
        return kQzvBadArgument;
    }
    // Summed in 64 bits, because count + left could wrap in 32 bits and a far too wide band would
    // then pass.
    if (uint64_t(o->band_width) < uint64_t(count) + left || phase < 0) {
        return kQzvBadBand;
    }
    if (o->colours > kOmvoMaxPlanes || o->buffers[0] == nullptr) {
        return kQzvBadArgument;
    }
    // Must come first, since the kernels read the buffers it fills. They receive the same phase,
    // so both steps agree on where the band's first pixel lies.
    int32_t rc = QZVOmvoChangeGray(o->buffers, o->gray, in, int32_t(count), phase,
                                   int32_t(line_count), o->colours);
    if (rc != kQzvOk) {
        return rc;
    }
    return QZVOmvoDoHalftone(out, o->ht, o->rand, o->buffers, o->colours, stride, phase,
                             int32_t(count), int32_t(left), int32_t(line_count), int32_t(line));
}

int32_t QZVOmvoHalftonePageEnd(OmvoHtStruct* o) {
    if (o == nullptr || o->ht == nullptr) {
        return kQzvNoPageObject;
    }
    // The random state and the error buffers are handled together, because both carry over from
    // band to band within a page.
    QZVSetRandSeed(o->rand);
    return QZVOmvoPageEndDoHt(o->ht, o->colours);
}

int32_t QZVHtOmvo(OmvoInfo* info, const uint8_t* const* in, uint8_t* const* out, uint32_t stride,
                  int32_t phase, uint32_t count, uint32_t left, uint32_t line_count, uint32_t line,
                  int32_t /*unused*/, const void* /*unused_pointer*/) {
    // A missing object is reported as kQzvNoBandObject here but as kQzvNoPageObject at page end,
    // so the code tells which call failed.
    if (info == nullptr || info->ht == nullptr) {
        return kQzvNoBandObject;
    }
    return QZVOmvoHalftone(info->ht, in, out, stride, phase, count, left, line_count, line);
}

int32_t QZVHtPageEndOmvo(OmvoInfo* info) {
    if (info == nullptr || info->ht == nullptr) {
        return kQzvNoPageObject;
    }
    return QZVOmvoHalftonePageEnd(info->ht);
}

} // namespace hl::genE
