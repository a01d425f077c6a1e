// The end of a session from outside: SIGTERM (logout, shutdown), SIGHUP (the terminal
// closed) and SIGINT (Ctrl+C) are turned into one call on the main thread, through a
// socket pair that the handler writes one byte to (the only thing it does), so that the
// application saves what it keeps and quits through its event loop instead of dying.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace hl {

class QuitSignals final : public QObject {
public:
    // `ended` runs on this object's thread each time one of the signals arrives. One
    // instance at a time; the signals' default actions come back when it is destroyed.
    explicit QuitSignals(std::function<void()> ended, QObject* parent = nullptr);
    ~QuitSignals() override;

    // False when the socket pair could not be made (the signals then keep their defaults).
    bool installed() const { return m_notifier != nullptr; }

private:
    std::function<void()> m_ended;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace hl
