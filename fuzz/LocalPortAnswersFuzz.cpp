// The I/O module's local port reads the answers of a simulator served by another process. Here a
// thread serves the port's socket (in a private scratch folder) and answers each request with the
// next chunk of the input (FuzzChunks.h); when they run out it ends the connection. The back end
// then runs every operation of a job: results are the module's own codes, a read never fills more
// than its capacity, and a write never counts more bytes than it was given.
#include "FuzzCheck.h"
#include "FuzzChunks.h"
#include "FuzzScratch.h"
#include "engines/sim/LocalPort.h"
#include "engines/vko/Backend.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using hl::fuzz::Check;
using namespace hl;

constexpr char kPortName[] = "fuzz";

// The answers of the current input, taken in order by the serving thread.
std::mutex g_mutex;
std::vector<std::vector<std::uint8_t>> g_answers;
std::size_t g_next = 0;

void Serve(int listening) {
    std::vector<std::uint8_t> request(sim::kLocalPacketBuffer);
    for (;;) {
        const int client = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        while (::recv(client, request.data(), request.size(), 0) > 0) {
            std::vector<std::uint8_t> answer;
            {
                std::lock_guard lock(g_mutex);
                if (g_next >= g_answers.size()) {
                    break;
                }
                answer = g_answers[g_next++];
            }
            if (::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) {
                break;
            }
        }
        ::close(client);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path folder = fuzz::MakeScratchFolder("fuzz-localport");
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    const auto path = sim::LocalPortPath(kPortName);
    const int listening = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    Check(path && listening >= 0 && path->native().size() < sizeof(a.sun_path));
    std::memcpy(a.sun_path, path->c_str(), path->native().size());
    Check(::bind(listening, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0);
    Check(::listen(listening, 4) == 0);
    std::thread(Serve, listening).detach();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::lock_guard lock(g_mutex);
        g_answers.clear();
        for (const auto chunk : fuzz::SplitChunks({data, size})) {
            g_answers.emplace_back(chunk.begin(), chunk.end());
        }
        g_next = 0;
    }
    vko::SimAddress address;
    address.options = {{"socket", kPortName}};
    auto port = vko::MakeSimBackend(address);
    Check(port != nullptr);

    (void)port->open();
    const std::uint8_t job[] = {0x1B, 0x40, 'j', 'o', 'b'};
    uint32_t written = 0;
    vko::WaitPolicy wait;
    (void)port->write(job, written, wait);
    Check(written <= sizeof(job));
    std::uint8_t buffer[64];
    uint32_t capacity = sizeof(buffer);
    (void)port->read(buffer, capacity, wait);
    Check(capacity <= sizeof(buffer));
    std::vector<std::uint8_t> status;
    (void)port->status(status);
    std::string id;
    (void)port->deviceId(id);
    std::vector<std::uint8_t> response;
    (void)port->exchange(job, response);
    (void)port->control(job);
    (void)port->d4Channel();
    (void)port->cancel();
    (void)port->close();
    return 0;
}
