// The planes of the whole-job tests of the print-data plug-ins (eight planes, or ten for the
// ten-ink ones): the output lines an engine handed on in one run, checked against the planes the
// job decoder read from the job, and the small chart the golden jobs print.
#pragma once

#include "jobdecode/JobDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <vector>

namespace hl::test {

// The raster commands' colour codes of the eight planes (C, M, Y, K, light cyan, light magenta,
// light black, light-light black): the inks of the eight-ink printers.
inline constexpr int32_t kEightInkColours[8] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30};

// The dots of a decoded job by colour code.
inline std::map<int32_t, int64_t> DotsByColour(const jobdecode::DecodedJob& d) {
    std::map<int32_t, int64_t> out;
    for (const auto& [colour, plane] : d.planes) {
        for (const auto& [raster, dots] : plane.rows) {
            out[colour] += std::count_if(dots.begin(), dots.end(), [](uint8_t v) { return v; });
        }
    }
    return out;
}

// At 2880 dpi across the page unit is 1/5760 inch, so each dot of a job stands on every other
// place of that grid: keeps the dots of the even places of every plane's rows (halving them) and
// answers how many dots stood on the places between, which must stay blank.
inline int64_t KeepEveryOtherPlace(jobdecode::DecodedJob& d) {
    int64_t between = 0;
    for (auto& [colour, plane] : d.planes) {
        for (auto& [raster, dots] : plane.rows) {
            std::vector<uint8_t> own((dots.size() + 1) / 2);
            for (size_t k = 0; k < dots.size(); ++k) {
                if (k % 2 == 0) {
                    own[k / 2] = dots[k];
                } else if (dots[k] != 0) {
                    ++between;
                }
            }
            dots = std::move(own);
        }
    }
    return between;
}

// A job with the nozzle-check pattern appended once after its raster, decoded whole as a printer
// with the inks `inks` reads it: no command refused, no dot off the page, and below the chart
// each ink's four rows of 48-dot dashes, none of them over another dot. Answers the job with
// the pattern cut out, for the checks of the chart's dots (empty after a failure).
inline std::vector<uint8_t> ExpectPatternPrintsOnThePage(std::vector<uint8_t> job,
                                                         std::span<const uint8_t> pattern,
                                                         std::span<const int32_t> inks) {
    const auto at = std::search(job.begin(), job.end(), pattern.begin(), pattern.end());
    if (pattern.empty() || at == job.end() ||
        std::search(at + 1, job.end(), pattern.begin(), pattern.end()) != job.end()) {
        ADD_FAILURE() << "the job does not hold the nozzle-check pattern once";
        return {};
    }
    jobdecode::DecodeOptions o;
    o.inks.assign(inks.begin(), inks.end());
    const jobdecode::DecodedJob whole = jobdecode::DecodeJob(job, o);
    for (const auto& e : whole.errors) {
        ADD_FAILURE() << "the whole job at " << e.offset << ": " << e.message;
    }
    job.erase(at, at + std::ptrdiff_t(pattern.size()));
    const jobdecode::DecodedJob chart = jobdecode::DecodeJob(job, o);
    const std::map<int32_t, int64_t> withPattern = DotsByColour(whole);
    std::map<int32_t, int64_t> chartDots = DotsByColour(chart);
    for (const int32_t ink : inks) {
        EXPECT_EQ(withPattern.contains(ink) ? withPattern.at(ink) - chartDots[ink] : 0, 4 * 48)
            << "pattern dots of colour " << ink;
    }
    EXPECT_EQ(whole.overlapping_dots, chart.overlapping_dots);
    return whole.ok() ? job : std::vector<uint8_t>{};
}

// The offset in the job of its last raster line (the last "ESC i" command); 0 without one.
inline size_t LastRasterLineOffset(const jobdecode::DecodedJob& d) {
    size_t last = 0;
    for (const auto& c : d.commands) {
        if (c.name == "ESC i") {
            last = c.offset;
        }
    }
    return last;
}

// What the halftone engine handed on in one run: every output line, `planeCount` planes each.
struct PlaneCapture {
    std::vector<std::vector<uint8_t>> lines;
    uint32_t planeBytes = 0;
    uint32_t planeCount = 8;

    // Appends the first `lines` (at most two) non-null output lines of one engine call.
    void Add(const uint8_t* const* dst, uint32_t lineCount, uint32_t bytes) {
        planeBytes = bytes;
        for (uint32_t k = 0; k < lineCount && k < 2; ++k) {
            if (dst[k] != nullptr) {
                this->lines.emplace_back(dst[k], dst[k] + size_t(bytes) * planeCount);
            }
        }
    }
};

// The dots of each decoded plane (its raster commands' colour code in `colour`) against the
// captured lines, placed `top` rasters below the page format's top margin and `left` dots from
// the left; rows without dots and zeros at a row's end do not count. No dot is printed twice.
inline void ExpectPlanesOnThePage(const jobdecode::DecodedJob& d, const PlaneCapture& c,
                                  int32_t bits, int32_t left, std::span<const int32_t> colour,
                                  int32_t top = 0) {
    const int32_t perByte = 8 / bits;
    const uint32_t mask = (1u << bits) - 1;
    for (int32_t p = 0; p < int32_t(colour.size()); ++p) {
        std::map<int32_t, std::vector<uint8_t>> want;
        for (size_t l = 0; l < c.lines.size(); ++l) {
            const uint8_t* line = c.lines[l].data() + size_t(p) * c.planeBytes;
            std::vector<uint8_t> dots(size_t(left) + size_t(c.planeBytes) * size_t(perByte), 0);
            for (size_t k = 0; k < size_t(c.planeBytes) * size_t(perByte); ++k) {
                const int32_t shift = 8 - bits - int32_t(k % size_t(perByte)) * bits;
                dots[size_t(left) + k] = uint8_t((line[k / size_t(perByte)] >> shift) & mask);
            }
            want[d.page.top_margin + top + int32_t(l)] = std::move(dots);
        }
        auto trimmed = [](const std::map<int32_t, std::vector<uint8_t>>& rows) {
            std::map<int32_t, std::vector<uint8_t>> out;
            for (const auto& [r, dots] : rows) {
                auto end = std::find_if(dots.rbegin(), dots.rend(), [](uint8_t v) { return v; });
                if (end != dots.rend()) {
                    out[r].assign(dots.begin(), end.base());
                }
            }
            return out;
        };
        const auto it = d.planes.find(colour[p]);
        const auto got = it == d.planes.end() ? decltype(want){} : trimmed(it->second.rows);
        EXPECT_EQ(trimmed(want), got) << "plane " << p;
    }
    EXPECT_EQ(d.overlapping_dots, 0);
}

// The captured planes with at least one dot.
inline int32_t InkedPlanes(const PlaneCapture& c) {
    int32_t n = 0;
    for (size_t p = 0; p < c.planeCount; ++p) {
        bool inked = false;
        for (const auto& line : c.lines) {
            const auto* plane = line.data() + p * c.planeBytes;
            inked = inked || std::any_of(plane, plane + c.planeBytes, [](uint8_t b) { return b; });
        }
        n += inked ? 1 : 0;
    }
    return n;
}

// The set bits of one captured plane: a two-bit dot counts once per set bit, enough for a
// comparison of two runs.
inline int64_t DotsOfPlane(const PlaneCapture& c, size_t plane) {
    int64_t n = 0;
    for (const auto& line : c.lines) {
        const auto* p = line.data() + plane * c.planeBytes;
        for (uint32_t i = 0; i < c.planeBytes; ++i) {
            for (uint8_t b = p[i]; b != 0; b &= uint8_t(b - 1)) {
                ++n;
            }
        }
    }
    return n;
}

// The golden jobs' chart of `width` x `length` eight-channel pixels: in each of the first eight
// rows one channel alone as a ramp, below them a ramp of all channels together.
inline std::vector<uint8_t> PatchesAndRamp(uint32_t width, uint32_t length) {
    std::vector<uint8_t> pixels(size_t(width) * length * 8);
    for (uint32_t y = 0; y < length; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* px = &pixels[(size_t(y) * width + x) * 8];
            if (y < 8) {
                px[y] = uint8_t(40 + x * 9);
            } else {
                std::memset(px, uint8_t(x * 10), 8);
            }
        }
    }
    return pixels;
}

} // namespace hl::test
