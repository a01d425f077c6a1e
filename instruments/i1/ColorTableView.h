#pragma once

// The patch table of the hand-held Eye-One's measuring sheet. The chart is drawn turned: each
// chart line is a column, the first line at the right-hand edge, the patches of a line running
// upwards from patch 1 at the bottom; columns are lettered from "A" (the first line) leftwards,
// rows numbered at the right-hand edge. A patch shows its target colour faintly until it is
// measured, then its measured colour, with the warning picture when it is too far from its target
// and the error picture where a reading is missing. The selection is a whole line (line mode) or
// one patch (spot mode); the mouse, the arrow keys and the sheet's arrow buttons move it within
// rules that keep the measurement in order. In the demonstration the M key stands in for the
// instrument's button.
//
// Geometry (points, y growing upwards, as the cell formulas are written): for a view W x H with R
// lines and L patches per line, CW = (W - 30) / R, CH = (H - 30) / L; cell (x, y), x = 1..R
// (R the first line), y = 1..L, has its origin at (10 + (x - 1) CW, 20 + (y - 1) CH); y = -1 is
// the whole column. The patch of cell (x, y) is (R - x) L + (y - 1), row -1 counting as row 1.
//
// Patch states (written by the plug-in): 0 not measured, 1 measured, 2 measured too far from its
// target, 3 not measured after a short line reading, 4 reading missing here, 5 next to measure.
// Main thread only.

#include "foundation/Value.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <filesystem>
#include <memory>
#include <vector>

namespace hl::instr {

enum PatchState : int32_t {
    kPatchOpen = 0,
    kPatchMeasured = 1,
    kPatchFar = 2,
    kPatchSkipped = 3,
    kPatchMissing = 4,
    kPatchNext = 5,
};

enum class Move : int { Up = 1, Down = 2, Left = 3, Right = 4 };

class ColorTableView : public QWidget {
public:
    // Nothing when either picture (warning, error) cannot be loaded.
    static std::unique_ptr<ColorTableView> create(const std::filesystem::path& warningPicture,
                                                  const std::filesystem::path& errorPicture,
                                                  QWidget* parent = nullptr);

    // R = "nRow" (lines), L = "nLine" (patches per line); selection on the first line, line mode;
    // the view takes its width for cells 13/12 as wide as high.
    void initWithSheetDic(const Value& sheet);
    // Target colours (float L*a*b*) and measured colours with their states; refused (false, no
    // change) when count exceeds R x L.
    bool setPrintLab(const float* lab, int count);
    bool setLab(const double* lab, const int32_t* status, int count);

    int getSelectPoint() const;   // patch of the selection (first patch of the line in line mode)
    int getCurrentLineNo() const; // 0-based line of the selection
    bool isSpotMode() const { return m_nCurrentPosY != -1; }
    // Moves to the next line (line mode) or patch (spot mode); false at the end.
    bool nextSelect();
    // Moves without a check.
    void keySelect(Move direction);
    bool getSelectPointCursorState(Move direction) const;
    bool getSelectPointMouseState(int index) const;
    void setSpotScan(bool spot);
    // Whether the demonstration key was pressed since the last question (clears it).
    bool getIsKeyDownForDemoMode();

    void changeViewSize();
    QSize getContentSize() const { return m_sizeTarget; }
    QSize bestContentSize(QSize frame) const;

    int lines() const { return m_nParamX; }
    int patchesPerLine() const { return m_nParamY; }
    int selectedColumn() const { return m_nCurrentPosX; }
    int selectedRow() const { return m_nCurrentPosY; }
    // Cell (x, y) in the view's own coordinates (y down), before the inset.
    QRectF cellRect(int x, int y) const;
    static int patchIndex(int x, int y, int lines, int perLine);
    int32_t state(int patch) const;
    std::array<float, 3> measuredColour(int patch) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ColorTableView(QImage warning, QImage error, QWidget* parent);
    bool failed(int patch) const;

    int m_nParamX = 0;                 // lines: grid columns R
    int m_nParamY = 0;                 // patches per line: grid rows L
    int m_nCurrentPosX = 1;            // selected column 1..R
    int m_nCurrentPosY = -1;           // selected row 1..L, -1 the whole column (line mode)
    std::vector<float> m_fpDisplayRGB; // measured colours
    std::vector<float> m_fpDisplayLab; // target colours
    std::vector<int32_t> m_npPatchStatus;
    QSize m_sizeTarget;
    QSize m_sizeOriginal;
    QImage m_imgWarning;
    QImage m_imgError;
    bool m_bDemoIsKeyDown = false;
};

} // namespace hl::instr
