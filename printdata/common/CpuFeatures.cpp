/*
 * Asks the processor for AVX2 and AVX-512F on the first call and keeps the answers in a
 * function-local static, whose initialisation is thread-safe; both queries read it, and off x86-64
 * its flags stay false.
 */
#include "common/CpuFeatures.h"

namespace hl::pd {

namespace {

// The processor's vector widths, checked once.
struct VectorWidths {
    bool has256 = false;
    bool has512 = false;
};

const VectorWidths& vectorWidths() {
    static const VectorWidths widths = [] {
        VectorWidths w;
#if defined(__x86_64__)
        __builtin_cpu_init();
        w.has256 = __builtin_cpu_supports("avx2") != 0;
        w.has512 = __builtin_cpu_supports("avx512f") != 0;
#endif
        return w;
    }();
    return widths;
}

} // namespace

bool HasVector256() {
    return vectorWidths().has256;
}

bool HasVector512() {
    return vectorWidths().has512;
}

} // namespace hl::pd
