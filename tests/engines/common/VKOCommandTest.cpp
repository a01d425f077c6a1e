/*
 * Tests the base transport: opening and closing, its answers without a connection or module, the
 * error handler, the thread that polls the printer status, and the locks. The thread tests script
 * the simulator's replies, create the lock, start the thread, stop it and then read the flags it
 * left. The lock has to exist before the thread starts and is closed only after the thread has
 * been joined.
 */
#include "engines/common/VKOCommand.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace hl::engine {
namespace {

using test::SimPrinter;

TEST(VKOCommand, OpenTwiceAndClose) {
    SimPrinter p;
    auto t = test::MakeTransport(p.address());
    EXPECT_FALSE(t->isNetwork());
    EXPECT_EQ(t->Open(), kVKOSuccess);
    // Opening an open transport succeeds and leaves it open.
    EXPECT_EQ(t->Open(), kVKOSuccess);
    EXPECT_TRUE(t->isOpened());
    t->Close();
    EXPECT_FALSE(t->isOpened());
    EXPECT_NE(t->GetIOHandler(), nullptr) << "the wrapper stays until the transport goes";
}

TEST(VKOCommand, WithoutTheModule) {
    test::ScratchDir empty;
    {
        const std::string address = "sim:";
        // The address is passed as a span, which only refers to the string's characters. The
        // string is declared first so that it outlives the transport.
        CVKOCommand t(std::span(reinterpret_cast<const uint8_t*>(address.data()), address.size()),
                      *MakePascalPortName("USB001"), 0, 0,
                      Locations().withPlugInsFolder(empty.path()));
        EXPECT_EQ(t.Open(), kVKOIOFailed) << "a missing module never opens";
        CStatusReply reply;
        EXPECT_EQ(t.GetStatus(reply), kVKOIOFailed);
    }
    // Locations that know no tree (a module outside a bundle): no path at all.
    const std::string address = "sim:";
    CVKOCommand t(std::span(reinterpret_cast<const uint8_t*>(address.data()), address.size()),
                  *MakePascalPortName("USB001"), 0, 0, Locations());
    // No known plug-ins path has its own code, unlike the case above, where a folder is known but
    // holds no module.
    EXPECT_EQ(t.Open(), kVKONoPluginPath);
}

TEST(VKOCommand, NothingButFailuresBeforeOpen) {
    auto t = test::MakeTransport("sim:");
    CStatusReply reply;
    EXPECT_EQ(t->GetStatus(reply), kVKOGeneral);
    const uint8_t byte = 0;
    EXPECT_EQ(t->Send(&byte, 1), kVKOGeneral);
    uint8_t reply2[8];
    uint32_t size = sizeof(reply2);
    EXPECT_EQ(t->SendAndRecv(&byte, 1, reply2, size), kVKOGeneral);
    // The code starts as success to show that the call overwrites it when there is no connection.
    EngineCode code = kVKOSuccess;
    EXPECT_EQ(t->IsAvailableD4(code), 0);
    EXPECT_EQ(code, kVKOGeneral);
    char model[8];
    EXPECT_EQ(t->GetDeviceID(model, sizeof(model)), kVKOGeneral);
    EXPECT_EQ(t->Control(&byte, 0, nullptr, 0), kVKOSuccess) << "no input: nothing to do";
}

TEST(VKOCommand, ErrorHandlerStopsOnlyAfterThePrintEnd) {
    // A null transport is allowed, and the error comes back unchanged. The same holds for a real
    // transport until its print end flag is set; from then on the handler answers with the stop
    // code.
    EXPECT_EQ(VKOCommandErrorHandler(nullptr, VKO_ERR_IO, ""), VKO_ERR_IO);
    auto t = test::MakeTransport("sim:");
    EXPECT_EQ(VKOCommandErrorHandler(t.get(), VKO_ERR_TIMEOUT, ""), VKO_ERR_TIMEOUT);
    t->SetPrintEndFlag(1);
    EXPECT_EQ(VKOCommandErrorHandler(t.get(), VKO_ERR_TIMEOUT, ""), VKO_ERR_STOPPED);
}

TEST(VKOCommand, CommandTooLongForOneSnmpRequestIsRefused) {
    SimPrinter p;
    auto t = test::MakeTransport(p.address(), "TCP/IP 127.0.0.1");
    ASSERT_EQ(t->Open(), kVKOSuccess);
    // 120 plain bytes give a tail of 120 + 4 = 124. Together with the rest of the message this is
    // well over the 127 that a one-byte length can hold.
    const std::vector<uint8_t> command(120, 'A');
    uint8_t reply[512];
    uint32_t size = sizeof(reply);
    EXPECT_EQ(t->SendAndRecv(command.data(), static_cast<uint32_t>(command.size()), reply, size),
              kVKOGeneral);
}

// ---- The printer-status thread ----

struct StatusThreadCase {
    // Also used as the suffix of the test's name, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    // The reply the simulator repeats: the printer status first, then an optional error code, then
    // a further optional code that only the panel cancel case sets.
    sim::StatusStep step;
    // The two flags expected once the thread has been joined.
    uint16_t printEnd;
    uint16_t printerCancel;
};

class StatusThread : public testing::TestWithParam<StatusThreadCase> {};

TEST_P(StatusThread, EndsOnAFatalErrorOrAPanelCancelAndKeepsPollingOtherwise) {
    const StatusThreadCase& c = GetParam();
    SimPrinter p;
    // Fifty copies keep the reply the same if the thread polls more than once before it is
    // stopped.
    p.printer.scriptStatus(std::vector<sim::StatusStep>(50, c.step));
    auto t = test::MakeTransport(p.address(), "TCP/IP 127.0.0.1");
    ASSERT_EQ(t->Open(), kVKOSuccess);
    ASSERT_EQ(VKOCreateLock(t->lockSlot()), 0);
    ASSERT_EQ(t->StartPrinterStatusThread(), kVKOSuccess);
    // The thread reads the status before it first looks at its end flag.
    EXPECT_EQ(WaitStopGetStatusThread(t.get()), 0);
    EXPECT_EQ(t->GetPrintEndFlag(), c.printEnd);
    EXPECT_EQ(t->GetPrinterCancelFlag(), c.printerCancel);
    EXPECT_EQ(t->GetStatusThreadEndFlag(), 0) << "a joined thread leaves the flag reset";
    // Stopping right after the start still leaves at least one status read, so the flags checked
    // above rest on a real reply.
    EXPECT_GE(p.printer.statusReads(), 1u);
    EXPECT_EQ(VKOCloseLock(t->lockSlot()), 0);
}

// Error 0x05 ends the print, while 0x06 belongs to the errors that are waited out and sets neither
// flag. A panel cancel sets only its own flag, so the two reasons for ending can be told apart.
INSTANTIATE_TEST_SUITE_P(Replies, StatusThread,
                         testing::Values(StatusThreadCase{"InkOutIsFatal", {0, 0x05, {}}, 1, 0},
                                         StatusThreadCase{
                                             "PaperOutIsWaitedOut", {0, 0x06, {}}, 0, 0},
                                         StatusThreadCase{"PanelCancel", {2, {}, 0x81}, 0, 1},
                                         StatusThreadCase{"Printing", {2, {}, {}}, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VKOCommand, StopWithoutAThreadLeavesTheEndFlagSet) {
    auto t = test::MakeTransport("sim:");
    EXPECT_EQ(WaitStopGetStatusThread(t.get()), 0);
    // With no thread to join, nobody resets the flag, so it stays at 1. The thread tests above see
    // 0 after the join.
    EXPECT_EQ(t->GetStatusThreadEndFlag(), 1);
    EXPECT_EQ(WaitStopGetStatusThread(nullptr), -1);
}

TEST(VKOCommand, NonFatalJobErrors) {
    EXPECT_TRUE(IsNonFatalJobError(0x06));
    EXPECT_TRUE(IsNonFatalJobError(0x2B));
    EXPECT_FALSE(IsNonFatalJobError(0x05));
    // No error at all also gives false, so false alone does not mean that a fatal error is
    // present.
    EXPECT_FALSE(IsNonFatalJobError(0x00));
}

TEST(VKOLocks, Slots) {
    SWMHandle slot = nullptr;
    EXPECT_EQ(VKOCreateLock(&slot), 0);
    // Creating needs an empty slot. A second attempt fails, and the first lock stays usable, as
    // the next calls show.
    EXPECT_EQ(VKOCreateLock(&slot), -1) << "the slot is taken";
    EXPECT_EQ(VKOLock(slot), 0);
    EXPECT_EQ(VKOunLock(slot), 0);
    EXPECT_EQ(VKOCloseLock(&slot), 0);
    // Closing empties the slot, which is why it takes the slot's address, while locking and
    // unlocking take the handle itself.
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(VKOLock(nullptr), -1);
    EXPECT_EQ(VKOunLock(nullptr), -1);
    EXPECT_EQ(VKOCloseLock(nullptr), -1);
}

} // namespace
} // namespace hl::engine
