// instrres <printer definitions folder> <authored instrument files folder> <output folder>
// Writes every instrument plug-in's Resources folder (see InstrResources.h).

#include "InstrResources.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: instrres <resources> <authored> <out>\n");
        return 2;
    }
    try {
        hl::instrres::WriteAll(argv[1], argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "instrres: %s\n", e.what());
        return 1;
    }
    return 0;
}
