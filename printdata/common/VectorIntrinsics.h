// The x86-64 vector intrinsics (<immintrin.h>) for kernels that choose their vector width when
// they run; nothing on other processors. GCC 12's AVX-512 intrinsics start some results from an
// undefined register value on purpose, which its own uninitialised-value warnings then report
// inside the header: those warnings are off for it.
#pragma once

#if defined(__x86_64__)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
