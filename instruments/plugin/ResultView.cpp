/*
 * Draws a grid of measured patch colours, on request split diagonally against reference colours,
 * with a warning picture on marked patches. initWithSheetDic has to run first: it fixes the
 * geometry and sizes the buffers that setLab fills and paintEvent reads. patchAt links a grid
 * position to its patch index and its cell, and both painting and the search in cellOfPatch go
 * through it. Cells count from 1 and their y runs upwards from the bottom edge, so drawing code
 * converts to Qt's downward y at the last moment.
 */
#include "instruments/plugin/ResultView.h"

#include "instruments/common/ChartFiles.h"
#include "instruments/common/DisplayColour.h"

#include <QPainter>
#include <QPainterPath>

namespace hl::instr {

namespace {

int SheetInt(const Value& sheet, std::string_view key) {
    return static_cast<int>(IntOfField(sheet.find(key)));
}

QColor Rgb(const std::vector<float>& buffer, int patch) {
    const std::size_t i = static_cast<std::size_t>(patch) * 3;
    // A patch without a full triple in the buffer is drawn black instead of being read past the
    // end.
    if (patch < 0 || i + 3 > buffer.size()) {
        return QColor(Qt::black);
    }
    return QColor::fromRgbF(buffer[i], buffer[i + 1], buffer[i + 2]);
}

} // namespace

// Numbers are stored as text, which SheetInt turns back into integers. The target flag is fixed at
// "0", so a sheet used as built here is painted in whole cells without reference halves.
Value MakeChartSheet(const ChartSheet& s) {
    Value sheet = Value::dictionary();
    sheet["nDirection"] = std::to_string(s.direction);
    sheet["nNeedInfo"] = std::to_string(s.needInfo);
    sheet["nNeedTarget"] = "0";
    sheet["nStart"] = std::to_string(s.start);
    sheet["nNeedFileInfo"] = std::to_string(s.needFileInfo);
    sheet["nNeedUVInfo"] = "1";
    sheet["nPatch"] = std::to_string(s.patches);
    sheet["nRow"] = std::to_string(s.rows);
    sheet["nLine"] = std::to_string(s.lines);
    sheet["wPatch"] = "24";
    sheet["hPatch"] = "22";
    return sheet;
}

std::unique_ptr<ResultView> ResultView::create(const std::filesystem::path& warningPicture,
                                               QWidget* parent) {
    QImage warning(QString::fromStdString(warningPicture.string()));
    // A view is not built without its warning picture, so callers must be ready for null.
    if (warning.isNull()) {
        return nullptr;
    }
    // The 16 by 16 size is relied on by cellToPoint and by the mark drawing in paintEvent.
    return std::unique_ptr<ResultView>(new ResultView(warning.scaled(16, 16), parent));
}

ResultView::ResultView(QImage warning, QWidget* parent)
    : QWidget(parent), m_imgWarning(std::move(warning)) {}

void ResultView::initWithSheetDic(const Value& sheet) {
    m_nDirection = SheetInt(sheet, "nDirection");
    m_nNeedInfo = SheetInt(sheet, "nNeedInfo");
    m_nNeedTarget = SheetInt(sheet, "nNeedTarget");
    m_nStartPos = SheetInt(sheet, "nStart");
    m_nNeedFileInfo = SheetInt(sheet, "nNeedFileInfo");
    m_nNeedUVInfo = SheetInt(sheet, "nNeedUVInfo");
    // Negative counts become 0; cast to size_t, they would ask for enormous buffers below.
    const int nRow = std::max(SheetInt(sheet, "nRow"), 0);
    const int nLine = std::max(SheetInt(sheet, "nLine"), 0);
    // The direction decides which count runs across. With nRow 4 and nLine 21, direction 0 gives 4
    // columns of 21 cells, and any other value 21 columns of 4.
    m_columns = m_nDirection == 0 ? nRow : nLine;
    m_rows = m_nDirection == 0 ? nLine : nRow;
    m_cellWidth = std::max(SheetInt(sheet, "wPatch"), 0);
    m_cellHeight = std::max(SheetInt(sheet, "hPatch"), 0);
    // 10 pixels of margin on each side, and more for the labels. 4 columns of 24 and 21 rows of 22
    // give 116 by 482, or 131 by 492 with labels.
    double width = m_columns * m_cellWidth + 20;
    double height = m_rows * m_cellHeight + 20;
    if (m_nNeedInfo == 1) {
        width += 15;
        height += 10;
    }
    m_sizeTarget = QSize(static_cast<int>(width), static_cast<int>(height));
    setFixedSize(m_sizeTarget);
    const std::size_t cells = static_cast<std::size_t>(m_columns) * m_rows;
    // A new sheet starts with white patches, black reference halves and no marks, so nothing of
    // the sheet before remains.
    m_displayRGB.assign(cells * 3, 1.0f);
    m_displayLab.assign(cells * 3, 0.0f);
    m_status.assign(cells, 0);
    update();
}

void ResultView::setLab(const double* lab, const int32_t* status, int count,
                        const float* reference) {
    const int cells = m_columns * m_rows;
    // Marks are taken before the colours are checked, so they can be set with lab null. The copy
    // is cut to the number of cells, the size of m_status.
    if (status != nullptr && count > 0) {
        std::copy_n(status, std::min(count, cells), m_status.begin());
    }
    // More values than cells are refused as a whole, and the colours shown so far stay.
    if (lab == nullptr || count < 0 || count > cells) {
        return;
    }
    std::vector<float> colours(static_cast<std::size_t>(count) * 3);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = static_cast<float>(lab[i]);
    }
    // The conversion works in place on a copy, so a failure leaves the old colours untouched. With
    // fewer values than cells, only the leading patches change.
    if (count > 0 && CreateColorMatchedImage(colours, count) == kInstrOk) {
        std::copy(colours.begin(), colours.end(), m_displayRGB.begin());
    }
    // The reference must hold count triples as well. After the conversion m_displayLab holds
    // display RGB like m_displayRGB, which is why Rgb() can read both.
    if (reference != nullptr && m_nNeedTarget == 1) {
        std::vector<float> ref(reference, reference + static_cast<std::size_t>(count) * 3);
        if (count > 0 && CreateColorMatchedImage(ref, count) == kInstrOk) {
            std::copy(ref.begin(), ref.end(), m_displayLab.begin());
        }
    }
    update();
}

QSize ResultView::bestContentSize() const {
    // The target's size plus fixed room for what surrounds it. A target of 131 by 492 with both
    // extra rows asked for gives 191 by 702.
    int height = m_sizeTarget.height() + 150;
    if (m_nNeedFileInfo == 1) {
        height += 30;
    }
    if (m_nNeedUVInfo == 1) {
        height += 30;
    }
    return QSize(m_sizeTarget.width() + 60, height);
}

double ResultView::marginLeft() const {
    if (m_nNeedInfo != 1) {
        return 10;
    }
    // The wider margin holds the row numbers. For start position 1 they are drawn on the right, so
    // the left needs only the plain 10.
    return m_nStartPos == 1 ? 10 : 25;
}

double ResultView::marginBottom() const {
    return m_nNeedInfo == 1 ? 20 : 10;
}

QRectF ResultView::cellRect(int x, int y) const {
    // Both margins are offsets to the first cell, hence the x - 1 and y - 1: cell (2, 1) with a
    // left margin of 10 and a width of 24 begins at 34.
    return QRectF(marginLeft() + (x - 1) * m_cellWidth, marginBottom() + (y - 1) * m_cellHeight,
                  m_cellWidth, m_cellHeight);
}

QPointF ResultView::cellToPoint(int x, int y) const {
    const QRectF r = cellRect(x, y);
    // The lower left corner that centres the 16-pixel picture: 4 in from the left and 3 up in a
    // cell of 24 by 22.
    return QPointF(r.left() + (m_cellWidth - 16) / 2, r.top() + (m_cellHeight - 16) / 2);
}

// i and j count columns and rows from 1 as seen from the start corner; cellX and cellY receive the
// place on the widget. Position 1 starts at the bottom right, 2 at the bottom left, and other
// values at the top left.
int ResultView::patchAt(int i, int j, int& cellX, int& cellY) const {
    switch (m_nStartPos) {
    case 1:
        cellX = m_columns - i + 1;
        cellY = j;
        break;
    case 2:
        cellX = i;
        cellY = j;
        break;
    default:
        cellX = i;
        cellY = m_rows - j + 1;
        break;
    }
    // The index depends on the direction only, not on the corner. Direction 0 runs along j first:
    // with 21 rows, i = 2 and j = 1 give patch 21.
    return m_nDirection == 0 ? (i - 1) * m_rows + (j - 1) : (j - 1) * m_columns + (i - 1);
}

// Searches through patchAt instead of inverting its formulas, so the two cannot disagree. {0, 0}
// means not found, as real cells begin at 1.
std::array<int, 2> ResultView::cellOfPatch(int index) const {
    for (int i = 1; i <= m_columns; ++i) {
        for (int j = 1; j <= m_rows; ++j) {
            int x = 0;
            int y = 0;
            if (patchAt(i, j, x, y) == index) {
                return {x, y};
            }
        }
    }
    return {0, 0};
}

std::array<float, 3> ResultView::measuredColour(int index) const {
    const std::size_t i = static_cast<std::size_t>(index) * 3;
    if (index < 0 || i + 3 > m_displayRGB.size()) {
        return {0, 0, 0};
    }
    return {m_displayRGB[i], m_displayRGB[i + 1], m_displayRGB[i + 2]};
}

bool ResultView::isMarked(int index) const {
    // Only status 2 is marked. The sign is tested before the index is cast.
    return index >= 0 && static_cast<std::size_t>(index) < m_status.size() && m_status[index] == 2;
}

void ResultView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double H = height();
    auto flip = [&](const QRectF& r) {
        // Mirrors a rectangle from bottom-based to top-based y: at a height of 492, y 20 with
        // height 22 becomes 450.
        return QRectF(r.x(), H - r.y() - r.height(), r.width(), r.height());
    };
    p.fillRect(rect(), QColor::fromRgbF(0.859, 0.859, 0.859));

    // Table frame, inner lines, labels.
    const double W = width();
    const double ML = marginLeft();
    const double MB = marginBottom();
    // Takes away the label room that initWithSheetDic added, so the frame fits the cells: 131 - 35
    // is 96, which is 4 columns of 24.
    const QRectF frame =
        m_nNeedInfo == 1 ? QRectF(ML, 20, W - 35, H - 30) : QRectF(10, 10, W - 20, H - 20);
    p.setPen(QPen(QColor::fromRgbF(0.9, 0.9, 0.9), 4));
    p.drawRect(flip(frame));
    for (int i = 1; i < m_columns; ++i) {
        const double x = ML + i * m_cellWidth;
        p.drawLine(QPointF(x, H - frame.bottom()), QPointF(x, H - frame.top()));
    }
    for (int j = 1; j < m_rows; ++j) {
        const double y = MB + j * m_cellHeight;
        p.drawLine(QPointF(frame.left(), H - y), QPointF(frame.right(), H - y));
    }
    if (m_nNeedInfo == 1) {
        p.setPen(Qt::black);
        for (int i = 1; i <= m_columns; ++i) {
            const double x = m_nStartPos == 1
                                 ? 10 + frame.width() - i * m_cellWidth + 0.4 * m_cellWidth
                                 : 25 + i * m_cellWidth - 0.6 * m_cellWidth;
            // 64 + i makes column 1 an "A". In start position 1 the letters run from right to
            // left, matching the cells in patchAt.
            p.drawText(QPointF(x, H - 2), QString(QChar(64 + i)));
        }
        for (int j = 1; j <= m_rows; ++j) {
            const double y = 10 + j * m_cellHeight - 0.5 * m_cellHeight;
            // Single digits are set 4 pixels further right, to line up with the last digit of
            // two-digit numbers.
            const bool oneDigit = j < 10;
            const double x =
                m_nStartPos == 1 ? frame.width() + (oneDigit ? 19 : 15) : (oneDigit ? 12 : 8);
            p.drawText(QPointF(x, H - y), QString::number(j));
        }
    }

    // Colours and marks.
    auto mark = [&](int x, int y) {
        const QPointF at = cellToPoint(x, y);
        // The point is the picture's lower left corner counted from below, while Qt wants the
        // upper left, hence the further 16.
        p.drawImage(QPointF(at.x(), H - at.y() - 16), m_imgWarning);
    };
    // With a reference, the first pass paints all reference halves and the second the measured
    // halves and the marks, so no mark is covered by a later reference half.
    for (int pass = 0; pass < (m_nNeedTarget == 1 ? 2 : 1); ++pass) {
        for (int i = 1; i <= m_columns; ++i) {
            for (int j = 1; j <= m_rows; ++j) {
                int x = 0;
                int y = 0;
                const int patch = patchAt(i, j, x, y);
                // Drawn one pixel smaller on each side, which leaves part of the grid lines
                // visible between patches.
                const QRectF cell = flip(cellRect(x, y).adjusted(1, 1, -1, -1));
                const bool marked = isMarked(patch);
                if (m_nNeedTarget != 1) {
                    p.fillRect(cell, Rgb(m_displayRGB, patch));
                    if (marked) {
                        mark(x, y);
                    }
                    continue;
                }
                // Both halves share the diagonal from bottom left to top right: the reference lies
                // above it, the measured colour below.
                QPainterPath half;
                half.moveTo(cell.bottomLeft());
                if (pass == 0) {
                    half.lineTo(cell.topRight());
                    half.lineTo(cell.topLeft());
                    half.closeSubpath();
                    p.fillPath(half, Rgb(m_displayLab, patch));
                } else {
                    half.lineTo(cell.bottomRight());
                    half.lineTo(cell.topRight());
                    half.closeSubpath();
                    p.fillPath(half, Rgb(m_displayRGB, patch));
                    if (marked) {
                        mark(x, y);
                    }
                }
            }
        }
    }
}

} // namespace hl::instr
