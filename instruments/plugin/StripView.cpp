/*
 * Shows a chart being measured strip by strip: a target-ID row, a line-ID table and the main patch
 * table, with a frame round what is to be read next. initWithTargetDic sets the table's shape and
 * clears the buffers, so it comes before the colour setters, which check their counts against that
 * shape. The setters convert L*a*b* values to display colours, store them under m_lockRefresh and
 * post a repaint to the main thread. paintEvent holds the same lock while it reads the buffers,
 * and moves the current line on past completed ones as it looks for the line to frame.
 */
#include "instruments/plugin/StripView.h"

#include "instruments/common/DisplayColour.h"
#include "instruments/plugin/MainThread.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace hl::instr {

namespace {

constexpr int kCell = 24;
constexpr double kGridGrey = 0.9;
constexpr double kBackgroundGrey = 0.859;

// Black stands in for a patch the buffer does not hold, so drawing never reads past its end.
QColor Rgb(const std::vector<float>& buffer, int patch) {
    const std::size_t i = static_cast<std::size_t>(patch) * 3;
    if (patch < 0 || i + 3 > buffer.size()) {
        return QColor(0, 0, 0);
    }
    return QColor::fromRgbF(buffer[i], buffer[i + 1], buffer[i + 2]);
}

} // namespace

std::unique_ptr<StripView> StripView::create(const std::filesystem::path& warningPicture,
                                             const std::filesystem::path& errorPicture,
                                             QWidget* parent) {
    QImage warning(QString::fromStdString(warningPicture.string()));
    QImage error(QString::fromStdString(errorPicture.string()));
    if (warning.isNull() || error.isNull()) {
        return nullptr;
    }
    // Both pictures are forced to 16 x 16, whatever their proportions; paintEvent relies on that
    // height when it places the warning mark.
    return std::unique_ptr<StripView>(
        new StripView(warning.scaled(16, 16), error.scaled(16, 16), parent));
}

StripView::StripView(QImage warning, QImage error, QWidget* parent)
    : QWidget(parent), m_imgWarning(std::move(warning)), m_imgError(std::move(error)) {
    // Equal sizes make bestContentSize add nothing until a target has been set.
    m_sizeOriginal = size();
    m_sizeAdjusted = size();
    // Lets the view take the keyboard focus, without which keyPressEvent would not see the M key.
    setFocusPolicy(Qt::StrongFocus);
}

void StripView::initWithTargetDic(const Value& target) {
    {
        std::lock_guard lock(m_lockRefresh);
        // Taken before the resize below, so that bestContentSize can add the growth caused by this
        // target. The size passed to it must likewise be the one from before this call.
        m_sizeOriginal = size();
        m_nParamX = static_cast<int>(std::max<int64_t>(target.intAt("LGOROWLENGTH"), 0));
        const int64_t sets = target.intAt("NUMBER_OF_SETS");
        // Only full lines count: 52 sets with a row length of 10 give 5 lines, and the last 2 sets
        // get no cell. A row length of 0 gives no lines instead of a division by zero.
        m_nParamY = m_nParamX > 0 ? static_cast<int>(std::max<int64_t>(sets / m_nParamX, 0)) : 0;
        const std::size_t patches = static_cast<std::size_t>(m_nParamX) * m_nParamY;
        // Each patch takes three floats. Zeros show as black, and status 0 means not yet measured
        // to lineCompleteLocked.
        m_fpLab.assign(patches * 3, 0.0f);
        m_dpTargetParam.assign(patches * 3, 0.0f);
        m_npPatchStatus.assign(patches, 0);
        m_fpLIDLab.assign(static_cast<std::size_t>(m_nParamY) * kLineIdPatches * 3, 0.0f);
        m_fpLIDLabSample = m_fpLIDLab;
        m_fpTIDLab.assign(kTargetIdPatches * 3, 0.0f);
        m_fpTIDLabSample = m_fpTIDLab;
        m_nCurrentPosY = 1;
        m_nDeviceStatus = TargetIdAccepted;
        // 10 patches by 5 lines give 384 x 240: the main table spans x 120 to 360, and the
        // target-ID row y 168 to 192.
        m_sizeAdjusted = QSize((m_nParamX + 3) * kCell + 72, kCell * (m_nParamY + 1) + 96);
    }
    m_demoIsKeyDown = false;
    // Done after the lock is released, since a resize can run event handlers and paintEvent takes
    // the same lock.
    setFixedSize(m_sizeAdjusted);
    requestRedisplay();
}

QSize StripView::bestContentSize(QSize size) const {
    std::lock_guard lock(m_lockRefresh);
    // If the view grew from 200 x 100 to 384 x 240, a window content of 300 x 200 becomes 484 x
    // 340.
    return size + (m_sizeAdjusted - m_sizeOriginal);
}

QSize StripView::getContentSize() const {
    std::lock_guard lock(m_lockRefresh);
    return m_sizeAdjusted;
}

int StripView::paramX() const {
    std::lock_guard lock(m_lockRefresh);
    return m_nParamX;
}
int StripView::paramY() const {
    std::lock_guard lock(m_lockRefresh);
    return m_nParamY;
}

void StripView::requestRedisplay() {
    // The QPointer turns null when the view is destroyed, so a task that runs later does nothing.
    QPointer<StripView> self(this);
    PostToMainThread([self] {
        if (self) {
            self->update();
        }
    });
}

// Replaces the first count triples of buffer with display colours and leaves the rest as they
// were. The caller holds m_lockRefresh. A null lab or a count beyond the capacity is refused; a
// count of 0 succeeds and changes nothing.
bool StripView::convertInto(std::vector<float>& buffer, const double* lab, int count,
                            int capacity) {
    if (lab == nullptr || count < 0 || count > capacity ||
        static_cast<std::size_t>(count) * 3 > buffer.size()) {
        return false;
    }
    // Conversion works on a separate copy, so a failure leaves the colours on show untouched.
    std::vector<float> colours(static_cast<std::size_t>(count) * 3);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = static_cast<float>(lab[i]);
    }
    if (count > 0 && CreateColorMatchedImage(colours, count) != kInstrOk) {
        return false;
    }
    std::copy(colours.begin(), colours.end(), buffer.begin());
    return true;
}

bool StripView::setLab(const double* lab, const int32_t* status, int count) {
    {
        std::lock_guard lock(m_lockRefresh);
        // Must come before the status copy: m_npPatchStatus has exactly this many entries, and
        // copy_n would write past its end.
        if (count > m_nParamX * m_nParamY) {
            return false;
        }
        if (status != nullptr && count > 0) {
            std::copy_n(status, count, m_npPatchStatus.begin());
        }
        if (!convertInto(m_fpLab, lab, count, m_nParamX * m_nParamY)) {
            return false;
        }
    }
    requestRedisplay();
    return true;
}

// The capacity argument is pasted in as text and so evaluated inside the locked block, where
// m_nParamX and m_nParamY cannot change under it. The repaint is posted only after the lock is
// released.
#define HL_STRIP_SETTER(name, buffer, capacity)                                                    \
    bool StripView::name(const double* lab, int count) {                                           \
        {                                                                                          \
            std::lock_guard lock(m_lockRefresh);                                                   \
            if (!convertInto(buffer, lab, count, capacity)) {                                      \
                return false;                                                                      \
            }                                                                                      \
        }                                                                                          \
        requestRedisplay();                                                                        \
        return true;                                                                               \
    }
HL_STRIP_SETTER(setTargetLab, m_dpTargetParam, m_nParamX* m_nParamY)
HL_STRIP_SETTER(setTIDLab, m_fpTIDLab, kTargetIdPatches)
HL_STRIP_SETTER(setTIDLabSample, m_fpTIDLabSample, kTargetIdPatches)
HL_STRIP_SETTER(setLIDLab, m_fpLIDLab, m_nParamY* kLineIdPatches)
HL_STRIP_SETTER(setLIDLabSample, m_fpLIDLabSample, m_nParamY* kLineIdPatches)
#undef HL_STRIP_SETTER

void StripView::setCurrentStatus(int status) {
    {
        std::lock_guard lock(m_lockRefresh);
        m_nDeviceStatus = status;
    }
    requestRedisplay();
}

int StripView::getCurrentStatus() const {
    std::lock_guard lock(m_lockRefresh);
    return m_nDeviceStatus;
}

void StripView::setDstCellY(int line) {
    std::lock_guard lock(m_lockRefresh);
    // Stored unchecked; framedLineLocked later brings it into the range 1 to m_nParamY.
    m_nCurrentPosY = line;
}

bool StripView::lineCompleteLocked(int line) const {
    if (line < 1 || line > m_nParamY) {
        return false;
    }
    for (int c = 0; c < m_nParamX; ++c) {
        if (m_npPatchStatus[static_cast<std::size_t>((line - 1) * m_nParamX + c)] == 0) {
            return false;
        }
    }
    return true;
}

bool StripView::isCurrentLineComplete() const {
    std::lock_guard lock(m_lockRefresh);
    return lineCompleteLocked(m_nCurrentPosY);
}

bool StripView::getIsKeyDownForDemoMode() {
    // Reads and clears the flag in one atomic step, so a key press is reported once and one
    // arriving in between is not lost.
    return m_demoIsKeyDown.exchange(false);
}

int StripView::framedLineLocked() {
    if (m_nDeviceStatus == Disconnected) {
        return 0;
    }
    if (m_nDeviceStatus == WaitingForTargetId) {
        return -1;
    }
    if (m_nParamY < 1) {
        return 0;
    }
    m_nCurrentPosY = std::clamp(m_nCurrentPosY, 1, m_nParamY);
    while (m_nCurrentPosY < m_nParamY && lineCompleteLocked(m_nCurrentPosY)) {
        ++m_nCurrentPosY;
    }
    // The loop stops at the last line even when that is complete, in which case nothing is left to
    // frame.
    return lineCompleteLocked(m_nCurrentPosY) ? 0 : m_nCurrentPosY;
}

int StripView::framedLine() {
    std::lock_guard lock(m_lockRefresh);
    return framedLineLocked();
}

// These are display colours from 0 to 1, not L*a*b*, despite the buffer's name; a patch outside
// the table answers black.
std::array<float, 3> StripView::measuredColour(int patch) const {
    std::lock_guard lock(m_lockRefresh);
    const std::size_t i = static_cast<std::size_t>(patch) * 3;
    if (patch < 0 || i + 3 > m_fpLab.size()) {
        return {0, 0, 0};
    }
    return {m_fpLab[i], m_fpLab[i + 1], m_fpLab[i + 2]};
}

QRectF StripView::cellToRect(int x, int y, Table table) const {
    double left = 0;
    double bottom = 0;
    switch (table) {
    case Table::TargetId:
        left = kCell * (x + 2) + 24;
        bottom = kCell * m_nParamY + 48;
        break;
    case Table::LineId:
        left = kCell * (x - 1) + 34;
        bottom = kCell * (m_nParamY - y) + 24;
        break;
    case Table::Main:
        left = kCell * (x + 2) + 48;
        bottom = kCell * (m_nParamY - y) + 24;
        break;
    }
    return QRectF(left + 1, bottom + 1, kCell - 2, kCell - 2);
}

// A mark of 16 in a cell of 24 leaves 4 points on each side.
QPointF StripView::cellToPoint(int x, int y) const {
    return QPointF(kCell * (x + 2) + 48 + 4.5, kCell * (m_nParamY - y) + 24 + 4);
}

QRectF StripView::flip(double x, double y, double w, double h) const {
    // Qt's y grows downwards from the top edge: at a height of 240, a box 24 high standing at y 24
    // gets its top at 192.
    return QRectF(x, height() - y - h, w, h);
}

void StripView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_M) {
        m_demoIsKeyDown = true;
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StripView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(kBackgroundGrey, kBackgroundGrey, kBackgroundGrey));
    // Held to the end, so a measurement arriving meanwhile cannot change the shape or buffers
    // halfway through the drawing.
    std::lock_guard lock(m_lockRefresh);
    const int X = m_nParamX;
    const int Y = m_nParamY;
    const QPen grid(QColor::fromRgbF(kGridGrey, kGridGrey, kGridGrey), 4);

    // A cell: expected colour in the upper-left triangle, measured in the lower-right one.
    auto cell = [&](const QRectF& r, const QColor& expected, const QColor& shown, double alpha) {
        const QRectF q = flip(r.x(), r.y(), r.width(), r.height());
        QPainterPath upper;
        upper.moveTo(q.bottomLeft());
        upper.lineTo(q.topRight());
        upper.lineTo(q.topLeft());
        upper.closeSubpath();
        QPainterPath lower;
        lower.moveTo(q.bottomLeft());
        lower.lineTo(q.bottomRight());
        lower.lineTo(q.topRight());
        lower.closeSubpath();
        p.setOpacity(alpha);
        p.fillPath(upper, expected);
        p.fillPath(lower, shown);
        // Back to full strength, so that grid lines, warning marks and numbers are not dimmed with
        // the cells.
        p.setOpacity(1.0);
    };

    // Target-ID row.
    p.setPen(grid);
    p.drawRect(flip(3 * kCell + 24, kCell * Y + 48, kTargetIdPatches * kCell, kCell));
    for (int k = 1; k < kTargetIdPatches; ++k) {
        const double x = kCell * (k + 3) + 24;
        p.drawLine(QPointF(x, height() - (kCell * Y + 48)),
                   QPointF(x, height() - (kCell * Y + 72)));
    }
    // The part that is to be read now is drawn at full strength and the others at 0.2; in a state
    // other than these two, both the row and the tables are dimmed.
    const double tidAlpha = m_nDeviceStatus == WaitingForTargetId ? 1.0 : 0.2;
    for (int k = 1; k <= kTargetIdPatches; ++k) {
        cell(cellToRect(k, 0, Table::TargetId), Rgb(m_fpTIDLab, k - 1),
             Rgb(m_fpTIDLabSample, k - 1), tidAlpha);
    }

    // Line-ID table and main table.
    const double alpha = m_nDeviceStatus == TargetIdAccepted ? 1.0 : 0.2;
    p.setPen(grid);
    p.drawRect(flip(34, 24, kLineIdPatches * kCell, kCell * Y));
    p.drawRect(flip(3 * kCell + 48, 24, X * kCell, kCell * Y));
    for (int L = 1; L <= Y; ++L) {
        for (int k = 1; k <= kLineIdPatches; ++k) {
            const int i = (L - 1) * kLineIdPatches + (k - 1);
            cell(cellToRect(k, L, Table::LineId), Rgb(m_fpLIDLab, i), Rgb(m_fpLIDLabSample, i),
                 alpha);
        }
        for (int c = 1; c <= X; ++c) {
            const int i = (L - 1) * X + (c - 1);
            cell(cellToRect(c, L, Table::Main), Rgb(m_dpTargetParam, i), Rgb(m_fpLab, i), alpha);
            if (m_npPatchStatus[static_cast<std::size_t>(i)] == 2) {
                const QPointF at = cellToPoint(c, L);
                p.drawImage(QPointF(at.x(), height() - at.y() - 16), m_imgWarning);
            }
        }
        // Line numbers left of the tables.
        p.setPen(m_nDeviceStatus == TargetIdAccepted ? QColor(Qt::black)
                                                     : QColor::fromRgbF(0.5, 0.5, 0.5, 0.7));
        const double y = kCell * Y + 30 - 24.0 * L;
        p.drawText(QPointF(L >= 10 ? 14 : 20, height() - y), QString::number(L));
    }

    // Frame of the next line.
    const int framed = framedLineLocked();
    p.setPen(QPen(Qt::black, 4));
    p.setBrush(Qt::NoBrush);
    if (framed == -1) {
        p.drawRect(flip(3 * kCell + 24, kCell * Y + 48, kTargetIdPatches * kCell, kCell));
    } else if (framed > 0) {
        // One frame spans both tables, from the line-ID table's left edge at 34 to just past the
        // main table's right edge: 361 against 360 with 10 patches.
        p.drawRect(flip(34, kCell * (Y - framed) + 24, (X + 3) * kCell + 15, kCell));
    }
}

} // namespace hl::instr
