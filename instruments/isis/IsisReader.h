#pragma once

// The i1iSis chart reader's device layer: MRHLi1iSis wraps the SDK (opening with the fixed
// colorimetric options, the UV filter, the chart geometry, pre-scan, measurement passes and the
// whole-chart read-out), and i1iSis_Accessor, which the chart-reader plug-in talks to, reads the
// chart geometry file, keeps the open state and the chart's counts and turns the reader's answers
// into small codes.
//
// The chart geometry file ("MRHLi1iSis.ini" in a base model folder) is key=value lines:
// "NumberOfRows" and "NumberOfColumns" (integers above 0; the reader's rows run along a chart
// line), and the decimal lengths "ChartSizeX", "PatchSizeX", "PatchSizeY", "BarSizeX",
// "BarSizeY", "DistancePaperEdgeToBar", "MarkersDistance", "MarkerPatchDistance",
// "DistBarToFirstLine" (a missing one reads as 0).
//
// The read-out is column-major: buffer k holds the patch in row k mod R of column k div R.

#include "instruments/isis/IsisSdk.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace hl::isis {

// The chart information sent to the reader.
struct ChartInfo {
    uint32_t patchCount = 0; // rows x columns
    uint32_t rows = 0;
    uint32_t columns = 0;
    float chartSizeX = 0;
    float patchSizeX = 0;
    float patchSizeY = 0;
    float barSizeX = 0;
    float barSizeY = 0;
    float distPaperEdgeToBar = 0;
    float distBarToFirstLine = 0;
    float markersDistance = 0;
    float markerPatchDistance = 0;
};

// Most patches a chart geometry may name.
inline constexpr uint32_t kMaxChartPatches = 65536;

// What MRHLi1iSis answers (the SDK's own results stay inside it).
enum class ReaderCode : int32_t {
    kReaderOk = 0,
    kReaderFailed = 1, // an SDK call failed
    kReaderNotConnected = 2,
    kReaderNoMemory = 3,
    kReaderBadArgument = 5, // also: no chart information, option refused
    kReaderUnexpected = 100,
};
using enum ReaderCode;

// What i1iSis_Accessor answers.
enum class AccessorCode : int32_t {
    kIsisAccessorOk = 0,
    kIsisAccessorFailed = 1,
    kIsisAccessorNotOpen = 2,
    kIsisAccessorNoFile = 4,      // geometry file missing or unreadable
    kIsisAccessorBadArgument = 5, // also: no valid row or column count
    kIsisAccessorUnexpected = 6,
};
using enum AccessorCode;

// Whether a chart is pulled in (IsChartInserted of the reader and of the accessor).
enum class ChartInsertion : int32_t {
    kChartInserted = 0,
    kNoChartYet = 1,
    kReaderGone = 2,         // the reader does not answer; the accessor: it is not open
    kInsertionUnknown = 100, // any other answer; the accessor: also a reader that is gone
};
using enum ChartInsertion;

// Reads a chart geometry text. kIsisAccessorBadArgument when the row or column count is missing
// or not above 0, kIsisAccessorUnexpected when the chart is larger than kMaxChartPatches or a
// length is not a finite number; else kIsisAccessorOk with `info` filled.
AccessorCode ReadChartGeometry(std::string_view text, ChartInfo& info);

class MRHLi1iSis {
public:
    explicit MRHLi1iSis(Sdk& sdk) : m_sdk(sdk) {}
    virtual ~MRHLi1iSis() { Terminate(); }
    MRHLi1iSis(const MRHLi1iSis&) = delete;
    MRHLi1iSis& operator=(const MRHLi1iSis&) = delete;

    // The reader must answer; sets the fixed colorimetric options and the chart type. Any failure
    // terminates the reader first.
    ReaderCode Initialize();
    // UV-cut measurement (on) or without filter.
    ReaderCode SetUVFilter(bool on);
    // supported: the reader can measure without a filter ("PhysicalFilter" "1").
    ReaderCode GetNoUVFilterSupport(bool& supported);
    // Keeps a copy of the chart information and sends it.
    ReaderCode SetChartInfo(const ChartInfo& info);
    ChartInsertion IsChartInserted();
    ReaderCode TriggerPreScan();
    ReaderCode MoveHome();
    ReaderCode TriggerMeasurementTwoLine();
    ReaderCode TriggerMeasurementWholeChart();
    // Reads the whole chart column by column into out (at least the chart's patch count); count
    // is the number read. kReaderBadArgument without chart information or with too small an out.
    ReaderCode GetWholeChartTriStimulus(std::span<Lab> out, uint32_t& count);
    // Reads rows r and r + 1 (r alone when it is the last), each column by column.
    ReaderCode GetTwoLineTriStimulus(uint32_t firstRow, std::span<Lab> out, uint32_t& count);
    // 0 while the reader answers, else the connected flag is cleared and kReaderNotConnected.
    ReaderCode IsConnected();
    // Resets the reader when connected and drops the chart information.
    void Terminate();

    bool connected() const { return m_connected; }
    const std::optional<ChartInfo>& chartInfo() const { return m_chart; }

private:
    ReaderCode setOption(std::string_view key, std::string_view value);
    ReaderCode readPatches(std::span<Lab> out, uint32_t firstRow, uint32_t rows, uint32_t& count);
    ReaderCode simple(int32_t sdkResult);

    Sdk& m_sdk;
    bool m_connected = false;
    std::optional<ChartInfo> m_chart;
};

class i1iSis_Accessor {
public:
    explicit i1iSis_Accessor(Sdk& sdk) : m_reader(sdk) {}
    ~i1iSis_Accessor() { i1iSisTerminate(); }

    AccessorCode i1iSisInitialize();
    AccessorCode i1iSisTerminate();
    // on: UV-cut; off only on a reader that supports measuring without a filter (else
    // kIsisAccessorBadArgument, nothing sent).
    AccessorCode i1iSisSetUVFilter(bool on);
    AccessorCode i1iSisGetNoUVFilterSupport(bool& supported);
    // Reads the geometry file and sends it.
    AccessorCode i1iSisSetChartInfo(const std::filesystem::path& geometryFile);
    AccessorCode getChartDefineInfo(const std::filesystem::path& geometryFile, ChartInfo& info);
    ChartInsertion i1iSisIsChartInserted();
    AccessorCode i1iSisTriggerPreScan();
    AccessorCode i1iSisMoveHome();
    AccessorCode i1iSisTriggerMeasurementTwoLine();
    AccessorCode i1iSisTriggerMeasurementWholeChart();
    // The whole chart (m_unNumOfSets patches) into out.
    AccessorCode i1iSisGetWholeChartTriStimulus(std::span<Lab> out);
    AccessorCode i1iSisGetTwoLineTriStimulus(uint32_t firstRow, std::span<Lab> out);
    AccessorCode i1iSisIsConnected();

    uint32_t numOfSets() const { return m_numOfSets; }
    uint32_t rowLength() const { return m_rowLength; }
    uint32_t rows() const { return m_rows; }
    bool isOpen() const { return m_open; }

private:
    AccessorCode step(ReaderCode readerResult);

    MRHLi1iSis m_reader;
    bool m_open = false;
    uint32_t m_numOfSets = 0;
    uint32_t m_rowLength = 0; // columns of the geometry
    uint32_t m_rows = 0;
};

} // namespace hl::isis
