/*
 * Carries a signal out of its handler into Qt's event loop, where ordinary code may run. The
 * handler's byte makes the other end of g_pipe readable, the notifier fires and m_ended is called.
 * A non-null m_notifier marks the instance that owns the descriptors and handlers.
 */
#include "ui/main/QuitSignals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace hl {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};
// Written by the handler, read on the main thread; -1 while no instance is installed.
int g_pipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int) {
    // write can change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> ended, QObject* parent)
    : QObject(parent), m_ended(std::move(ended)) {
    if (g_pipe[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Empties the non-blocking socket, so three signals that arrive before the loop runs give
        // one call of m_ended.
        while (::read(g_pipe[1], bytes, sizeof bytes) > 0) {
        }
        m_ended();
    });
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

QuitSignals::~QuitSignals() {
    if (!m_notifier) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Defaults return before the descriptors close, so no later signal makes the handler write to
    // a closed one.
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

} // namespace hl
