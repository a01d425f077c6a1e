#include "road/BandPipeline.h"

#include "common/Status.h"
#include "foundation/WorkerPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace hl::road {
namespace {

constexpr size_t kLineBytes = 16;

// A page of `bands` bands of `linesPerBand` lines (the last one `lastLines` long): each line is
// filled with its page line number, so the output shows which band's lines went where.
class PageSource final : public BandSource {
public:
    PageSource(int32_t bands, int32_t linesPerBand, int32_t lastLines)
        : m_bands(bands), m_linesPerBand(linesPerBand), m_lastLines(lastLines) {}

    std::optional<int32_t> failReadAt;  // band whose read fails
    std::optional<int32_t> failStepAt;  // band whose step fails with kStatusBadArgument
    std::optional<int32_t> throwStepAt; // band whose step throws
    std::optional<int32_t> waitAt;      // band whose first step asks for the planes to run
    int32_t retries = 0;                // steps called again with `idle`

    Read readBand() override {
        if (m_next == m_bands) {
            return {};
        }
        if (failReadAt == m_next) {
            return {0, true, 77, nullptr};
        }
        m_outputs = m_next == m_bands - 1 ? m_lastLines : m_linesPerBand;
        return {m_outputs, false, 0, nullptr};
    }

    int32_t stepBand(uint8_t* lines, bool idle, genB::HtBandPlanes& planes) override {
        planes.Clear();
        if (waitAt == m_next && !idle) {
            return pd::kStatusWaitForPlanes;
        }
        retries += idle ? 1 : 0;
        if (throwStepAt == m_next) {
            throw std::runtime_error("step");
        }
        if (failStepAt == m_next) {
            return pd::kStatusBadArgument;
        }
        // Every line the band may fill is written, as an engine writes its band's lines.
        for (int32_t k = 0; k < m_linesPerBand; ++k) {
            std::memset(lines + size_t(k) * kLineBytes, (m_line + k) & 0xFF, kLineBytes);
        }
        m_line += m_outputs;
        ++m_next;
        return 0;
    }

private:
    int32_t m_bands, m_linesPerBand, m_lastLines;
    int32_t m_next = 0;
    int32_t m_outputs = 0;
    int32_t m_line = 0;
};

// The lines as the output received them, in order; the slot that fails at `failLine`.
class PageSink final : public BandSink {
public:
    std::optional<int64_t> failLine;
    std::vector<int32_t> received; // first byte of each line
    int32_t planesDoneCalls = 0;

    void planesDone(const BandSlot&) override { ++planesDoneCalls; }

    Written writeSlot(const BandSlot& slot) override {
        for (int32_t i = 0; i < slot.count; ++i) {
            if (failLine == slot.firstLine + i) {
                return {i, 55, nullptr};
            }
            const uint8_t* line = slot.lines + size_t(i) * kLineBytes;
            received.push_back(line[0]);
            // Each line is whole: none was written over by another band.
            for (size_t b = 1; b < kLineBytes; ++b) {
                EXPECT_EQ(line[b], line[0]);
            }
        }
        return {};
    }
};

std::vector<int32_t> Lines(int32_t count) {
    std::vector<int32_t> lines(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        lines[size_t(i)] = i;
    }
    return lines;
}

BandPipelineShape Shape(int32_t linesPerBand) {
    BandPipelineShape shape;
    shape.slots = 3;
    shape.bandsPerSlot = 4;
    shape.linesPerBand = linesPerBand;
    shape.lineBytes = kLineBytes;
    shape.planeThreads = 2;
    return shape;
}

TEST(BandPipelineTest, EveryLineGoesOutOnceInPageOrder) {
    struct Case {
        int32_t bands, linesPerBand, lastLines;
    };
    // More bands than the slots hold at once, a page that ends in a slot, a short last band.
    for (const Case c : {Case{40, 2, 2}, Case{12, 1, 1}, Case{37, 2, 1}, Case{1, 2, 1}}) {
        SCOPED_TRACE(c.bands);
        WorkerPool pool(4);
        PageSource source(c.bands, c.linesPerBand, c.lastLines);
        PageSink sink;
        HalftoneStageTimes times;
        const BandRunEnd end = RunBandPipeline(pool, Shape(c.linesPerBand), source, sink, &times);
        EXPECT_EQ(end.stop, BandStop::None);
        EXPECT_FALSE(end.thrown);
        const int32_t lines = (c.bands - 1) * c.linesPerBand + c.lastLines;
        EXPECT_EQ(sink.received, Lines(lines));
        EXPECT_EQ(sink.planesDoneCalls, 0); // bands without planes complete at once
        EXPECT_GT(times.planeThreads, 0);
    }
}

TEST(BandPipelineTest, TheEarliestFailureEndsThePage) {
    struct Case {
        const char* name;
        std::optional<int32_t> failReadAt, failStepAt;
        std::optional<int64_t> failLine;
        BandStop stop;
        int64_t line;
        int32_t code;
        int32_t linesOut; // lines the output received
    };
    const Case cases[] = {
        // A failed read ends the page after the bands before it.
        {"read", 9, std::nullopt, std::nullopt, BandStop::Read, 18, 77, 18},
        {"first read", 0, std::nullopt, std::nullopt, BandStop::Read, 0, 77, 0},
        // A failed step: the bands before it go out.
        {"step", std::nullopt, 5, std::nullopt, BandStop::Step, 10, pd::kStatusBadArgument, 10},
        // The output fails before the failed read's band: the output's failure is the earlier.
        {"output first", 20, std::nullopt, 7, BandStop::Output, 7, 55, 7},
        // The read fails before the line the output would fail at, which never goes out.
        {"read first", 3, std::nullopt, 7, BandStop::Read, 6, 77, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerPool pool(4);
        PageSource source(30, 2, 2);
        source.failReadAt = c.failReadAt;
        source.failStepAt = c.failStepAt;
        PageSink sink;
        sink.failLine = c.failLine;
        const BandRunEnd end = RunBandPipeline(pool, Shape(2), source, sink);
        EXPECT_EQ(end.stop, c.stop);
        EXPECT_EQ(end.line, c.line);
        EXPECT_EQ(end.code, c.code);
        EXPECT_FALSE(end.thrown);
        // The output stops at its own failure; otherwise every line before the failure is out.
        ASSERT_LE(sink.received.size(), size_t(c.linesOut));
        if (c.stop != BandStop::Output) {
            EXPECT_EQ(sink.received, Lines(c.linesOut));
        }
    }
}

TEST(BandPipelineTest, AStepThatThrowsComesBackInTheEnd) {
    WorkerPool pool(4);
    PageSource source(30, 2, 2);
    source.throwStepAt = 11;
    PageSink sink;
    const BandRunEnd end = RunBandPipeline(pool, Shape(2), source, sink);
    EXPECT_EQ(end.stop, BandStop::Step);
    EXPECT_EQ(end.line, 22);
    ASSERT_TRUE(end.thrown);
    EXPECT_THROW(std::rethrow_exception(end.thrown), std::runtime_error);
}

TEST(BandPipelineTest, ABandThatWaitsForThePlanesMovesToASlotOfItsOwn) {
    // At the first band of a slot, in the middle of one and at the last band.
    for (const int32_t waitAt : {0, 4, 6, 29}) {
        SCOPED_TRACE(waitAt);
        WorkerPool pool(4);
        PageSource source(30, 2, 1);
        source.waitAt = waitAt;
        PageSink sink;
        const BandRunEnd end = RunBandPipeline(pool, Shape(2), source, sink);
        EXPECT_EQ(end.stop, BandStop::None);
        EXPECT_EQ(source.retries, 1);
        EXPECT_EQ(sink.received, Lines(29 * 2 + 1));
    }
}

} // namespace
} // namespace hl::road
