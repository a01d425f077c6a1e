/*
 * Asks the login manager for a sleep lock and passes the descriptor from its answer to the caller
 * inside a Hold. A failing step logs its reason and yields an empty Hold, so held() tells the
 * outcome.
 */
#include "power/KeepAwake.h"

#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <string>
#include <syslog.h>

namespace hl {

namespace {

constexpr int kCallTimeoutMs = 2000;

void SyslogSink(std::string_view line) {
    // A string_view need not end in a zero byte, so the length goes along as the precision, which
    // must be an int.
    syslog(LOG_WARNING, "%.*s", static_cast<int>(line.size()), line.data());
}

} // namespace

KeepAwake::KeepAwake() : m_log(SyslogSink) {}

// An empty std::function would throw when called, so syslog takes its place.
KeepAwake::KeepAwake(QDBusConnection bus, LogSink log)
    : m_bus(std::move(bus)), m_log(log ? std::move(log) : LogSink(SyslogSink)) {}

KeepAwake::Hold KeepAwake::hold(std::string_view why) const {
    const QDBusConnection bus = m_bus ? *m_bus : QDBusConnection::systemBus();
    const auto fail = [this](const QString& reason) {
        m_log("Keep-awake: no sleep inhibitor lock (" + reason.toStdString() +
              "); the print goes on without it");
        return Hold();
    };
    if (!bus.isConnected()) {
        const QString error = bus.lastError().message();
        return fail(error.isEmpty() ? QStringLiteral("no system bus") : error);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("HueLedger")
         << QString::fromUtf8(why.data(), static_cast<qsizetype>(why.size()))
         << QStringLiteral("block");
    // A timeout comes back as an error message too, so the type check below covers it.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return fail(reply.errorName() + ": " + reply.errorMessage());
    }
    const QList<QVariant> arguments = reply.arguments();
    if (arguments.size() != 1 || !arguments[0].canConvert<QDBusUnixFileDescriptor>()) {
        return fail(QStringLiteral("the answer holds no file descriptor"));
    }
    QDBusUnixFileDescriptor lock = arguments[0].value<QDBusUnixFileDescriptor>();
    if (!lock.isValid()) {
        return fail(QStringLiteral("the answer holds no file descriptor"));
    }
    // The reply and its argument list share this descriptor until they are destroyed on return;
    // after that the Hold has the last copy, and releasing it closes the lock.
    return Hold(std::move(lock));
}

} // namespace hl
