// Chart identification: the decimal and octal IDs, the ID patches, the layout of the chart-ID
// line and its check against the chart's own colours.

#include "instruments/common/ChartID.h"

#include "ChartFileTexts.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/common/InstrumentCodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace hl::instr {
namespace {

CHART_ID_INFO Info(int32_t inkSet, const char* index, const char* serial, int32_t use) {
    CHART_ID_INFO info{};
    info.m_lInkSet = inkSet;
    std::strncpy(info.m_szChartCalibIndex, index, sizeof info.m_szChartCalibIndex);
    std::strncpy(info.m_szSerialNo, serial, sizeof info.m_szSerialNo);
    info.m_lChartUseType = use;
    return info;
}

const CHART_ID_INFO kInfo = Info(1, "001234", "AB12CD34EF", 0);

// A chart of `rows` rows of 17 patches and 4 inks: in row r a white patch, then ink r % 4 at 16
// levels. Patch number (from 1) of ink c at step s (1 .. 16): c * 17 + s + 1.
struct Chart {
    int32_t rows = 4;
    std::vector<int32_t> grad;
    std::vector<double> lab;
    int32_t Patches() const { return rows * 17; }
};

Chart MakeChart(int32_t rows) {
    Chart chart;
    chart.rows = rows;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t s = 0; s <= 16; ++s) {
            for (int32_t k = 0; k < 4; ++k) {
                chart.grad.push_back(s > 0 && k == r % 4 ? std::min(s * 16, 255) : 0);
            }
            const double t = s / 16.0;
            chart.lab.insert(chart.lab.end(),
                             {95.0 - t * (40.0 + 5 * (r % 4)), t * (r % 4 - 1.5) * 30.0,
                              -2.0 + t * (r % 4) * 12.0});
        }
    }
    return chart;
}

// ChartID.txt with the ID patches taken from steps 4, 8, 12 and 16 of every ink.
std::string ChartIdText(int32_t levels, int32_t addRowLength, int32_t addRows, int32_t rowPos,
                        int32_t colPos, int32_t threshold, int32_t interpolation) {
    std::vector<std::string> lines = {"NUMBER_OF_GRAD " + std::to_string(levels),
                                      "ADD_LGOROWLENGTH " + std::to_string(addRowLength),
                                      "ADD_ROW_NUM " + std::to_string(addRows),
                                      "ID_ROW_POS " + std::to_string(rowPos),
                                      "ID_COL_POS " + std::to_string(colPos),
                                      "ID_THRESHOLD " + std::to_string(threshold),
                                      "ID_INTERPOLATION " + std::to_string(interpolation),
                                      "BEGIN_DATA_FORMAT",
                                      "K C M Y",
                                      "END_DATA_FORMAT",
                                      "BEGIN_DATA"};
    for (int32_t g = 1; g <= levels; ++g) {
        std::string row;
        for (int32_t c = 0; c < 4; ++c) {
            const int32_t step = levels == 4 ? 4 * g : 2 * g;
            row += std::to_string(c * 17 + step + 1) + (c < 3 ? " " : "");
        }
        lines.push_back(row);
    }
    lines.push_back("END_DATA");
    return test::Join(lines);
}

CHART_ID_DEF Def(const std::string& text) {
    const Value dic = MakeChartIdDefDic(text);
    EXPECT_EQ(ErrValue(DescriptionError(dic)), 0);
    return MakeChartIdDef(dic).value();
}

TEST(ChartId, DecimalAndOctalForms) {
    CIdentifyChartID id(&kInfo, nullptr, 4);
    std::string text;
    ASSERT_EQ(id.GetIdentifyChartID(text), ChartIdCode::OK);
    EXPECT_EQ(text, "123434560");

    ChartIdFacade facade;
    InstrumentCode result = kInstrInternal;
    EXPECT_EQ(facade.chartIdGet8NumericalId(&kInfo, 10, &result), "0726673100");
    EXPECT_EQ(result, kInstrOk);
    EXPECT_EQ(facade.chartIdGet8NumericalId(&kInfo, 12, &result), "000726673100");
    EXPECT_EQ(facade.chartIdGet8NumericalId(&kInfo, 5, &result), "72667");
    EXPECT_FALSE(facade.chartIdGet8NumericalId(&kInfo, 0, &result));
    EXPECT_EQ(result, kInstrParameter);
    EXPECT_FALSE(facade.chartIdGet8NumericalId(nullptr, 10, &result));
    EXPECT_EQ(result, kInstrParameter);

    const struct {
        const char* name;
        CHART_ID_INFO info;
    } refused[] = {
        {"all zero", Info(0, "000000", "0000000000", 0)},
        {"nine serial characters", Info(1, "001234", "AB12CD34E", 0)},
        {"use type 2", Info(1, "001234", "AB12CD34EF", 2)},
        {"ink set 2", Info(2, "001234", "AB12CD34EF", 0)},
        {"short index", Info(1, "01234", "AB12CD34EF", 0)},
        {"punctuation in the serial", Info(1, "001234", "AB12CD3-EF", 0)},
    };
    for (const auto& c : refused) {
        result = kInstrOk;
        EXPECT_FALSE(facade.chartIdGet8NumericalId(&c.info, 10, &result)) << c.name;
        EXPECT_EQ(result, kInstrParameter) << c.name;
    }
    // Letters of either case: a is 1, j is 0, k is 1, z is 6; fields without a terminator are
    // read no further than their size.
    CHART_ID_INFO letters = Info(0, "000987", "xxxxxxajKz", 1);
    CIdentifyChartID mixed(&letters, nullptr, 4);
    ASSERT_EQ(mixed.GetIdentifyChartID(text), ChartIdCode::OK);
    EXPECT_EQ(text, "098710161");
    std::memset(letters.m_szChartCalibIndex, '7', sizeof letters.m_szChartCalibIndex);
    std::memset(letters.m_szSerialNo, 'Z', sizeof letters.m_szSerialNo);
    CIdentifyChartID lettersId(&letters, nullptr, 4);
    ASSERT_EQ(lettersId.GetIdentifyChartID(text), ChartIdCode::OK);
    EXPECT_EQ(text, "077766661");
}

// The record's fields are copied within the bounds of both records: the calibration index keeps
// a terminator, the serial number may fill its field; nothing past a field's first zero is
// copied.
TEST(ChartId, InfoOfAHostRecord) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string index, serial;         // the record's field bytes
        std::string wantIndex, wantSerial; // the copies' texts (the rest of each field zero)
    };
    const Case cases[] = {
        {"terminated", "040120\0"s, "AB12CD34EF\0"s, "040120", "AB12CD34EF"},
        {"index filling its field", "01234567"s, "AB12CD34EF\0"s, "0123456", "AB12CD34EF"},
        {"serial filling its field", "040120\0"s, "AB12CD34EF56"s, "040120", "AB12CD34EF56"},
        {"bytes after the zero", "0401\00099"s, "AB\000CD"s, "0401", "AB"},
    };
    for (const Case& c : cases) {
        mrdplg_info record{};
        record.m_lInkSet = 1;
        record.m_lChartUseType = 1;
        std::memcpy(record.m_szSelCalibIndex, c.index.data(), c.index.size());
        std::memcpy(record.m_szSerialNo, c.serial.data(), c.serial.size());
        const CHART_ID_INFO id = ChartIdInfoOf(record);
        EXPECT_EQ(id.m_lInkSet, 1) << c.name;
        EXPECT_EQ(id.m_lChartUseType, 1) << c.name;
        std::string index = c.wantIndex;
        index.resize(sizeof id.m_szChartCalibIndex, '\0');
        std::string serial = c.wantSerial;
        serial.resize(sizeof id.m_szSerialNo, '\0');
        EXPECT_EQ(std::string(id.m_szChartCalibIndex, sizeof id.m_szChartCalibIndex), index)
            << c.name;
        EXPECT_EQ(std::string(id.m_szSerialNo, sizeof id.m_szSerialNo), serial) << c.name;
    }
    // The copy identifies the chart the host's record names.
    mrdplg_info record{};
    record.m_lInkSet = 1;
    std::strcpy(record.m_szSelCalibIndex, "001234");
    std::strcpy(record.m_szSerialNo, "AB12CD34EF");
    const CHART_ID_INFO id = ChartIdInfoOf(record);
    ChartIdFacade facade;
    InstrumentCode result = kInstrInternal;
    EXPECT_EQ(facade.chartIdGet8NumericalId(&id, 10, &result), "0726673100");
}

TEST(ChartId, IdPatchesPerFormat) {
    CIdentifyChartID four(&kInfo, nullptr, 4);
    std::vector<GRAD_COLOR_INFO> patches;
    ASSERT_EQ(four.GetIDGradValue(patches), ChartIdCode::OK);
    // 123434560 is 0x075B7640: digits 0 7 5 11 7 6 4 0 of base 16.
    const uint32_t digits16[] = {0, 7, 5, 11, 7, 6, 4, 0};
    ASSERT_EQ(patches.size(), 8U);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(patches[i].m_usColor, digits16[i] / 4) << i;
        EXPECT_EQ(patches[i].m_usGrad, digits16[i] % 4 + 1) << i;
    }
    CHART_ID_DEF eight = Def(ChartIdText(8, 0, 1, 1, 0, 6, 1));
    CIdentifyChartID byDef(&kInfo, &eight, 4);
    ASSERT_EQ(byDef.GetIDGradValue(patches), ChartIdCode::OK);
    ASSERT_EQ(patches.size(), 6U);
    // Base 32: 123434560 = 3 21 22 29 18 0.
    const uint32_t digits32[] = {3, 21, 22, 29, 18, 0};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(patches[i].m_usColor * 8 + patches[i].m_usGrad - 1, digits32[i]) << i;
    }
    CIdentifyChartID none(nullptr, nullptr, 4);
    EXPECT_EQ(none.GetIDGradValue(patches), ChartIdCode::Invalid);
    EXPECT_EQ(CIdentifyChartID::GetChartIdIndex(6), -1);
}

TEST(ChartId, SetUpSizes) {
    ChartIdFacade facade;
    const Value row = MakeChartIdDefDic(ChartIdText(4, 0, 1, 1, 0, 6, 2));
    ASSERT_EQ(facade.chartIdInitialize(&kInfo, &row, 68, 17), kInstrOk);
    EXPECT_EQ(facade.numOfSets(), 85);
    EXPECT_EQ(facade.rowLength(), 17);
    EXPECT_EQ(facade.chartIdIsIdLine(5), 1);
    EXPECT_EQ(facade.chartIdIsIdLine(1), 0);
    int32_t rowLength = 17;
    EXPECT_EQ(facade.chartIdGetNumOfSets(68, rowLength), 85);

    const Value column = MakeChartIdDefDic(ChartIdText(4, 1, 0, -1, 1, 6, 1));
    ASSERT_EQ(facade.chartIdInitialize(&kInfo, &column, 136, 17), kInstrOk);
    EXPECT_EQ(facade.numOfSets(), 144);
    EXPECT_EQ(facade.rowLength(), 18);
    EXPECT_EQ(facade.chartIdIsIdLine(8), 0);
    // A row too long to take the ID column is refused, not wrapped round.
    rowLength = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(facade.chartIdGetNumOfSets(136, rowLength), std::nullopt);
    EXPECT_EQ(rowLength, std::numeric_limits<int32_t>::max());

    const Value six = MakeChartIdDefDic(ChartIdText(6, 0, 1, 1, 0, 6, 2));
    EXPECT_EQ(facade.chartIdInitialize(&kInfo, &six, 68, 17), kInstrParameter);
    EXPECT_EQ(facade.numOfSets(), -1);
    EXPECT_EQ(facade.chartIdGetNumOfSets(68, rowLength), std::nullopt);
    EXPECT_EQ(facade.chartIdInitialize(&kInfo, nullptr, 68, 17), kInstrParameter);
    EXPECT_EQ(facade.chartIdInitialize(&kInfo, &row, 68, 0), kInstrParameter);
    facade.chartIdTerminate();
}

TEST(ChartId, LayoutsTooLargeForTheirPatchCountsAreRefused) {
    // Sizes near the largest count: the places of the line and of the own patches are checked
    // against the data, not wrapped round (a first-row line whose last own patch lies past the
    // largest index, a column line on a row of the largest length; no added rows).
    struct Case {
        int32_t addRowLength, rowPos, numOfSets, rowLength;
    };
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    for (const Case c : {Case{0, 0, kMost, kMost / 2 + 2}, Case{0, -1, kMost, kMost}}) {
        SCOPED_TRACE(testing::Message() << c.addRowLength << " " << c.rowPos << " " << c.rowLength);
        CHART_ID_DEF def = Def(ChartIdText(4, c.addRowLength, 0, c.rowPos, 0, 6, 1));
        CIdentifyChartID id(&kInfo, &def, 4);
        std::vector<GRAD_COLOR_INFO> line;
        EXPECT_EQ(id.GetLinePatches(c.numOfSets, c.rowLength, line), ChartIdCode::Invalid);
    }
}

TEST(ChartId, InterpolationTwoOnASeventeenPatchRow) {
    CHART_ID_DEF def = Def(ChartIdText(4, 0, 1, 1, 0, 6, 2));
    CIdentifyChartID id(&kInfo, &def, 4);
    std::vector<GRAD_COLOR_INFO> patches;
    ASSERT_EQ(id.GetIDGradValue(patches), ChartIdCode::OK);
    std::vector<GRAD_COLOR_INFO> line;
    ASSERT_EQ(id.GetLinePatches(85, 17, line), ChartIdCode::OK);
    ASSERT_EQ(line.size(), 17U);
    for (std::size_t k = 1; k < 17; k += 2) {
        EXPECT_EQ(line[k].m_usColor, patches[k / 2].m_usColor) << k;
        EXPECT_EQ(line[k].m_usGrad, patches[k / 2].m_usGrad) << k;
    }
    for (std::size_t k = 2; k < 16; k += 2) {
        // A separator: the next level and colour of the ID patch before it, never those of the
        // ID patch after it.
        const GRAD_COLOR_INFO before = patches[k / 2 - 1];
        const GRAD_COLOR_INFO after = patches[k / 2];
        EXPECT_NE(line[k].m_usColor, after.m_usColor) << k;
        EXPECT_NE(line[k].m_usGrad, after.m_usGrad) << k;
        EXPECT_NE(line[k].m_usColor, before.m_usColor) << k;
        EXPECT_NE(line[k].m_usGrad, before.m_usGrad) << k;
        EXPECT_GE(line[k].m_usGrad, 1) << k;
    }
    // The ends: the highest level (or the one below it) and the next colour.
    EXPECT_EQ(line[0].m_usGrad, patches[0].m_usGrad == 4 ? 3 : 4);
    EXPECT_EQ(line[0].m_usColor, (patches[0].m_usColor + 1) % 4);
    EXPECT_EQ(line[16].m_usGrad, patches[7].m_usGrad == 4 ? 3 : 4);
    EXPECT_EQ(line[16].m_usColor, (patches[7].m_usColor + 1) % 4);

    // A row with the line shorter than the ID patches refuses every operation.
    std::vector<int32_t> grad(7 * 4 * 4);
    std::vector<double> lab(7 * 4 * 3);
    EXPECT_EQ(id.GetLinePatches(28, 7, line), ChartIdCode::Invalid);
    EXPECT_EQ(id.SetChartIDGradData(28, 7, 4, grad), ChartIdCode::Invalid);
    EXPECT_EQ(id.SetChartIDTargetData(28, 7, lab, lab, {}), ChartIdCode::Invalid);
    EXPECT_EQ(id.GetChartIDSampleData(28, 7, lab, lab), ChartIdCode::Invalid);
    EXPECT_EQ(id.CheckChartIDLine(28, 7, lab), ChartIdCode::Invalid);
}

// The line goes into the gradation and target data, comes out of the measured data again and
// is checked, for an ID row first and last and for an ID column first and last.
TEST(ChartId, LineRoundTripPerLayout) {
    const struct {
        const char* name;
        int32_t rows, addRowLength, addRows, rowPos, colPos, interpolation;
    } layouts[] = {
        {"first row", 4, 0, 1, 0, 0, 2},
        {"last row", 4, 0, 1, 1, 0, 1},
        {"first column", 8, 1, 0, -1, 0, 1},
        {"last column", 8, 1, 0, -1, 1, 1},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        const Chart chart = MakeChart(l.rows);
        const Value dic = MakeChartIdDefDic(
            ChartIdText(4, l.addRowLength, l.addRows, l.rowPos, l.colPos, 6, l.interpolation));
        ChartIdFacade facade;
        ASSERT_EQ(facade.chartIdInitialize(&kInfo, &dic, chart.Patches(), 17), kInstrOk);
        const auto total = static_cast<std::size_t>(facade.numOfSets());

        std::vector<int32_t> grad(total * 4, -1);
        std::copy(chart.grad.begin(), chart.grad.end(), grad.begin());
        InstrumentCode result = kInstrInternal;
        const auto rows = facade.chartIdSetGradData(4, grad, &result);
        ASSERT_EQ(result, kInstrOk);
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->size(), total);

        std::vector<double> target(total * 3, -1);
        ASSERT_EQ(facade.chartIdSetTargetData(chart.lab, target), kInstrOk);
        // Every patch with the line shows the colour its gradation values give.
        for (std::size_t p = 0; p < total; ++p) {
            std::size_t own = 0;
            while (own < static_cast<std::size_t>(chart.Patches()) &&
                   !std::equal(grad.begin() + p * 4, grad.begin() + p * 4 + 4,
                               chart.grad.begin() + own * 4)) {
                ++own;
            }
            ASSERT_LT(own, static_cast<std::size_t>(chart.Patches())) << p;
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(target[p * 3 + c], chart.lab[own * 3 + c]) << p;
            }
        }
        std::vector<double> sample(chart.lab.size(), -1);
        ASSERT_EQ(facade.chartIdGetSampleData(target, sample), kInstrOk);
        EXPECT_EQ(sample, chart.lab);
        EXPECT_EQ(facade.chartIdCheckIdLineFromChart(target), kInstrOk);

        // Too small a buffer is refused, not overrun.
        std::vector<int32_t> small(total * 4 - 1);
        facade.chartIdSetGradData(4, small, &result);
        EXPECT_EQ(result, kInstrParameter);
        std::vector<double> smallLab(total * 3 - 3);
        EXPECT_EQ(facade.chartIdSetTargetData(chart.lab, smallLab), kInstrParameter);
        EXPECT_EQ(facade.chartIdCheckIdLineFromChart(smallLab), kInstrParameter);
        facade.chartIdTerminate();
    }
}

TEST(ChartId, ThresholdBoundary) {
    const Chart chart = MakeChart(4);
    CHART_ID_DEF def = Def(ChartIdText(4, 0, 1, 1, 0, 6, 2));
    CIdentifyChartID id(&kInfo, &def, 4);
    std::vector<double> measured(85 * 3);
    ASSERT_EQ(id.SetChartIDTargetData(85, 17, chart.lab, measured, {}), ChartIdCode::OK);
    // Position 1 of the last row carries the first ID patch: move it by exactly the threshold.
    const std::size_t at = (68 + 1) * 3;
    measured[at] += 6.0;
    EXPECT_EQ(id.CheckChartIDLine(85, 17, measured), ChartIdCode::OK);
    measured[at] += 0.01;
    EXPECT_EQ(id.CheckChartIDLine(85, 17, measured), ChartIdCode::Mismatch);
    EXPECT_EQ(ChartIdFacade::chartIdConvertErrorCode(ChartIdCode::Mismatch), kInstrChartIdMismatch);
    EXPECT_EQ(ChartIdFacade::chartIdConvertErrorCode(ChartIdCode::NoMemory), kInstrNoMemory);
    // Separators (even positions) are not compared under interpolation 2.
    measured[at] -= 0.01;
    measured[(68 + 2) * 3] += 50.0;
    EXPECT_EQ(id.CheckChartIDLine(85, 17, measured), ChartIdCode::OK);
}

TEST(ChartId, BlankPositionsTakeTheWhiteAverage) {
    const Chart chart = MakeChart(4);
    CHART_ID_DEF def = Def(ChartIdText(4, 0, 1, 1, 0, 6, 0));
    CIdentifyChartID id(&kInfo, &def, 4);
    std::vector<double> out(85 * 3);
    EXPECT_EQ(id.SetChartIDTargetData(85, 17, chart.lab, out, {}), ChartIdCode::Invalid);
    const int32_t whites[] = {1, 18, 0, 35};
    ASSERT_EQ(id.SetChartIDTargetData(85, 17, chart.lab, out, whites), ChartIdCode::OK);
    // Positions 8 to 16 are blank: the average of patches 1 and 18 (the list ends at 0).
    for (int c = 0; c < 3; ++c) {
        EXPECT_DOUBLE_EQ(out[(68 + 12) * 3 + c], (chart.lab[c] + chart.lab[17 * 3 + c]) / 2);
    }
    const int32_t outside[] = {69, 0};
    EXPECT_EQ(id.SetChartIDTargetData(85, 17, chart.lab, out, outside), ChartIdCode::Invalid);
    std::vector<int32_t> grad(85 * 4);
    std::copy(chart.grad.begin(), chart.grad.end(), grad.begin());
    ASSERT_EQ(id.SetChartIDGradData(85, 17, 4, grad), ChartIdCode::OK);
    EXPECT_TRUE(std::all_of(grad.begin() + (68 + 8) * 4, grad.end(), [](int v) { return v == 0; }));
}

} // namespace
} // namespace hl::instr
