#pragma once
// A private D-Bus for tests: a message bus daemon of its own (dbus-daemon --session) with a
// stand-in login manager on it that records every Inhibit call and hands back one end of a
// pipe, so the test sees on the other end when the caller closes its lock.

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hl::test {

// The message bus daemon, ended when this goes. installed() is false when there is no
// dbus-daemon to run (a test then skips); available() is false when it did not run as well,
// and reason() says why.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool installed() const { return m_installed; }
    bool available() const { return !m_address.isEmpty(); }
    const std::string& reason() const { return m_reason; }
    const QString& address() const { return m_address; }
    // A new connection to the bus under its own name.
    QDBusConnection connect(const QString& name) const;

private:
    ScratchDir m_folder{"hl-bus"};
    QProcess m_daemon;
    bool m_installed = false;
    QString m_address;
    std::string m_reason;
};

struct InhibitCall {
    std::string what;
    std::string who;
    std::string why;
    std::string mode;
};

class StandInLoginObject;

// org.freedesktop.login1 on a PrivateBus, served on a thread of its own (the caller blocks in
// its call meanwhile).
class StandInLogin {
public:
    explicit StandInLogin(const PrivateBus& bus);
    ~StandInLogin();
    StandInLogin(const StandInLogin&) = delete;
    StandInLogin& operator=(const StandInLogin&) = delete;

    bool registered() const { return m_registered; }
    std::vector<InhibitCall> calls() const;
    // Whether the lock of call `index` has been closed by every holder (its pipe reads end of
    // file) within `wait`.
    bool released(size_t index, std::chrono::milliseconds wait = std::chrono::seconds(5)) const;

private:
    QThread m_thread;
    std::unique_ptr<StandInLoginObject> m_object;
    QString m_name;
    bool m_registered = false;
};

// A private bus with the stand-in login manager on it.
struct LoginBus {
    PrivateBus bus;
    StandInLogin login{bus};
};

} // namespace hl::test

// In a test: skips it when there is no dbus-daemon to run, fails it when the bus or the
// stand-in on it did not come up.
#define HL_REQUIRE_LOGIN_BUS(loginBus)                                                             \
    if (!(loginBus).bus.installed()) {                                                             \
        GTEST_SKIP() << (loginBus).bus.reason();                                                   \
    }                                                                                              \
    ASSERT_TRUE((loginBus).bus.available() && (loginBus).login.registered())                       \
        << (loginBus).bus.reason()
