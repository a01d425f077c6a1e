/*
 * Reads the arguments into a CommandLine value, supplies the help and version texts, and decides
 * whether the window would have no display to go to. ParseCommandLine tests arguments against two
 * option tables and records the platform and display named there; MissingDisplay then weighs those
 * two fields against the environment, so parsing has to come first. Nothing here prints, exits or
 * changes argv: the results are plain values for the caller to act on.
 */
#include "ui/main/CommandLine.h"

#include "ui/main/LocalizeObjects.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace hl {
namespace {

// Qt's documented options of QGuiApplication and QApplication, as Qt spells them (one dash;
// Qt takes two as well) and whether a value follows as the next argument.
struct QtOption {
    // Kept with one dash, the form to which FindQtOption reduces an argument before comparing.
    std::string_view name;
    bool takesValue;
};
// The size must match the list. A fifteenth entry does not compile, while a size above the number
// of entries leaves some with an empty name, which an empty argument would then match.
constexpr std::array<QtOption, 14> kQtOptions{{
    {"-platform", true},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-qwindowgeometry", true},
    {"-qwindowicon", true},
    {"-qwindowtitle", true},
    {"-session", true},
    {"-display", true},
    {"-geometry", true},
    {"-style", true},
    {"-stylesheet", true},
    {"-reverse", false},
    {"-widgetcount", false},
}};
// Options Qt also takes as "-name=value".
constexpr std::array<std::string_view, 3> kQtJoinedOptions{
    "-style=", "-stylesheet=", "-qmljsdebugger="};

// Drops one of two leading dashes, so "--platform" and "-platform" find the same entry, while
// "---platform" becomes "--platform" and finds none. The pointer leads into the constant table and
// stays valid; null means the option is not listed.
const QtOption* FindQtOption(std::string_view arg) {
    if (arg.starts_with("--")) {
        arg.remove_prefix(1);
    }
    for (const QtOption& option : kQtOptions) {
        if (arg == option.name) {
            return &option;
        }
    }
    return nullptr;
}

// The prefixes end in "=", so a bare "-style" is not taken here and goes on to the table, where it
// needs a value as the next argument.
bool IsJoinedQtOption(std::string_view arg) {
    if (arg.starts_with("--")) {
        arg.remove_prefix(1);
    }
    for (std::string_view prefix : kQtJoinedOptions) {
        if (arg.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

// An environment value when it is set and not empty.
std::optional<std::string_view> Env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') {
        return std::nullopt;
    }
    return std::string_view(value);
}

// A platform the window needs DISPLAY or WAYLAND_DISPLAY for.
bool NeedsDisplay(std::string_view platform) {
    // "name:options", as in "xcb:nograb" or "vnc:size=800x600".
    platform = platform.substr(0, platform.find(':'));
    return platform == "xcb" || platform.starts_with("wayland");
}

} // namespace

// Works from left to right and stops at the first argument that decides the action: "--help -x"
// gives Help, "-x --help" gives Usage. With no arguments the action stays Run.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (arg == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
        if (IsJoinedQtOption(arg)) {
            continue;
        }
        const QtOption* option = FindQtOption(arg);
        // The test for a last argument has to come before argv[++i] below, which would otherwise
        // read past the arguments.
        if (option == nullptr || (option->takesValue && i + 1 == argc)) {
            line.action = CommandLine::Action::Usage;
            if (option != nullptr) {
                line.problem = std::string(arg) + " needs a value";
            } else {
                // The program opens no files: a plain word is as wrong as an unknown option.
                line.problem =
                    (arg.starts_with('-') ? "unknown option: " : "unexpected argument: ") +
                    std::string(arg);
            }
            return line;
        }
        if (option->takesValue) {
            // Stepping i here keeps the value from being examined as an option: in "-style --help"
            // the second word is the style's value and no help is asked for. A repeated -platform
            // or -display keeps the last value.
            const std::string value = argv[++i];
            if (option->name == "-platform") {
                line.platform = value;
            } else if (option->name == "-display") {
                line.display = value;
            }
        }
    }
    return line;
}

// The options and exit numbers repeat the parser and ExitStatus by hand, so a change there has to
// be made here too.
std::string UsageText() {
    return "Usage: hueledger [--help | --version] [Qt's options]\n"
           "Calibrates the colour output of MIRAL inkjet printers.\n"
           "\n"
           "Options:\n"
           "  -h, --help     print this text and exit\n"
           "  --version      print the version and exit\n"
           "  Qt's options (-platform NAME, -display DISPLAY, -style NAME, -reverse, ...)\n"
           "  go on to Qt.\n"
           "\n"
           "Environment:\n"
           "  HUELEDGER_ROOT    the folder of records and preferences (else\n"
           "                    ${XDG_DATA_HOME:-~/.local/share}/miral)\n"
           "  XDG_CONFIG_HOME   holds miral/Printers.conf, printers to use besides those found\n"
           "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG\n"
           "                    the language of the screens\n"
           "  DISPLAY, WAYLAND_DISPLAY\n"
           "                    the X11 or Wayland display the window goes to\n"
           "  QT_QPA_PLATFORM   Qt's platform: xcb or wayland need a display; offscreen, minimal\n"
           "                    and vnc do not\n"
           "  HUELEDGER_SIM_CLOCK_SPEED\n"
           "                    read by scripts/run: the clock speed of the simulated set-up\n"
           "  HL_HALFTONE_PLANES\n"
           "                    a file to which the print-data plug-ins write the halftone\n"
           "                    planes of each job (for checking jobs dot for dot)\n"
           "\n"
           "Files:\n"
           "  $HUELEDGER_ROOT/MIRAL HueLedger/\n"
           "                    calibration records (Data/), the printer driver's pointer files\n"
           "                    and the preference list com.miral.HueLedger.plist\n"
           "  $HUELEDGER_ROOT/MHL Data/\n"
           "                    the measurement and chart diagnostics\n"
           "  ${XDG_CONFIG_HOME:-~/.config}/miral/\n"
           "                    Printers.conf, PrinterIO.conf and the instruments' state\n"
           "  ${XDG_RUNTIME_DIR}/hueledger, else /tmp/hueledger-UID\n"
           "                    the private temporary folder\n"
           "\n"
           "Exit status:\n"
           "  0  ended normally, or the help or version printed\n"
           "  1  not started: HueLedger runs already for this user but does not answer, or\n"
           "     the private temporary folder cannot be used\n"
           "  2  an option it does not know (the usage goes to stderr)\n"
           "  3  no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n";
}

std::string VersionText() {
    return "HueLedger " + ApplicationShortVersion() + "\n";
}

std::optional<std::string> MissingDisplay(const CommandLine& line) {
    if (line.display || Env("DISPLAY") || Env("WAYLAND_DISPLAY")) {
        return std::nullopt;
    }
    const std::optional<std::string_view> env = Env("QT_QPA_PLATFORM");
    // -platform replaces QT_QPA_PLATFORM and is not joined with it; with neither, the list is
    // empty, the loop is passed over and the message is returned.
    std::string_view platforms =
        line.platform ? std::string_view(*line.platform) : env.value_or(std::string_view());
    // Qt tries the platforms of a list ("wayland;xcb") in turn; none named is its default,
    // xcb or Wayland here.
    while (!platforms.empty()) {
        const std::size_t end = platforms.find(';');
        const std::string_view name = platforms.substr(0, end);
        // One platform that needs no display is enough. In "wayland;offscreen" the first name
        // leads on to the next and the second returns nullopt; empty names, as in ";xcb", are
        // skipped.
        if (!name.empty() && !NeedsDisplay(name)) {
            return std::nullopt;
        }
        platforms = end == std::string_view::npos ? std::string_view() : platforms.substr(end + 1);
    }
    return "hueledger: no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the window "
           "has nowhere to go. Start HueLedger from a desktop session, set DISPLAY (X11) or "
           "WAYLAND_DISPLAY (Wayland), or run it under an X server such as "
           "\"xvfb-run hueledger\".\n";
}

} // namespace hl
