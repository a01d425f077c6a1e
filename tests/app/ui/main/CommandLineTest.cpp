// The command line read before Qt starts: the program's own options, Qt's options passed on,
// and when the window has no display to go to.
#include "ui/main/CommandLine.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace hl {
namespace {

CommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "hueledger");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, ReadsItsOwnOptionsAndPassesQtsOn) {
    using Action = CommandLine::Action;
    struct Case {
        std::vector<const char*> args;
        Action action;
        std::string problem;
    };
    const Case cases[] = {
        {{}, Action::Run, ""},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        // The first of the program's options wins; what follows is not read.
        {{"--version", "--help"}, Action::Version, ""},
        {{"--help", "--bogus"}, Action::Help, ""},
        {{"-reverse", "--style", "Fusion", "-style=Fusion", "-qwindowtitle", "x"}, Action::Run, ""},
        {{"--bogus"}, Action::Usage, "unknown option: --bogus"},
        {{"-version"}, Action::Usage, "unknown option: -version"},
        {{"record.clb"}, Action::Usage, "unexpected argument: record.clb"},
        {{"-reverse", "-platform"}, Action::Usage, "-platform needs a value"},
        // A value is taken as a value, even one that looks like an option.
        {{"-qwindowtitle", "--help"}, Action::Run, ""},
    };
    for (const Case& c : cases) {
        const std::string name = c.args.empty() ? "(none)" : c.args.front();
        const CommandLine line = Parse(c.args);
        EXPECT_EQ(line.action, c.action) << name;
        EXPECT_EQ(line.problem, c.problem) << name;
    }
    const CommandLine line = Parse({"--platform", "offscreen", "-display", ":3"});
    EXPECT_EQ(line.platform, "offscreen");
    EXPECT_EQ(line.display, ":3");
}

TEST(CommandLineTest, MissingDisplayOnlyWhenEveryPlatformNeedsOne) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* qpa;
        std::vector<const char*> args;
        bool missing;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, {}, true},
        {"", "", "", {}, true},
        {nullptr, nullptr, "xcb", {}, true},
        {nullptr, nullptr, "wayland;xcb", {}, true},
        {nullptr, nullptr, "xcb:nograb", {}, true},
        {":0", nullptr, nullptr, {}, false},
        {nullptr, "wayland-0", "wayland", {}, false},
        {nullptr, nullptr, nullptr, {"-display", ":0"}, false},
        {nullptr, nullptr, "offscreen", {}, false},
        {nullptr, nullptr, "minimal", {}, false},
        {nullptr, nullptr, "vnc:size=800x600", {}, false},
        {nullptr, nullptr, "xcb;offscreen", {}, false},
        // A platform this check does not know is left to Qt.
        {nullptr, nullptr, "eglfs", {}, false},
        // -platform overrides QT_QPA_PLATFORM, as in Qt.
        {nullptr, nullptr, "xcb", {"-platform", "offscreen"}, false},
        {nullptr, nullptr, "offscreen", {"-platform", "xcb"}, true},
    };
    for (const Case& c : cases) {
        test::ScopedEnv env;
        env.Set("DISPLAY", c.display);
        env.Set("WAYLAND_DISPLAY", c.wayland);
        env.Set("QT_QPA_PLATFORM", c.qpa);
        const std::optional<std::string> message = MissingDisplay(Parse(c.args));
        EXPECT_EQ(message.has_value(), c.missing)
            << "DISPLAY " << (c.display ? c.display : "unset") << ", QT_QPA_PLATFORM "
            << (c.qpa ? c.qpa : "unset") << ", " << c.args.size() << " arguments";
        if (message) {
            EXPECT_TRUE(message->starts_with("hueledger: no display: ")) << *message;
        }
    }
}

} // namespace
} // namespace hl
