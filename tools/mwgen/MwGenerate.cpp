// Writes the authored microweave resource set below a folder: mwgen <MW folder>.
// mwgen --fuzz-corpus <folder> writes the seed corpus of the resource-reader fuzz target instead:
// one file per reader, its selector byte and argument byte before an authored resource.
// mwgen --rcg <MW folder> writes the raster command generator's weaves as "<number in hex>.bin";
// mwgen --rcg-e <MW folder> the same for the weaves of the second resource format;
// mwgen --rcg-fuzz-corpus <folder> the seeds of its resource fuzz target (the weave and the
// resource replaced, then that resource).
#include "foundation/SafeFiles.h"
#include "microweave/MwLayout.h"
#include "mwgen/MwAuthoredSet.h"
#include "mwgen/RcgWeaves.h"
#include "mwgen/RcgWeavesE.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>

namespace {

int writeCorpus(const std::filesystem::path& folder) {
    std::map<int32_t, std::vector<uint8_t>> set;
    for (const hl::res::MwResourceFile& f : hl::res::AuthoredMicroweaveSet()) {
        set[f.number] = f.bytes;
    }
    namespace L = hl::mw::layout;
    // Selector, argument and the resource each reader of the fuzz target takes.
    const struct {
        uint8_t selector, arg;
        int32_t number;
    } seeds[] = {{0, 0, L::kDriverDependent},   {1, 0, L::kCommands},
                 {2, 0, L::kKeysManyColours},   {4, 1, L::kModeTable},
                 {6, 1, L::kMaskPatterns},      {6, 2, L::kFeedPatterns},
                 {8, 0x8A, L::kMaskTables2Bit}, {10, 0, L::kModeTable},
                 {10, 1, L::kFeedPatterns},     {10, 2, L::kMaskPatterns},
                 {10, 4, L::kDriverDependent},  {10, 0x86, L::kKeysManyColours}};
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    int n = 0;
    for (const auto& s : seeds) {
        std::vector<uint8_t> bytes{s.selector, s.arg};
        const auto& r = set[s.number];
        bytes.insert(bytes.end(), r.begin(), r.end());
        if (!ec) {
            ec = hl::WriteFileAtomically(folder / ("seed" + std::to_string(n++)), bytes);
        }
    }
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}

int writeFiles(const std::filesystem::path& folder,
               const std::vector<std::pair<std::filesystem::path, std::vector<uint8_t>>>& files) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& [name, bytes] : files) {
        if (!ec) {
            ec = hl::WriteFileAtomically(folder / name, bytes);
        }
    }
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}

std::string hexName(uint32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "%x.bin", number);
    return name;
}

int writeRcg(const std::filesystem::path& folder, bool formatE) {
    std::vector<std::pair<std::filesystem::path, std::vector<uint8_t>>> files;
    const auto set = formatE ? hl::res::RcgWeaveResourcesE() : hl::res::RcgWeaveResources();
    for (auto& [number, bytes] : set) {
        files.emplace_back(hexName(number), bytes);
    }
    return writeFiles(folder, files);
}

int writeRcgCorpus(const std::filesystem::path& folder) {
    std::vector<std::pair<std::filesystem::path, std::vector<uint8_t>>> files;
    const auto set = hl::res::RcgWeaveResources();
    int n = 0;
    for (uint8_t weave = 1; weave <= 4; ++weave) {
        for (uint8_t replaced = 0; replaced < 3; ++replaced) {
            const uint32_t number = replaced == 0   ? 256
                                    : replaced == 1 ? hl::res::kRcgColourMap
                                                    : 0x200u + weave;
            std::vector<uint8_t> bytes{weave, replaced};
            for (const auto& [k, r] : set) {
                if (k == number) {
                    bytes.insert(bytes.end(), r.begin(), r.end());
                }
            }
            files.emplace_back("seed" + std::to_string(n++), bytes);
        }
    }
    // The second format's set: bit 5 of the second byte, the weave key less one first, the
    // directory with the key's entry added for the keys outside the sample set.
    for (uint8_t weave = 1; weave <= 7; ++weave) {
        const auto w = static_cast<hl::res::RcgWeaveE>(weave);
        const bool sample = w == hl::res::RcgWeaveE::SingleRow || w == hl::res::RcgWeaveE::PolInterleave;
        for (uint8_t replaced = 0; replaced < 3; ++replaced) {
            std::vector<uint8_t> resource;
            if (replaced == 0) {
                resource = hl::res::WriteRcgDirectory(sample ? hl::res::RcgWeaveDirectoryE()
                                                             : hl::res::RcgWeaveDirectoryEWith(w));
            } else if (replaced == 1) {
                resource = hl::res::WriteRcgColourMap(hl::res::RcgWeaveColourMapE());
            } else {
                resource = hl::res::WriteRcgUnitE(hl::res::RcgWeaveUnitE(w));
            }
            // The second byte's value modulo 3 picks the resource: 0x20 + (replaced + 1) % 3.
            std::vector<uint8_t> bytes{static_cast<uint8_t>(weave - 1),
                                       static_cast<uint8_t>(0x20 + (replaced + 1) % 3)};
            bytes.insert(bytes.end(), resource.begin(), resource.end());
            files.emplace_back("seed" + std::to_string(n++), bytes);
        }
    }
    // Print modes at the generator's edges, each replacing its weave's print mode or unit: the
    // colour/mono weave with a monochrome lead of several search windows (4 of 4 lines, 9 of 1),
    // a single-row mode with two mask rows at repeat 1, a row-colour record with two codes that
    // print, and the mono-rows unit with a colour pass group of 2 and a monochrome one of 1, and
    // with a monochrome lead of three of its weave's feeds.
    auto edge = [&](uint8_t key, uint8_t selector, const std::vector<uint8_t>& resource) {
        std::vector<uint8_t> bytes{key, selector};
        bytes.insert(bytes.end(), resource.begin(), resource.end());
        files.emplace_back("seed" + std::to_string(n++), bytes);
    };
    hl::res::RcgPrintMode mono = hl::res::RcgWeavePrintMode(hl::res::RcgWeave::ColourMono);
    mono.search_to = 4;
    mono.cm_mono_gap = 16;
    edge(3, 2, hl::res::WriteRcgPrintMode(mono));
    mono.search_to = 1;
    mono.cm_mono_gap = 9;
    edge(3, 2, hl::res::WriteRcgPrintMode(mono));
    hl::res::RcgPrintMode rows = hl::res::RcgWeavePrintMode(hl::res::RcgWeave::SingleRow);
    rows.jt_phases = 2;
    rows.jt_table = hl::res::RcgPassThroughJumpTable(2, {0xCC, 0x33});
    edge(0, 2, hl::res::WriteRcgPrintMode(rows));
    hl::res::RcgUnitE rowColour = hl::res::RcgWeaveUnitE(hl::res::RcgWeaveE::RowColour);
    rowColour.row_colour_codes = {0x08, 0x09};
    edge(4, 0x20, hl::res::WriteRcgUnitE(rowColour));
    hl::res::RcgUnitE groups = hl::res::RcgWeaveUnitE(hl::res::RcgWeaveE::MonoRows);
    groups.pass_group = 2;
    groups.mono_pass_group = 1;
    edge(3, 0x20, hl::res::WriteRcgUnitE(groups));
    hl::res::RcgUnitE lead = hl::res::RcgWeaveUnitE(hl::res::RcgWeaveE::MonoRows);
    lead.mono_lead = 24;
    edge(3, 0x20, hl::res::WriteRcgUnitE(lead));
    return writeFiles(folder, files);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <MW folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    if (std::string_view(argv[1]) == "--fuzz-corpus") {
        return argc == 3 ? writeCorpus(argv[2]) : 2;
    }
    if (std::string_view(argv[1]) == "--rcg") {
        return argc == 3 ? writeRcg(argv[2], false) : 2;
    }
    if (std::string_view(argv[1]) == "--rcg-e") {
        return argc == 3 ? writeRcg(argv[2], true) : 2;
    }
    if (std::string_view(argv[1]) == "--rcg-fuzz-corpus") {
        return argc == 3 ? writeRcgCorpus(argv[2]) : 2;
    }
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
