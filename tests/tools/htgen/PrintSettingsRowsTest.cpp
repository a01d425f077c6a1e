#include "htgen/PrintSettingsRows.h"

#include <gtest/gtest.h>

#include <string>

namespace hl::res {
namespace {

struct Medium {
    int32_t ids[2];
    int32_t blacks;
    bool fine;
};
struct Resolution {
    int32_t h, v;
};

// Which rows a medium gets: a mode row per media id, black ink it takes and resolution (2880
// across only on a fine medium), in that order, then a header row per media id and paper path.
TEST(PrintSettingsRows, ARowForEveryIdInkAndResolutionOfAMedium) {
    const Medium media[] = {{{2, 12}, 0, true}, {{4, 13}, 1, false}, {{7, 61}, 2, false}};
    const Resolution resolutions[] = {{720, 720}, {2880, 1440}};
    const int32_t paths[] = {1, 3};
    const std::string text = PrintSettingsText(
        media, resolutions, paths,
        [](const Medium&, int32_t id, int32_t ink, const Resolution& r) {
            return std::to_string(id) + " " + std::to_string(ink) + " " + std::to_string(r.h);
        },
        [](const Medium&, int32_t id, int32_t path) {
            return std::to_string(id) + " " + std::to_string(path);
        });
    const std::string modes[] = {"2 0 720",  "2 0 2880", "12 0 720", "12 0 2880", "4 1 720",
                                 "13 1 720", "7 0 720",  "7 1 720",  "61 0 720",  "61 1 720"};
    const std::string headers[] = {"2 1",  "2 3", "12 1", "12 3", "4 1",
                                   "4 3",  "13 1", "13 3", "7 1",  "7 3", "61 1", "61 3"};
    EXPECT_EQ(text, road::SettingsRowsText({{"PrintMode", modes}, {"PrintHeader", headers}}));
}

} // namespace
} // namespace hl::res
