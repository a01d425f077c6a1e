// Serves a PrinterSimulator as a network printer on the loopback interface: job data over TCP
// and SNMP over UDP. Like the printer's data port, it receives one job at a time: of the
// connections open, the first that sends a byte has its job received while the others wait
// (a connection that sends nothing holds nothing), and a connection the printer could read
// that stays silent for kDataIdleLimit is closed. No client is ever waited on: one that leaves
// its answers unread is dropped. Ports 0 let the
// system choose; the chosen ports are answered by dataPort() and snmpPort(). On request it also
// serves the printer as a locally attached one with the IEEE 1284.4 channel (LocalPort.h).
#pragma once

#include "engines/sim/PrinterSimulator.h"
#include "foundation/Clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace hl::sim {

// The simulator's answer to one local-port request (LocalPort.h): the LocalResult byte and its
// bytes; Bad for an empty request or an unknown operation. dataOpen says whether a job is being
// received on the port, and is updated.
std::vector<uint8_t> AnswerLocalRequest(PrinterSimulator& simulator, bool& dataOpen,
                                        std::span<const uint8_t> request);

// How long a data connection may stay silent when the printer could take its bytes: then the
// printer closes it (a job begun on it is kept as dropped), as the printer's data port does.
inline constexpr std::chrono::seconds kDataIdleLimit{90};

class SimulatorServer {
public:
    // clock null: the module's SystemClock(); the idle limit passes on it.
    explicit SimulatorServer(PrinterSimulator& simulator, uint16_t dataPort = 0,
                             uint16_t snmpPort = 0, std::shared_ptr<const Clock> clock = {});
    ~SimulatorServer();
    SimulatorServer(const SimulatorServer&) = delete;
    SimulatorServer& operator=(const SimulatorServer&) = delete;

    // Serves the local port of that name as well, from start() on (call before start()).
    void serveLocal(std::string name) { m_localName = std::move(name); }
    // Binds 127.0.0.1 (and the local port's socket) and starts serving; false with a reason in
    // *error when it cannot.
    bool start(std::string* error = nullptr);
    // Stops serving and closes every socket; a job being received is kept as dropped.
    void stop();

    uint16_t dataPort() const { return m_dataPort; }
    uint16_t snmpPort() const { return m_snmpPort; }
    // The I/O module's address data for this printer: "net:127.0.0.1:<data>;snmp=<snmp>".
    std::string address() const;
    // The I/O module's address data for the local port: "sim:socket=<name>" (empty when none).
    std::string localAddress() const;

private:
    void run();
    // One request of a local-port client; false when the client must be dropped.
    bool serveLocalRequest(int client, bool& dataOpen, std::vector<uint8_t>& packet);

    PrinterSimulator& m_simulator;
    std::shared_ptr<const Clock> m_clock;
    uint16_t m_dataPort;
    uint16_t m_snmpPort;
    int m_listen = -1;
    int m_udp = -1;
    std::string m_localName;
    std::string m_localPath;
    int m_local = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace hl::sim
