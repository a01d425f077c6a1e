#include "htgen/GenAHalftoneSet.h"

#include "gen-a/job/Models.h"
#include "htgen/QM01HalftoneSet.h"
#include "htgen/PrintSettingsRows.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace hl::res {

namespace {

// The media classes of the print modes (the front-end-A tables' media types), the keys of the
// halftone set's colour tables.
constexpr int32_t kGlossy = kQM01Glossy, kSemigloss = kQM01Semigloss, kPlain = kQM01Plain;

// The models' media: the definitions' two media ids, media class, colour-management sub-type
// (the matte papers take the semigloss class's matte table), the black inks it takes (0 photo,
// 1 matte, 2 both) and whether it prints 2880 x 1440.
struct GenAMedia {
    int32_t ids[2];
    int32_t mediaClass;
    int32_t subType;
    int32_t blacks;
    bool fine;
};
constexpr int32_t kPhoto = kQM01PhotoPapers, kMatte = kQM01MattePapers;
constexpr GenAMedia kMedia[] = {
    {{2, 12}, kGlossy, kPhoto, 0, true},     {{38, 16}, kSemigloss, kPhoto, 0, true},
    {{72, 73}, kSemigloss, kPhoto, 2, true}, {{4, 13}, kSemigloss, kMatte, 1, true},
    {{5, 14}, kSemigloss, kMatte, 1, true},  {{7, 61}, kPlain, kPhoto, 2, false},
};
// h x v, bits per dot and the dot-size number (the file's, without the base of 100).
struct GenAResolution {
    int32_t h, v, dotBits, dotSize;
};
constexpr GenAResolution kResolutions[] = {
    {720, 720, 2, 16}, {1440, 720, 2, 18}, {2880, 1440, 1, 5}};
constexpr int32_t kPaperPaths[] = {1, 2, 3}; // auto sheet feeder, manual feed, roll
constexpr int32_t kRoll = 3;
constexpr int32_t kHtDither = 1;

} // namespace

std::string GenAPrintSettings() {
    char line[160];
    return PrintSettingsText(
        kMedia, kResolutions, kPaperPaths,
        [&](const GenAMedia& m, int32_t id, int32_t ink, const GenAResolution& r) {
            // paper id, ink info, media class, resolutions, colour-management sub-type, colour
            // class, halftone method and sub-type, bits per dot, dot size, any job (flag match
            // -1), interlace.
            std::snprintf(line, sizeof line, "%d, %d, %d, %d, %d, %d, 0, %d, 0, %d, %d, -1, 0", id,
                          ink, m.mediaClass, r.h, r.v, m.subType, kHtDither, r.dotBits, r.dotSize);
            return std::string(line);
        },
        [&](const GenAMedia& m, int32_t id, int32_t path) {
            const bool roll = path == kRoll;
            // paper id, paper path, gap, -, -, paper feed, vacuum, top margin, -, -, -, feed
            // offset, cutter margin, -, roll tension, -, PH, DR pass.
            std::snprintf(line, sizeof line, "%d %d %d 0 0 %d %d %d 0 0 0 %d %d 0 %d 0 0 %d", id,
                          path, m.mediaClass == kPlain ? 1 : 2, roll ? 1 : 0, roll ? 1 : 0,
                          roll ? 0 : 120, roll ? 36 : 0, roll ? 10 : 0, roll ? 2 : 0,
                          m.mediaClass == kPlain ? 1 : 2);
            return std::string(line);
        });
}

std::vector<PackFile> GenAPack(std::string_view model, bool packed) {
    const genA::GenAModel* row = genA::FindGenAModel(model);
    if (row == nullptr) {
        return {};
    }
    const std::string text = GenAPrintSettings();
    std::vector<PackFile> files = {
        {"PrintSettings.ini", std::vector<uint8_t>(text.begin(), text.end())}};
    // The halftone set is authored once under QM01's names; each model reads it under its own
    // resource name ("KitE", "Kyt", "Quon" before the number).
    const std::string_view authored = "HT/KitE";
    const std::string own =
        "HT/" + std::string(row->resourceName.substr(0, row->resourceName.find('%')));
    for (PackFile& file : QM01HalftonePack(packed)) {
        const std::string name = file.path.generic_string();
        if (name.starts_with(authored)) {
            file.path = own + name.substr(authored.size());
        }
        files.push_back(std::move(file));
    }
    return files;
}

} // namespace hl::res
