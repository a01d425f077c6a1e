#include "common/PairRuns.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <utility>
#include <vector>

namespace hl::pd {
namespace {

using Bytes = std::vector<uint8_t>;

// The runs of `least` or more equal bytes, byte by byte.
std::vector<std::pair<size_t, size_t>> RunsByteByByte(const Bytes& row, size_t least) {
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t a = 0; a < row.size();) {
        size_t b = a;
        while (b + 1 < row.size() && row[b + 1] == row[a]) {
            ++b;
        }
        if (b + 1 - a >= least) {
            runs.emplace_back(a, b);
        }
        a = b + 1;
    }
    return runs;
}

// Rows of every length around one, two and three words (the last word cut anywhere, the rows
// shorter than the 65 bytes the vector compare reads), of runs of 1 to 150 bytes: the walk finds
// the runs the byte walk does (all of two bytes or more, or those of three or more), and every run length and repeat start asked for anywhere in the
// row is the byte walk's.
TEST(PairRuns, FindsTheRunsOfTheByteWalk) {
    std::mt19937 rng(5);
    for (size_t n = 0; n <= 200; ++n) {
        for (int shape = 0; shape < 4; ++shape) {
            Bytes row;
            while (row.size() < n) {
                // Shape 0 mostly pairs, 1 short runs, 2 long runs, 3 one run through the row.
                const size_t most[] = {2, 5, 150, 1000};
                const uint8_t value = uint8_t(rng() % 3);
                row.insert(row.end(), 1 + rng() % most[shape], value);
            }
            row.resize(n);
            SCOPED_TRACE(testing::Message() << n << " bytes, shape " << shape);
            const PairRuns pairs(row.data(), row.size());
            std::vector<std::pair<size_t, size_t>> runs;
            pairs.forEachRun([&](size_t a, size_t b) { runs.emplace_back(a, b); });
            ASSERT_EQ(runs, RunsByteByByte(row, 2));
            runs.clear();
            pairs.forEachRun<3>([&](size_t a, size_t b) { runs.emplace_back(a, b); });
            ASSERT_EQ(runs, RunsByteByByte(row, 3)) << "runs of 3";
            for (size_t from = 0; from < n; ++from) {
                size_t equal = 1;
                while (from + equal < n && row[from + equal] == row[from]) {
                    ++equal;
                }
                for (const size_t limit : {size_t(1), size_t(3), size_t(64), size_t(128), n - from}) {
                    if (limit >= 1 && limit <= n - from) {
                        ASSERT_EQ(pairs.runLength(from, limit), std::min(equal, limit))
                            << "from " << from << ", limit " << limit;
                    }
                }
                for (const size_t k : {size_t(2), size_t(3), size_t(70)}) {
                    const size_t stop = std::min(n, from + 127);
                    size_t want = from;
                    while (want < stop) {
                        size_t same = 1;
                        while (want + same < n && same < k && row[want + same] == row[want]) {
                            ++same;
                        }
                        if (same >= k) {
                            break;
                        }
                        ++want;
                    }
                    ASSERT_EQ(pairs.repeatStart(from, stop, k), std::min(want, stop))
                        << "from " << from << ", k " << k;
                }
            }
        }
    }
}

} // namespace
} // namespace hl::pd
