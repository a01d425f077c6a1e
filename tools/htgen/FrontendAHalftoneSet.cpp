#include "htgen/FrontendAHalftoneSet.h"

#include "htgen/PrintSettingsRows.h"

#include <algorithm>
#include <cstdio>

namespace hl::res {

namespace {

// The media types of the print modes (the compiled table's; QM09's settings use the same).
constexpr int32_t kGlossy = 144, kSemigloss = 124, kFineArt = 173, kCanvas = 171, kPlain = 107,
                  kProofing = 153;

// The dot-size numbers of the settings rows (the file's number, without kDotSizeBase).
int32_t DotSizeNumberOf(int32_t h) { return h == 720 ? 16 : (h == 1440 ? 18 : 5); }

// QM09's media: the definition's two media ids, media type, the black inks it takes
// (0 photo, 1 matte, 2 both) and its resolutions.
struct Qm09Media {
    int32_t ids[2];
    int32_t mediaType;
    int32_t blacks;
    bool fine; // 2880 x 1440 as well
};
constexpr Qm09Media kQm09Media[] = {
    {{2, 12}, kGlossy, 0, true},   {{38, 16}, kSemigloss, 0, true}, {{72, 73}, kSemigloss, 2, true},
    {{4, 13}, kSemigloss, 1, true}, {{7, 61}, kPlain, 2, false},
};
constexpr int32_t kPaperPaths[] = {1, 2, 3}; // auto sheet feeder, manual feed, roll
constexpr int32_t kHtDither = 1;

} // namespace

const std::vector<PackResolution>& Resolutions() {
    // 2880 x 1440 prints one bit a dot, as the compiled tables say.
    static const std::vector<PackResolution> kRes = {
        {720, 720, 501, 100, 2}, {1440, 720, 502, 70, 2}, {2880, 1440, 504, 40, 1}};
    return kRes;
}

std::vector<PackFile> WithNozzlePattern(std::vector<PackFile> files) {
    files.push_back({"NozzlePattern.prn", NozzlePatternJob(2)});
    files.push_back({"NozzlePattern1Bit.prn", NozzlePatternJob(1)});
    return files;
}

std::string QM09PrintSettings() {
    char line[160];
    return PrintSettingsText(
        kQm09Media, Resolutions(), kPaperPaths,
        [&](const Qm09Media& m, int32_t id, int32_t ink, const PackResolution& r) {
            // media, ink mode, media type, resolutions, cm option, colour mode, halftone type
            // and sub-type, output bits, dot size, super mode (any), weave option.
            std::snprintf(line, sizeof line, "%d, %d, %d, %d, %d, 0, 0, %d, 0, %d, %d, -1, 0", id,
                          ink, m.mediaType, r.h, r.v, kHtDither, r.outBit, DotSizeNumberOf(r.h));
            return std::string(line);
        },
        [&](const Qm09Media& m, int32_t id, int32_t path) {
            // media, paper path, gap, paper a / v, feed, -, top margin, -, -, -, feed offset,
            // -, DP, -, -, PH, DR pass.
            const int32_t gap = m.mediaType == kPlain ? 1 : 2;
            std::snprintf(line, sizeof line, "%d %d %d 0 0 %d 0 %d 0 0 0 %d 0 0 0 0 0 %d", id, path,
                          gap, path == 3 ? 1 : 0, path == 3 ? 0 : 120, path == 3 ? 36 : 0,
                          m.mediaType == kPlain ? 1 : 2);
            return std::string(line);
        });
}

std::vector<PackFile> FrontendAPack(std::string_view model) {
    if (model == "QM09") {
        PackSpec spec{{{{kGlossy}, 101, 480, 1.00},
                       {{kSemigloss}, 102, 500, 0.95},
                       {{kPlain}, 103, 400, 1.10}},
                      Resolutions(),
                      {{"HT", "Wumk%03d.bin", false}}};
        spec.lightBlacks = false;
        spec.microName = "QM09MW";
        std::vector<PackFile> files = HalftonePack(spec);
        const std::string text = QM09PrintSettings();
        files.push_back({"PrintSettings.ini", std::vector<uint8_t>(text.begin(), text.end())});
        return WithNozzlePattern(std::move(files));
    }
    if (std::ranges::find(kFrontendAModels, model) != std::end(kFrontendAModels)) {
        PackSpec spec{{{{kGlossy}, 101, 520, 1.00},
                       {{kSemigloss}, 102, 540, 0.95},
                       {{kFineArt, kCanvas}, 104, 560, 0.95},
                       {{kPlain}, 103, 420, 1.10},
                       {{kProofing}, 105, 500, 1.00}},
                      Resolutions(),
                      {{"PK", "ZUpke%03d.bin", false}, {"MK", "ZUmke%03d.bin", true}}};
        spec.microName = "QM10MW";
        return WithNozzlePattern(HalftonePack(spec));
    }
    return {};
}

} // namespace hl::res
