#include "road/BandPipeline.h"

#include "foundation/Portability.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hl::road {

namespace {

// The threads that help the loop. The page's pace is set by the ordered step, by its
// error-diffused planes, each a chain of bands that the ordered step feeds, and by the output,
// which takes the bands in page order. Four plane workers keep three diffused planes walking
// while the ordered step, the output and its helper run; more only add wake-ups and bands moved
// between cores.
constexpr int64_t kThreadsThatHelp = 6;

// The threads the loop may use: those that help, within the processors the job may run on, or
// fewer as the variable says.
int64_t ThreadCap() {
    int64_t cap = std::min<int64_t>(hl::UsableProcessors(), kThreadsThatHelp);
    if (const char* v = std::getenv(kHalftonePipelineVariable)) {
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        if (end != v && *end == 0 && n >= 2) {
            cap = std::min<int64_t>(cap, n);
        }
    }
    return cap;
}

} // namespace

bool HalftonePipelineEnabled() {
    const char* v = std::getenv(kHalftonePipelineVariable);
    return v == nullptr || std::strcmp(v, "0") != 0;
}

int32_t HalftonePlaneThreads() {
    return int32_t(std::clamp<int64_t>(ThreadCap() - 1 - HalftoneOutputHelpers(), 1, 13));
}

int32_t HalftoneSetUpThreads() {
    return HalftonePipelineEnabled() ? int32_t(std::clamp<int64_t>(ThreadCap(), 1, 4)) : 1;
}

int32_t HalftoneOutputHelpers() {
    const int64_t cap = ThreadCap();
    return HalftonePipelineEnabled() ? int32_t(std::clamp<int64_t>(cap / 5, 0, 3)) : 0;
}

} // namespace hl::road
