// A number field with a stepper beside it, between a lowest and a highest value,
// with a default that an emptied field returns to. The owner is told about every
// change.
//
// Committing a typed value keeps it inside the range (a value beyond it becomes the
// nearer end, with a beep, and the refusal delegate is told, so that the screen can say why); clicking the stepper at an end beeps; an emptied field
// (or a lone "-") is reset to the default by the next stepper click.
//
// Main thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

namespace hl {

class MaxTextField;
class Stepper;

class StepperEditView : public QWidget {
    Q_OBJECT
public:
    explicit StepperEditView(QWidget* parent = nullptr);

    // Sets the range, the field's length and number rules and the owner's change call,
    // then shows `value` (the default when none); the owner is told.
    void setup(std::optional<int> value, int minVal, int maxVal, int curVal, int maxLen,
               bool numOnly, bool numMinusOnly, std::function<void()> owner);

    int intValue() const;
    QString stringValue() const;
    // The value in force and the default.
    int value() const { return m_val; }
    int defaultValue() const { return m_curVal; }
    void setEnabled(bool enabled);

    // A value set from outside (the preferences sheet's Reset, the range check):
    // shown and told to the owner.
    void setValue(int value);

    // Called when a committed value lay outside the range, with the range and the value
    // set instead.
    using Refused = std::function<void(int lowest, int highest, int set)>;
    void setRefusedDelegate(Refused refused) { m_refused = std::move(refused); }

    MaxTextField* textField() const { return m_text; }
    Stepper* stepper() const { return m_stepper; }

    // The field's value was committed (Return or leaving the field).
    void aText();
    // A stepper click.
    void aStepper();

private:
    bool textIsEmptyOrMinus() const;
    void updateValue();
    void updateOutlet();

    MaxTextField* m_text;
    Stepper* m_stepper;
    std::function<void()> m_owner;
    Refused m_refused;
    int m_val = 0;
    int m_curVal = 0;
};

} // namespace hl
