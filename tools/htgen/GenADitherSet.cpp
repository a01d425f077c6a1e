#include "htgen/GenADitherSet.h"

#include "reswriter/HalftoneWriter.h"

namespace hl::res {

namespace {

struct ModelPrefix {
    std::string_view model;
    const char* pattern;
};
constexpr ModelPrefix kPatterns[] = {
    {"QM01", "HT/KitE%03d.bin"}, {"QM02", "HT/Kyt%03d.bin"}, {"QM03", "HT/Quon%03d.bin"}};

// Ten records in dot-size slot order, spreading the planes' starts over the mask in eighths of
// its width and height (even rows, so that each start opens a row pair).
Bytes DitherOffsets() {
    DitherOffsetRes r;
    for (uint8_t k = 0; k < 10; ++k) {
        r.records.push_back({uint8_t((3 * k) % 8), 8, k, uint8_t((5 * k + 1) % 8), 8, 0});
    }
    return WriteDitherOffset(r);
}

} // namespace

std::map<int32_t, std::vector<uint8_t>> GenADitherResources() {
    std::map<int32_t, std::vector<uint8_t>> set;
    int32_t seed = 1;
    for (int32_t n : kGenADitherMasks) {
        set[n] = DitherMask(64, 64, seed++);
    }
    set[kGenADitherOffset] = DitherOffsets();
    return set;
}

std::vector<PackFile> GenADitherSet(std::string_view model) {
    for (const ModelPrefix& p : kPatterns) {
        if (p.model != model) {
            continue;
        }
        std::vector<PackFile> files;
        for (auto& [n, bytes] : GenADitherResources()) {
            files.push_back({NumberedName(p.pattern, n), std::move(bytes)});
        }
        return files;
    }
    return {};
}

std::string WriteGenADitherSet(const std::filesystem::path& resources, std::string_view model) {
    return WritePackFiles(resources, GenADitherSet(model));
}

} // namespace hl::res
