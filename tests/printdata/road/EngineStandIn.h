// A stand-in for the imaging engine beneath the road's engine front, for the job tests of every
// generation whose driver runs through it: it keeps the front's contract and nothing of the
// imaging, and keeps what MrhtInit was given.
#pragma once

#include "road/ChartJob.h"
#include "road/EngineInterface.h"
#include "support/TestSupport.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hl::road::test {

// Halftone writes, for each output line, dot value = the top two bits of the input byte the
// engine reads for plane p (`inkSource`(p), p itself without one; RGB: channel p mod 3) into
// plane p, each input pixel spread over HT_INFO word 7 + 1 dots.
struct EngineStandIn : EngineInterface {
    int32_t initCode = 0;
    int32_t failAtCall = -1; // the Halftone call that answers `failCode`
    int32_t failCode = 0;
    uint32_t (*inkSource)(uint32_t plane) = nullptr;
    int32_t halftoneCalls = 0;
    int32_t inits = 0;
    int32_t pageEnds = 0;
    int32_t ends = 0;
    pd::HT_INFO ht{};
    pd::CMM_INFO cmm{};
    std::vector<int32_t> optionTags;
    int32_t gamma = 0;
    std::map<int32_t, std::vector<uint8_t>> optionData; // by tag, but the gamma's
    std::vector<uint8_t> optionFile;                   // the data of the last such tag

    int32_t MrhtInit(MrhtCommonHandle** handle, int32_t, const MRHT_INIT_INFO& p) override {
        ++inits;
        ht = *p.ht_info;
        cmm = *p.cmm_info1;
        optionTags.clear();
        if (const pd::CMM_OPTION_LIST* list = cmm.options; list != nullptr) {
            for (int32_t i = 0; i < list->count; ++i) {
                const pd::CMM_OPTION_ENTRY& e = list->entries[i];
                optionTags.push_back(e.tag);
                if (e.tag == kOptionGammaTag) {
                    gamma = *static_cast<const int32_t*>(e.data);
                } else {
                    const auto* b = static_cast<const uint8_t*>(e.data);
                    optionFile.assign(b, b + e.length);
                    optionData[e.tag] = optionFile;
                }
            }
        }
        if (initCode != 0) {
            *handle = nullptr;
            return initCode;
        }
        *handle = reinterpret_cast<MrhtCommonHandle*>(&m_token);
        return 0;
    }
    int32_t Halftone(MrhtCommonHandle*, const uint8_t* const* in, uint8_t* const* out,
                     uint32_t planeBytes, uint32_t dots, uint32_t lines, uint32_t) override {
        if (halftoneCalls++ == failAtCall) {
            return failCode;
        }
        const uint32_t factor = uint32_t(ht.word[pd::kHtExpansion]) + 1;
        const bool rgb = ht.word[pd::kHtInputType] == 1;
        const uint32_t channels = rgb ? 3 : 8;
        for (uint32_t l = 0; l < 2 && l < lines; ++l) {
            if (in[l] == nullptr || out[l] == nullptr) {
                continue;
            }
            for (uint32_t p = 0; p < 8; ++p) {
                const uint32_t source = rgb || inkSource == nullptr ? p % channels : inkSource(p);
                for (uint32_t x = 0; x < dots; ++x) {
                    const uint8_t v = in[l][(x / factor) * channels + source] >> 6;
                    out[l][p * planeBytes + x / 4] |= uint8_t(v << (6 - 2 * (x % 4)));
                }
            }
        }
        return 0;
    }
    int32_t HalftonePageEnd(MrhtCommonHandle*) override {
        ++pageEnds;
        return 0;
    }
    int32_t MrhtEnd(MrhtCommonHandle* handle) override {
        ends += handle != nullptr ? 1 : 0;
        return 0;
    }

private:
    int m_token = 0;
};

// A microweave set (number, bytes) under "MW" of a resource folder, each as
// "<prefix><number in hex>.bin".
template <typename Resources>
void WriteMicroweaveSet(const std::filesystem::path& resourceFolder, const Resources& set,
                        const std::string& prefix) {
    const std::filesystem::path mw = resourceFolder / "MW";
    std::filesystem::create_directories(mw);
    for (const auto& [number, bytes] : set) {
        char name[16];
        std::snprintf(name, sizeof name, "%x.bin", unsigned(number));
        hl::test::WriteFileBytes(mw / (prefix + name), bytes);
    }
}

// 2026-03-14 15:09:26 UTC: the writers' TI record in the tests.
inline std::chrono::system_clock::time_point FixedMoment() {
    using namespace std::chrono;
    return sys_days{year{2026} / 3 / 14} + hours{15} + minutes{9} + seconds{26};
}

} // namespace hl::road::test
