// The thread counts the whole-job tests run the halftone loop at (frontend-b/tool/Mrht26.h,
// kHalftonePipelineVariable): in line ("0"), at the default cap ("1") and capped at two and six
// threads.
#pragma once

#include "frontend-b/tool/Mrht26.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace hl::test {

inline constexpr const char* kHalftoneThreadCounts[] = {"0", "1", "2", "6"};

// Runs `body` once at each count, with the variable set to it and the count in the trace.
template <class Body>
void AtEveryHalftoneThreadCount(Body&& body) {
    for (const char* threads : kHalftoneThreadCounts) {
        SCOPED_TRACE(std::string("halftone threads ") + threads);
        ScopedEnv env;
        env.Set(genB::kHalftonePipelineVariable, threads);
        body();
    }
}

} // namespace hl::test
