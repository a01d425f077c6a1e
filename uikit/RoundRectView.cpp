/*
 * Paints a widget as one filled rectangle, with square or rounded corners, in one of two colours
 * chosen by index from a fixed table. The setters store the state and call update(), and
 * paintEvent later draws from whatever is stored then.
 */
#include "uikit/RoundRectView.h"

#include <QPainter>

namespace hl {

namespace {
constexpr double kRadius = 3.0;
} // namespace

RoundRectView_Main::RoundRectView_Main(QWidget* parent) : QWidget(parent) {}

// Table entries are channel fractions as fromRgbF takes them, and the colour is always opaque.
std::optional<QColor> RoundRectView_Main::getColorFromColorTable(int index) {
    if (index < 0 || index >= COLOR_TABLE_SIZE) {
        return std::nullopt;
    }
    const auto& rgb = BACKGROUND_RGB[static_cast<std::size_t>(index)];
    return QColor::fromRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                            static_cast<float>(rgb[2]), 1.0f);
}

// An index outside the table leaves the old colour and index in place and causes no repaint.
void RoundRectView_Main::setBackgroundColorIndex(int index) {
    if (index == m_backgroundIndex) {
        return;
    }
    if (std::optional<QColor> colour = getColorFromColorTable(index)) {
        m_backgroundColor = *colour;
        m_backgroundIndex = index;
        update();
    }
}

void RoundRectView_Main::setDefaultColorIndex(int index) {
    if (index == m_defaultIndex) {
        return;
    }
    if (std::optional<QColor> colour = getColorFromColorTable(index)) {
        m_defaultColor = *colour;
        m_defaultIndex = index;
        update();
    }
}

void RoundRectView_Main::setRoundRect(bool round) {
    m_isRoundRect = round;
    update();
}

void RoundRectView_Main::setHighlight(bool highlight) {
    m_isHighlight = highlight;
    update();
}

void RoundRectView_Main::changeViewSize(const QSize& size) {
    resize(size);
}

// Runs clockwise on screen from the right side, each line ending where the next arc starts. For a
// 100 by 40 rectangle it begins at (100, 37), and the first arc, in a 6 by 6 square at (94, 34),
// ends at (97, 40).
QPainterPath RoundRectView_Main::roundRectPath(const QRectF& rect) {
    const double x = rect.x();
    const double y = rect.y();
    const double w = rect.width();
    const double h = rect.height();
    const double r = kRadius;
    // Qt measures angles counter-clockwise with y growing downwards, so each corner's
    // arc is given by its bounding square and a start angle and a 90-degree sweep.
    QPainterPath path;
    path.moveTo(x + w, y + h - r);
    path.arcTo(QRectF(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(x + r, y + h);
    path.arcTo(QRectF(x, y + h - 2 * r, 2 * r, 2 * r), 270, -90);
    path.lineTo(x, y + r);
    path.arcTo(QRectF(x, y, 2 * r, 2 * r), 180, -90);
    path.lineTo(x + w - r, y);
    path.arcTo(QRectF(x + w - 2 * r, y, 2 * r, 2 * r), 90, -90);
    // Closing the path draws the right side.
    path.closeSubpath();
    return path;
}

void RoundRectView_Main::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The background colour shows only while the highlight is on.
    const QColor colour = m_isHighlight ? m_backgroundColor : m_defaultColor;
    const QRectF bounds(0, 0, width(), height());
    if (m_isRoundRect) {
        painter.fillPath(roundRectPath(bounds), colour);
    } else {
        painter.fillRect(bounds, colour);
    }
}

} // namespace hl
