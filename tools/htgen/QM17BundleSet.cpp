#include "htgen/QM17BundleSet.h"

#include "htgen/QM15BundleSet.h"
#include "htgen/QM17HalftoneSet.h"
#include "mwgen/QM17Weaves.h"
#include "road/SettingsRows.h"

#include <cstdio>
#include <filesystem>

namespace hl::res {

namespace {

constexpr int32_t kSheetPath = 1;
constexpr int32_t kRollPath = 3;
// The match flag of a row: any job, or flag bit 5 clear or set.
constexpr int32_t kAnyJob = -1;

// Media 1 to 6 and 8 of the model, in the definition's order.
constexpr QM17Medium kMedia[] = {
    {2, 12, 3, 0, 0, true, true},    // glossy
    {38, 16, 3, 0, 0, true, true},   // semigloss
    {72, 73, 3, 0, 0, true, true},   // luster
    {4, 13, 2, 1, 1, true, false},   // matte
    {5, 14, 2, 1, 1, true, false},   // fine art
    {10, 63, 2, 1, 2, false, false}, // watercolour
    {55, 52, 4, 0, 0, false, false}, // proofing
};

struct Quality {
    int32_t h, v;
    uint8_t weave;
};

// One row: media id, ink mode, line-B key, resolutions, CMM_INFO word 7, colour mode 0, halftone
// method, HT_INFO word 1, bit mode, bit mode + 100, match flag, 0, the generator's key.
QM17PrintModeRow Row(int32_t media, const QM17Medium& m, const Quality& q, int32_t match) {
    return {media,         m.inkMode, m.familyKey,      q.h,   q.v, kQM17SubType, 0,
            kQM17Method,   0,         kQM17BitsPerDot, kQM17BitsPerDot + 100, match, 0,
            int32_t(q.weave)};
}

// The rows as the print-settings writer takes them: each row's integers joined by commas.
template <size_t N>
std::vector<std::string> RowTexts(const std::vector<std::array<int32_t, N>>& rows) {
    std::vector<std::string> texts;
    for (const std::array<int32_t, N>& row : rows) {
        std::string text;
        for (size_t k = 0; k < N; ++k) {
            text += (k ? "," : "") + std::to_string(row[k]);
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

} // namespace

std::span<const QM17Medium> QM17Media() { return kMedia; }

std::vector<QM17PrintModeRow> QM17PrintModeRows() {
    std::vector<QM17PrintModeRow> rows;
    for (const QM17Medium& m : kMedia) {
        for (const int32_t media : {m.mainId, m.rollId}) {
            if (m.speed) {
                rows.push_back(Row(media, m, {720, 720, kQM17Weave720}, kAnyJob));
            }
            rows.push_back(Row(media, m, {1440, 720, kQM17Weave1440}, m.superMode ? 0 : kAnyJob));
            if (m.superMode) {
                rows.push_back(Row(media, m, {1440, 720, kQM17WeaveSuper}, 1));
            }
            rows.push_back(Row(media, m, {2880, 1440, kQM17Weave2880}, kAnyJob));
        }
    }
    return rows;
}

std::vector<QM17PrintHeaderRow> QM17PrintHeaderRows() {
    std::vector<QM17PrintHeaderRow> rows;
    for (const QM17Medium& m : kMedia) {
        for (const auto& [media, path] : {std::pair{m.mainId, kSheetPath}, {m.rollId, kRollPath}}) {
            QM17PrintHeaderRow row{};
            row[0] = media;
            row[1] = path;
            row[16] = m.platen;
            rows.push_back(row);
        }
    }
    return rows;
}

std::string QM17PrintSettings() {
    // A blank line between the sections, as the pack has always carried it.
    const std::vector<std::string> modes = RowTexts(QM17PrintModeRows());
    const std::vector<std::string> headers = RowTexts(QM17PrintHeaderRows());
    return road::SettingsRowsText({{"PrintMode", modes}}) + "\r\n" +
           road::SettingsRowsText({{"PrintHeader", headers}});
}

std::vector<PackFile> QM17BundleFiles() {
    std::vector<PackFile> files;
    for (PackFile& f : QM17HalftoneFiles()) {
        files.push_back(std::move(f));
    }
    for (auto& [number, bytes] : QM17WeaveResources()) {
        char name[24];
        std::snprintf(name, sizeof name, "Ruf%x.bin", number);
        files.push_back({std::filesystem::path("MW") / name, std::move(bytes)});
    }
    // The writer prints the pattern in the same printer commands and colour codes as the
    // generation-D writer's.
    files.push_back({"NozzlePattern.prn", RufNozzlePattern()});
    const std::string settings = QM17PrintSettings();
    files.push_back({"PrintSettings.ini", std::vector<uint8_t>(settings.begin(), settings.end())});
    return files;
}

} // namespace hl::res
