// One running application per user: a lock file in the private temporary folder,
// and a local socket beside it through which a second start asks the running one
// to come to the front.
//
// The lock is an advisory lock on the open file, so it goes with the process, also
// when the process dies; a socket left by a dead process is replaced by the next
// holder of the lock.
#pragma once

#include "foundation/SafeFiles.h"

#include <QObject>
#include <functional>
#include <string>
#include <system_error>

class QLocalServer;

namespace hl {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome { First, AlreadyRunning, Unavailable };

    // `name` names the lock ("<name>.lock") and the socket ("<name>.socket").
    explicit SingleInstance(std::string name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock: First (held from now on), AlreadyRunning (another process holds
    // it), Unavailable (the private folder or the lock file cannot be used; ec says why).
    Outcome acquire(std::error_code& ec);

    // After First: listens for later starts and calls `activate` for each.
    bool listen(std::function<void()> activate);

    // After AlreadyRunning: asks the running process to come to the front, waiting up
    // to two seconds for one that is still starting to listen; true when it took the
    // request, false when it does not answer.
    bool askRunningToFront() const;

    // True when another process holds the lock of that name (another edition running).
    static bool isHeldElsewhere(const std::string& name);

private:
    std::string socketPath() const;

    std::string m_name;
    UniqueFd m_lock;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_activate;
};

} // namespace hl
