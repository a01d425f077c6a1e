// The printer simulator answers what the I/O module's local port sends it: job data with the
// printer's commands, query and status requests, SNMP requests and IEEE 1284.4 channel records.
// The input is a sequence of requests (FuzzChunks.h), each served as one local-port packet. Every
// answer carries a known result, a reply never exceeds the capacity asked for, a status read
// starts with its header, an SNMP answer decodes, and the jobs kept hold no more than was sent,
// none of them empty.
#include "FuzzCheck.h"
#include "FuzzChunks.h"
#include "engines/common/Snmp.h"
#include "engines/sim/LocalPort.h"
#include "engines/sim/PrinterSimulator.h"
#include "engines/sim/SimulatorServer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using hl::fuzz::Check;
using namespace hl::sim;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PrinterSimulator simulator(SimulatorOptions{.keepJobBytes = true});
    bool dataOpen = false;
    std::size_t sent = 0;
    for (const auto request : hl::fuzz::SplitChunks({data, size})) {
        const auto answer = AnswerLocalRequest(simulator, dataOpen, request);
        Check(!answer.empty() && answer[0] <= static_cast<std::uint8_t>(LocalResult::Bad));
        if (request.empty()) {
            Check(answer[0] == static_cast<std::uint8_t>(LocalResult::Bad));
            continue;
        }
        const auto ok = answer[0] == static_cast<std::uint8_t>(LocalResult::Ok);
        const auto body = request.subspan(1);
        switch (static_cast<LocalOp>(request[0])) {
        case LocalOp::Data:
            sent += body.size();
            break;
        case LocalOp::Replies:
            if (body.size() == 4) {
                const std::size_t capacity = body[0] | (std::size_t{body[1]} << 8) |
                                             (std::size_t{body[2]} << 16) |
                                             (std::size_t{body[3]} << 24);
                Check(ok && answer.size() - 1 <= std::min(capacity, kLocalPacket));
            } else {
                Check(!ok);
            }
            break;
        case LocalOp::Status: {
            constexpr std::string_view kHeader = "@BDC ST2\r\n";
            Check(ok && answer.size() > kHeader.size() &&
                  std::memcmp(answer.data() + 1, kHeader.data(), kHeader.size()) == 0);
            break;
        }
        case LocalOp::Snmp:
            if (ok) {
                Check(hl::engine::DecodeSnmpMessage(std::span(answer).subspan(1)).has_value());
            }
            break;
        case LocalOp::Info:
            Check(ok && answer.size() == 2 && answer[1] <= 1);
            break;
        default:
            break;
        }
    }
    if (dataOpen) {
        simulator.closeData(true);
    }
    std::size_t kept = 0;
    for (const auto& job : simulator.jobs()) {
        Check(job.size > 0 && job.bytes.size() == job.size);
        kept += job.size;
    }
    Check(kept <= sent);
    return 0;
}
