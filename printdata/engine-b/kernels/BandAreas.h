// The clipping of a line's five horizontal areas (left border, left transition, normal area,
// right transition, right border) to one band, shared by the colour and the monochrome-photo
// kernels. An area is any record with `start` and `end` (the column after the last); its other
// fields keep the line's values.
#pragma once

#include "common/Status.h"

#include <algorithm>
#include <cstdint>

namespace hl::genB::kern {

// What differs between the engines once the band's areas are found.
struct AreaClipTraits {
    // A band that starts at the line's even end: true empties every area at the band end
    // (start and end), false moves only the starts there.
    bool empty_at_line_end;
    // Ends moved by the even-length step are cut back to the band end.
    bool clamp_to_band_end;
};
inline constexpr AreaClipTraits kColourAreaClip{false, false};
inline constexpr AreaClipTraits kOmvoAreaClip{true, true};

// `page` (five areas) clipped to the columns x .. band_end - 1 into `out`, each area made an
// even number of columns wide (later non-empty areas move right by one for each column added).
// `line_end` is the line width made even. Overlapping transitions first meet at their midpoint,
// made even. kStatusBadResource when x lies in no area and is not `line_end`, or when band_end
// lies in no area and is not 0.
template <typename Area>
int32_t clip_band_areas(const Area* page, int32_t x, int32_t band_end, int32_t line_end,
                        AreaClipTraits traits, Area* out) {
    Area work[5];
    std::copy(page, page + 5, work);
    if (work[3].start < work[1].end) {
        int32_t mid = (work[3].start + work[1].end) / 2;
        mid += mid & 1;
        work[1].end = work[3].start = mid;
    }
    std::copy(work, work + 5, out);
    int32_t k = 0;
    while (k < 5 && !(work[k].start <= x && x < work[k].end)) {
        ++k;
    }
    if (k < 5) {
        out[k].start = x;
        for (int32_t i = 0; i < k; ++i) {
            out[i].start = out[i].end = 0;
        }
    } else if (x == line_end) {
        for (int32_t i = 0; i < 5; ++i) {
            out[i].start = band_end;
            if (traits.empty_at_line_end) {
                out[i].end = band_end;
            }
        }
    } else {
        return pd::kStatusBadResource;
    }
    k = 0;
    while (k < 5 && !(work[k].start < band_end && band_end <= work[k].end)) {
        ++k;
    }
    if (k < 5) {
        out[k].end = band_end;
        for (int32_t i = k + 1; i < 5; ++i) {
            out[i].start = out[i].end = 0;
        }
    } else if (band_end == 0) {
        for (int32_t i = 0; i < 5; ++i) {
            out[i].start = out[i].end = 0;
        }
    } else {
        return pd::kStatusBadResource;
    }
    for (int32_t l = 0; l < 5; ++l) {
        if (((out[l].end - out[l].start) & 1) != 0) {
            ++out[l].end;
            for (int32_t i = l + 1; i < 5; ++i) {
                if (out[i].start != out[i].end) {
                    ++out[i].start;
                    ++out[i].end;
                }
            }
        }
    }
    if (traits.clamp_to_band_end) {
        for (int32_t l = 0; l < 5; ++l) {
            out[l].end = std::min(out[l].end, band_end);
        }
    }
    return pd::kStatusOk;
}

} // namespace hl::genB::kern
