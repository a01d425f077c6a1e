// The universal microweave output class: its mapping of the tool's settings, a page written
// through it and decoded back, the left margin, the top blank lines, and the end of the page on
// a full disk.
#include "microweave/CUMWCL.h"

#include "foundation/SafeFiles.h"
#include "jobdecode/JobDecoder.h"
#include "jobdecode/MwSampleJob.h"
#include "microweave/MwLayout.h"
#include "microweave/MwValues.h"
#include "mwgen/MwAuthoredSet.h"
#include "reswriter/MicroweaveWriter.h"
#include "support/FailingAllocation.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>

namespace hl::mw {
namespace {

namespace L = hl::mw::layout;

// Row `mode` of a single-phase print-mode table laid out in six phases: its header and
// microweave, and its footer running on to the end of the page (in this layout the header and
// the microweave print only the rasters the engine was told of, the footer also the rest). The
// first header has no passes, but its feeds place the header where the single-phase one starts;
// no extended or second microweave.
std::vector<hl::res::MwRow> SixPhaseOf(const std::vector<uint8_t>& table, int32_t mode) {
    const MwValues v(table);
    const size_t row = 1 + size_t(v.at(0)) * size_t(mode);
    hl::res::MwSixPhaseRow weave;
    weave.nzl_main = v.at(row + L::kModeMain);
    weave.nzl_pol = v.at(row + L::kModePol);
    weave.mask = v.at(row + L::kModeMicroweaveMask);
    hl::res::MwSixPhaseRow first = weave, header = weave, microweave = weave, footer = weave;
    first.feed = kFeedNozzleMain; // the first header cannot take the microweave's feed
    header.feed = kFeedMicroweave;
    header.passes = L::kSixPassesToDerive;
    microweave.feed = kFeedMicroweave;
    microweave.passes = L::kSixPassesToPageEnd;
    microweave.end_rule = v.at(row + L::kModeMicroweaveEndRule);
    footer.feed = v.at(row + L::kModeFooterFeed);
    footer.passes = L::kSixPassesToPageEnd;
    footer.end_rule = v.at(row + L::kModeFooterEndRule);
    std::vector<hl::res::MwRow> rows;
    for (const auto& r :
         {first, header, microweave, footer, hl::res::MwSixPhaseRow{}, hl::res::MwSixPhaseRow{}}) {
        rows.push_back(hl::res::MwSixPhaseRowValues(r));
    }
    return rows;
}

TEST(CUMWCLMapping, MediaFlagWordsAndBlankLines) {
    const std::pair<int32_t, int32_t> media[] = {{107, 16}, {144, 16}, {145, 16}, {153, 16},
                                                 {115, 0},  {142, 17}, {158, 17}, {150, 54},
                                                 {108, -1}, {0, -1}};
    for (auto [code, paper] : media) {
        EXPECT_EQ(MwPaperTypeOf(code), paper) << code;
    }
    EXPECT_EQ(MwFlagWordOf(3, 0x1), 0x2090u);
    EXPECT_EQ(MwFlagWordOf(1, 0x5), 0x491u);
    EXPECT_EQ(MwFlagWordOf(1, 0x0), 0x90u);
    CUMWCLParams p;
    p.p_path = 1;
    p.extension_param = 0x5;
    p.v_res = 1440;
    EXPECT_EQ(MwTopBlankLines(p), 182);
    p.p_path = 3;
    EXPECT_EQ(MwTopBlankLines(p), 0);
    // The output type's plane count is not itself a colour definition.
    EXPECT_EQ(MwColorDefOfPlanes(HtOutputPlanes(1)), 1);
    EXPECT_EQ(MwColorDefOfPlanes(HtOutputPlanes(3)), 3);
    EXPECT_EQ(MwColorDefOfPlanes(HtOutputPlanes(2)), 2);
    EXPECT_EQ(MwColorDefOfPlanes(5), -1);
    EXPECT_EQ(MwLeftMarginDots(5, 720), 141u);
}

class Output : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& f : hl::res::AuthoredMicroweaveSet()) {
            writeResource(f.number, f.bytes);
        }
        m_params.out = (m_dir / "job.prn").string();
        m_params.media_type = 107;
        m_params.output_type = 1;
    }
    std::string resources() const { return (m_dir / "MW").string(); }
    std::filesystem::path resourcePath(int32_t number) const {
        return m_dir / "MW" / hl::res::MwResourcePath(number);
    }
    void writeResource(int32_t number, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(resourcePath(number).parent_path());
        hl::test::WriteFileBytes(resourcePath(number), bytes);
    }

    // The six-phase layout of the authored 2-bit weaves of 1440 x 720 and 2880 x 1440 (modes 1
    // and 2 of the set, resources/README.md), with the top offset of the single-phase layout.
    void addSixPhaseWeaves() {
        const auto table = hl::test::ReadFileBytes(resourcePath(L::kModeTable));
        writeResource(L::kSixPhaseTable, hl::res::WriteMwSixPhase({{1, SixPhaseOf(table, 1)},
                                                                   {2, SixPhaseOf(table, 2)}}));
        auto driver = hl::test::ReadFileBytes(resourcePath(L::kDriverDependent));
        // Entry k is value 1 + k.
        std::copy_n(driver.begin() + 2 * (1 + L::kDrvTopOffset), 2,
                    driver.begin() + 2 * (1 + L::kDrvTopOffsetSixPhase));
        writeResource(L::kDriverDependent, driver);
    }

    // Writes the page through the class (its helpers from `pool`); the result of Flush.
    int32_t writePage(const hl::jobdecode::SamplePage& page,
                      WorkerPool& pool = ModuleWorkerPool()) {
        m_params.h_res = page.h_res;
        m_params.v_res = page.v_res;
        m_params.plane_stride = page.plane_stride;
        m_params.page_lines = page.lines;
        int32_t result = 0;
        CUMWCL out(m_params, resources(), result, pool);
        EXPECT_EQ(result, 1);
        if (result != 1) {
            return 0;
        }
        // Where the engine puts the page's raster 0: appended_a rasters below the head's start
        // when it has them (the continuous-paper weaves), else its top offset.
        const INIT_REC& ini = out.engine()->init;
        m_top = ini.appended_a > 0 ? ini.appended_a : ini.top_offset;
        m_page_rasters = out.engine()->init.page_rasters;
        for (int32_t l = 0; l < page.lines; ++l) {
            uint8_t** slot = out.GetBuffer();
            for (int32_t p = 0; p < page.planes; ++p) {
                std::copy_n(page.line(l, p), page.plane_stride,
                            slot[0] + size_t(p) * size_t(page.plane_stride));
            }
            if (out.Out(slot) == nullptr) {
                return 0;
            }
        }
        return out.Flush();
    }

    // Checks every line of the page against the decoded job, `shift` dots to the right and
    // `top` rasters down, below `top` blank rasters. The job has no page format: the head starts
    // at the paper's top edge, and the engine's top offset is where it puts raster 0.
    void expectDecodedPage(const hl::jobdecode::SamplePage& page, int32_t shift, int32_t top = 0) {
        const auto bytes = hl::test::ReadFileBytes(m_params.out);
        hl::jobdecode::DecodeOptions o;
        o.h_res = page.h_res;
        o.v_res = page.v_res;
        const auto job = hl::jobdecode::DecodeJob(bytes, o);
        ASSERT_TRUE(job.ok()) << job.errors[0].offset << ": " << job.errors[0].message;
        EXPECT_EQ(job.overlapping_dots, 0);
        static constexpr int32_t kCode[] = {2, 1, 4, 0}; // C, M, Y, K
        const size_t rowBytes = size_t(page.plane_stride) + size_t(shift + 3) / 4 + 1;
        for (int32_t p = 0; p < page.planes; ++p) {
            auto it = job.planes.find(kCode[p]);
            ASSERT_NE(it, job.planes.end());
            for (int32_t r = 0; r < top; ++r) {
                ASSERT_EQ(hl::jobdecode::PackedRow(it->second, m_top + r, 2, rowBytes),
                          std::vector<uint8_t>(rowBytes, 0))
                    << "plane " << p << " raster " << r;
            }
            for (int32_t l = 0; l < page.lines; ++l) {
                const auto row =
                    hl::jobdecode::PackedRow(it->second, m_top + top + l, 2, rowBytes);
                // The expected row: the line shifted right by `shift` dots of 2 bits.
                std::vector<uint8_t> want(row.size(), 0);
                for (int32_t d = 0; d < page.plane_stride * 4; ++d) {
                    const uint8_t v = (page.line(l, p)[d / 4] >> (6 - 2 * (d % 4))) & 3;
                    const int32_t to = d + shift;
                    want[size_t(to / 4)] |= uint8_t(v << (6 - 2 * (to % 4)));
                }
                ASSERT_EQ(row, want) << "plane " << p << " line " << l;
            }
            EXPECT_LE(it->second.rows.rbegin()->first, m_top + top + page.lines - 1);
        }
    }

    hl::test::ScratchDir m_dir;
    CUMWCLParams m_params;
    int32_t m_top = 0;
    int32_t m_page_rasters = 0;
};

// Also with helpers, which prepare the colour bands of each pass on threads of the pool the class
// is given (the page's four colours: the two helpers and the caller).
TEST_F(Output, APageWrittenThroughTheClassDecodesBackBitForBit) {
    for (const int32_t helpers : {0, 2}) {
        for (auto [h, v] : {std::pair{720, 720}, std::pair{1440, 720}}) {
            SCOPED_TRACE(testing::Message() << h << " dpi, " << helpers << " helpers");
            std::filesystem::remove(m_params.out);
            m_params.helper_threads = helpers;
            WorkerPool pool(8);
            const auto page = hl::jobdecode::MakeSamplePage(h, v, 36, 400, 11);
            ASSERT_EQ(writePage(page, pool), 1);
            expectDecodedPage(page, 0);
            EXPECT_EQ(pool.started(), helpers);
        }
    }
}

// The margin lands at the same distance from the paper's edge whatever the resolutions, also
// when the vertical resolution differs from the horizontal one and the engine realises part of
// it by head position and part by data shift: 3 mm is 170 dots at 1440 dpi, 5 mm 141 dots at
// 720 dpi, 283 at 1440 and 566 at 2880, 2 mm 113 at 1440 and 226 at 2880 (the margin is
// converted once, to dots of the horizontal resolution: through dots of the vertical one 5 mm
// came to 282 and 564, 2 mm to 112 and 224).
TEST_F(Output, TheLeftMarginIsMillimetresConvertedOnceToDots) {
    struct Case {
        int32_t h, v, millimetres, dots;
    };
    for (const Case c :
         {Case{720, 720, 5, 141}, Case{1440, 720, 5, 283}, Case{1440, 720, 3, 170},
          Case{1440, 1440, 5, 283}, Case{1440, 1440, 3, 170}, Case{2880, 1440, 5, 566},
          Case{1440, 720, 2, 113}, Case{1440, 1440, 2, 113}, Case{2880, 1440, 2, 226},
          Case{2880, 1440, 7, 793}, Case{1440, 720, 11, 623}}) {
        SCOPED_TRACE(testing::Message() << c.h << " x " << c.v << ", " << c.millimetres << " mm");
        std::filesystem::remove(m_params.out);
        m_params.left_margin = c.millimetres;
        const auto page = hl::jobdecode::MakeSamplePage(c.h, c.v, 24, 60, 5);
        ASSERT_EQ(writePage(page), 1);
        expectDecodedPage(page, c.dots);
    }
}

// Extension bit 0 on a sheet (the nozzle check printed below the page) puts v_res x 0.127 blank
// lines above the tool's lines and asks for the six-phase layout; roll paper, and a sheet
// without the bit, get neither. The authored set has no six-phase table (its model offers no
// nozzle check), so the fixture adds one. The pages are longer than the head, so that the
// microweave hands over to the footer before the tool's last line.
TEST_F(Output, TopBlankLinesMoveTheSheetsPageDown) {
    addSixPhaseWeaves();
    struct Case {
        int32_t p_path;
        uint32_t extension;
        int32_t h, v, blank;
    };
    for (const Case c :
         {Case{1, 0x1, 1440, 720, 91}, Case{2, 0x5, 1440, 720, 91}, Case{1, 0x1, 2880, 1440, 182},
          Case{3, 0x1, 1440, 720, 0}, Case{1, 0x4, 2880, 1440, 0}}) {
        SCOPED_TRACE(testing::Message() << "path " << c.p_path << ", extension " << c.extension
                                        << ", " << c.h << " x " << c.v);
        std::filesystem::remove(m_params.out);
        m_params.p_path = c.p_path;
        m_params.extension_param = c.extension;
        const auto page = hl::jobdecode::MakeSamplePage(c.h, c.v, 8, 1600, 13);
        ASSERT_EQ(writePage(page), 1);
        EXPECT_EQ(m_page_rasters, c.blank + page.lines);
        expectDecodedPage(page, 0, c.blank);
    }
}

// A job file held open gets the page at its offset, through a stream of its own: the very bytes
// the job's name would get, the name never opened, the file still open afterwards.
TEST_F(Output, AJobFileHeldOpenGetsThePageAndStaysOpen) {
    const auto page = hl::jobdecode::MakeSamplePage(720, 720, 24, 40, 5);
    ASSERT_EQ(writePage(page), 1);
    const std::vector<uint8_t> byName = hl::test::ReadFileBytes(m_params.out);
    const std::filesystem::path held = m_dir / "held.prn";
    const UniqueFd fd(::open(held.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd.valid());
    const std::vector<uint8_t> head = {'H', 'E', 'A', 'D'};
    ASSERT_FALSE(WriteAll(fd.get(), head));
    m_params.out = (m_dir / "missing" / "job.prn").string();
    m_params.out_file = fd.get();
    ASSERT_EQ(writePage(page), 1);
    ASSERT_FALSE(WriteAll(fd.get(), head));
    std::vector<uint8_t> expected = head;
    expected.insert(expected.end(), byName.begin(), byName.end());
    expected.insert(expected.end(), head.begin(), head.end());
    EXPECT_EQ(hl::test::ReadFileBytes(held), expected);
}

TEST_F(Output, AFullDiskFailsTheEndOfThePage) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    m_params.out = "/dev/full";
    const auto page = hl::jobdecode::MakeSamplePage(720, 720, 24, 40, 5);
    EXPECT_EQ(writePage(page), 0);
}

TEST_F(Output, ConstructionRefusesWhatItCannotServe) {
    auto make = [&](const CUMWCLParams& p, const std::string& res) {
        int32_t result = -1;
        CUMWCL out(p, res, result);
        return result;
    };
    m_params.plane_stride = 16;
    m_params.page_lines = 10;
    EXPECT_EQ(make(m_params, resources()), 1);
    CUMWCLParams p = m_params;
    p.media_type = 108;
    EXPECT_EQ(make(p, resources()), 0);
    EXPECT_EQ(make(m_params, ""), 0);
    EXPECT_EQ(make(m_params, (m_dir / "nothing").string()), 0); // no resources: no engine
    p = m_params;
    p.out = m_dir.path().string(); // a folder cannot be appended to
    EXPECT_EQ(make(p, resources()), 0);
    p = m_params;
    p.output_type = 11;
    EXPECT_EQ(make(p, resources()), 0);
}

// Memory that runs out at any allocation while the class is built (the engine's resources and
// helper threads included) fails the construction cleanly: no thread is left unjoined, no
// resource or job file open (the job stream's buffer goes with the object, and a stream left
// open would be flushed from it at the process's exit).
TEST_F(Output, ConstructionThatRunsOutOfMemoryClosesTheJob) {
    m_params.h_res = 1440;
    m_params.v_res = 720;
    m_params.plane_stride = 64;
    m_params.page_lines = 10;
    m_params.helper_threads = 2;
    auto openFiles = [] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e :
             std::filesystem::directory_iterator("/proc/self/fd")) {
            ++n;
        }
        return n;
    };
    const size_t before = openFiles();
    int32_t thrown = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        bool failed = false;
        try {
            int32_t result = -1;
            hl::test::FailAllocationAfter(n);
            CUMWCL out(m_params, resources(), result);
            failed = hl::test::AllocationFailed();
            hl::test::FailAllocationAfter(0);
            EXPECT_TRUE(failed || result == 1);
        } catch (const std::bad_alloc&) {
            hl::test::FailAllocationAfter(0);
            failed = true;
            ++thrown;
        }
        ASSERT_EQ(openFiles(), before);
        if (!failed) {
            break; // every allocation of the construction has failed once
        }
    }
    EXPECT_GT(thrown, 0);
}

} // namespace
} // namespace hl::mw
