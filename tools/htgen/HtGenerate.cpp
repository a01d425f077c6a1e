// Writes the QM04HT halftone resource pack and nozzle-check pattern below a bundle's
// Resources/ folder: htgen <Resources folder>.
#include "htgen/QM04HalftoneSet.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Resources folder>\n", argv[0]);
        return 2;
    }
    const std::string failure = hl::res::WriteQM04HalftonePack(argv[1]);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    return 0;
}
