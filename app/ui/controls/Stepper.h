// A pair of arrow buttons holding a number between a lowest and a highest value:
// the upper arrow adds the increment, the lower one takes it away, both stop at the
// ends. Every click reports, also when the value stayed at an end.
#pragma once

#include <QWidget>

class QToolButton;

namespace hl {

class Stepper : public QWidget {
    Q_OBJECT
public:
    explicit Stepper(QWidget* parent = nullptr);

    void setRange(double lowest, double highest);
    double minValue() const { return m_min; }
    double maxValue() const { return m_max; }
    void setValue(double value);
    double value() const { return m_value; }
    int intValue() const { return static_cast<int>(m_value); }

    // What one arrow click does: +1 up, -1 down.
    void click(int direction);

signals:
    // After every click.
    void stepped();

private:
    double m_min = 0;
    double m_max = 100;
    double m_value = 0;
    QToolButton* m_up;
    QToolButton* m_down;
};

} // namespace hl
