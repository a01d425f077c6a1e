// What the generation-D job tests share: a stand-in for the imaging engine beneath the engine
// front, the microweave set of a resource folder, and a fixed clock.
#pragma once

#include "gen-d/job/CHTMW.h"
#include "common/Status.h"
#include "mwgen/RufWeaves.h"
#include "reswriter/RcgResourceWriter.h"
#include "support/TestSupport.h"
#include "foundation/ByteOrder.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace hl::genD::test {

// Keeps the engine front's contract and nothing of its imaging: Halftone writes, for each output
// line, dot value = the top two bits of the line's channel p into plane p (RGB: channel p mod 3),
// each input pixel spread over HT_INFO word 7 + 1 dots. What MrhtInit was given is kept.
struct FakeEngine final : road::EngineInterface {
    int32_t initCode = 0;
    int32_t failAtCall = -1; // the Halftone call that answers kStatusBadArgument
    int32_t halftoneCalls = 0;
    int32_t inits = 0;
    int32_t pageEnds = 0;
    int32_t ends = 0;
    genB::HT_INFO ht{};
    genB::CMM_INFO cmm{};
    std::vector<int32_t> optionTags;
    int32_t gamma = 0;
    std::vector<uint8_t> engineRecord; // the data of option tag 514

    int32_t MrhtInit(road::MrhtCommonHandle** handle, int32_t, const road::MRHT_INIT_INFO& p) override {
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
                } else if (e.tag == kOptionEngineCalibration) {
                    const auto* b = static_cast<const uint8_t*>(e.data);
                    engineRecord.assign(b, b + e.length);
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
            return hl::pd::kStatusBadArgument;
        }
        const uint32_t factor = uint32_t(ht.word[genB::kHtExpansion]) + 1;
        const uint32_t channels = ht.word[genB::kHtInputType] == 1 ? 3 : 8;
        for (uint32_t l = 0; l < 2 && l < lines; ++l) {
            if (in[l] == nullptr || out[l] == nullptr) {
                continue;
            }
            for (uint32_t p = 0; p < 8; ++p) {
                for (uint32_t x = 0; x < dots; ++x) {
                    const uint8_t v = in[l][(x / factor) * channels + p % channels] >> 6;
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

// The microweave set of the plug-ins' bundles (mwgen/RufWeaves.h): the 1440 x 720 modes with the
// interleaved weave at 1440 across; the others with one pass a line at their own resolutions.
inline void WriteMicroweaveSet(const std::filesystem::path& resourceFolder) {
    const std::filesystem::path mw = resourceFolder / "MW";
    std::filesystem::create_directories(mw);
    for (const auto& [number, bytes] : hl::res::RufWeaveResources()) {
        char name[16];
        std::snprintf(name, sizeof name, "%x.bin", number);
        hl::test::WriteFileBytes(mw / name, bytes);
    }
}

using Table = std::array<uint16_t, 256>;

struct RecordForm {
    std::vector<uint32_t> inkCodes = {1, 2, 3, 0, 4, 5, 7, 11};
    uint32_t version = 400;
    uint32_t steps = 256;
    uint32_t type = 12;
    int32_t sizeDelta = 0;         // added to the size word
    size_t tableOffsetShift = 0;   // moves the last table's offset
};

// A record written field by field from the layout the reader documents: the header, then one
// table per ink from byte 512 on.
inline std::vector<uint8_t> Record(const RecordForm& f, const std::vector<Table>& tables) {
    const size_t inks = f.inkCodes.size();
    std::vector<uint8_t> b(512 + inks * 512, 0);
    hl::StoreLE32(&b[clb::kTotalSize], uint32_t(int64_t(b.size()) + f.sizeDelta));
    hl::StoreLE32(&b[clb::kVersion], f.version);
    hl::StoreLE32(&b[clb::kSteps], f.steps);
    hl::StoreLE32(&b[clb::kType], f.type);
    hl::StoreLE32(&b[clb::kInkCount], uint32_t(inks));
    for (size_t i = 0; i < inks; ++i) {
        size_t at = 512 + i * 512;
        if (i + 1 == inks) {
            at += f.tableOffsetShift;
        }
        hl::StoreLE32(&b[clb::kInkTable + clb::kInkStride * i], uint32_t(at));
        hl::StoreLE32(&b[clb::kInkCode + clb::kInkStride * i], f.inkCodes[i]);
        for (size_t s = 0; s < 256 && at + 2 * s + 1 < b.size(); ++s) {
            hl::StoreLE16(&b[at + 2 * s], tables[i % tables.size()][s]);
        }
    }
    return b;
}

// Every level maps to `value` (in 1/16 of a level).
inline Table Flat(uint16_t value) {
    Table t{};
    t.fill(value);
    return t;
}

// 2026-03-14 15:09:26 UTC.
inline std::chrono::system_clock::time_point FixedMoment() {
    using namespace std::chrono;
    return sys_days{year{2026} / 3 / 14} + hours{15} + minutes{9} + seconds{26};
}

} // namespace hl::genD::test
