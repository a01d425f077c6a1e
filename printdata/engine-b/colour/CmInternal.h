// Helpers shared by the colour conversion engine's source files: block handling through the
// memory manager and bounds-checked little/big-endian resource reads.
#pragma once

#include "common/ByteView.h"
#include "common/MemoryManager.h"
#include "engine-b/colour/ColorConversion.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hl::genB::cm_detail {

// Allocates and locks a block (HhtLocalAlloc); kStatusAllocFailed or kStatusLockFailed on failure.
// The pair is left null on failure.
template <typename T>
int allocBlock(void** handle, T** ptr, size_t bytes, bool clear = true) {
    *handle = nullptr;
    *ptr = nullptr;
    if (bytes == 0 || bytes > 0x7FFFFFFFu) {
        return kStatusAllocFailed;
    }
    int32_t error = kStatusOk;
    *ptr =
        static_cast<T*>(HhtLocalAlloc(handle, &error, static_cast<int32_t>(bytes), clear ? 1 : 0));
    return error;
}

// Unlocks (when locked) and frees a block; kStatusUnlockFailed or kStatusFreeFailed. The pair is
// cleared once freed; after a failed unlock the handle stays so that a later clean-up can try
// again.
template <typename T>
int releaseBlock(void** handle, T** ptr) {
    if (*handle == nullptr) {
        *ptr = nullptr;
        return kStatusOk;
    }
    if (*ptr != nullptr) {
        if (MemUnlock(*handle) != 0) {
            return kStatusUnlockFailed;
        }
        *ptr = nullptr;
    }
    const int32_t r = MemFree(*handle);
    *handle = nullptr;
    return r != 0 ? kStatusFreeFailed : kStatusOk;
}

// Releases a block ignoring every failure.
template <typename T>
void dropBlock(void** handle, T** ptr) {
    if (*handle != nullptr) {
        if (*ptr != nullptr) {
            MemUnlock(*handle);
        }
        MemFree(*handle);
    }
    *handle = nullptr;
    *ptr = nullptr;
}

// Axis positions usable for interpolation: at least two, strictly increasing, from 0 to `top`.
template <typename T>
bool axisUsable(const T* axis, int32_t n, int32_t top) {
    if (n < 2 || axis[0] != 0 || static_cast<int32_t>(axis[n - 1]) != top) {
        return false;
    }
    for (int32_t i = 1; i < n; ++i) {
        if (!(axis[i - 1] < axis[i])) {
            return false;
        }
    }
    return true;
}

// Smallest m >= 1 with axis[m] >= v (the axis reaches the largest possible v).
template <typename T>
inline int32_t cellOf(const T* axis, int32_t n, int32_t v) {
    int32_t m = 1;
    while (m < n - 1 && static_cast<int32_t>(axis[m]) < v) {
        ++m;
    }
    return m;
}

// Number of bytes of the main grid.
inline size_t gridBytes(const LUT_STRUCT* lut) {
    return size_t(lut->outputs) * size_t(lut->grid_r) * size_t(lut->grid_g) * size_t(lut->grid_b) *
           size_t(lut->grid_k);
}

// Ink-value encoding helpers of the main LUT: gain g(u) and black encoding E(u). Callers make
// sure both gains are at least 1 so that g(u) is positive.
inline int32_t gain(int32_t u, int32_t ga, int32_t gb) {
    const int64_t d = 255 - u;
    return static_cast<int32_t>((255 * int64_t(gb) + (d * (ga - gb) * d + 1) / 255) / 100);
}

// Tetrahedral weights for one cell: fills corner indices (0..7 as rgb bits) and weights.
inline void tetraWeights(uint32_t D, uint32_t fr, uint32_t fg, uint32_t fb, int corner[4],
                         uint32_t w[4]) {
    if (fr < fg) {
        if (fr < fb) {
            if (fg < fb) {
                corner[0] = 0;
                w[0] = D - fb;
                corner[1] = 1;
                w[1] = fb - fg;
                corner[2] = 3;
                w[2] = fg - fr;
                corner[3] = 7;
                w[3] = fr;
            } else {
                corner[0] = 0;
                w[0] = D - fg;
                corner[1] = 2;
                w[1] = fg - fb;
                corner[2] = 3;
                w[2] = fb - fr;
                corner[3] = 7;
                w[3] = fr;
            }
        } else {
            corner[0] = 0;
            w[0] = D - fg;
            corner[1] = 2;
            w[1] = fg - fr;
            corner[2] = 6;
            w[2] = fr - fb;
            corner[3] = 7;
            w[3] = fb;
        }
    } else if (fr < fb) {
        corner[0] = 0;
        w[0] = D - fb;
        corner[1] = 1;
        w[1] = fb - fr;
        corner[2] = 5;
        w[2] = fr - fg;
        corner[3] = 7;
        w[3] = fg;
    } else if (fg < fb) {
        corner[0] = 0;
        w[0] = D - fr;
        corner[1] = 4;
        w[1] = fr - fb;
        corner[2] = 5;
        w[2] = fb - fg;
        corner[3] = 7;
        w[3] = fg;
    } else {
        corner[0] = 0;
        w[0] = D - fr;
        corner[1] = 4;
        w[1] = fr - fg;
        corner[2] = 6;
        w[2] = fg - fb;
        corner[3] = 7;
        w[3] = fb;
    }
}

} // namespace hl::genB::cm_detail
