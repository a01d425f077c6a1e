// hl-printers: the maker's printers the printer directory finds on this computer, as the
// application's printer list starts from them (print queues, USB printer-class devices,
// ~/.config/miral/Printers.conf and its simulated printers).
//
//   hl-printers [--help]
//
// Prints one line per printer, "<queue>\t<model>\t<port>", and exits 0; exits 1 when there is
// none. scripts/run asks it whether to start the printer simulator.
#include "engines/directory/PrinterDirectory.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// The manual page (hl-printers.1) is checked against this text.
constexpr char kUsage[] =
    "Usage: hl-printers [--help]\n"
    "Lists the MIRAL printers HueLedger finds on this computer, one line each:\n"
    "queue, model and port, separated by tabs.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this text and exit\n"
    "\n"
    "Environment:\n"
    "  XDG_CONFIG_HOME   holds miral/Printers.conf, printers to use besides those found\n"
    "\n"
    "Files:\n"
    "  ${XDG_CONFIG_HOME:-~/.config}/miral/Printers.conf\n"
    "                    printers to list besides the print queues and USB devices\n"
    "\n"
    "Exit status:\n"
    "  0  at least one printer was found\n"
    "  1  no printer was found\n"
    "  2  a wrong argument, or the printers could not be listed\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        const auto printers = hl::directory::ListPrinters();
        for (const auto& p : printers) {
            std::printf("%s\t%s\t%s\n", p.queue.c_str(), p.model.c_str(), p.port.c_str());
        }
        return printers.empty() ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hl-printers: %s\n", e.what());
        return 2;
    }
}
