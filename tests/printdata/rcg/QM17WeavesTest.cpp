// The QM17HT bundle's microweave set (mwgen/QM17Weaves.h) through the generator: every print-mode
// key of its directory prints a page, read back as the printer prints it, with every dot once.
#include "rcg/Irac.h"

#include "../JobPlanes.h"
#include "RcgTestHost.h"
#include "RcgTestPage.h"
#include "jobdecode/JobDecoder.h"
#include "mwgen/QM17Weaves.h"

#include <gtest/gtest.h>

#include <string>

using namespace hl::rcg;
using hl::rcg::test::ExpectPrinted;
using hl::rcg::test::kPlanes;
using hl::rcg::test::Page;
using hl::rcg::test::RandomPage;
using hl::rcg::test::TestHost;

namespace {

const int8_t kColourIds[16] = {1, 2, 3, 0, 4, 5, 7, 11};

// Prints `page` with the key's weave on paper kind `paperKind` and decodes the stream at the
// key's resolutions (at 2880 dpi across the unit is 1/5760 inch: every dot stands on every other
// place of that grid, and the places between must stay blank).
hl::jobdecode::DecodedJob PrintAndDecode(const hl::res::QM17WeaveMode& m, const Page& page,
                                         int32_t left, int32_t paperKind, TestHost& host) {
    for (auto& [number, bytes] : hl::res::QM17WeaveResources()) {
        host.resources[number] = bytes;
    }
    IRAC_JOB* job = nullptr;
    IRACS_MODE mode{m.key, paperKind};
    IRACS_IMAGE image{page.bytesPerPlane(), page.rasters, kPlanes};
    IRACS_OPTION option{0, kColourIds, 0};
    IRACS_VALUE value{};
    hl::jobdecode::DecodedJob failed;
    failed.errors.push_back({0, "the job did not start"});
    if (IRAC_StartJob(&job, &mode, &image, &option, &value, host.callbacks()) != RcgCode::Ok ||
        IRAC_StartPage(job, left, hl::res::kRcgPageColours) != RcgCode::Ok) {
        IRAC_EndJob(job);
        return failed;
    }
    const uint32_t stride = static_cast<uint32_t>(page.bytesPerPlane());
    for (int32_t y = 0; y < page.rasters;) {
        const int16_t rows = (y % 3 == 1 || y + 1 == page.rasters) ? 1 : 2;
        const uint8_t* ptrs[2] = {page.rows[y].data(), rows == 2 ? page.rows[y + 1].data() : nullptr};
        IRACS_DRAWDATA d{ptrs, stride, rows, y};
        if (IRAC_DrawData(job, &d) != RcgCode::Ok) {
            IRAC_EndJob(job);
            return failed;
        }
        y += rows;
    }
    const bool ended = IRAC_EndPage(job) == RcgCode::Ok;
    IRAC_EndJob(job);
    if (!ended) {
        return failed;
    }
    const int32_t across = m.hRes == 2880 ? 2 : 1;
    hl::jobdecode::DecodeOptions o;
    o.h_res = m.hRes * across;
    o.v_res = m.vRes;
    hl::jobdecode::DecodedJob d = hl::jobdecode::DecodeJob(host.stream, o);
    if (across == 2 && hl::test::KeepEveryOtherPlace(d) != 0) {
        d.errors.push_back({0, "a dot between the 2880 dpi places"});
    }
    return d;
}

TEST(QM17Weaves, EveryKeyPrintsEveryDotOnce) {
    for (const hl::res::QM17WeaveMode& m : hl::res::QM17WeaveModes()) {
        const hl::res::RcgUnitE unit = hl::res::QM17WeaveUnit(m);
        for (int32_t paperKind : {2, 3}) {
            for (const auto& [rasters, left] : {std::pair{48, 0}, {61, 3}, {97, 13}}) {
                const std::string what = "key " + std::to_string(m.key) + " paper kind " +
                                         std::to_string(paperKind) + " rasters " +
                                         std::to_string(rasters) + " left " + std::to_string(left);
                const Page page = RandomPage(57, rasters, uint32_t(m.key * 100 + rasters));
                TestHost host;
                ExpectPrinted(PrintAndDecode(m, page, left, paperKind, host), page, left, 0, what,
                              unit.weave_modes[0].position_base);
                EXPECT_EQ(host.heldBlocks(), 0u) << what;
            }
        }
    }
}

} // namespace
