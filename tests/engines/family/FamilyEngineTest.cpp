// The family engines against the printer simulator on the loopback interface, with a compressed
// engine clock: printer states, jobs, cancels, the maintenance runs and their faults.
#include "engines/family/FamilyEngine.h"

#include "EngineTestSupport.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace hl::engine {
namespace {

using sim::StatusStep;

// The built I/O module, on a clock where fifteen minutes of ticks pass in about 0.3 s.
Services FastServices() {
    return Services(test::BuiltIoModule(), std::make_shared<const SteadyClock>(3000.0));
}

Data AddressOf(const test::SimPrinter& p) {
    const std::string a = p.address();
    return Data(a.begin(), a.end());
}

constexpr const char* kPort = "TCP/IP 127.0.0.1";

// Polls until the run reports an end (bounded in real time).
template <class Poll>
int32_t PollUntilEnd(Poll&& poll) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
        if (const int32_t r = poll(); r != 0) {
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

class FamilyEngineTest : public ::testing::TestWithParam<EngineType> {
public:
    test::SimPrinter sim;
    FamilyEngine engine{TraitsOf(GetParam()), FastServices()};
    Data address = AddressOf(sim);
};

INSTANTIATE_TEST_SUITE_P(Types, FamilyEngineTest,
                         ::testing::Values(EngineType::TL00, EngineType::TL02, EngineType::TL03,
                                           EngineType::TL04, EngineType::TL05, EngineType::TL06),
                         [](const auto& info) {
                             return std::string(TraitsOf(info.param).className);
                         });

TEST_P(FamilyEngineTest, PrinterStatesGiveTheirClasses) {
    EXPECT_EQ(engine.getInterfaceVersion(), 560);
    struct Case {
        StatusStep step;
        int32_t expected;
    };
    const Case cases[] = {{StatusStep(2), kAppBusy},
                          {StatusStep(0, kErrorPaperOut), kAppPaperOut},
                          {StatusStep(5), kAppNotReady},
                          {StatusStep(4), kAppSuccess}};
    for (const Case& c : cases) {
        sim.printer.scriptStatus({c.step});
        int32_t state = -1;
        EXPECT_EQ(engine.getPrinterStatus(address, kPort, 0x1004, state), kAppSuccess);
        EXPECT_EQ(state, c.expected) << int(c.step.status);
    }
}

TEST_P(FamilyEngineTest, AMultiMebibyteJobStreamsInPiecesOfOneMebibyte) {
    test::ScratchDir dir{"hl-engine-job"};
    std::vector<uint8_t> job(3 * kJobPiece + kJobPiece / 2);
    const std::string name = "CHART001";
    const uint8_t head[] = {'J', 'H', 0x0E, 0x00, 0x00, 0x02, 0, 0, 0, 0};
    std::copy(std::begin(head), std::end(head), job.begin());
    std::copy(name.begin(), name.end(), job.begin() + sizeof(head));
    for (size_t i = sizeof(head) + name.size(); i < job.size(); ++i) {
        job[i] = static_cast<uint8_t>(i * 7);
    }
    const auto path = dir / "Chart.prn";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(job.data()), static_cast<std::streamsize>(job.size()));
    std::vector<size_t> pieces;
    engine.setPieceObserver([&](size_t n) { pieces.push_back(n); });
    engine.printDataPrepare();
    ASSERT_EQ(engine.printData(address, kPort, 0x1004, path.string()), kAppSuccess);
    EXPECT_EQ(pieces, (std::vector<size_t>{kJobPiece, kJobPiece, kJobPiece, kJobPiece / 2}));
    const auto received = sim.job(0);
    ASSERT_GE(received.size(), job.size());
    // TL02 and later hand a job name over first; the job's bytes follow unchanged.
    EXPECT_TRUE(std::equal(job.begin(), job.end(), received.end() - static_cast<long>(job.size())));
}

// A job large enough that a connection dropped early shows before the socket buffers take it
// all.
struct JobFile {
    explicit JobFile(size_t pieces = 48) {
        std::vector<char> bytes(kJobPiece, 'x');
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < pieces; ++i) {
            out.write(bytes.data(), static_cast<long>(bytes.size()));
        }
    }
    test::ScratchDir dir{"hl-engine-job"};
    std::filesystem::path path = dir / "Chart.prn";
};

TEST_P(FamilyEngineTest, ACancelFromTheApplicationGives799) {
    JobFile file;
    engine.setPieceObserver([&](size_t) { engine.printDataCancel(); });
    engine.printDataPrepare();
    EXPECT_EQ(engine.printData(address, kPort, 0x1004, file.path.string()), kAppJobCancelled);
}

TEST_P(FamilyEngineTest, ACancelAtThePrinterGives738) {
    JobFile file;
    sim.printer.panelCancelAfter(kJobPiece + 100);
    engine.printDataPrepare();
    EXPECT_EQ(engine.printData(address, kPort, 0x1004, file.path.string()), kAppPanelCancel);
}

// A printer that drops the connection part-way fails the job, also when the socket buffers had
// taken every byte of it before the drop.
TEST_P(FamilyEngineTest, AJobThePrinterDroppedPartOfGives703) {
    JobFile file(3);
    sim.printer.dropAfter(kJobPiece);
    engine.printDataPrepare();
    EXPECT_EQ(engine.printData(address, kPort, 0x1004, file.path.string()), kAppCommunication);
    ASSERT_FALSE(sim.printer.jobs().empty());
    EXPECT_FALSE(sim.printer.jobs().back().complete);
}

TEST_P(FamilyEngineTest, NozzleCheckFinishesAfterBusyThenThreeReady) {
    sim.printer.setBusyReads(0);
    // The ready check of the command, then busy, busy, ready x3.
    sim.printer.scriptStatus({4, 2, 2, 4, 4, 4});
    ASSERT_EQ(engine.autoCleaning(address, kPort, 0x1004), kAppSuccess);
    EXPECT_EQ(PollUntilEnd([&] { return engine.getStatusAutoCleaning(); }), kAppNozzleCheckDone);
    EXPECT_EQ(engine.getStatusAutoCleaning(), kAppNozzleCheckDone); // polls after the end repeat
}

TEST_P(FamilyEngineTest, PrinterErrorEndsTheRuns) {
    sim.printer.setBusyReads(0);
    sim.printer.scriptStatus({4, 2, StatusStep(0, kErrorInkOut)});
    ASSERT_EQ(engine.autoCleaning(address, kPort, 0x1004), kAppSuccess);
    EXPECT_EQ(PollUntilEnd([&] { return engine.getStatusAutoCleaning(); }), kAppNozzleCheckFailed);

    sim.printer.scriptStatus({7, StatusStep(0, kErrorInkOut)});
    ASSERT_EQ(engine.headCleaning(address, kPort, 0x1004), kAppSuccess);
    EXPECT_EQ(PollUntilEnd([&] { return engine.getStatusHeadCleaning(); }), kAppHeadCleaningFailed);
}

TEST_P(FamilyEngineTest, APrinterThatIsOnlyEverReadyTimesOut) {
    sim.printer.setBusyReads(0);
    ASSERT_EQ(engine.autoCleaning(address, kPort, 0x1004), kAppSuccess);
    EXPECT_EQ(PollUntilEnd([&] { return engine.getStatusAutoCleaning(); }), kAppTimeout);
}

TEST_P(FamilyEngineTest, HeadCleaningFinishesAfterTheCleaningWasSeen) {
    sim.printer.setBusyReads(3);
    ASSERT_EQ(engine.headCleaning(address, kPort, 0x1004), kAppSuccess);
    EXPECT_EQ(PollUntilEnd([&] { return engine.getStatusHeadCleaning(); }), kAppHeadCleaningDone);
}

TEST_P(FamilyEngineTest, ASecondRunOrAJobWhileOneIsActiveIsRefused) {
    // Real time: on the compressed clock the run's own time limit passes in a fraction of a
    // second, so on a loaded machine it could end before the second calls arrive.
    FamilyEngine engine{TraitsOf(GetParam()), Services(test::BuiltIoModule())};
    sim.printer.setBusyReads(1000000); // stays busy until cancelled
    ASSERT_EQ(engine.autoCleaning(address, kPort, 0x1004), kAppSuccess);
    JobFile file;
    EXPECT_EQ(engine.headCleaning(address, kPort, 0x1004), kAppGeneral);
    EXPECT_EQ(engine.printData(address, kPort, 0x1004, file.path.string()), kAppGeneral);
    EXPECT_EQ(engine.initVKO(address, kPort, 0x1004), kAppGeneral);
    uint16_t marker = 7;
    engine.autoCleaningCancel(&marker);
    EXPECT_EQ(marker, 0);
    EXPECT_EQ(PollUntilEnd([&] { return engine.getStatusAutoCleaning(); }), kAppTimeout);
    // Once the run is over the transport is free again.
    EXPECT_EQ(engine.initVKO(address, kPort, 0x1004), kAppSuccess);
}

TEST_P(FamilyEngineTest, APlatenGapWithoutAValueFailsAndLeavesTheValue) {
    test::SimPrinter odd({.platen = 7});
    int32_t pg = -99;
    EXPECT_EQ(engine.getPlatenGap(AddressOf(odd), kPort, 0x1004, pg), kAppGeneral);
    EXPECT_EQ(pg, -99);
    EXPECT_EQ(engine.getPlatenGap(address, kPort, 0x1004, pg), kAppSuccess);
    EXPECT_EQ(pg, 2); // setting 01
}

// ---- Engine-type differences ----

TEST(FamilyEngineTypes, TL06FailedAndPanelCancelledJobs) {
    JobFile file;
    // A network connection has no IEEE 1284.4 channel, so no reset is sent after either.
    for (const bool panel : {false, true}) {
        test::SimPrinter sim;
        FamilyEngine engine(TraitsOf(EngineType::TL06), FastServices());
        panel ? sim.printer.panelCancelAfter(kJobPiece + 10)
              : sim.printer.dropAfter(kJobPiece + 10);
        engine.printDataPrepare();
        EXPECT_EQ(engine.printData(AddressOf(sim), kPort, 0x100F, file.path.string()),
                  panel ? kAppPanelCancel : kAppCommunication);
    }
}

// A job as the print-data plug-ins write it: remote mode with the job-name record, then data.
struct NamedJobFile {
    explicit NamedJobFile(size_t pieces) {
        const std::string name = "CHART001";
        bytes = {0x1B, '(', 'R', 0x08, 0x00, 0x00, 'R',  'E', 'M', 'O', 'T', 'E',
                 '1',  'J', 'H', 0x0E, 0x00, 0x00, 0x02, 0,   0,   0,   0};
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.insert(bytes.end(), {0x1B, 0x00, 0x00, 0x00});
        for (size_t i = bytes.size(); i < pieces * kJobPiece; ++i) {
            bytes.push_back(static_cast<uint8_t>('a' + i % 26));
        }
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    test::ScratchDir dir{"hl-engine-job"};
    std::filesystem::path path = dir / "Chart.prn";
    std::vector<uint8_t> bytes;
};

// On a local port with the IEEE 1284.4 channel, a TL06 job that failed or was cancelled by the
// application ends with a job cancel under its name and then a channel reset, and the next job
// goes through whole; a job cancelled on the panel is left alone, and no other type resets.
TEST(FamilyEngineTypes, OnlyTL06ResetsTheChannelAfterAFailedJob) {
    const NamedJobFile file(4);
    enum class Fault : uint8_t { Drop, AppCancel, PanelCancel };
    struct Case {
        EngineType type;
        Fault fault;
        int32_t expected;
        bool reset;
        bool dropped; // the printer ended the job as broken off, not as complete
    };
    // TL03 cancels under the application's name, not the job's, so the printer keeps the part it
    // received as a job that ended when the port was closed.
    const Case cases[] = {
        {EngineType::TL06, Fault::Drop, kAppCommunication, true, true},
        {EngineType::TL06, Fault::AppCancel, kAppJobCancelled, true, true},
        {EngineType::TL06, Fault::PanelCancel, kAppPanelCancel, false, true},
        {EngineType::TL00, Fault::Drop, kAppCommunication, false, true},
        {EngineType::TL02, Fault::Drop, kAppCommunication, false, true},
        {EngineType::TL03, Fault::AppCancel, kAppJobCancelled, false, false},
        {EngineType::TL04, Fault::Drop, kAppCommunication, false, true},
        {EngineType::TL05, Fault::Drop, kAppCommunication, false, true},
    };
    constexpr const char* kLocalPort = "USB001";
    for (const Case& c : cases) {
        const std::string what = std::string(TraitsOf(c.type).className) + " fault " +
                                 std::to_string(static_cast<int>(c.fault));
        test::SimPrinter sim({}, test::SimPorts::NetworkAndLocal);
        const std::string local = sim.localAddress();
        const Data address(local.begin(), local.end());
        FamilyEngine engine(TraitsOf(c.type), FastServices());
        switch (c.fault) {
        case Fault::Drop:
            sim.printer.dropAfter(kJobPiece + 10);
            break;
        case Fault::AppCancel:
            engine.setPieceObserver([&](size_t) { engine.printDataCancel(); });
            break;
        case Fault::PanelCancel:
            sim.printer.panelCancelAfter(kJobPiece + 10);
            break;
        }
        engine.printDataPrepare();
        EXPECT_EQ(engine.printData(address, kLocalPort, 0x100F, file.path.string()), c.expected)
            << what;
        const auto commands = sim.printer.commands();
        const auto reset = std::find(commands.begin(), commands.end(), "rs 01");
        EXPECT_EQ(reset != commands.end(), c.reset) << what;
        if (c.reset) {
            // The job cancel under the job's own name ("CHART001") comes before the reset.
            const auto cancel = std::find(commands.begin(), commands.end(),
                                          "rj 00 03 00 00 00 00 43 48 41 52 54 30 30 31");
            EXPECT_LT(cancel, reset) << what;
        }
        ASSERT_FALSE(sim.printer.jobs().empty()) << what;
        EXPECT_NE(sim.printer.jobs().back().complete, c.dropped) << what;
        EXPECT_LT(sim.printer.jobs().back().bytes.size(), file.bytes.size()) << what;
        if (!c.reset) {
            continue;
        }
        // The next job on the reset channel arrives whole, as a job of its own.
        engine.setPieceObserver({});
        engine.printDataPrepare();
        const size_t before = sim.printer.jobs().size();
        EXPECT_EQ(engine.printData(address, kLocalPort, 0x100F, file.path.string()), kAppSuccess)
            << what;
        const auto jobs = sim.printer.jobs();
        ASSERT_EQ(jobs.size(), before + 1) << what;
        EXPECT_TRUE(jobs.back().complete) << what;
        EXPECT_EQ(jobs.back().name, "CHART001") << what;
        EXPECT_TRUE(jobs.back().bytes == file.bytes) << what;
    }
}

// Remote mode with the records, then the graphics-mode command and image data.
std::vector<uint8_t> JobBytes(std::initializer_list<uint8_t> records,
                              const std::vector<uint8_t>& image) {
    constexpr std::string_view kRemote = "REMOTE1";
    std::vector<uint8_t> job = {0x1B, '(', 'R', 0x08, 0x00, 0x00};
    job.insert(job.end(), kRemote.begin(), kRemote.end());
    job.insert(job.end(), records);
    job.insert(job.end(), {0x1B, 0x00, 0x00, 0x00, 0x1B, '(', 'G', 0x01, 0x00, 0x01});
    job.insert(job.end(), image.begin(), image.end());
    return job;
}

TEST(FamilyEngineTypes, JobNameOfTheJobHeader) {
    const std::string app = ApplicationJobName();
    std::vector<uint8_t> image = {0x80, 'J', 'H', 0xF0, 0x00};
    image.resize(image.size() + 256, 0x7F);
    const std::vector<uint8_t> named = JobBytes(
        {'J', 'H', 0x0E, 0x00, 0x00, 0x02, 0, 0, 0, 0, 'N', 'A', 'M', 'E', '0', '0', '0', '1'}, {});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"the record of the header", named, "NAME0001"},
        {"a record whose name runs past the bytes read",
         std::vector<uint8_t>(named.begin(), named.begin() + 20), app},
        // Image data that looks like a record with a 234-character name.
        {"no record in the header, its letters in the image data",
         JobBytes({'P', 'P', 0x03, 0x00, 0x00, 0x01, 0x00}, image), app},
        {"the letters before remote mode",
         {'J', 'H', 0x0E, 0x00, 0x00, 0x02, 0, 0, 0, 0, 'N', 'A', 'M', 'E', '0', '0', '0', '1'},
         app},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FamilyEngine::getJobName(c.bytes), c.expected) << c.what;
    }
}

// A TL06 job without a job-name record whose image data holds the record's letters goes out
// whole, under the application's name.
TEST(FamilyEngineTypes, TL06SendsAJobWhoseImageDataLooksLikeAJobName) {
    test::ScratchDir dir{"hl-engine-job"};
    std::vector<uint8_t> job = JobBytes({}, {});
    for (size_t i = job.size(); i < 2 * kJobPiece; ++i) {
        job.push_back(static_cast<uint8_t>(i * 13));
    }
    const uint8_t letters[] = {'J', 'H', 0xF0, 0x00};
    std::copy(std::begin(letters), std::end(letters), job.begin() + 4096);
    const auto path = dir / "Chart.prn";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(job.data()), static_cast<std::streamsize>(job.size()));
    test::SimPrinter sim;
    FamilyEngine engine(TraitsOf(EngineType::TL06), FastServices());
    engine.printDataPrepare();
    ASSERT_EQ(engine.printData(AddressOf(sim), kPort, 0x100F, path.string()), kAppSuccess);
    const auto received = sim.job(0);
    ASSERT_GE(received.size(), job.size());
    EXPECT_TRUE(std::equal(job.begin(), job.end(), received.end() - static_cast<long>(job.size())));
}

TEST(FamilyEngineTypes, StatusThirteenIsBusyInTheTL02ChainOnly) {
    test::SimPrinter sim;
    const Data address = AddressOf(sim);
    struct Case {
        EngineType type;
        int32_t expected;
    };
    for (const Case c : {Case{EngineType::TL02, kAppBusy}, Case{EngineType::TL03, kAppNotReady},
                         Case{EngineType::TL00, kAppNotReady}}) {
        FamilyEngine engine(TraitsOf(c.type), FastServices());
        sim.printer.scriptStatus({13});
        int32_t state = -1;
        EXPECT_EQ(engine.getPrinterStatus(address, kPort, 0, state), kAppSuccess);
        EXPECT_EQ(state, c.expected) << TraitsOf(c.type).className;
    }
}

TEST(FamilyEngineTypes, BlackInkChangeSendsItsArgumentAndFinishes) {
    test::SimPrinter sim;
    FamilyEngine engine(TraitsOf(EngineType::TL04), FastServices());
    EXPECT_EQ(BkInkChangeArgument(0), 0x31);
    EXPECT_EQ(BkInkChangeArgument(255), 0x51);
    ASSERT_EQ(engine.bkInkChangeCleaning(AddressOf(sim), kPort, 0x100A, 1), kAppSuccess);
    EXPECT_EQ(PollUntilEnd([&] { return engine.getStatusHeadCleaning(); }), kAppHeadCleaningDone);
    bool sent = false;
    for (const auto& c : sim.printer.commands()) {
        sent = sent || (c.rfind("IK", 0) == 0 && c.find("51") != std::string::npos);
    }
    EXPECT_TRUE(sent);
}

} // namespace
} // namespace hl::engine
