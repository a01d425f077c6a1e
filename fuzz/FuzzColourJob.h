// The colour job a fuzz input's first byte picks, read the same way by the colour fuzzers and
// by the seed writer that records the resource order of each job: bit 0 colour (else gray)
// input, bits 1-2 the output type, bit 3 two bits per dot; method 1 at 720 x 720 dpi. Bit 4
// asks the colour-resource fuzzer for generation D's rules instead of core B's
// (ColourRulesOfPick).
#pragma once

#include "engine-b/EngineTypes.h"
#include "gen-d/colour/ColourManagement.h"

#include <cstdint>

namespace hl::fuzz {

inline pd::HT_INFO ColourJobOfPick(uint8_t pick) {
    using namespace hl::genB;
    static constexpr int32_t kOutputTypes[4] = {1, 3, 0, 5};
    HT_INFO ht{};
    ht.word[kHtMethod] = 1;
    ht.word[kHtInputType] = (pick & 1) != 0 ? 1 : 0;
    ht.word[kHtOutputType] = kOutputTypes[(pick >> 1) & 3];
    ht.word[kHtHRes] = ht.word[kHtVRes] = 720;
    ht.word[kHtBitsPerDot] = 1 + ((pick >> 3) & 1);
    return ht;
}

inline const genB::CmRules& ColourRulesOfPick(uint8_t pick) {
    return (pick & 0x10) != 0 ? genD::kCmRulesD : genB::kCmRulesB;
}

} // namespace hl::fuzz
