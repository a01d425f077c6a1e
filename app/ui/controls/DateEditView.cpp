/*
 * Turns three number fields into one checked date. The fields are interchangeable boxes:
 * outletSetup reads the format and sets m_year, m_month and m_day, the indices that say which box
 * holds which part. Typing reaches updateDate through each field's delegate, a stepper click
 * through aStepper; either way the typed day is stored in m_date or the fields are rewritten from
 * it. The constructor leaves the fields empty and without their digit rules, so setDate with
 * `update` has to run before the view is used.
 */
#include "ui/controls/DateEditView.h"

#include "ui/controls/LocaleFormat.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/Stepper.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeZone>
#include <QTimer>

namespace hl {

namespace {
constexpr int kWideField = 40;   // four digits
constexpr int kNarrowField = 24; // two digits
constexpr int kFirstYear = 1970;
} // namespace

// Translates run by run: "M/d/yy" becomes "%m/%e/%y" and "dd.MM.yyyy" becomes "%d.%m.%Y". A run of
// three or more d is a weekday and adds nothing, though the literal text around it stays.
QString ShortDateFormat(const QLocale& locale) {
    QString out;
    ForEachFormatRun(
        locale.dateFormat(QLocale::ShortFormat),
        [&](QChar c, qsizetype n) {
            if (c == u'y') {
                out += n >= 4 ? QStringLiteral("%Y") : QStringLiteral("%y");
            } else if (c == u'M') {
                out += n <= 2 ? QStringLiteral("%m") : QStringLiteral("%b");
            } else if (c == u'd' && n <= 2) {
                out += n == 2 ? QStringLiteral("%d") : QStringLiteral("%e");
            } else if (c != u'd') {
                out += QString(n, c);
            }
        },
        [&](const QString& text) { out += text; });
    return out;
}

DateEditView::DateEditView(QWidget* parent)
    : QWidget(parent), m_date(QDateTime::currentDateTime()),
      m_minDate(QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc())) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < 3; ++i) {
        m_fields[i] = new MaxTextField(this);
        m_fields[i]->setFixedWidth(i == 0 ? kWideField : kNarrowField);
        m_fields[i]->setAlignment(Qt::AlignCenter);
        m_fields[i]->installEventFilter(this);
        MaxTextField* f = m_fields[i];
        f->setUpdateTextDelegate([this](MaxTextField* field, const QString&) {
            // The delegate runs in the middle of the field's own text handling, so the check waits
            // for the event loop; it may rewrite the very field being edited. The empty result
            // tells the field to keep its text.
            QTimer::singleShot(1, this, [this, field] { updateDate(field); });
            return std::optional<QString>();
        });
        connect(f, &QLineEdit::editingFinished, this, [this, f] {
            if (f == yearField()) {
                yearCommitted();
            }
        });
        layout->addWidget(f);
        if (i < 2) {
            m_delimiters[i] = new QLabel(QStringLiteral("/"), this);
            layout->addWidget(m_delimiters[i]);
        }
    }
    m_stepper = new Stepper(this);
    // The value is a direction, not a count: aStepper reads it and puts it back to 0 for the next
    // click.
    m_stepper->setRange(-1, 1);
    layout->addSpacing(4);
    layout->addWidget(m_stepper);
    layout->addStretch(1);
    connect(m_stepper, &Stepper::stepped, this, [this] { aStepper(); });
    m_checkYear = new QTimer(this);
    m_checkYear->setSingleShot(true);
    m_checkYear->setInterval(2000);
    connect(m_checkYear, &QTimer::timeout, this, [this] { checkYear(); });
}

QString DateEditView::separator(int index) const {
    return m_delimiters[index]->text();
}

int DateEditView::getYear() const {
    return yearField()->text().toInt();
}
int DateEditView::getMonth() const {
    return monthField()->text().toInt();
}
int DateEditView::getDay() const {
    return dayField()->text().toInt();
}

// The bounds are applied in updateDate, not here. The layout comes before the text, because
// setOutletDate finds its fields through the indices that outletSetup assigns.
void DateEditView::setDate(const QDateTime& date, bool update) {
    m_date = date;
    if (update) {
        outletSetup();
        setOutletDate();
        this->update();
    }
}

// Tries days downwards from 31 until one exists: for February 2024, 31 and 30 fail and 29 is
// returned. A month outside 1 to 12 has no valid day and gives 0.
int DateEditView::getLastDay(int year, int month) {
    for (int day = 31; day > 0; --day) {
        if (QDate::isValid(year, month, day)) {
            return day;
        }
    }
    return 0;
}

// Derives the order from where the year and the day stand; the month takes the place left over. In
// "%m/%e/%y" the year is at 6 of 8 characters and the day at 3, so the order is month, day, year;
// in "%d.%m.%Y" the day is at 0 and comes first. A format that fits no case keeps the order in
// force, with "/" between the fields.
void DateEditView::outletSetup() {
    const QString format = m_format.isEmpty() ? ShortDateFormat(m_locale) : m_format;
    const QString yearSpec = format.contains(u"%Y") ? QStringLiteral("%Y") : QStringLiteral("%y");
    const QString daySpec = format.contains(u"%d") ? QStringLiteral("%d") : QStringLiteral("%e");
    const qsizetype yearAt = format.indexOf(yearSpec);
    const qsizetype dayAt = format.indexOf(daySpec);
    auto charAt = [&](qsizetype i) -> QString {
        return i >= 0 && i < format.size() ? QString(format[i]) : QStringLiteral("/");
    };
    QString first = QStringLiteral("/");
    QString second = QStringLiteral("/");
    if (yearAt >= 0 && yearAt + 2 == format.size() && dayAt != 0) {
        m_dateMode = MonthDayYear;
        second = charAt(yearAt - 1);
        first = dayAt > 0 ? charAt(dayAt - 1) : QStringLiteral("/");
    } else if (yearAt >= 0 && yearAt + 2 == format.size()) {
        m_dateMode = DayMonthYear;
        second = charAt(yearAt - 1);
        first = charAt(dayAt + 2);
    } else if (yearAt == 0) {
        m_dateMode = YearMonthDay;
        first = charAt(2);
        if (dayAt > 0) {
            qsizetype before = dayAt - 1;
            // A blank before the day is passed over to reach the mark: in "%y. %m. %e." the day is
            // at 8, 7 is a blank, and the separator is the "." at 6.
            if (format[before] == u' ' && before > 0) {
                --before;
            }
            second = charAt(before);
        }
    }
    m_delimiters[0]->setText(first);
    m_delimiters[1]->setText(second);
    switch (m_dateMode) {
    case MonthDayYear:
        m_month = 0, m_day = 1, m_year = 2;
        break;
    case DayMonthYear:
        m_day = 0, m_month = 1, m_year = 2;
        break;
    default:
        m_year = 0, m_month = 1, m_day = 2;
        break;
    }
    // Widths and limits are set on each layout, since a box that held the year may now hold a
    // month.
    for (int i = 0; i < 3; ++i) {
        MaxTextField* f = m_fields[i];
        const bool year = i == m_year;
        f->setFixedWidth(year ? kWideField : kNarrowField);
        f->setNumOnly(true);
        f->setMaxLen(year ? 4 : 2);
        f->setFirstSelect(true);
    }
}

// Writes the local calendar day without leading zeros. QLineEdit::setText does not emit
// textEdited, so this does not set off another updateDate.
void DateEditView::setOutletDate() {
    const QDate d = m_date.toLocalTime().date();
    yearField()->setText(QString::number(d.year()));
    monthField()->setText(QString::number(d.month()));
    dayField()->setText(QString::number(d.day()));
}

void DateEditView::lowerDayToMonth() {
    const int month = getMonth();
    // Without this check a month such as 13 would have a last day of 0, and the day would be
    // overwritten with 0.
    if (month < 1 || month > 12) {
        return;
    }
    const int last = getLastDay(getYear(), month);
    if (getDay() > last) {
        dayField()->setText(QString::number(last));
    }
}

// A null field means the whole date is to be judged at once, as after a step; a year or month
// field first gets its own treatment.
void DateEditView::updateDate(MaxTextField* field) {
    if (field && field == yearField()) {
        m_checkYear->stop();
        if (yearField()->text().size() != 4) {
            // Restarts the two seconds at each keystroke; until the fourth digit m_date stays as
            // it was.
            m_checkYear->start();
            return;
        }
        if (getYear() >= kFirstYear) {
            lowerDayToMonth();
        }
    } else if (field && field == monthField() && getMonth() >= 1 && getMonth() <= 12) {
        lowerDayToMonth();
    }
    const int y = getYear();
    const int m = getMonth();
    const int d = getDay();
    const QDate day(y, m, d);
    // The typed day stands for its local midnight, so a maximum of 5 March 15:00 still admits 5
    // March.
    const QDateTime date(day, QTime(0, 0));
    // QDate accepts a year such as 24, so the four digits are asked for separately.
    const bool exists = QDate::isValid(y, m, d) && yearField()->text().size() == 4;
    const bool inRange =
        exists && (!m_maxDate || date <= *m_maxDate) && (!m_minDate || date >= *m_minDate);
    if (inRange) {
        m_date = date;
    } else {
        setOutletDate();
    }
}

void DateEditView::checkYear() {
    if (yearField()->text().size() != 4) {
        setOutletDate();
        yearField()->selectAll();
    }
}

// Runs on Return or when the year field loses the focus. The focus is taken back a moment later,
// once the change of focus under way has finished.
void DateEditView::yearCommitted() {
    if (yearField()->text().size() != 4) {
        setOutletDate();
        QTimer::singleShot(1, this, [this] {
            yearField()->setFocus();
            yearField()->selectAll();
        });
    }
}

void DateEditView::aStepper() {
    const int step = m_stepper->intValue();
    m_stepper->setValue(0);
    // m_focus is the date field that last gained the focus, so it survives a click elsewhere.
    // While it is still null, the day is stepped.
    if (m_focus == yearField()) {
        yearField()->setText(QString::number(getYear() + step));
        if (getYear() >= kFirstYear) {
            lowerDayToMonth();
        }
    } else if (m_focus == monthField()) {
        int month = getMonth() + step;
        // Wraps within the year, which stays as it is: 12 + 1 = 13 becomes 1, and 1 - 1 = 0
        // becomes 12.
        month = month == 0 ? 12 : month == 13 ? 1 : month;
        monthField()->setText(QString::number(month));
        lowerDayToMonth();
    } else {
        const int last = getLastDay(getYear(), getMonth());
        int day = getDay() + step;
        // Wraps within the month: in April, 30 + 1 = 31 exceeds 30 and becomes 1, and 1 - 1 = 0
        // becomes 30.
        day = day == 0 ? last : day > last ? 1 : day;
        dayField()->setText(QString::number(day));
    }
    updateDate(nullptr);
}

bool DateEditView::eventFilter(QObject* watched, QEvent* event) {
    TrackFocus(watched, event, m_fields, m_focus);
    return QWidget::eventFilter(watched, event);
}

} // namespace hl
