#include "road/EngineLink.h"

#include "common/Status.h"
#include "foundation/SafeFiles.h"
#include "foundation/WorkerPool.h"
#include "road/BandPipeline.h"
#include "road/ChartJob.h"
#include "road/ModelTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace hl::road {

namespace {

constexpr std::string_view kNumber = "%3.3d";
constexpr int32_t kInputTypeEight = 9;
constexpr int32_t kInputTypeTen = 10;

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
PdCode ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out,
                     size_t maxBytes) {
    out.clear();
    if (path.empty()) {
        return kPdInvalid;
    }
    std::error_code ec;
    auto bytes = ReadRegularFile(path, maxBytes, ec);
    if (!bytes) {
        if (ec == std::errc::file_too_large) {
            return kPdInvalid;
        }
        return ec == std::errc::not_enough_memory ? kPdNoMemory : kPdMissingResource;
    }
    out = std::move(*bytes);
    return kPdOk;
}
void LinkLines::Allocate(const CDataInput& input, const pd::HT_INFO& ht) {
    const uint32_t f = uint32_t(ht.word[pd::kHtExpansion]) + 1;
    const uint32_t bits = uint32_t(ht.word[pd::kHtBitsPerDot]);
    dots = input.GetPixelNo() * input.GetExpX() * f;
    planeBytes = uint32_t((uint64_t(dots) * bits + 7) / 8);
    batch = ht.word[pd::kHtTwoLines] == 0 ? 2 : 1;
    for (uint32_t i = 0; i < batch; ++i) {
        in[i].assign(input.GetDstLineSize(), 0);
    }
    for (auto& line : out) {
        line.assign(size_t(InkPlanesOf(ht)) * planeBytes, 0);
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

namespace {

// What one batch's read gave: the lines read, the lines the engine is given and the output lines
// the batch hands to the writer.
struct BatchShape {
    uint32_t read = 0;
    uint32_t given = 0;
    uint32_t outputs = 0;
};

// Pulls up to `batch` input lines and points `src` at them (null past the lines given): at the
// input's own line while no later line of the batch is read over it, else at its copy in
// `copies`. A short last batch of an 8- or 10-channel input repeats its last line. The input's code when
// it failed.
PdCode ReadBatch(CDataInput& input, const pd::HT_INFO& ht, uint32_t batch,
                 std::array<std::vector<uint8_t>, 4>& copies, const uint8_t* (&src)[4],
                 BatchShape& shape) {
    shape = {};
    std::fill(std::begin(src), std::end(src), nullptr);
    for (; shape.read < batch; ++shape.read) {
        if (shape.read > 0 && input.NextLineReads()) {
            // Mostly the lines of a batch repeat one source line, so this copy is rare.
            for (uint32_t k = 0; k < shape.read; ++k) {
                if (src[k] != copies[k].data()) {
                    std::memcpy(copies[k].data(), src[k], copies[k].size());
                    src[k] = copies[k].data();
                }
            }
        }
        uint8_t* line = nullptr;
        PdCode error = kPdOk;
        const LineResult result = input.Get1Line(&line, error);
        if (result == LineResult::Failed) {
            return error;
        }
        if (result == LineResult::End) {
            break;
        }
        src[shape.read] = line;
    }
    shape.given = shape.read;
    const int32_t inputType = ht.word[pd::kHtInputType];
    if (shape.read > 0 && shape.read < batch &&
        (inputType == kInputTypeEight || inputType == kInputTypeTen)) {
        // The engine is still given a whole batch: the missing lines repeat the last one read.
        for (uint32_t i = shape.read; i < batch; ++i) {
            src[i] = src[shape.read - 1];
        }
        shape.given = batch;
    }
    const uint32_t perLine = uint32_t(ht.word[pd::kHtTwoLines]) + 1;
    shape.outputs = std::min<uint32_t>(shape.read * perLine, 2);
    return kPdOk;
}

// The output lines the engine fills for a batch (null past them).
void OutputPointers(std::array<std::vector<uint8_t>, 2>& out, const BatchShape& shape,
                    uint8_t* (&dst)[2]) {
    for (uint32_t k = 0; k < 2; ++k) {
        dst[k] = k < std::max(shape.given, shape.outputs) ? out[k].data() : nullptr;
    }
}

// The end of the input: kPdOk when every expected line went out, else kPdFailure.
PdCode EndOfInput(uint32_t written, uint64_t expected) {
    return written == expected ? kPdOk : kPdFailure;
}

} // namespace

PdCode HalftoneBatch(CDataInput& input, CCreatePrn& writer, const pd::HT_INFO& ht,
                     LinkLines& lines, uint64_t expected, uint32_t& written, bool& ended,
                     const BatchHalftone& halftone) {
    ended = false;
    for (auto& line : lines.out) {
        std::fill(line.begin(), line.end(), 0);
    }
    BatchShape shape;
    const uint8_t* src[4] = {};
    if (const PdCode code = ReadBatch(input, ht, lines.batch, lines.in, src, shape);
        code != kPdOk) {
        return code;
    }
    if (shape.read == 0) {
        const PdCode code = EndOfInput(written, expected);
        ended = code == kPdOk;
        return code;
    }
    uint8_t* dst[2] = {};
    OutputPointers(lines.out, shape, dst);
    if (const int32_t engine = halftone(src, dst, shape.given); engine != 0) {
        return EngineCodeToPdCode(engine);
    }
    for (uint32_t k = 0; k < shape.outputs; ++k) {
        if (const PdCode code = writer.WriteData(lines.out[k].data(), lines.out[k].size());
            code != kPdOk) {
            return code;
        }
    }
    written += shape.outputs;
    return kPdOk;
}
namespace {

// A link's page as the band pipeline's source: each batch read and given to the engine's
// ordered step on the calling thread, in page order.
class BatchSource final : public BandSource {
public:
    BatchSource(CDataInput& input, const pd::HT_INFO& ht, const LinkLines& lines,
                uint64_t expected, const BandSplit& split, size_t lineBytes)
        : m_input(input), m_ht(ht), m_lines(lines), m_expected(expected), m_split(split),
          m_lineBytes(lineBytes) {
        for (uint32_t k = 0; k < lines.batch; ++k) {
            m_copies[k].assign(lines.in[k].size(), 0);
        }
    }

    Read readBand() override {
        if (const PdCode code = ReadBatch(m_input, m_ht, m_lines.batch, m_copies, m_src, m_shape);
            code != kPdOk) {
            return {0, true, int32_t(code), nullptr};
        }
        if (m_shape.read == 0) {
            const PdCode code = EndOfInput(m_written, m_expected);
            return {0, code != kPdOk, int32_t(code), nullptr};
        }
        return {int32_t(m_shape.outputs), false, 0, nullptr};
    }

    int32_t stepBand(uint8_t* lines, bool idle, genB::HtBandPlanes& planes) override {
        uint8_t* dst[2] = {};
        for (uint32_t k = 0; k < 2; ++k) {
            dst[k] = k < std::max(m_shape.given, m_shape.outputs) ? lines + k * m_lineBytes : nullptr;
        }
        const int32_t engine = m_split(m_src, dst, m_shape.given, m_written, idle, planes);
        if (engine == 0) {
            m_written += m_shape.outputs;
        }
        return engine;
    }

private:
    CDataInput& m_input;
    const pd::HT_INFO& m_ht;
    const LinkLines& m_lines;
    const uint64_t m_expected;
    const BandSplit& m_split;
    const size_t m_lineBytes;
    std::array<std::vector<uint8_t>, 4> m_copies; // a batch's lines the next line would replace
    const uint8_t* m_src[4] = {};
    BatchShape m_shape;
    uint32_t m_written = 0; // output lines stepped, in page order
};

// The writer as the band pipeline's output: each line to WriteData in page order; a slot's
// lines are cleared once out, for the bands that next use them (the engine adds its dots to
// cleared lines).
class WriterSink final : public BandSink {
public:
    WriterSink(CCreatePrn& writer, size_t lineBytes) : m_writer(writer), m_lineBytes(lineBytes) {}

    Written writeSlot(const BandSlot& slot) override {
        for (int32_t i = 0; i < slot.count; ++i) {
            const PdCode code = m_writer.WriteData(slot.lines + size_t(i) * m_lineBytes, m_lineBytes);
            if (code != kPdOk) {
                return {i, int32_t(code), nullptr};
            }
        }
        std::fill(slot.lines, slot.lines + size_t(slot.written) * m_lineBytes, uint8_t{0});
        return {};
    }

private:
    CCreatePrn& m_writer;
    const size_t m_lineBytes;
};

} // namespace

PdCode HalftonePipelined(CDataInput& input, CCreatePrn& writer, const pd::HT_INFO& ht,
                         const LinkLines& lines, uint64_t expected, const BandSplit& split,
                         const HalftoneThreads& threads) {
    const size_t lineBytes = lines.out[0].size();
    BatchSource source(input, ht, lines, expected, split, lineBytes);
    WriterSink sink(writer, lineBytes);
    // This output has no helpers: their threads run planes instead, which gives each diffused
    // plane a worker of its own and leaves one for the other planes and for a plane that falls
    // behind; workers beyond those stay asleep. A writer's write stages beyond one take cores
    // the workers would otherwise have: its engines' planes carry no error rows and keep up on
    // fewer workers, which wake less often.
    BandPipelineShape shape;
    shape.slots = 8;
    shape.bandsPerSlot = 8;
    shape.linesPerBand = 2;
    shape.lineBytes = lineBytes;
    shape.planeThreads = std::max(1, threads.planeThreads + threads.outputHelpers -
                                         std::max(0, writer.WriteStages() - 1));
    const BandRunEnd end = RunBandPipeline(ModuleWorkerPool(), shape, source, sink);
    if (end.thrown) {
        std::rethrow_exception(end.thrown);
    }
    switch (end.stop) {
    case BandStop::None:
        return kPdOk;
    case BandStop::Step:
        return EngineCodeToPdCode(end.code);
    case BandStop::Read:
    case BandStop::Output:
        return static_cast<PdCode>(end.code);
    }
    return kPdFailure;
}

PdCode BandLink::InitMRHT(const pd::CMM_INFO* cmm, const pd::HT_INFO* ht, CDataInput* input,
                          CCreatePrn* writer) {
    if (cmm == nullptr || ht == nullptr || input == nullptr || writer == nullptr) {
        return kPdInvalid;
    }
    if (EngineMade()) {
        return kPdFailure;
    }
    m_cmmInfo = cmm;
    m_htInfo = ht;
    m_input = input;
    m_writer = writer;
    m_threads = ReadHalftoneThreads();
    writer->HalftoneOnThreads(m_threads.pipelined, m_threads.writeStages);
    const PdCode result = pd::CatchingFailures([&] {
        const PdCode code = CreateEngine(*cmm, *ht);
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

uint64_t BandLink::ExpectedLines() const {
    if (m_input == nullptr || m_htInfo == nullptr) {
        return 0;
    }
    return uint64_t(m_input->GetLineNo()) * m_input->GetExpY() *
           (uint64_t(m_htInfo->word[pd::kHtTwoLines]) + 1);
}

namespace {

// `count` blank lines of `lineBytes` to the writer: kPdOk or its first failure.
PdCode WriteBlankLines(CCreatePrn& writer, int32_t count, size_t lineBytes) {
    if (count <= 0) {
        return kPdOk;
    }
    const std::vector<uint8_t> blank(lineBytes, 0);
    for (int32_t i = 0; i < count; ++i) {
        if (const PdCode code = writer.WriteData(blank.data(), blank.size()); code != kPdOk) {
            return code;
        }
    }
    return kPdOk;
}

} // namespace

PdCode BandLink::HalftoneExec() {
    if (m_input == nullptr || m_writer == nullptr) {
        return kPdInvalid;
    }
    const size_t lineBytes = m_lines.out[0].size();
    PdCode code = pd::CatchingFailures(
        [&] { return WriteBlankLines(*m_writer, m_writer->ReturnTopDummy(), lineBytes); });
    if (code != kPdOk) {
        // Nothing of the chart is read; the page is still closed below.
    } else if (EngineReady() && m_threads.pipelined) {
        code = pd::CatchingFailures([this] {
            return HalftonePipelined(*m_input, *m_writer, *m_htInfo, m_lines, ExpectedLines(),
                                     [this](const uint8_t* const* src, uint8_t* const* dst,
                                            uint32_t given, uint32_t lineNo, bool idle,
                                            genB::HtBandPlanes& planes) {
                                         return EngineSplit(src, dst, given, lineNo, idle, planes);
                                     },
                                     m_threads);
        });
    } else {
        uint32_t written = 0;
        for (bool ended = false; code == kPdOk && !ended;) {
            code = HalftoneCall(written, ended);
        }
    }
    if (code == kPdOk) {
        code = pd::CatchingFailures(
            [&] { return WriteBlankLines(*m_writer, m_writer->ReturnBottomDummy(), lineBytes); });
    }
    if (EngineReady()) {
        if (const PdCode end = PageEnd(); end != kPdOk) {
            code = end;
        }
    }
    return code;
}

PdCode BandLink::HalftoneCall(uint32_t& written, bool& ended) {
    ended = false;
    if (m_input == nullptr || m_writer == nullptr || !EngineReady()) {
        return kPdInvalid;
    }
    return HalftoneBatch(*m_input, *m_writer, *m_htInfo, m_lines, ExpectedLines(), written, ended,
                         [&](const uint8_t* const* src, uint8_t* const* dst, uint32_t given) {
                             return EngineHalftone(src, dst, given, written);
                         });
}

} // namespace hl::road
