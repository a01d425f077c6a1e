// The compiled tables of QM06, QM07 and QM08.
#include "frontend-b2/job/B2Tables.h"

#include <array>

namespace hl::genB2 {

namespace {

// Every row of both tables carries this value.
constexpr int16_t kOType = 9;

// QM06: 21 rows; rows 12 to 14 repeat rows 9 to 11 and are never selected.
constexpr PrintModeB2 kQM06PrintDefo[] = {
    {11, 142, 1440, 720, kOType, 2, "size16"}, {11, 142, 2880, 1440, kOType, 1, "size18"},
    {12, 142, 1440, 720, kOType, 2, "size16"}, {12, 142, 2880, 1440, kOType, 1, "size18"},
    {13, 142, 1440, 720, kOType, 2, "size16"}, {13, 142, 2880, 1440, kOType, 1, "size18"},
    {38, 158, 2880, 1440, kOType, 1, "size18"}, {26, 150, 1440, 720, kOType, 2, "size16"},
    {26, 150, 2880, 1440, kOType, 1, "size18"}, {15, 144, 720, 720, kOType, 2, "size17"},
    {15, 144, 1440, 720, kOType, 2, "size16"}, {15, 144, 2880, 1440, kOType, 1, "size18"},
    {15, 144, 720, 720, kOType, 2, "size17"},  {15, 144, 1440, 720, kOType, 2, "size16"},
    {15, 144, 2880, 1440, kOType, 1, "size18"}, {25, 144, 1440, 720, kOType, 2, "size16"},
    {25, 144, 2880, 1440, kOType, 1, "size18"}, {39, 153, 1440, 720, kOType, 2, "size16"},
    {39, 153, 2880, 1440, kOType, 1, "size18"}, {16, 107, 1440, 720, kOType, 2, "size16"},
    {16, 107, 2880, 1440, kOType, 1, "size18"},
};
// The count includes the three repeated rows, so removing them shifts the later rows and fails
// here.
static_assert(std::size(kQM06PrintDefo) == 21);

// QM07 and QM08: one group of rows per media id, in table order. A group of three rows is
// 720 x 720 ("size16"), 1440 x 720 ("size18") and 2880 x 1440 ("size5"); a group of two has
// the last two.
struct MediaGroup {
    // Unused places are zero and are skipped through `idCount`, which must match the list by hand:
    // too large a count would produce rows with media id 0, too small a one would drop ids.
    std::array<int16_t, 8> ids;
    int16_t idCount;
    int16_t mediaCode;
    // At most 3, the number of modes: a larger value would wrap the unsigned start index below and
    // give the group no rows.
    int16_t rowsPerId;
};
// Group order is row order. Code 124 stands in four separate groups, and merging them would move
// rows.
constexpr MediaGroup kQM07Groups[] = {
    {{2, 12}, 2, 144, 3},
    {{38, 16}, 2, 124, 3},
    {{40, 18}, 2, 126, 3},
    {{4, 13, 5, 14, 6, 15, 39, 17}, 8, 124, 3},
    {{50, 51, 41, 19, 23, 24}, 6, 126, 3},
    {{10, 63}, 2, 145, 2},
    {{55, 52}, 2, 153, 2},
    {{67, 68}, 2, 124, 3},
    {{56}, 1, 126, 3},
    {{71, 74, 75, 72, 73}, 5, 124, 3},
};

// Usable at compile time because its result is the array size of the table below.
constexpr std::size_t RowsOf(std::span<const MediaGroup> groups) {
    std::size_t n = 0;
    for (const MediaGroup& g : groups) {
        n += std::size_t(g.idCount) * std::size_t(g.rowsPerId);
    }
    return n;
}

constexpr auto kQM07PrintDefo = [] {
    // The two leading zeros are filled in per media id. The size names do not mean the same
    // resolution in both tables: "size18" is 1440 x 720 here but 2880 x 1440 for QM06.
    constexpr PrintModeB2 kModes[] = {{0, 0, 720, 720, kOType, 2, "size16"},
                                      {0, 0, 1440, 720, kOType, 2, "size18"},
                                      {0, 0, 2880, 1440, kOType, 1, "size5"}};
    std::array<PrintModeB2, RowsOf(kQM07Groups)> rows{};
    std::size_t n = 0;
    for (const MediaGroup& g : kQM07Groups) {
        for (int16_t i = 0; i < g.idCount; ++i) {
            // Starts so that the last `rowsPerId` modes are used: 3 - 3 = 0 gives id 2 all three,
            // 3 - 2 = 1 gives id 10 only 1440 x 720 and 2880 x 1440.
            for (std::size_t m = std::size(kModes) - std::size_t(g.rowsPerId); m < std::size(kModes);
                 ++m) {
                PrintModeB2 row = kModes[m];
                row.media_id = g.ids[std::size_t(i)];
                row.media_code = g.mediaCode;
                rows[n++] = row;
            }
        }
    }
    return rows;
}();
// 28 ids with three rows and 4 ids with two: 84 + 8 = 92.
static_assert(kQM07PrintDefo.size() == 92);

constexpr ResourceSet kQM06Resources{"/Resources", "Wum"};
constexpr ResourceSet kQM07Photo{"/Pk8", "Goxpe"};
constexpr ResourceSet kQM07Matte{"/Mk8", "Goxme"};

} // namespace

// QM06 has a single resource set, so it fills both resource places.
const B2Model kQM06Model{{"QM06", "QM06HT", "QM06HTObject", road::HandedPath::ResourceFolder,
                          &road::PrnFileSizeCompiledTable},
                         B2Form::QM06,
                         kQM06PrintDefo,
                         kQM06Resources,
                         kQM06Resources};
const B2Model kQM07Model{{"QM07", "QM07HT", "QM07HTObject", road::HandedPath::ResourceFolder,
                          &road::PrnFileSizeCompiledTable},
                         B2Form::QM07,
                         kQM07PrintDefo,
                         kQM07Photo,
                         kQM07Matte};
// Differs from QM07 only in its three names. Form, rows and resources are shared, so a change to
// the QM07 table or groups changes both models.
const B2Model kQM08Model{{"QM08", "QM08HT", "QM08HTObject", road::HandedPath::ResourceFolder,
                          &road::PrnFileSizeCompiledTable},
                         B2Form::QM07,
                         kQM07PrintDefo,
                         kQM07Photo,
                         kQM07Matte};

} // namespace hl::genB2
