/*
 * Holds the ink planes of a band together with an edge map that marks pixel pairs, and wraps the
 * random generator state used beside them. An ink word carries two neighbouring pixels and an edge
 * bit stands for one such pair, so c1_size measures both buffers. QZVInitInkInfo has to succeed
 * before the setters run; these write single pixels and mark their pairs, or mark a whole span.
 * The random functions use a separate state, set up by QZVInitRand.
 */
#include "gen-e/library/QzvInk.h"

#include "gen-e/library/QzvCodes.h"

namespace hl::genE {

namespace {

constexpr uint32_t kStartLow = 0x01000000u;
constexpr uint32_t kStartHigh = 0xFF000000u;

// One bit per pixel pair, rounded up to whole words: 56 pairs take 2 words.
int32_t edgeWords(int32_t c1_size) {
    return (c1_size + 31) / 32;
}

// Replaces the pixel's two bytes of every ink's word of its pair and marks the pair.
int32_t setPixel(INK_INFO* info, const uint32_t* words, int32_t pixel) {
    if (info == nullptr || info->ink == nullptr || info->edge == nullptr || pixel < 0 ||
        pixel / 2 >= info->c1_size) {
        return kQzvBadArgument;
    }
    if (info->ink_count < 1 || info->ink_count > kMaxInks) {
        return kQzvUnsupported;
    }
    // An even pixel owns the first and third bytes from the top, an odd one the other two, so the
    // neighbour in the same word survives. Pixel 5 changes word 2 under 0x00FF00FF.
    const uint32_t mask = pixel % 2 == 0 ? 0xFF00FF00u : 0x00FF00FFu;
    for (int32_t i = 0; i < info->ink_count; ++i) {
        uint32_t& word = info->ink[i * info->c1_size + pixel / 2];
        // Null words stand for zero ink; the pair is marked in the edge map all the same.
        const uint32_t value = words != nullptr ? words[i] : 0u;
        word = (word & ~mask) | (value & mask);
    }
    set_edge_1pix(info->edge, pixel);
    return kQzvOk;
}

} // namespace

INK_INFO* QZVInitInkInfo(uint32_t band_width, int32_t ink_count, MemManageBlock* manager,
                         int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (manager == nullptr) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    if (ink_count < 1 || ink_count > kMaxInks) {
        *error = kQzvUnsupported;
        return nullptr;
    }
    auto* info = static_cast<INK_INFO*>(QZVMemAlloc(manager, sizeof(INK_INFO), 1, error));
    if (info == nullptr) {
        return nullptr;
    }
    // Pixel pairs per plane, with room to spare: a width of 100 gives 112 / 2 = 56 pairs where 50
    // would hold the pixels. The 64-bit sum cannot wrap for widths near the 32-bit limit.
    const uint64_t c1 = ((uint64_t{band_width} + 12) & ~uint64_t{3}) / 2;
    // Keeping the byte count within 31 bits also makes the narrowing casts below lossless.
    if (c1 * static_cast<uint64_t>(ink_count) * 4 > 0x7FFFFFFFu) {
        *error = kQzvAllocFailed;
        return nullptr;
    }
    info->ink_count = ink_count;
    info->c1_size = static_cast<int32_t>(c1);
    info->ink = static_cast<uint32_t*>(
        QZVMemAlloc(manager, static_cast<uint32_t>(c1 * ink_count * 4), 1, error));
    if (info->ink == nullptr) {
        return nullptr;
    }
    info->edge = static_cast<uint32_t*>(
        QZVMemAlloc(manager, static_cast<uint32_t>(edgeWords(info->c1_size) * 4), 1, error));
    return info->edge == nullptr ? nullptr : info;
}

// The planes lie one after another, c1_size words each. The caller must pass a non-null info and
// an ink below the ink count.
uint32_t* QZVGetInkBuffer(INK_INFO* info, int32_t ink) {
    return info->ink + static_cast<ptrdiff_t>(ink) * info->c1_size;
}
int32_t QZVGetInkBufferC1Size(const INK_INFO* info) {
    return info->c1_size;
}
uint32_t* QZVGetEdgeBuffer(INK_INFO* info) {
    return info->edge;
}
int32_t QZVGetInkNum(const INK_INFO* info) {
    return info->ink_count;
}
int32_t QZVEdgeWordCount(const INK_INFO* info) {
    return info == nullptr ? 0 : edgeWords(info->c1_size);
}

int32_t QZVCheckInkInfo(const INK_INFO* info) {
    return info != nullptr && info->ink != nullptr && info->edge != nullptr ? 0 : 1;
}

// Marks the pairs from left / 2 up to but not including right / 2. For 10 to 70, word 0 gets bits
// 5 to 31 and word 1 bits 0 to 2, which are pixels 10 to 69. Words outside the span keep their
// bits.
void QZVSetInkInfoEdge(INK_INFO* info, int32_t left, int32_t right) {
    if (info == nullptr || info->edge == nullptr || left < 0 || right < 0 || left >= right) {
        return;
    }
    const int32_t words = edgeWords(info->c1_size);
    const int32_t first = left / 64;
    const int32_t last = right / 64;
    if (first >= words) {
        return;
    }
    info->edge[first] = ~0u << ((left % 64) / 2);
    for (int32_t w = first + 1; w <= last && w < words; ++w) {
        info->edge[w] = ~0u;
    }
    if (last < words) {
        // Trims the last word with an AND, so the left limit survives when the span begins and
        // ends in the same word.
        info->edge[last] &= (1u << ((right % 64) / 2)) - 1u;
    }
}

void set_edge_1pix(uint32_t* edge, int32_t pixel) {
    const int32_t pair = pixel / 2;
    edge[pair / 32] |= 1u << (pair % 32);
}

// Null is refused here because setPixel would take it as a request for zeros, which is what
// QZVSetDummy is for.
int32_t QZVSetInk1Pix(INK_INFO* info, const uint32_t* words, int32_t pixel) {
    if (words == nullptr) {
        return kQzvBadArgument;
    }
    return setPixel(info, words, pixel);
}

int32_t QZVSetDummy(INK_INFO* info, int32_t pixel) {
    return setPixel(info, nullptr, pixel);
}

// Returns the edge bits of the pairs that end at or before the pixel, within one map word: pixel 9
// gives bits 0 to 4. At a word boundary, such as pixel 63 or -1, the result is 0.
uint32_t QZVGetEdgeUnitLeftVal(const INK_INFO* info, int32_t pixel) {
    if (info == nullptr || info->edge == nullptr || pixel < -1) {
        return 0;
    }
    const int32_t pair = (pixel + 1) / 2;
    const int32_t word = (pixel + 1) / 64;
    if (pair % 32 == 0 || word >= edgeWords(info->c1_size)) {
        return 0;
    }
    return info->edge[word] & ((1u << (pair % 32)) - 1u);
}

MPS_RAND_STRUCT* QZVInitRand(MemManageBlock* manager, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (manager == nullptr) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    auto* state = static_cast<MPS_RAND_STRUCT*>(QZVMemAlloc(manager, sizeof(MPS_RAND_STRUCT), 1, error));
    return state == nullptr ? nullptr : pd::init_mps_rand(state);
}

MPS_RAND_STRUCT* QZVSetRandSeed(MPS_RAND_STRUCT* state) {
    return state == nullptr ? nullptr : pd::init_mps_rand(state);
}

uint32_t QZVGetRandUint32(MPS_RAND_STRUCT* state) {
    return state == nullptr ? 0u : pd::get_mps_rand_int32(state);
}

uint32_t QZVGetHtStartRand(MPS_RAND_STRUCT* state) {
    if (state == nullptr) {
        return 0;
    }
    uint32_t r = pd::get_mps_rand_int32(state);
    // Both limits are allowed values. A value outside them is put through the refill step again,
    // without drawing another number from the state.
    while (r < kStartLow || r > kStartHigh) {
        r = pd::mps_refill(r);
    }
    return r;
}

int32_t QZVCopyMpsRandStruct(MPS_RAND_STRUCT* destination, const MPS_RAND_STRUCT* source) {
    if (destination == nullptr || source == nullptr) {
        return 1;
    }
    *destination = *source;
    return 0;
}

} // namespace hl::genE
