/*
 * Uses Qt's application object and event queue to tell the main thread apart, to run work on it
 * and to keep it responsive while it waits.
 */
#include "instruments/plugin/MainThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace hl::instr {

bool OnMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

Scheduler QtScheduler() {
    return [](std::chrono::milliseconds delay, std::function<void()> fn) {
        QTimer::singleShot(delay, std::move(fn));
    };
}

void PostToMainThread(std::function<void()> fn) {
    // On the main thread fn finishes before this returns, so the caller must not hold a lock that
    // fn takes.
    if (OnMainThread()) {
        fn();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return; // no event loop: nothing can run it
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool WaitServingEvents(Clock& clock, const std::function<bool()>& done,
                       std::chrono::milliseconds limit) {
    return WaitUntil(
        clock,
        [&] {
            // Events are served before done() is asked, so a result delivered in this round counts
            // at once.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return done();
        },
        limit, {}, std::chrono::milliseconds(5));
}

} // namespace hl::instr
