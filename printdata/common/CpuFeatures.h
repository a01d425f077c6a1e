// The processor's vector width, checked once, for kernels that choose their form when they run.
#pragma once

namespace hl::pd {

// Whether the processor has 256-bit integer vectors (x86-64 AVX2); false elsewhere.
bool HasVector256();

// Whether the processor has 512-bit integer vectors (x86-64 AVX-512F); false elsewhere.
bool HasVector512();

} // namespace hl::pd
