/*
 * Serves the date and time entries with a one-pass format reader and a focus recorder that keep no
 * state of their own.
 */
#include "ui/controls/LocaleFormat.h"

#include "ui/controls/MaxTextField.h"

namespace hl {

void ForEachFormatRun(const QString& format, const std::function<void(QChar, qsizetype)>& run,
                      const std::function<void(const QString&)>& literal) {
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        // "d 'de' MMMM" yields run d 1, literals " ", "de" and " ", then run M 4. An unclosed
        // quote reaches to the end.
        if (c == u'\'') { // quoted literal text
            qsizetype end = format.indexOf(u'\'', i + 1);
            if (end < 0) {
                end = format.size();
            }
            literal(format.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        qsizetype n = 1;
        while (i + n < format.size() && format[i + n] == c) {
            ++n;
        }
        if (c.isLetter()) {
            run(c, n);
        } else {
            literal(format.mid(i, n));
        }
        i += n;
    }
}

void TrackFocus(QObject* watched, QEvent* event, std::span<MaxTextField* const> fields,
                MaxTextField*& focus) {
    // Losing the focus clears nothing, so the last field entered stays noted.
    if (event->type() != QEvent::FocusIn) {
        return;
    }
    for (MaxTextField* f : fields) {
        if (f == watched) {
            focus = f;
        }
    }
}

} // namespace hl
