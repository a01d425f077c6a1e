#include "instruments/i1/ColorTableView.h"

#include "instruments/common/ChartFiles.h"
#include "instruments/common/DisplayColour.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace hl::instr {

namespace {

constexpr double kBackground = 0.859;
constexpr int kIcon = 16;

int IntOf(const Value& sheet, std::string_view key) {
    return static_cast<int>(IntOfField(sheet.find(key)));
}

// A patch outside the array gives white; a negative one becomes a huge index and ends there too.
QColor Rgb(const std::vector<float>& rgb, int patch) {
    const auto at = static_cast<std::size_t>(patch) * 3;
    if (at + 2 >= rgb.size()) {
        return Qt::white;
    }
    return QColor::fromRgbF(std::clamp(rgb[at], 0.0f, 1.0f), std::clamp(rgb[at + 1], 0.0f, 1.0f),
                            std::clamp(rgb[at + 2], 0.0f, 1.0f));
}

// A target colour shown faintly: each component c becomes (255 c x 0.3 + 128) / 255.
QColor Faint(const std::vector<float>& rgb, int patch) {
    const QColor c = Rgb(rgb, patch);
    // Results run from 128 / 255 = 0.50 for c = 0 to 204.5 / 255 = 0.80 for c = 1, so a target
    // keeps three tenths of its contrast.
    auto f = [](float v) { return std::clamp((255.0f * v * 0.3f + 128.0f) / 255.0f, 0.0f, 1.0f); };
    return QColor::fromRgbF(f(c.redF()), f(c.greenF()), f(c.blueF()));
}

} // namespace

std::unique_ptr<ColorTableView> ColorTableView::create(const std::filesystem::path& warningPicture,
                                                       const std::filesystem::path& errorPicture,
                                                       QWidget* parent) {
    QImage warning(QString::fromStdString(warningPicture.string()));
    QImage error(QString::fromStdString(errorPicture.string()));
    if (warning.isNull() || error.isNull()) {
        return nullptr;
    }
    return std::unique_ptr<ColorTableView>(
        new ColorTableView(warning.scaled(kIcon, kIcon), error.scaled(kIcon, kIcon), parent));
}

ColorTableView::ColorTableView(QImage warning, QImage error, QWidget* parent)
    : QWidget(parent), m_imgWarning(std::move(warning)), m_imgError(std::move(error)) {
    // Arrow keys and M arrive only while the widget has the focus, which this policy lets it take
    // by click or Tab.
    setFocusPolicy(Qt::StrongFocus);
    resize(420, 400);
    m_sizeOriginal = size();
    m_sizeTarget = size();
}

int ColorTableView::patchIndex(int x, int y, int lines, int perLine) {
    // With 4 lines of 15, x = 4, y = 1 is patch 0 and x = 3, y = 5 is patch 15 + 4 = 19. y = -1
    // yields the line's first patch.
    return (lines - x) * perLine + (y == -1 ? 0 : y - 1);
}

void ColorTableView::initWithSheetDic(const Value& sheet) {
    // nRow gives the number of lines, drawn as columns, and nLine the number of patches in a line.
    m_nParamX = std::max(IntOf(sheet, "nRow"), 0);
    m_nParamY = std::max(IntOf(sheet, "nLine"), 0);
    m_nCurrentPosX = std::max(m_nParamX, 1);
    m_nCurrentPosY = -1;
    m_bDemoIsKeyDown = false;
    const auto cells = static_cast<std::size_t>(m_nParamX) * static_cast<std::size_t>(m_nParamY);
    m_fpDisplayRGB.assign(cells * 3, 1.0f);
    m_fpDisplayLab.assign(cells * 3, 0.0f);
    m_npPatchStatus.assign(cells, kPatchOpen);
    changeViewSize();
    update();
}

bool ColorTableView::setPrintLab(const float* lab, int count) {
    if (lab == nullptr || count < 0 || count > m_nParamX * m_nParamY) {
        return false;
    }
    // Converted in a copy, so a failed conversion leaves the view unchanged. What ends up in
    // m_fpDisplayLab is the converted colour, which paintEvent uses as RGB.
    std::vector<float> colours(lab, lab + static_cast<std::ptrdiff_t>(count) * 3);
    if (count > 0 && CreateColorMatchedImage(colours, count) != kInstrOk) {
        return false;
    }
    std::copy(colours.begin(), colours.end(), m_fpDisplayLab.begin());
    update();
    return true;
}

bool ColorTableView::setLab(const double* lab, const int32_t* status, int count) {
    if (lab == nullptr || status == nullptr || count < 0 || count > m_nParamX * m_nParamY) {
        return false;
    }
    std::vector<float> colours(static_cast<std::size_t>(count) * 3);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = static_cast<float>(lab[i]);
    }
    if (count > 0 && CreateColorMatchedImage(colours, count) != kInstrOk) {
        return false;
    }
    // Colours and states are replaced together, after the conversion has succeeded. Patches from
    // count on keep their old values.
    std::copy(colours.begin(), colours.end(), m_fpDisplayRGB.begin());
    std::copy(status, status + count, m_npPatchStatus.begin());
    update();
    return true;
}

int32_t ColorTableView::state(int patch) const {
    if (patch < 0 || static_cast<std::size_t>(patch) >= m_npPatchStatus.size()) {
        // Patches outside the chart count as not yet measured.
        return kPatchOpen;
    }
    return m_npPatchStatus[static_cast<std::size_t>(patch)];
}

std::array<float, 3> ColorTableView::measuredColour(int patch) const {
    const auto at = static_cast<std::size_t>(patch) * 3;
    if (patch < 0 || at + 2 >= m_fpDisplayRGB.size()) {
        return {1, 1, 1};
    }
    return {m_fpDisplayRGB[at], m_fpDisplayRGB[at + 1], m_fpDisplayRGB[at + 2]};
}

int ColorTableView::getSelectPoint() const {
    return patchIndex(m_nCurrentPosX, m_nCurrentPosY, m_nParamX, m_nParamY);
}

int ColorTableView::getCurrentLineNo() const {
    return m_nParamX - m_nCurrentPosX;
}

bool ColorTableView::nextSelect() {
    if (!isSpotMode()) {
        // Lines advance to the left, so x = 1 is the last one; there the selection stays put.
        if (m_nCurrentPosX < 2) {
            return false;
        }
        --m_nCurrentPosX;
    } else if (m_nCurrentPosY < m_nParamY) {
        ++m_nCurrentPosY;
    } else {
        // The top of a column continues at the bottom of the next: with 15 per line, patch 14
        // leads to patch 15.
        if (m_nCurrentPosX < 2) {
            return false;
        }
        --m_nCurrentPosX;
        m_nCurrentPosY = 1;
    }
    update();
    return true;
}

void ColorTableView::keySelect(Move direction) {
    // There is no range check here, so callers have to ask getSelectPointCursorState first, as
    // keyPressEvent does.
    switch (direction) {
    case Move::Up:
        ++m_nCurrentPosY;
        break;
    case Move::Down:
        --m_nCurrentPosY;
        break;
    case Move::Left:
        --m_nCurrentPosX;
        break;
    case Move::Right:
        ++m_nCurrentPosX;
        break;
    }
    update();
}

bool ColorTableView::failed(int patch) const {
    const int32_t s = state(patch);
    return s == kPatchSkipped || s == kPatchMissing;
}

bool ColorTableView::getSelectPointCursorState(Move direction) const {
    if (m_nParamX < 1 || m_nParamY < 1) {
        return false;
    }
    // Left leads to the next line, p + L, and right to the previous one, p - L. In line mode with
    // 4 lines of 15 and x = 3, p is 15: patch 29 must not have failed, and the first patch of the
    // line entered, 30 or 0, must no longer be open.
    const int p = getSelectPoint();
    const int L = m_nParamY;
    bool allowed = false;
    if (!isSpotMode()) {
        if (direction == Move::Left || direction == Move::Right) {
            allowed = !failed(p + L - 1); // the line's last patch
        }
    } else {
        allowed = !failed(p);
        const bool lastOfLine = (p % L) == L - 1;
        // Moving up stops before an open or skipped patch but may enter a missing one.
        if (direction == Move::Up &&
            (lastOfLine || state(p + 1) == kPatchOpen || state(p + 1) == kPatchSkipped)) {
            allowed = false;
        }
        if (direction == Move::Down && p % L == 0) {
            allowed = false;
        }
    }
    // The edge test comes first, so no patch beyond the chart is looked up.
    if (direction == Move::Left && (m_nCurrentPosX <= 1 || state(p + L) == kPatchOpen)) {
        allowed = false;
    }
    if (direction == Move::Right && (m_nCurrentPosX >= m_nParamX || state(p - L) == kPatchOpen)) {
        allowed = false;
    }
    return allowed;
}

bool ColorTableView::getSelectPointMouseState(int index) const {
    const int p = getSelectPoint();
    const int current = isSpotMode() ? p : p + m_nParamY - 1;
    if (failed(current)) {
        return false;
    }
    if (index == 0) {
        return true;
    }
    // A target is reachable once the patch before it has a colour. In line mode index is the
    // line's first patch, so the end of the previous line decides: patch 14 for index 15.
    const int32_t before = state(index - 1);
    return before == kPatchMeasured || before == kPatchFar;
}

void ColorTableView::setSpotScan(bool spot) {
    if (spot && !isSpotMode()) {
        m_nCurrentPosY = 1;
        const int first = getSelectPoint();
        // The lowest missing patch of the line is selected; without one the selection stays at y =
        // 1.
        for (int y = 1; y <= m_nParamY; ++y) {
            if (state(first + y - 1) == kPatchMissing) {
                m_nCurrentPosY = y;
                break;
            }
        }
        update();
    } else if (!spot && isSpotMode()) {
        m_nCurrentPosY = -1;
        update();
    }
}

bool ColorTableView::getIsKeyDownForDemoMode() {
    // Reading clears the flag, so several presses of M between two calls count as one.
    const bool down = m_bDemoIsKeyDown;
    m_bDemoIsKeyDown = false;
    return down;
}

void ColorTableView::changeViewSize() {
    const int h = height();
    if (m_nParamY < 1 || m_nParamX < 1) {
        m_sizeTarget = size();
        return;
    }
    // 30 is the sum of two margins: 10 at the left and top, 20 at the right and bottom. The width
    // follows from the height so that cells keep 13 to 12: at height 400 with 4 lines of 15, ch is
    // 24.67, a cell is 26.72 wide and the view 136.
    const double ch = static_cast<double>(h - 30) / m_nParamY;
    const int w = static_cast<int>(13.0 * ch / 12.0 * m_nParamX + 30.0);
    resize(w, h);
    m_sizeTarget = QSize(w, h);
}

QSize ColorTableView::bestContentSize(QSize frame) const {
    // The frame changes by as much as the view differs from its size at construction: a frame of
    // 500 with a view of 420 then and 136 now gives 216.
    return QSize(frame.width() - (m_sizeOriginal.width() - m_sizeTarget.width()), frame.height());
}

QRectF ColorTableView::cellRect(int x, int y) const {
    // max avoids a division by zero while no chart is set.
    const double cw = static_cast<double>(width() - 30) / std::max(m_nParamX, 1);
    const double ch = static_cast<double>(height() - 30) / std::max(m_nParamY, 1);
    const double left = 10 + (x - 1) * cw;
    // y up: the cell's bottom edge at 20 + (y - 1) CH; turned into the widget's y-down frame.
    if (y == -1) {
        return QRectF(left, height() - 20 - (height() - 30), cw, height() - 30);
    }
    const double bottom = 20 + (y - 1) * ch;
    return QRectF(left, height() - bottom - ch, cw, ch);
}

void ColorTableView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double W = width();
    const double H = height();
    p.fillRect(rect(), QColor::fromRgbF(kBackground, kBackground, kBackground));
    if (m_nParamX < 1 || m_nParamY < 1) {
        return;
    }
    const int R = m_nParamX;
    const int L = m_nParamY;
    const double cw = (W - 30) / R;
    const double ch = (H - 30) / L;
    // Grid: white lines 4 wide.
    p.setPen(QPen(Qt::white, 4));
    p.drawRect(QRectF(10, H - 20 - (H - 30), W - 30, H - 30));
    for (int i = 1; i < R; ++i) {
        p.drawLine(QPointF(10 + i * cw, H - 20), QPointF(10 + i * cw, 10));
    }
    for (int j = 1; j < L; ++j) {
        p.drawLine(QPointF(10, H - (20 + j * ch)), QPointF(W - 20, H - (20 + j * ch)));
    }
    // Column letters from "A" at the right-hand edge, row numbers at the right.
    p.setPen(Qt::black);
    // The labels end at Z; further columns stay without a letter.
    for (int i = 1; i <= R && i <= 26; ++i) {
        p.drawText(QPointF(W - 20 - (i - 0.4) * cw, H - 4), QString(QChar('A' + i - 1)));
    }
    for (int j = 1; j <= L; ++j) {
        // Two-digit numbers start 3 units further left, to fit the margin.
        const double x = W - 20 + (j >= 10 ? 3 : 6);
        p.drawText(QPointF(x, H - (20 + (j - 0.5) * ch - 10)), QString::number(j));
    }
    // Colours: every cell's faint target, then each cell by its state.
    for (int x = 1; x <= R; ++x) {
        for (int y = 1; y <= L; ++y) {
            // Grid lines reach 2 units into a cell and the fill starts 1 unit in, so half of their
            // width stays visible.
            const QRectF cell = cellRect(x, y).adjusted(1, 1, -1, -1);
            const int patch = patchIndex(x, y, R, L);
            // The target goes down first and is covered in measured, far, skipped and missing
            // cells, so it shows in open ones.
            p.fillRect(cell, Faint(m_fpDisplayLab, patch));
            const QPointF icon(cell.center().x() - kIcon / 2.0, cell.center().y() - kIcon / 2.0);
            switch (state(patch)) {
            case kPatchMeasured:
                p.fillRect(cell, Rgb(m_fpDisplayRGB, patch));
                break;
            case kPatchFar:
                p.fillRect(cell, Rgb(m_fpDisplayRGB, patch));
                p.drawImage(icon, m_imgWarning);
                break;
            case kPatchSkipped:
            case kPatchMissing:
                p.fillRect(cell, Qt::white);
                p.drawImage(icon, m_imgError);
                break;
            default:
                break;
            }
        }
    }
    // The selection: a black frame 2 wide.
    if (m_nCurrentPosX != 0 && m_nCurrentPosY != 0) {
        // Drawn last so that the cells do not cover it; in line mode cellRect yields the whole
        // column.
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(cellRect(m_nCurrentPosX, m_nCurrentPosY).adjusted(1, 1, -1, -1));
    }
}

void ColorTableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPointF at = event->position();
    for (int y = 1; y <= m_nParamY; ++y) {
        for (int x = 1; x <= m_nParamX; ++x) {
            if (!cellRect(x, y).contains(at)) {
                continue;
            }
            const int row = isSpotMode() ? y : -1;
            if (getSelectPointMouseState(patchIndex(x, row, m_nParamX, m_nParamY))) {
                m_nCurrentPosX = x;
                m_nCurrentPosY = row;
                update();
            }
            // The first cell hit ends the search, even if its patch may not be selected. A click
            // in the margins hits none and changes nothing.
            return;
        }
    }
}

void ColorTableView::keyPressEvent(QKeyEvent* event) {
    Move move;
    switch (event->key()) {
    case Qt::Key_Up:
        move = Move::Up;
        break;
    case Qt::Key_Down:
        move = Move::Down;
        break;
    case Qt::Key_Left:
        move = Move::Left;
        break;
    case Qt::Key_Right:
        move = Move::Right;
        break;
    case Qt::Key_M:
        m_bDemoIsKeyDown = true;
        event->accept();
        return;
    default:
        // The base class ignores keys it does not use, which lets the parent widget handle them.
        QWidget::keyPressEvent(event);
        return;
    }
    // A refused move is still accepted as an event below, so the arrow key does not travel on to
    // the parent.
    if (getSelectPointCursorState(move)) {
        keySelect(move);
    }
    event->accept();
}

} // namespace hl::instr
