// A test engine behind generation A's engine link seam (road::ChartEngineLink, on the road's
// BandLink): its set-up keeps what the job controller handed it (the two records, the option
// list's entry and the bytes its data pointed at) and answers a chosen engine code; its
// halftone writes, for every dot of every output line, the top bits of the dot's input channel
// p on plane p (the channels as the input chain gives them, each pixel repeated HT_INFO word 7
// + 1 times), planes one after another, the first dot in the top bits of a byte.
#pragma once

#include "engine-b/EngineTypes.h"
#include "gen-a/job/CHTMW.h"
#include "road/EngineLink.h"
#include "road/ModelTable.h"

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace hl::genA::test {

// What the test engine saw and how it answers.
struct TestEngineRecord {
    int32_t initCode = 0; // the engine code of the set-up (0: it halftones)
    bool setUp = false;
    road::ResourceTemplate resources;
    pd::CMM_INFO cmm{};
    pd::HT_INFO ht{};
    std::optional<int32_t> optionTag; // the one entry of the option list
    std::vector<uint8_t> optionBytes; // the first bytes its data pointed at (up to 8)
    const pd::CMM_OPTION_LIST* options = nullptr;
    uint32_t lines = 0; // output lines halftoned
};

class TestEngineLink final : public road::BandLink {
public:
    explicit TestEngineLink(TestEngineRecord& record) : m_record(record) {}
    ~TestEngineLink() override { FinishMRHT(); }

    PdCode FinishMRHT() override {
        m_ready = false;
        m_lines.Release();
        return kPdOk;
    }

private:
    PdCode CreateEngine(const pd::CMM_INFO& cmm, const pd::HT_INFO& ht) override {
        m_record.setUp = true;
        m_record.cmm = cmm;
        m_record.ht = ht;
        m_record.options = cmm.options;
        if (cmm.options != nullptr && cmm.options->count == 1) {
            m_record.optionTag = cmm.options->entries[0].tag;
            const auto* data = static_cast<const uint8_t*>(cmm.options->entries[0].data);
            m_record.optionBytes.assign(data, data + 4);
        }
        if (m_record.initCode != 0) {
            return road::EngineCodeToPdCode(m_record.initCode);
        }
        m_ready = true;
        return kPdOk;
    }
    bool EngineReady() const override { return m_ready; }
    int32_t EngineHalftone(const uint8_t* const* src, uint8_t* const* dst, uint32_t given,
                           uint32_t) override {
        const uint32_t repeat = uint32_t(m_htInfo->word[pd::kHtExpansion]) + 1;
        const uint32_t bits = uint32_t(m_htInfo->word[pd::kHtBitsPerDot]);
        const uint32_t channels = m_input->GetDstChannelNo();
        const uint32_t planes = uint32_t(road::InkPlanesOf(*m_htInfo));
        for (uint32_t k = 0; k < 2 && k < given; ++k) {
            if (src[k] == nullptr || dst[k] == nullptr) {
                continue;
            }
            std::memset(dst[k], 0, size_t(planes) * m_lines.planeBytes);
            for (uint32_t p = 0; p < planes; ++p) {
                uint8_t* plane = dst[k] + size_t(p) * m_lines.planeBytes;
                for (uint32_t x = 0; x < m_lines.dots; ++x) {
                    const uint32_t v = src[k][size_t(x / repeat) * channels + p] >> (8 - bits);
                    const uint32_t bit = x * bits;
                    plane[bit / 8] |= uint8_t(v << (8 - bits - bit % 8));
                }
            }
            ++m_record.lines;
        }
        return 0;
    }
    int32_t EngineSplit(const uint8_t* const* src, uint8_t* const* dst, uint32_t given,
                        uint32_t lineNo, bool, genB::HtBandPlanes& planes) override {
        planes.Clear();
        return EngineHalftone(src, dst, given, lineNo);
    }

    TestEngineRecord& m_record;
    bool m_ready = false;
};

// The job set-up's link factory over the test engine.
inline EngineLinkFactory TestEngine(TestEngineRecord& record) {
    return [&record](const road::ResourceTemplate& resources) {
        record.resources = resources;
        return std::make_unique<TestEngineLink>(record);
    };
}

} // namespace hl::genA::test
