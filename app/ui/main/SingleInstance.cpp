/*
 * An advisory lock on a private file decides which process is the first, and a local socket
 * carries the wish of later starts to come to the front. The process that gets First from
 * acquire() calls listen(), which refuses to work without the lock. A process that gets
 * AlreadyRunning calls askRunningToFront() instead. Both sides derive the socket path from the
 * same name, so they meet without further arrangement.
 */
#include "ui/main/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace hl {

namespace {
// Bounds the connecting and then, afresh, the writing, so one request can take about twice this
// long.
constexpr int kConnectWaitMs = 2000;
constexpr unsigned long kRetryMs = 50;
const QByteArray kFrontRequest = QByteArrayLiteral("front\n");
} // namespace

SingleInstance::SingleInstance(std::string name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

// An empty string means that the private folder cannot be used; callers test for it before they
// touch the socket.
std::string SingleInstance::socketPath() const {
    std::error_code ec;
    const std::filesystem::path folder = PrivateTempFolder(ec);
    return ec ? std::string() : (folder / (m_name + ".socket")).string();
}

SingleInstance::Outcome SingleInstance::acquire(std::error_code& ec) {
    UniqueFd fd(OpenPrivateFile(m_name + ".lock", O_RDWR | O_CREAT, ec));
    if (!fd) {
        return Outcome::Unavailable;
    }
    // LOCK_NB makes the call return at once with EWOULDBLOCK while the lock is held, instead of
    // waiting for the holder to exit.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return Outcome::AlreadyRunning;
        }
        ec = std::error_code(errno, std::generic_category());
        return Outcome::Unavailable;
    }
    // The lock belongs to the open file, so the descriptor must outlive this call.
    m_lock = std::move(fd);
    return Outcome::First;
}

bool SingleInstance::listen(std::function<void()> activate) {
    const std::string path = socketPath();
    if (!m_lock || path.empty()) {
        return false;
    }
    m_activate = std::move(activate);
    // The lock is ours, so a socket under the name is a dead holder's.
    QLocalServer::removeServer(QString::fromStdString(path));
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, hence the loop.
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith(kFrontRequest) && m_activate) {
                    m_activate();
                }
                peer->disconnectFromServer();
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    return m_server->listen(QString::fromStdString(path));
}

bool SingleInstance::askRunningToFront() const {
    const std::string path = socketPath();
    if (path.empty()) {
        return false;
    }
    // A holder that is still starting has the lock but no socket yet: it is asked
    // again until the wait is over, as long as somebody holds the lock.
    QDeadlineTimer deadline(kConnectWaitMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(QString::fromStdString(path));
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
        // No socket, or one nobody listens on, fits a holder that is still starting; other errors
        // end the attempt.
        const bool notYet = socket.error() == QLocalSocket::ServerNotFoundError ||
                            socket.error() == QLocalSocket::ConnectionRefusedError;
        if (!notYet || deadline.hasExpired() || !isHeldElsewhere(m_name)) {
            return false;
        }
        // Puts the socket back into the unconnected state that the next connectToServer() needs.
        socket.abort();
        QThread::msleep(kRetryMs);
    }
    socket.write(kFrontRequest);
    return socket.waitForBytesWritten(kConnectWaitMs);
}

bool SingleInstance::isHeldElsewhere(const std::string& name) {
    std::error_code ec;
    UniqueFd fd(OpenPrivateFile(name + ".lock", O_RDWR | O_CREAT, ec));
    if (!fd) {
        return false;
    }
    // The lock is tried without waiting and given back if obtained. Two separate opens of a file
    // conflict even within one process, so a holder asking about its own name also gets true.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK;
    }
    ::flock(fd.get(), LOCK_UN);
    return false;
}

} // namespace hl
