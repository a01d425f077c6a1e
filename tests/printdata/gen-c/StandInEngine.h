// A stand-in for the imaging engine beneath the generation-C job road: it keeps the engine
// front's contract (EngineInterface.h) and nothing of its imaging. MrhtInit pulls the listed
// resources through the resource call-backs (a missing one answers kStatusNothingDone, as the
// engine does, with nothing left); Halftone writes, for each output line, dot value = the top
// bits of the pixel's channel p into plane p, each chart pixel spread over `factor` dots
// (HT_INFO word 7 + 1). Every call is counted, and the handles alive are tracked.
#pragma once

#include "common/Status.h"
#include "gen-c/job/CMRHTLink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hl::genC::test {

struct StandInEngine final : EngineInterface {
    // What MrhtInit pulls, in order.
    std::vector<int32_t> resources = {0};
    // Codes a test makes the calls answer.
    int32_t initCode = pd::kStatusOk;
    int32_t halftoneCode = pd::kStatusOk;
    int32_t pageEndCode = pd::kStatusOk;

    // What the calls saw.
    int32_t initCalls = 0;
    int32_t halftoneCalls = 0;
    int32_t pageEnds = 0;
    int32_t ends = 0;
    int32_t alive = 0;
    int32_t outputLines = 0;
    MRHT_INIT_INFO param{};
    pd::HT_INFO ht{};
    pd::CMM_INFO cmm{};
    std::vector<std::string> pulled; // the bytes of each resource read
    int32_t optionTag = 0;
    uint8_t optionFirstByte = 0;

    struct Handle {};
    Handle handle;

    int32_t MrhtInit(MrhtCommonHandle** out, int32_t version, const MRHT_INIT_INFO& p) override {
        ++initCalls;
        *out = nullptr;
        if (version != kMrhtInterfaceVersion || p.ht_info == nullptr || p.cmm_info1 == nullptr) {
            return pd::kStatusBadArgument;
        }
        param = p;
        ht = *p.ht_info;
        cmm = *p.cmm_info1;
        if (cmm.options != nullptr && cmm.options->count == 1) {
            optionTag = cmm.options->entries[0].tag;
            optionFirstByte = *static_cast<const uint8_t*>(cmm.options->entries[0].data);
        }
        for (const int32_t n : resources) {
            const MrhtResource r = MrhtGetResource(p.resource_access, n);
            if (!r) {
                return pd::kStatusNothingDone;
            }
            pulled.emplace_back(reinterpret_cast<const char*>(r.data), r.length);
            MrhtFreeResource(p.resource_access, r);
        }
        if (initCode != pd::kStatusOk) {
            return initCode;
        }
        *out = reinterpret_cast<MrhtCommonHandle*>(&handle);
        ++alive;
        return pd::kStatusOk;
    }

    int32_t Halftone(MrhtCommonHandle* h, const uint8_t* const* in, uint8_t* const* out,
                     uint32_t planeBytes, uint32_t dots, uint32_t lines, uint32_t) override {
        ++halftoneCalls;
        if (h == nullptr) {
            return pd::kStatusBadArgument;
        }
        if (halftoneCode != pd::kStatusOk) {
            return halftoneCode;
        }
        const uint32_t bits = uint32_t(ht.word[pd::kHtBitsPerDot]);
        const uint32_t factor = uint32_t(ht.word[pd::kHtExpansion]) + 1;
        for (uint32_t k = 0; k < lines && k < 2; ++k) {
            if (in[k] == nullptr || out[k] == nullptr) {
                continue;
            }
            ++outputLines;
            for (uint32_t p = 0; p < 8; ++p) {
                uint8_t* plane = out[k] + p * planeBytes;
                for (uint32_t x = 0; x < dots; ++x) {
                    const uint32_t v = uint32_t(in[k][(x / factor) * 8 + p]) >> (8 - bits);
                    const uint32_t bit = x * bits;
                    plane[bit / 8] |= uint8_t(v << (8 - bits - bit % 8));
                }
            }
        }
        return pd::kStatusOk;
    }

    int32_t HalftonePageEnd(MrhtCommonHandle* h) override {
        ++pageEnds;
        return h == nullptr ? pd::kStatusBadArgument : pageEndCode;
    }

    int32_t MrhtEnd(MrhtCommonHandle* h) override {
        if (h != nullptr) {
            ++ends;
            --alive;
        }
        return pd::kStatusOk;
    }
};

} // namespace hl::genC::test
