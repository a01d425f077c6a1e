#include "ui/wizard/WizardClock.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace hl {
namespace {

// The simulated set-up's clock speed: only a plain number from 1 to the limit is taken; anything
// else, or no settings file, is real time.
TEST(WizardClock, TheSimulatedSetUpFileSetsTheClockSpeed) {
    struct Case {
        const char* text; // null: no file
        double speed;
    };
    const Case cases[] = {
        {nullptr, 1.0},
        {"ClockSpeed=30\r\n", 30.0},
        {"[SimulatedSetUp]\r\nClockSpeed=2.5\r\n", 2.5},
        {"ClockSpeed=1000", 1000.0},
        {"ClockSpeed=1001\r\n", 1.0},
        {"ClockSpeed=0\r\n", 1.0},
        {"ClockSpeed=0.5\r\n", 1.0},
        {"ClockSpeed=-30\r\n", 1.0},
        {"ClockSpeed=30x\r\n", 1.0},
        {"ClockSpeed=nan\r\n", 1.0},
        {"ClockSpeed=inf\r\n", 1.0},
        {"ClockSpeed=\r\n", 1.0},
        {"Speed=30\r\n", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no file");
        test::ScratchDir resources{"hl-clock"};
        if (c.text != nullptr) {
            test::WriteFileText(resources / kSimulatedSetUpFile, c.text);
        }
        EXPECT_EQ(ClockSpeedOf(resources.path()), c.speed);
    }
    test::ScratchDir resources{"hl-clock"};
    ASSERT_EQ(::mkfifo((resources / kSimulatedSetUpFile).c_str(), 0600), 0);
    EXPECT_EQ(ClockSpeedOf(resources.path()), 1.0) << "a pipe is read";
}

// At speed 1 the application uses the system's wizard clock; a faster one lets the clock's
// time pass that much sooner, its dates too.
TEST(WizardClock, TheApplicationClockRunsAtItsSpeed) {
    EXPECT_EQ(ApplicationWizardClock(1.0), SystemWizardClock());
    const auto fast = ApplicationWizardClock(1000.0);
    ASSERT_NE(fast, SystemWizardClock());
    const auto* steady = dynamic_cast<const SteadyClock*>(&fast->clock());
    ASSERT_NE(steady, nullptr);
    EXPECT_EQ(steady->speed(), 1000.0);
    const Date before = fast->now();
    fast->sleep(std::chrono::seconds(60), {}); // a minute of the clock
    EXPECT_GE(fast->now().secondsSince1970 - before.secondsSince1970, 60.0);
}

} // namespace
} // namespace hl
