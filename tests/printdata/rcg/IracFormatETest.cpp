// Jobs on the second resource format's weaves, read back as the printer prints them.
#include "rcg/Irac.h"
#include "rcg/IcmMaskE.h"
#include "rcg/Mle.h"

#include "RcgTestHost.h"
#include "RcgTestPage.h"
#include "jobdecode/JobDecoder.h"
#include "mwgen/RcgWeavesE.h"

#include <gtest/gtest.h>

#include <functional>

using namespace hl::rcg;
using hl::rcg::test::ExpectPrinted;
using hl::rcg::test::kPlanes;
using hl::rcg::test::Page;
using hl::rcg::test::RandomPage;
using hl::rcg::test::TestHost;
using hl::res::RcgWeaveE;

namespace {

const int8_t kColourIds[16] = {1, 2, 3, 0, 4, 5, 7, 11};

class JobE {
public:
    explicit JobE(RcgWeaveE w, const std::function<void(hl::res::RcgUnitE&)>& edit = {}) : weave(w) {
        for (auto& [number, bytes] : hl::res::RcgWeaveResourcesE()) {
            host.resources[number] = bytes;
        }
        unit = hl::res::RcgWeaveUnitE(w);
        if (edit) {
            edit(unit);
        }
        host.resources[hl::res::RcgUnitNumberE(w)] = hl::res::WriteRcgUnitE(unit);
    }
    ~JobE() { IRAC_EndJob(job); }

    RcgCode start(int32_t bytesPerPlane, int32_t pageRasters, int32_t paperKind = 2,
                  uint32_t flags = 0) {
        mode = {static_cast<int32_t>(weave), paperKind};
        image = {bytesPerPlane, pageRasters, kPlanes};
        option = {0, kColourIds, flags};
        return IRAC_StartJob(&job, &mode, &image, &option, &value, host.callbacks());
    }
    RcgCode print(const Page& page, int32_t left) {
        if (RcgCode c = IRAC_StartPage(job, left, hl::res::kRcgPageColours); c != RcgCode::Ok) {
            return c;
        }
        const uint32_t stride = static_cast<uint32_t>(page.bytesPerPlane());
        for (int32_t y = 0; y < page.rasters;) {
            const int16_t rows = (y % 5 == 1 || y + 1 == page.rasters) ? 1 : 2;
            const uint8_t* ptrs[2] = {page.rows[y].data(), rows == 2 ? page.rows[y + 1].data() : nullptr};
            IRACS_DRAWDATA d{ptrs, stride, rows, y};
            if (RcgCode c = IRAC_DrawData(job, &d); c != RcgCode::Ok) {
                return c;
            }
            y += rows;
        }
        return IRAC_EndPage(job);
    }
    hl::jobdecode::DecodedJob decode() const {
        hl::jobdecode::DecodeOptions o;
        o.h_res = 720;
        o.v_res = 720;
        return hl::jobdecode::DecodeJob(host.stream, o);
    }
    int32_t down() const { return unit.weave_modes[0].position_base; }

    RcgWeaveE weave;
    hl::res::RcgUnitE unit;
    TestHost host;
    IRAC_JOB* job = nullptr;
    IRACS_MODE mode{};
    IRACS_IMAGE image{};
    IRACS_OPTION option{};
    IRACS_VALUE value{};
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
                IRAC_EndJob(job.job);
                job.job = nullptr;
                EXPECT_EQ(job.host.heldBlocks(), 0u);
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
    IRAC_EndJob(job.job);
    job.job = nullptr;
    EXPECT_EQ(job.host.heldBlocks(), 0u);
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
        IRAC_EndJob(job.job);
        job.job = nullptr;
        EXPECT_EQ(job.host.heldBlocks(), 0u) << failAt;
    }
    for (int32_t n = 0;; ++n) {
        JobE job(RcgWeaveE::PolInterleave);
        job.host.failAllocAt = n;
        const RcgCode c = job.start(page.bytesPerPlane(), page.rasters);
        if (c == RcgCode::Ok) {
            EXPECT_GT(n, 20);
            break;
        }
        EXPECT_EQ(job.job, nullptr);
        EXPECT_EQ(job.host.heldBlocks(), 0u) << "allocation " << n;
        EXPECT_TRUE(job.host.heldResources.empty()) << "allocation " << n;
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

// A skip window that starts above where a restart puts the head (the POL weave's head stands 8
// lines above its first printed line, the window starts at the head) makes restarts that do not
// move the head down; the job still ends (bounded by its rows) and frees everything.
TEST(IracFormatETest, RestartsThatDoNotMoveTheHeadDownEnd) {
    Page page = RandomPage(21, 60, 31);
    for (int32_t y = 10; y < 40; ++y) {
        std::fill(page.rows[y].begin(), page.rows[y].end(), 0);
    }
    JobE job(RcgWeaveE::PolInterleave, [](hl::res::RcgUnitE& u) {
        u.modes[2].head_top = 1;
        u.modes[2].table_select = {0, -1, 0, -1};
        u.skip_window_start = 0;
        u.skip_window_end = 15;
    });
    ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
    EXPECT_EQ(job.print(page, 0), RcgCode::Ok);
    IRAC_EndJob(job.job);
    job.job = nullptr;
    EXPECT_EQ(job.host.heldBlocks(), 0u);
}

} // namespace
