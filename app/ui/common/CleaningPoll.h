// The status poll of a cleaning run that the main controller started (automatic
// nozzle check or head cleaning, also after a black-ink change): every 2 seconds
// it flips the progress picture, turns the progress sheet's Cancel into one cancel
// call to the engine, and reads the run's status until it ends. At the end the
// progress sheet closes and the end is reported; a finished run stamps the
// printer's date ("AutoCleanDay" / "HeadCleanDay") in operation modes 0, 5 and 6
// and then calls the screen's continuation.
//
// Main thread only (timer handler).
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

namespace hl {

class MainController;

enum class CleaningKind { Auto, Head };

class CleaningPoll : public QObject {
public:
    // `printer` answers the screen's selected printer at each tick.
    CleaningPoll(MainController& main, std::function<std::string()> printer,
                 QObject* parent = nullptr);

    // Starts polling a run the main controller has started. `finished` runs after a
    // run that ended finished (905 / 912) without a cancel.
    void start(CleaningKind kind, std::function<void()> finished = {});
    void stop();
    bool running() const { return m_timer.isActive(); }
    CleaningKind kind() const { return m_kind; }
    // One poll, as the timer runs it.
    void tick();
    // The interval (2 s); tests shorten it.
    void setInterval(int milliseconds) { m_timer.setInterval(milliseconds); }

private:
    void autoTick();
    void headTick();
    // Stops the timer and closes the progress sheet.
    void end();
    void stamp();

    MainController& m_main;
    std::function<std::string()> m_printer;
    std::function<void()> m_finished;
    QTimer m_timer;
    CleaningKind m_kind = CleaningKind::Auto;
    std::uint16_t m_flip = 0;
    std::uint16_t m_cancelSent = 0;
    std::uint16_t m_endProc = 0;
};

} // namespace hl
