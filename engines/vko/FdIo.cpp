/*
 * Moves bytes on a non-blocking descriptor by trying the system call first and waiting only when
 * it would block. WriteAll and ReadSome hand that wait to WaitReady and then retry, so the stall
 * budget starts afresh at each wait and limits a standstill, not the whole transfer. System errors
 * are turned into the module's result codes here.
 */
#include "FdIo.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hl::vko {

EngineCode WaitReady(int fd, short events, const WaitPolicy& wait, const Clock& clock) {
    const auto start = clock.elapsed();
    for (;;) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock.elapsed() - start).count();
        if (spent >= static_cast<int64_t>(wait.stallMs)) {
            return kVKOErrTimeout;
        }
        // The last slice is cut to what is left of the budget: with stallMs 2500 and sliceMs 1000
        // the polls last 1000, 1000 and 500 ms. A budget of 0 times out before the first poll.
        const int64_t slice = std::min<int64_t>(wait.sliceMs, wait.stallMs - spent);
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(slice));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return kVKOErrIO;
        }
        if (n > 0) {
            // A reader gets success on a hang-up, so that its next read() can still collect
            // leftover bytes and then meet the end of the stream or the error itself.
            if ((p.revents & (POLLERR | POLLHUP)) != 0 && (events & POLLOUT) != 0) {
                return kVKOErrDisconnected;
            }
            return kVKOSuccess;
        }
        if (wait.keepWaiting && !wait.keepWaiting()) {
            return kVKOErrTimeout;
        }
    }
}

EngineCode WriteAll(int fd, std::span<const uint8_t> bytes, uint32_t& written,
                    const WaitPolicy& wait, const Clock& clock, bool isSocket) {
    written = 0;
    while (written < bytes.size()) {
        const size_t left = bytes.size() - written;
        const ssize_t n = isSocket ? ::send(fd, bytes.data() + written, left, MSG_NOSIGNAL)
                                   : ::write(fd, bytes.data() + written, left);
        if (n > 0) {
            written += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (const EngineCode r = WaitReady(fd, POLLOUT, wait, clock); r != kVKOSuccess) {
                return r;
            }
            continue;
        }
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN ||
                      errno == ENODEV || errno == ESHUTDOWN)) {
            return kVKOErrDisconnected;
        }
        return kVKOErrIO;
    }
    return kVKOSuccess;
}

EngineCode ReadSome(int fd, uint8_t* buffer, uint32_t& size, const WaitPolicy& wait,
                    const Clock& clock) {
    const uint32_t capacity = size;
    size = 0;
    // No room answers like the end of the stream, success with size 0, and the descriptor is not
    // touched.
    if (capacity == 0) {
        return kVKOSuccess;
    }
    for (;;) {
        const ssize_t n = ::read(fd, buffer, capacity);
        if (n >= 0) {
            size = static_cast<uint32_t>(n);
            return kVKOSuccess;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (const EngineCode r = WaitReady(fd, POLLIN, wait, clock); r != kVKOSuccess) {
                return r;
            }
            continue;
        }
        return errno == ECONNRESET ? kVKOErrDisconnected : kVKOErrIO;
    }
}

} // namespace hl::vko
