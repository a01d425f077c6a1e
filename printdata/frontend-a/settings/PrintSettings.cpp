/*
 * Turns the settings file's two sections into typed rows and picks the row that fits a job. The
 * Create functions leave reading and refusals to ReadSettingsTable and supply only the step from a
 * list of numbers to a row. The Get functions scan from the front and copy the first match, so row
 * order matters. The compiled table is expanded from a short group list at compile time and handed
 * out by PrintDefo.
 */
#include "frontend-a/settings/PrintSettings.h"

#include "road/SettingsRows.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <string_view>

namespace hl::frontA {

namespace {

int16_t I16(int32_t v) { return static_cast<int16_t>(v); }
int8_t I8(int32_t v) { return static_cast<int8_t>(v); }
// Compares as unsigned: a stored -1 equals the word 65535, and a word above 65535 matches no row.
bool Same16(int16_t field, uint32_t word) { return static_cast<uint16_t>(field) == word; }

// ---- print_defo, reviewed against the model's table: groups of media ids, each with its media
// type and the resolutions its rows have (in the order 720 x 720, 1440 x 720, 2880 x 1440). ----
enum Res : uint8_t { k720x720 = 1, k1440x720 = 2, k2880x1440 = 4, kAllRes = 7 };
// Only the first count entries of media are used; the rest are zero and must not become rows.
struct DefoGroup {
    std::array<int16_t, 16> media;
    int count;
    int16_t mediaType;
    uint8_t resolutions;
};
constexpr DefoGroup kDefoGroups[] = {
    {{2, 12}, 2, 144, kAllRes},
    {{38, 16, 72, 39, 17, 73, 80, 71, 74, 75, 4, 13, 5, 14, 6, 15}, 16, 124, kAllRes},
    {{56}, 1, 173, kAllRes},
    {{76, 77, 78, 79}, 4, 171, kAllRes},
    {{10, 63}, 2, 144, k1440x720 | k2880x1440},
    {{7, 61}, 2, 107, k720x720 | k1440x720},
    {{55, 52}, 2, 153, k1440x720 | k2880x1440},
};
// The last three columns follow from the resolution.
struct DefoRes {
    Res res;
    int16_t h, v, outputBit, dotSize;
};
constexpr DefoRes kDefoRes[] = {
    {k720x720, 720, 720, 2, 116},
    {k1440x720, 1440, 720, 2, 118},
    {k2880x1440, 2880, 1440, 1, 105},
};
constexpr int16_t kDefoFifth = 9;
constexpr size_t kDefoRows = 81;

// Expands groups, then media ids, then resolutions: 6 + 48 + 3 + 12 + 4 + 4 + 4 = 81 rows. A
// change to the groups that alters this sum needs a new kDefoRows.
constexpr std::array<PRINT_MODE_C, kDefoRows> MakeDefo() {
    std::array<PRINT_MODE_C, kDefoRows> rows{};
    size_t n = 0;
    for (const DefoGroup& g : kDefoGroups) {
        for (int m = 0; m < g.count; ++m) {
            for (const DefoRes& r : kDefoRes) {
                if ((g.resolutions & r.res) != 0) {
                    rows[n++] = {g.media[static_cast<size_t>(m)], g.mediaType, r.h, r.v, kDefoFifth,
                                 r.outputBit, r.dotSize};
                }
            }
        }
    }
    // A throw reached in constant evaluation is a compile error, so too few rows stop the build
    // instead of leaving zero rows at the end.
    return n == kDefoRows ? rows : throw "print_defo must have 81 rows";
}
constexpr std::array<PRINT_MODE_C, kDefoRows> kPrintDefo = MakeDefo();

} // namespace

PdCode CreatePrintModeTable(const std::filesystem::path& settings, std::vector<PRINT_MODE>& table) {
    return ReadSettingsTable(
        settings, "PrintMode", kPrintModeNumbers, table,
        [](PRINT_MODE& row, const std::vector<int32_t>& v) {
            // The base is added before the number is narrowed: 16 in the file is stored as 116.
            row = {I16(v[0]), I16(v[1]), I16(v[2]),  I16(v[3]),  I16(v[4]),
                   I16(v[5]), I16(v[6]), I16(v[7]),  I16(v[8]),  I16(v[9]),
                   I16(v[10] + kDotSizeBase), I8(v[11]), I8(v[12])};
        });
}

PdCode CreatePrintHeaderTable(const std::filesystem::path& settings,
                              std::vector<PRINT_HEADER>& table) {
    return ReadSettingsTable(
        settings, "PrintHeader", kPrintHeaderNumbers, table,
        [](PRINT_HEADER& row, const std::vector<int32_t>& v) {
            std::array<int16_t, kPrintHeaderNumbers> numbers{};
            for (size_t i = 0; i < kPrintHeaderNumbers; ++i) {
                numbers[i] = I16(v[i]);
            }
            // The numbers become fields in declaration order, so reordering PRINT_HEADER changes
            // which file column each field gets.
            row = std::bit_cast<PRINT_HEADER>(numbers);
        });
}

// A row with super_mode -1 hides a later 0 or 1 row with the same key. On a miss, selected keeps
// its old value.
PdCode GetPrintMode(std::span<const PRINT_MODE> table, const PrintKey& key, PRINT_MODE& selected) {
    for (const PRINT_MODE& row : table) {
        if (Same16(row.media_id, key.media) && Same16(row.ink_mode, key.inkMode) &&
            Same16(row.h_res, key.hRes) && Same16(row.v_res, key.vRes) &&
            (row.super_mode == -1 || row.super_mode == (key.superMode ? 1 : 0))) {
            selected = row;
            return kPdOk;
        }
    }
    return kPdInvalid;
}

PdCode GetPrintMode(std::span<const PRINT_MODE_C> table, const PrintKey& key,
                    PRINT_MODE_C& selected) {
    for (const PRINT_MODE_C& row : table) {
        if (Same16(row.media_id, key.media) && Same16(row.h_res, key.hRes) &&
            Same16(row.v_res, key.vRes)) {
            selected = row;
            return kPdOk;
        }
    }
    return kPdInvalid;
}

PdCode GetPrintHeader(std::span<const PRINT_HEADER> table, const PrintKey& key,
                      PRINT_HEADER& selected) {
    for (const PRINT_HEADER& row : table) {
        if (Same16(row.media_id, key.media) && Same16(row.paper_path, key.paperPath)) {
            selected = row;
            return kPdOk;
        }
    }
    return kPdInvalid;
}

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const PRINT_MODE_C> PrintDefo() { return kPrintDefo; }

} // namespace hl::frontA
