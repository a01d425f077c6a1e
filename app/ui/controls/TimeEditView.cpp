/*
 * Edits a time held in m_time as a 24-hour value; the four fields are views of it. outletSetup
 * reads the format and gives each field its role through the m_hour, m_minute, m_second and m_amPm
 * indexes, and setOutletTime writes the time by those roles, so the layout has to come first. A
 * keystroke reaches updateTime through a short timer, leaving a field reaches checkAction, and an
 * arrow click acts on the field in m_focus. Input that is not accepted is undone by writing m_time
 * back.
 */
#include "ui/controls/TimeEditView.h"

#include "ui/controls/LocaleFormat.h"
#include "ui/controls/MaxTextField.h"
#include "ui/controls/Stepper.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace hl {

namespace {
constexpr int kNumberField = 24;
constexpr int kAmPmField = 36;
} // namespace

// Translates Qt's format letters run by run: "h:mm AP" becomes "%1I:%M %p" and "HH:mm" becomes
// "%H:%M". A lower-case h is a 12-hour hour only when the format has a designator, so that is
// looked up before the runs are read.
QString TimeFormat(const QLocale& locale) {
    const QString qt = locale.timeFormat(QLocale::ShortFormat);
    const bool twelve = qt.contains(u'a', Qt::CaseInsensitive);
    QString out;
    bool designator = false; // "AP" is one designator, not two
    ForEachFormatRun(
        qt,
        [&](QChar c, qsizetype n) {
            const bool wasDesignator = designator;
            designator = false;
            if (c == u'h' || c == u'H') {
                const bool hour12 = c == u'h' && twelve;
                out += hour12 ? (n >= 2 ? QStringLiteral("%I") : QStringLiteral("%1I"))
                              : (n >= 2 ? QStringLiteral("%H") : QStringLiteral("%1H"));
            } else if (c == u'm') {
                out += QStringLiteral("%M");
            } else if (c == u's') {
                out += QStringLiteral("%S");
            } else if (c == u'a' || c == u'A') {
                out += QStringLiteral("%p");
                designator = true;
            } else if ((c == u'p' || c == u'P') && wasDesignator) {
                // the second letter of "AP"
            } else if (c != u't' && c != u'z') {
                out += QString(n, c);
            }
        },
        [&](const QString& text) {
            designator = false;
            out += text;
        });
    // A dropped time zone letter can leave a blank at the end, and outletSetup takes the
    // designator as following the time only when %p comes very last.
    return out.trimmed();
}

TimeEditView::TimeEditView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            m_delimiters[i - 1] = new QLabel(QStringLiteral(":"), this);
            layout->addWidget(m_delimiters[i - 1]);
        }
        MaxTextField* f = m_fields[i] = new MaxTextField(this);
        f->setFixedWidth(kNumberField);
        f->setAlignment(Qt::AlignCenter);
        f->installEventFilter(this);
        f->setUpdateTextDelegate([this](MaxTextField* field, const QString&) {
            QTimer::singleShot(1, this, [this, field] { updateTime(field); });
            return std::optional<QString>();
        });
        connect(f, &QLineEdit::editingFinished, this, [this, f] { checkAction(f); });
        layout->addWidget(f);
    }
    m_stepper = new Stepper(this);
    // Used for direction only: from 0 a click gives 1 or -1.
    m_stepper->setRange(-1, 1);
    layout->addSpacing(5);
    layout->addWidget(m_stepper);
    layout->addStretch(1);
    connect(m_stepper, &Stepper::stepped, this, [this] { aStepper(); });
    m_checkAmPm = new QTimer(this);
    m_checkAmPm->setSingleShot(true);
    m_checkAmPm->setInterval(2000);
    connect(m_checkAmPm, &QTimer::timeout, this, [this] { checkAMPM(true); });
}

QString TimeEditView::delimiter(int index) const {
    return m_delimiters[index]->text();
}

// Takes the numbers unchecked, so they have to be a valid 24-hour time. Without update only m_time
// changes; a new locale or format also waits for a call with update.
void TimeEditView::setTime(int hour, int minute, int second, bool update) {
    m_time = {hour, minute, second};
    if (update) {
        outletSetup();
        setOutletTime();
        this->update();
    }
}

void TimeEditView::outletSetup() {
    const bool ownFormat = !m_format.isEmpty();
    const QString format = ownFormat ? m_format : TimeFormat(m_locale);
    const qsizetype p = format.indexOf(u"%p");
    const qsizetype minuteAt = format.indexOf(u"%M");
    const bool twelveSpec = format.contains(u"%i") || format.contains(u"%1i") ||
                            format.contains(u"%I") || format.contains(u"%1I");
    // "%1I:%M %p" has p at 7 and a size of 9, so the designator follows the time; "%p %1I:%M" has
    // it at 0, so it leads. A 12-hour hour without %p still gets a designator field, as the halves
    // of the day would look the same otherwise.
    if (p >= 0 && p + 2 == format.size()) {
        m_timeMode = AmPmAfter;
    } else if (p == 0 || (p >= 0 && minuteAt >= 0 && p < minuteAt)) {
        m_timeMode = AmPmBefore;
    } else if (p < 0 && twelveSpec) {
        m_timeMode = AmPmAfter;
    } else {
        m_timeMode = Hours24;
    }
    // The character right before the minutes, "." in "%H.%M", serves both gaps between the
    // numbers.
    m_separator = minuteAt > 0 ? QString(format[minuteAt - 1]) : QStringLiteral(":");
    m_hourFormat = QStringLiteral("%I");
    for (const char* spec : {"%I", "%1I", "%i", "%1i"}) {
        if (format.contains(QLatin1String(spec))) {
            m_hourFormat = QLatin1String(spec);
        }
    }
    const QString am = ownFormat ? m_formatAM : m_locale.amText();
    const QString pm = ownFormat ? m_formatPM : m_locale.pmText();
    // Replaced only as a pair; with either one empty the previous two stay.
    if (!am.isEmpty() && !pm.isEmpty()) {
        m_localizeAM = am;
        m_localizePM = pm;
    }
    if (m_timeMode == AmPmBefore) {
        m_amPm = 0, m_hour = 1, m_minute = 2, m_second = 3;
        m_delimiters[0]->setText(QString());
        m_delimiters[1]->setText(m_separator);
        m_delimiters[2]->setText(m_separator);
    } else {
        m_hour = 0, m_minute = 1, m_second = 2, m_amPm = 3;
        m_delimiters[0]->setText(m_separator);
        m_delimiters[1]->setText(m_separator);
        m_delimiters[2]->setText(QString());
    }
    // A field can change its role with the format, so the rules are set anew for all four.
    for (int i = 0; i < 4; ++i) {
        MaxTextField* f = m_fields[i];
        const bool amPm = i == m_amPm;
        f->setNumOnly(!amPm);
        f->setMaxLen(amPm ? 10 : 2);
        f->setFirstSelect(true);
        f->setFixedWidth(amPm ? kAmPmField : kNumberField);
    }
    const bool hasAmPm = m_timeMode != Hours24;
    amPmField()->setEnabled(hasAmPm);
    amPmField()->setVisible(hasAmPm);
}

void TimeEditView::setOutletTime() {
    if (m_timeMode == Hours24) {
        hourField()->setText(QString::asprintf("%02d", m_time.hour));
        amPmField()->clear();
    } else {
        const int h12 = m_time.hour % 12;
        QString hour;
        if (m_hourFormat == u"%I") {
            hour = QString::asprintf("%02d", h12 == 0 ? 12 : h12);
        } else if (m_hourFormat == u"%1I") {
            hour = QString::number(h12 == 0 ? 12 : h12);
        } else if (m_hourFormat == u"%i") {
            hour = QString::asprintf("%02d", h12);
        } else {
            hour = QString::number(h12);
        }
        hourField()->setText(hour);
        amPmField()->setText(m_time.hour < 12 ? m_localizeAM : m_localizePM);
    }
    minuteField()->setText(QString::asprintf("%02d", m_time.minute));
    secondField()->setText(QString::asprintf("%02d", m_time.second));
}

int TimeEditView::halfOfDay(const QString& text, bool singleLetter) const {
    const QString t = text.toUpper();
    if (t == u"AM" || t == m_localizeAM.toUpper() || (singleLetter && t == u"A")) {
        return 0;
    }
    if (t == u"PM" || t == m_localizePM.toUpper() || (singleLetter && t == u"P")) {
        return 1;
    }
    return -1;
}

// Moves the hour only if it lies in the other half: 9 with half 1 becomes 21, while 21 stays. A
// half of -1 changes nothing.
void TimeEditView::setHalf(int half) {
    if (half == 0 && m_time.hour >= 12) {
        m_time.hour -= 12;
    } else if (half == 1 && m_time.hour <= 11) {
        m_time.hour += 12;
    }
}

// An accepted number goes into m_time without touching the text, or the 1 of a 12 would turn into
// 01 while typing. A number that is missing or out of range falls through to setOutletTime, which
// shows the time in force again.
void TimeEditView::updateTime(MaxTextField* field) {
    const QString text = field->text();
    bool ok = false;
    const int value = text.toInt(&ok);
    if (field == amPmField()) {
        m_checkAmPm->stop();
        if (text.size() != 2) {
            m_checkAmPm->start();
            return;
        }
        setHalf(halfOfDay(text, false));
        setOutletTime();
        return;
    }
    if (field == hourField()) {
        if (m_timeMode == Hours24) {
            if (ok && value >= 0 && value <= 23) {
                m_time.hour = value;
                return;
            }
        } else {
            const bool zeroBased = m_hourFormat == u"%i" || m_hourFormat == u"%1i";
            if (ok && value >= 0 && value <= (zeroBased ? 11 : 12)) {
                // The half comes from the current hour: at 15:00 a typed 4 gives 4 % 12 + 12 = 16,
                // and a 12 gives 0 + 12 = 12.
                m_time.hour = value % 12 + (m_time.hour >= 12 ? 12 : 0);
                return;
            }
        }
    } else if (field == minuteField() || field == secondField()) {
        if (ok && value >= 0 && value <= 59) {
            (field == minuteField() ? m_time.minute : m_time.second) = value;
            return;
        }
    }
    setOutletTime();
}

// Takes a lone A or P as well. A recognized text is left as typed, so checkAction writes the
// fields afterwards; an unknown one is replaced and, when the timer called, selected for retyping.
void TimeEditView::checkAMPM(bool select) {
    const int half = halfOfDay(amPmField()->text(), true);
    if (half >= 0) {
        setHalf(half);
        return;
    }
    setOutletTime();
    if (select) {
        amPmField()->selectAll();
    }
}

void TimeEditView::checkAction(MaxTextField* field) {
    if (field == hourField()) {
        setOutletTime();
    } else if (field == minuteField() || field == secondField()) {
        if (field->text().size() != 2) {
            setOutletTime();
        }
    } else if (field == amPmField()) {
        checkAMPM(false);
        setOutletTime();
    }
}

// Each number wraps without carrying into the next: 59 seconds up gives (59 + 1 + 60) % 60 = 0,
// and hour 0 down gives 23. On the designator both arrows switch the half. With no field in
// m_focus the seconds move.
void TimeEditView::aStepper() {
    const int step = m_stepper->intValue();
    if (m_focus == amPmField()) {
        m_time.hour = (m_time.hour + 12) % 24;
    } else if (m_focus == hourField()) {
        m_time.hour = (m_time.hour + step + 24) % 24;
    } else {
        int& v = m_focus == minuteField() ? m_time.minute : m_time.second;
        v = (v + step + 60) % 60;
    }
    // Without this a down click after an up click would bring the stepper from 1 to 0 and move
    // nothing.
    m_stepper->setValue(0);
    setOutletTime();
}

bool TimeEditView::eventFilter(QObject* watched, QEvent* event) {
    TrackFocus(watched, event, m_fields, m_focus);
    return QWidget::eventFilter(watched, event);
}

} // namespace hl
