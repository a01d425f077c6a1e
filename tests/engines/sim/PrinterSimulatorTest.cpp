#include "engines/sim/PrinterSimulator.h"

#include "engines/common/PrnCmd.h"
#include "engines/common/Snmp.h"
#include "engines/common/StatusReply.h"
#include "support/TestSupport.h"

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

// By default a job leaves its size and ending, not its bytes; one large receive is parsed as
// well as many small ones, a command across the parser's pieces too.
TEST(PrinterSimulator, KeepsNoJobBytesByDefaultAndParsesALargeReceiveWhole) {
    PrinterSimulator p;
    Bytes job(200000, 0x00);
    const Bytes cleaning = remote({'C', 'H', 2, 0, 0, 1});
    std::copy(cleaning.begin(), cleaning.end(), job.begin() + 65536 - 5);
    std::copy(cleaning.begin(), cleaning.end(), job.begin() + 3 * 65536 - 1);
    p.openData();
    p.receive(job);
    p.closeData(true);
    EXPECT_EQ(p.commands(), (std::vector<std::string>{"CH 00 01", "CH 00 01"}));
    const auto jobs = p.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].size, job.size());
    EXPECT_TRUE(jobs[0].complete);
    EXPECT_TRUE(jobs[0].bytes.empty());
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

// The job files of a folder (hidden temporaries left out), by name.
std::vector<std::string> jobFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.front() != '.') {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A connection that carried no byte (a status or identity connection) is no job: it leaves
// nothing in memory and no file, and the jobs after it are numbered as if it never was.
TEST(PrinterSimulator, AConnectionWithoutDataLeavesNoJob) {
    test::ScratchDir folder{"hl-sim-jobs"};
    for (const bool inFolder : {false, true}) {
        SCOPED_TRACE(inFolder ? "jobs folder" : "jobs in memory");
        SimulatorOptions options;
        if (inFolder) {
            options.jobsFolder = folder.path();
        }
        PrinterSimulator p(options);
        for (const bool complete : {true, false}) {
            p.openData();
            p.closeData(complete);
        }
        p.openData();
        p.receive(Bytes{});
        p.closeData(true);
        EXPECT_TRUE(p.jobs().empty());
        p.openData();
        p.receive(Bytes{0x1B, '@'});
        p.closeData(true);
        ASSERT_EQ(p.jobs().size(), 1u);
        EXPECT_EQ(p.jobs()[0].size, 2u);
    }
    EXPECT_EQ(jobFiles(folder.path()), std::vector<std::string>{"job-0001.prn"});
}

// With a jobs folder each job is written as it arrives and appears under its name only once it
// ended: whole when the sender ended it, marked dropped when the connection dropped. Commands
// split across pieces are still understood, and no job bytes are kept in memory.
TEST(PrinterSimulator, JobsStreamToTheFolder) {
    test::ScratchDir folder{"hl-sim-jobs"};
    SimulatorOptions options;
    options.jobsFolder = folder.path();
    PrinterSimulator p(options);
    const Bytes job = remote({'J', 'H', 0x09, 0x00, 0x00, 0x02, 0, 0, 0, 0, 'J', 'o', 'b'});
    p.openData();
    p.receive(std::span(job).first(7));
    EXPECT_TRUE(jobFiles(folder.path()).empty()) << "half a job is visible";
    p.receive(std::span(job).subspan(7));
    EXPECT_TRUE(jobFiles(folder.path()).empty());
    p.closeData(true);

    p.dropAfter(3);
    p.openData();
    EXPECT_FALSE(p.receive(job));
    p.closeData(false);

    p.openData();
    p.receive(job);
    p.openData(); // a new connection: the job being received is discarded with its file

    EXPECT_EQ(jobFiles(folder.path()),
              (std::vector<std::string>{"job-0001.prn", "job-0002-dropped.prn"}));
    std::vector<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        all.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(all.size(), 2u) << "a temporary is left behind";
    const auto jobs = p.jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].name, "Job");
    EXPECT_TRUE(jobs[0].complete);
    EXPECT_EQ(jobs[0].size, job.size());
    EXPECT_TRUE(jobs[0].bytes.empty());
    EXPECT_FALSE(jobs[0].fileError);
    EXPECT_EQ(jobs[0].file, folder / "job-0001.prn");
    EXPECT_EQ(test::ReadFileBytes(jobs[0].file), job);
    EXPECT_FALSE(jobs[1].complete);
    EXPECT_EQ(test::ReadFileBytes(jobs[1].file), Bytes(job.begin(), job.begin() + 3));
}

// Data that happens to read as commands is noted only in part: a long command's parameters are
// cut, and only the newest commands are kept.
TEST(PrinterSimulator, TheCommandLogIsBounded) {
    PrinterSimulator p;
    p.openData();
    Bytes extended{0x1B, '|', 'X', 0x00, 0x01};
    extended.resize(extended.size() + 256, 0xAB);
    for (size_t i = 0; i < kCommandsKept + 10; ++i) {
        p.receive(extended);
    }
    const auto commands = p.commands();
    ASSERT_EQ(commands.size(), kCommandsKept);
    EXPECT_EQ(commands.back().size(), std::string("FA 7C 58").size() + 3 * kCommandBytesShown + 4);
    EXPECT_TRUE(commands.back().ends_with(" AB ..."));
}

} // namespace
} // namespace hl::sim
