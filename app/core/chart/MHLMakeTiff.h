#pragma once

// The chart composer: turns a chart drawing header into a chart image. It opens the template on
// a canvas, magnifies it, walks the record block drawing each record in turn and writes the
// output file.
//
// The record block comes from a separately built plug-in: every offset and size in it is checked
// against the block before anything is read, and a block that claims more than it holds is
// refused with kChartInvalid (nothing is read past it).

#include "chart/MakeTiffFile.h"
#include "interfaces/ChartRecords.h"

#include <cstdint>

namespace hl {

class CMHLMakeTiff {
public:
    CMHLMakeTiff() = default;
    virtual ~CMHLMakeTiff() = default;
    CMHLMakeTiff(const CMHLMakeTiff&) = delete;
    CMHLMakeTiff& operator=(const CMHLMakeTiff&) = delete;

    // Composes and writes the chart; kCoreOK on success, else the failure's CoreCode (no file is
    // written then).
    CoreCode MakeTiff(const SDataHeader& header);

    // With extend 1 the canvas is first enlarged to the record's footprint.
    CoreCode MHLDrawRectangle(SRectInfo& rect, uint16_t extend);
    CoreCode MHLDrawString(STextInfo& text, uint16_t extend);
    CoreCode MHLReplaceColor(SRepInfoTable& table, uint16_t extend);
    CoreCode MHLAddImage(SImageInfo& image, uint16_t extend);

    CMakeTiffFile& Canvas() { return m_canvas; }

private:
    // Walks the record chain and draws each record; with checkOnly it draws nothing and only
    // checks that every record and what it announces lies inside the block.
    CoreCode DrawRecords(const uint8_t* data, uint32_t size, bool checkOnly, uint16_t extend);

    CMakeTiffFile m_canvas;
};

} // namespace hl
