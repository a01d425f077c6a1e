// Test parts of the generation-C engine link: an input of N declared lines that may run out
// early, and a writer that keeps the lines it is handed.
#pragma once

#include "road/DataInput.h"
#include "road/CCreatePrn.h"

#include <cstdint>
#include <vector>

namespace hl::genC::test {

// `declared` lines of `pixels` 8-channel pixels, of which only `available` can be read; byte
// (line, i) is line * 16 + i.
class MemoryInput final : public road::CDataInput {
public:
    MemoryInput(uint32_t pixels, uint32_t declared, uint32_t available, uint32_t expX = 1,
                uint32_t expY = 1)
        : CDataInput(pixels, declared, 8, 8, expX, expY, 0), m_available(available) {}

protected:
    road::LineResult read1Line(pd::PdCode&) override {
        const uint32_t line = uint32_t(GetCurrentLine()) / GetExpY();
        if (line >= m_available || line >= GetLineNo()) {
            return road::LineResult::End;
        }
        for (size_t i = 0; i < m_src.size(); ++i) {
            m_src[i] = uint8_t(line * 16 + i);
        }
        return road::LineResult::Line;
    }

private:
    uint32_t m_available;
};

// A writer that keeps every line handed to it.
class LineWriter final : public road::CCreatePrn {
public:
    explicit LineWriter(const road::JobRequest& request) : CCreatePrn(request, "unused.prn") {}
    pd::PdCode WriteData(const uint8_t* line, size_t length) override {
        lines.emplace_back(line, line + length);
        return code;
    }
    std::vector<std::vector<uint8_t>> lines;
    pd::PdCode code = pd::kPdOk;
};

} // namespace hl::genC::test
