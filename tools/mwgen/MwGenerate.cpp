// Writes the authored microweave resource set below a folder: mwgen <MW folder>.
#include "foundation/SafeFiles.h"
#include "mwgen/MwAuthoredSet.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <MW folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const hl::res::MwResourceFile& f : hl::res::AuthoredMicroweaveSet()) {
        const std::filesystem::path path = root / hl::res::MwResourcePath(f.number);
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!ec) {
            ec = hl::WriteFileAtomically(path, f.bytes);
        }
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), ec.message().c_str());
            return 1;
        }
    }
    return 0;
}
