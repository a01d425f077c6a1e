// The grid-point layout the colour-change kernels read: per ink count the words of a point, the
// channels of a pixel and where each ink sits. A lane is a point word masked with 0x00ff00ff
// before or after an 8-bit shift: two amounts in bits 23-16 and 7-0, so flat cells average and
// blend two inks with one addition.
#pragma once

#include <cstdint>

namespace hl::genE {

inline constexpr uint32_t kLaneMask = 0x00ff00ffu;
inline constexpr uint32_t kLaneOne = 0x00010001u;
inline constexpr int32_t kGridNodes = 32;
inline constexpr int32_t kGrayDiagonalStep = 1 + kGridNodes + kGridNodes * kGridNodes; // 1057

// Lane l is word l / 2, shifted right by 8 when l is even; `high` picks bits 23-16.
struct InkPlace {
    int32_t lane;
    bool high;
};

// Point layouts: 1 ink word 0 bits 31-24; 4 inks word 0 = ink 0/1/2/3; from 5 inks word 0 =
// ink 0/4/1/5, word 1 = ink 2/6/3/7, word 2 = ink 8/-/9/-.
inline constexpr InkPlace kPlaces4[4] = {{0, true}, {1, true}, {0, false}, {1, false}};
inline constexpr InkPlace kPlacesMany[10] = {{0, true}, {0, false}, {2, true}, {2, false},
                                             {1, true}, {1, false}, {3, true}, {3, false},
                                             {4, true}, {4, false}};

template <int N>
struct InkLayout {
    static_assert(N == 1 || N == 4 || N == 5 || N == 6 || N == 7 || N == 8 || N == 10);
    static constexpr int32_t channels = N == 1 ? 1 : 3;
    static constexpr int32_t words = N <= 4 ? 1 : N == 10 ? 3 : 2;
    static constexpr int32_t lanes = N == 1 ? 1 : N == 4 ? 2 : N <= 6 ? 3 : N <= 8 ? 4 : 5;
    static constexpr const InkPlace* place = N == 1 ? kPlaces4 : N == 4 ? kPlaces4 : kPlacesMany;
};

} // namespace hl::genE
