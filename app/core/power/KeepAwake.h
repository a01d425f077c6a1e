#pragma once
// Keeps the computer from going to sleep while a chart prints: a systemd-logind inhibitor lock
// ("sleep:idle", mode "block"), asked for over D-Bus with org.freedesktop.login1.Manager.Inhibit.
// The login manager answers with a file descriptor; the lock lasts until that descriptor is
// closed, so a Hold owns it and closing is releasing.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace hl {

// What the application tells the login manager while a chart prints.
inline constexpr std::string_view kPrintingChartReason = "Printing a calibration chart";

class KeepAwake {
public:
    using LogSink = std::function<void(std::string_view line)>;

    // One held lock, or nothing held. Moving hands the lock on; release() and the destructor
    // close the descriptor, which ends the lock.
    class Hold {
    public:
        Hold() = default;
        explicit Hold(QDBusUnixFileDescriptor lock) : m_lock(std::move(lock)) {}
        Hold(Hold&& other) noexcept : m_lock(std::exchange(other.m_lock, {})) {}
        Hold& operator=(Hold&& other) noexcept {
            m_lock = std::exchange(other.m_lock, {});
            return *this;
        }
        ~Hold() = default; // the descriptor's last copy closes it

        bool held() const { return m_lock.isValid(); }
        void release() { m_lock = QDBusUnixFileDescriptor(); }

    private:
        QDBusUnixFileDescriptor m_lock;
    };

    // The system bus (connected on the first hold) and syslog.
    KeepAwake();
    // Another bus (a test's own) and another log.
    KeepAwake(QDBusConnection bus, LogSink log);

    // Asks for the lock, telling the login manager `why`, with "HueLedger" as who asks. Answers
    // an empty Hold when the bus cannot be reached, the login manager is not there, refuses or
    // does not answer within two seconds; then one line goes to the log saying so and that the
    // print goes on without it. Never throws; blocks the calling thread for the call only.
    Hold hold(std::string_view why) const;

private:
    std::optional<QDBusConnection> m_bus;
    LogSink m_log;
};

} // namespace hl
