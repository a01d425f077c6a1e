#include "frontend-a/job/CMRHTLink.h"

#include "engine-b/EngineHandles.h"
#include "foundation/SafeFiles.h"
#include "frontend-a/job/ModelTable.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace hl::frontA {

namespace {

constexpr std::string_view kNumber = "%3.3d";
constexpr int32_t kPullDone = -1;
constexpr int32_t kInputTypeEight = 9;

} // namespace

ResourceTemplate ResourceTemplate::Split(const std::string& whole) {
    const size_t slash = whole.rfind('/');
    if (slash == std::string::npos) {
        return {std::filesystem::path(), whole};
    }
    return {std::filesystem::path(whole.substr(0, slash)), whole.substr(slash + 1)};
}

std::filesystem::path ResourceTemplate::PathOf(int32_t n) const {
    std::string digits = std::to_string(n);
    if (digits.size() < 3) {
        digits.insert(0, 3 - digits.size(), '0');
    }
    std::string name = namePattern;
    if (const size_t at = name.find(kNumber); at != std::string::npos) {
        name.replace(at, kNumber.size(), digits);
    }
    return folder.empty() ? std::filesystem::path(name) : folder / name;
}

PdCode ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    out.clear();
    if (path.empty()) {
        return kPdInvalid;
    }
    std::error_code ec;
    auto bytes = ReadRegularFile(path, kAnyFileSize, ec);
    if (!bytes) {
        return ec == std::errc::not_enough_memory ? kPdNoMemory : kPdMissingResource;
    }
    out = std::move(*bytes);
    return kPdOk;
}

CMRHTLink::CMRHTLink(ResourceTemplate resources) : m_resources(std::move(resources)) {}

CMRHTLink::~CMRHTLink() { FinishMRHT(); }

PdCode CMRHTLink::ReadRSC(int32_t n, std::vector<uint8_t>& out) const {
    if (n < 0) {
        return kPdInvalid;
    }
    return ReadWholeFile(m_resources.PathOf(n), out);
}

PdCode CMRHTLink::pull(void* handle, int32_t first,
                       int32_t (*set)(void*, const uint8_t*, size_t, int32_t*)) {
    int32_t next = first;
    std::vector<uint8_t> resource;
    do {
        // The first resource is always read, even when the engine answered "done".
        if (const PdCode code = ReadRSC(next, resource); code != kPdOk) {
            return code;
        }
        const int32_t engine = set(handle, resource.data(), resource.size(), &next);
        resource = {};
        if (engine != 0) {
            return EngineCodeToPdCode(engine);
        }
    } while (next != kPullDone);
    return kPdOk;
}

PdCode CMRHTLink::InitMRHT(const genB::CMM_INFO* cmm, const genB::HT_INFO* ht,
                           CDataInput* input, CCreatePrn* writer) {
    if (cmm == nullptr || ht == nullptr || input == nullptr || writer == nullptr) {
        return kPdInvalid;
    }
    if (m_cm != nullptr || m_ht != nullptr) {
        return kPdFailure;
    }
    m_cmmInfo = cmm;
    m_htInfo = ht;
    m_input = input;
    m_writer = writer;
    const PdCode result = pd::CatchingFailures([&] {
        PdCode code = kPdOk;
        int32_t next = 0;
        int32_t engine = genB::CmNew(cmm, ht, nullptr, &next, &m_cm);
        if (engine != 0) {
            m_cm = nullptr;
            code = EngineCodeToPdCode(engine);
        }
        if (code == kPdOk) {
            code = pull(m_cm, next, &genB::CmSetResource);
        }
        genB::CM_LUT_REF* lut = nullptr;
        if (code == kPdOk && (lut = genB::CmGetLut(m_cm)) == nullptr) {
            code = kPdFailure;
        }
        if (code == kPdOk) {
            genB::CM_LUT_REF* luts[2] = {lut, nullptr};
            engine = genB::HalftoneNew(ht, luts, nullptr, &next, &m_ht);
            if (engine != 0) {
                m_ht = nullptr;
                code = EngineCodeToPdCode(engine);
            }
        }
        if (code == kPdOk) {
            code = pull(m_ht, next, &genB::HalftoneSetResource);
        }
        if (code == kPdOk) {
            m_lines.Allocate(*input, *ht);
        }
        return code;
    });
    if (result != kPdOk) {
        FinishMRHT();
    }
    return result;
}

uint64_t CMRHTLink::ExpectedLines() const {
    if (m_input == nullptr || m_htInfo == nullptr) {
        return 0;
    }
    return uint64_t(m_input->GetLineNo()) * m_input->GetExpY() *
           (uint64_t(m_htInfo->word[genB::kHtTwoLines]) + 1);
}

PdCode CMRHTLink::HalftoneExec() {
    if (m_input == nullptr || m_writer == nullptr) {
        return kPdInvalid;
    }
    uint32_t written = 0;
    for (;;) {
        bool ended = false;
        const PdCode code = HalftoneCall(written, ended);
        if (code != kPdOk || ended) {
            return code;
        }
    }
}

void LinkLines::Allocate(const CDataInput& input, const genB::HT_INFO& ht) {
    const uint32_t f = uint32_t(ht.word[genB::kHtExpansion]) + 1;
    const uint32_t bits = uint32_t(ht.word[genB::kHtBitsPerDot]);
    dots = input.GetPixelNo() * input.GetExpX() * f;
    planeBytes = uint32_t((uint64_t(dots) * bits + 7) / 8);
    batch = ht.word[genB::kHtTwoLines] == 0 ? 2 : 1;
    for (uint32_t i = 0; i < batch; ++i) {
        in[i].assign(input.GetDstLineSize(), 0);
    }
    for (auto& line : out) {
        line.assign(size_t(kPlanes) * planeBytes, 0);
    }
}

void LinkLines::Release() {
    for (auto& line : in) {
        line = {};
    }
    for (auto& line : out) {
        line = {};
    }
}

PdCode HalftoneBatch(CDataInput& input, CCreatePrn& writer, const genB::HT_INFO& ht,
                     LinkLines& lines, uint64_t expected, uint32_t& written, bool& ended,
                     const BatchHalftone& halftone) {
    ended = false;
    for (auto& line : lines.out) {
        std::fill(line.begin(), line.end(), 0);
    }
    uint32_t read = 0;
    for (; read < lines.batch; ++read) {
        uint8_t* line = nullptr;
        PdCode error = kPdOk;
        const LineResult result = input.Get1Line(&line, error);
        if (result == LineResult::Failed) {
            return error;
        }
        if (result == LineResult::End) {
            break;
        }
        std::memcpy(lines.in[read].data(), line, lines.in[read].size());
    }
    if (read == 0) {
        if (written == expected) {
            ended = true;
            return kPdOk;
        }
        return kPdFailure;
    }
    uint32_t given = read;
    if (read < lines.batch && ht.word[genB::kHtInputType] == kInputTypeEight) {
        // The engine is still given a whole batch: the missing lines repeat the last one read.
        for (uint32_t i = read; i < lines.batch; ++i) {
            lines.in[i] = lines.in[read - 1];
        }
        given = lines.batch;
    }
    const uint32_t perLine = uint32_t(ht.word[genB::kHtTwoLines]) + 1;
    const uint32_t outputs = std::min<uint32_t>(read * perLine, 2);
    const uint8_t* src[4] = {};
    uint8_t* dst[2] = {};
    for (uint32_t k = 0; k < 4; ++k) {
        src[k] = k < given && !lines.in[k].empty() ? lines.in[k].data() : nullptr;
    }
    for (uint32_t k = 0; k < 2; ++k) {
        dst[k] = k < std::max(given, outputs) ? lines.out[k].data() : nullptr;
    }
    if (const int32_t engine = halftone(src, dst, given); engine != 0) {
        return EngineCodeToPdCode(engine);
    }
    for (uint32_t k = 0; k < outputs; ++k) {
        if (const PdCode code = writer.WriteData(lines.out[k].data(), lines.out[k].size());
            code != kPdOk) {
            return code;
        }
    }
    written += outputs;
    return kPdOk;
}

PdCode CMRHTLink::HalftoneCall(uint32_t& written, bool& ended) {
    ended = false;
    if (m_input == nullptr || m_writer == nullptr || m_ht == nullptr) {
        return kPdInvalid;
    }
    return HalftoneBatch(*m_input, *m_writer, *m_htInfo, m_lines, ExpectedLines(), written, ended,
                         [&](const uint8_t* const* src, uint8_t* const* dst, uint32_t given) {
                             return genB::Halftone(m_ht, src, dst, m_lines.planeBytes, 0,
                                                   m_lines.dots, 0, given, written, 0, nullptr);
                         });
}

PdCode CMRHTLink::FinishMRHT() {
    if (m_ht != nullptr) {
        genB::HalftoneDelete(m_ht);
        m_ht = nullptr;
    }
    if (m_cm != nullptr) {
        genB::CmDelete(m_cm);
        m_cm = nullptr;
    }
    m_lines.Release();
    return kPdOk;
}

} // namespace hl::frontA
