// A generator job over the test host, for the tests of both resource formats: started on a
// weave's mode, fed a page in bands of one and two rows and read back as the printer prints it.
#pragma once

#include "rcg/Irac.h"

#include "RcgTestHost.h"
#include "RcgTestPage.h"
#include "jobdecode/JobDecoder.h"
#include "mwgen/RcgWeaves.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace hl::rcg::test {

inline const int8_t kColourIds[16] = {1, 2, 3, 0, 4, 5, 7, 11};

class IracTestJob {
public:
    IracTestJob() = default;
    IracTestJob(const IracTestJob&) = delete;
    IracTestJob& operator=(const IracTestJob&) = delete;
    ~IracTestJob() { IRAC_EndJob(job); }

    // IRAC_StartJob on mode {`weave`, `modeWord`} for a page of `pageRasters` of the eight
    // planes, the colour ids above and option `flags`.
    RcgCode startOn(int32_t weave, int32_t modeWord, int32_t bytesPerPlane, int32_t pageRasters,
                    uint32_t flags) {
        mode = {weave, modeWord};
        image = {bytesPerPlane, pageRasters, kPlanes};
        option = {0, kColourIds, flags};
        return IRAC_StartJob(&job, &mode, &image, &option, &value, host.callbacks());
    }
    // The whole page in bands of two rows (one row where `oneRow`(y) holds and at the last
    // raster), then the page end.
    template <typename OneRow>
    RcgCode printIn(const Page& page, int32_t left, OneRow oneRow) {
        if (RcgCode c = IRAC_StartPage(job, left, hl::res::kRcgPageColours); c != RcgCode::Ok) {
            return c;
        }
        const uint32_t stride = static_cast<uint32_t>(page.bytesPerPlane());
        for (int32_t y = 0; y < page.rasters;) {
            const int16_t rows = (oneRow(y) || y + 1 == page.rasters) ? 1 : 2;
            const uint8_t* ptrs[2] = {page.rows[y].data(),
                                      rows == 2 ? page.rows[y + 1].data() : nullptr};
            IRACS_DRAWDATA d{ptrs, stride, rows, y};
            if (RcgCode c = IRAC_DrawData(job, &d); c != RcgCode::Ok) {
                return c;
            }
            y += rows;
        }
        return IRAC_EndPage(job);
    }
    // Ends the job: the blocks the host still holds (0 when the generator freed all).
    size_t endJob() {
        IRAC_EndJob(job);
        job = nullptr;
        return host.heldBlocks();
    }
    // The stream decoded at `hRes` x 720.
    static hl::jobdecode::DecodeOptions OptionsAt(int32_t hRes) {
        hl::jobdecode::DecodeOptions o;
        o.h_res = hRes;
        o.v_res = 720;
        return o;
    }

    TestHost host;
    IRAC_JOB* job = nullptr;
    IRACS_MODE mode{};
    IRACS_IMAGE image{};
    IRACS_OPTION option{};
    IRACS_VALUE value{};
};

// A page for one four-colour pass by hand: 16 x 16 dots, planes of 4 bytes, C at line 0 byte
// 0 (0x40: dot 0, value 1), K at line 1 byte 2 (0x0C: dot 10, value 3) and Y at line 3 byte 3
// (0x01: dot 15, value 1).
inline Page FourColourPage() {
    Page page;
    page.width = 16;
    page.rasters = 16;
    page.rows.assign(16, std::vector<uint8_t>(kPlanes * 4, 0));
    page.rows[0][0 * 4 + 0] = 0x40;
    page.rows[1][3 * 4 + 2] = 0x0C;
    page.rows[3][2 * 4 + 3] = 0x01;
    return page;
}

// The dot value at dot `x` of raster `y` of the plane of printer colour `code`: -1 where the
// plane has no such raster, 0 past the raster's end.
inline int DotAt(const hl::jobdecode::DecodedJob& decoded, int32_t code, int32_t y, size_t x) {
    const auto plane = decoded.planes.find(code);
    if (plane == decoded.planes.end() || plane->second.rows.count(y) == 0) {
        return -1;
    }
    const auto& row = plane->second.rows.at(y);
    return x < row.size() ? row[x] : 0;
}

// The dots of FourColourPage as the pass prints them: C on row 0x02, K's odd nozzle with C's
// and M's odd rows (0x22, 0x21, one line below the even rows) and with Y's row at line 0, Y's
// dot with line 2.
inline void ExpectFourColourDots(const hl::jobdecode::DecodedJob& decoded) {
    EXPECT_EQ(DotAt(decoded, 0x02, 0, 0), 1);
    EXPECT_EQ(DotAt(decoded, 0x22, 1, 10), 3);
    EXPECT_EQ(DotAt(decoded, 0x21, 1, 10), 3);
    EXPECT_EQ(DotAt(decoded, 0x04, 0, 10), 3) << "line 1's black rides with line 0";
    EXPECT_EQ(DotAt(decoded, 0x04, 2, 15), 1) << "line 3's yellow rides with line 2";
}

// The blank stretches {first raster, rasters} the head-top searches are tried over: at the
// page's top, within and across a feed, and further down.
inline constexpr std::array<std::pair<int32_t, int32_t>, 9> kBlankStretches{
    {{0, 12}, {5, 5}, {5, 12}, {20, 5}, {21, 12}, {40, 17}, {47, 30}, {60, 30}, {77, 9}}};

// A page of 28 x 140 dots of 0x41 in every byte but the blank rasters of a stretch.
inline Page PageWithBlankStretch(int32_t from, int32_t length) {
    Page page = RandomPage(28, 140, uint32_t(3 + from));
    for (auto& row : page.rows) {
        std::fill(row.begin(), row.end(), 0x41);
    }
    for (int32_t y = from; y < from + length; ++y) {
        std::fill(page.rows[y].begin(), page.rows[y].end(), 0);
    }
    return page;
}

} // namespace hl::rcg::test
