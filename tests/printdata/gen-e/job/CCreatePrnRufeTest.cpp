// The generation-E writer's records, byte by byte as the command templates give them, and its
// raster start against the raster command generator over the second-format microweave set.
#include "gen-e/job/CCreatePrnRufe.h"

#include "GenEJobFixture.h"
#include "foundation/ByteOrder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

using namespace hl::genE;
namespace genB = hl::genB;
namespace pd = hl::pd;
using hl::road::PaperPath;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes B(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) {
        b.push_back(uint8_t(x));
    }
    return b;
}
Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) {
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}
// ESC ( letter with its little-endian words, as the printer reads them.
Bytes Gra(char letter, std::initializer_list<uint32_t> words) {
    Bytes b = {0x1B, 0x28, uint8_t(letter), uint8_t(4 * words.size()), 0};
    for (uint32_t w : words) {
        b.insert(b.end(), {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)});
    }
    return b;
}

struct Writer {
    hl::test::ScratchDir dir{"hl-generufe"};
    hl::test::ScopedEnv env;
    hl::ManualClock clock{hl::genE::test::FixedMoment()};
    hl::road::JobRequest request;
    PRINT_MODE mode{};
    PRINT_HEADER header{};
    uint32_t imageRasters = 100;

    Writer(uint32_t h = 1440, uint32_t v = 720) {
        env.Set("TZ", "UTC");
        request.job = dir / "Job.prn";
        request.hRes = h;
        request.vRes = v;
        request.media = 11;
        request.paperPath = PaperPath(1);
        mode.bitMode = 2;
        mode.rcgModeKey = 1;
        header.number[0] = 11;
        header.number[1] = 1;
        header.number[16] = 5;
        hl::genE::test::WriteMicroweaveSet(dir / "Res");
    }
    CCreatePrnRufe make(fs::path file = {}) {
        return CCreatePrnRufe(request, file.empty() ? request.job : file, 1, mode, header,
                              imageRasters, dir / "Res", clock);
    }
};

const Bytes kRemoteStart = Cat({B({0x1B, 0x28, 0x52, 0x08, 0x00, 0x00}), Text("REMOTE1")});
const Bytes kRemoteEnd = B({0x1B, 0, 0, 0});
const Bytes kInit = B({0x1B, 0x40});
const Bytes kPreamble = Cat({B({0, 0, 0, 0x1B, 0x01}), Text("@KVQ 1284.4\n@KVQ     \n"), kInit});
// 2026-03-14 15:09:26: 07 EA, 3, 14, 15, 9, 26.
const Bytes kTi = Cat({Text("TI"), B({8, 0, 0, 0x07, 0xEA, 3, 14, 15, 9, 26})});

// The job file's start at 1440 x 720 on paper path 1 with flags 0 and media 11: the preamble,
// then the one remote block in the templates' order (JS of length field 20 + 8 = 28 and JH of
// 22 + 8 = 30 for "1440x720", IK 49 for ink mode 0, PP 01 FF from CPP, PH the header row's
// number 17, EX 0).
TEST(CCreatePrnRufeTest, HeaderBytes) {
    Writer w;
    CCreatePrnRufe prn = w.make();
    ASSERT_EQ(prn.WriteHeader(), kPdOk);
    const Bytes js = Cat({Text("JS"), B({28, 0, 0, 0, 0}), Text("MIRAL HueLedger 1440x720"), B({0})});
    const Bytes jh = Cat({Text("JH"), B({30, 0, 0, 2, 0, 0, 0, 0}), Text("MIRAL HueLedger 1440x720")});
    const Bytes want = Cat({kPreamble, kInit, kRemoteStart, kTi, Text("IK"), B({2, 0, 0, 49}),
                            Text("NC"), B({2, 0, 0, 0}), js, jh, Text("SN"), B({1, 0, 0}),
                            Text("PP"), B({3, 0, 0, 0x01, 0xFF}), Text("MI"),
                            B({4, 0, 0, 1, 11, 0}), Text("DP"), B({2, 0, 0, 0}), Text("US"),
                            B({3, 0, 0, 0, 0}), Text("US"), B({3, 0, 0, 1, 0}), Text("US"),
                            B({3, 0, 0, 2, 1}), Text("PH"), B({2, 0, 0, 5}), Text("EX"),
                            B({6, 0, 0, 0, 0, 0, 5, 0}), kRemoteEnd});
    EXPECT_EQ(hl::test::ReadFileBytes(w.request.job), want);
}

// The records that follow the paper path, the nozzle pattern and the ink mode; paper paths
// outside 1 to 4 have no PP bytes and end the header with -11.
TEST(CCreatePrnRufeTest, PaperPathInkAndPatternRecords) {
    struct Case {
        uint32_t path;
        uint32_t flags;
        hl::road::InkMode ink;
        PdCode code;
        Bytes pp, us, ex, ik;
    };
    using hl::road::InkMode;
    const Case cases[] = {
        {1, 0, InkMode::PhotoBlack, kPdOk, B({1, 0xFF}), B({0, 0}), B({0}), B({49})},
        {2, 1, InkMode::MatteBlack, kPdOk, B({0, 0}), B({0, 2}), B({0}), B({81})},
        {3, 1, InkMode::PhotoBlack, kPdOk, B({3, 1}), B({0, 0}), B({1}), B({49})},
        {4, 1, InkMode::PhotoBlack, kPdOk, B({2, 2}), B({0, 2}), B({0}), B({49})},
        {0, 0, InkMode::PhotoBlack, kPdInvalid, {}, {}, {}, {}},
        {5, 0, InkMode::PhotoBlack, kPdInvalid, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        Writer w;
        w.request.paperPath = PaperPath(c.path);
        w.request.optionFlags = c.flags;
        w.request.inkMode = c.ink;
        Bytes rmt;
        ASSERT_EQ(w.make().setHeaderRMT(rmt), c.code) << c.path;
        if (c.code != kPdOk) {
            continue;
        }
        auto has = [&](const Bytes& record) {
            return std::search(rmt.begin(), rmt.end(), record.begin(), record.end()) != rmt.end();
        };
        EXPECT_TRUE(has(Cat({Text("PP"), B({3, 0, 0}), c.pp}))) << c.path;
        EXPECT_TRUE(has(Cat({Text("US"), B({3, 0, 0}), c.us}))) << c.path;
        EXPECT_TRUE(has(Cat({Text("EX"), B({6, 0, 0, 0, 0, 0, 5}), c.ex}))) << c.path;
        EXPECT_TRUE(has(Cat({Text("IK"), B({2, 0, 0}), c.ik}))) << c.path;
    }
}

// The graphics header of a page of P = 1000 rasters printed 2 inches wide, with the generator's
// offsets T = 12, B = 7 and a top margin of 0: INITIALLIZE, GMODE, PAGEU, INJI, MWMODE,
// COLORCOMMAND, then the page length L, the page format (g - T, B + P + g) and the paper size
// (v x 2 inches, L). g, k = 84, 142 at 720 dpi and 168, 284 at 1440; trunc(720 x 2.511) = 1807,
// trunc(1440 x 2.511) = 3615.
TEST(CCreatePrnRufeTest, GraphicsHeader) {
    struct Case {
        uint32_t h, v, path, flags;
        bool bidi;
        Bytes units; // P, V, H
        uint32_t length, top, bottom, width;
    };
    const Case cases[] = {
        {1440, 720, 1, 0, false, B({8, 8, 4}), 1000 + 168, 84 - 12, 7 + 1000 + 84, 1440},
        {1440, 720, 1, 1, false, B({8, 8, 4}), 1000 - 84 - 142 + 1807, 84 - 12, 7 + 1000 + 84, 1440},
        {1440, 720, 3, 1, true, B({8, 8, 4}), 1000 + 168 + 1807, 84 - 12, 7 + 1000 + 84, 1440},
        {2880, 1440, 2, 0, false, B({4, 4, 1}), 1000 + 336, 168 - 12, 7 + 1000 + 168, 2880},
        {1440, 1440, 4, 1, false, B({4, 4, 4}), 1000 - 168 - 284 + 3615, 168 - 12, 7 + 1000 + 168, 2880},
    };
    for (const Case& c : cases) {
        Writer w(c.h, c.v);
        w.request.paperPath = PaperPath(c.path);
        w.request.optionFlags = c.flags;
        w.request.bidirectional = c.bidi;
        const Bytes want = Cat({kInit, B({0x1B, 0x28, 0x47, 1, 0, 1}),
                                Cat({B({0x1B, 0x28, 0x55, 5, 0}), c.units, B({0x80, 0x16})}),
                                B({0x1B, 0x55, c.bidi ? 0 : 1}), B({0x1B, 0x28, 0x69, 1, 0, 0}),
                                B({0x1B, 0x28, 0x4B, 2, 0, 0, 2}), Gra('C', {c.length}),
                                Gra('c', {c.top, c.bottom}), Gra('S', {c.width, c.length})});
        EXPECT_EQ(w.make().HeaderGRA(1000, 2.0f, {12, 7}), want) << c.h << "x" << c.v << " path "
                                                                  << c.path << " flags " << c.flags;
    }
}

// The raster start: the dummy rasters of 720 dpi (420 and 710, a fifth with the nozzle pattern
// off paper path 3), the page of image + dummy rasters, the mode index of the paper kind (2 with
// the cut dummies, else 3); a vertical resolution without dummy counts or a bit mode above 2 is
// refused before the file is touched.
TEST(CCreatePrnRufeTest, RasterStartDummiesAndRefusals) {
    struct Case {
        uint32_t v, path, flags;
        int32_t bits;
        PdCode code;
        int32_t top, bottom, modeIndex;
    };
    const Case cases[] = {
        {720, 1, 0, 2, kPdOk, 420, 710, 3},
        {720, 1, 1, 2, kPdOk, 84, 142, 2},
        {720, 3, 1, 2, kPdOk, 420, 710, 3},
        {720, 1, 0, 1, kPdOk, 420, 710, 3},
        {540, 1, 0, 2, kPdInvalid, 0, 0, 0},
        {720, 1, 0, 34, kPdInvalid, 0, 0, 0},
        {720, 1, 0, 66, kPdInvalid, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Writer w(720, c.v);
        w.request.paperPath = PaperPath(c.path);
        w.request.optionFlags = c.flags;
        CCreatePrnRufe prn = w.make();
        pd::HT_INFO ht{};
        ht.word[pd::kHtMaxWidth] = 40;
        ht.word[pd::kHtBitsPerDot] = c.bits;
        const hl::road::RasterMode mode{int16_t(c.bits), 0, 0};
        // The printed height says 99.99 rasters: the page still holds the whole 100.
        ASSERT_EQ(prn.PreviousRasterOutput(&ht, &mode, 40.0f / 720, 99.99f / 720), c.code)
            << c.v << " " << c.bits;
        if (c.code != kPdOk) {
            EXPECT_FALSE(prn.IsOpen());
            continue;
        }
        EXPECT_EQ(prn.ReturnTopDummy(), c.top);
        EXPECT_EQ(prn.ReturnBottomDummy(), c.bottom);
        EXPECT_EQ(prn.PageRasters(), 100 + c.top + c.bottom);
        EXPECT_EQ(prn.ModeIndex(), c.modeIndex);
        EXPECT_EQ(prn.PlaneBytes(), (40 * c.bits + 7) / 8);
        EXPECT_EQ(prn.AfterRasterOutput(), kPdOk);
    }
}

// The footer: the nozzle pattern (cut after the CR of its last CR FF) after a feed of 660 at 720
// dpi (the page's vertical resolution on paper path 3), the form feed unless flags bit 1, ESC @,
// then the remote-mode job end.
TEST(CCreatePrnRufeTest, FooterWithAndWithoutThePattern) {
    struct Case {
        uint32_t path, flags;
        Bytes block;
    };
    const Bytes pattern = B({0x1B, 0x2E, 0x0D, 0x0C, 0x0D});
    const auto feed = [&](uint32_t m) {
        return Cat({Gra('c', {0, m + 10}), Gra('C', {m + 10}), Gra('S', {0, m + 10}), Gra('v', {m}), pattern});
    };
    const Case cases[] = {
        {1, 0, B({0x0C})},
        {1, 2, {}},
        {1, 1, Cat({feed(660), B({0x0C})})},
        {3, 1, Cat({feed(720), B({0x0C})})},
        {2, 3, feed(660)},
    };
    const Bytes jobEnd = Cat({kInit, kRemoteStart, Text("LD"), B({0, 0}), kRemoteEnd, kInit,
                              kRemoteStart, Text("LD"), B({0, 0}), Text("JE"), B({1, 0, 0}),
                              kRemoteEnd});
    for (const Case& c : cases) {
        Writer w(720, 720);
        // CR FF CR FF and what follows: everything up to the last CR stays.
        hl::test::WriteFileBytes(w.dir / "Res" / "NozzlePattern.prn",
                                 Cat({pattern, B({0x0C, 0x41})}));
        w.request.paperPath = PaperPath(c.path);
        w.request.optionFlags = c.flags;
        ASSERT_EQ(w.make().WriteFooter(), kPdOk);
        EXPECT_EQ(hl::test::ReadFileBytes(w.request.job), Cat({c.block, kInit, jobEnd}))
            << c.path << " " << c.flags;
    }
}

TEST(CCreatePrnRufeTest, AMissingPatternFailsTheFooter) {
    Writer w(720, 720);
    w.request.optionFlags = 1;
    EXPECT_EQ(w.make().WriteFooter(), kPdMissingResource);
}

// A job file on a full device: the rasters the generator sends cannot be written, and the
// raster's end says so.
TEST(CCreatePrnRufeTest, AFailedWriteFailsTheRaster) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    Writer w(720, 720);
    CCreatePrnRufe prn = w.make("/dev/full");
    pd::HT_INFO ht{};
    ht.word[pd::kHtMaxWidth] = 4000;
    ht.word[pd::kHtBitsPerDot] = 2;
    const hl::road::RasterMode mode{2, 0, 0};
    PdCode code = prn.PreviousRasterOutput(&ht, &mode, 4000.0f / 720, 100.0f / 720);
    Bytes line(8 * 1000, 0x55);
    for (int32_t i = 0; code == kPdOk && i < 420 + 100 + 710; ++i) {
        code = prn.WriteData(line.data(), line.size());
    }
    if (code == kPdOk) {
        code = prn.AfterRasterOutput();
    }
    EXPECT_EQ(code, kPdFlushFailed);
}

// The generator's codes as job results (the writer's table).
TEST(CCreatePrnRufeTest, GeneratorCodes) {
    struct Case {
        int32_t code, job;
    };
    const Case cases[] = {{0, 0},     {8, -10},   {9, -11},   {34, -10},  {35, -9},
                          {14, -11},  {51, -10},  {52, -10},  {53, -10},  {70, -12},
                          {71, -12},  {72, -12},  {114, -11}, {180, -10}, {331, -6},
                          {343, -6},  {344, -10}, {401, -9},  {-1, -10}};
    for (const Case& c : cases) {
        EXPECT_EQ(hl::pd::ToJobResult(hl::road::ChangeIRACError(hl::rcg::RcgCode(c.code))), c.job)
            << c.code;
    }
}

} // namespace
