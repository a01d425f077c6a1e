// A line's five horizontal areas (left border, left transition, normal area, right transition,
// right border), their clipping to one band, and the vertical zone of a band's line, shared by
// the colour and the monochrome-photo kernels. An area is any record with `start` and `end`
// (the column after the last); its other fields keep the line's values.
#pragma once

#include "common/Status.h"

#include <algorithm>
#include <cstdint>

namespace hl::genB::kern {

// The five areas of a line `line_end` columns wide (made even) from the widths of the left
// border and transition and the right transition and border. The normal area is {0, 0, 0, 1}
// when the other four leave it no room.
template <typename Area>
void build_line_areas(int32_t line_end, int32_t left_border, int32_t left_transition,
                      int32_t right_transition, int32_t right_border, Area* a) {
    const int32_t bl = left_border, tl = left_transition;
    const int32_t tr = right_transition, br = right_border, w = line_end;
    a[0] = {0, bl, bl, 1};
    a[1] = {bl, bl + tl, tl, 0};
    a[2] = {bl + tl, w - br - tr, (w - br - tr) - (bl + tl), 1};
    if (a[2].end < a[2].start) {
        a[2] = {0, 0, 0, 1};
    }
    a[3] = {w - br - tr, w - br, tr, 0};
    a[4] = {w - br, w, br, 1};
}

// Table steps of a vertical blend.
inline constexpr int32_t kBlendSteps = 32;

// Where a line lies among the vertical zones: the table slot it reads (0 border, 1 normal, 2
// the blend of `to` and `from`), and for a blend the weight of `from` out of kBlendSteps.
struct VerticalPlace {
    int32_t slot;
    int32_t to, from;
    int32_t weight;
};

// Line y among the zone limits `zone` (six, non-decreasing: the top border ends at zone[1],
// the top transition at zone[2], the normal lines at zone[3], the bottom transition at zone[4],
// the bottom border at zone[5]) and the blend limits `blend` (the transitions run from blend[1]
// to blend[2] and from blend[3] to blend[4]). A transition whose limits coincide blends with
// weight 0, never dividing. kStatusBadArgument for a line at or beyond zone[5].
inline int32_t vertical_place(int32_t y, const int32_t* zone, const int32_t* blend,
                              VerticalPlace* out) {
    auto weight = [&](int32_t lo, int32_t hi) {
        return hi == lo ? 0 : (hi - y) * kBlendSteps / (hi - lo);
    };
    if (y < zone[1]) {
        *out = {0, 0, 0, 0};
    } else if (y < zone[2]) {
        *out = {2, 1, 0, weight(blend[1], blend[2])};
    } else if (y < zone[3]) {
        *out = {1, 1, 1, 0};
    } else if (y < zone[4]) {
        *out = {2, 0, 1, weight(blend[3], blend[4])};
    } else if (y < zone[5]) {
        *out = {0, 0, 0, 0};
    } else {
        return pd::kStatusBadArgument;
    }
    return pd::kStatusOk;
}

// One blended entry: `to` weighted kBlendSteps - weight, `from` weighted weight.
inline int32_t blend_entry(int32_t to, int32_t from, int32_t weight) {
    return ((kBlendSteps - weight) * to + weight * from) / kBlendSteps;
}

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
