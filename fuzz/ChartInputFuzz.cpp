// Front end A reads a chart through its check (CheckTiffFile, against the request's resolutions)
// and then through its input chain: the TIFF line source, the 8-to-8 channel filter and the
// expansion filter. Whatever the file holds, neither may crash, read outside the file or a line
// buffer, or give more lines than the chart's length times its vertical repeat; a chart the check
// passes is read with its checked geometry, and each of its output lines repeats every pixel
// as often as the expansion says. A file the check refuses is read by the line source alone,
// with its blank-span check on. Charts whose lines would be wider than a few MiB are left out
// (the chart check bounds the line the job makes; ChartJobTest.cpp tests that bound).
//
// Input: the first byte picks the request's resolutions (bits 0-1 the horizontal, 720, 1440 or
// 2880 dpi, bit 2 the vertical, 720 or 1440 dpi; for a file the check refuses, bits 4-5 the
// vertical and bits 6-7 the horizontal repeat, less one); the rest is the chart file.
#include "FuzzCheck.h"
#include "FuzzScratch.h"
#include "road/ChartJob.h"
#include "road/DataInput.h"
#include "road/TiffFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <tiffio.h>

using namespace hl::road;

namespace {

std::filesystem::path g_chart;

// Output bytes a run may make: the chain's lines are as wide as the file says, and a small file
// may say a large image. Wider lines are left out before their buffers are made: their line
// sizes are the check's (ChartJob.h), not the reading's.
constexpr uint64_t kMaxLineBytes = uint64_t{4} << 20;
constexpr uint64_t kMaxOutputBytes = uint64_t{64} << 20;

// The line bytes of the file as the line source will read it, expanded `expX` times; 0 when it
// cannot be opened.
uint64_t StatedLineBytes(uint32_t expX) {
    TIFF* tiff = OpenTiffQuietly(g_chart.string(), "r");
    if (tiff == nullptr) {
        return 0;
    }
    uint32_t width = 0;
    uint16_t samples = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFClose(tiff);
    return uint64_t{width} * std::max<uint16_t>(samples, 8) * expX;
}

// Reads every line the source gives, checking the count and the valid span; `repeat` is the
// expansion of each line's pixels (0: not checked).
void ReadLines(CDataInput& input, uint32_t repeat) {
    const uint64_t lineBytes = input.GetDstLineSize();
    const uint64_t lines = uint64_t{input.GetLineNo()} * input.GetExpY();
    if (lineBytes == 0 || lineBytes * lines > kMaxOutputBytes) {
        return;
    }
    const uint32_t pixels = input.GetPixelNo();
    for (uint64_t n = 0;; ++n) {
        uint8_t* line = nullptr;
        PdCode error = kPdOk;
        const LineResult result = input.Get1Line(&line, error);
        if (result != LineResult::Line) {
            hl::fuzz::Check(result == LineResult::End ? n == lines : error != kPdOk);
            return;
        }
        hl::fuzz::Check(n < lines && line != nullptr);
        hl::fuzz::Check(uint64_t{input.m_validStart} + input.m_validWidth <=
                        uint64_t{pixels} * input.GetExpX());
        for (uint32_t p = 0; repeat > 1 && p < pixels; ++p) {
            const uint8_t* first = line + size_t{p} * repeat * 8;
            for (uint32_t r = 1; r < repeat; ++r) {
                hl::fuzz::Check(std::memcmp(first, first + size_t{r} * 8, 8) == 0);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_chart = hl::fuzz::MakeScratchFolder("fuzz-chartinput") / "chart.tif";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static constexpr uint32_t kHRes[4] = {720, 1440, 2880, 720};
    const uint8_t pick = data[0];
    hl::fuzz::WriteScratchFile(g_chart, std::span(data + 1, size - 1));

    JobRequest request;
    request.chart = g_chart;
    request.hRes = kHRes[pick & 3];
    request.vRes = (pick & 4) != 0 ? 1440 : 720;
    TiffCheck chart;
    uint32_t expX = 0;
    uint32_t expY = 0;
    if (CheckChartExpansion(request, chart, expX, expY) == kPdOk) {
        hl::fuzz::Check(chart.samples == 8 && expX >= 1 && expY >= 1);
        if (uint64_t{chart.width} * 8 * expX > kMaxLineBytes) {
            return 0;
        }
        std::unique_ptr<CDataInputTiff> input;
        if (OpenChartInput(g_chart, chart.width, expX, expY, input) == kPdOk) {
            hl::fuzz::Check(input->GetPixelNo() == chart.width &&
                            input->GetLineNo() == chart.length &&
                            input->GetSrcChannelNo() == 8);
            ReadLines(*input, expX);
        }
        return 0;
    }
    const uint32_t refusedExpX = 1 + (pick >> 6);
    if (StatedLineBytes(refusedExpX) > kMaxLineBytes) {
        return 0;
    }
    CDataInputTiff input(g_chart, 8, refusedExpX, 1 + ((pick >> 4) & 3), 1);
    if (input.Prepare() == kPdOk) {
        ReadLines(input, 0);
    }
    return 0;
}
