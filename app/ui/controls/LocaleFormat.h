// What the date and time entries share: reading a Qt locale format run by run, and
// noting which of their fields has the focus.
#pragma once

#include <QEvent>
#include <QString>
#include <functional>
#include <span>

namespace hl {

class MaxTextField;

// Calls `run` for each run of one repeated pattern letter of a Qt date or time format
// (the letter and its count) and `literal` for the text between them, quoted text
// included without its quotes.
void ForEachFormatRun(const QString& format, const std::function<void(QChar, qsizetype)>& run,
                      const std::function<void(const QString&)>& literal);

// Notes in `focus` the field of `fields` that a focus-in event is for.
void TrackFocus(QObject* watched, QEvent* event, std::span<MaxTextField* const> fields,
                MaxTextField*& focus);

} // namespace hl
