/*
 * Checks the lookup of tagged values in an option list and the sorting of input kinds into mono,
 * RGB, CMYK and ink-direct. The option readers share one list of tag, pointer and length entries,
 * and report a missing or unusable value as -1 or a null pointer.
 */
#include "gen-e/library/QzvRecords.h"

#include <gtest/gtest.h>

#include <vector>

namespace hl::genE {
namespace {

TEST(OptionList, FirstEntryOfATagCounts) {
    int32_t gamma_zero = 0;
    int32_t gamma = 180;
    int32_t duty = 512;
    int32_t other_duty = 256;
    uint8_t id[4] = {};
    uint8_t calibration[4] = {};
    std::vector<pd::CMM_OPTION_ENTRY> entries = {
        {kOptionDutyFactor, &duty, 4},       {kOptionDutyFactor, &other_duty, 4},
        {kOptionGamma, &gamma, 0},           {kOptionCalibration, calibration, 4},
        {kOptionColourId, id, 4},
    };
    // The list only points into the vector, so it is rebuilt after each assignment to entries.
    pd::CMM_OPTION_LIST list{static_cast<int32_t>(entries.size()), entries.data()};
    int32_t value = 0;
    qzv_init_duty_factor(&value, &list);
    EXPECT_EQ(value, 512);
    // The gamma is read although its entry has length 0, whereas a duty factor of length 2 is
    // refused below.
    EXPECT_EQ(qzv_option_gamma(&list), 180);
    SmbCorrectData correct{};
    qzv_init_smb_correct_data(&correct, &list);
    // The result holds the entry's own pointer, not a copy, so the option buffers must outlive it.
    EXPECT_EQ(correct.colour_id, id);
    EXPECT_EQ(correct.calibration, calibration);

    // A gamma of 0 is no gamma; a null or short value is no value.
    entries = {{kOptionGamma, &gamma_zero, 4}, {kOptionDutyFactor, nullptr, 0}};
    list = {2, entries.data()};
    EXPECT_EQ(qzv_option_gamma(&list), -1);
    qzv_init_duty_factor(&value, &list);
    EXPECT_EQ(value, -1);
    entries = {{kOptionDutyFactor, &duty, 2}};
    list = {1, entries.data()};
    qzv_init_duty_factor(&value, &list);
    EXPECT_EQ(value, -1);
    qzv_init_duty_factor(&value, nullptr);
    EXPECT_EQ(value, -1);
    // Both pointers are still set from the first call, so this shows that a null list clears them.
    qzv_init_smb_correct_data(&correct, nullptr);
    EXPECT_EQ(correct.colour_id, nullptr);
    EXPECT_EQ(correct.calibration, nullptr);
}

TEST(InputKinds, EachKindHasOnePredicate) {
    struct Case {
        int32_t kind, mono, rgb, cmyk, direct;
    };
    // Kinds 5 and 13 satisfy none of the four predicates; the others satisfy exactly one.
    for (const Case c : {Case{0, 1, 0, 0, 0}, Case{1, 0, 1, 0, 0}, Case{3, 0, 1, 0, 0},
                         Case{7, 0, 1, 0, 0}, Case{4, 0, 0, 1, 0}, Case{5, 0, 0, 0, 0},
                         Case{6, 0, 0, 0, 1}, Case{8, 0, 0, 0, 1}, Case{12, 0, 0, 0, 1},
                         Case{13, 0, 0, 0, 0}}) {
        EXPECT_EQ(QZVIsInputMono(c.kind), c.mono) << c.kind;
        EXPECT_EQ(QZVIsInputRgb(c.kind), c.rgb) << c.kind;
        EXPECT_EQ(QZVIsInputCmyk(c.kind), c.cmyk) << c.kind;
        EXPECT_EQ(QZVIsInkDirect(c.kind), c.direct) << c.kind;
    }
}

} // namespace
} // namespace hl::genE
