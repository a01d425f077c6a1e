// A date entered in three number fields ordered as a short date format (the
// locale's, or one set in its place) orders year, month and day, with the
// format's separators between them and a stepper that moves the field that has
// the focus.
//
// The date in force changes only to a date that exists and lies within the
// allowed range (at the earliest 1 January 1970 00:00 UTC unless set otherwise);
// anything else typed is set back. A year is taken once it has four digits: a
// shorter one is set back two seconds after the last keystroke or when the field
// is left. Stepping or typing a month keeps the day within the month (31 January
// stepped to February gives its last day).
//
// Main thread only.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QWidget>
#include <optional>

class QLabel;
class QTimer;

namespace hl {

class MaxTextField;
class Stepper;

// The short date format of a locale in the strftime form the layout reads ("%Y" or
// "%y" year, "%m" month, "%d" or "%e" day; names and weekdays left out).
QString ShortDateFormat(const QLocale& locale);

class DateEditView : public QWidget {
    Q_OBJECT
public:
    enum DateMode { YearMonthDay = 1, MonthDayYear = 2, DayMonthYear = 3 };

    explicit DateEditView(QWidget* parent = nullptr);

    // The locale whose short date format lays the fields out (the system's by default).
    void setDateLocale(const QLocale& locale) {
        m_locale = locale;
        m_format.clear();
    }
    // The date format, in ShortDateFormat's form, that lays the fields out in place of the
    // locale's: the one the screens write dates in.
    void setDateFormat(const QString& format) { m_format = format; }

    QDateTime getDate() const { return m_date; }
    int getYear() const;
    int getMonth() const;
    int getDay() const;
    // With `update`, lays the fields out again and shows the date.
    void setDate(const QDateTime& date, bool update);
    void setMaxDate(std::optional<QDateTime> date) { m_maxDate = std::move(date); }
    void setMinDate(std::optional<QDateTime> date) { m_minDate = std::move(date); }

    int dateMode() const { return m_dateMode; }
    // Left to right: field 0, separator 0, field 1, separator 1, field 2.
    MaxTextField* field(int index) const { return m_fields[index]; }
    QString separator(int index) const;
    MaxTextField* yearField() const { return m_fields[m_year]; }
    MaxTextField* monthField() const { return m_fields[m_month]; }
    MaxTextField* dayField() const { return m_fields[m_day]; }
    Stepper* stepper() const { return m_stepper; }

    // A stepper click on the field that has the focus.
    void aStepper();
    // The field's text changed.
    void updateDate(MaxTextField* field);

    static int getLastDay(int year, int month);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void outletSetup();
    void setOutletDate();
    void lowerDayToMonth();
    void checkYear();
    void yearCommitted();

    QLocale m_locale;
    QString m_format; // empty: the locale's
    MaxTextField* m_fields[3];
    QLabel* m_delimiters[2];
    Stepper* m_stepper;
    QTimer* m_checkYear;
    MaxTextField* m_focus = nullptr;
    int m_year = 0;
    int m_month = 1;
    int m_day = 2;
    QDateTime m_date;
    std::optional<QDateTime> m_maxDate;
    std::optional<QDateTime> m_minDate;
    int m_dateMode = YearMonthDay;
};

} // namespace hl
