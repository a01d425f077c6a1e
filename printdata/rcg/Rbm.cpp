/*
 * Keeps the latest rasters of a page in a ring and answers questions about where ink lies in them.
 * Storing a row fills one ring line and sets its mask of occupied slots; the readers consult that
 * mask first, since bytes and blank widths under a clear bit may be left from an older raster.
 * RBM_StartPage must run before rows are stored, because it sets the margins and colour masks they
 * are stored and searched with. The searches work on the masks alone and never touch the raster
 * bytes.
 */
#include "rcg/Rbm.h"

#include <algorithm>

namespace hl::rcg {

namespace {
int32_t lineOf(const RBM_OBJ* rbm, int32_t raster) { return raster % rbm->depth; }
int32_t keptSlots(const RBM_OBJ* rbm) { return rbm->color_count; }
} // namespace

RcgCode RBM_Constructor(RBM_OBJ** out, int32_t bytes_per_plane, int16_t color_count, int32_t depth,
                        int32_t line_bytes, const IRACS_CALLBACK* callbacks) {
    *out = nullptr;
    Host host(callbacks);
    RBM_OBJ* rbm = host.alloc<RBM_OBJ>();
    if (rbm == nullptr) {
        return RcgCode::NoMemoryRing;
    }
    // The table is kept by pointer, not copied, so it must outlive the ring; the destructor still
    // needs it.
    rbm->callbacks = callbacks;
    rbm->bytes_per_plane = bytes_per_plane;
    rbm->color_count = color_count;
    rbm->depth = depth;
    rbm->line_bytes = line_bytes;
    // Any failure after this point takes down the partly built record, and the caller's pointer
    // stays null.
    auto fail = [&](RcgCode code) {
        RBM_Destructor(rbm);
        return code;
    };
    const size_t ringBytes = static_cast<size_t>(depth) * static_cast<size_t>(line_bytes);
    for (int16_t j = 0; j < color_count && j < 16; ++j) {
        if (ringBytes > 0 && (rbm->data[j] = host.alloc<uint8_t>(ringBytes)) == nullptr) {
            return fail(RcgCode::NoMemoryRingData);
        }
        rbm->left[j] = host.alloc<int32_t>(static_cast<size_t>(depth));
        rbm->right[j] = host.alloc<int32_t>(static_cast<size_t>(depth));
        if (rbm->left[j] == nullptr || rbm->right[j] == nullptr) {
            return fail(RcgCode::NoMemoryWidths);
        }
    }
    if ((rbm->line_masks = host.alloc<uint16_t>(static_cast<size_t>(depth))) == nullptr) {
        return fail(RcgCode::NoMemoryLineMasks);
    }
    *out = rbm;
    return RcgCode::Ok;
}

void RBM_Destructor(RBM_OBJ* rbm) {
    if (rbm == nullptr) {
        return;
    }
    // The callbacks are taken from the record, which is itself released last because the other
    // pointers are read out of it.
    Host host(rbm->callbacks);
    for (int j = 0; j < 16; ++j) {
        host.release(rbm->data[j]);
        host.release(rbm->left[j]);
        host.release(rbm->right[j]);
    }
    host.release(rbm->line_masks);
    host.release(rbm);
}

RcgCode RBM_StartPage(RBM_OBJ* rbm, int32_t first_byte, bool four_color, int16_t four_mask,
                      int16_t color_mask, int32_t gap) {
    Host host(rbm->callbacks);
    rbm->first_byte = first_byte;
    rbm->four_color = four_color ? 1 : 0;
    rbm->four_mask = four_mask;
    rbm->color_mask = color_mask;
    rbm->gap = gap;
    // A ring line is left margin, plane bytes, right margin: with line_bytes 120, first_byte 8 and
    // bytes_per_plane 100 the right margin is 12.
    rbm->right_pad = rbm->line_bytes - first_byte - rbm->bytes_per_plane;
    // Rows are written between the margins only, so this clearing is what makes the margins zero
    // for the whole page.
    for (int32_t j = 0; j < keptSlots(rbm); ++j) {
        if (rbm->data[j] != nullptr) {
            host.fill(rbm->data[j], 0, static_cast<size_t>(rbm->depth) * rbm->line_bytes);
        }
    }
    // Clearing the masks makes every line blank; the width arrays need no reset, as they are read
    // only under a set bit.
    host.fill(rbm->line_masks, 0, sizeof(uint16_t) * static_cast<size_t>(rbm->depth));
    return RcgCode::Ok;
}

RcgCode RBM_SetRasterdata(RBM_OBJ* rbm, int32_t raster, uint32_t plane_stride, const uint8_t* row,
                          uint16_t* mask) {
    const IRACS_CALLBACK& cb = *rbm->callbacks;
    const int32_t line = lineOf(rbm, raster);
    uint16_t m = 0;
    int32_t slot = 0;
    for (int32_t j = 0; j < rbm->color_count; ++j) {
        // In four-colour mode a plane outside four_mask takes no slot, so the kept planes close
        // up: with mask 1011 binary, planes 0, 1 and 3 go to slots 0, 1 and 2. Line masks and
        // color_mask therefore count slots, not source planes.
        if (rbm->four_color != 0 && (rbm->four_mask & (1 << j)) == 0) {
            continue;
        }
        const uint8_t* plane = row + static_cast<size_t>(j) * plane_stride;
        const int32_t lead = cb.memsearch(plane, rbm->bytes_per_plane);
        // A plane that is zero throughout is neither copied nor measured; its clear mask bit hides
        // the old contents of the line.
        if (lead < rbm->bytes_per_plane) {
            m = static_cast<uint16_t>(m | (1u << slot));
            uint8_t* dst = rbm->data[slot] + static_cast<size_t>(line) * rbm->line_bytes + rbm->first_byte;
            cb.memcpy(dst, plane, static_cast<size_t>(rbm->bytes_per_plane));
            // Widths are measured from the ends of the ring line, margins included: 5 leading zero
            // bytes after a first_byte of 8 give 13.
            rbm->left[slot][line] = lead + rbm->first_byte;
            rbm->right[slot][line] = cb.memrsearch(plane, rbm->bytes_per_plane) + rbm->right_pad;
        }
        ++slot;
    }
    // Replaces the whole mask, which also drops the raster that used this line depth rasters
    // earlier.
    rbm->line_masks[line] = m;
    *mask = m;
    return RcgCode::Ok;
}

// Clearing the mask is enough, since the readers do not look at bytes or widths without it.
void RBM_SetBlankRasterdata(RBM_OBJ* rbm, int32_t raster) { rbm->line_masks[lineOf(rbm, raster)] = 0; }

uint16_t RBM_GetLineMask(const RBM_OBJ* rbm, int32_t raster) {
    if (raster < 0) {
        return 0;
    }
    return rbm->line_masks[lineOf(rbm, raster)];
}

// The pointer is to the start of the line, left margin included, and its contents last until a
// later raster reuses the line.
const uint8_t* RBM_GetRasterdata(const RBM_OBJ* rbm, int32_t raster, int32_t slot) {
    if (raster < 0) {
        return nullptr;
    }
    const int32_t line = lineOf(rbm, raster);
    if ((rbm->line_masks[line] & (1u << slot)) == 0) {
        return nullptr;
    }
    return rbm->data[slot] + static_cast<size_t>(line) * rbm->line_bytes;
}

bool RBM_GetSpeacesize(const RBM_OBJ* rbm, int32_t raster, int32_t slot, int32_t* left,
                       int32_t* right) {
    if (raster < 0) {
        return false;
    }
    const int32_t line = lineOf(rbm, raster);
    if ((rbm->line_masks[line] & (1u << slot)) == 0) {
        return false;
    }
    *left = rbm->left[slot][line];
    *right = rbm->right[slot][line];
    return true;
}

int32_t RBM_SearchNextRaster(const RBM_OBJ* rbm, int32_t first, int32_t count) {
    // Only the start is clipped to 0, the end stays: first -3 and count 5 examine rasters 0 and 1.
    // A count above depth would meet the same ring lines again.
    for (int32_t n = std::max(first, 0); n < first + count; ++n) {
        if (rbm->line_masks[lineOf(rbm, n)] != 0) {
            return n;
        }
    }
    return -1;
}

int32_t RBM_SearchNextColorRaster(const RBM_OBJ* rbm, int32_t first, int32_t count) {
    for (int32_t n = std::max(first, 0); n < first + count; ++n) {
        if ((rbm->line_masks[lineOf(rbm, n)] & rbm->color_mask) != 0) {
            return n;
        }
    }
    return -1;
}

int32_t RBM_SearchNextMonoRaster(const RBM_OBJ* rbm, int32_t first, int32_t count) {
    int32_t run = 0;
    for (int32_t n = std::max(first, 0); n < first + count; ++n) {
        if ((rbm->line_masks[lineOf(rbm, n)] & rbm->color_mask) == 0) {
            if (++run >= rbm->gap) {
                return n - run + 1;
            }
        } else {
            run = 0;
        }
    }
    return -1;
}

int32_t RBM_SearchNextColorRasterHHead(const RBM_OBJ* rbm, int32_t first, int32_t count) {
    const int32_t n = RBM_SearchNextColorRaster(rbm, first, count);
    // No line from first up to n has colour ink, so a non-blank line n - 1 is purely monochrome.
    // The test n > 0 also lets -1 pass through unchanged.
    if (n > first && n > 0 && rbm->line_masks[lineOf(rbm, n - 1)] != 0) {
        return n - 1;
    }
    return n;
}

int32_t RBM_SearchNextMonoRasterHHead(const RBM_OBJ* rbm, int32_t first, int32_t count,
                                      int32_t window, int32_t pitch) {
    const int32_t T = rbm->gap;
    const int32_t end = first + count;
    // z counts blank lines before the first monochrome line, m the lines from there to the last
    // monochrome one, and t the blank lines since, which join m only if more monochrome follows.
    int32_t z = 0, m = 0, t = 0;
    // One line into the counters: answers false at a line with colour ink.
    auto take = [&](int32_t n) {
        const uint16_t mask = rbm->line_masks[lineOf(rbm, n)];
        if ((mask & rbm->color_mask) != 0) {
            return false;
        }
        if (mask == 0) {
            (m == 0 ? z : t) += 1;
        } else {
            m += 1 + t;
            t = 0;
        }
        return true;
    };
    for (int32_t n = std::max(first, 0); n < end; ++n) {
        // Colour ink ends the stretch, and counting starts afresh on the next line.
        if (!take(n)) {
            z = m = t = 0;
            continue;
        }
        if (z + m + t < T + 2) {
            continue;
        }
        // Leaves the leading blank lines out of the stretch; s is fixed before the loop below
        // moves the counters on.
        const int32_t s = n - (m + t) + 1;
        int32_t e = n + 1;
        // Extends the stretch to the next colour line or the end of the range, so that the
        // decision rests on its full length; e ends one past it.
        while (e < end && take(e)) {
            ++e;
        }
        const auto ceilDiv = [](int32_t a, int32_t b) { return b > 0 ? (a + b - 1) / b : 0; };
        // With T 10, window 30 and m 45 the passes are 5 against 2 x pitch: a pitch of 4 makes the
        // switch worthwhile (5 < 8), a pitch of 2 does not (5 < 4 fails).
        if (T < e - s && ceilDiv(m, T) < ceilDiv(m, window) * pitch) {
            return s == 0 || z > 0 ? s : s + 1;
        }
        // Only the first stretch that reaches T + 2 lines is judged; if it fails, later ones in
        // the range are not tried.
        return -1;
    }
    return -1;
}

void RBM_CountFrequencyDotCount(const RBM_OBJ* rbm, int32_t histogram[4], int32_t x, int32_t a,
                                int32_t step, int32_t r0, int32_t rmin, int32_t r1,
                                int32_t bits_per_dot, int32_t slot) {
    const int32_t k = 8 / bits_per_dot;
    const int32_t byte = x / k;
    // The leftmost dot sits in the highest bits. At 2 bits per dot, x = 5 is byte 1 with a shift
    // of 4.
    const int32_t shift = bits_per_dot * (k - x % k - 1);
    const int32_t mask = bits_per_dot == 1 ? 1 : 3;
    // A step of 0 or less would keep the loop below from ending.
    if (step <= 0 || byte < 0 || byte >= rbm->line_bytes) {
        return;
    }
    int32_t line = a;
    // Row and line advance together even when a pair is skipped, so they stay matched.
    for (int32_t row = r0; row < r1; row += step, line += step) {
        if (row < rmin || line < 0) {
            continue;
        }
        const int32_t l = lineOf(rbm, line);
        // A line blank in this slot adds nothing, not even to histogram[0], which counts empty
        // dots on occupied lines only.
        if ((rbm->line_masks[l] & (1u << slot)) == 0) {
            continue;
        }
        const uint8_t v = rbm->data[slot][static_cast<size_t>(l) * rbm->line_bytes + byte];
        ++histogram[(v >> shift) & mask];
    }
}

int32_t RBM_CountBlankRaster(const RBM_OBJ* rbm, int32_t first, int32_t count, int32_t slot) {
    int32_t n = 0;
    // Rasters before 0 have mask 0 and count as blank: from first = -2 with ink on raster 0 the
    // answer is 2, provided count allows it.
    while (n < count && (RBM_GetLineMask(rbm, first + n) & (1u << slot)) == 0) {
        ++n;
    }
    return n;
}

uint32_t RBM_GetRasterbufferSize(const RBM_OBJ* rbm) {
    return static_cast<uint32_t>(rbm->line_bytes) * static_cast<uint32_t>(rbm->depth) *
           static_cast<uint32_t>(rbm->color_count);
}

uint32_t RBM_SumAllocateMemorySize(const RBM_OBJ* rbm) {
    const uint64_t d = static_cast<uint64_t>(rbm->depth);
    // The 8 is two 4-byte widths per line and colour, the 2 is the line mask. The sum is formed in
    // 64 bits and capped, so a large ring reports the maximum instead of wrapping.
    const uint64_t sum = 8 * d * rbm->color_count +
                         d * (static_cast<uint64_t>(rbm->line_bytes) * rbm->color_count + 2) +
                         sizeof(RBM_OBJ);
    return static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
}

} // namespace hl::rcg
