/*
 * Keeps three copies of one number in step: the field's text, the stepper's value and m_val.
 * Typing, committing, a stepper click and setValue settle m_val first and end in updateOutlet,
 * which shows it in both controls and calls the owner. Typed numbers are held to the range only at
 * commit, in aText.
 */
#include "ui/controls/StepperEditView.h"

#include "ui/controls/Beep.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/Stepper.h"

#include <QHBoxLayout>
#include <QTimer>

namespace hl {

StepperEditView::StepperEditView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_text = new MaxTextField(this);
    m_text->setFixedWidth(44);
    m_text->setAlignment(Qt::AlignRight);
    m_stepper = new Stepper(this);
    layout->addWidget(m_text);
    layout->addWidget(m_stepper);
    layout->addStretch(1);
    connect(m_text, &QLineEdit::editingFinished, this, [this] { aText(); });
    connect(m_stepper, &Stepper::stepped, this, [this] { aStepper(); });
    m_text->setUpdateTextDelegate([this](MaxTextField*, const QString&) -> std::optional<QString> {
        // Runs after the field's own edit handling, since updateValue writes to the same field.
        QTimer::singleShot(1, this, [this] { updateValue(); });
        return std::nullopt;
    });
}

void StepperEditView::setup(std::optional<int> value, int minVal, int maxVal, int curVal,
                            int maxLen, bool numOnly, bool numMinusOnly,
                            std::function<void()> owner) {
    m_owner = std::move(owner);
    // The range comes first because the stepper clamps what it is given: 200 set under its initial
    // 0 to 100 would become 100.
    m_stepper->setRange(minVal, maxVal);
    m_text->setMaxLen(maxLen);
    m_text->setNumOnly(numOnly);
    m_text->setNumMinusOnly(numMinusOnly);
    m_val = value.value_or(curVal);
    m_curVal = curVal;
    m_text->setText(QString::number(m_val));
    m_stepper->setValue(m_val);
    if (m_owner) {
        m_owner();
    }
}

int StepperEditView::intValue() const {
    return m_text->text().toInt();
}

QString StepperEditView::stringValue() const {
    return m_text->text();
}

void StepperEditView::setEnabled(bool enabled) {
    m_text->setEnabled(enabled);
    m_stepper->setEnabled(enabled);
}

void StepperEditView::setValue(int value) {
    m_val = value;
    // Written here as well because updateOutlet leaves an emptied field alone.
    m_text->setText(QString::number(value));
    updateOutlet();
}

bool StepperEditView::textIsEmptyOrMinus() const {
    const QString t = m_text->text();
    return t.isEmpty() || t == QStringLiteral("-");
}

void StepperEditView::aText() {
    bool refused = false;
    const int lowest = static_cast<int>(m_stepper->minValue());
    const int highest = static_cast<int>(m_stepper->maxValue());
    if (textIsEmptyOrMinus()) {
        m_text->clear();
    } else {
        int v = m_text->text().toInt();
        if (v < lowest || v > highest) {
            v = std::clamp(v, lowest, highest);
            Beep();
            refused = true;
        }
        m_val = v;
    }
    updateOutlet();
    if (refused && m_refused) {
        m_refused(lowest, highest, m_val);
    }
}

void StepperEditView::aStepper() {
    if (textIsEmptyOrMinus()) {
        m_val = m_curVal;
        m_text->setText(QString::number(m_curVal));
        m_stepper->setValue(m_curVal);
    } else {
        const int stepped = m_stepper->intValue();
        // The stepper has already moved and clamped, while m_val is still the old number: with
        // both at a highest of 10, a click up leaves 10 and beeps.
        if (stepped == m_val) {
            Beep(); // the stepper stands at its end
        }
        m_val = stepped;
    }
    updateOutlet();
}

void StepperEditView::updateValue() {
    if (!textIsEmptyOrMinus()) {
        // Not clamped: with a range of 10 to 50, the 3 typed on the way to 30 has to stand until
        // the commit.
        m_val = m_text->text().toInt();
    }
    updateOutlet();
}

void StepperEditView::updateOutlet() {
    // An empty field or a lone minus stays as typed, so a new number can be entered; the owner is
    // called all the same.
    if (!textIsEmptyOrMinus()) {
        m_text->setText(QString::number(m_val));
        m_stepper->setValue(m_val);
    }
    if (m_owner) {
        m_owner();
    }
}

} // namespace hl
