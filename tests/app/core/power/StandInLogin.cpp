/*
 * Starts a dbus-daemon as a child process and serves a small login manager on it from a second
 * thread. Inhibit makes a pipe for a call, sends the write end to the caller as its lock and keeps
 * the read end, so end of file there means the lock is closed. The test's thread asks through
 * calls and released while Inhibit runs on the other thread, so a mutex guards both lists.
 */
#include "StandInLogin.h"

#include <QDBusUnixFileDescriptor>
#include <QStandardPaths>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace hl::test {

class StandInLoginObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    ~StandInLoginObject() override {
        for (int fd : m_readEnds) {
            ::close(fd);
        }
    }

    std::vector<InhibitCall> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // An index with no call yet gives -1, which released reports as not released.
    int readEnd(size_t index) const {
        std::lock_guard lock(m_mutex);
        return index < m_readEnds.size() ? m_readEnds[index] : -1;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        int ends[2];
        // A failed pipe returns before anything is recorded, so entry i of m_calls and entry i of
        // m_readEnds belong to the same call.
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return {};
        }
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(
                {what.toStdString(), who.toStdString(), why.toStdString(), mode.toStdString()});
            m_readEnds.push_back(ends[0]);
        }
        // The local write end must be closed as well: left open in this process, it would keep the
        // read end from reaching end of file.
        QDBusUnixFileDescriptor lock(ends[1]); // keeps a copy of its own
        ::close(ends[1]);
        return lock;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<InhibitCall> m_calls;
    std::vector<int> m_readEnds;
};

PrivateBus::PrivateBus() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        m_reason = "dbus-daemon is not installed";
        return;
    }
    m_installed = true;
    // With --nofork the daemon stays the child that the destructor can end, and --print-address=1
    // puts its address on the standard output read below.
    m_daemon.start(
        program, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1"),
                  QStringLiteral("--address=unix:dir=") + QString::fromStdString(m_folder.path())});
    if (!m_daemon.waitForStarted(5000)) {
        m_reason = "dbus-daemon did not start";
        return;
    }
    // Waits for a whole line. A timeout or the daemon's exit ends the loop too, and an empty
    // address then sets the reason.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
    }
    const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (address.isEmpty()) {
        m_reason = "dbus-daemon printed no address";
        return;
    }
    m_address = address;
}

PrivateBus::~PrivateBus() {
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

QDBusConnection PrivateBus::connect(const QString& name) const {
    return QDBusConnection::connectToBus(m_address, name);
}

// The object's own address goes into the connection name, because Qt hands out an existing
// connection when a name is used again.
StandInLogin::StandInLogin(const PrivateBus& bus)
    : m_object(std::make_unique<StandInLoginObject>()),
      m_name(QStringLiteral("hl-standin-login-%1").arg(reinterpret_cast<quintptr>(this))) {
    m_object->moveToThread(&m_thread);
    m_thread.start();
    QDBusConnection connection = bus.connect(m_name);
    // The service name is claimed last, so a caller that finds it also finds the object.
    m_registered = connection.isConnected() &&
                   connection.registerObject(QStringLiteral("/org/freedesktop/login1"),
                                             m_object.get(), QDBusConnection::ExportAllSlots) &&
                   connection.registerService(QStringLiteral("org.freedesktop.login1"));
}

// The connection goes first, then the thread is stopped and waited for, so that the object is
// destroyed with no thread running its slots.
StandInLogin::~StandInLogin() {
    QDBusConnection::disconnectFromBus(m_name);
    m_thread.quit();
    m_thread.wait();
}

std::vector<InhibitCall> StandInLogin::calls() const {
    return m_object->calls();
}

bool StandInLogin::released(size_t index, std::chrono::milliseconds wait) const {
    const int fd = m_object->readEnd(index);
    if (fd < 0) {
        return false;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
        return false;
    }
    char byte;
    return ::read(fd, &byte, 1) == 0; // end of file: no write end is open any more
}

} // namespace hl::test

#include "StandInLogin.moc"
