// Test fixture of the colour change: the job's memory manager, a colour-change record chosen by
// the library's own selector (on a small valid LUT) whose grid is then replaced by a test grid,
// the band's ink buffers and the job's generator.
#pragma once

#include "ColourChangeModel.h"

#include "gen-e/colour/QzvColorChange.h"
#include "gen-e/library/QzvCodes.h"

#include "common/MemoryManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace hl::genE::test {

// A valid LUT of two points per axis and the channels the ink count needs.
struct SmallLut {
    LutInfo info{};
    std::vector<uint8_t> data;
    explicit SmallLut(int32_t inks, int32_t clear_ink = 0) {
        info.kind = kLutKind3d;
        info.channels = inks == 7 ? 8 : inks;
        info.double_gamma[0] = info.double_gamma[1] = 100;
        for (int32_t a = 0; a < 3; ++a) {
            info.grid_count[a] = 2;
            info.grid[a][0] = 0;
            info.grid[a][1] = 255;
        }
        data.assign(size_t(8) * info.channels, 0);
        info.data = data.data();
        info.clear_ink = clear_ink;
    }
};

inline pd::HT_INFO htInfo(int32_t input_kind, int32_t code) {
    pd::HT_INFO ht{};
    ht.word[pd::kHtInputType] = input_kind;
    ht.word[pd::kHtExpansion] = code;
    return ht;
}

// Output colours with `inks` places; code 10 (clear) at place `clear_place` when given.
inline QzvColorInfo colourSet(int32_t inks, int32_t clear_place = -1) {
    QzvColorInfo c{};
    c.count = inks;
    for (int32_t i = 0; i < kMaxOutputColours; ++i) {
        c.codes[i] =
            i < inks ? (i == clear_place ? kColourClear : (i == 0 ? 1 : i + 10)) : kColourNone;
    }
    c.black_place = -1;
    return c;
}

inline ModelGrid hashedGrid(int32_t inks, uint32_t seed = 5) {
    return ModelGrid(inks, [seed](int32_t i, int32_t k) {
        uint32_t h = uint32_t(i) * 2654435761u ^ (uint32_t(k) + seed) * 40503u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        return int32_t(h >> 24);
    });
}

// Flat, ramp and noisy lines of `pixels` pixels of `channels` bytes.
enum class Input { Flat, Ramp, Noisy, Edges };
inline std::vector<uint8_t> inputLine(Input kind, int32_t pixels, int32_t channels, int32_t line) {
    std::vector<uint8_t> v(size_t(pixels) * channels);
    std::mt19937 rng(uint32_t(17 + line));
    for (int32_t i = 0; i < pixels; ++i) {
        for (int32_t c = 0; c < channels; ++c) {
            int32_t value = 0;
            switch (kind) {
            case Input::Flat:
                value = 90 + 30 * c;
                break;
            case Input::Ramp:
                value = (i * 3 + c * 40 + line * 5) % 256;
                break;
            case Input::Noisy:
                value = int32_t(rng() % 256);
                break;
            case Input::Edges: // flat stretches with small noise and some hard steps
                value = ((i / 7) % 3 == 0 ? 40 : 200) + int32_t(rng() % 24) - c * 10;
                break;
            }
            v[size_t(i) * channels + c] = uint8_t(std::clamp(value, 0, 255));
        }
    }
    return v;
}

inline const char* inputName(Input k) {
    switch (k) {
    case Input::Flat:
        return "flat";
    case Input::Ramp:
        return "ramp";
    case Input::Noisy:
        return "noisy";
    case Input::Edges:
        return "edges";
    }
    return "";
}

class ColourChange : public ::testing::Test {
protected:
    void SetUp() override { newJob(); }
    void TearDown() override { EXPECT_EQ(QZVDeleteMemMgr(m_memory), kQzvOk); }
    // A new job: a fresh handle table (a job holds at most 254 blocks), memory manager and
    // generator.
    void newJob() {
        if (m_memory != nullptr) {
            EXPECT_EQ(QZVDeleteMemMgr(m_memory), kQzvOk);
        }
        m_handles.reset();
        m_handles.emplace();
        int32_t error = -1;
        m_memory = QZVCreateMemMgr(&error);
        ASSERT_EQ(error, kQzvOk);
        m_rand = QZVInitRand(m_memory, &error);
        ASSERT_EQ(error, kQzvOk);
    }

    // The record the selector chooses for RGB (or gray) input, on the test grid.
    COLOR_CHANGE_STRUCT* record(int32_t inks, int32_t code, const ModelGrid& grid,
                                int32_t clear_place = -1) {
        SmallLut lut(inks);
        const pd::HT_INFO ht = htInfo(inks == 1 ? 0 : 1, code);
        const QzvColorInfo colours = colourSet(inks, clear_place);
        int32_t error = -1;
        COLOR_CHANGE_STRUCT* cc = QZVInitCmyk(&ht, &lut.info, nullptr, &colours, 0, inks,
                                              colours.codes, m_memory, &error);
        EXPECT_EQ(error, kQzvOk) << inks << " inks, code " << code;
        if (cc != nullptr) {
            grid.install(cc->lut);
        }
        return cc;
    }
    INK_INFO* inkBuffers(int32_t inks, uint32_t width = 600) {
        int32_t error = -1;
        INK_INFO* ink = QZVInitInkInfo(width, inks, m_memory, &error);
        EXPECT_EQ(error, kQzvOk);
        return ink;
    }
    // The start value the next band will draw, without advancing the job's generator.
    uint32_t nextStart() const {
        MPS_RAND_STRUCT copy = *m_rand;
        return QZVGetHtStartRand(&copy);
    }
    int32_t convert(INK_INFO* ink, const COLOR_CHANGE_STRUCT* cc, const std::vector<uint8_t>& l0,
                    const std::vector<uint8_t>& l1, int32_t width, int32_t offset,
                    int32_t line_count, const uint8_t* tag = nullptr) {
        const uint8_t* lines[4] = {l0.data(), l1.data(), tag, tag};
        return QZVChangeCmyk(ink, cc, lines, m_rand, width, offset, line_count);
    }
    // Every word and mark of the pairs the band covers equal the model's.
    static void expectBand(const INK_INFO* ink, const ModelBand& want, const std::string& what) {
        const size_t pairs = want.marks.size();
        for (size_t k = 0; k < want.words.size(); ++k) {
            for (size_t p = 0; p < pairs; ++p) {
                ASSERT_EQ(ink->ink[k * size_t(ink->c1_size) + p], want.words[k][p])
                    << what << ": ink " << k << " pair " << p;
            }
        }
        for (size_t p = 0; p < pairs; ++p) {
            ASSERT_EQ((ink->edge[p / 32] >> (p % 32)) & 1u, uint32_t(want.marks[p]))
                << what << ": mark of pair " << p;
        }
    }

    std::optional<pd::Ht2MemchkCL> m_handles;
    MemManageBlock* m_memory = nullptr;
    MPS_RAND_STRUCT* m_rand = nullptr;
};

} // namespace hl::genE::test
