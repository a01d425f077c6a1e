// What the processor offers beyond the baseline the project is built for (x86-64), asked once,
// for kernels that have a wider form compiled with target attributes.
#pragma once

namespace hl::pd {

// Whether the processor has 256-bit integer vectors (x86-64 AVX2); false on other processors
// and compilers.
bool hasVector256();

} // namespace hl::pd
