// Jobs on the second resource format's weaves, read back as the printer prints them.
#include "rcg/Irac.h"
#include "rcg/IracJob.h"
#include "rcg/IcmMaskE.h"
#include "rcg/Mle.h"

#include "RcgTestHost.h"
#include "RcgTestJob.h"
#include "RcgTestPage.h"
#include "jobdecode/JobDecoder.h"
#include "mwgen/RcgWeavesE.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace hl::rcg;
using namespace hl::rcg::test;
using hl::res::RcgWeaveE;

namespace {

class JobE : public IracTestJob {
public:
    explicit JobE(RcgWeaveE w, const std::function<void(hl::res::RcgUnitE&)>& edit = {}) : weave(w) {
        for (auto& [number, bytes] : hl::res::RcgWeaveResourcesE()) {
            host.resources[number] = bytes;
        }
        if (w != RcgWeaveE::SingleRow && w != RcgWeaveE::PolInterleave) {
            host.resources[256] = hl::res::WriteRcgDirectory(hl::res::RcgWeaveDirectoryEWith(w));
        }
        unit = hl::res::RcgWeaveUnitE(w);
        if (edit) {
            edit(unit);
        }
        host.resources[hl::res::RcgUnitNumberE(w)] = hl::res::WriteRcgUnitE(unit);
    }

    RcgCode start(int32_t bytesPerPlane, int32_t pageRasters, int32_t paperKind = 2,
                  uint32_t flags = 0) {
        return startOn(static_cast<int32_t>(weave), paperKind, bytesPerPlane, pageRasters, flags);
    }
    RcgCode print(const Page& page, int32_t left) {
        return printIn(page, left, [](int32_t y) { return y % 5 == 1; });
    }
    hl::jobdecode::DecodedJob decode() const {
        return hl::jobdecode::DecodeJob(host.stream, OptionsAt(720));
    }
    int32_t down() const { return unit.weave_modes[0].position_base; }

    RcgWeaveE weave;
    hl::res::RcgUnitE unit;
};

// The single normal layer at pitch 1 and the POL interleave (every line by two passes, one with
// the mask value's dots and one with its complement's) print every input dot once, at every left
// position within an alignment unit and for page lengths that do and do not end on a feed.
TEST(IracFormatETest, EveryWeaveRebuildsEveryPlane) {
    for (RcgWeaveE w : {RcgWeaveE::SingleRow, RcgWeaveE::PolInterleave}) {
        for (int32_t rasters : {40, 61, 97}) {
            for (int32_t left : {0, 1, 2, 3, 5, 13}) {
                const Page page = RandomPage(57, rasters, 3 * rasters + left);
                JobE job(w);
                ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
                ASSERT_EQ(job.print(page, left), RcgCode::Ok);
                ExpectPrinted(job.decode(), page, left, 0,
                              "weave " + std::to_string(int(w)) + " rasters " +
                                  std::to_string(rasters) + " left " + std::to_string(left),
                              job.down());
                EXPECT_EQ(job.endJob(), 0u);
            }
        }
    }
}

// The pass parity picks the mask value or its complement. With passes grouped by two the
// parities run 0, 1, 1, 0, 0, 1, ...: the two passes over a line then take the same set on every
// other feed, so those lines print half their dots twice and lose the other half.
TEST(IracFormatETest, ThePassParityPicksTheMaskOrItsComplement) {
    Page page = RandomPage(40, 48, 11);
    for (auto& row : page.rows) {
        std::fill(row.begin(), row.end(), 0xFF); // every dot 3
    }
    JobE job(RcgWeaveE::PolInterleave, [](hl::res::RcgUnitE& u) { u.pass_group = 2; });
    ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
    ASSERT_EQ(job.print(page, 0), RcgCode::Ok);
    const hl::jobdecode::DecodedJob decoded = job.decode();
    ASSERT_TRUE(decoded.ok());
    EXPECT_GT(decoded.overlapping_dots, 0);
}

// Blank skip: with the paper kind's blank-skip byte set, the weave restarts at the first line
// with data after a blank stretch (searched from the head position over the skip window) instead
// of passing over the blank lines; what it prints still lands where the page puts it. A
// restart in the page end's last drawing still draws the passes after it.
TEST(IracFormatETest, BlankSkipJumpsOverBlankStretchesAndPrintsEveryDot) {
    for (RcgWeaveE w : {RcgWeaveE::SingleRow}) {
        for (int32_t blankFrom : {0, 9, 20, 59}) {
            Page page = RandomPage(37, 90, 5 + blankFrom);
            for (int32_t y = blankFrom; y < blankFrom + 31; ++y) {
                std::fill(page.rows[y].begin(), page.rows[y].end(), 0);
            }
            JobE job(w, [](hl::res::RcgUnitE& u) {
                u.modes[2].head_top = 1;
                u.modes[2].table_select = {0, -1, 0, -1}; // the restart takes slot 2
                u.skip_window_start = 0;
                u.skip_window_end = 15;
            });
            ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
            ASSERT_EQ(job.print(page, 3), RcgCode::Ok);
            const hl::jobdecode::DecodedJob decoded = job.decode();
            ExpectPrinted(decoded, page, 3, 0,
                          "blank skip, weave " + std::to_string(int(w)) + " from " +
                              std::to_string(blankFrom),
                          job.down());
            // Fewer passes than without the skip: count the vertical moves.
            JobE plain(w);
            ASSERT_EQ(plain.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
            ASSERT_EQ(plain.print(page, 3), RcgCode::Ok);
            EXPECT_LT(job.host.stream.size(), plain.host.stream.size());
        }
    }
}

// The page and job states of a job on the second format: a second page start (51), a page end
// without a page (52), rows without a page (53), rows out of order (14, the page stopped: its end
// answers 0 and leaves the error state, 51 then), and the job still frees all it holds.
TEST(IracFormatETest, StatesOfThePageAndJob) {
    const Page page = RandomPage(24, 30, 2);
    JobE job(RcgWeaveE::PolInterleave);
    ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
    const uint8_t* rows[2] = {page.rows[4].data(), page.rows[5].data()};
    IRACS_DRAWDATA band{rows, static_cast<uint32_t>(page.bytesPerPlane()), 2, 4};
    IRACS_DRAWDATA early = band;
    early.first_raster = 2;
    EXPECT_EQ(IRAC_EndPage(job.job), RcgCode::WrongStateEndPage);
    EXPECT_EQ(IRAC_DrawData(job.job, &band), RcgCode::WrongStateDrawData);
    ASSERT_EQ(IRAC_StartPage(job.job, 0, hl::res::kRcgPageColours), RcgCode::Ok);
    EXPECT_EQ(IRAC_StartPage(job.job, 0, hl::res::kRcgPageColours), RcgCode::WrongStateStartPage);
    ASSERT_EQ(IRAC_DrawData(job.job, &band), RcgCode::Ok);
    EXPECT_EQ(IRAC_DrawData(job.job, &early), RcgCode::BadDrawRecord);
    EXPECT_EQ(IRAC_DrawData(job.job, &band), RcgCode::WrongStateDrawData);
    EXPECT_EQ(IRAC_EndPage(job.job), RcgCode::Ok);
    EXPECT_EQ(IRAC_EndPage(job.job), RcgCode::WrongStateEndPage);
    EXPECT_EQ(IRAC_StartPage(job.job, 0, hl::res::kRcgPageColours), RcgCode::WrongStateStartPage);
    EXPECT_EQ(job.endJob(), 0u);
}

// A failed send stops the page; ending the page and the job then leaves nothing allocated. Every
// allocation of the job's start failing in turn leaves nothing either.
TEST(IracFormatETest, AFailedPageOrStartLeavesNothing) {
    const Page page = RandomPage(24, 30, 4);
    for (int32_t failAt : {0, 3, 40}) {
        JobE job(RcgWeaveE::PolInterleave);
        ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
        job.host.failSendAt = failAt;
        EXPECT_NE(job.print(page, 0), RcgCode::Ok) << failAt;
        IRAC_EndPage(job.job);
        EXPECT_EQ(job.endJob(), 0u) << failAt;
    }
    // The row-colour record's colour index (41), the special row's state and its tables (42) and
    // the colour-row table (45) come after the blank raster.
    struct Case {
        RcgWeaveE weave;
        std::set<RcgCode> codes;
    };
    const Case cases[] = {
        {RcgWeaveE::PolInterleave, {RcgCode::NoMemoryColourRows}},
        {RcgWeaveE::RowColour, {RcgCode::NoMemorySpecialIndex, RcgCode::NoMemoryColourRows}},
        {RcgWeaveE::SpecialRow, {RcgCode::NoMemorySpecialState, RcgCode::NoMemoryColourRows}},
    };
    for (const Case& c : cases) {
        std::set<RcgCode> seen;
        for (int32_t n = 0;; ++n) {
            JobE job(c.weave);
            job.host.failAllocAt = n;
            const RcgCode code = job.start(page.bytesPerPlane(), page.rasters);
            if (code == RcgCode::Ok) {
                EXPECT_GT(n, 20);
                break;
            }
            seen.insert(code);
            EXPECT_EQ(job.job, nullptr);
            EXPECT_EQ(job.host.heldBlocks(), 0u) << "allocation " << n;
            EXPECT_TRUE(job.host.heldResources.empty()) << "allocation " << n;
        }
        for (RcgCode code : {RcgCode::NoMemorySpecialIndex, RcgCode::NoMemorySpecialState,
                             RcgCode::NoMemoryColourRows}) {
            EXPECT_EQ(seen.count(code), c.codes.count(code)) << int(c.weave) << " " << int(code);
        }
    }
}

// Paper kind 3 is a continuous page: bands past the declared rows grow it by whole pages instead
// of being refused, and every dot is printed. Paper kind 2 with the data-start byte and option bit
// 0 sends the data-start command once, at the page start; without the option it goes out before
// the first row with data.
TEST(IracFormatETest, PaperKindsTwoAndThree) {
    for (RcgWeaveE w : {RcgWeaveE::SingleRow, RcgWeaveE::PolInterleave}) {
        const Page page = RandomPage(31, 97, 21);
        JobE job(w);
        ASSERT_EQ(job.start(page.bytesPerPlane(), 30, 3), RcgCode::Ok);
        ASSERT_EQ(job.print(page, 2), RcgCode::Ok);
        ExpectPrinted(job.decode(), page, 2, 0, "continuous, weave " + std::to_string(int(w)),
                      job.down());
        JobE cut(w);
        ASSERT_EQ(cut.start(page.bytesPerPlane(), 30, 2), RcgCode::Ok);
        EXPECT_EQ(cut.print(page, 2), RcgCode::BadDrawRecord);
    }
    for (uint32_t flags : {0u, kIracRasterStart}) {
        Page page = RandomPage(31, 40, 8);
        for (int32_t y = 0; y < 12; ++y) {
            std::fill(page.rows[y].begin(), page.rows[y].end(), 0);
        }
        JobE job(RcgWeaveE::SingleRow, [](hl::res::RcgUnitE& u) { u.modes[2].first_tc = 1; });
        ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters, 2, flags), RcgCode::Ok);
        ASSERT_EQ(job.print(page, 0), RcgCode::Ok);
        const hl::jobdecode::DecodedJob decoded = job.decode();
        int32_t starts = 0;
        size_t firstStart = 0, firstRaster = SIZE_MAX;
        for (const auto& c : decoded.commands) {
            if (c.name == "ESC ( d") {
                firstStart = starts++ == 0 ? c.offset : firstStart;
            } else if (c.name == "ESC i" && firstRaster == SIZE_MAX) {
                firstRaster = c.offset;
            }
        }
        EXPECT_EQ(starts, 1) << flags;
        EXPECT_LT(firstStart, firstRaster) << flags;
        ExpectPrinted(decoded, page, 0, 0, "data start " + std::to_string(flags), job.down());
    }
}

// Colours whose resource nozzle offsets are 0, 2, 2 and 5 take the offsets 0, -2, -2 and -5 and
// the dense ranks 0, 1, 1 and 2; the smallest offset is -5.
TEST(IracFormatETest, ColourOffsetsAndRanksFromTheUnitsNozzleOffsets) {
    TestHost host;
    for (auto& [number, bytes] : hl::res::RcgWeaveResourcesE()) {
        host.resources[number] = bytes;
    }
    hl::res::RcgUnitE u = hl::res::RcgWeaveUnitE(RcgWeaveE::SingleRow);
    u.nozzle_offsets = {0, 2, 2, 5, 0, 0, 0, 0};
    host.resources[hl::res::RcgUnitNumberE(RcgWeaveE::SingleRow)] = hl::res::WriteRcgUnitE(u);
    IRACS_MODE mode{static_cast<int32_t>(RcgWeaveE::SingleRow), 2};
    RSC_OBJ* rsc = nullptr;
    ASSERT_EQ(RSC_Constructor(&rsc, &mode, host.callbacks()), RcgCode::Ok);
    RSC_MLE_DATA* data = nullptr;
    RSC_GetMLEResourceData(rsc, &data);
    const int16_t tilt = 0;
    MleObject* mle = nullptr;
    ASSERT_EQ(MLE_Constructor(&mle, &tilt, host.callbacks(), data), RcgCode::Ok);
    const uint8_t codes[4] = {hl::res::kRcgPrinterCodes[0], hl::res::kRcgPrinterCodes[1],
                              hl::res::kRcgPrinterCodes[2], hl::res::kRcgPrinterCodes[3]};
    int32_t top = 0;
    ASSERT_EQ(MLE_StartPage(mle, 100, 4, codes, 0xFFFF, &top), RcgCode::Ok);
    const int32_t offsets[4] = {0, -2, -2, -5};
    const int32_t ranks[4] = {0, 1, 1, 2};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(MLE_GetOffsetNozzle(mle, i), offsets[i]) << i;
        EXPECT_EQ(MLE_GetIndexNozzle(mle, i), ranks[i]) << i;
    }
    EXPECT_EQ(MLE_GetOffsetNozzleMax(mle), -5);
    MLE_Destructor(mle);
    RSC_Destructor(rsc);
    EXPECT_EQ(host.heldBlocks(), 0u);
}

// Paper kind 2, or option bit 2 on another kind, switches the unit's colour/mono switching off:
// the job's bytes are those of the same unit without the switching. On paper kind 0 it stays on
// and the bytes differ (the monochrome stretch of the page goes to the monochrome row).
TEST(IracFormatETest, PaperKindTwoOrOptionBitTwoSwitchesColourMonoOff) {
    Page page = RandomPage(29, 80, 6);
    for (int32_t y = 20; y < 60; ++y) {
        for (int32_t p = 0; p < kPlanes; ++p) {
            if (hl::res::kRcgPrinterCodes[p] != 0x00) { // all but black blank: a mono stretch
                std::fill_n(page.rows[y].begin() + p * page.bytesPerPlane(), page.bytesPerPlane(), 0);
            }
        }
    }
    auto switching = [](hl::res::RcgUnitE& u) {
        u.colour_mono = 1;
        u.mono_codes = {0};
        u.mono_lead = 8;
        u.skip_window_end = 8;
        for (hl::res::RcgModeValues& m : u.modes) {
            m.table_select = {0, 0, -1, -1};
        }
    };
    auto bytesOf = [&](bool withSwitching, int32_t paperKind, uint32_t flags) {
        JobE job(RcgWeaveE::SingleRow, [&](hl::res::RcgUnitE& u) {
            if (withSwitching) {
                switching(u);
            }
        });
        EXPECT_EQ(job.start(page.bytesPerPlane(), page.rasters, paperKind, flags), RcgCode::Ok);
        EXPECT_EQ(job.print(page, 0), RcgCode::Ok);
        return job.host.stream;
    };
    EXPECT_EQ(bytesOf(true, 2, 0), bytesOf(false, 2, 0));
    EXPECT_EQ(bytesOf(true, 0, kIracNoColourMono), bytesOf(false, 0, 0));
    EXPECT_NE(bytesOf(true, 0, 0), bytesOf(false, 0, 0));
}

// The memory query counts the second format's pattern rows: a pass-mask entry of 4 patterns
// over 3 row phases adds its rows (3 x 4 x 64 bytes, and their complements), its pattern-table
// entry and what the parsed entry holds (the record and 4 pattern numbers).
TEST(IracFormatETest, MemoryQueryCountsThePatternRows) {
    auto query = [](bool entry) {
        JobE job(RcgWeaveE::SingleRow, [entry](hl::res::RcgUnitE& u) {
            if (entry) {
                u.mask_entries = {{0x0001, 4, {0, 1, 0, 1}}};
            }
        });
        hl::res::RcgDirectory d = hl::res::RcgWeaveDirectoryE();
        d.grad_patterns = {0x80000000u, 1u, 0xF0000000u, 0x0000000Fu};
        d.color_shift = {0, 1, 2};
        d.shift1_seq = {1};
        job.host.resources[256] = hl::res::WriteRcgDirectory(d);
        const IRACS_MODE mode{static_cast<int32_t>(RcgWeaveE::SingleRow), 2};
        const IRACS_IMAGE image{16, 100, kPlanes};
        const IRACS_OPTION option{0, kColourIds, 0};
        IRACS_MEMSIZE size{};
        EXPECT_EQ(IRAC_GetMemorySize(&mode, &image, &option, &size, job.host.callbacks()), RcgCode::Ok);
        EXPECT_EQ(job.host.heldBlocks(), 0u);
        return size.total_bytes;
    };
    EXPECT_EQ(query(true) - query(false),
              2 * 3 * 4 * 64 + sizeof(ICM_PASSMASK_PATTERN) + sizeof(RSC_ICM_MASKENTRY) + 4 * 2);
}

// The memory query counts the colour-row table (a place per colour, two with the row-colour
// record of two codes: 8 more bytes for the 8 colours), the record's colour index (2 bytes) and
// the two codes the parsed record holds; with the special-row record instead, one more place per
// colour (8 bytes) and the special row's state with its five tables of one entry each (the
// weave's layers have one feed phase).
TEST(IracFormatETest, MemoryQueryCountsTheColourRows) {
    auto query = [](const std::function<void(hl::res::RcgUnitE&)>& edit) {
        JobE job(RcgWeaveE::SingleRow, edit);
        const IRACS_MODE mode{static_cast<int32_t>(RcgWeaveE::SingleRow), 2};
        const IRACS_IMAGE image{16, 100, kPlanes};
        const IRACS_OPTION option{0, kColourIds, 0};
        IRACS_MEMSIZE size{};
        EXPECT_EQ(IRAC_GetMemorySize(&mode, &image, &option, &size, job.host.callbacks()), RcgCode::Ok);
        EXPECT_EQ(job.host.heldBlocks(), 0u);
        return int64_t{size.total_bytes};
    };
    const int64_t plain = query([](hl::res::RcgUnitE&) {});
    EXPECT_EQ(query([](hl::res::RcgUnitE& u) {
                  u.row_colour = 1;
                  u.row_colour_code = 0x00;
                  u.row_colour_codes = {0x08, 0xFF};
              }) - plain,
              8 + 2 + 2);
    EXPECT_EQ(query([](hl::res::RcgUnitE& u) {
                  u.version = 1;
                  u.special_row = 1;
                  u.special_code = 0x02;
                  u.special_fill = 0x0A;
              }) - plain,
              int64_t(8 + sizeof(ICM_SPECIALROW) + 5 * 2));
}

// In the normal region a POL layer's nozzles print as normal nozzles while the pass number plus
// the upper-band passes is below the pass group, and as POL nozzles (kind 2) from then on: with a
// pass group of 3 passes 0-2 print normal, 3 and 4 POL. Either way the layer phase's mask entry
// goes with the nozzle.
TEST(IracFormatETest, PolNozzlesOfTheFirstPassesPrintAsNormal) {
    TestHost host;
    for (auto& [number, bytes] : hl::res::RcgWeaveResourcesE()) {
        host.resources[number] = bytes;
    }
    hl::res::RcgUnitE u = hl::res::RcgWeaveUnitE(RcgWeaveE::PolInterleave);
    u.pass_group = 3;
    host.resources[hl::res::RcgUnitNumberE(RcgWeaveE::PolInterleave)] = hl::res::WriteRcgUnitE(u);
    IRACS_MODE mode{static_cast<int32_t>(RcgWeaveE::PolInterleave), 2};
    RSC_OBJ* rsc = nullptr;
    ASSERT_EQ(RSC_Constructor(&rsc, &mode, host.callbacks()), RcgCode::Ok);
    RSC_MLE_DATA* data = nullptr;
    RSC_GetMLEResourceData(rsc, &data);
    const int16_t tilt = 0;
    MleObject* mle = nullptr;
    ASSERT_EQ(MLE_Constructor(&mle, &tilt, host.callbacks(), data), RcgCode::Ok);
    const uint8_t codes[1] = {hl::res::kRcgPrinterCodes[0]};
    int32_t top = 0;
    int32_t head = 0;
    ASSERT_EQ(MLE_StartPage(mle, 200, 1, codes, 0xFFFF, &top), RcgCode::Ok);
    ASSERT_EQ(MLE_CreateSchedulingTable(mle, 0, &head), RcgCode::Ok);
    const uint8_t kinds[5] = {kNozzleNormal, kNozzleNormal, kNozzleNormal, kNozzlePolFirst,
                              kNozzlePolFirst};
    for (int32_t n = 0; n < 5; ++n) {
        MleScheduleInfo* info = nullptr;
        int32_t N = 0;
        int32_t P = 0;
        ASSERT_EQ(MLE_GetScheduleInfo(mle, 0, &info, &N, &P), RcgCode::Ok);
        EXPECT_EQ(info->head_position, -8 + 4 * n) << n;
        for (int32_t i = 0; i < N; ++i) {
            if (info->head_position + i < 0) {
                continue; // above the page
            }
            EXPECT_EQ(info->nozzle_state[i], kinds[n]) << n << " " << i;
            EXPECT_EQ(info->nozzle_value[i], 0) << n << " " << i; // the POL layer marks them all
        }
        bool end = false;
        ASSERT_EQ(MLE_Next(mle, &head, &end), RcgCode::Ok);
    }
    MLE_EndPage(mle);
    MLE_Destructor(mle);
    RSC_Destructor(rsc);
    EXPECT_EQ(host.heldBlocks(), 0u);
}

// The paper-advance correction moves the paper in its own unit (numerator 2880 per inch at 720
// rasters per inch: 4 units a raster), the table's entry for the pass added to each move: the
// page start's move is table[0] (the head has not moved yet), every later pass of the 8-raster
// feed moves 32 + table[k mod 3]. With a table of zeros the job, read in 1/2880 inch, prints the
// page exactly.
TEST(IracFormatETest, PaperAdvanceCorrectionMovesInItsOwnUnit) {
    Page page = RandomPage(23, 48, 12);
    for (auto& row : page.rows) {
        std::fill(row.begin(), row.end(), 0x9C); // data on every raster: every pass moves
    }
    struct Case {
        std::vector<int16_t> table;
        std::vector<int32_t> moves;
    };
    const Case cases[] = {{{0}, {32, 32, 32, 32, 32}}, {{1, 2, 3}, {1, 34, 35, 33, 34, 35}}};
    for (const Case& c : cases) {
        JobE job(RcgWeaveE::SingleRow, [&](hl::res::RcgUnitE& u) {
            u.advance = 1;
            u.advance_numerator = 2880;
            u.advance_table = c.table;
        });
        hl::res::RcgDirectory d = hl::res::RcgWeaveDirectoryE();
        d.head_top_offset = 18; // base 360: 2880 x 18 / 360 = 144, 2880 x 9 / 360 = 72
        d.head_bottom_offset = 9;
        job.host.resources[256] = hl::res::WriteRcgDirectory(d);
        ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
        ASSERT_EQ(job.print(page, 0), RcgCode::Ok);
        // ESC ( U: page and horizontal units 2880 / 4, vertical 2880 / 1.
        std::vector<uint8_t> stream = {0x1B, 0x28, 0x55, 0x05, 0x00, 0x04, 0x01, 0x04, 0x40, 0x0B};
        stream.insert(stream.end(), job.host.stream.begin(), job.host.stream.end());
        hl::jobdecode::DecodeOptions o;
        o.h_res = 720;
        o.v_res = 720;
        const hl::jobdecode::DecodedJob decoded = hl::jobdecode::DecodeJob(stream, o);
        std::vector<int32_t> moves;
        for (const auto& cmd : decoded.commands) {
            if (cmd.name == "ESC ( v" && cmd.params.size() == 4) {
                moves.push_back(static_cast<int32_t>(cmd.params[0] | cmd.params[1] << 8 |
                                                     cmd.params[2] << 16 |
                                                     static_cast<uint32_t>(cmd.params[3]) << 24));
            }
        }
        ASSERT_GE(moves.size(), c.moves.size());
        moves.resize(c.moves.size());
        EXPECT_EQ(moves, c.moves);
        if (c.table == std::vector<int16_t>{0}) {
            ExpectPrinted(decoded, page, 0, 0, "advance in 1/2880", job.down());
        }
        // The offsets handed back count in the correction's unit.
        EXPECT_EQ(job.value.top_offset, 144);
        EXPECT_EQ(job.value.bottom_offset, 72);
    }
}

// The automatic bottom, decided when every line of the page is in the ring. The footer weave's
// unit starts the page with its normal weave over the whole page; on a page of 140 lines with the
// unit's extra 16 lines (distance 0) the automatic page is 156 lines. The bottom range starts at
// the first normal pass at or below 140 - 2 x 7 = 126 (passes at 16k - 8 and 16k + 1: 129) and
// reaches the automatic page end. With data in it the page is woven by logic 3 (the footer
// weave) as a page of 156 lines: the job is byte for byte the footer weave's job on the same
// page with 16 blank lines added (lines from 140 on are not in the input and print nothing).
// With the range blank (the page's last 30 lines empty), or with option bit 1, the job is the
// one without the automatic bottom.
TEST(IracFormatETest, AutomaticBottomWeavesThePageToTheAutomaticHeight) {
    auto edit = [](bool on, int16_t slot0) {
        return [=](hl::res::RcgUnitE& u) {
            u.modes[2].ring_depth = 96; // the lines still to print when the last line arrives
            u.modes[2].auto_bottom = on ? 1 : 0;
            u.modes[2].mode_param = 16;
            u.modes[2].table_select[0] = slot0;
        };
    };
    auto run = [&](const Page& page, bool on, uint32_t flags, int16_t slot0 = 0) {
        auto job = std::make_unique<JobE>(RcgWeaveE::Footer, edit(on, slot0));
        EXPECT_EQ(job->start(page.bytesPerPlane(), page.rasters, 2, flags), RcgCode::Ok);
        EXPECT_EQ(job->print(page, 1), RcgCode::Ok);
        return job;
    };
    Page page = RandomPage(28, 140, 91);
    for (int32_t y = 129; y < 140; ++y) {
        std::fill(page.rows[y].begin(), page.rows[y].end(), 0x41); // data in the bottom range
    }
    Page longer = page;
    longer.rasters = 156;
    longer.rows.resize(156, std::vector<uint8_t>(page.rows[0].size(), 0));
    const auto on = run(page, true, 0);
    const auto off = run(page, false, 0);
    ExpectPrinted(on->decode(), page, 1, 0, "automatic bottom", on->down());
    ExpectPrinted(off->decode(), page, 1, 0, "no automatic bottom", off->down());
    EXPECT_NE(on->host.stream, off->host.stream);
    EXPECT_EQ(on->host.stream, run(longer, false, 0, 1)->host.stream);
    EXPECT_EQ(run(page, true, kIracNoAutoBottom)->host.stream, off->host.stream);

    for (int32_t y = 110; y < 140; ++y) {
        std::fill(page.rows[y].begin(), page.rows[y].end(), 0);
    }
    EXPECT_EQ(run(page, true, 0)->host.stream, run(page, false, 0)->host.stream);
}

// Blank skip on the footer weave with its lower band from the page start (slot 0 and the blank
// skip's restarts take mode 1), window 0-15 below the head, pass group 2. The normal layer ends
// 33 lines before the page end (line 107 of 140), where the gap-filler and lower-band passes
// take over: the weave has passes after its normal region, so the normal top position (the
// first of them) is known and lies at or above line 107. A blank stretch of 16 lines at 112 or
// 118 lies below it: every window that could find it blank from its start belongs to a head
// position below the normal top, so the weave is not restarted there (a restart would move the
// lower band's passes) and the job is byte for byte the job without the blank skip; both print
// every dot once.
TEST(IracFormatETest, BlankSkipLeavesTheRegionBelowTheNormalTop) {
    auto run = [](const Page& page, uint8_t skip) {
        auto job = std::make_unique<JobE>(RcgWeaveE::Footer, [skip](hl::res::RcgUnitE& u) {
            u.modes[2].head_top = skip;
            u.modes[2].table_select = {1, -1, 1, 1};
            u.skip_window_start = 0;
            u.skip_window_end = 15;
        });
        EXPECT_EQ(job->start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
        EXPECT_EQ(job->print(page, 1), RcgCode::Ok);
        return job;
    };
    for (int32_t blankFrom : {112, 118}) {
        Page page = RandomPage(28, 140, 17 + blankFrom);
        for (auto& row : page.rows) {
            std::fill(row.begin(), row.end(), 0x41); // data on every line but the stretch
        }
        for (int32_t y = blankFrom; y < blankFrom + 16; ++y) {
            std::fill(page.rows[y].begin(), page.rows[y].end(), 0);
        }
        const std::string what = "footer weave, blank from " + std::to_string(blankFrom);
        const auto skipping = run(page, 1);
        const auto plain = run(page, 0);
        ExpectPrinted(skipping->decode(), page, 1, 0, what, skipping->down());
        ExpectPrinted(plain->decode(), page, 1, 0, what + " without the skip", plain->down());
        EXPECT_EQ(skipping->host.stream, plain->host.stream) << what;
    }
}

// A unit whose colours print with two head rows each (codes c and c + 0x40: logical nozzles
// 0, 2, 4, 6 and 1, 3, 5, 7 of the 8-nozzle head, so each row's nozzles stand 2 lines apart,
// ESC ( D at 360) and a frequency record over every colour (both row positions 0, weights 1, 2,
// 3; low count 2, high count 10, high run 3, gap limit 2, two sub-passes).
void TwoRowsWithFrequency(hl::res::RcgUnitE& u, bool frequency) {
    u.rows = 1;
    u.rows_per_colour = 2;
    u.row_codes_by_colour.clear();
    for (uint8_t c : u.colours) {
        u.row_codes_by_colour.push_back(c);
        u.row_codes_by_colour.push_back(static_cast<uint8_t>(c + 0x40));
    }
    u.esc_v_resolution = 360;
    u.frequency = frequency ? 1 : 0;
    u.weights = {1, 2, 3};
    u.low_count = 2;
    u.high_count = 10;
    u.high_run = 3;
    u.gap_limit = 2;
    u.pass_count = 2;
    u.frequency_codes = u.colours;
    u.frequency_positions.assign(2 * u.colours.size(), 0);
}

// Puts the dots of code `from`'s plane into the plane of code `into`, counting the dots both
// print as overlapping, and drops `from`'s plane.
void FoldPlane(hl::jobdecode::DecodedJob& d, int32_t from, int32_t into) {
    auto second = d.planes.find(from);
    if (second == d.planes.end()) {
        return;
    }
    for (auto& [y, row] : second->second.rows) {
        std::vector<uint8_t>& to = d.planes[into].rows[y];
        to.resize(std::max(to.size(), row.size()), 0);
        for (size_t x = 0; x < row.size(); ++x) {
            d.overlapping_dots += row[x] != 0 && to[x] != 0 ? 1 : 0;
            to[x] = static_cast<uint8_t>(to[x] | row[x]);
        }
    }
    d.planes.erase(second);
}

// The raster headers of the job by their colour byte.
std::map<int32_t, int32_t> HeadersByCode(const hl::jobdecode::DecodedJob& d) {
    std::map<int32_t, int32_t> headers;
    for (const auto& cmd : d.commands) {
        if (cmd.name == "ESC i" && !cmd.params.empty()) {
            ++headers[cmd.params[0]];
        }
    }
    return headers;
}

// The job read back with each colour's second row one line below its first, both rows' dots
// in the colour's plane.
hl::jobdecode::DecodedJob DecodeTwoRows(const std::vector<uint8_t>& stream) {
    hl::jobdecode::DecodeOptions o;
    o.h_res = 720;
    o.v_res = 720;
    for (uint8_t c : hl::res::kRcgPrinterCodes) {
        o.row_offsets[c + 0x40] = 1;
    }
    hl::jobdecode::DecodedJob d = hl::jobdecode::DecodeJob(stream, o);
    for (uint8_t c : hl::res::kRcgPrinterCodes) {
        FoldPlane(d, c + 0x40, c);
    }
    return d;
}

// The frequency split, by the weighted dot count of each column over a pass's two rows (a
// column of dots 3 on all 8 nozzles counts 2 rows x 4 x 3 = 24, of dots 1 counts 8). A page of
// 48 lines has six passes of all 8 nozzles (head at 0, 8, ..., 40): where the test finds a
// dense stretch every pass goes out twice, nozzles 0-3 and then 4-7 after a zero vertical move,
// so 6 zero moves and 2 x 2 x 6 raster headers per colour; else the job is the one without the
// record. Dense columns (24 >= 10) 0-3 alone are a run longer than 3 with nothing but blank
// columns next: no split; 0-4 with a medium column (8) next: split; a medium column 0 one
// column before the run 1-4: split; a run of 3 (0-2) with a medium column next: not long
// enough. Every dot prints once either way.
TEST(IracFormatETest, FrequencySplitDrawsDensePassesAsSubPasses) {
    struct Case {
        std::string dots; // per column: 'D' dots 3, 'm' dots 1, '.' blank
        bool split;
    };
    const Case cases[] = {{"DDDD", false}, {"DDDDDm", true}, {"mDDDD", true}, {"DDDm", false}};
    for (const Case& c : cases) {
        Page page = RandomPage(28, 48, 3);
        for (auto& row : page.rows) {
            std::fill(row.begin(), row.end(), 0);
            for (int32_t p = 0; p < kPlanes; ++p) {
                for (size_t x = 0; x < c.dots.size(); ++x) {
                    const int v = c.dots[x] == 'D' ? 3 : c.dots[x] == 'm' ? 1 : 0;
                    row[p * page.bytesPerPlane() + x / 4] |= static_cast<uint8_t>(v << (6 - 2 * (x % 4)));
                }
            }
        }
        auto run = [&](bool frequency) {
            auto job = std::make_unique<JobE>(RcgWeaveE::SingleRow, [frequency](hl::res::RcgUnitE& u) {
                TwoRowsWithFrequency(u, frequency);
            });
            EXPECT_EQ(job->start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
            EXPECT_EQ(job->print(page, 0), RcgCode::Ok);
            return job;
        };
        const auto with = run(true);
        const hl::jobdecode::DecodedJob decoded = DecodeTwoRows(with->host.stream);
        ExpectPrinted(decoded, page, 0, 0, "frequency " + c.dots, with->down());
        int32_t zeroMoves = 0;
        std::map<int32_t, int32_t> headers;
        for (const auto& cmd : decoded.commands) {
            if (cmd.name == "ESC ( v" && cmd.params == std::vector<uint8_t>{0, 0, 0, 0}) {
                ++zeroMoves;
            } else if (cmd.name == "ESC i" && !cmd.params.empty()) {
                ++headers[cmd.params[0] & 0x3F];
            }
        }
        EXPECT_EQ(zeroMoves, c.split ? 6 : 0) << c.dots;
        for (uint8_t code : hl::res::kRcgPrinterCodes) {
            EXPECT_EQ(headers[code], (c.split ? 2 : 1) * 2 * 6) << c.dots << " " << int(code);
        }
        if (!c.split) {
            EXPECT_EQ(with->host.stream, run(false)->host.stream) << c.dots;
        } else {
            ExpectPrinted(DecodeTwoRows(run(false)->host.stream), page, 0, 0, "no record " + c.dots,
                          with->down());
        }
    }
}

// Row numbers are 32-bit: a page of 33,000 rows, declared so or grown on continuous paper,
// prints to its last row.
TEST(IracFormatETest, APagePast32767RowsPrintsToItsEnd) {
    const Page page = RandomPage(9, 33000, 77);
    for (int32_t kind : {2, 3}) {
        JobE job(RcgWeaveE::PolInterleave);
        ASSERT_EQ(job.start(page.bytesPerPlane(), kind == 3 ? 1000 : page.rasters, kind), RcgCode::Ok);
        ASSERT_EQ(job.print(page, 0), RcgCode::Ok);
        ExpectPrinted(job.decode(), page, 0, 0, "33000 rows, paper kind " + std::to_string(kind),
                      job.down());
    }
}

// A skip window that starts above where a restart puts the head (the single-row weave with its
// head 8 lines above its first printed line, the window starting at the head) makes restarts
// that do not move the head down; the job still ends (bounded by its rows) and frees everything.
TEST(IracFormatETest, RestartsThatDoNotMoveTheHeadDownEnd) {
    Page page = RandomPage(21, 60, 31);
    for (int32_t y = 10; y < 40; ++y) {
        std::fill(page.rows[y].begin(), page.rows[y].end(), 0);
    }
    JobE job(RcgWeaveE::SingleRow, [](hl::res::RcgUnitE& u) {
        u.weave_modes[0].position_base = 8;
        for (hl::res::RcgModeValues& m : u.modes) {
            m.top_adjust = -8;
        }
        u.modes[2].head_top = 1;
        u.modes[2].table_select = {0, -1, 0, -1};
        u.skip_window_start = 0;
        u.skip_window_end = 15;
    });
    ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
    EXPECT_EQ(job.print(page, 0), RcgCode::Ok);
    EXPECT_EQ(job.endJob(), 0u);
}

// The colour/monochrome switch under the half-head rule (switch flag bit 0) against the plain
// searches, on stretches of black only (the other planes blank) of 9, 17 and 40 lines after
// colour. The monochrome threshold T is 8 (lead 8, search offset 0), the window 4 lines (skip
// window 0-3), the pitch 1. The plain search switches at any run of T lines: all three. The
// half-head rule needs T + 2 = 10 lines without colour before it looks at a stretch, then takes
// it when it is longer than T and ceil(m / 8) < ceil(m / 4) x 1 for its m black lines: not the
// 9 lines, the 17 and 40 lines. A job that does not switch is byte for byte the job of the unit
// without switching; every job prints every dot once.
TEST(IracFormatETest, HalfHeadRuleDecidesTheMonochromeSwitch) {
    struct Case {
        int32_t lines;
        bool halfHead;
        bool switches;
    };
    const Case cases[] = {{9, false, true}, {9, true, false}, {17, true, true}, {40, true, true}};
    for (int32_t from : {7, 20, 33}) {
        for (const Case& c : cases) {
            Page page = RandomPage(29, 90, 6 + from);
            for (int32_t y = from; y < std::min(from + c.lines, page.rasters); ++y) {
                for (int32_t p = 0; p < kPlanes; ++p) {
                    if (hl::res::kRcgPrinterCodes[p] != 0x00) {
                        std::fill_n(page.rows[y].begin() + p * page.bytesPerPlane(),
                                    page.bytesPerPlane(), 0);
                    }
                }
            }
            auto run = [&](bool switching) {
                auto job = std::make_unique<JobE>(RcgWeaveE::SingleRow, [&](hl::res::RcgUnitE& u) {
                    u.colour_mono = switching ? 1 : 0;
                    u.switch_flags = c.halfHead ? 1 : 0;
                    u.mono_codes = {0};
                    u.mono_lead = 8;
                    u.skip_window_end = 3;
                    for (hl::res::RcgModeValues& m : u.modes) {
                        m.table_select = {0, 0, -1, -1};
                    }
                });
                EXPECT_EQ(job->start(page.bytesPerPlane(), page.rasters, 0, 0), RcgCode::Ok);
                EXPECT_EQ(job->print(page, 0), RcgCode::Ok);
                return job;
            };
            const std::string what = "from " + std::to_string(from) + " lines " +
                                     std::to_string(c.lines) + (c.halfHead ? " half-head" : "");
            const auto with = run(true);
            ExpectPrinted(with->decode(), page, 0, 0, what, with->down());
            EXPECT_EQ(with->host.stream != run(false)->host.stream, c.switches) << what;
        }
    }
}

// Blank skip on the POL interleave, over blank stretches of 31 lines at the top, inside and at
// the end of the page (window 8-23 below the head, pass group 1). Each line is printed by the
// leading half of one pass and the trailing half of the next, with complementary masks. With
// the POL layer split into an upper POL half (nozzles 0-3) and a lower POL half (nozzles 4-7),
// the skip waits one pass over a blank window: that pass's lower POL nozzles print their lines
// whole (option 1) and the next pass leaves the upper POL lines out (option 2), so the restart
// leaves no line half printed, and the job is shorter than the job without the blank skip. With
// the POL layer over the whole head no nozzle could finish a line, so the weave is not
// restarted and the job is byte for byte the job without the blank skip. Either job prints
// every dot once.
TEST(IracFormatETest, BlankSkipLeavesAPolWeaveWhole) {
    for (bool split : {true, false}) {
        for (int32_t blankFrom : {0, 9, 20, 59}) {
            Page page = RandomPage(37, 90, 5 + blankFrom);
            for (int32_t y = blankFrom; y < blankFrom + 31; ++y) {
                std::fill(page.rows[y].begin(), page.rows[y].end(), 0);
            }
            auto run = [&page, split](uint8_t skip) {
                auto unit = [skip, split](hl::res::RcgUnitE& u) {
                    u.modes[2].head_top = skip;
                    u.modes[2].table_select = {0, -1, 0, -1};
                    u.skip_window_start = 8;
                    u.skip_window_end = 23;
                    if (split) {
                        std::vector<hl::res::RcgLayer>& layers = u.weave_modes[0].layers;
                        layers.push_back(layers[1]);
                        layers[1].nozzle_ranges = {{0, 4}};
                        layers[2].kind = 4;
                        layers[2].nozzle_ranges = {{4, 8}};
                    }
                };
                auto job = std::make_unique<JobE>(RcgWeaveE::PolInterleave, unit);
                EXPECT_EQ(job->start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
                EXPECT_EQ(job->print(page, 3), RcgCode::Ok);
                return job;
            };
            const std::string what = std::string(split ? "split" : "whole-head") +
                                     " POL blank skip " + std::to_string(blankFrom);
            const auto skipping = run(1);
            ExpectPrinted(skipping->decode(), page, 3, 0, what, skipping->down());
            const auto plain = run(0);
            if (split) {
                EXPECT_LT(skipping->host.stream.size(), plain->host.stream.size()) << what;
            } else {
                EXPECT_EQ(skipping->host.stream, plain->host.stream) << what;
            }
        }
    }
}

// The schedule's option bits in the normal region, on the POL interleave with its second layer
// as an upper-band POL layer (kind 3) or a lower-band one (kind 4), both standing on the normal
// layer (same start, feed and range), pass group 1 (so from pass 1 on POL nozzles print as POL
// nozzles). Kind 3: its nozzles are POL nozzles of the first kind; with bit 1 every nozzle of a
// pass lies on a line of a POL pass of the same phase value (the pass itself), so none prints;
// bit 0 leaves it. Kind 4: POL nozzles of the second kind; bit 0 makes them normal nozzles; bit 1
// leaves them.
TEST(IracFormatETest, ScheduleOptionBitsInTheNormalRegion) {
    struct Case {
        int16_t kind;
        uint8_t bits;
        uint8_t state;
    };
    const Case cases[] = {{3, 0, kNozzlePolFirst},  {3, kOptionUpperPolOff, kNozzleIdle},
                          {3, kOptionLowerPolNormal, kNozzlePolFirst},
                          {4, 0, kNozzlePolSecond}, {4, kOptionLowerPolNormal, kNozzleNormal},
                          {4, kOptionUpperPolOff, kNozzlePolSecond}};
    for (const Case& c : cases) {
        TestHost host;
        for (auto& [number, bytes] : hl::res::RcgWeaveResourcesE()) {
            host.resources[number] = bytes;
        }
        hl::res::RcgUnitE u = hl::res::RcgWeaveUnitE(RcgWeaveE::PolInterleave);
        u.weave_modes[0].layers[1].kind = c.kind;
        host.resources[hl::res::RcgUnitNumberE(RcgWeaveE::PolInterleave)] = hl::res::WriteRcgUnitE(u);
        IRACS_MODE mode{static_cast<int32_t>(RcgWeaveE::PolInterleave), 2};
        RSC_OBJ* rsc = nullptr;
        ASSERT_EQ(RSC_Constructor(&rsc, &mode, host.callbacks()), RcgCode::Ok);
        RSC_MLE_DATA* data = nullptr;
        RSC_GetMLEResourceData(rsc, &data);
        const int16_t tilt = 0;
        MleObject* mle = nullptr;
        ASSERT_EQ(MLE_Constructor(&mle, &tilt, host.callbacks(), data), RcgCode::Ok);
        const uint8_t codes[1] = {hl::res::kRcgPrinterCodes[0]};
        int32_t top = 0;
        int32_t head = 0;
        ASSERT_EQ(MLE_StartPage(mle, 200, 1, codes, 0xFFFF, &top), RcgCode::Ok);
        ASSERT_EQ(MLE_CreateSchedulingTable(mle, 0, &head), RcgCode::Ok);
        MLE_SetOptionFlag(mle, 0xFF, true);
        MLE_SetOptionFlag(mle, static_cast<uint8_t>(~c.bits), false);
        bool end = false;
        ASSERT_EQ(MLE_Next(mle, &head, &end), RcgCode::Ok);
        for (int32_t n = 1; n < 5; ++n) {
            MleScheduleInfo* info = nullptr;
            int32_t N = 0;
            int32_t P = 0;
            ASSERT_EQ(MLE_GetScheduleInfo(mle, 0, &info, &N, &P), RcgCode::Ok);
            for (int32_t i = 0; i < N; ++i) {
                if (info->head_position + i >= 0) {
                    EXPECT_EQ(info->nozzle_state[i], c.state)
                        << "kind " << c.kind << " bits " << int(c.bits) << " pass " << n << " " << i;
                }
            }
            ASSERT_EQ(MLE_Next(mle, &head, &end), RcgCode::Ok);
        }
        MLE_EndPage(mle);
        MLE_Destructor(mle);
        RSC_Destructor(rsc);
        EXPECT_EQ(host.heldBlocks(), 0u);
    }
}

// Option bit 2 and the colour/mono restart (logic 1): colours with resource nozzle offsets 0, 2
// and 5 (offsets 0, -2, -5); the single-row weave's layer starts at line 0, so a restart at line
// 0 puts the head (for the colour of the largest offset, 0) at 0. With bit 2 the first layer
// starts at the smallest offset, -5, and the bit is cleared: the next restart is at 0 again.
TEST(IracFormatETest, OptionBitTwoStartsTheMonoRestartAtTheSmallestOffset) {
    TestHost host;
    for (auto& [number, bytes] : hl::res::RcgWeaveResourcesE()) {
        host.resources[number] = bytes;
    }
    hl::res::RcgUnitE u = hl::res::RcgWeaveUnitE(RcgWeaveE::SingleRow);
    u.nozzle_offsets = {0, 2, 5, 0, 0, 0, 0, 0};
    u.modes[2].table_select = {0, 0, -1, -1};
    host.resources[hl::res::RcgUnitNumberE(RcgWeaveE::SingleRow)] = hl::res::WriteRcgUnitE(u);
    IRACS_MODE mode{static_cast<int32_t>(RcgWeaveE::SingleRow), 2};
    RSC_OBJ* rsc = nullptr;
    ASSERT_EQ(RSC_Constructor(&rsc, &mode, host.callbacks()), RcgCode::Ok);
    RSC_MLE_DATA* data = nullptr;
    RSC_GetMLEResourceData(rsc, &data);
    const int16_t tilt = 0;
    MleObject* mle = nullptr;
    ASSERT_EQ(MLE_Constructor(&mle, &tilt, host.callbacks(), data), RcgCode::Ok);
    const uint8_t codes[3] = {hl::res::kRcgPrinterCodes[0], hl::res::kRcgPrinterCodes[1],
                              hl::res::kRcgPrinterCodes[2]};
    int32_t top = 0;
    int32_t head = 0;
    ASSERT_EQ(MLE_StartPage(mle, 100, 3, codes, 0xFFFF, &top), RcgCode::Ok);
    ASSERT_EQ(MLE_CreateSchedulingTable(mle, 0, &head), RcgCode::Ok);
    ASSERT_EQ(MLE_ChangeMicroWeaveLogic(mle, 1, 0, &head), RcgCode::Ok);
    EXPECT_EQ(head, 0);
    MLE_SetOptionFlag(mle, kOptionRestartAtOffset, true);
    ASSERT_EQ(MLE_ChangeMicroWeaveLogic(mle, 1, 0, &head), RcgCode::Ok);
    EXPECT_EQ(head, -5);
    ASSERT_EQ(MLE_ChangeMicroWeaveLogic(mle, 1, 0, &head), RcgCode::Ok);
    EXPECT_EQ(head, 0);
    MLE_EndPage(mle);
    MLE_Destructor(mle);
    RSC_Destructor(rsc);
    EXPECT_EQ(host.heldBlocks(), 0u);
}

// A page whose plane p holds dot value 3 at every dot of every line, the other planes blank.
Page FullPlane(int32_t width, int32_t rasters, int32_t p) {
    Page page;
    page.width = width;
    page.rasters = rasters;
    for (int32_t y = 0; y < rasters; ++y) {
        std::vector<uint8_t> row(static_cast<size_t>(kPlanes * page.bytesPerPlane()), 0);
        std::fill_n(row.begin() + p * page.bytesPerPlane(), page.bytesPerPlane(), uint8_t{0xFF});
        page.rows.push_back(std::move(row));
    }
    return page;
}

// The row-colour record gives its colour the record's codes: black (0x00) prints as code 0x08
// alone (the 255 after it prints nothing), in as many raster headers as the single-row weave
// gives black, and every black dot once; no raster goes out in 0x00 or 255.
TEST(IracFormatETest, TheRowColourRecordPrintsItsColourInTheRecordsCodes) {
    for (int32_t rasters : {40, 61}) {
        for (int32_t left : {0, 5, 13}) {
            const Page page = RandomPage(57, rasters, 7 * rasters + left);
            const std::string what = "rasters " + std::to_string(rasters) + " left " + std::to_string(left);
            int32_t plainBlack = 0;
            {
                JobE plain(RcgWeaveE::SingleRow);
                ASSERT_EQ(plain.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
                ASSERT_EQ(plain.print(page, left), RcgCode::Ok);
                plainBlack = HeadersByCode(plain.decode())[0x00];
            }
            JobE job(RcgWeaveE::RowColour);
            ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
            ASSERT_EQ(job.print(page, left), RcgCode::Ok);
            hl::jobdecode::DecodedJob decoded = job.decode();
            std::map<int32_t, int32_t> headers = HeadersByCode(decoded);
            EXPECT_EQ(headers.count(0x00), 0u) << what;
            EXPECT_EQ(headers.count(0xFF), 0u) << what;
            EXPECT_GT(headers[0x08], 0) << what;
            EXPECT_EQ(headers[0x08], plainBlack) << what;
            EXPECT_EQ(decoded.planes.count(0x00), 0u) << what;
            FoldPlane(decoded, 0x08, 0x00);
            ExpectPrinted(decoded, page, left, 0, what, job.down());
            EXPECT_EQ(job.endJob(), 0u) << what;
        }
    }
}

// The special row: cyan's code 0x02 is the special code, so each cyan raster goes out twice, as
// 0x02 and as the special row's 0x0A. The special row's rotation runs over the upper POL layer's
// nozzles 0-3 (the single-row weave: line y by nozzle y mod 8): nozzles 0 and 2 take the value
// 0xF0 (dots 0 and 1 of a byte), 1 and 3 the value 0xCC (dots 0 and 2), for the special row, and
// code 0x02 the complement; nozzles 4-7 print all their dots as 0x02 and nothing as 0x0A. Worked
// on a page of 40 lines with every cyan dot 3 at left 0: 5 passes, 5 headers of each code, and
// the two planes as above.
TEST(IracFormatETest, TheSpecialRowSharesTheSpecialCodesDots) {
    const Page full = FullPlane(16, 40, 0);
    JobE job(RcgWeaveE::SpecialRow);
    ASSERT_EQ(job.start(full.bytesPerPlane(), full.rasters), RcgCode::Ok);
    ASSERT_EQ(job.print(full, 0), RcgCode::Ok);
    hl::jobdecode::DecodedJob decoded = job.decode();
    ASSERT_TRUE(decoded.ok());
    std::map<int32_t, int32_t> headers = HeadersByCode(decoded);
    EXPECT_EQ(headers[0x02], 5);
    EXPECT_EQ(headers[0x0A], 5);
    EXPECT_EQ(headers.size(), 2u);
    auto dotAt = [&](int32_t code, int32_t y, int32_t x) -> int32_t {
        auto plane = decoded.planes.find(code);
        if (plane == decoded.planes.end()) {
            return 0;
        }
        auto row = plane->second.rows.find(y);
        return row == plane->second.rows.end() || static_cast<size_t>(x) >= row->second.size()
                   ? 0
                   : row->second[static_cast<size_t>(x)];
    };
    int32_t wrong = 0;
    for (int32_t y = 0; y < full.rasters; ++y) {
        const int32_t u = y % 8;
        for (int32_t x = 0; x < full.width; ++x) {
            const bool special = u < 4 && (u % 2 == 0 ? x % 4 < 2 : x % 2 == 0);
            const int32_t row = dotAt(0x0A, y, x);
            const int32_t code = dotAt(0x02, y, x);
            if ((row != (special ? 3 : 0) || code != (special ? 0 : 3)) && ++wrong < 5) {
                ADD_FAILURE() << "line " << y << " dot " << x << ": 0x0A " << row << ", 0x02 " << code;
            }
        }
    }
    EXPECT_EQ(wrong, 0);

    // Any page, at any left position: the two codes print every cyan dot once between them. The
    // row-colour record naming cyan with the codes 0x02 and 255 gives the same table (the
    // special row's code takes the place after the special code), so the same job.
    for (int32_t rasters : {40, 61}) {
        for (int32_t left : {0, 1, 2, 3, 5, 13}) {
            const Page page = RandomPage(57, rasters, 11 * rasters + left);
            const std::string what = "rasters " + std::to_string(rasters) + " left " + std::to_string(left);
            JobE special(RcgWeaveE::SpecialRow);
            ASSERT_EQ(special.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
            ASSERT_EQ(special.print(page, left), RcgCode::Ok);
            hl::jobdecode::DecodedJob d = special.decode();
            EXPECT_GT(d.planes.count(0x0A), 0u) << what;
            FoldPlane(d, 0x0A, 0x02);
            ExpectPrinted(d, page, left, 0, what, special.down());
            JobE both(RcgWeaveE::SpecialRow, [](hl::res::RcgUnitE& u) {
                u.row_colour = 1;
                u.row_colour_code = 0x02;
                u.row_colour_codes = {0x02, 0xFF};
            });
            ASSERT_EQ(both.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
            ASSERT_EQ(both.print(page, left), RcgCode::Ok);
            EXPECT_EQ(both.host.stream, special.host.stream) << what;
        }
    }
}

// The page start's colour rows. Codes per plane: 0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30.
// Row-colour weave: stride 1 x 2 (the record's two codes), black (plane 3) takes 0x08, 255, the
// others their code and 255. Special-row weave: stride 1 + 1, cyan (plane 0) 0x02 then the
// special row's 0x0A; its state: the entry's 2 values, row 1, for the one feed phase the upper
// POL layer's 4 nozzles 0 to 3. With two rows per colour (c, c + 0x40): stride 2 + 1, cyan 0x02,
// 0x0A, 0x42, the others c, c + 0x40, 255; in row units (start 0 + 2 - 1 = 1): count
// (1 + 4) / 2 - 1 / 2 = 2, first 1 / 2 = 0, last (3 + 2 - 1 + 1) / 2 - 1 = 1. The job's end
// frees them all.
TEST(IracFormatETest, PageStartBuildsTheColourRowsAndTheSpecialRowState) {
    struct Case {
        const char* name;
        RcgWeaveE weave;
        bool twoRows;
        int32_t stride;
        std::vector<std::vector<uint8_t>> rows; // planes 0 and 3, then any other plane's pattern
        int16_t specialIndex;                   // -2: no row-colour record
        std::vector<int16_t> state;             // count, row, pol, start, end, first, last; empty: none
    };
    const Case cases[] = {
        {"row colour", RcgWeaveE::RowColour, false, 2, {{0x02, 0xFF}, {0x08, 0xFF}}, 3, {}},
        {"special row", RcgWeaveE::SpecialRow, false, 2, {{0x02, 0x0A}, {0x00, 0xFF}}, -2, {2, 1, 4, 0, 3, 0, 3}},
        {"special row, two rows", RcgWeaveE::SpecialRow, true, 3, {{0x02, 0x0A, 0x42}, {0x00, 0x40, 0xFF}}, -2,
         {2, 1, 2, 0, 3, 0, 1}},
    };
    for (const Case& c : cases) {
        JobE job(c.weave, [&c](hl::res::RcgUnitE& u) {
            if (c.twoRows) {
                TwoRowsWithFrequency(u, false);
            }
        });
        ASSERT_EQ(job.start(16, 40), RcgCode::Ok) << c.name;
        ASSERT_EQ(IRAC_StartPage(job.job, 0, hl::res::kRcgPageColours), RcgCode::Ok) << c.name;
        const IRAC_JOB& j = *job.job;
        ASSERT_EQ(j.colour_row_stride, c.stride) << c.name;
        auto rowOf = [&j](int32_t plane) {
            const uint8_t* r = j.colour_rows + static_cast<size_t>(plane) * j.colour_row_stride;
            return std::vector<uint8_t>(r, r + j.colour_row_stride);
        };
        EXPECT_EQ(rowOf(0), c.rows[0]) << c.name;
        EXPECT_EQ(rowOf(3), c.rows[1]) << c.name;
        // Plane 4 (0x12) stands for the planes without a record.
        std::vector<uint8_t> other(static_cast<size_t>(c.stride), 0xFF);
        other[0] = 0x12;
        if (c.twoRows) {
            other[1] = 0x52;
        }
        EXPECT_EQ(rowOf(4), other) << c.name;
        if (c.specialIndex == -2) {
            EXPECT_EQ(j.special_index, nullptr) << c.name;
        } else {
            ASSERT_NE(j.special_index, nullptr) << c.name;
            EXPECT_EQ(*j.special_index, c.specialIndex) << c.name;
        }
        if (c.state.empty()) {
            EXPECT_EQ(j.special, nullptr) << c.name;
        } else {
            ASSERT_NE(j.special, nullptr) << c.name;
            const ICM_SPECIALROW& sp = *j.special;
            ASSERT_EQ(sp.size, 1) << c.name;
            EXPECT_EQ((std::vector<int16_t>{sp.count, sp.row, sp.pol[0], sp.start[0], sp.end[0], sp.first[0],
                                            sp.last[0]}),
                      c.state)
                << c.name;
        }
        EXPECT_EQ(IRAC_EndPage(job.job), RcgCode::Ok) << c.name;
        EXPECT_EQ(job.endJob(), 0u) << c.name;
    }
}

// The special pair prints every dot of the special code's colour once on each way its mask
// combines with the nozzle's own: on the POL interleave (nozzles thinned by a masked jump table,
// the special row's constant byte on top: the constant-byte kernel over tables A and B); with a
// half-pass entry as the special row's mask (the one-pattern kernel; pattern rows of the
// directory's first half-pass pattern); on the POL interleave split into an upper POL half
// (nozzles 0-3, pattern A of a pass-mask entry) and a lower POL half (nozzles 4-7, its
// complement B), where the nozzle's pattern and the special row's mask (a constant byte as a
// pattern row, or a half-pass row) make the two-pattern kernel; and with two rows per colour
// (codes c and c + 0x40), where cyan's table row is 0x02, 0x0A, 0x42: the pair prints cyan's
// first row (nozzles 0, 2, 4, 6, row units 0-3, of which the POL layer's nozzles 0-3 give the
// rotation's first and last row units 0 and (3 + 2 - 1 + 1) / 2 - 1 = 1) and 0x42 its second.
// Each special row prints as many raster headers as its code. Masks and rotations keep bits in
// pairs, so they keep or drop whole 2-bit dots.
TEST(IracFormatETest, TheSpecialPairPrintsEveryDotOnceOnEveryKernel) {
    using hl::res::RcgDirectory;
    using hl::res::RcgUnitE;
    auto special = [](RcgUnitE& u, int16_t entry) {
        u.special_row = 1;
        u.special_code = 0x02;
        u.special_fill = 0x0A;
        u.special_entry = entry;
    };
    auto halfPassRows = [](RcgDirectory& d) {
        d.dispol1_pattern = {0xF0CC33C3u, 0x3C0FCCF0u};
        d.shift1_seq = {2, 6};
    };
    auto passMaskRows = [halfPassRows](RcgDirectory& d) {
        halfPassRows(d);
        d.grad_patterns = {0xF0C33C0Fu, 0xCC3300FFu};
        d.color_shift = {0};
    };
    // The POL interleave's layer split in two halves, thinned by pattern A and its complement.
    auto splitPol = [special](RcgUnitE& u, hl::res::RcgMaskEntry second) {
        std::vector<hl::res::RcgLayer>& layers = u.weave_modes[0].layers;
        layers.push_back(layers[1]);
        layers[1].nozzle_ranges = {{0, 4}};
        layers[2].kind = 4;
        layers[2].nozzle_ranges = {{4, 8}};
        u.mask_entries = {{0x0001, 1, {0}}, second};
        special(u, 1);
    };
    struct Case {
        const char* name;
        RcgWeaveE weave;
        std::function<void(RcgUnitE&)> edit;
        std::function<void(RcgDirectory&)> directory;
        bool twoRows;
    };
    const Case cases[] = {
        {"POL interleave, constant byte", RcgWeaveE::PolInterleave,
         [&](RcgUnitE& u) {
             u.mask_entries.push_back({0x0020, 2, {0xF0, 0xCC}});
             special(u, 1);
         },
         {}, false},
        {"half-pass special mask", RcgWeaveE::SpecialRow,
         [&](RcgUnitE& u) { u.mask_entries = {{0x0004, 3, {}}}; }, halfPassRows, false},
        {"pass-mask nozzles, constant byte", RcgWeaveE::PolInterleave,
         [&](RcgUnitE& u) { splitPol(u, {0x0020, 2, {0xF0, 0xCC}}); }, passMaskRows, false},
        {"pass-mask nozzles, half-pass special mask", RcgWeaveE::PolInterleave,
         [&](RcgUnitE& u) { splitPol(u, {0x0004, 3, {}}); }, passMaskRows, false},
        {"two rows per colour", RcgWeaveE::SpecialRow,
         [&](RcgUnitE& u) { TwoRowsWithFrequency(u, false); }, {}, true},
    };
    for (const Case& c : cases) {
        for (int32_t left : {0, 3, 13}) {
            const Page page = RandomPage(57, 61, 5 * left + 1);
            const std::string what = std::string(c.name) + " left " + std::to_string(left);
            JobE job(c.weave, c.edit);
            if (c.directory) {
                RcgDirectory d = c.weave == RcgWeaveE::PolInterleave ? hl::res::RcgWeaveDirectoryE()
                                                                     : hl::res::RcgWeaveDirectoryEWith(c.weave);
                c.directory(d);
                job.host.resources[256] = hl::res::WriteRcgDirectory(d);
            }
            ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok) << what;
            ASSERT_EQ(job.print(page, left), RcgCode::Ok) << what;
            hl::jobdecode::DecodedJob d = c.twoRows ? DecodeTwoRows(job.host.stream) : job.decode();
            std::map<int32_t, int32_t> headers = HeadersByCode(d);
            EXPECT_GT(headers[0x0A], 0) << what;
            EXPECT_EQ(headers[0x0A], headers[0x02]) << what;
            EXPECT_GT(d.planes.count(0x0A), 0u) << what;
            EXPECT_GT(d.planes.count(0x02), 0u) << what;
            FoldPlane(d, 0x0A, 0x02);
            ExpectPrinted(d, page, left, 0, what, job.down());
        }
    }
}

// The passes of a job: the head position (the vertical moves summed, in lines, from the page
// start) and the (code, rasters) of each raster header; a pass begins at each vertical move.
struct DecodedPass {
    int32_t head = 0;
    std::vector<std::pair<int32_t, int32_t>> headers;
};
std::vector<DecodedPass> PassHeaders(const hl::jobdecode::DecodedJob& d) {
    std::vector<DecodedPass> passes(1);
    int32_t head = 0;
    for (const auto& cmd : d.commands) {
        if (cmd.name == "ESC ( v" && cmd.params.size() == 4) {
            head += static_cast<int32_t>(cmd.params[0] | cmd.params[1] << 8 | cmd.params[2] << 16 |
                                         uint32_t{cmd.params[3]} << 24);
            if (!passes.back().headers.empty()) {
                passes.emplace_back();
            }
            passes.back().head = head;
        } else if (cmd.name == "ESC i" && cmd.params.size() >= 7) {
            passes.back().headers.emplace_back(cmd.params[0], cmd.params[5] | cmd.params[6] << 8);
        }
    }
    return passes;
}

// The job read back with the head row of mono row code 0x20 standing 4 lines below the head
// position, its dots in the black plane.
hl::jobdecode::DecodedJob DecodeMonoRows(const std::vector<uint8_t>& stream) {
    hl::jobdecode::DecodeOptions o;
    o.h_res = 720;
    o.v_res = 720;
    o.row_offsets[0x20] = 4;
    hl::jobdecode::DecodedJob d = hl::jobdecode::DecodeJob(stream, o);
    auto second = d.planes.find(0x20);
    if (second != d.planes.end()) {
        for (auto& [y, row] : second->second.rows) {
            std::vector<uint8_t>& into = d.planes[0x00].rows[y];
            into.resize(std::max(into.size(), row.size()), 0);
            for (size_t x = 0; x < row.size(); ++x) {
                d.overlapping_dots += row[x] != 0 && into[x] != 0 ? 1 : 0;
                into[x] = static_cast<uint8_t>(into[x] | row[x]);
            }
        }
        d.planes.erase(second);
    }
    return d;
}

// The monochrome weave with the mono row codes (switch flag bit 2). The colour weave's head has
// 4 nozzles, so the monochrome weave's 8 nozzles go out as two blocks of 4: nozzles 0-3 as
// code 0x00, nozzles 4-7 as code 0x20 (whose head row the printer has 4 lines below). Black
// (plane 3, code 0x00) has data on every line. A page black only from line 0: the search finds
// the monochrome run at line 0, the colour weave prints nothing from there and after its first
// pass (head 0 to 4) the weave restarts as the monochrome one at 0 and stays so: passes at 0, 8,
// ..., 56, each with exactly the headers (0x00, 4 rasters) and (0x20, 4 rasters). The same page
// without bit 2, or without mono row codes, prints each monochrome pass as one block of the 8
// nozzles in black: (0x00, 8 rasters). A page with colour on lines 0-23 and 72-95 and black only
// on 24-71: colour passes of 4 nozzles at 0, 4, ..., 20 (every colour's header 4 rasters), then
// the monochrome weave from 24 with the two blocks, never over a colour line; colour passes
// again after it. Every job prints every input dot once at its place.
TEST(IracFormatETest, MonoRowCodesPrintTheMonochromeWeaveInBlocksOfTheColourHead) {
    struct Case {
        int32_t colourUntil; // colour on lines [0, colourUntil) and [72, 96); black only between
        uint8_t switchFlags;
        bool rowCodes;
    };
    const Case cases[] = {{0, 4, true}, {0, 0, true}, {0, 4, false}, {24, 4, true}};
    for (const Case& c : cases) {
        const int32_t rasters = c.colourUntil == 0 ? 64 : 96;
        Page page = RandomPage(29, rasters, 71 + c.colourUntil);
        for (int32_t y = 0; y < page.rasters; ++y) {
            page.rows[y][3 * page.bytesPerPlane()] |= 0x40; // black on every line
            if (y >= c.colourUntil && y < 72) {
                for (int32_t p = 0; p < kPlanes; ++p) {
                    if (p != 3) {
                        std::fill_n(page.rows[y].begin() + p * page.bytesPerPlane(),
                                    page.bytesPerPlane(), 0);
                    }
                }
            }
        }
        JobE job(RcgWeaveE::MonoRows, [&c](hl::res::RcgUnitE& u) {
            u.switch_flags = c.switchFlags;
            if (!c.rowCodes) {
                u.mono_row_codes.clear();
            }
        });
        ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters, 0, 0), RcgCode::Ok);
        ASSERT_EQ(job.print(page, 0), RcgCode::Ok);
        const bool blocks = c.switchFlags == 4 && c.rowCodes;
        const std::string what = "colour until " + std::to_string(c.colourUntil) + " flags " +
                                 std::to_string(c.switchFlags) + (c.rowCodes ? " row codes" : "");
        const hl::jobdecode::DecodedJob decoded = DecodeMonoRows(job.host.stream);
        ExpectPrinted(decoded, page, 0, 0, what, job.down());
        const std::vector<std::pair<int32_t, int32_t>> mono =
            blocks ? std::vector<std::pair<int32_t, int32_t>>{{0x00, 4}, {0x20, 4}}
                   : std::vector<std::pair<int32_t, int32_t>>{{0x00, 8}};
        const std::vector<DecodedPass> passes = PassHeaders(decoded);
        if (c.colourUntil == 0) {
            ASSERT_EQ(passes.size(), 8u) << what;
            for (size_t k = 0; k < passes.size(); ++k) {
                EXPECT_EQ(passes[k].head, static_cast<int32_t>(8 * k)) << what;
                EXPECT_EQ(passes[k].headers, mono) << what << " pass " << k;
            }
            continue;
        }
        std::vector<int32_t> monoHeads;
        for (size_t k = 0; k < passes.size(); ++k) {
            const DecodedPass& pass = passes[k];
            if (k < 6) {
                EXPECT_EQ(pass.head, static_cast<int32_t>(4 * k)) << what;
            }
            if (pass.headers == mono) {
                monoHeads.push_back(pass.head);
                EXPECT_GE(pass.head, 24) << what;
                EXPECT_LE(pass.head + 8, 72) << what << " pass at " << pass.head;
                continue;
            }
            for (const auto& [code, lines] : pass.headers) {
                EXPECT_NE(code, 0x20) << what << " pass at " << pass.head;
                EXPECT_EQ(lines, 4) << what << " pass at " << pass.head;
            }
        }
        // At least the passes at 24, 32, 40, 48 and 56, the first at 24.
        ASSERT_GE(monoHeads.size(), 5u) << what;
        EXPECT_EQ(monoHeads.front(), 24) << what;
    }
}

// Blank skip with colour/mono switching, on the unit with the mono row codes (pass group 1,
// ring depth 64): colour on lines 0-23 and 160-199, black only on 24-159 but for blank lines
// 40-51 and 100-103. The monochrome weave starts at 24 (passes at 24 and 32, as without the
// skip). At head 40 the monochrome blank skip's window (search offset 0 to lead 8 - 1: lines
// 40-47) is blank and the colour line 160 is not yet in the ring, so the weave passes over it;
// at head 48 the window 48-55 has its first data at 52, where the monochrome weave restarts:
// passes at 52, 60, ..., 92, each still in the two blocks of the mono row codes. At head 100 the
// ring holds line 160: the colour search arms the switch back at 160 - 8 = 152, and the window
// 100-107 has its first data at 104, before that row: the weave restarts at 104. Without the
// blank skip the passes run on at 48, 56, ..., 96. Both jobs print every dot once.
TEST(IracFormatETest, MonochromeBlankSkipRestartsTheMonochromeWeave) {
    Page page = RandomPage(29, 200, 71);
    for (int32_t y = 0; y < page.rasters; ++y) {
        page.rows[y][3 * page.bytesPerPlane()] |= 0x40; // black on every line
        if (y >= 24 && y < 160) {
            for (int32_t p = 0; p < kPlanes; ++p) {
                if (p != 3) {
                    std::fill_n(page.rows[y].begin() + p * page.bytesPerPlane(), page.bytesPerPlane(), 0);
                }
            }
        }
        if ((y >= 40 && y < 52) || (y >= 100 && y < 104)) {
            std::fill(page.rows[y].begin(), page.rows[y].end(), 0);
        }
    }
    for (uint8_t skip : {1, 0}) {
        JobE job(RcgWeaveE::MonoRows, [skip](hl::res::RcgUnitE& u) { u.modes[0].head_top = skip; });
        ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters, 0, 0), RcgCode::Ok);
        ASSERT_EQ(job.print(page, 0), RcgCode::Ok);
        const std::string what = skip != 0 ? "monochrome blank skip" : "no blank skip";
        const hl::jobdecode::DecodedJob decoded = DecodeMonoRows(job.host.stream);
        ExpectPrinted(decoded, page, 0, 0, what, job.down());
        const std::vector<std::pair<int32_t, int32_t>> mono{{0x00, 4}, {0x20, 4}};
        std::vector<int32_t> monoHeads;
        for (const DecodedPass& pass : PassHeaders(decoded)) {
            if (pass.headers == mono) {
                monoHeads.push_back(pass.head);
            }
        }
        ASSERT_GE(monoHeads.size(), 9u) << what;
        const std::vector<int32_t> first(monoHeads.begin(), monoHeads.begin() + 9);
        const std::vector<int32_t> expected =
            skip != 0 ? std::vector<int32_t>{24, 32, 52, 60, 68, 76, 84, 92, 104}
                      : std::vector<int32_t>{24, 32, 48, 56, 64, 72, 80, 88, 96};
        EXPECT_EQ(first, expected) << what;
    }
}

// The two-head weave (its design is in RcgWeavesE.h): h = L mod 8, the two-head passes
// at H = L - 28 - h and H + 8, the last normal pass at H + 4, the lower band from F = H + 10.
int32_t TwoHeadFirst(int32_t L) { return L - 28 - L % 8; }

// The two-head weave without its POL layers (kinds 7 and 8): the shared lines are then printed
// by overlap nozzles, the value for the pass whose a and b values are equal.
void WithoutTwoHeadPol(hl::res::RcgUnitE& u) {
    std::vector<hl::res::RcgLayer>& layers = u.weave_modes[0].layers;
    std::erase_if(layers, [](const hl::res::RcgLayer& l) { return l.kind == 7 || l.kind == 8; });
}

// The microweave logic over the two-head weave, for a page of L lines in the first n colours of
// the unit (nozzle offsets as given), with the unit edited as given.
struct TwoHeadLogic {
    explicit TwoHeadLogic(std::vector<int16_t> offsets,
                          const std::function<void(hl::res::RcgUnitE&)>& edit = {}) {
        for (auto& [number, bytes] : hl::res::RcgWeaveResourcesE()) {
            host.resources[number] = bytes;
        }
        host.resources[256] =
            hl::res::WriteRcgDirectory(hl::res::RcgWeaveDirectoryEWith(RcgWeaveE::TwoHead));
        hl::res::RcgUnitE u = hl::res::RcgWeaveUnitE(RcgWeaveE::TwoHead);
        offsets.resize(u.colours.size(), 0);
        u.nozzle_offsets = offsets;
        if (edit) {
            edit(u);
        }
        host.resources[hl::res::RcgUnitNumberE(RcgWeaveE::TwoHead)] = hl::res::WriteRcgUnitE(u);
    }
    ~TwoHeadLogic() {
        MLE_Destructor(mle);
        RSC_Destructor(rsc);
    }
    RcgCode start(int32_t L, int32_t colours) {
        IRACS_MODE mode{static_cast<int32_t>(RcgWeaveE::TwoHead), 2};
        if (RcgCode c = RSC_Constructor(&rsc, &mode, host.callbacks()); c != RcgCode::Ok) {
            return c;
        }
        RSC_MLE_DATA* data = nullptr;
        RSC_GetMLEResourceData(rsc, &data);
        if (firstFormatWalk) {
            data->cyclic_footer_walk = 0;
        }
        if (RcgCode c = MLE_Constructor(&mle, &tilt, host.callbacks(), data); c != RcgCode::Ok) {
            return c;
        }
        int32_t top = 0;
        if (RcgCode c = MLE_StartPage(mle, L, colours, hl::res::kRcgPrinterCodes, 0xFFFF, &top);
            c != RcgCode::Ok) {
            return c;
        }
        int32_t head = 0;
        return MLE_CreateSchedulingTable(mle, 0, &head);
    }

    TestHost host;
    RSC_OBJ* rsc = nullptr;
    MleObject* mle = nullptr;
    int16_t tilt = 0;
    bool firstFormatWalk = false; // the footer-cycle walk of the first format (no wrap)
};

// Pass by pass, per colour and line: a line of the page is printed whole by one nozzle (state 1)
// or shared by two nozzles, one printing the mask value's dots and one its complement's, and no
// line outside the page is printed. A shared line's nozzles are overlap nozzles (state 5: the
// value for the pass whose a and b values are equal) without the band's POL layers, and
// two-head POL nozzles (state 6 the value, 7 the complement) with them. The shared lines are those the design gives: H .. H + 15 (H + 12 .. H + 15
// only through the two-head correction), moved by the colour's offset. Heights 32 to 129 put the
// page end at every place of both footer feeds (h) and at both phase feeds; with nozzle
// offsets 0, 2 and 5 every colour's passes stand at their own offset. (Below 32 lines the first
// normal pass already reaches the lower band, and the correction is not made.)
TEST(TwoHeadWeaveTest, EveryLineOnceWholeOrSharedByMaskAndComplement) {
    struct Case {
        std::vector<int16_t> offsets;
        std::vector<int32_t> shift; // per colour: its offset
        bool pol;
    };
    const Case cases[] = {{{0}, {0}, true},
                          {{0, 2, 5}, {0, -2, -5}, true},
                          {{0}, {0}, false},
                          {{0, 2, 5}, {0, -2, -5}, false}};
    for (const Case& c : cases) {
        for (int32_t L = 32; L < 130; ++L) {
            const std::string what = "L " + std::to_string(L) + " colours " +
                                     std::to_string(c.offsets.size()) + (c.pol ? " POL" : "");
            TwoHeadLogic w(c.offsets, c.pol ? std::function<void(hl::res::RcgUnitE&)>{} : WithoutTwoHeadPol);
            const int32_t colours = static_cast<int32_t>(c.offsets.size());
            ASSERT_EQ(w.start(L, colours), RcgCode::Ok) << what;
            EXPECT_EQ(w.mle->schedule.mwsw_count, 2) << what;
            EXPECT_GT(w.mle->schedule.footer_count, 0) << what;
            // [colour][line] -> whole, mask, complement
            std::map<std::pair<int32_t, int32_t>, std::array<int32_t, 3>> printed;
            bool end = false;
            int32_t passes = 0;
            while (!end) {
                for (int32_t j = 0; j < colours; ++j) {
                    MleScheduleInfo* info = nullptr;
                    int32_t nozzles = 0;
                    int32_t pitch = 0;
                    ASSERT_EQ(MLE_GetScheduleInfo(w.mle, j, &info, &nozzles, &pitch), RcgCode::Ok);
                    for (int32_t i = 0; i < nozzles; ++i) {
                        const uint8_t st = info->nozzle_state[i];
                        if (st == kNozzleIdle) {
                            continue;
                        }
                        const std::set<uint8_t> shared = c.pol ? std::set<uint8_t>{kNozzleMwswPol8, kNozzleMwswPol7}
                                                               : std::set<uint8_t>{kNozzleOverlap};
                        ASSERT_TRUE(st == kNozzleNormal || shared.count(st) != 0) << what << " state " << int(st);
                        int32_t k = 0;
                        if (st == kNozzleOverlap) {
                            k = info->mask_number == info->overlap_number ? 1 : 2;
                        } else if (st != kNozzleNormal) {
                            k = st == kNozzleMwswPol8 ? 1 : 2;
                        }
                        ++printed[{j, info->head_position + i * pitch}][static_cast<size_t>(k)];
                    }
                }
                int32_t head = 0;
                ASSERT_EQ(MLE_Next(w.mle, &head, &end), RcgCode::Ok) << what;
                ASSERT_LT(++passes, 200) << what;
            }
            const int32_t H = TwoHeadFirst(L);
            for (int32_t j = 0; j < colours; ++j) {
                const int32_t from = H + c.shift[static_cast<size_t>(j)];
                for (int32_t y = 0; y < L; ++y) {
                    const auto it = printed.find({j, y});
                    ASSERT_NE(it, printed.end()) << what << " colour " << j << " line " << y << " not printed";
                    const std::array<int32_t, 3> want =
                        y >= from && y < from + 16 ? std::array<int32_t, 3>{0, 1, 1} : std::array<int32_t, 3>{1, 0, 0};
                    EXPECT_EQ(it->second, want) << what << " colour " << j << " line " << y;
                }
            }
            for (const auto& [key, counts] : printed) {
                EXPECT_TRUE(key.second >= 0 && key.second < L) << what << " line " << key.second;
            }
            MLE_EndPage(w.mle);
        }
    }
}

// The footer table of a 60-line page, worked by hand from the design: h = 4 (the page end in the
// second footer feed, phase-feed entry 1 with base 2), H = 28, the normal passes at -8, 0, ..,
// 32 (6), the two-head passes at 28 and 36, the gap filler's passes after them at 44 and 52,
// the lower band from 38 one line per pass to 59 (22 passes). Lower pass 0 (at 38) meets the
// gap pass at 44 with nozzle 6 and takes lines 44 and 45; each lower pass d from 1 to 14 (at
// 38 + d) takes line 45 + d with nozzle 7; passes 15 to 21 find no line left and stay empty, so
// the lower count is 15. The values of every entry are the gap filler's: a 1, b 1.
// The two-head correction (two two-head passes, pass group 4): the normal passes from the first
// that reaches the lower band (38) are the one at 32 (24 + 7 = 31 does not reach it); for each
// two-head pass the line is raised to the line after that normal pass's nozzles, 40, and the
// first lower entry with a value 1 and another b value than 2 (entry 0, at 38) takes nozzle
// 40 - 38 = 2 as its first. Without the correction entry 0 would keep nozzle 6, and the
// two-head pass at 36 would print lines 40 to 43 alone.
TEST(TwoHeadWeaveTest, TheCorrectionMovesTheFirstLowerPassUpToTheNormalWeavesEnd) {
    TwoHeadLogic w({0});
    ASSERT_EQ(w.start(60, 1), RcgCode::Ok);
    const MleSchedule& s = w.mle->schedule;
    EXPECT_EQ(s.normal_count, 6);
    EXPECT_EQ(s.mwsw_count, 2);
    EXPECT_EQ(s.mwsw_start, 28);
    EXPECT_EQ(s.footer_start, 38);
    ASSERT_EQ(s.footer_allocated, 22);
    EXPECT_EQ(s.footer_count, 15);
    for (int32_t d = 0; d < s.footer_allocated; ++d) {
        const MleFooterEntry& e = s.footer_table[d];
        if (d < 15) {
            EXPECT_EQ(e.first_nozzle, d == 0 ? 2 : 7) << d;
            EXPECT_EQ(e.end_nozzle, 8) << d;
            EXPECT_EQ(e.mask_number, 1) << d;
            EXPECT_EQ(e.overlap_number, 1) << d;
        } else {
            EXPECT_GE(e.first_nozzle, e.end_nozzle) << d;
        }
    }
    MLE_EndPage(w.mle);
}

// Jobs on the two-head weave decoded as the printer prints them: every input dot once at its
// place, no dot twice, for page ends at every place of the footer-feed cycle, at two left
// positions, with the colours' head rows at offsets 0, 2 and 5 (the printer puts a colour whose
// resource offset is c that many lines above the head position), with and without the band's
// POL layers.
TEST(TwoHeadWeaveTest, JobsPrintEveryDotOnceAtItsPlace) {
    for (int32_t variant = 0; variant < 4; ++variant) {
        const bool offsets = variant % 2 == 1;
        const bool pol = variant < 2;
        for (int32_t L = 50; L < 66; ++L) {
            const int32_t left = L % 2 == 0 ? 0 : 3;
            const std::string what =
                "L " + std::to_string(L) + (offsets ? " offsets" : "") + (pol ? " POL" : "");
            Page page = RandomPage(40, L, 7 * L + offsets);
            for (int32_t y = TwoHeadFirst(L) - 6; y < L; y += 3) {
                std::fill(page.rows[y].begin(), page.rows[y].end(), 0xFF); // dense lines near the end
            }
            const std::vector<int16_t> rows = {0, 2, 5, 0, 2, 5, 0, 2};
            JobE job(RcgWeaveE::TwoHead, [&](hl::res::RcgUnitE& u) {
                if (offsets) {
                    u.nozzle_offsets = rows;
                }
                if (!pol) {
                    WithoutTwoHeadPol(u);
                }
            });
            ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok) << what;
            ASSERT_EQ(job.print(page, left), RcgCode::Ok) << what;
            hl::jobdecode::DecodeOptions o;
            o.h_res = 720;
            o.v_res = 720;
            if (offsets) {
                for (int32_t p = 0; p < kPlanes; ++p) {
                    o.row_offsets[hl::res::kRcgPrinterCodes[p]] = -rows[static_cast<size_t>(p)];
                }
            }
            ExpectPrinted(hl::jobdecode::DecodeJob(job.host.stream, o), page, left, 0, what, job.down());
            EXPECT_EQ(job.endJob(), 0u) << what;
        }
    }
}

// The second format walks the phase feeds (the footer cycle) cyclically. The two-head weave with
// phase feeds {2, 6} and bases {5, 3}: h = L mod 8; for h >= 4 the page end lies past the first
// footer feed, whose X (4) is the number of lines the walk first skips: entry 0 (2) leaves 2 to
// skip, entry 1 (6) the rest, and the walk wraps to entry 0. Then the rest h mod 4 takes entry 0 when it is 2 or more (s = 2,
// base 3 of entry 1), else base 5 of entry 0. The lower band starts at L - 24 - (h mod 4) +
// base + s: H + 9 for h < 4, H + 13 for h >= 4 (H = L - 28 - h). With the first format's walk,
// which stops at the cycle's end, the pages with h >= 4 are refused. Jobs on the wrapped walk
// print every dot once at every h.
TEST(TwoHeadWeaveTest, ThePhaseFeedWalkWrapsAtTheCyclesEnd) {
    auto edit = [](hl::res::RcgUnitE& u) {
        hl::res::RcgTable& t = u.weave_modes[0];
        t.footer_cycle = {2, 6};
        t.footer_offset = {5, 3};
    };
    for (int32_t L = 50; L < 66; ++L) {
        const std::string what = "L " + std::to_string(L);
        const int32_t h = L % 8;
        const int32_t lower = L - 24 - h % 4 + (h % 4 >= 2 ? 3 + 2 : 5);
        EXPECT_EQ(lower, TwoHeadFirst(L) + (h < 4 ? 9 : 13)) << what;
        {
            TwoHeadLogic w({0}, edit);
            ASSERT_EQ(w.start(L, 1), RcgCode::Ok) << what;
            EXPECT_EQ(w.mle->schedule.footer_start, lower) << what;
            MLE_EndPage(w.mle);
        }
        {
            TwoHeadLogic w({0}, edit);
            w.firstFormatWalk = true;
            if (h < 4) {
                ASSERT_EQ(w.start(L, 1), RcgCode::Ok) << what;
                EXPECT_EQ(w.mle->schedule.footer_start, lower) << what;
            } else {
                EXPECT_EQ(w.start(L, 1), RcgCode::BadScheduleTable) << what;
            }
            MLE_EndPage(w.mle);
        }
        const Page page = RandomPage(40, L, 3 * L);
        JobE job(RcgWeaveE::TwoHead, edit);
        ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok) << what;
        ASSERT_EQ(job.print(page, 1), RcgCode::Ok) << what;
        ExpectPrinted(job.decode(), page, 1, 0, what, job.down());
    }
}

// The four-colour path on a unit of the second format, whose merging routines read the page's
// normal jump table (kept with the second format's masking tables). One pass by hand on the
// single-row weave's head (feed 8, nozzle n printing line n; planes C 0, M 1, Y 2, K 3 of 4
// bytes, no left shift), the head's first four rows K, C, M, Y with the pairs K 0x00/0x20,
// C 0x02/0x22, M 0x01/0x21 and Y 0x04 for both halves: C at line 0 byte 0 (0x40: dot 0, value 1)
// prints on row 0x02 at line 0; K at line 1 byte 2 (0x0C: dot 10, value 3) is an odd nozzle's
// and rides with C's and M's odd rows (0x22, 0x21, one line below the even rows) and with Y's
// even row at line 0; Y at line 3 byte 3 (0x01: dot 15, value 1) rides with line 2. Streams
// with data: C even (line 0: 1 byte, padded to 2), C odd and M odd (K's extent, bytes 0 to 2
// with the shift byte: 4), Y (4); four rasters each (8 nozzles, two per raster line).
TEST(IracFormatETest, FourColourPassMergesOnTheNormalTable) {
    const Page page = FourColourPage();
    JobE job(RcgWeaveE::SingleRow, [](hl::res::RcgUnitE& u) {
        u.four_colour = 1;
        u.pair_codes = {0x00, 0x20, 0x02, 0x22, 0x01, 0x21, 0x04, 0x04};
        u.colours = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x10, 0x30};
        u.esc_v_resolution = 360;
    });
    ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
    ASSERT_EQ(job.print(page, 0), RcgCode::Ok);
    hl::jobdecode::DecodeOptions o = JobE::OptionsAt(720);
    o.row_offsets[0x22] = o.row_offsets[0x21] = 1; // the odd nozzles' rows
    const auto decoded = hl::jobdecode::DecodeJob(job.host.stream, o);
    ASSERT_TRUE(decoded.ok()) << decoded.errors.front().message;
    std::vector<std::array<int32_t, 3>> blocks; // colour, bytes, lines
    for (const auto& c : decoded.commands) {
        if (c.name == "ESC i") {
            blocks.push_back({c.params[0], c.params[3] | c.params[4] << 8, c.params[5] | c.params[6] << 8});
        }
    }
    const std::vector<std::array<int32_t, 3>> expected = {{0x02, 2, 4}, {0x22, 4, 4}, {0x21, 4, 4}, {0x04, 4, 4}};
    EXPECT_EQ(blocks, expected);
    ExpectFourColourDots(decoded);
    EXPECT_EQ(job.endJob(), 0u);
}

} // namespace

// Blank skip in the normal region of the footer weave: a pitch-2 head of 8 nozzles, feeds 9 and
// 7, the head 8 lines above the page at its start, so passes stand at -8, 1, 8, 17, 24, ... and
// print even and odd lines by turns (nozzle i of the pass at h prints h + 2i); pass group 2,
// window 0-15 below the head. When the head reaches 24 the pass at 17 has printed the odd lines
// up to 31 and the even lines from 24 are still to print: a restart at the first line with data
// there may come no higher than 32 (else the restarted weave, which prints every line from its
// restart line once, prints 25 .. 31 again), and the even lines from 24 to the restart line
// must be blank. So on a page with data on every line but a blank stretch, a stretch of 5 lines
// at 20 (data again at 25, an odd line already printed) restarts nothing, and longer stretches
// restart the weave where the data comes back once the head is past the lines printed so far.
// Either way every dot prints once at its place, on the normal weave alone (slots 0 and 2 mode
// 0) and on the one with the lower band (mode 1); some stretches are passed by a restart (the
// job differs from the one without the blank skip).
TEST(IracFormatETest, BlankSkipOnAnInterlacedWeavePrintsEveryLineOnce) {
    auto run = [](const Page& page, uint8_t skip, int16_t mode) {
        auto job = std::make_unique<JobE>(RcgWeaveE::Footer, [=](hl::res::RcgUnitE& u) {
            u.modes[2].head_top = skip;
            u.modes[2].table_select = {mode, -1, mode, 1};
            u.skip_window_start = 0;
            u.skip_window_end = 15;
        });
        EXPECT_EQ(job->start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
        EXPECT_EQ(job->print(page, 1), RcgCode::Ok);
        return job;
    };
    for (int16_t mode : {0, 1}) {
        int32_t restarted = 0;
        for (auto [from, length] : kBlankStretches) {
            const Page page = PageWithBlankStretch(from, length);
            const std::string what = "mode " + std::to_string(mode) + ", blank " +
                                     std::to_string(from) + " + " + std::to_string(length);
            const auto skipping = run(page, 1, mode);
            ExpectPrinted(skipping->decode(), page, 1, 0, what, skipping->down());
            restarted += skipping->host.stream != run(page, 0, mode)->host.stream ? 1 : 0;
        }
        EXPECT_GE(restarted, 4) << "mode " << mode;
    }
}

// A blank-skip restart counts the pass groups afresh: the footer weave's normal passes over the
// whole page (mode 0: 8 nozzles 2 lines apart, feeds 9 and 7 by turns, pass group 2), window
// 0-15, data on every line but 0-11 and 20-33.
// - Head -8 (pass 0): window -8..7 blank; its pass prints 0-6 (blank) and is passed over; the
//   next pass, at 1 (pass 1), prints 1-15 with data at 13 and 15 past the window: the weave
//   restarts at the first of it, 12, head 4, printing nothing above 12.
// - The restart sets the pass counter to 0. Head 4: the skip state -1 becomes 0, the pass is
//   drawn (12-18); head 13 (pass 1) is drawn (13-27): drawn passes printed up to line 27. Head
//   20 (pass 2) opens the window 20-35: its first data at 34, lines 20-33 blank and 34 past 27:
//   the weave restarts at 34, head 34 - 8 = 26 as at 12 (head 4); then 35, 42, ...
// - Counting on from pass 1 instead, the window would open only at head 29 (pass 4), after the
//   pass at 20 printed 34 in its even lines: a restart at 34 would print it again.
// The printing passes thus stand at 4, 13, 26, 35 (8 lines lower in the job: the page's first
// line stands 8 below the head's start); every dot prints once.
TEST(IracFormatETest, ABlankSkipRestartCountsThePassGroupsAfresh) {
    Page page = RandomPage(28, 140, 3);
    for (auto& row : page.rows) {
        std::fill(row.begin(), row.end(), 0x41);
    }
    for (auto [from, to] : {std::pair{0, 12}, std::pair{20, 34}}) {
        for (int32_t y = from; y < to; ++y) {
            std::fill(page.rows[y].begin(), page.rows[y].end(), 0);
        }
    }
    JobE job(RcgWeaveE::Footer, [](hl::res::RcgUnitE& u) {
        u.modes[2].head_top = 1;
        u.modes[2].table_select = {0, -1, 0, 1};
        u.skip_window_start = 0;
        u.skip_window_end = 15;
    });
    ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
    ASSERT_EQ(job.print(page, 1), RcgCode::Ok);
    const hl::jobdecode::DecodedJob decoded = job.decode();
    ExpectPrinted(decoded, page, 1, 0, "restart at 12 and 34", job.down());
    std::vector<int32_t> heads;
    for (const DecodedPass& pass : PassHeaders(decoded)) {
        if (!pass.headers.empty()) {
            heads.push_back(pass.head - job.down());
        }
    }
    ASSERT_GE(heads.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(heads.begin(), heads.begin() + 4), (std::vector<int32_t>{4, 13, 26, 35}));
}

// A page for the unit with the mono row codes: black on every line, the other planes on lines
// [0, colourUntil) and from colourFrom on, and every plane blank on the lines of `blank`.
Page MonoStretchPage(int32_t rasters, int32_t colourUntil, int32_t colourFrom,
                     std::vector<std::pair<int32_t, int32_t>> blank = {}) {
    Page page = RandomPage(29, rasters, 71 + colourFrom);
    for (int32_t y = 0; y < page.rasters; ++y) {
        page.rows[y][3 * page.bytesPerPlane()] |= 0x40;
        if (y >= colourUntil && y < colourFrom) {
            for (int32_t p = 0; p < kPlanes; ++p) {
                if (p != 3) {
                    std::fill_n(page.rows[y].begin() + p * page.bytesPerPlane(), page.bytesPerPlane(), 0);
                }
            }
        }
        for (auto [from, to] : blank) {
            if (y >= from && y < to) {
                std::fill(page.rows[y].begin(), page.rows[y].end(), 0);
            }
        }
    }
    return page;
}

// The heads of the monochrome passes (the two blocks of the mono row codes) and of the other
// passes that print something.
struct WeaveHeads {
    std::vector<int32_t> mono, colour;
};
WeaveHeads HeadsOf(const hl::jobdecode::DecodedJob& d) {
    const std::vector<std::pair<int32_t, int32_t>> mono{{0x00, 4}, {0x20, 4}};
    WeaveHeads heads;
    for (const DecodedPass& pass : PassHeaders(d)) {
        if (!pass.headers.empty()) {
            (pass.headers == mono ? heads.mono : heads.colour).push_back(pass.head);
        }
    }
    return heads;
}

// The switch back to colour on the unit with the mono row codes (no half-head rule): window
// 0-3 (4 lines), monochrome lead 8, search offset 0, the monochrome weave 8 nozzles a feed of
// 8, the colour weave 4 nozzles a feed of 4. Colour on lines 0-23 and from c, black only
// between: the monochrome passes stand at 24, 32, ..., and the switch fires at the first of
// them at or below c - 8.
// - c = 160: at head 152 the colour line lies (160 - 152) / 4 = 2 windows ahead: the monochrome
//   weave restarts at 160 - (8 - 0) - 1 = 151, its rows withheld from 152 (its pass at 151
//   prints 152-158), and the switch fires again at the next pass (head 159): the event's row
//   4 + 0 + 144 = 148 lies above the head, so the colour weave restarts at 4 + 0 + 151 = 155
//   with the rows from 159 (its pass at 155 prints nothing, the next stands at 159).
// - c = 155: at head 152 the colour line lies 3 lines ahead, less than the window's 4 lines:
//   the colour weave restarts at once at 4 + 0 + 144 = 148 with the rows from 152.
// Every dot once.
TEST(IracFormatETest, TheSwitchBackRestartsTheMonochromeWeaveALeadBeforeTheColour) {
    struct Case {
        int32_t colourFrom;
        std::vector<int32_t> lastMono;
        int32_t firstColour;
    };
    for (const Case& c : {Case{160, {144, 151}, 159}, Case{155, {136, 144}, 152}}) {
        const Page page = MonoStretchPage(200, 24, c.colourFrom);
        JobE job(RcgWeaveE::MonoRows);
        ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters, 0, 0), RcgCode::Ok);
        ASSERT_EQ(job.print(page, 0), RcgCode::Ok);
        const hl::jobdecode::DecodedJob decoded = DecodeMonoRows(job.host.stream);
        const std::string what = "colour from " + std::to_string(c.colourFrom);
        ExpectPrinted(decoded, page, 0, 0, what, job.down());
        const WeaveHeads heads = HeadsOf(decoded);
        ASSERT_GE(heads.mono.size(), 2u) << what;
        EXPECT_EQ(heads.mono.front(), 24) << what;
        EXPECT_EQ(std::vector<int32_t>(heads.mono.end() - 2, heads.mono.end()), c.lastMono) << what;
        const int32_t lastMono = heads.mono.back();
        const auto after = std::find_if(heads.colour.begin(), heads.colour.end(),
                                        [lastMono](int32_t h) { return h > lastMono; });
        ASSERT_NE(after, heads.colour.end()) << what;
        EXPECT_EQ(*after, c.firstColour) << what;
    }
}

// A colour line found with its switch row already above the head changes the weave back at
// once. The unit with the mono row codes with a ring of 9 lines (the monochrome head's 8 and
// one): colour on lines 0-23 and from 165, black only between; the monochrome passes stand at
// 24, 32, ..., 152, 160. At head 152 the ring holds the lines up to 160 or 161; at head 160 it
// holds 165: the switch row 165 - 8 = 157 lies above the head, so the weave changes now (the
// colour line (165 - 160) / 4 = 1 window ahead: the monochrome weave restarts at 165 - 8 - 1 =
// 156, rows from 160) instead of drawing the pass at 160 first, which would print lines 160-167
// in black alone and leave the colour of 165-167 unprinted. The pass at 156 prints 160-163;
// at head 164 the event's row 4 + 152 = 156 lies above the head: the colour weave restarts at
// 4 + 156 = 160 with the rows from 164, its first printing pass at 164. Every dot once.
TEST(IracFormatETest, AColourLineFoundPastItsSwitchRowChangesTheWeaveAtOnce) {
    const Page page = MonoStretchPage(200, 24, 165);
    JobE job(RcgWeaveE::MonoRows, [](hl::res::RcgUnitE& u) { u.modes[0].ring_depth = 9; });
    ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters, 0, 0), RcgCode::Ok);
    ASSERT_EQ(job.print(page, 0), RcgCode::Ok);
    const hl::jobdecode::DecodedJob decoded = DecodeMonoRows(job.host.stream);
    ExpectPrinted(decoded, page, 0, 0, "colour found late", job.down());
    const WeaveHeads heads = HeadsOf(decoded);
    ASSERT_GE(heads.mono.size(), 3u);
    EXPECT_EQ(heads.mono.front(), 24);
    EXPECT_EQ(std::vector<int32_t>(heads.mono.end() - 3, heads.mono.end()),
              (std::vector<int32_t>{144, 152, 156}));
    const auto after = std::find_if(heads.colour.begin(), heads.colour.end(), [](int32_t h) { return h > 156; });
    ASSERT_NE(after, heads.colour.end());
    EXPECT_EQ(*after, 164);
}

// The monochrome blank skip's ends, on the unit with the mono row codes with the blank skip on
// (window from the head to the monochrome lead - 1: head .. head + 7), colour on lines 0-23,
// black only from 24 (monochrome passes at 24, 32, ...) but for blank lines:
// - page end: 200 lines, black only to the end, lines 186-195 blank. At head 184 the window
//   184-191 starts with data; at head 192 the window's end 199 reaches the page's last line, so
//   the skip is switched off and the pass at 192 is drawn (a restart would stand at 196).
// - normal-top limit: 205 lines, lines 192-195 and 200-204 blank, the automatic bottom on with
//   1 line's extra (its weave the monochrome one), a ring of 9 lines: the automatic page is 206
//   lines, which makes the limit known, 206 - 8 - 1 = 197 (the head is 8 lines high). At head
//   192 the window's end 199 is at or past it (but short of the page's last line, 204): the
//   skip is off and the pass at 192 is drawn (else a restart at 196). The automatic bottom
//   itself is not taken with colour/mono switching: only its page height bounds the skip.
// - restart at the switch row: colour again from 160, lines 152-155 blank, a ring of 9 lines:
//   at head 152 the ring first holds 160, the switch row 160 - 8 = 152 is armed, and the window
//   152-159 has its first data at 156, below that row: the monochrome weave restarts at the
//   switch row 152 with the rows from 156 (its pass prints 156-159, black only), then the switch
//   fires (head 160, the colour line 0 windows ahead) and the colour weave restarts at 4 + 152
//   with the rows from 160: its first printing pass at 160. A restart at 156 would print
//   160-163 in black alone.
// Every dot once.
TEST(IracFormatETest, TheMonochromeBlankSkipEndsAndRestartsAtTheSwitchRow) {
    struct Case {
        const char* what;
        int32_t rasters, colourFrom;
        std::vector<std::pair<int32_t, int32_t>> blank;
        uint32_t ring, autoBottomExtra;
        std::vector<int32_t> lastMono;
        int32_t firstColourAfter; // -1: no colour pass after the last monochrome one
    };
    const Case cases[] = {
        {"page end", 200, 200, {{186, 196}}, 64, 0, {184, 192}, -1},
        {"normal-top limit", 205, 205, {{192, 196}, {200, 205}}, 9, 1, {184, 192}, -1},
        {"switch row", 200, 160, {{152, 156}}, 9, 0, {144, 152}, 160},
    };
    for (const Case& c : cases) {
        const Page page = MonoStretchPage(c.rasters, 24, c.colourFrom, c.blank);
        JobE job(RcgWeaveE::MonoRows, [&c](hl::res::RcgUnitE& u) {
            u.modes[0].head_top = 1;
            u.modes[0].ring_depth = c.ring;
            u.modes[0].auto_bottom = c.autoBottomExtra != 0 ? 1 : 0;
            u.modes[0].mode_param = c.autoBottomExtra;
            if (c.autoBottomExtra != 0) {
                u.modes[0].table_select[3] = 1;
            }
        });
        ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters, 0, 0), RcgCode::Ok) << c.what;
        ASSERT_EQ(job.print(page, 0), RcgCode::Ok) << c.what;
        const hl::jobdecode::DecodedJob decoded = DecodeMonoRows(job.host.stream);
        ExpectPrinted(decoded, page, 0, 0, c.what, job.down());
        const WeaveHeads heads = HeadsOf(decoded);
        ASSERT_GE(heads.mono.size(), 2u) << c.what;
        EXPECT_EQ(std::vector<int32_t>(heads.mono.end() - 2, heads.mono.end()), c.lastMono) << c.what;
        const int32_t lastMono = heads.mono.back();
        const auto after = std::find_if(heads.colour.begin(), heads.colour.end(),
                                        [lastMono](int32_t h) { return h > lastMono; });
        EXPECT_EQ(after == heads.colour.end() ? -1 : *after, c.firstColourAfter) << c.what;
    }
}

namespace {

// The automatic bottom with colour/mono switching: the unit with the mono row codes as authored
// (its slot 3, the automatic bottom's weave, is the colour weave), the automatic bottom on with
// 16 lines' extra, a ring of 64 lines. Once the 140 lines of the page are in (the head some 64
// lines above the end), the lines from the blank stretch to the end are blank and the bottom
// range above them holds data, which without switching ends the page by the colour weave. With
// switching the automatic bottom is not taken: on a page black only from line 24 (monochrome
// passes from there on) the monochrome weave prints the black to the end, and on a page with
// colour on every line the colour weave goes on as it is. Either way every dot prints once at
// its place and the job is byte for byte the job without the automatic bottom.
TEST(IracFormatETest, TheAutomaticBottomStaysOffWithColourMonoSwitching) {
    for (int32_t colourUntil : {24, 140}) {
        for (int32_t blankFrom : {110, 120, 130}) {
            const Page page = MonoStretchPage(140, colourUntil, 140, {{blankFrom, 140}});
            auto run = [&page](uint8_t autoBottom) {
                auto job = std::make_unique<JobE>(RcgWeaveE::MonoRows, [autoBottom](hl::res::RcgUnitE& u) {
                    u.modes[0].auto_bottom = autoBottom;
                    u.modes[0].mode_param = 16;
                });
                EXPECT_EQ(job->start(page.bytesPerPlane(), page.rasters, 0, 0), RcgCode::Ok);
                EXPECT_EQ(job->print(page, 0), RcgCode::Ok);
                return job;
            };
            const std::string what = "colour until " + std::to_string(colourUntil) + ", blank from " +
                                     std::to_string(blankFrom);
            const auto bottom = run(1);
            ExpectPrinted(DecodeMonoRows(bottom->host.stream), page, 0, 0, what, bottom->down());
            EXPECT_EQ(bottom->host.stream, run(0)->host.stream) << what;
        }
    }
}

} // namespace

// The blank skip and the colour/mono rounds count one pass counter. On the unit with the mono
// row codes with a colour pass group of 2 and a monochrome one of 1 (lead 8): colour on lines
// 0-49 and from 83, black only between, every plane blank on lines 0-2 and 90-106. The blank
// skip passes over the first pass (lines 0-3 hold data only from 3) and restarts at 3; the
// monochrome passes stand at 50, 58, 66, 74 and, after the colour weave's restart, at 89. Back
// in colour, the blank skip opens its window at a pass group's start and restarts the colour
// weave at 107, the first line with data after the blank stretch. (A switch that started the
// colour/mono count afresh but not the pass counter, after an odd number of colour passes, left
// the two counts a pass apart: the blank skip, waiting on the pass counter for a group's start
// while the rounds ran at the colour/mono count's, never ran again, and the colour weave went
// on over the blank lines to its pass at 105.) Every dot once.
TEST(IracFormatETest, TheBlankSkipAndTheColourMonoRoundsCountOnePassCounter) {
    Page page = MonoStretchPage(160, 50, 83, {{0, 3}, {90, 107}});
    JobE job(RcgWeaveE::MonoRows, [](hl::res::RcgUnitE& u) {
        for (hl::res::RcgModeValues& m : u.modes) {
            m.head_top = 1;
        }
        u.pass_group = 2;
        u.mono_pass_group = 1;
    });
    ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters, 0), RcgCode::Ok);
    ASSERT_EQ(job.print(page, 0), RcgCode::Ok);
    const hl::jobdecode::DecodedJob decoded = DecodeMonoRows(job.host.stream);
    ExpectPrinted(decoded, page, 0, 0, "blank 0-2 and 90-106", job.down());
    const WeaveHeads heads = HeadsOf(decoded);
    EXPECT_EQ(heads.mono, (std::vector<int32_t>{50, 58, 66, 74, 89}));
    const auto after = std::find_if(heads.colour.begin(), heads.colour.end(), [](int32_t h) { return h > 89; });
    ASSERT_NE(after, heads.colour.end());
    EXPECT_EQ(*after, 107);
    ASSERT_FALSE(heads.colour.empty());
    EXPECT_EQ(heads.colour.front(), 3);
}

// The switch back on the unit with the mono row codes with monochrome leads longer than the
// monochrome weave's 8 lines, over windows of 1 to 8 lines: colour on lines 0-23 and from c,
// black only between. With a lead of 24 and c = 48 the monochrome weave starts at 24 (its pass
// prints 24-31) and at head 32 the colour line lies 4 windows ahead: the restart 48 - 24 - 1 =
// 23 would stand above that pass, the restarted weave's next head (31) above line 31, which the
// pass printed, and the colour weave, printing from 31, printed it again. The restart stands at
// the last pass instead (24, printing nothing new), and the colour weave prints from 32. Every
// dot once, for every c.
TEST(IracFormatETest, TheSwitchBackRestartsNoHigherThanTheLastMonochromePass) {
    for (int32_t windowEnd : {0, 3, 7}) {
        for (int32_t lead : {12, 24, 32}) {
            for (int32_t c = 24 + lead; c < 24 + lead + 12; ++c) {
                const Page page = MonoStretchPage(160, 24, c);
                JobE job(RcgWeaveE::MonoRows, [&](hl::res::RcgUnitE& u) {
                    u.skip_window_end = windowEnd;
                    u.mono_lead = lead;
                });
                const std::string what = "window 0-" + std::to_string(windowEnd) + " lead " +
                                         std::to_string(lead) + " colour from " + std::to_string(c);
                ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters, 0), RcgCode::Ok) << what;
                ASSERT_EQ(job.print(page, 0), RcgCode::Ok) << what;
                ExpectPrinted(DecodeMonoRows(job.host.stream), page, 0, 0, what, job.down());
            }
        }
    }
}
