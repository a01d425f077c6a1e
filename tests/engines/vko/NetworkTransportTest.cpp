// The engines' transport driving the real I/O module's network back end against the printer
// simulator on 127.0.0.1 (ports chosen by the system).

#include "EngineTestSupport.h"
#include "engines/common/VKOCmdTypes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace hl::engine {
namespace {

using test::SimPrinter;
constexpr std::string_view kNetworkPort = "TCP/IP 127.0.0.1";

TEST(NetworkTransport, StatusRecordOverSnmp) {
    sim::SimulatorOptions options;
    options.serial = "NET0000042";
    SimPrinter p(options);
    auto t = test::MakeTransport(p.address(), kNetworkPort);
    ASSERT_TRUE(t->isNetwork());
    ASSERT_EQ(t->Open(), kVKOSuccess);
    CStatusReply reply;
    ASSERT_EQ(t->GetStatus(reply), kVKOSuccess);
    EXPECT_EQ(reply.GetPrinterStatus(), kPrinterStatusReady);
    char serial[11];
    ASSERT_EQ(reply.GetSerialNo(serial, sizeof(serial)), 1);
    EXPECT_STREQ(serial, "NET0000042");
    double width = 0;
    EXPECT_EQ(reply.GetPaperWidth(width), 1);
    EXPECT_EQ(width, 16.0);

    p.printer.setPaperOut(true);
    CStatusReply out;
    ASSERT_EQ(t->GetStatus(out), kVKOSuccess);
    EXPECT_EQ(out.IsPaperOut(), 1);
    p.printer.setPaperOut(false);
    p.printer.setInkLevel(3, 4);
    CStatusReplyTL06 low;
    ASSERT_EQ(t->GetStatus(low), kVKOSuccess);
    EXPECT_EQ(low.IsInkLow(uint8_t{3}, uint8_t{5}), 1);
    EXPECT_EQ(low.IsInkSetInkLow(0, 0), 1) << "the printer raised an ink-low warning";
}

TEST(NetworkTransport, DeviceIdGivesTheModel) {
    SimPrinter p;
    EXPECT_EQ(p.printer.deviceId().rfind("MFG:MIRAL;CMD:", 0), 0u);
    auto t = test::MakeTransport(p.address(), kNetworkPort);
    ASSERT_EQ(t->Open(), kVKOSuccess);
    char model[32];
    ASSERT_EQ(t->GetDeviceID(model, sizeof(model)), kVKOSuccess);
    EXPECT_STREQ(model, "QM01");
    char tiny[4];
    EXPECT_EQ(t->GetDeviceID(tiny, sizeof(tiny)), kVKOIOFailed) << "no room for the model";
}

TEST(NetworkTransport, MultiMebibyteJobArrivesIntact) {
    SimPrinter p;
    std::vector<uint8_t> job(5 * 1024 * 1024 + 123);
    std::mt19937 random(7);
    for (auto& b : job) {
        b = static_cast<uint8_t>(random());
    }
    auto t = test::MakeTransport<CVKOCmdTL02>(p.address(), kNetworkPort);
    const std::string name = "Chart";
    ASSERT_EQ(VKOCreateLock(t->lockSlot()), 0);
    ASSERT_EQ(t->PrepareJobCancel(&name), kVKOSuccess);
    ASSERT_EQ(t->StartPrinterStatusThread(), kVKOSuccess);
    constexpr size_t kPiece = 1024 * 1024;
    for (size_t at = 0; at < job.size(); at += kPiece) {
        const size_t n = std::min(kPiece, job.size() - at);
        ASSERT_EQ(t->PrintData(job.data() + at, static_cast<uint32_t>(n)), kVKOSuccess) << at;
    }
    EXPECT_EQ(WaitStopGetStatusThread(t.get()), 0);
    EXPECT_EQ(t->GetPrintEndFlag(), 0);
    VKOCloseLock(t->lockSlot());
    t->Close();
    ASSERT_TRUE(p.printer.waitForJobs(1, std::chrono::seconds(30)));
    const auto kept = p.printer.jobs()[0];
    EXPECT_TRUE(kept.complete);
    EXPECT_TRUE(kept.bytes == job) << "received " << kept.bytes.size() << " of " << job.size();
}

TEST(NetworkTransport, DroppedConnectionIsAnErrorNotAHang) {
    SimPrinter p;
    p.printer.dropAfter(300 * 1024);
    auto t = test::MakeTransport(p.address(), kNetworkPort);
    ASSERT_EQ(t->Open(), kVKOSuccess);
    const std::vector<uint8_t> piece(1024 * 1024, 0x22);
    EngineCode result = kVKOSuccess;
    // The drop shows at the latest once the socket buffers are full; a bounded number of pieces.
    for (int i = 0; i < 64 && result == kVKOSuccess; ++i) {
        result = t->PrintData(piece.data(), static_cast<uint32_t>(piece.size()));
    }
    EXPECT_EQ(result, kVKOIOFailed);
    ASSERT_TRUE(p.printer.waitForJobs(1, std::chrono::seconds(20)));
    EXPECT_FALSE(p.printer.jobs()[0].complete);
    EXPECT_EQ(p.printer.jobs()[0].bytes.size(), 300u * 1024);
}

// The module's error call-back sees what happened.
int32_t g_lastError = 0;
int32_t recordingHandler(void*, int32_t error, const char*) {
    g_lastError = error;
    return error;
}

TEST(NetworkTransport, PanelCancelIsReportedAsSuch) {
    SimPrinter p;
    p.printer.panelCancelAfter(64 * 1024);
    const std::string address = p.address();
    IOHandler io(std::span(reinterpret_cast<const uint8_t*>(address.data()), address.size()),
                 recordingHandler, nullptr, *BuildVKOPath(test::BuiltIoModule()));
    ASSERT_TRUE(io.initialised());
    ASSERT_EQ(io.Open(), 0);
    const std::vector<uint8_t> piece(1024 * 1024, 0x33);
    int32_t r = 0;
    for (int i = 0; i < 64 && r == 0; ++i) {
        uint32_t n = static_cast<uint32_t>(piece.size());
        r = io.Write(piece.data(), n);
    }
    EXPECT_EQ(r, VKO_ERR_PANEL_CANCEL);
    EXPECT_EQ(g_lastError, VKO_ERR_PANEL_CANCEL);
    // The status says so too: the engines' status thread stops the job on it.
    auto t = test::MakeTransport(address, kNetworkPort);
    ASSERT_EQ(t->Open(), kVKOSuccess);
    CStatusReply reply;
    ASSERT_EQ(t->GetStatus(reply), kVKOSuccess);
    uint8_t code = 0;
    ASSERT_EQ(reply.GetCancelCode(code), 1);
    EXPECT_EQ(code, kCancelCodePanel);
}

TEST(NetworkTransport, UnreachablePrinterFailsQuickly) {
    SimPrinter p;
    const std::string address = p.address();
    p.server.stop(); // nothing listens on these loopback ports any more
    auto t = test::MakeTransport(address, kNetworkPort);
    EXPECT_EQ(t->Open(), kVKOIOFailed);
}

TEST(SimulatedBackEnd, StatusDeviceIdAndQueriesInsideTheModule) {
    auto t = test::MakeTransport("sim:name=inside;model=QM07;platen=3;error=0", "USB002");
    ASSERT_EQ(t->Open(), kVKOSuccess);
    char model[16];
    ASSERT_EQ(t->GetDeviceID(model, sizeof(model)), kVKOSuccess);
    EXPECT_STREQ(model, "QM07");
    CStatusReply reply;
    ASSERT_EQ(t->GetStatus(reply), kVKOSuccess);
    EXPECT_EQ(reply.IsStatusError(), 1);
    int32_t gap = 0;
    EXPECT_EQ(t->GetPlatenGap(gap), kVKOSuccess);
    EXPECT_EQ(gap, 4);
    auto bad = test::MakeTransport("sim:name=bad;colour=blue");
    EXPECT_EQ(bad->Open(), kVKOIOFailed) << "an option the simulator does not know";
}

// The simulator's local port through the module: a locally attached printer with the IEEE 1284.4
// channel, whose job and channel records the test sees.
TEST(SimulatedBackEnd, LocalPortOfAServedSimulator) {
    SimPrinter p({.model = "QM12"}, test::SimPorts::NetworkAndLocal);
    auto t = test::MakeTransport<CVKOCmdTL06>(p.localAddress(), "USB001");
    ASSERT_FALSE(t->isNetwork());
    ASSERT_EQ(t->Open(), kVKOSuccess);
    char model[16];
    ASSERT_EQ(t->GetDeviceID(model, sizeof(model)), kVKOSuccess);
    EXPECT_STREQ(model, "QM12");
    EngineCode code = kVKOGeneral;
    EXPECT_EQ(t->IsAvailableD4(code), 1);
    EXPECT_EQ(code, kVKOSuccess);
    CStatusReply reply;
    ASSERT_EQ(t->GetStatus(reply), kVKOSuccess);
    EXPECT_EQ(reply.GetPrinterStatus(), kPrinterStatusReady);
    int32_t gap = 0;
    EXPECT_EQ(t->GetPlatenGap(gap), kVKOSuccess) << "a query answered on the data channel";
    EXPECT_EQ(gap, 2);
    // A job piece larger than one packet, then a channel reset that ends it as broken off.
    std::vector<uint8_t> job(200000, 0x5A);
    ASSERT_EQ(t->PrintData(job.data(), static_cast<uint32_t>(job.size())), kVKOSuccess);
    EXPECT_EQ(t->D4Reset(), kVKOSuccess);
    t->Close();
    const auto jobs = p.printer.jobs();
    ASSERT_FALSE(jobs.empty());
    EXPECT_FALSE(jobs.back().complete);
    // The platen-gap query went over the same connection before the job's bytes.
    ASSERT_GE(jobs.back().bytes.size(), job.size());
    EXPECT_TRUE(std::equal(job.rbegin(), job.rend(), jobs.back().bytes.rbegin()));
    EXPECT_EQ(p.printer.commands().back(), "rs 01");

    // Without the channel the reset is not sent.
    SimPrinter plain({.d4Channel = false}, test::SimPorts::NetworkAndLocal);
    auto u = test::MakeTransport<CVKOCmdTL06>(plain.localAddress(), "USB001");
    ASSERT_EQ(u->Open(), kVKOSuccess);
    EXPECT_EQ(u->IsAvailableD4Reset(), 0);
    u->D4Reset();
    EXPECT_TRUE(plain.printer.commands().empty());
}

TEST(SimulatedBackEnd, LocalPortNamesStayInThePrivateFolder) {
    for (const char* address :
         {"sim:socket=..", "sim:socket=", "sim:socket=a/b", "sim:socket=a;model=QM04",
          "sim:name=x;socket=a", "sim:socket=nobody-serves-this"}) {
        auto t = test::MakeTransport(address, "USB001");
        EXPECT_NE(t->Open(), kVKOSuccess) << address;
    }
}

} // namespace
} // namespace hl::engine
