/*
 * Keeps a number inside a range behind two stacked arrow buttons. A click moves the value by one,
 * clamps it and then emits stepped, so a listener reads the new value; setRange and setValue clamp
 * too but emit nothing, so an owner can set the number without calling itself back.
 */
#include "ui/controls/Stepper.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace hl {

Stepper::Stepper(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setFixedSize(16, 11);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        layout->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { click(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { click(-1); });
    // Its own size in any row: stretched taller, the layout would move the arrows apart.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Stepper::setRange(double lowest, double highest) {
    m_min = lowest;
    // Raises a highest below the lowest, since std::clamp needs ordered bounds.
    m_max = std::max(lowest, highest);
    m_value = std::clamp(m_value, m_min, m_max);
}

void Stepper::setValue(double value) {
    m_value = std::clamp(value, m_min, m_max);
}

void Stepper::click(int direction) {
    m_value = std::clamp(m_value + direction, m_min, m_max);
    emit stepped();
}

} // namespace hl
