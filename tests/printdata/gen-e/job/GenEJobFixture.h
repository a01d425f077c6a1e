// What the generation-E job tests share: a stand-in for the halftone library beneath the engine
// front, the print settings and the microweave set of a resource folder, and a fixed clock.
#pragma once

#include "gen-e/job/CHTMW.h"
#include "gen-e/library/QzvInkDirect.h"
#include "common/Status.h"
#include "mwgen/RcgWeavesE.h"
#include "reswriter/RcgResourceWriter.h"
#include "support/TestSupport.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace hl::genE::test {

// Keeps the engine front's contract and nothing of the library's imaging but its ink-direct
// input order: Halftone writes, for each output line, dot value = the top two bits of the input
// byte the library reads for ink p (ink_direct_source; RGB: channel p mod 3) into plane p, each
// input pixel spread over HT_INFO word 7 + 1 dots. What MrhtInit was given is kept.
struct FakeLibrary final : road::EngineInterface {
    int32_t initCode = 0;
    int32_t failAtCall = -1; // the Halftone call that answers `failCode`
    int32_t failCode = 6;    // a library code (all are small positive numbers)
    int32_t halftoneCalls = 0;
    int32_t inits = 0;
    int32_t pageEnds = 0;
    int32_t ends = 0;
    genB::HT_INFO ht{};
    genB::CMM_INFO cmm{};
    std::vector<int32_t> optionTags;
    int32_t gamma = 0;
    std::vector<uint8_t> optionFile; // the data of option tag 560 or 514

    int32_t MrhtInit(road::MrhtCommonHandle** handle, int32_t,
                     const road::MRHT_INIT_INFO& p) override {
        ++inits;
        ht = *p.ht_info;
        cmm = *p.cmm_info1;
        optionTags.clear();
        if (const genB::CMM_OPTION_LIST* list = cmm.options; list != nullptr) {
            for (int32_t i = 0; i < list->count; ++i) {
                const genB::CMM_OPTION_ENTRY& e = list->entries[i];
                optionTags.push_back(e.tag);
                if (e.tag == kOptionGammaTag) {
                    gamma = *static_cast<const int32_t*>(e.data);
                } else {
                    const auto* b = static_cast<const uint8_t*>(e.data);
                    optionFile.assign(b, b + e.length);
                }
            }
        }
        if (initCode != 0) {
            *handle = nullptr;
            return initCode;
        }
        *handle = reinterpret_cast<road::MrhtCommonHandle*>(&m_token);
        return 0;
    }
    int32_t Halftone(road::MrhtCommonHandle*, const uint8_t* const* in, uint8_t* const* out,
                     uint32_t planeBytes, uint32_t dots, uint32_t lines, uint32_t) override {
        if (halftoneCalls++ == failAtCall) {
            return failCode;
        }
        const uint32_t factor = uint32_t(ht.word[genB::kHtExpansion]) + 1;
        const bool rgb = ht.word[genB::kHtInputType] == 1;
        const uint32_t channels = rgb ? 3 : 8;
        for (uint32_t l = 0; l < 2 && l < lines; ++l) {
            if (in[l] == nullptr || out[l] == nullptr) {
                continue;
            }
            for (uint32_t p = 0; p < 8; ++p) {
                const uint32_t source = rgb ? p % 3 : uint32_t(ink_direct_source(int32_t(p), 8));
                for (uint32_t x = 0; x < dots; ++x) {
                    const uint8_t v = in[l][(x / factor) * channels + source] >> 6;
                    out[l][p * planeBytes + x / 4] |= uint8_t(v << (6 - 2 * (x % 4)));
                }
            }
        }
        return 0;
    }
    int32_t HalftonePageEnd(road::MrhtCommonHandle*) override {
        ++pageEnds;
        return 0;
    }
    int32_t MrhtEnd(road::MrhtCommonHandle* handle) override {
        ends += handle != nullptr ? 1 : 0;
        return 0;
    }

private:
    int m_token = 0;
};

// The second-format microweave set (mwgen/RcgWeavesE.h) as "MW/Ruf<hex>.bin".
inline void WriteMicroweaveSet(const std::filesystem::path& resourceFolder) {
    const std::filesystem::path mw = resourceFolder / "MW";
    std::filesystem::create_directories(mw);
    for (const auto& [number, bytes] : hl::res::RcgWeaveResourcesE()) {
        char name[24];
        std::snprintf(name, sizeof name, "%s%x.bin", kMicroweavePrefix, number);
        hl::test::WriteFileBytes(mw / name, bytes);
    }
}

// Print-mode rows (media, ink mode, CMM word 8, h, v, CMM word 7, colour mode, HT words 0 and
// 1, bit mode, number, match flag, unused, generator key) and print-header rows (media, paper
// path, ..., number 17 the PH value). Media 11 at 720 x 720: the print-mode variant (option bit
// 5) takes the POL interleave (key 2), any other job the single-row weave (key 1).
inline const char* const kPrintModeRows[] = {
    "11, 0, 144, 720, 720, 4, 2, 3, 0, 2, 101, 1, 0, 2",
    "11, 0, 142, 720, 720, 3, 2, 3, 5, 2, 102, -1, 0, 1",
    "11, 1, 145, 720, 720, 3, 2, 3, 0, 2, 103, -1, 0, 1",
    "11, 0, 146, 1440, 720, 3, 2, 3, 0, 2, 104, -1, 0, 1",
    "11, 0, 147, 2880, 720, 3, 2, 3, 0, 2, 105, -1, 0, 1",
    "12, 0, 148, 720, 720, 3, 2, 3, 0, 34, 106, -1, 0, 1",
};
inline const char* const kPrintHeaderRows[] = {
    "11 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5 0", "11 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 6 0",
    "11 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 7 0", "11 4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 8 0",
    "11 5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 9 0", "12 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5 0",
};

inline std::string SettingsText(std::vector<std::string> modes, std::vector<std::string> headers) {
    std::string t = "[PrintMode]\r\nNum=" + std::to_string(modes.size()) + "\r\n";
    for (size_t i = 0; i < modes.size(); ++i) {
        t += "Table" + std::to_string(i + 1) + "=" + modes[i] + "\r\n";
    }
    t += "[PrintHeader]\r\nNum=" + std::to_string(headers.size()) + "\r\n";
    for (size_t i = 0; i < headers.size(); ++i) {
        t += "Table" + std::to_string(i + 1) + "=" + headers[i] + "\r\n";
    }
    return t;
}
inline std::vector<std::string> Rows(std::initializer_list<const char*> rows) {
    return {rows.begin(), rows.end()};
}
inline std::string SampleSettings() {
    return SettingsText({std::begin(kPrintModeRows), std::end(kPrintModeRows)},
                        {std::begin(kPrintHeaderRows), std::end(kPrintHeaderRows)});
}

// 2026-03-14 15:09:26 UTC.
inline std::chrono::system_clock::time_point FixedMoment() {
    using namespace std::chrono;
    return sys_days{year{2026} / 3 / 14} + hours{15} + minutes{9} + seconds{26};
}

} // namespace hl::genE::test
