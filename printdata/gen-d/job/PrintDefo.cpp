/*
 * Builds the print-mode table at compile time and answers look-ups in it. Row joins a media id and
 * its colour-management number with a cell of the varying columns and fills in the constant ones.
 * PrintDefo and GetPrintMode use the same array, so a caller walking the view sees the rows in the
 * order the selector gets them.
 */
#include "gen-d/job/PrintDefo.h"

#include <array>

namespace hl::genD {

namespace {

// What one row of a media group differs in.
struct ModeCell {
    uint16_t inkMode;
    uint16_t hRes;
    uint16_t vRes;
    uint16_t mwModeId;
};

// The columns every row shares (5 to 10).
constexpr PRINT_MODE Row(uint16_t media, uint16_t cmMedia, ModeCell c) {
    // The order must follow PRINT_MODE, where cmMedia splits the cell's words: Row(15, 144,
    // kMk2880) gives {15, 1, 144, 2880, 1440, 0, 3, 0, 9, 2, 118, 160}.
    return {media, c.inkMode, cmMedia, c.hRes, c.vRes, 0, 3, 0, 9, 2, 118, c.mwModeId};
}

// The three cell shapes of the media groups.
constexpr ModeCell kPk1440{0, 1440, 1440, 128};
constexpr ModeCell kMk1440{1, 1440, 1440, 128};
constexpr ModeCell kMk2880{1, 2880, 1440, 160};
constexpr ModeCell kPk720{0, 1440, 720, 118};
constexpr ModeCell kPk2880{0, 2880, 1440, 160};

// Fewer initialisers than kPrintDefoRows would still compile and leave zero rows at the end, so
// the count must change with the rows.
constexpr std::array<PRINT_MODE, kPrintDefoRows> kPrintDefo = {
    Row(15, 144, kPk1440), Row(15, 144, kMk1440), Row(15, 144, kMk2880),
    Row(16, 107, kPk1440), Row(16, 107, kMk1440), Row(16, 107, kMk2880),
    Row(11, 142, kPk720),  Row(11, 142, kPk1440), Row(11, 142, kPk2880),
    Row(25, 145, kPk1440), Row(25, 145, kMk1440), Row(25, 145, kMk2880),
    Row(29, 130, {0, 1440, 720, 115}), Row(29, 130, {1, 1440, 720, 115}),
    Row(38, 158, kPk2880),
    Row(39, 153, kPk1440), Row(39, 153, kMk1440), Row(39, 153, kMk2880),
    Row(5, 176, kPk1440),  Row(5, 176, kMk1440),  Row(5, 176, kMk2880),
    Row(22, 144, kPk1440), Row(22, 144, kMk1440), Row(22, 144, kMk2880),
    Row(12, 142, kPk720),  Row(12, 142, kPk1440), Row(12, 142, kPk2880),
    Row(13, 142, kPk720),  Row(13, 142, kPk1440), Row(13, 142, kPk2880),
    Row(43, 142, kPk720),  Row(43, 142, kPk1440), Row(43, 142, kPk2880),
};

} // namespace

std::span<const PRINT_MODE> PrintDefo() { return kPrintDefo; }

PdCode GetPrintMode(const PrintModeKey& key, PRINT_MODE& selected) {
    return road::SelectPrintMode(std::span<const PRINT_MODE>(kPrintDefo), key, selected);
}

} // namespace hl::genD
