// A time of day entered in number fields laid out as a time format (the locale's,
// or one set in its place) lays out hour, minute, second and the AM/PM designator,
// with a stepper that moves the field that has the focus.
//
// Modes: 1 12-hour with the designator after the time, 2 12-hour with it before,
// 3 24-hour (no designator field). In the 12-hour modes a typed hour counts in the
// half of the day shown: 12 typed in the morning is 0:00, in the afternoon 12:00.
// Values out of range are set back to the time in force; a designator is taken
// once it has two letters, or two seconds after the last keystroke.
//
// Main thread only.
#pragma once

#include <QLocale>
#include <QWidget>

class QLabel;
class QTimer;

namespace hl {

class MaxTextField;
class Stepper;

// The time format of a locale in the strftime form the layout reads ("%I", "%1I"
// 12-hour hour, "%H", "%1H" 24-hour hour, "%M" minute, "%S" second, "%p" designator).
QString TimeFormat(const QLocale& locale);

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const TimeOfDay&) const = default;
};

class TimeEditView : public QWidget {
    Q_OBJECT
public:
    enum TimeMode { AmPmAfter = 1, AmPmBefore = 2, Hours24 = 3 };

    explicit TimeEditView(QWidget* parent = nullptr);

    // The locale whose time format and designators lay the fields out (the system's by
    // default).
    void setTimeLocale(const QLocale& locale) {
        m_locale = locale;
        m_format.clear();
    }
    // The time format, in TimeFormat's form, and the designators before and after noon that
    // lay the fields out in place of the locale's: the ones the screens write times in.
    void setTimeFormat(const QString& format, const QString& am, const QString& pm) {
        m_format = format;
        m_formatAM = am;
        m_formatPM = pm;
    }

    TimeOfDay getTime() const { return m_time; }
    int getHour() const { return m_time.hour; }
    int getMinute() const { return m_time.minute; }
    int getSecond() const { return m_time.second; }
    // With `update`, lays the fields out again and shows the time.
    void setTime(int hour, int minute, int second, bool update);

    int timeMode() const { return m_timeMode; }
    QString hourFormat() const { return m_hourFormat; }
    QString separator() const { return m_separator; }
    MaxTextField* field(int index) const { return m_fields[index]; }
    MaxTextField* hourField() const { return m_fields[m_hour]; }
    MaxTextField* minuteField() const { return m_fields[m_minute]; }
    MaxTextField* secondField() const { return m_fields[m_second]; }
    MaxTextField* amPmField() const { return m_fields[m_amPm]; }
    QString delimiter(int index) const;
    Stepper* stepper() const { return m_stepper; }

    void aStepper();
    void updateTime(MaxTextField* field);
    // The action of a field (Return or leaving it).
    void checkAction(MaxTextField* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void outletSetup();
    void setOutletTime();
    // "AM"/"PM" or the locale's designators; 0 morning, 1 afternoon, -1 neither.
    int halfOfDay(const QString& text, bool singleLetter) const;
    void setHalf(int half);
    void checkAMPM(bool select);

    QLocale m_locale;
    QString m_format; // empty: the locale's, with its designators
    QString m_formatAM;
    QString m_formatPM;
    MaxTextField* m_fields[4];
    QLabel* m_delimiters[3];
    Stepper* m_stepper;
    QTimer* m_checkAmPm;
    MaxTextField* m_focus = nullptr;
    int m_hour = 0;
    int m_minute = 1;
    int m_second = 2;
    int m_amPm = 3;
    TimeOfDay m_time;
    int m_timeMode = AmPmAfter;
    QString m_localizeAM = QStringLiteral("AM");
    QString m_localizePM = QStringLiteral("PM");
    QString m_hourFormat = QStringLiteral("%I");
    QString m_separator = QStringLiteral(":");
};

} // namespace hl
