// Nozzle masks and dot division: the authored tables, code conversion between nozzle regions and
// the footer's code repair.
#include "MwTestSupport.h"
#include "common/CpuFeatures.h"
#include "microweave/MwInternal.h"
#include "microweave/MwLayout.h"
#include "reswriter/MicroweaveWriter.h"

#include <gtest/gtest.h>

namespace hl::mw::test {
namespace {

// `pol2` nozzles of a second partial overlap add the region tables (sets 1 and 2).
MW_DATA_REC tablesFor(int32_t overlap, int32_t mask_count, int32_t bits, int32_t pol2 = 0) {
    MW_DATA_REC d;
    d.nzl_main = 1;
    d.nzl_pol = overlap - 1;
    d.nzl_pol2 = pol2;
    d.overlap = overlap;
    d.mask_count = mask_count;
    auto bytes = hl::res::WriteMwMaskTables(bits);
    EXPECT_EQ(detail::BuildMaskTables(d, MwValues(bytes), bits), pd::kPdOk);
    return d;
}

TEST(MwBitMask, HalvesByteCountWithTwoPasses) {
    MW_DATA_REC d = tablesFor(2, 2, 1);
    const uint8_t src[5] = {0xFF, 0xFF, 0x0F, 0xF0, 0xAA};
    uint8_t dst[5] = {};
    int32_t n = 5;
    ASSERT_EQ(MWBitMask(src, dst, 0x5555, &n, &d, 1), 1);
    EXPECT_EQ(n, 3);
    // Odd dots of each pair of bytes packed in dot order; the last byte from t0 alone.
    EXPECT_EQ(dst[0], 0xFF);
    EXPECT_EQ(dst[1], 0x3C);
    EXPECT_EQ(dst[2], 0x00);
}

TEST(MwBitMask, UnknownCodeFailsInEveryForm) {
    for (auto [overlap, masks, bits] :
         {std::tuple{2, 2, 1}, std::tuple{2, 1, 2}, std::tuple{4, 4, 2}, std::tuple{4, 4, 1},
          std::tuple{8, 8, 1}, std::tuple{8, 8, 2}}) {
        MW_DATA_REC d = tablesFor(overlap, masks, bits);
        uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        int32_t n = 8;
        EXPECT_EQ(MWBitMask(buf, buf, 0x1234, &n, &d, bits), 0) << overlap << masks << bits;
    }
}

// The parts of a division print every dot of the raster exactly once.
TEST(MwBitMask, PartsOfADivisionRebuildTheRaster) {
    struct Case {
        int32_t overlap, bits;
        std::vector<uint16_t> codes;
    } cases[] = {
        {4, 2, {0xC0C0, 0x3030, 0x0C0C, 0x0303}},
        {4, 1, {0x8888, 0x4444, 0x2222, 0x1111}},
        {2, 2, {0xCCCC, 0x3333}},
        {8, 1, {0x8080, 0x4040, 0x2020, 0x1010, 0x0808, 0x0404, 0x0202, 0x0101}},
        {8, 2, {0xC000, 0x3000, 0x0C00, 0x0300, 0x00C0, 0x0030, 0x000C, 0x0003}},
    };
    std::vector<uint8_t> raster(64);
    for (size_t i = 0; i < raster.size(); ++i) {
        raster[i] = uint8_t(i * 37 + 11);
    }
    for (const Case& c : cases) {
        MW_DATA_REC d = tablesFor(c.overlap, c.overlap, c.bits);
        size_t dots = 0;
        for (uint16_t code : c.codes) {
            std::vector<uint8_t> out(raster.size());
            int32_t n = int32_t(raster.size());
            ASSERT_EQ(MWBitMask(raster.data(), out.data(), code, &n, &d, c.bits), 1) << code;
            EXPECT_EQ(n, int32_t(raster.size()) / c.overlap);
            for (int32_t k = 0; k < n; ++k) {
                dots += size_t(__builtin_popcount(out[size_t(k)]));
            }
        }
        size_t all = 0;
        for (uint8_t b : raster) {
            all += size_t(__builtin_popcount(b));
        }
        EXPECT_EQ(dots, all) << c.overlap << " passes, " << c.bits << " bits";
    }
}

// The vector forms this build and processor have, narrowest first.
std::vector<detail::MaskVectors> vectorForms() {
    std::vector<detail::MaskVectors> forms;
    for (auto f : {detail::MaskVectors::Vector128, detail::MaskVectors::Vector256}) {
        if (f <= detail::WidestMaskVectors()) {
            forms.push_back(f);
        }
    }
    return forms;
}

// The codes a division's tables know (every region's), found by trying every code.
std::vector<uint16_t> knownCodes(const MW_DATA_REC& d, int32_t bits) {
    std::vector<uint16_t> codes;
    uint8_t src[8] = {}, dst[8];
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        int32_t n = 8;
        if (detail::BitMaskWith(detail::MaskVectors::None, src, dst, uint16_t(code), &n, &d,
                                bits) == 1) {
            codes.push_back(uint16_t(code));
        }
    }
    return codes;
}

// Tables that only move dots are applied many bytes at a time: every form, every code its
// tables know, each vector width and row length (whole blocks of 32 and 16 groups, a rest of
// whole groups, a last partial group) gives the bytes the tables give one byte at a time, also
// with tables that do more than move dots (left to the lookups).
TEST(MwBitMask, MovedDotsEqualTheTableLookups) {
    struct Case {
        int32_t overlap, masks, bits;
        size_t codes; // at least this many known codes
    } cases[] = {
        {4, 4, 2, 12}, {4, 4, 1, 12}, {4, 2, 2, 12}, {2, 2, 2, 12},
        {2, 2, 1, 12}, {2, 1, 1, 12}, {2, 1, 2, 12}, {8, 8, 2, 8},
    };
    ASSERT_EQ(detail::WidestMaskVectors() == detail::MaskVectors::Vector256,
              hl::pd::HasVector256());
    std::vector<uint8_t> raster(600);
    uint32_t s = 7;
    for (uint8_t& b : raster) {
        s = s * 1664525u + 1013904223u;
        b = uint8_t(s >> 24);
    }
    for (const Case& c : cases) {
        MW_DATA_REC moved = tablesFor(c.overlap, c.masks, c.bits, c.overlap == 8 ? 0 : 1);
        ASSERT_FALSE(moved.masks.moves.empty());
        size_t plain = 0;
        for (const MwDotMoves& m : moved.masks.moves) {
            plain += m.plain ? 1 : 0;
        }
        EXPECT_EQ(plain, moved.masks.moves.size()) << "the authored tables only move dots";
        MW_DATA_REC looked = moved;
        looked.masks.moves.clear();
        // A table that also changes a dot's size: no longer plain, and still applied as is.
        MW_DATA_REC changed = moved;
        for (size_t i = 0; i < changed.masks.bytes.size(); i += 256) {
            changed.masks.bytes[i + 1] |= changed.masks.bytes[i + 2];
            changed.masks.moves[i / 256] = MwDotMoves{};
        }
        MW_DATA_REC changedLooked = changed;
        changedLooked.masks.moves.clear();
        const std::vector<uint16_t> codes = knownCodes(moved, c.bits);
        EXPECT_GE(codes.size(), c.codes) << c.overlap << "/" << c.masks << "/" << c.bits;
        for (uint16_t code : codes) {
            for (detail::MaskVectors form : vectorForms()) {
                SCOPED_TRACE(testing::Message()
                             << c.overlap << "/" << c.masks << "/" << c.bits << " code " << std::hex
                             << code << " vectors " << int(form));
                for (int32_t n : {0, 1, 15, 16, 31, 32, 48, 63, 64, 65, 96, 127, 128, 131, 206, 300,
                                  511, 600}) {
                    std::vector<uint8_t> a(raster.size()), b(raster.size());
                    int32_t na = n, nb = n;
                    ASSERT_EQ(detail::BitMaskWith(form, raster.data(), a.data(), code, &na, &moved,
                                                  c.bits),
                              1);
                    ASSERT_EQ(MWBitMask(raster.data(), b.data(), code, &nb, &looked, c.bits), 1);
                    ASSERT_EQ(na, nb);
                    EXPECT_EQ(a, b) << "n " << n;
                    na = nb = n;
                    ASSERT_EQ(detail::BitMaskWith(form, raster.data(), a.data(), code, &na,
                                                  &changed, c.bits),
                              1);
                    ASSERT_EQ(MWBitMask(raster.data(), b.data(), code, &nb, &changedLooked, c.bits),
                              1);
                    EXPECT_EQ(a, b) << "changed tables, n " << n;
                }
            }
        }
    }
}

// In place (the output over its own source) the moves give what the lookups give, for every
// code the tables know: groups of several bytes and single bytes (whose output lands on the
// bytes of groups still to come).
TEST(MwBitMask, MovedDotsInPlace) {
    for (auto [overlap, masks, bits] : {std::tuple{4, 4, 2}, std::tuple{4, 4, 1},
                                        std::tuple{2, 2, 2}, std::tuple{2, 2, 1},
                                        std::tuple{2, 1, 2}, std::tuple{2, 1, 1}}) {
        MW_DATA_REC moved = tablesFor(overlap, masks, bits);
        MW_DATA_REC looked = moved;
        looked.masks.moves.clear();
        std::vector<uint8_t> raster(400);
        for (size_t i = 0; i < raster.size(); ++i) {
            raster[i] = uint8_t(i * 91 + 5);
        }
        const std::vector<uint16_t> codes = knownCodes(moved, bits);
        EXPECT_FALSE(codes.empty()) << overlap << "/" << masks << "/" << bits;
        for (uint16_t code : codes) {
            for (detail::MaskVectors form : vectorForms()) {
                // Short rows too: there the last groups' source bytes lie under outputs written.
                for (int32_t n : {80, 90, 150, 400}) {
                    std::vector<uint8_t> inPlace = raster, out(raster.size());
                    int32_t na = n, nb = n;
                    ASSERT_EQ(detail::BitMaskWith(form, inPlace.data(), inPlace.data(), code, &na,
                                                  &moved, bits),
                              1);
                    ASSERT_EQ(MWBitMask(raster.data(), out.data(), code, &nb, &looked, bits), 1);
                    ASSERT_EQ(na, nb);
                    EXPECT_TRUE(std::equal(out.begin(), out.begin() + nb, inPlace.begin()))
                        << overlap << "/" << masks << "/" << bits << " code " << std::hex << code
                        << std::dec << " vectors " << int(form) << " n " << n;
                }
            }
        }
    }
}

// A row that is zero outside a range of bytes is divided only where the range lies, and gives
// the bytes the whole row gives: ranges on and off group edges, empty, the whole row, and one
// reaching a last partial group; also with tables that make dots of zero bytes (whole rows).
TEST(MwBitMask, ARowZeroOutsideARangeGivesTheWholeRowsBytes) {
    struct Range {
        int32_t n, from, to;
    } ranges[] = {{600, 0, 600},   {600, 0, 0},     {600, 300, 300}, {600, 7, 9},
                  {600, 8, 16},    {600, 1, 599},   {600, 250, 600}, {603, 597, 603},
                  {603, 0, 1},     {131, 64, 131},  {131, -5, 40},   {131, 100, 200},
                  {45, 3, 44},     {1, 0, 1}};
    for (auto [overlap, masks, bits] :
         {std::tuple{4, 4, 2}, std::tuple{4, 4, 1}, std::tuple{4, 2, 2}, std::tuple{2, 2, 2},
          std::tuple{2, 1, 1}, std::tuple{8, 8, 1}, std::tuple{8, 8, 2}}) {
        const MW_DATA_REC plain = tablesFor(overlap, masks, bits);
        MW_DATA_REC dotsOfZero = plain; // every table makes a dot of a zero byte
        for (size_t i = 0; i < dotsOfZero.masks.bytes.size(); i += 256) {
            dotsOfZero.masks.bytes[i] = 0x01;
        }
        dotsOfZero.masks.moves.clear();
        for (const MW_DATA_REC* d : std::array<const MW_DATA_REC*, 2>{&plain, &dotsOfZero}) {
            for (uint16_t code : knownCodes(*d, bits)) {
                detail::PreparedMask p;
                ASSERT_TRUE(detail::PrepareBitMask(detail::WidestMaskVectors(), code, *d, bits, p));
                uint32_t s = code;
                for (const Range& r : ranges) {
                    std::vector<uint8_t> row(size_t(r.n), 0);
                    for (int32_t i = std::max(r.from, 0); i < std::min(r.to, r.n); ++i) {
                        s = s * 1664525u + 1013904223u;
                        row[size_t(i)] = uint8_t(s >> 24) | 0x81; // dots at both ends
                    }
                    std::vector<uint8_t> want(row.size() + 1), got(row.size() + 1, 0xEE);
                    int32_t n = r.n;
                    ASSERT_EQ(MWBitMask(row.data(), want.data(), code, &n, d, bits), 1);
                    ASSERT_EQ(detail::ApplyBitMaskWithin(p, row.data(), got.data(), r.n, r.from,
                                                         r.to),
                              n);
                    EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, want.begin()))
                        << overlap << "/" << masks << "/" << bits << " code " << std::hex << code
                        << std::dec << " n " << r.n << " from " << r.from << " to " << r.to
                        << (d == &plain ? "" : " dots of zero");
                }
            }
        }
    }
}

TEST(MwMaskCodes, RegionConversion) {
    EXPECT_EQ(ConvertMask(MaskForm::TwoPass, 0xAAAA, kRegionTop), 0x2222);
    EXPECT_EQ(ConvertMask(MaskForm::TwoPass, 0xAAAA, kRegionBottom), 0x8888);
    EXPECT_EQ(ConvertMask(MaskForm::TwoPass, 0xAAAA, kRegionOwn), 0xAAAA);
    EXPECT_EQ(ConvertMask(MaskForm::TwoPass, 0x2222, std::nullopt), 0xAAAA);
    EXPECT_EQ(ConvertMask(MaskForm::FourPass, 0x0C0C, kRegionBottom), 0x0C00);
    EXPECT_EQ(ConvertMask(MaskForm::FourPass, 0x1234, kRegionNormal), std::nullopt);
    EXPECT_EQ(ConvertMask(MaskForm::EightPass, 0x0030, kRegionTop), 0x0030);
    EXPECT_EQ(ConvertMask(MaskForm::EightPass, 0x0033, kRegionTop), std::nullopt);
    EXPECT_EQ(ConvertMask(MaskForm::Other, 0x1234, kRegionTop), 0x1234);
}

TEST(MwMaskCodes, Repair) {
    struct Case {
        int32_t bits, overlap;
        uint16_t code;
        std::optional<uint16_t> result;
    } cases[] = {
        {1, 4, 0x0006, 0x2222},       {1, 4, 0x0008, std::nullopt}, {1, 4, 0x4444, 0x4444},
        {2, 4, 0x00F0, 0x3030},       {2, 4, 0x0F0C, 0x0C0C},       {2, 8, 0x0F00, 0x0C00},
        {2, 8, 0x0100, 0x0100},       {2, 8, 0xF000, 0xC000},       {2, 8, 0x00F0, 0x00C0},
        {2, 8, 0x0000, std::nullopt}, {1, 8, 0x0101, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RepairMask(c.bits, c.overlap, c.code), c.result)
            << c.bits << "/" << c.overlap << " " << std::hex << c.code;
    }
}

TEST(MwMaskTables, StatusWithoutPartialOverlapGetsNone) {
    MW_DATA_REC d;
    d.nzl_main = 180;
    d.overlap = 1;
    d.mask_count = 1;
    auto bytes = hl::res::WriteMwMaskTables(2);
    ASSERT_EQ(detail::BuildMaskTables(d, MwValues(bytes), 2), pd::kPdOk);
    EXPECT_EQ(d.masks.table(0, 0, 0), nullptr);
    // A partial-overlap status with an overlap below its mask count is refused.
    d.nzl_pol = 2;
    d.overlap = 2;
    d.mask_count = 4;
    EXPECT_EQ(detail::BuildMaskTables(d, MwValues(bytes), 2), pd::kPdInvalid);
}

// Mask pass triples on a real page: a single-pass mode has all 0xFFFF, a woven pass the pattern.
TEST(MwMaskTables, PassMaskOfAuthoredModes) {
    MemorySet set;
    DRVDEP ctx = set.context();
    PageBuffer buffer(1000);
    for (auto [h, v, mask] :
         {std::tuple<uint16_t, uint16_t, int32_t>{720, 720, 0xFFFF}, {1440, 720, 0xC0C0}}) {
        UNI_MW_GLOBAL* g = nullptr;
        ASSERT_EQ(MwInit2(&g, 8, h, v, 16, 0x90, 0, 400, 1000, &ctx, nullptr), 1);
        g->raster_index = &buffer;
        g->status.last_raster = 999;
        HEAD_REC* head = MWGetCurrentHead2(g, nullptr);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->pass_mask, mask);
        MwEnd(g);
        buffer.markAllFree();
    }
}

TEST(MwRegions, NozzleRegions) {
    MW_DATA_REC d;
    d.nzl_main = 10;
    d.nzl_pol = 4;
    d.nzl_skip = 2;
    d.nzl_pol2 = 2;
    // P = 4, Q = 6: skip 0-1 normal, 2-7 top, 8-11 normal, from 12 bottom.
    const int32_t expected[] = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
    for (int32_t i = 0; i < 18; ++i) {
        EXPECT_EQ(NozzleRegion(d, i), expected[i]) << i;
    }
}

} // namespace
} // namespace hl::mw::test
