// The authored UBEC half of the QM15 set reads, passes the set check and serves every ink slot.
#include "htgen/QM15UbecSet.h"

#include "UbecFixture.h"

#include <algorithm>

namespace hl::ubec::test {
namespace {

using pd::kStatusOk;

TEST_F(UbecRecord, AuthoredSetBuildsTablesForEveryInk) {
    const Bytes mask = res::QM15UbecMaskResource();
    const Bytes offsets = res::QM15UbecOffsetResource();
    const Bytes extra = res::QM15UbecExtraResource();
    ASSERT_EQ(set_ubec_dither_mask(rec.get(), work, View(mask)), kStatusOk);
    ASSERT_EQ(set_ubec_dither_offset(rec.get(), work, View(offsets)), kStatusOk);
    ASSERT_EQ(set_ubec_x_extra_resource(rec.get(), work, View(extra)), kStatusOk);
    EXPECT_EQ(chk_ubec_resource_set(
                  rec.get(), {res::kQM15UbecMask, res::kQM15UbecExtra, res::kQM15UbecOffsets}),
              kStatusOk);
    EXPECT_EQ(rec->blocks_per_row, 16);
    EXPECT_EQ(rec->extra_total, 3);
    const auto one = SizeTable(1, [](int32_t k, int32_t l) { return k == 0 ? 16 * l : 0; });
    ASSERT_EQ(Initialize({one}, std::vector<int32_t>(8, 0)), kStatusOk);
    // Slot i starts (5 i mod 8) eighths of 64 dots and (3 i mod 8) eighths of 32 lines in.
    EXPECT_EQ(rec->ink[3].offset_x, 56);
    EXPECT_EQ(rec->ink[3].offset_y, 4);
    for (int32_t b = 0; b < rec->block_count; ++b) {
        const uint8_t* e = Encode(0, b);
        EXPECT_TRUE(std::is_sorted(e, e + 256)) << "block " << b;
        EXPECT_EQ(e[0], 0) << "block " << b;
        // At 255, A0 = 4080 lies above every threshold (at most 4078): all eight cells.
        EXPECT_EQ(Decode(0, b)[e[255]], 0xFFu) << "block " << b;
    }
    EXPECT_EQ(res::QM15UbecFiles().size(), 6u);
}

} // namespace
} // namespace hl::ubec::test
