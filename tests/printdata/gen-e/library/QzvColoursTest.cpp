/*
 * Checks the output colour tables, the colour set built from them and the small byte and string
 * helpers. A set starts as a table row (a count, then that many ink codes); creation copies the
 * codes, puts in the chosen black and marks unused slots with 255. The queries and the input
 * channel mapping then work on that set, so each test creates it first.
 */
#include "gen-e/library/QzvColours.h"

#include "gen-e/library/QzvCodes.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace hl::genE {
namespace {

// Takes all the slots, not just those in use, so the comparisons cover the 255 padding too.
std::vector<int32_t> codesOf(const QzvColorInfo& info) {
    return {info.codes, info.codes + kMaxOutputColours};
}

TEST(OutputColours, TableRowsCountTheirCodes) {
    for (int32_t type = 0; type < kOutputTypes; ++type) {
        const int32_t* row = QZVGetOutputTable(type);
        ASSERT_NE(row, nullptr);
        SCOPED_TRACE(type);
        ASSERT_GE(row[0], 1);
        ASSERT_LE(row[0], kMaxOutputColours);
        // With a count of 1, words 2 to 10 must be 0; a nonzero code there would mean the count is
        // too small.
        for (int32_t i = row[0] + 1; i < 11; ++i) {
            EXPECT_EQ(row[i], 0); // the count covers every code of the row
        }
    }
    EXPECT_EQ(QZVGetOutputTable(29), nullptr);
    EXPECT_EQ(QZVGetOutputTable(-1), nullptr);
}

TEST(OutputColours, CreateFillsTheSet) {
    struct Case {
        int32_t type, black, special;
        std::vector<int32_t> codes;
        int32_t black_place;
    };
    // The black argument replaces code 0 of the row, and black_place is the slot where that
    // happened: type 9 with black 12 gets 12 in slot 3. A row without code 0, such as type 21,
    // gives -1. For type 11 the special flag appends codes 4 and 5.
    const Case cases[] = {
        {9, 0, 0, {1, 2, 3, 0, 4, 5, 7, 11, 255, 255}, 3},
        {9, 12, 0, {1, 2, 3, 12, 4, 5, 7, 11, 255, 255}, 3},
        {10, 12, 0, {1, 2, 3, 12, 8, 9, 10, 13, 255, 255}, -1},
        {11, 0, 0, {1, 2, 3, 0, 255, 255, 255, 255, 255, 255}, 3},
        {11, 0, 1, {1, 2, 3, 0, 4, 5, 255, 255, 255, 255}, 3},
        {16, 0, 0, {1, 2, 3, 0, 4, 5, 7, 11, 14, 15}, 3},
        {21, 0, 0, {129, 130, 131, 128, 132, 133, 142, 143, 144, 255}, -1},
        {0, 5, 0, {5, 255, 255, 255, 255, 255, 255, 255, 255, 255}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QzvColorInfo info{};
        ASSERT_EQ(QZVOutputColorCreate(&info, c.type, c.black, c.special), kQzvOk);
        EXPECT_EQ(codesOf(info), c.codes);
        EXPECT_EQ(info.black_place, c.black_place);
    }
    QzvColorInfo info{};
    EXPECT_EQ(QZVOutputColorCreate(&info, 29, 0, 0), kQzvBadParameter);
    EXPECT_EQ(QZVOutputColorCreate(&info, 9, -1, 0), kQzvBadArgument);
    EXPECT_EQ(QZVOutputColorCreate(nullptr, 9, 0, 0), kQzvBadArgument);
}

TEST(OutputColours, QueriesOfTheSet) {
    QzvColorInfo info{};
    ASSERT_EQ(QZVOutputColorCreate(&info, 9, 12, 0), kQzvOk);
    EXPECT_EQ(QZVOutputColorNum(&info), 8);
    EXPECT_EQ(QZVOutputColorNum(nullptr), 0);
    EXPECT_EQ(QZVOutputColorCode(&info, 3), 12);
    EXPECT_EQ(QZVOutputColorCode(&info, 8), kColourNone);
    EXPECT_EQ(QZVOutputColorCode(&info, -1), kColourNone);
    EXPECT_EQ(QZVOutputColorOrder(&info, 11), 7);
    // Code 0 is no longer in the set, because black 12 took its slot.
    EXPECT_EQ(QZVOutputColorOrder(&info, 0), -1);
    // Compares addresses: the caller gets the set's own array, which lives only as long as the
    // set.
    EXPECT_EQ(QZVGetAllOutColorCode(&info), info.codes);
}

TEST(OutputColours, SpecialTables) {
    EXPECT_EQ(QZVGetSpecialColInfo(9, 34), nullptr);
    const int32_t* row = QZVGetSpecialColInfo(28, 66);
    ASSERT_NE(row, nullptr);
    // Starts at zero because the row describes five colours and the expected array has zeros in
    // the other five places.
    std::array<int32_t, 10> levels{};
    QZVGetSpecialColDotSizeNum(levels.data(), row);
    EXPECT_EQ(levels, (std::array<int32_t, 10>{3, 6, 6, 3, 3}));
    const int32_t* special = QZVGetSpecialOutputTable(26);
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special[0], 5);
    EXPECT_EQ(special[5], 18);
    EXPECT_EQ(QZVGetSpecialOutputTable(9), nullptr);
}

TEST(OutputColours, InputChannelOfEveryOutput) {
    struct Case {
        int32_t type, black;
        std::vector<int32_t> inputs;
        std::array<int32_t, 10> expected;
    };
    // Each output slot gets the index of the input with its code, or -1. In the first case slot 3
    // carries ink 12 yet still finds input 0, as it is the black slot. Input 254 takes the codes
    // that find no match: in the last case it is input 0, so slots 3 to 7 all get 0. Slots past
    // the colour count stay -1.
    const Case cases[] = {
        {9, 12, {1, 2, 3, 0, 4, 5, 7, 11}, {0, 1, 2, 3, 4, 5, 6, 7, -1, -1}},
        {10, 0, {1, 2, 3, 0, 8, 9, 10}, {0, 1, 2, -1, 4, 5, 6, -1, -1, -1}},
        {10, 0, {1, 2, 3, 254, 8, 9, 10}, {0, 1, 2, 3, 4, 5, 6, 3, -1, -1}},
        {9, 0, {254, 1, 2, 3}, {1, 2, 3, 0, 0, 0, 0, 0, -1, -1}},
    };
    for (const Case& c : cases) {
        QzvColorInfo info{};
        ASSERT_EQ(QZVOutputColorCreate(&info, c.type, c.black, 0), kQzvOk);
        std::array<int32_t, 10> out{};
        QZVOutputColorIdexArray(out.data(), &info, c.inputs.data(),
                                static_cast<int32_t>(c.inputs.size()));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ByteHelpers, DecimalAndStrings) {
    struct Case {
        const char* text;
        size_t n;
        int32_t value;
    };
    // A minus sign counts even between digits, another character ends the number, and n limits the
    // reading. 4294967297 is 2^32 + 1 and wraps to 1.
    const Case cases[] = {{"12-3", 4, -123}, {"12x4", 4, 12}, {"-7", 2, -7}, {"987", 2, 98},
                          {"", 0, 0},        {"x12", 3, 0},   {"4294967297", 10, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(qzv_a2i(c.text, c.n), c.value) << c.text;
    }
    char copy[8] = "zzzzzzz";
    qzv_strcpy(copy, "ab");
    // Four characters are compared to show that the terminator is written and the byte after it is
    // left alone.
    EXPECT_EQ(std::string(copy, 4), std::string("ab\0z", 4));
    EXPECT_EQ(qzv_strcmp("ab", "ab"), 0);
    // The result tells only equal from different here: std::strcmp would be negative for this
    // pair.
    EXPECT_EQ(qzv_strcmp("ab", "abc"), 1);
    EXPECT_EQ(qzv_strncmp("abX", "abY", 2), 0);
    EXPECT_EQ(qzv_strncmp("abX", "abY", 3), 1);
    const uint8_t bytes[] = {0xFE, 0xFF, 0x01, 0x80};
    EXPECT_EQ(qzv_read_le_16bit(bytes), 0xFFFE);
    EXPECT_EQ(qzv_read_le_signed_16bit(bytes), -2);
    EXPECT_EQ(qzv_le_to_uint32(bytes), 0x8001FFFEu);
    EXPECT_EQ(qzv_le_to_int32(bytes), static_cast<int32_t>(0x8001FFFEu));
}

} // namespace
} // namespace hl::genE
