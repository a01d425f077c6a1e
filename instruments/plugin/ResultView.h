#pragma once

// The measured-patch result view of the plug-ins that measure a whole chart: the chart as a table
// of coloured cells, with the warning picture on every patch whose status is 2 (its colour lies
// too far from its reference). The shape comes from a sheet dictionary (all values decimal text):
//   "nDirection" 0: patches numbered column by column, else row by row;
//   "nNeedInfo" 1: room for column letters and row numbers, which are drawn;
//   "nNeedTarget" 1: each cell split into a reference and a measured triangle;
//   "nStart" where the first position stands: 0 top-left, 1 bottom-right, 2 bottom-left;
//   "nNeedFileInfo", "nNeedUVInfo" 1: the window needs 30 more points for a file or UV line;
//   "nRow", "nLine": with nDirection 0 the columns are nRow and the rows nLine, else the other
//   way round; "wPatch", "hPatch": the cell size. "nPatch" is not read.
// Geometry in points with y growing upwards. Main thread only.

#include "foundation/Value.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <filesystem>
#include <memory>
#include <vector>

namespace hl::instr {

// The sheet dictionary of a whole chart as the plug-ins show it: the values below as decimal
// text, "nNeedTarget" 0, "nNeedUVInfo" 1 and cells of 24 x 22 points.
struct ChartSheet {
    int direction = 0;    // nDirection
    int needInfo = 0;     // nNeedInfo
    int start = 0;        // nStart
    int needFileInfo = 0; // nNeedFileInfo
    int64_t patches = 0;  // nPatch
    int64_t rows = 0;     // nRow
    int64_t lines = 0;    // nLine
};
Value MakeChartSheet(const ChartSheet& s);

class ResultView : public QWidget {
public:
    // Nothing when the warning picture cannot be loaded.
    static std::unique_ptr<ResultView> create(const std::filesystem::path& warningPicture,
                                              QWidget* parent = nullptr);

    void initWithSheetDic(const Value& sheet);
    // Keeps a copy of the statuses; when count fits the table, the first count cells take the
    // display colours of the L*a*b* triples (and, with nNeedTarget 1 and a reference, the
    // reference cells those of its triples). A larger count changes no colour.
    void setLab(const double* lab, const int32_t* status, int count, const float* reference);

    QSize bestContentSize() const;
    QSize getContentSize() const { return m_sizeTarget; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    // Cell (x, y) from 1, before the inset, y up.
    QRectF cellRect(int x, int y) const;
    // Where the 16 x 16 mark sits in that cell.
    QPointF cellToPoint(int x, int y) const;
    // The cell that shows patch `index` (from 0).
    std::array<int, 2> cellOfPatch(int index) const;
    std::array<float, 3> measuredColour(int index) const;
    bool isMarked(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ResultView(QImage warning, QWidget* parent);
    int patchAt(int i, int j, int& cellX, int& cellY) const;
    double marginLeft() const;
    double marginBottom() const;

    QImage m_imgWarning;
    int m_nDirection = 0;
    int m_nNeedInfo = 0;
    int m_nNeedTarget = 0;
    int m_nStartPos = 0;
    int m_nNeedFileInfo = 0;
    int m_nNeedUVInfo = 0;
    int m_columns = 0;
    int m_rows = 0;
    double m_cellWidth = 0;
    double m_cellHeight = 0;
    QSize m_sizeTarget;
    std::vector<float> m_displayRGB;
    std::vector<float> m_displayLab;
    std::vector<int32_t> m_status;
};

} // namespace hl::instr
