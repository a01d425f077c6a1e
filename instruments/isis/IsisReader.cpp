/*
 * Drives a chart reader through an Sdk reference in two layers and parses the text that describes
 * the chart. The upper layer reads the geometry, guards its calls with an open flag and reduces
 * the lower layer's answers to a few codes; the lower layer keeps a cached connection flag and a
 * copy of the chart, and talks to the SDK. The order is open, send the geometry, trigger a pass,
 * then read patches; a read-out without a geometry is refused. Both layers hold chart counts, and
 * the upper one compares the number of patches read with its own before it reports success.
 */
#include "instruments/isis/IsisReader.h"

#include "foundation/IniText.h"
#include "instruments/common/ChartFiles.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace hl::isis {

namespace {

// The colorimetric options and chart type the reader is opened with, in order.
constexpr std::pair<std::string_view, std::string_view> kOpenOptions[] = {
    {"ColorSpaceDescription.Type", "CIELab"},
    {"Colorimetric.Illumination", "D50"},
    {"Colorimetric.Observer", "TwoDegree"},
    {"Colorimetric.WhiteBase", "Absolute"},
    {"Colorimetric.DensityStandard", "ANSIT"},
    {"Colorimetric.DensityFilterMode", "Auto"},
    {"ChartType", "0"},
};

// Plain decimal notation with six places: 8.5 becomes "8.500000", with no exponent. The largest
// finite float has 39 digits before the point, 47 characters with sign, point and places, so 64
// bytes hold any finite value.
std::string Decimal(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

// A positive count of the geometry, or 0 when missing or not above 0.
uint32_t CountOf(std::string_view text, std::string_view key) {
    const auto value = GetTargetString(text, key, "=");
    if (!value) {
        return 0;
    }
    const int32_t n = LeadingInt(*value);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

} // namespace

AccessorCode ReadChartGeometry(std::string_view text, ChartInfo& info) {
    const uint32_t rows = CountOf(text, "NumberOfRows");
    const uint32_t columns = CountOf(text, "NumberOfColumns");
    if (rows == 0 || columns == 0) {
        return kIsisAccessorBadArgument;
    }
    // Dividing avoids rows * columns, which could overflow 32 bits before it is compared. With 300
    // rows, 65536 / 300 is 218, so 219 columns are refused; 256 by 256 is exactly the limit and
    // passes. The zero check must stay above, because rows is the divisor.
    if (rows > kMaxChartPatches || columns > kMaxChartPatches / rows) {
        return kIsisAccessorUnexpected;
    }
    // Filled locally and copied out as the last step, so a refused text leaves the caller's info
    // untouched.
    ChartInfo read;
    read.rows = rows;
    read.columns = columns;
    read.patchCount = rows * columns;
    const std::pair<std::string_view, float*> lengths[] = {
        {"ChartSizeX", &read.chartSizeX},
        {"PatchSizeX", &read.patchSizeX},
        {"PatchSizeY", &read.patchSizeY},
        {"BarSizeX", &read.barSizeX},
        {"BarSizeY", &read.barSizeY},
        {"DistancePaperEdgeToBar", &read.distPaperEdgeToBar},
        {"MarkersDistance", &read.markersDistance},
        {"MarkerPatchDistance", &read.markerPatchDistance},
        {"DistBarToFirstLine", &read.distBarToFirstLine},
    };
    for (const auto& [key, field] : lengths) {
        const auto value = GetTargetString(text, key, "=");
        // Stays a double until it has passed the check below, because converting a double outside
        // float's range to float is undefined behaviour.
        const double number = value ? LeadingDouble(*value) : 0.0;
        // A length the reader cannot take as a number ("inf") is refused, not sent.
        if (!std::isfinite(number) || std::fabs(number) > 1.0e6) {
            return kIsisAccessorUnexpected;
        }
        *field = static_cast<float>(number);
    }
    info = read;
    return kIsisAccessorOk;
}

// ---- MRHLi1iSis

ReaderCode MRHLi1iSis::setOption(std::string_view key, std::string_view value) {
    switch (m_sdk.SetOption(key, value)) {
    case kIsisOk:
        return kReaderOk;
    case kIsisNotConnected:
        return kReaderNotConnected;
    case kIsisInvalidOption:
        return kReaderBadArgument;
    default:
        return kReaderUnexpected;
    }
}

// For calls that carry no option: anything but success or a lost connection becomes kReaderFailed,
// kIsisNoChart included. A lost connection seen here leaves m_connected as it was; that flag
// changes in Initialize(), IsConnected() and Terminate().
ReaderCode MRHLi1iSis::simple(int32_t sdkResult) {
    switch (sdkResult) {
    case kIsisOk:
        return kReaderOk;
    case kIsisNotConnected:
        return kReaderNotConnected;
    default:
        return kReaderFailed;
    }
}

ReaderCode MRHLi1iSis::Initialize() {
    if (m_sdk.IsConnected() != kIsisOk) {
        m_connected = false;
        return kReaderNotConnected;
    }
    // Must be set before the options are sent: Terminate() resets the reader only while this flag
    // is true, so a refusal halfway through the list still undoes the options already accepted.
    m_connected = true;
    for (const auto& [key, value] : kOpenOptions) {
        if (const ReaderCode r = setOption(key, value); r != kReaderOk) {
            Terminate();
            return r;
        }
    }
    return kReaderOk;
}

ReaderCode MRHLi1iSis::SetUVFilter(bool on) {
    if (!m_connected) {
        return kReaderNotConnected;
    }
    const std::string_view value = on ? "0" : "1";
    // Both options carry the same value, "0" with the filter and "1" without. They are sent one
    // after the other, so if the second is refused the first has already taken effect.
    if (const ReaderCode r = setOption("MeasurementFlow", value); r != kReaderOk) {
        return r;
    }
    return setOption("IlluminationMode", value);
}

ReaderCode MRHLi1iSis::GetNoUVFilterSupport(bool& supported) {
    if (!m_connected) {
        return kReaderNotConnected;
    }
    std::string filter;
    // Any failure of the query, a lost connection included, is reported as kReaderBadArgument,
    // while a filter value other than "1" or "2" gives kReaderFailed. In both cases supported
    // keeps the caller's value.
    if (m_sdk.GetOption("PhysicalFilter", filter) != kIsisOk) {
        return kReaderBadArgument;
    }
    if (filter == "2") {
        supported = false;
    } else if (filter == "1") {
        supported = true;
    } else {
        return kReaderFailed;
    }
    return kReaderOk;
}

ReaderCode MRHLi1iSis::SetChartInfo(const ChartInfo& info) {
    if (info.patchCount == 0 || info.rows == 0 || info.columns == 0) {
        return kReaderBadArgument;
    }
    if (!m_connected) {
        return kReaderNotConnected;
    }
    // Stored before anything is sent, so the new geometry stays in m_chart even when an option
    // below fails. The read-out methods take their row and column counts from this copy.
    m_chart = info;
    // The SDK's option names differ from the geometry file's keys for several lengths: "BarSizeX"
    // in the file goes out as "LargeBarSizeX", and "MarkerPatchDistance" as "DistToFirstField".
    // The patch count is not sent.
    const std::pair<std::string_view, std::string> options[] = {
        {"NumberOfRows", std::to_string(info.rows)},
        {"NumberOfColumns", std::to_string(info.columns)},
        {"ChartSizeX", Decimal(info.chartSizeX)},
        {"PatchSizeX", Decimal(info.patchSizeX)},
        {"PatchSizeY", Decimal(info.patchSizeY)},
        {"LargeBarSizeX", Decimal(info.barSizeX)},
        {"LargeBarSizeY", Decimal(info.barSizeY)},
        {"DistToLargeBar", Decimal(info.distPaperEdgeToBar)},
        {"DistToFirstLineY", Decimal(info.distBarToFirstLine)},
        {"MarkerDistance", Decimal(info.markersDistance)},
        {"DistToFirstField", Decimal(info.markerPatchDistance)},
    };
    for (const auto& [key, value] : options) {
        if (const ReaderCode r = setOption(key, value); r != kReaderOk) {
            return r;
        }
    }
    return kReaderOk;
}

ChartInsertion MRHLi1iSis::IsChartInserted() {
    if (!m_connected) {
        return kReaderGone;
    }
    switch (m_sdk.IsChartInserted()) {
    case kIsisOk:
        return kChartInserted;
    case kIsisNoChart:
        return kNoChartYet;
    case kIsisNotConnected:
        return kReaderGone;
    default:
        return kInsertionUnknown;
    }
}

ReaderCode MRHLi1iSis::TriggerPreScan() {
    return m_connected ? simple(m_sdk.TriggerPreScan()) : kReaderNotConnected;
}

ReaderCode MRHLi1iSis::MoveHome() {
    return m_connected ? simple(m_sdk.MoveHome()) : kReaderNotConnected;
}

ReaderCode MRHLi1iSis::TriggerMeasurementTwoLine() {
    return m_connected ? simple(m_sdk.TriggerMeasurement(false)) : kReaderNotConnected;
}

ReaderCode MRHLi1iSis::TriggerMeasurementWholeChart() {
    return m_connected ? simple(m_sdk.TriggerMeasurement(true)) : kReaderNotConnected;
}

// The caller must have checked m_chart, which is dereferenced here without a test. The row index
// runs fastest: with 3 rows read from row 0, out[4] is row 1 of column 1.
ReaderCode MRHLi1iSis::readPatches(std::span<Lab> out, uint32_t firstRow, uint32_t rows,
                                uint32_t& count) {
    count = 0;
    if (!m_connected) {
        return kReaderNotConnected;
    }
    for (uint32_t column = 0; column < m_chart->columns; ++column) {
        for (uint32_t row = firstRow; row < firstRow + rows; ++row) {
            // A full buffer ends the read with kReaderOk, so success alone does not mean that all
            // patches were read; count tells.
            if (count >= out.size()) {
                return kReaderOk;
            }
            if (const ReaderCode r = simple(m_sdk.GetTriStimulus(out[count], row, column));
                r != kReaderOk) {
                return r;
            }
            ++count;
        }
    }
    return kReaderOk;
}

ReaderCode MRHLi1iSis::GetWholeChartTriStimulus(std::span<Lab> out, uint32_t& count) {
    count = 0;
    // The size check keeps readPatches() from stopping early at a full buffer. The connection is
    // tested after this, so a missing geometry is reported first.
    if (!m_chart || m_chart->patchCount > out.size()) {
        return kReaderBadArgument;
    }
    return readPatches(out, 0, m_chart->rows, count);
}

// Uses its own loops instead of readPatches() because the order differs: here the column runs
// fastest. With 10 columns, out[0] to out[9] hold firstRow and out[10] to out[19] the row after
// it.
ReaderCode MRHLi1iSis::GetTwoLineTriStimulus(uint32_t firstRow, std::span<Lab> out, uint32_t& count) {
    count = 0;
    if (!m_chart || firstRow >= m_chart->rows) {
        return kReaderBadArgument;
    }
    if (!m_connected) {
        return kReaderNotConnected;
    }
    // A chart with an odd number of rows ends in a single line: with 5 rows, firstRow 2 reads two
    // rows and firstRow 4 reads one.
    const uint32_t rows = firstRow + 1 < m_chart->rows ? 2 : 1;
    // Row after row, each read across its columns.
    for (uint32_t row = firstRow; row < firstRow + rows; ++row) {
        for (uint32_t column = 0; column < m_chart->columns; ++column) {
            if (count >= out.size()) {
                return kReaderOk;
            }
            if (const ReaderCode r = simple(m_sdk.GetTriStimulus(out[count], row, column));
                r != kReaderOk) {
                return r;
            }
            // Counted after the read succeeded, so on an error count is the number of valid
            // entries at the start of out.
            ++count;
        }
    }
    return kReaderOk;
}

// Asks the SDK each time and can also turn the flag back on, but it does not send the opening
// options again; Initialize() does that.
ReaderCode MRHLi1iSis::IsConnected() {
    if (m_sdk.IsConnected() == kIsisOk) {
        m_connected = true;
        return kReaderOk;
    }
    m_connected = false;
    return kReaderNotConnected;
}

void MRHLi1iSis::Terminate() {
    if (m_connected) {
        // The result is ignored, as the connection is given up either way. Clearing the flag makes
        // a second call, such as the one from the destructor, send nothing.
        m_sdk.SetOption("Reset", "All");
        m_connected = false;
    }
    m_chart.reset();
}

// ---- i1iSis_Accessor

AccessorCode i1iSis_Accessor::step(ReaderCode readerResult) {
    // Tested before the reader's result, which is a mere placeholder when the accessor is closed.
    // Callers choose that placeholder with a conditional so that no command reaches a closed
    // reader.
    if (!m_open) {
        return kIsisAccessorNotOpen;
    }
    return readerResult == kReaderOk ? kIsisAccessorOk : kIsisAccessorFailed;
}

AccessorCode i1iSis_Accessor::i1iSisInitialize() {
    if (m_reader.Initialize() != kReaderOk) {
        return kIsisAccessorFailed;
    }
    m_open = true;
    return kIsisAccessorOk;
}

AccessorCode i1iSis_Accessor::i1iSisTerminate() {
    if (m_open) {
        m_reader.Terminate();
        m_open = false;
    }
    return kIsisAccessorOk;
}

AccessorCode i1iSis_Accessor::i1iSisSetUVFilter(bool on) {
    if (!m_open) {
        return kIsisAccessorNotOpen;
    }
    if (!on) {
        bool supported = false;
        // A failed query and a reader that lacks the support end in the same answer, and in both
        // cases no filter option is sent.
        if (i1iSisGetNoUVFilterSupport(supported) != kIsisAccessorOk || !supported) {
            return kIsisAccessorBadArgument;
        }
    }
    return m_reader.SetUVFilter(on) == kReaderOk ? kIsisAccessorOk : kIsisAccessorFailed;
}

AccessorCode i1iSis_Accessor::i1iSisGetNoUVFilterSupport(bool& supported) {
    if (!m_open) {
        return kIsisAccessorNotOpen;
    }
    return m_reader.GetNoUVFilterSupport(supported) == kReaderOk ? kIsisAccessorOk
                                                                 : kIsisAccessorFailed;
}

AccessorCode i1iSis_Accessor::getChartDefineInfo(const std::filesystem::path& geometryFile,
                                            ChartInfo& info) {
    const auto text = instr::StringWithoutEncodingFromFile(geometryFile);
    if (!text) {
        return kIsisAccessorNoFile;
    }
    if (const AccessorCode r = ReadChartGeometry(*text, info); r != kIsisAccessorOk) {
        return r;
    }
    // The counts are taken over as soon as the file parses, before the reader has accepted the
    // geometry and even while the accessor is closed. A file that fails to parse leaves the
    // previous counts.
    m_numOfSets = info.patchCount;
    m_rowLength = info.columns;
    m_rows = info.rows;
    return kIsisAccessorOk;
}

AccessorCode i1iSis_Accessor::i1iSisSetChartInfo(const std::filesystem::path& geometryFile) {
    ChartInfo info;
    if (const AccessorCode r = getChartDefineInfo(geometryFile, info); r != kIsisAccessorOk) {
        return r;
    }
    // There is no open check: on a reader that is not connected the answer is kIsisAccessorFailed,
    // given after the file has been read.
    return m_reader.SetChartInfo(info) == kReaderOk ? kIsisAccessorOk : kIsisAccessorFailed;
}

ChartInsertion i1iSis_Accessor::i1iSisIsChartInserted() {
    if (!m_open) {
        return kReaderGone;
    }
    switch (const ChartInsertion inserted = m_reader.IsChartInserted()) {
    case kChartInserted:
    case kNoChartYet:
        return inserted;
    default:
        return kInsertionUnknown;
    }
}

AccessorCode i1iSis_Accessor::i1iSisTriggerPreScan() {
    return step(m_open ? m_reader.TriggerPreScan() : kReaderOk);
}

AccessorCode i1iSis_Accessor::i1iSisMoveHome() {
    return step(m_open ? m_reader.MoveHome() : kReaderOk);
}

AccessorCode i1iSis_Accessor::i1iSisTriggerMeasurementTwoLine() {
    return step(m_open ? m_reader.TriggerMeasurementTwoLine() : kReaderOk);
}

AccessorCode i1iSis_Accessor::i1iSisTriggerMeasurementWholeChart() {
    return step(m_open ? m_reader.TriggerMeasurementWholeChart() : kReaderOk);
}

AccessorCode i1iSis_Accessor::i1iSisGetWholeChartTriStimulus(std::span<Lab> out) {
    if (!m_open) {
        return kIsisAccessorNotOpen;
    }
    if (out.size() < m_numOfSets) {
        return kIsisAccessorBadArgument;
    }
    uint32_t count = 0;
    const ReaderCode r = m_reader.GetWholeChartTriStimulus(out.first(m_numOfSets), count);
    // If the reader holds a chart with a different patch count, this fails either way: a larger
    // chart does not fit the shortened span, and a smaller one gives too low a count.
    return r == kReaderOk && count == m_numOfSets ? kIsisAccessorOk : kIsisAccessorFailed;
}

AccessorCode i1iSis_Accessor::i1iSisGetTwoLineTriStimulus(uint32_t firstRow, std::span<Lab> out) {
    if (!m_open) {
        return kIsisAccessorNotOpen;
    }
    // Mirrors the reader's own choice of one or two rows. A span that is too short makes the
    // reader stop early with kReaderOk, and the comparison with wanted turns that into a failure.
    const uint32_t wanted = (firstRow + 1 < m_rows ? 2 : 1) * m_rowLength;
    uint32_t count = 0;
    const ReaderCode r = m_reader.GetTwoLineTriStimulus(firstRow, out, count);
    return r == kReaderOk && count == wanted ? kIsisAccessorOk : kIsisAccessorFailed;
}

AccessorCode i1iSis_Accessor::i1iSisIsConnected() {
    if (!m_open) {
        return kIsisAccessorNotOpen;
    }
    if (m_reader.IsConnected() == kReaderOk) {
        return kIsisAccessorOk;
    }
    // Closes the accessor without a reset, since the reader no longer answers. Even if it comes
    // back, i1iSisInitialize() must run again before other calls get through.
    m_open = false;
    return kIsisAccessorNotOpen;
}

} // namespace hl::isis
