// Test support of the band microweave generator: a recorder of everything the generator
// writes, a page of deterministic lines, and a decoder that reads the command stream back
// (feeds, positions, raster rows with their run-length coding) and rebuilds the dot planes.
#pragma once

#include "bandweave/BandWeave.h"
#include "foundation/ByteOrder.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hl::bw::test {

// Every call of the output function, in order.
struct Recorder {
    std::vector<std::vector<uint8_t>> calls;
    bool failAfter = false;
    size_t failAt = 0;

    BwOutput fn() {
        return [this](const uint8_t* b, size_t n) {
            if (failAfter && calls.size() >= failAt) {
                return false;
            }
            calls.emplace_back(b, b + n);
            return true;
        };
    }
    std::vector<uint8_t> all(size_t from = 0) const {
        std::vector<uint8_t> out;
        for (size_t i = from; i < calls.size(); ++i) {
            out.insert(out.end(), calls[i].begin(), calls[i].end());
        }
        return out;
    }
};

// The dot value of line `line` (from 1), plane `plane`, dot `dot` of a page of `dots` dots.
inline uint32_t PageDot(int32_t line, int32_t plane, int32_t dot, int32_t bits) {
    uint32_t h = uint32_t(line) * 2654435761u ^ uint32_t(plane) * 40503u ^ uint32_t(dot) * 97u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h & ((1u << bits) - 1);
}

// Fills a line buffer (planes of `lineSize` bytes) with PageDot values.
inline void FillLine(uint8_t* buffer, int32_t line, int32_t planes, int32_t dots, int32_t bits,
                     int32_t lineSize) {
    for (int32_t p = 0; p < planes; ++p) {
        uint8_t* row = buffer + size_t(p) * size_t(lineSize);
        std::fill(row, row + lineSize, 0);
        for (int32_t d = 0; d < dots; ++d) {
            const uint32_t v = PageDot(line, p, d, bits);
            const int32_t bit = d * bits;
            row[bit / 8] |= uint8_t(v << (8 - bits - bit % 8));
        }
    }
}

// Decodes the generator's run-length form: false on a malformed stream.
inline bool DecodeRun(const uint8_t* src, size_t size, size_t& used, size_t want,
                      std::vector<uint8_t>& out) {
    size_t i = 0;
    while (out.size() < want) {
        if (i >= size) {
            return false;
        }
        const int32_t c = int8_t(src[i++]);
        if (c >= 0) {
            if (i + size_t(c) + 1 > size) {
                return false;
            }
            out.insert(out.end(), src + i, src + i + c + 1);
            i += size_t(c) + 1;
        } else {
            if (i >= size) {
                return false;
            }
            out.insert(out.end(), size_t(1 - c), src[i++]);
        }
    }
    used = i;
    return out.size() == want;
}

// What the stream printed.
struct DecodedPage {
    // Key: (y in lines at vres, colour code); value: dot column -> value.
    std::map<std::pair<int32_t, int32_t>, std::map<int32_t, uint32_t>> dots;
    int32_t doubleHits = 0; // a dot with ink printed twice
    int32_t passes = 0;     // raster commands
    std::string error;
};

// Reads the stream of a page at `hres` x `vres`.
inline DecodedPage DecodeStream(const std::vector<uint8_t>& s, int32_t hres, int32_t vres) {
    DecodedPage page;
    int64_t y = 0;
    int64_t x = 0;
    int32_t rowPitch = 1;
    int32_t dotPitch = 1;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == 0x0C || s[i] == 0x0D) {
            ++i;
            continue;
        }
        if (s[i] != 0x1B || i + 1 >= s.size()) {
            page.error = "stray byte at " + std::to_string(i);
            return page;
        }
        const uint8_t c = s[i + 1];
        if (c == 0x28) {
            if (i + 5 > s.size()) {
                page.error = "short command";
                return page;
            }
            const uint8_t k = s[i + 2];
            const size_t len = LoadLE16(s.data() + i + 3);
            const uint8_t* p = s.data() + i + 5;
            if (i + 5 + len > s.size()) {
                page.error = "short parameters";
                return page;
            }
            if (k == 0x76) {
                y += LoadLEI32(p);
            } else if (k == 0x24) {
                x = LoadLEI32(p);
            } else if (k == 0x2F) {
                x += LoadLEI32(p);
            } else if (k == 0x44) {
                rowPitch = vres / (2880 / p[2]);
                dotPitch = hres / (2880 / p[3]);
            }
            i += 5 + len;
            continue;
        }
        if (c == 0x55) {
            i += 3;
            continue;
        }
        if (c == 0x06 || c == 0x40) {
            i += 2;
            continue;
        }
        if (c != 0x69 || i + 9 > s.size()) {
            page.error = "unknown command at " + std::to_string(i);
            return page;
        }
        const int32_t colour = s[i + 2];
        const bool coded = s[i + 3] == 1;
        const int32_t bits = s[i + 4];
        const size_t n = LoadLE16(s.data() + i + 5);
        const size_t m = LoadLE16(s.data() + i + 7);
        i += 9;
        std::vector<uint8_t> data;
        if (coded) {
            size_t used = 0;
            if (!DecodeRun(s.data() + i, s.size() - i, used, n * m, data)) {
                page.error = "bad run-length data";
                return page;
            }
            i += used;
        } else {
            if (i + n * m > s.size()) {
                page.error = "short raster";
                return page;
            }
            data.assign(s.begin() + long(i), s.begin() + long(i + n * m));
            i += n * m;
        }
        ++page.passes;
        for (size_t row = 0; row < m; ++row) {
            const int32_t line = int32_t(y) + int32_t(row) * rowPitch;
            for (size_t k = 0; k < n * 8 / size_t(bits); ++k) {
                const size_t bit = k * size_t(bits);
                const uint32_t v =
                    (data[row * n + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (v == 0) {
                    continue;
                }
                auto& dots = page.dots[{line, colour}];
                const int32_t column = int32_t(x) + int32_t(k) * dotPitch;
                if (dots.count(column) != 0) {
                    ++page.doubleHits;
                }
                dots[column] |= v;
            }
        }
        // The head stands after the data, as the printer's does.
        x += int64_t(n * 8 / size_t(bits)) * dotPitch;
    }
    return page;
}

// One raster band of the uncoded writer as recorded: the line at whose arrival it went out, its
// row bytes and its rows.
struct Band {
    int32_t atLine = 0;
    int32_t rowBytes = 0;
    std::vector<std::vector<uint8_t>> rows;
};

// Appends the bands among the calls from `seen` on to `bands` and moves `seen` past them. The
// uncoded writer sends a raster header as one call and each of its rows as one call after it.
inline void CollectBands(const Recorder& rec, size_t& seen, int32_t atLine,
                         std::vector<Band>& bands) {
    while (seen < rec.calls.size()) {
        const std::vector<uint8_t>& c = rec.calls[seen++];
        if (c.size() == 9 && c[0] == 0x1B && c[1] == 0x69) {
            Band b;
            b.atLine = atLine;
            b.rowBytes = c[5] | (c[6] << 8);
            const size_t rows = size_t(c[7] | (c[8] << 8));
            for (size_t k = 0; k < rows && seen < rec.calls.size(); ++k) {
                b.rows.push_back(rec.calls[seen++]);
            }
            bands.push_back(std::move(b));
        }
    }
}

} // namespace hl::bw::test
