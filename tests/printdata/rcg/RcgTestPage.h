// The halftoned page of the generator's job tests and the check that a decoded job prints it.
#pragma once

#include "jobdecode/JobDecoder.h"
#include "mwgen/RcgWeaves.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace hl::rcg::test {

inline constexpr int16_t kPlanes = 8;

// The halftoned planes of a page: plane p of raster y, dot x holds a 2-bit value.
struct Page {
    int32_t width = 0; // dots
    int32_t rasters = 0;
    std::vector<std::vector<uint8_t>> rows; // rasters x (planes x bytes per plane)
    int32_t bytesPerPlane() const { return (width + 3) / 4; }
    uint8_t dot(int32_t y, int32_t p, int32_t x) const {
        const uint8_t b = rows[y][p * bytesPerPlane() + x / 4];
        return (b >> (6 - 2 * (x % 4))) & 3;
    }
};

// Random dots on most rasters, blank rasters and blank planes between them.
inline Page RandomPage(int32_t width, int32_t rasters, uint32_t seed) {
    Page page;
    page.width = width;
    page.rasters = rasters;
    std::mt19937 random(seed);
    for (int32_t y = 0; y < rasters; ++y) {
        std::vector<uint8_t> row(static_cast<size_t>(kPlanes * page.bytesPerPlane()), 0);
        if (random() % 5 != 0) {
            for (int32_t p = 0; p < kPlanes; ++p) {
                if (random() % 3 == 0) {
                    continue;
                }
                const int32_t from = random() % width;
                const int32_t to = from + random() % (width - from);
                for (int32_t x = from; x <= to; ++x) {
                    const uint8_t v = random() % 4;
                    row[p * page.bytesPerPlane() + x / 4] |= static_cast<uint8_t>(v << (6 - 2 * (x % 4)));
                }
            }
        }
        page.rows.push_back(std::move(row));
    }
    return page;
}

// The page as the printer prints it: every dot of every plane where the page puts it, from
// the left position on, and nothing else.
// The page's first line is `down` rasters below the top margin (where the head stands at the
// page start).
inline void ExpectPrinted(const hl::jobdecode::DecodedJob& decoded, const Page& page, int32_t left,
                   int32_t topSkip, const std::string& what, int32_t down = 0) {
    ASSERT_TRUE(decoded.ok()) << what << ": " << decoded.errors.front().message << " at "
                              << decoded.errors.front().offset;
    EXPECT_EQ(decoded.overlapping_dots, 0) << what;
    int32_t mismatches = 0;
    for (int32_t p = 0; p < kPlanes; ++p) {
        const int32_t code = hl::res::kRcgPrinterCodes[p];
        auto plane = decoded.planes.find(code);
        for (int32_t y = 0; y < page.rasters - topSkip; ++y) {
            for (int32_t x = 0; x < page.width; ++x) {
                uint8_t got = 0;
                if (plane != decoded.planes.end()) {
                    auto row = plane->second.rows.find(y + down);
                    if (row != plane->second.rows.end() && static_cast<size_t>(left + x) < row->second.size()) {
                        got = row->second[static_cast<size_t>(left + x)];
                    }
                }
                if (got != page.dot(y + topSkip, p, x) && ++mismatches < 5) {
                    ADD_FAILURE() << what << ": plane " << p << " raster " << y << " dot " << x
                                  << " printed " << int(got) << " for " << int(page.dot(y + topSkip, p, x));
                }
            }
        }
        if (plane != decoded.planes.end()) {
            for (const auto& [yd, row] : plane->second.rows) {
                const int32_t y = yd - down;
                for (size_t x = 0; x < row.size(); ++x) {
                    const int32_t px = static_cast<int32_t>(x) - left;
                    if (row[x] != 0 && (y < 0 || y >= page.rasters - topSkip || px < 0 || px >= page.width)) {
                        ADD_FAILURE() << what << ": a dot outside the page at " << y << ", " << x;
                        return;
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << what;
}

} // namespace hl::rcg::test
