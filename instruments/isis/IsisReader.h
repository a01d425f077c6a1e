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

// Codes of MRHLi1iSis.
inline constexpr int32_t kReaderOk = 0;
inline constexpr int32_t kReaderFailed = 1; // an SDK call failed
inline constexpr int32_t kReaderNotConnected = 2;
inline constexpr int32_t kReaderNoMemory = 3;
inline constexpr int32_t kReaderBadArgument = 5; // also: no chart information, option refused
inline constexpr int32_t kReaderUnexpected = 100;

// Codes of i1iSis_Accessor.
inline constexpr int32_t kIsisAccessorOk = 0;
inline constexpr int32_t kIsisAccessorFailed = 1;
inline constexpr int32_t kIsisAccessorNotOpen = 2;
inline constexpr int32_t kIsisAccessorNoFile = 4;      // geometry file missing or unreadable
inline constexpr int32_t kIsisAccessorBadArgument = 5; // also: no valid row or column count
inline constexpr int32_t kIsisAccessorUnexpected = 6;

// Reads a chart geometry text. kIsisAccessorBadArgument when the row or column count is missing
// or not above 0, kIsisAccessorUnexpected when the chart is larger than kMaxChartPatches or a
// length is not a finite number; else kIsisAccessorOk with `info` filled.
int32_t ReadChartGeometry(std::string_view text, ChartInfo& info);

class MRHLi1iSis {
public:
    explicit MRHLi1iSis(Sdk& sdk) : m_sdk(sdk) {}
    virtual ~MRHLi1iSis() { Terminate(); }
    MRHLi1iSis(const MRHLi1iSis&) = delete;
    MRHLi1iSis& operator=(const MRHLi1iSis&) = delete;

    // The reader must answer; sets the fixed colorimetric options and the chart type. Any failure
    // terminates the reader first.
    int32_t Initialize();
    // UV-cut measurement (on) or without filter.
    int32_t SetUVFilter(bool on);
    // supported: the reader can measure without a filter ("PhysicalFilter" "1").
    int32_t GetNoUVFilterSupport(bool& supported);
    // Keeps a copy of the chart information and sends it.
    int32_t SetChartInfo(const ChartInfo& info);
    // 0 inserted, 1 not yet, kReaderNotConnected, kReaderUnexpected for any other answer.
    int32_t IsChartInserted();
    int32_t TriggerPreScan();
    int32_t MoveHome();
    int32_t TriggerMeasurementTwoLine();
    int32_t TriggerMeasurementWholeChart();
    // Reads the whole chart column by column into out (at least the chart's patch count); count
    // is the number read. kReaderBadArgument without chart information or with too small an out.
    int32_t GetWholeChartTriStimulus(std::span<Lab> out, uint32_t& count);
    // Reads rows r and r + 1 (r alone when it is the last), each column by column.
    int32_t GetTwoLineTriStimulus(uint32_t firstRow, std::span<Lab> out, uint32_t& count);
    // 0 while the reader answers, else the connected flag is cleared and kReaderNotConnected.
    int32_t IsConnected();
    // Resets the reader when connected and drops the chart information.
    void Terminate();

    bool connected() const { return m_connected; }
    const std::optional<ChartInfo>& chartInfo() const { return m_chart; }

private:
    int32_t setOption(std::string_view key, std::string_view value);
    int32_t readPatches(std::span<Lab> out, uint32_t firstRow, uint32_t rows, uint32_t& count);
    int32_t simple(int32_t sdkResult);

    Sdk& m_sdk;
    bool m_connected = false;
    std::optional<ChartInfo> m_chart;
};

class i1iSis_Accessor {
public:
    explicit i1iSis_Accessor(Sdk& sdk) : m_reader(sdk) {}
    ~i1iSis_Accessor() { i1iSisTerminate(); }

    int32_t i1iSisInitialize();
    int32_t i1iSisTerminate();
    // on: UV-cut; off only on a reader that supports measuring without a filter (else
    // kIsisAccessorBadArgument, nothing sent).
    int32_t i1iSisSetUVFilter(bool on);
    int32_t i1iSisGetNoUVFilterSupport(bool& supported);
    // Reads the geometry file and sends it.
    int32_t i1iSisSetChartInfo(const std::filesystem::path& geometryFile);
    int32_t getChartDefineInfo(const std::filesystem::path& geometryFile, ChartInfo& info);
    // 0 inserted, 1 not yet, kIsisAccessorUnexpected for any other answer.
    int32_t i1iSisIsChartInserted();
    int32_t i1iSisTriggerPreScan();
    int32_t i1iSisMoveHome();
    int32_t i1iSisTriggerMeasurementTwoLine();
    int32_t i1iSisTriggerMeasurementWholeChart();
    // The whole chart (m_unNumOfSets patches) into out.
    int32_t i1iSisGetWholeChartTriStimulus(std::span<Lab> out);
    int32_t i1iSisGetTwoLineTriStimulus(uint32_t firstRow, std::span<Lab> out);
    int32_t i1iSisIsConnected();

    uint32_t numOfSets() const { return m_numOfSets; }
    uint32_t rowLength() const { return m_rowLength; }
    uint32_t rows() const { return m_rows; }
    bool isOpen() const { return m_open; }

private:
    int32_t step(int32_t readerResult);

    MRHLi1iSis m_reader;
    bool m_open = false;
    uint32_t m_numOfSets = 0;
    uint32_t m_rowLength = 0; // columns of the geometry
    uint32_t m_rows = 0;
};

} // namespace hl::isis
