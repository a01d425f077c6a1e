#pragma once

// Results of the chart canvas, its drawing operations and the chart composer (kChartOK is
// success). The chart job turns them into application codes (ChartCodeToJobCode).

#include <cstdint>

namespace hl {

enum ChartCode : uint16_t {
    kChartOK = 0,
    kChartOKAlso = 1, // not produced here; the chart job takes it as success like kChartOK
    kChartNoPath = 2, // template or output path empty
    kChartNoRowsPerStrip = 3,
    kChartBitsPerSample = 4, // missing, or not 8 or 16
    kChartSamplesPerPixel = 5,
    kChartPlanarConfig = 8, // missing or not contiguous
    kChartPhotometric = 9,  // missing or neither RGB nor separated
    kChartNoWidth = 11,
    kChartNoLength = 12,
    kChartCompression = 13,   // not none, LZW or Deflate; unknown compression kind
    kChartImageMismatch = 15, // placed image does not match the canvas
    kChartOpenFailed = 16,    // file cannot be opened or created
    kChartRowIO = 17,         // a row cannot be read or written
    kChartNoStripOffsets = 18,
    kChartNoResolution = 19,
    kChartNoResolutionUnit = 20,
    kChartDiskFull = 21, // not enough free space on the output volume
    kChartNoMemory = 22,
    kChartTextBitmap = 23, // text cannot be rendered or measured
    kChartEmptyText = 25,
    kChartNoImagePath = 26,
    kChartInvalid = 27, // invalid argument or record
    kChartShortWrite = 28,
};

} // namespace hl
