// hl-printers: the maker's printers the printer directory finds on this computer, as the
// application's printer list starts from them (print queues, USB printer-class devices,
// ~/.config/miral/Printers.conf and its simulated printers).
//
//   hl-printers
//
// Prints one line per printer, "<queue>\t<model>\t<port>", and exits 0; exits 1 when there is
// none. scripts/run asks it whether to start the printer simulator.
#include "engines/directory/PrinterDirectory.h"

#include <cstdio>
#include <exception>

int main(int argc, char**) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: hl-printers\n");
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
