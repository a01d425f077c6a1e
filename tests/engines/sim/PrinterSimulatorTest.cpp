#include "engines/sim/PrinterSimulator.h"

#include "engines/common/PrnCmd.h"
#include "engines/common/Snmp.h"
#include "engines/common/StatusReply.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace hl::sim {
namespace {

using Bytes = std::vector<uint8_t>;

std::unique_ptr<engine::CStatusReplyTL02> replyOf(const Bytes& status) {
    auto reply = std::make_unique<engine::CStatusReplyTL02>();
    size_t at = 0;
    while (at + 1 < status.size() && !(status[at] == '\r' && status[at + 1] == '\n')) {
        ++at;
    }
    reply->SetReply(status.data() + at + 2, status.size() - at - 2, 0);
    return reply;
}

Bytes remote(const Bytes& record) {
    Bytes b;
    b.reserve(sizeof(engine::CMD_START_REMOTE) + record.size() + sizeof(engine::CMD_END_REMOTE));
    b.insert(b.end(), std::begin(engine::CMD_START_REMOTE), std::end(engine::CMD_START_REMOTE));
    b.insert(b.end(), record.begin(), record.end());
    b.insert(b.end(), std::begin(engine::CMD_END_REMOTE), std::end(engine::CMD_END_REMOTE));
    return b;
}

TEST(PrinterSimulator, MaintenanceKeepsThePrinterBusyForItsReads) {
    SimulatorOptions options;
    options.busyReads = 2;
    PrinterSimulator p(options);
    p.openData();
    // Sent in two pieces: a command split across receives is still understood.
    const Bytes cleaning = remote({'C', 'H', 2, 0, 0, 1});
    p.receive(std::span(cleaning).first(9));
    p.receive(std::span(cleaning).subspan(9));
    p.closeData(true);
    EXPECT_EQ(replyOf(p.status())->GetPrinterStatus(), kSimCleaning);
    EXPECT_EQ(replyOf(p.status())->GetPrinterStatus(), kSimCleaning);
    EXPECT_EQ(replyOf(p.status())->GetPrinterStatus(), kSimReady);
    EXPECT_EQ(p.commands(), std::vector<std::string>{"CH 00 01"});
}

TEST(PrinterSimulator, BlackInkChangeSwapsTheInkSet) {
    PrinterSimulator p;
    EXPECT_EQ(replyOf(p.status())->IsInkPhoto(), 1);
    p.openData();
    p.receive(remote({'I', 'K', 2, 0, 0, 0x31}));
    p.closeData(true);
    auto during = replyOf(p.status());
    EXPECT_EQ(during->IsStatusBkInkChange(), 1);
    EXPECT_EQ(during->IsInkPhoto(), 0);
}

TEST(PrinterSimulator, ScriptedStatusComesFirst) {
    PrinterSimulator p;
    p.scriptStatus({{3}, {0, 0x10, {}}});
    EXPECT_EQ(replyOf(p.status())->IsStatusWait(), 1);
    uint8_t error = 0;
    auto second = replyOf(p.status());
    EXPECT_EQ(second->GetPrinterErrorCode(error), 1);
    EXPECT_EQ(error, 0x10);
    EXPECT_EQ(replyOf(p.status())->IsStatusReady(), 1);
    EXPECT_EQ(p.statusReads(), 3u);
}

TEST(PrinterSimulator, SnmpAnswersOnlyItsCommunity) {
    PrinterSimulator p;
    engine::SnmpMessage request;
    request.community = "public";
    request.requestId = 9;
    request.bindings.push_back({engine::kSnmpDeviceIdOid, engine::kBerNull, {}});
    request.bindings.push_back({{1, 3, 6, 1, 2, 1, 1, 1, 0}, engine::kBerNull, {}});
    const auto answer = p.snmp(engine::EncodeSnmpMessage(request));
    ASSERT_TRUE(answer);
    const auto m = engine::DecodeSnmpMessage(*answer);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->pduType, engine::kSnmpGetResponse);
    EXPECT_EQ(m->requestId, 9);
    EXPECT_EQ(std::string(m->bindings[0].value.begin(), m->bindings[0].value.end()), p.deviceId());
    EXPECT_EQ(m->errorStatus, 2) << "the unknown object";
    EXPECT_EQ(m->errorIndex, 2);
    request.community = "private";
    EXPECT_FALSE(p.snmp(engine::EncodeSnmpMessage(request)));
    EXPECT_FALSE(p.snmp(Bytes{0x30, 0x03, 0x02, 0x01}));
}

TEST(PrinterSimulator, JobNameAndKeptJobs) {
    PrinterSimulator p;
    p.openData();
    Bytes record{'J', 'H', 0x09, 0x00, 0x00, 0x02, 0, 0, 0, 0, 'J', 'o', 'b'};
    p.receive(remote(record));
    p.closeData(true);
    ASSERT_EQ(p.jobs().size(), 1u);
    EXPECT_EQ(p.jobs()[0].name, "Job");
    EXPECT_TRUE(p.jobs()[0].complete);
}

// The IEEE 1284.4 channel: a job cancel ends only the job of its name; a reset ends whatever job
// is being received and discards the answers nobody read.
TEST(PrinterSimulator, ChannelJobCancelAndReset) {
    PrinterSimulator p;
    p.openData();
    p.receive(remote({'J', 'H', 0x09, 0x00, 0x00, 0x02, 0, 0, 0, 0, 'J', 'o', 'b'}));
    p.control(Bytes{'r', 'j', 0x09, 0x00, 0x00, 0x03, 0, 0, 0, 0, 'N', 'o', 't'});
    EXPECT_TRUE(p.jobs().empty()) << "another job's name";
    p.control(Bytes{'r', 'j', 0x09, 0x00, 0x00, 0x03, 0, 0, 0, 0, 'J', 'o', 'b'});
    ASSERT_EQ(p.jobs().size(), 1u);
    EXPECT_FALSE(p.jobs()[0].complete);
    EXPECT_EQ(p.jobs()[0].name, "Job");

    p.receive(remote({'S', 'N', 0x02, 0x00, 0x01, 0x01})); // a query: its answer waits
    p.control(Bytes{'r', 's', 0x01, 0x00, 0x01});
    EXPECT_TRUE(p.takeReplies(512).empty());
    ASSERT_EQ(p.jobs().size(), 2u);
    EXPECT_FALSE(p.jobs()[1].complete);
    p.closeData(true); // nothing is being received any more
    EXPECT_EQ(p.jobs().size(), 2u);
    p.control(Bytes{'r', 's', 0x01, 0x00, 0x01});
    EXPECT_EQ(p.jobs().size(), 2u) << "no empty job is kept";
    const auto commands = p.commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "rs 01"), 2);
}

} // namespace
} // namespace hl::sim
