#include "rcg/Irac.h"

#include "RcgTestHost.h"
#include "RcgTestJob.h"
#include "RcgTestPage.h"
#include "jobdecode/JobDecoder.h"
#include "mwgen/RcgWeaves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <random>

using namespace hl::rcg;
using namespace hl::rcg::test;
using hl::res::RcgWeave;

namespace {

class RcgJob : public IracTestJob {
public:
    explicit RcgJob(RcgWeave w, const std::function<void(hl::res::RcgPrintMode&)>& edit = {}) : weave(w) {
        for (auto& [number, bytes] : hl::res::RcgWeaveResources()) {
            host.resources[number] = bytes;
        }
        hl::res::RcgPrintMode p = hl::res::RcgWeavePrintMode(w);
        if (edit) {
            edit(p);
        }
        host.resources[hl::res::RcgPrintModeNumber(w)] = hl::res::WriteRcgPrintMode(p);
        const auto listed = hl::res::RcgWeaveDirectory().modes;
        if (std::none_of(listed.begin(), listed.end(),
                         [w](const auto& m) { return m.first == static_cast<uint8_t>(w); })) {
            host.resources[256] = hl::res::WriteRcgDirectory(hl::res::RcgWeaveDirectoryWith(w));
        }
    }

    RcgCode start(int32_t bytesPerPlane, int32_t pageRasters, int32_t modeIndex = 0,
                  uint32_t flags = 0) {
        return startOn(static_cast<int32_t>(weave), modeIndex, bytesPerPlane, pageRasters, flags);
    }
    // The whole page in bands of two rows (one row at odd places), then the page end.
    RcgCode print(const Page& page, int32_t left) {
        return printIn(page, left, [](int32_t y) { return y % 7 == 3; });
    }
    hl::jobdecode::DecodeOptions options() const {
        return OptionsAt(hl::res::RcgWeavePrintMode(weave).h_resolution);
    }
    hl::jobdecode::DecodedJob decode() const { return hl::jobdecode::DecodeJob(host.stream, options()); }

    RcgWeave weave;
};

// Every authored weave, read back as the printer prints it, rebuilds every plane dot for dot:
// each input dot printed once, the interleave's two complementary masks together whole, at every
// left position within an alignment unit.
TEST(IracTest, EveryWeaveRebuildsEveryPlane) {
    for (RcgWeave w : {RcgWeave::SingleRow, RcgWeave::Interleave2, RcgWeave::Pitch2Footer}) {
        for (int32_t left : {0, 1, 2, 3, 6, 13, 16, 33}) {
            const Page page = RandomPage(61, 97, 17 + left);
            RcgJob job(w, [](hl::res::RcgPrintMode& p) {
                if (p.tables[0].nozzle_pitch == 2) {
                    p.esc_v_resolution = 360; // nozzles 2 rasters apart
                }
            });
            ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
            ASSERT_EQ(job.print(page, left), RcgCode::Ok);
            ExpectPrinted(job.decode(), page, left, 0,
                          "weave " + std::to_string(int(w)) + " left " + std::to_string(left),
                          hl::res::RcgWeavePrintMode(w).tables[0].position_base);
            EXPECT_EQ(job.endJob(), 0u);
        }
    }
}

// A head whose rows for the light inks stand 6 rasters above the others: the generator prints
// each plane's rasters with its own row, and the printer puts them where that row stands.
TEST(IracTest, RowsOfTheHeadAtTheirOwnOffsets) {
    for (RcgWeave w : {RcgWeave::SingleRow, RcgWeave::Interleave2, RcgWeave::Pitch2Footer}) {
        for (int32_t rasters : {61, 97}) {
            const Page page = RandomPage(33, rasters, 40 + rasters);
            RcgJob job(w, [](hl::res::RcgPrintMode& p) {
                p.row_offsets = {0, 0, 0, 0, 6, 6, 6, 6};
                if (p.tables[0].nozzle_pitch == 2) {
                    p.esc_v_resolution = 360;
                }
            });
            ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
            ASSERT_EQ(job.print(page, 0), RcgCode::Ok);
            hl::jobdecode::DecodeOptions o = job.options();
            for (int p = 4; p < kPlanes; ++p) {
                o.row_offsets[hl::res::kRcgPrinterCodes[p]] = -6;
            }
            ExpectPrinted(hl::jobdecode::DecodeJob(job.host.stream, o), page, 0, 0,
                          "rows, weave " + std::to_string(int(w)) + " rasters " + std::to_string(rasters),
                          hl::res::RcgWeavePrintMode(w).tables[0].position_base);
        }
    }
}

TEST(IracTest, DroppedTopAndBottomRastersAreNotPrinted) {
    const Page page = RandomPage(40, 60, 5);
    RcgJob job(RcgWeave::Interleave2, [](hl::res::RcgPrintMode& p) {
        p.modes[0].top_skip = 3;
        p.modes[0].bottom_skip = 4;
    });
    ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
    ASSERT_EQ(job.print(page, 0), RcgCode::Ok);
    Page kept = page;
    for (int32_t y = page.rasters - 4; y < page.rasters; ++y) {
        std::fill(kept.rows[y].begin(), kept.rows[y].end(), 0);
    }
    ExpectPrinted(job.decode(), kept, 0, 3, "skips", 4);
}

TEST(IracTest, GapsBetweenBandsAreBlankAndABandBelowTheNextRasterFails) {
    const Page page = RandomPage(40, 30, 9);
    RcgJob job(RcgWeave::SingleRow);
    ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
    ASSERT_EQ(IRAC_StartPage(job.job, 0, hl::res::kRcgPageColours), RcgCode::Ok);
    const uint8_t* rows[2] = {page.rows[2].data(), page.rows[3].data()};
    IRACS_DRAWDATA d{rows, static_cast<uint32_t>(page.bytesPerPlane()), 2, 2};
    ASSERT_EQ(IRAC_DrawData(job.job, &d), RcgCode::Ok); // rasters 0 and 1 are a gap
    const uint8_t* more[1] = {page.rows[20].data()};
    IRACS_DRAWDATA e{more, static_cast<uint32_t>(page.bytesPerPlane()), 1, 20};
    ASSERT_EQ(IRAC_DrawData(job.job, &e), RcgCode::Ok);
    ASSERT_EQ(IRAC_EndPage(job.job), RcgCode::Ok);
    Page expected = page;
    for (int32_t y = 0; y < page.rasters; ++y) {
        if (y != 2 && y != 3 && y != 20) {
            std::fill(expected.rows[y].begin(), expected.rows[y].end(), 0);
        }
    }
    ExpectPrinted(job.decode(), expected, 0, 0, "gaps");

    // A band below the next raster: the page is full, its end answers Ok and the job still frees.
    ASSERT_EQ(IRAC_StartPage(job.job, 0, hl::res::kRcgPageColours), RcgCode::Ok);
    ASSERT_EQ(IRAC_DrawData(job.job, &e), RcgCode::Ok);
    EXPECT_EQ(IRAC_DrawData(job.job, &d), RcgCode::BadDrawRecord);
    EXPECT_EQ(IRAC_DrawData(job.job, &d), RcgCode::WrongStateDrawData);
    EXPECT_EQ(IRAC_EndPage(job.job), RcgCode::Ok);
    EXPECT_EQ(IRAC_StartPage(job.job, 0, hl::res::kRcgPageColours), RcgCode::WrongStateStartPage);
    EXPECT_EQ(job.endJob(), 0u);
}

TEST(IracTest, EndingAJobWithAnOpenPageFreesEverything) {
    RcgJob job(RcgWeave::Pitch2Footer);
    ASSERT_EQ(job.start(16, 50), RcgCode::Ok);
    ASSERT_EQ(IRAC_StartPage(job.job, 0, hl::res::kRcgPageColours), RcgCode::Ok);
    EXPECT_EQ(job.endJob(), 0u);
    EXPECT_TRUE(job.host.heldResources.empty());
}

TEST(IracTest, APageLongerThan32767RastersIsPrinted) {
    RcgJob job(RcgWeave::SingleRow);
    ASSERT_EQ(job.start(4, 40000), RcgCode::Ok);
    ASSERT_EQ(IRAC_StartPage(job.job, 0, hl::res::kRcgPageColours), RcgCode::Ok);
    std::vector<uint8_t> row(4 * kPlanes, 0);
    row[0] = 0xC0;
    const uint8_t* rows[1] = {row.data()};
    IRACS_DRAWDATA d{rows, 4, 1, 39990};
    ASSERT_EQ(IRAC_DrawData(job.job, &d), RcgCode::Ok);
    ASSERT_EQ(IRAC_EndPage(job.job), RcgCode::Ok);
    const auto decoded = job.decode();
    ASSERT_TRUE(decoded.ok());
    ASSERT_EQ(decoded.planes.at(0x02).rows.count(39990), 1u);
    EXPECT_EQ(decoded.planes.at(0x02).rows.at(39990)[0], 3);
}

// The page length is summed with head positions and the resource's line offsets: a page of more
// than 2^24 rasters is refused as a bad argument (by the memory query as well), and a band past
// twice that bound as past the page (also on an endless page), before a sum can pass 32 bits.
TEST(IracTest, PageLengthsAndBandsPastTheLineBoundAreRefused) {
    constexpr int32_t kBound = 1 << 24;
    for (const auto& [rasters, code] : {std::pair{kBound, RcgCode::Ok}, std::pair{kBound + 1, RcgCode::BadArgument},
                                        std::pair{INT32_MAX, RcgCode::BadArgument}}) {
        SCOPED_TRACE(rasters);
        RcgJob job(RcgWeave::SingleRow);
        EXPECT_EQ(job.start(4, rasters), code);
        IRACS_MEMSIZE size{};
        EXPECT_EQ(IRAC_GetMemorySize(&job.mode, &job.image, &job.option, &size, job.host.callbacks()), code);
    }
    std::vector<uint8_t> row(4 * kPlanes, 0);
    row[0] = 0xC0;
    const uint8_t* rows[2] = {row.data(), row.data()};
    struct Band {
        int32_t modeIndex, first;
        int16_t rows;
        RcgCode code;
    };
    for (const Band& b : {Band{0, 2 * kBound - 2, 2, RcgCode::Ok}, Band{0, 2 * kBound - 1, 2, RcgCode::BadDrawRecord},
                          Band{0, INT32_MAX - 1, 2, RcgCode::BadDrawRecord}, Band{0, INT32_MAX, 1, RcgCode::BadDrawRecord},
                          Band{kEndlessModeIndex, 2 * kBound - 1, 1, RcgCode::Ok},
                          Band{kEndlessModeIndex, 2 * kBound, 1, RcgCode::BadDrawRecord},
                          Band{kEndlessModeIndex, INT32_MAX - 1, 2, RcgCode::BadDrawRecord}}) {
        SCOPED_TRACE(std::to_string(b.modeIndex) + " " + std::to_string(b.first));
        RcgJob job(RcgWeave::SingleRow);
        ASSERT_EQ(job.start(4, 40, b.modeIndex), RcgCode::Ok);
        ASSERT_EQ(IRAC_StartPage(job.job, 0, hl::res::kRcgPageColours), RcgCode::Ok);
        IRACS_DRAWDATA first{rows, 4, 2, 0};
        ASSERT_EQ(IRAC_DrawData(job.job, &first), RcgCode::Ok);
        IRACS_DRAWDATA d{rows, 4, b.rows, b.first};
        EXPECT_EQ(IRAC_DrawData(job.job, &d), b.code);
        EXPECT_EQ(IRAC_EndPage(job.job), RcgCode::Ok);
        if (b.code != RcgCode::Ok) {
            continue; // the refused band failed the page: it is ended without its passes
        }
        // A band past the page's end is dropped, and the page prints as it stands.
        const auto decoded = job.decode();
        ASSERT_TRUE(decoded.ok());
        ASSERT_EQ(decoded.planes.count(0x02), 1u);
        ASSERT_EQ(decoded.planes.at(0x02).rows.count(0), 1u);
        EXPECT_EQ(decoded.planes.at(0x02).rows.at(0)[0], 3);
    }
}

TEST(IracTest, AnEndlessPageExtendsInsteadOfFailing) {
    const Page page = RandomPage(20, 50, 3);
    RcgJob job(RcgWeave::SingleRow);
    ASSERT_EQ(job.start(page.bytesPerPlane(), 20, kEndlessModeIndex), RcgCode::Ok);
    ASSERT_EQ(job.print(page, 0), RcgCode::Ok); // 50 rasters on a page of 20
    ExpectPrinted(job.decode(), page, 0, 0, "endless");
}

TEST(IracTest, TopOffsetFollowsTheVerticalResolution) {
    RcgJob job(RcgWeave::SingleRow);
    job.host.resources[256] = [] {
        hl::res::RcgDirectory d = hl::res::RcgWeaveDirectory();
        d.head_top_offset = 10;
        d.head_bottom_offset = 3;
        return hl::res::WriteRcgDirectory(d);
    }();
    ASSERT_EQ(job.start(4, 100), RcgCode::Ok);
    EXPECT_EQ(job.value.top_offset, 20); // 720 x 10 / 360
    EXPECT_EQ(job.value.bottom_offset, 6);
}

TEST(IracTest, EveryCodeOfTheInterfaceWhereItBelongs) {
    RcgJob job(RcgWeave::SingleRow);
    IRACS_MODE mode{1, 0};
    IRACS_IMAGE image{4, 100, kPlanes};
    IRACS_OPTION option{0, kColourIds, 0};
    IRACS_VALUE value{};
    IRAC_JOB* j = nullptr;
    IRACS_CALLBACK missing = *job.host.callbacks();
    missing.memrsearch = nullptr;
    EXPECT_EQ(IRAC_StartJob(&j, &mode, &image, &option, &value, nullptr), RcgCode::NullCallbacks);
    EXPECT_EQ(IRAC_StartJob(&j, &mode, &image, &option, &value, &missing), RcgCode::MissingCallback);
    missing = *job.host.callbacks();
    missing.DebugLog = nullptr; // may be absent
    EXPECT_EQ(IRAC_StartJob(&j, nullptr, &image, &option, &value, &missing), RcgCode::NullStartRecord);
    EXPECT_EQ(IRAC_StartJob(&j, &mode, &image, &option, nullptr, &missing), RcgCode::NullStartRecord);
    struct Bad {
        IRACS_MODE mode;
        IRACS_IMAGE image;
        int16_t tilt;
        RcgCode code;
    };
    const int8_t badIds[16] = {1, 2, 3, 17};
    const Bad bad[] = {{{1, 5}, {4, 100, 8}, 0, RcgCode::BadArgument},
                       {{1, -1}, {4, 100, 8}, 0, RcgCode::BadArgument},
                       {{1, 0}, {0, 100, 8}, 0, RcgCode::BadArgument},
                       {{1, 0}, {4, 0, 8}, 0, RcgCode::BadArgument},
                       {{1, 0}, {4, 100, 0}, 0, RcgCode::BadArgument},
                       {{1, 0}, {4, 100, 17}, 0, RcgCode::BadArgument},
                       {{1, 0}, {4, 100, 8}, 128, RcgCode::BadArgument},
                       {{1, 0}, {4, 100, 8}, -129, RcgCode::BadArgument},
                       {{1, 0}, {4, 100, 4}, 0, RcgCode::BadColourId}};
    for (const Bad& b : bad) {
        IRACS_OPTION o{b.tilt, b.code == RcgCode::BadColourId ? badIds : kColourIds, 0};
        EXPECT_EQ(IRAC_StartJob(&j, &b.mode, &b.image, &o, &value, &missing), b.code);
        EXPECT_EQ(j, nullptr);
    }
    IRACS_MODE noMode{9, 0};
    EXPECT_EQ(IRAC_StartJob(&j, &noMode, &image, &option, &value, &missing), RcgCode::NoModeEntry);
    IRACS_MEMSIZE mem{};
    EXPECT_EQ(IRAC_GetMemorySize(&mode, &image, &option, nullptr, &missing), RcgCode::NullMemSize);
    ASSERT_EQ(IRAC_GetMemorySize(&mode, &image, &option, &mem, &missing), RcgCode::Ok);
    EXPECT_EQ(job.host.heldBlocks(), 0u);
    EXPECT_EQ(mem.raster_buffer_bytes, 8u * 64 * 8); // line_bytes 4 + 4 of alignment, 64 lines
    EXPECT_EQ(mem.send_buffer_bytes % 65536, 0u);
    EXPECT_GT(mem.total_bytes, mem.raster_buffer_bytes);

    EXPECT_EQ(IRAC_StartPage(nullptr, 0, hl::res::kRcgPageColours), RcgCode::NullJobStartPage);
    EXPECT_EQ(IRAC_DrawData(nullptr, nullptr), RcgCode::NullJobDrawData);
    EXPECT_EQ(IRAC_EndPage(nullptr), RcgCode::NullJobEndPage);
    ASSERT_EQ(IRAC_StartJob(&j, &mode, &image, &option, &value, &missing), RcgCode::Ok);
    EXPECT_EQ(IRAC_EndPage(j), RcgCode::WrongStateEndPage);
    EXPECT_EQ(IRAC_DrawData(j, nullptr), RcgCode::WrongStateDrawData);
    EXPECT_EQ(IRAC_StartPage(j, -1, hl::res::kRcgPageColours), RcgCode::BadPageArgument);
    IRAC_EndJob(j);
    ASSERT_EQ(IRAC_StartJob(&j, &mode, &image, &option, &value, &missing), RcgCode::Ok);
    const uint8_t unknown[8] = {1, 2, 3, 0, 4, 5, 7, 12};
    EXPECT_EQ(IRAC_StartPage(j, 0, unknown), RcgCode::PageColourUnmapped);
    IRAC_EndJob(j);
    ASSERT_EQ(IRAC_StartJob(&j, &mode, &image, &option, &value, &missing), RcgCode::Ok);
    ASSERT_EQ(IRAC_StartPage(j, 0, hl::res::kRcgPageColours), RcgCode::Ok);
    EXPECT_EQ(IRAC_DrawData(j, nullptr), RcgCode::NullDrawRecord);
    IRAC_EndJob(j);
    ASSERT_EQ(IRAC_StartJob(&j, &mode, &image, &option, &value, &missing), RcgCode::Ok);
    ASSERT_EQ(IRAC_StartPage(j, 0, hl::res::kRcgPageColours), RcgCode::Ok);
    std::vector<uint8_t> row(32, 0);
    const uint8_t* rows[1] = {row.data()};
    IRACS_DRAWDATA three{rows, 4, 3, 0};
    EXPECT_EQ(IRAC_DrawData(j, &three), RcgCode::BadDrawRecord);
    IRAC_EndJob(j);
    ASSERT_EQ(IRAC_StartJob(&j, &mode, &image, &option, &value, &missing), RcgCode::Ok);
    ASSERT_EQ(IRAC_StartPage(j, 0, hl::res::kRcgPageColours), RcgCode::Ok);
    IRACS_DRAWDATA last{rows, 4, 1, 99};
    EXPECT_EQ(IRAC_DrawData(j, &last), RcgCode::Ok);
    IRACS_DRAWDATA past{rows, 4, 1, 100};
    EXPECT_EQ(IRAC_DrawData(j, &past), RcgCode::BadDrawRecord); // past the page
    IRAC_EndJob(j);
    EXPECT_EQ(job.host.heldBlocks(), 0u);
}

TEST(IracTest, AnAllocationFailureAtEveryAllocationOfTheJobLeavesNothing) {
    for (int32_t n = 0;; ++n) {
        RcgJob job(RcgWeave::Interleave2);
        job.host.failAllocAt = n;
        const RcgCode c = job.start(16, 100);
        if (c == RcgCode::Ok) {
            EXPECT_GT(n, 10);
            break;
        }
        EXPECT_EQ(job.job, nullptr);
        EXPECT_EQ(job.host.heldBlocks(), 0u) << n;
        EXPECT_TRUE(job.host.heldResources.empty()) << n;
    }
}

TEST(IracTest, AFailedSendFailsThePageAndTheJobStillFrees) {
    const Page page = RandomPage(40, 40, 2);
    for (int32_t fail : {0, 3, 10, 50}) {
        RcgJob job(RcgWeave::SingleRow);
        ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
        job.host.failSendAt = fail;
        EXPECT_NE(job.print(page, 0), RcgCode::Ok) << fail;
        EXPECT_EQ(job.endJob(), 0u);
    }
}

// A host that codes the rasters itself (IRAC_SetRasterCoder) gets each raster the generator would
// code as it is, and coding it in its place gives the stream of the generator's own coding; a
// raster the host does not take fails the page.
class HostCoder {
public:
    explicit HostCoder(TestHost& host) : m_host(host) {}
    const MRC_RASTER_CODER* table() { return &m_table; }
    int32_t rasters = 0;      // rasters handed over
    int32_t refuseAt = -1;    // the raster that is not taken, -1 none

private:
    static int32_t take(void* context, const uint8_t* raster, int32_t len, int32_t compression) {
        auto& self = *static_cast<HostCoder*>(context);
        if (self.rasters++ == self.refuseAt) {
            return 0;
        }
        std::vector<uint8_t> coded(2 * size_t(len));
        const int32_t n = compression > 0
                              ? MRC_RunLengthEncoding_Plus(raster, coded.data(), len, compression)
                              : MRC_RunLengthEncoding_Minus(raster, coded.data(), len, compression);
        self.m_host.stream.insert(self.m_host.stream.end(), coded.begin(), coded.begin() + n);
        return 1;
    }
    TestHost& m_host;
    MRC_RASTER_CODER m_table{&HostCoder::take, this};
};

TEST(IracTest, AHostThatCodesTheRastersGetsTheSameStream) {
    for (RcgWeave w : {RcgWeave::SingleRow, RcgWeave::Interleave2, RcgWeave::Pitch2Footer}) {
        SCOPED_TRACE("weave " + std::to_string(int(w)));
        const Page page = RandomPage(61, 97, 5);
        RcgJob own(w);
        ASSERT_EQ(own.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
        ASSERT_EQ(own.print(page, 3), RcgCode::Ok);
        RcgJob coded(w);
        HostCoder coder(coded.host);
        ASSERT_EQ(coded.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
        ASSERT_EQ(IRAC_SetRasterCoder(coded.job, coder.table()), RcgCode::Ok);
        ASSERT_EQ(coded.print(page, 3), RcgCode::Ok);
        EXPECT_GT(coder.rasters, 0);
        EXPECT_TRUE(coded.host.stream == own.host.stream);
        EXPECT_EQ(coded.endJob(), 0u);
    }
    const Page page = RandomPage(40, 40, 2);
    RcgJob refused(RcgWeave::SingleRow);
    HostCoder coder(refused.host);
    coder.refuseAt = 5;
    ASSERT_EQ(refused.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
    ASSERT_EQ(IRAC_SetRasterCoder(refused.job, coder.table()), RcgCode::Ok);
    EXPECT_EQ(refused.print(page, 0), RcgCode::SendRasterData);
    EXPECT_EQ(refused.endJob(), 0u);
    EXPECT_EQ(IRAC_SetRasterCoder(nullptr, coder.table()), RcgCode::NullJobDrawData);
}

// The value query: kind 0 between pages and with a page open, kind 1 with a page open only; the
// print mode's BRS figures, refused where the mode has no BRS; every other kind and a null record
// refused. Aborting a job with its page open leaves nothing allocated.
TEST(IracTest, ValueQueryByKindAndStateAndAbortWithAnOpenPage) {
    for (const uint8_t brs : {uint8_t{0}, uint8_t{0xFE}}) {
        RcgJob job(RcgWeave::Pitch2Footer, [brs](hl::res::RcgPrintMode& p) {
            p.tables[0].brs = brs;
            p.tables[0].brs_positioning = 1;
        });
        ASSERT_EQ(job.start(16, 50), RcgCode::Ok);
        IRACS_GETVALUE v{};
        const RcgCode noBrs0 = brs == 0 ? RcgCode::ValueNotInMode : RcgCode::Ok;
        const RcgCode noBrs1 = brs == 0 ? RcgCode::ValueNotInModeKind1 : RcgCode::Ok;
        EXPECT_EQ(IRAC_GetValue(job.job, 0, &v), noBrs0);
        EXPECT_EQ(IRAC_GetValue(job.job, 1, &v), RcgCode::WrongStateValue) << "kind 1 needs a page";
        EXPECT_EQ(IRAC_GetValue(job.job, 2, &v), RcgCode::BadValueQuery);
        EXPECT_EQ(IRAC_GetValue(job.job, -1, &v), RcgCode::BadValueQuery);
        EXPECT_EQ(IRAC_GetValue(job.job, 0, nullptr), RcgCode::BadValueQuery);
        EXPECT_EQ(IRAC_GetValue(nullptr, 0, &v), RcgCode::BadValueQuery);
        ASSERT_EQ(IRAC_StartPage(job.job, 0, hl::res::kRcgPageColours), RcgCode::Ok);
        v = {};
        EXPECT_EQ(IRAC_GetValue(job.job, 0, &v), noBrs0);
        EXPECT_EQ(IRAC_GetValue(job.job, 1, &v), noBrs1);
        if (brs != 0) {
            EXPECT_EQ(v.brs, -2) << "sign-extended";
            EXPECT_EQ(v.brs_positioning, 1);
            EXPECT_EQ(v.brs_lower, 1) << "the weave has a footer layer";
            EXPECT_EQ(v.brs_auto_lower, 0);
            EXPECT_GT(v.lower_position, 0);
            EXPECT_EQ(v.lower_position % 2, 0);
        }
        IRAC_AbortJob(job.job);
        job.job = nullptr;
        EXPECT_EQ(job.host.heldBlocks(), 0u);
        EXPECT_TRUE(job.host.heldResources.empty());
    }
}

// The colour/monochrome weave over pages of colour, a stretch of black only and colour again: the
// head switches to its monochrome row and back (at once, or after a restart of the monochrome
// weave where the colour lies a search window or more ahead; a stretch too short switches not at
// all), and the printer still prints every input dot exactly once, where the page puts it.
TEST(IracTest, ColourMonoWeavePrintsEveryDotOnce) {
    constexpr int32_t kMonoPlane = 3; // the plane of colour 0, the monochrome row's ink
    for (uint32_t seed : {1u, 2u, 3u}) {
        for (const auto& [monoFrom, monoTo] : {std::pair{30, 110}, std::pair{9, 60}, std::pair{41, 150}, std::pair{20, 26}, std::pair{0, 90}}) {
            Page page = RandomPage(37, 170, seed * 101 + static_cast<uint32_t>(monoFrom));
            for (int32_t y = monoFrom; y < monoTo; ++y) {
                for (int32_t p = 0; p < kPlanes; ++p) {
                    if (p != kMonoPlane) {
                        std::fill_n(page.rows[y].begin() + p * page.bytesPerPlane(), page.bytesPerPlane(), 0);
                    }
                }
            }
            RcgJob job(RcgWeave::ColourMono);
            ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
            ASSERT_EQ(job.print(page, 0), RcgCode::Ok);
            ExpectPrinted(job.decode(), page, 0, 0,
                          "seed " + std::to_string(seed) + " black only " + std::to_string(monoFrom) +
                              " to " + std::to_string(monoTo),
                          hl::res::RcgWeavePrintMode(RcgWeave::ColourMono).tables[0].position_base);
        }
    }
}

// What each row of a head prints, by its colour code: the dot at line y, column x of the page.
using RowDots = std::map<int32_t, std::function<uint8_t(const Page&, int32_t, int32_t)>>;

uint8_t DotOr0(const Page& page, int32_t y, int32_t p, int32_t x) {
    return y < page.rasters ? page.dot(y, p, x) : uint8_t{0};
}

// The job read back by a printer whose rows stand at `offsets` prints exactly `rows`: every
// expected dot where its row puts it, no dot twice and none elsewhere.
void ExpectRows(const RcgJob& job, const Page& page, int32_t left, const RowDots& rows,
                const std::map<int32_t, int32_t>& offsets, const std::string& what) {
    hl::jobdecode::DecodeOptions o = job.options();
    o.row_offsets = offsets;
    const auto decoded = hl::jobdecode::DecodeJob(job.host.stream, o);
    ASSERT_TRUE(decoded.ok()) << what << ": " << decoded.errors.front().message;
    EXPECT_EQ(decoded.overlapping_dots, 0) << what;
    int32_t printed = 0;
    for (const auto& [code, plane] : decoded.planes) {
        EXPECT_TRUE(rows.count(code) == 1) << what << ": a row of code " << code;
        for (const auto& [y, row] : plane.rows) {
            printed += static_cast<int32_t>(
                std::count_if(row.begin(), row.end(), [](uint8_t v) { return v != 0; }));
        }
    }
    int32_t expected = 0;
    int32_t mismatches = 0;
    for (const auto& [code, expect] : rows) {
        const auto plane = decoded.planes.find(code);
        for (int32_t y = 0; y < page.rasters; ++y) {
            for (int32_t x = 0; x < page.width; ++x) {
                const uint8_t want = expect(page, y, x);
                uint8_t got = 0;
                if (plane != decoded.planes.end()) {
                    const auto row = plane->second.rows.find(y);
                    const size_t at = static_cast<size_t>(left + x);
                    if (row != plane->second.rows.end() && at < row->second.size()) {
                        got = row->second[at];
                    }
                }
                expected += want != 0 ? 1 : 0;
                if (got != want && ++mismatches < 5) {
                    ADD_FAILURE() << what << ": code " << code << " raster " << y << " dot " << x
                                  << " printed " << int(got) << " for " << int(want);
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << what;
    EXPECT_GT(expected, 0) << what;
    EXPECT_EQ(printed, expected) << what << ": dots outside their places";
}

// The four-colour weave read back as the printer prints it: a head of eight rows of N / 2
// nozzles 2P lines apart, the rows of the odd nozzles P lines below those of the even ones,
// every raster read at its nozzle's place. Line y is printed by nozzle n(y) of its pass: with
// P = 1 and feed N, y mod N; with P = 2 (feeds 1, 15: even lines, then odd lines), (y mod 16)
// div 2. The rows print, per the weave's colour pairs (planes C 0, M 1, Y 2, K 3; K's odd
// nozzles have no row of their own), at the lines of their nozzles:
//   0x00 (K even): K;  0x02, 0x01 (C, M even): C, M;  0x22, 0x21 (C, M odd): C | K, M | K;
//   0x04 (Y, both halves in the even row): Y(y), with Y(y + P) | K(y + P) where n(y) + 1 < N;
// the other four planes not at all. An odd N gives the even rows one raster more than the odd
// ones. Every left position within an alignment unit.
TEST(IracTest, FourColourWeavePrintsEveryStreamWhereItsRowStands) {
    struct Weave {
        const char* what;
        int32_t P;
        int16_t N;
        std::vector<int16_t> feeds;
        int32_t (*nozzleOf)(int32_t y);
    };
    const Weave weaves[] = {
        {"pitch 1", 1, 8, {8}, [](int32_t y) { return y % 8; }},
        {"pitch 2", 2, 8, {1, 15}, [](int32_t y) { return (y % 16) / 2; }},
        {"7 nozzles", 1, 7, {7}, [](int32_t y) { return y % 7; }},
    };
    for (const Weave& w : weaves) {
        const auto at = DotOr0;
        auto even = [&w](int32_t y) { return w.nozzleOf(y) % 2 == 0; };
        auto partner = [&w](int32_t y) { return w.nozzleOf(y) + 1 < w.N; };
        const RowDots rows = {
            {0x00,
             [&](const Page& pg, int32_t y, int32_t x) { return even(y) ? at(pg, y, 3, x) : 0; }},
            {0x02,
             [&](const Page& pg, int32_t y, int32_t x) { return even(y) ? at(pg, y, 0, x) : 0; }},
            {0x01,
             [&](const Page& pg, int32_t y, int32_t x) { return even(y) ? at(pg, y, 1, x) : 0; }},
            {0x22, [&](const Page& pg, int32_t y, int32_t x) {
                 return even(y) ? 0 : uint8_t(at(pg, y, 0, x) | at(pg, y, 3, x));
             }},
            {0x21, [&](const Page& pg, int32_t y, int32_t x) {
                 return even(y) ? 0 : uint8_t(at(pg, y, 1, x) | at(pg, y, 3, x));
             }},
            {0x04, [&](const Page& pg, int32_t y, int32_t x) -> uint8_t {
                 if (!even(y)) {
                     return 0;
                 }
                 const int32_t q = y + w.P;
                 const uint8_t next = partner(y) ? uint8_t(at(pg, q, 2, x) | at(pg, q, 3, x)) : 0;
                 return uint8_t(at(pg, y, 2, x) | next);
             }},
        };
        for (int32_t left : {0, 1, 3, 6, 13, 33}) {
            for (int32_t rasters : {40, 57}) {
                const uint32_t seed = 300 + static_cast<uint32_t>(left * rasters + w.N * w.P);
                const Page page = RandomPage(45, rasters, seed);
                RcgJob job(RcgWeave::FourColour, [&w](hl::res::RcgPrintMode& p) {
                    // The nozzles of a row 2P lines apart.
                    p.esc_v_resolution = static_cast<int16_t>(720 / (2 * w.P));
                    p.pass_cycle = static_cast<int16_t>(w.feeds.size());
                    p.tables[0].nozzle_pitch = static_cast<int16_t>(w.P);
                    p.tables[0].layers[0].feeds = w.feeds;
                    p.tables[0].layers[0].nozzle_ranges.assign(w.feeds.size(), {0, w.N});
                });
                const std::string what = std::string(w.what) + " left " + std::to_string(left) +
                                         " rasters " + std::to_string(rasters);
                ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok) << what;
                ASSERT_EQ(job.print(page, left), RcgCode::Ok) << what;
                ExpectRows(job, page, left, rows, {{0x22, w.P}, {0x21, w.P}}, what);
                EXPECT_EQ(job.endJob(), 0u) << what;
            }
        }
    }
}

// Four colours without black (rows C, M, Y and light cyan, planes 0, 1, 2, 4): nothing is
// merged, and each plane prints its even lines with the first code of its pair and its odd
// lines with the second (one row one line below the other).
TEST(IracTest, FourColourWithoutBlackMergesNothing) {
    struct Pair {
        int32_t plane, even, odd;
    };
    RowDots rows;
    const Pair pairs[] = {{0, 0x02, 0x22}, {1, 0x01, 0x21}, {2, 0x04, 0x24}, {4, 0x12, 0x32}};
    for (const Pair& c : pairs) {
        for (int32_t half : {0, 1}) {
            rows[half == 0 ? c.even : c.odd] = [p = c.plane, half](const Page& pg, int32_t y,
                                                                    int32_t x) {
                return y % 2 == half ? DotOr0(pg, y, p, x) : uint8_t{0};
            };
        }
    }
    for (int32_t left : {0, 5}) {
        const Page page = RandomPage(29, 43, 70 + static_cast<uint32_t>(left));
        RcgJob job(RcgWeave::FourColour, [](hl::res::RcgPrintMode& p) {
            p.esc_v_resolution = 360;
            p.row_codes = {0x02, 0x01, 0x04, 0x12, 0x00, 0x11, 0x10, 0x30};
            p.four_color_pairs = {0x02, 0x22, 0x01, 0x21, 0x04, 0x24, 0x12, 0x32};
        });
        ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
        ASSERT_EQ(job.print(page, left), RcgCode::Ok);
        ExpectRows(job, page, left, rows, {{0x22, 1}, {0x21, 1}, {0x24, 1}, {0x32, 1}},
                   "left " + std::to_string(left));
    }
}

// One four-colour pass by hand (feed 8, nozzle n printing line n; planes C 0, M 1, Y 2, K 3 of
// 4 bytes in ring lines of 8, no left shift): C at line 0 byte 0, K at line 1 byte 2, Y at
// line 3 byte 3. The black extent is K's odd nozzles: line 1, bytes 2 to 2 (left 2, right 5).
// Streams in slot order: C even (line 0: width 1, padded to 2 bytes), C odd with black (from
// the black extent: start 0, width 3, padded to 4), M even (nothing: skipped), M odd (black
// alone, 4), Y both halves (black extent and line 3: width 4), K even (nothing) and K odd (no
// stream of its own). Each stream 4 rasters at column 0; one vertical move, and the second
// pass (lines 8 to 15, all blank) sends nothing.
TEST(IracTest, FourColourPassByHand) {
    const Page page = FourColourPage();
    RcgJob job(RcgWeave::FourColour, [](hl::res::RcgPrintMode& p) { p.esc_v_resolution = 360; });
    ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
    ASSERT_EQ(job.print(page, 0), RcgCode::Ok);
    hl::jobdecode::DecodeOptions o = job.options();
    o.row_offsets[0x22] = o.row_offsets[0x21] = 1; // the odd nozzles' rows
    const auto decoded = hl::jobdecode::DecodeJob(job.host.stream, o);
    ASSERT_TRUE(decoded.ok()) << decoded.errors.front().message;
    struct Block {
        int32_t colour, bytes, lines;
        bool operator==(const Block&) const = default;
    };
    std::vector<Block> blocks;
    int32_t moves = 0;
    for (const auto& c : decoded.commands) {
        if (c.name == "ESC i") {
            blocks.push_back(
                {c.params[0], c.params[3] | c.params[4] << 8, c.params[5] | c.params[6] << 8});
        } else if (c.name == "ESC ( v" && !blocks.empty()) {
            ++moves;
        }
    }
    const std::vector<Block> expected = {{0x02, 2, 4}, {0x22, 4, 4}, {0x21, 4, 4}, {0x04, 4, 4}};
    ASSERT_EQ(blocks.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(blocks[i] == expected[i]) << i << ": colour " << blocks[i].colour << " bytes "
                                              << blocks[i].bytes << " lines " << blocks[i].lines;
    }
    EXPECT_EQ(moves, 0) << "one vertical move, before the first stream";
    ExpectFourColourDots(decoded);
}

// The send buffer of a page of 1010-byte planes: ring lines of 1014 bytes, masked rasters of
// 1016 plus 8 bytes of run-length overhead; S = 8 planes x (nozzles x 1024 + 19), rounded
// (S + 65547) down to 64 KiB: 8 nozzles give 65688 and two blocks, the four-colour mode's
// streams of 4 nozzles 32920 and one.
TEST(IracTest, SendBufferCountsTheFourColourStreamsHalfTheNozzles) {
    const std::pair<RcgWeave, uint32_t> cases[] = {{RcgWeave::SingleRow, 131072},
                                                   {RcgWeave::FourColour, 65536}};
    for (const auto& [weave, bytes] : cases) {
        RcgJob job(weave);
        IRACS_MODE mode{static_cast<int32_t>(weave), 0};
        IRACS_IMAGE image{1010, 100, kPlanes};
        IRACS_OPTION option{0, kColourIds, 0};
        IRACS_MEMSIZE mem{};
        ASSERT_EQ(IRAC_GetMemorySize(&mode, &image, &option, &mem, job.host.callbacks()),
                  RcgCode::Ok);
        EXPECT_EQ(mem.send_buffer_bytes, bytes) << int(weave);
    }
}

// The four-colour mode takes exactly four planes from the first four head rows, and prints
// whole ring bytes only with a mask repeat of 1.
TEST(IracTest, FourColourModeRefusals) {
    struct Case {
        const char* what;
        std::vector<uint8_t> rowCodes;
        int16_t hResolution;
        RcgCode start;
        RcgCode page;
    };
    const Case cases[] = {
        {"four rows of four page colours", {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x10, 0x30},
         720, RcgCode::Ok, RcgCode::Ok},
        {"only three of the first four rows", {0x00, 0x02, 0x01, 0x40, 0x04, 0x11, 0x10, 0x30},
         720, RcgCode::Ok, RcgCode::FourColourMismatch},
        {"a colour on two of the first four rows", {0x00, 0x02, 0x02, 0x04, 0x01, 0x11, 0x10, 0x30},
         720, RcgCode::Ok, RcgCode::FourColourMismatch},
        {"a head of three rows", {0x00, 0x02, 0x01}, 720, RcgCode::Ok, RcgCode::FourColourMismatch},
        {"a mask repeat of 2", {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x10, 0x30},
         1440, RcgCode::MalformedC, RcgCode::Ok},
    };
    for (const Case& c : cases) {
        RcgJob job(RcgWeave::FourColour, [&](hl::res::RcgPrintMode& p) {
            p.row_codes = c.rowCodes;
            p.row_offsets.assign(c.rowCodes.size(), 0);
            p.h_resolution = c.hResolution;
        });
        ASSERT_EQ(job.start(8, 40), c.start) << c.what;
        if (c.start != RcgCode::Ok) {
            EXPECT_EQ(job.job, nullptr) << c.what;
            EXPECT_EQ(job.host.heldBlocks(), 0u) << c.what;
            continue;
        }
        EXPECT_EQ(IRAC_StartPage(job.job, 0, hl::res::kRcgPageColours), c.page) << c.what;
        EXPECT_EQ(job.endJob(), 0u) << c.what;
    }
}

// Head-top search on the interlaced footer weave (nozzles 2 lines apart, feeds 9 and 7 by
// turns, pass group 2), window 0-15 below the head, restarts on the same weave. The passes
// drawn so far have printed every other line some way below the head, so a restart may stand
// no higher than the last line they printed, and the lines still to print between the head and
// the restart must be blank: a stretch of 5 lines (data again on an odd line that a drawn pass
// already printed) restarts nothing, longer ones restart where the data comes back once the
// head is past the lines printed so far. On a page with data on every line but one blank
// stretch, each stretch, at the page's top and further down, is printed dot for dot, once,
// where the page puts it, and some stretches are passed by a restart (the job differs from the
// one without the search).
TEST(IracTest, HeadTopSearchOnAnInterlacedWeavePrintsEveryLineOnce) {
    auto run = [](const Page& page, uint8_t search) {
        auto job = std::make_unique<RcgJob>(RcgWeave::Pitch2Footer, [search](hl::res::RcgPrintMode& p) {
            p.esc_v_resolution = 360;
            p.modes[0].head_top = search;
            p.modes[0].table_select = {0, -1, 0, -1}; // the restart takes slot 2
            p.search_from = 0;
            p.search_to = 15;
        });
        EXPECT_EQ(job->start(page.bytesPerPlane(), page.rasters), RcgCode::Ok);
        EXPECT_EQ(job->print(page, 1), RcgCode::Ok);
        return job;
    };
    int32_t restarted = 0;
    for (auto [from, length] : kBlankStretches) {
        const Page page = PageWithBlankStretch(from, length);
        const std::string what = "blank " + std::to_string(from) + " + " + std::to_string(length);
        const auto searching = run(page, 1);
        ExpectPrinted(searching->decode(), page, 1, 0, what,
                      hl::res::RcgWeavePrintMode(RcgWeave::Pitch2Footer).tables[0].position_base);
        restarted += searching->host.stream != run(page, 0)->host.stream ? 1 : 0;
    }
    EXPECT_GE(restarted, 4);
}

} // namespace

// The colour/monochrome weave with a monochrome lead of two search windows or more (the switch
// back fires that far before the colour line): where the colour lies a window or more ahead,
// the postponed switch restarts the monochrome weave at the lead before the colour line and then
// changes to colour at its next pass, and every input dot is printed once, where the page puts
// it, over stretches of black that end at every line of a feed.
TEST(IracTest, ColourMonoLeadOfSeveralWindowsPrintsEveryDotOnce) {
    constexpr int32_t kMonoPlane = 3;
    struct Case {
        int32_t searchTo, monoGap;
    };
    for (const Case& c : {Case{8, 8}, Case{8, 16}, Case{4, 12}, Case{4, 16}, Case{2, 24}, Case{1, 9}}) {
        for (int32_t monoFrom : {0, 9, 20}) {
            for (int32_t monoTo = monoFrom + 18; monoTo < monoFrom + 34; ++monoTo) {
                Page page = RandomPage(37, 120, 7 + static_cast<uint32_t>(monoTo));
                for (int32_t y = monoFrom; y < monoTo; ++y) {
                    for (int32_t p = 0; p < kPlanes; ++p) {
                        if (p != kMonoPlane) {
                            std::fill_n(page.rows[y].begin() + p * page.bytesPerPlane(), page.bytesPerPlane(), 0);
                        }
                    }
                }
                RcgJob job(RcgWeave::ColourMono, [&c](hl::res::RcgPrintMode& p) {
                    p.search_to = c.searchTo;
                    p.cm_mono_gap = c.monoGap;
                });
                const std::string what = "window " + std::to_string(c.searchTo) + " lead " +
                                         std::to_string(c.monoGap) + " black only " +
                                         std::to_string(monoFrom) + " to " + std::to_string(monoTo);
                ASSERT_EQ(job.start(page.bytesPerPlane(), page.rasters), RcgCode::Ok) << what;
                ASSERT_EQ(job.print(page, 0), RcgCode::Ok) << what;
                ExpectPrinted(job.decode(), page, 0, 0, what);
            }
        }
    }
}
