/*
 * Paints a filled rounded rectangle with a thin darker outline as a background. The setters only
 * store a value or fix the size and then ask for a repaint; paintEvent derives both colours from
 * the stored index and highlight flag.
 */
#include "instruments/plugin/RoundedPanel.h"

#include <QPainter>
#include <array>

namespace hl::instr {

namespace {

// Panel colours by index (grey, blue, green, light grey).
constexpr std::array<QRgb, 4> kPanelColours{0xFFB0B0B0, 0xFF9DB8D9, 0xFFA8D0A0, 0xFFE4E4E4};

} // namespace

RoundedPanel::RoundedPanel(QWidget* parent) : QWidget(parent) {}

void RoundedPanel::changeViewSize(QSize size) {
    setFixedSize(size);
    update();
}

void RoundedPanel::setColorIndex(int index) {
    m_colorIndex = index;
    update();
}

void RoundedPanel::setHighlight(bool on) {
    m_highlight = on;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    const std::size_t index =
        m_colorIndex >= 0 && static_cast<std::size_t>(m_colorIndex) < kPanelColours.size()
            ? static_cast<std::size_t>(m_colorIndex)
            : 0;
    QColor colour(kPanelColours[index]);
    if (m_highlight) {
        colour = colour.lighter(108);
    }
    p.setPen(QPen(colour.darker(120), 1));
    p.setBrush(colour);
    // The half-point inset keeps the outline, one point wide and centred on the edge, inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace hl::instr
