// The program's command line, read before Qt starts: its own options (--help, --version),
// Qt's options, which go on to Qt, and whether the window has a display to go to.
#pragma once

#include <optional>
#include <string>

namespace hl {

// The program's exit statuses besides 0 (ended normally, or --help and --version printed).
enum class ExitStatus : int {
    NotStarted = 1, // another HueLedger runs for this user, or the private folder is unusable
    Usage = 2,      // an option the program does not know; the usage went to stderr
    NoDisplay = 3,  // the window has no display to go to
};

struct CommandLine {
    enum class Action { Run, Help, Version, Usage };
    Action action = Action::Run;
    // Usage: what was wrong, as "unknown option: --x", "unexpected argument: x" or
    // "-platform needs a value".
    std::string problem;
    // Qt's -platform and -display, when given.
    std::optional<std::string> platform;
    std::optional<std::string> display;
};

// Reads argv (argv[0] is the program). --help/-h and --version win over everything after
// them; Qt's own options (with one dash or two) are accepted and left in argv for Qt;
// any other argument, or a Qt option without its value, answers Usage.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The usage text (options, environment and exit statuses), ending in a newline.
std::string UsageText();

// The line --version prints, ending in a newline.
std::string VersionText();

// When every platform Qt would try (-platform, else QT_QPA_PLATFORM, else Qt's default) is
// xcb or Wayland and none of -display, DISPLAY and WAYLAND_DISPLAY names a display: the
// message to print, which says what to do; nullopt otherwise (a platform that needs no
// display, or one this check does not know, is left to Qt).
std::optional<std::string> MissingDisplay(const CommandLine& line);

} // namespace hl
