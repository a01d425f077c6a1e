// The running application's socket takes requests from any process of the user: a later start
// asks it to come to the front with "front\n". Each input is sent as one request to a listening
// instance (lock and socket in a private scratch folder); only a request that begins with
// "front\n" may bring it to the front, once per connection, and the instance ends every
// connection after its request.
#include "FuzzCheck.h"
#include "FuzzScratch.h"
#include "ui/main/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using hl::fuzz::Check;

// Never deleted: at exit Qt's own globals are gone before ours would be destroyed.
QCoreApplication* g_app = nullptr;
hl::SingleInstance* g_instance = nullptr;
QString g_socket;
int g_activations = 0;

// Runs the event loop until done() holds or a generous limit passes; answers done().
template <class Done>
bool SpinUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return done();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The private temporary folder, where the lock and the socket live, is inside the scratch one.
    const std::filesystem::path folder = hl::fuzz::MakeScratchFolder("fuzz-instancerequest");
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    static int argc = 1;
    static char name[] = "fuzz_instancerequest";
    static char* argv[] = {name, nullptr};
    g_app = new QCoreApplication(argc, argv);
    g_instance = new hl::SingleInstance("fuzz-instance");
    std::error_code ec;
    Check(g_instance->acquire(ec) == hl::SingleInstance::Outcome::First);
    Check(g_instance->listen([] { ++g_activations; }));
    const std::filesystem::path socket = hl::PrivateTempFolder(ec) / "fuzz-instance.socket";
    g_socket = QString::fromStdString(socket.string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0; // a connection that sends nothing is kept open by the instance
    }
    const std::string_view request(reinterpret_cast<const char*>(data), size);
    const int before = g_activations;
    QLocalSocket socket;
    socket.connectToServer(g_socket);
    Check(SpinUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
    socket.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    // The instance reads what has arrived, answers it and ends the connection.
    Check(SpinUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    const int activations = g_activations - before;
    Check(activations <= 1);
    Check(activations == 0 || request.starts_with("front\n"));
    return 0;
}
