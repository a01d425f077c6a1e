#include "halftone-tool/output/CountDot.h"

#include "common/PdError.h"
#include "halftone-tool/input/PatInput.h"
#include "microweave/OutputType.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace hl::genB {
namespace {

std::string Report(const CountDotCL& c) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* s = open_memstream(&text, &size);
    c.PrintFunc(s);
    std::fclose(s);
    std::string out(text, size);
    std::free(text);
    return out;
}

TEST(CountDot, MasksAndBits) {
    struct Case {
        int32_t width, offset;
        uint8_t first, last;
        int32_t bytes;
        uint8_t b0, b1;
        int64_t dots;
    };
    for (const Case c :
         {Case{10, 3, 0x1F, 0xF8, 2, 0xFF, 0xFF, 10}, Case{4, 2, 0x3F, 0xFC, 1, 0x3C, 0x00, 4},
          Case{16, 0, 0xFF, 0xFF, 2, 0xFF, 0x01, 9}, Case{5, 0, 0xFF, 0xF8, 1, 0xFF, 0x00, 5}}) {
        CountDotCL count(0, 2, c.width, c.offset, nullptr);
        EXPECT_EQ(count.FirstMask(), c.first);
        EXPECT_EQ(count.LastMask(), c.last);
        EXPECT_EQ(count.LineBytes(), c.bytes);
        const uint8_t line[2] = {c.b0, c.b1};
        count.Count(line);
        EXPECT_EQ(count.PlaneCount(0), c.dots) << c.width << "/" << c.offset;
        EXPECT_EQ(count.Total(), c.width);
    }
    testing::internal::CaptureStderr();
    CountDotCL odd(0, 2, 8, 9, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CountDotCL paramater aOutBitOffset error 9\n");
}

// Long lines with every dot size, at every bit offset and with widths that end inside a byte:
// the sizes match a count dot by dot, the dots outside the width left out. The longest lines
// hold thousands of dots, and one is all big dots (the most a count can gather at once).
TEST(CountDot, SizesOfLongLinesMatchADotByDotCount) {
    std::vector<uint8_t> mixed(4200);
    uint32_t n = 12345;
    for (uint8_t& b : mixed) {
        n = n * 1103515245u + 12345u;
        b = uint8_t(n >> 16);
    }
    const std::vector<uint8_t> big(mixed.size(), 0xFF);
    const std::vector<uint8_t>* const lines[] = {&mixed, &big};
    for (const std::vector<uint8_t>* line : lines) {
        for (int32_t offset : {0, 1, 2, 3}) {
            for (int32_t width : {5, 37, 130, 300 - offset, 1111, 8101 - offset, 16700 - offset}) {
                SCOPED_TRACE(testing::Message()
                             << width << "/" << offset << (line == &big ? " big" : " mixed"));
                VarCountDotCL var(0, int32_t(line->size()), width, offset, nullptr);
                var.Count(line->data());
                std::array<int64_t, 3> want{};
                for (int32_t d = offset; d < offset + width; ++d) {
                    const int32_t code = ((*line)[size_t(d / 4)] >> (6 - 2 * (d % 4))) & 3;
                    if (code != 0) {
                        ++want[size_t(code - 1)];
                    }
                }
                EXPECT_EQ(var.Sizes(0), want);
            }
        }
    }
}

// Every output type, every bit offset 0 to 7 and widths that end inside a byte and across
// bytes, each counter against a count dot by dot. The dots before the offset and after the
// width are all set (big dots), so a mask that lets one in shows. With 2 bits per dot an offset
// of 4 or more puts the first dot in the second byte.
TEST(CountDot, EveryOutputTypeAndBitOffsetMatchesADotByDotCount) {
    constexpr int32_t kStride = 40;
    for (int32_t type = 0; type < hl::mw::kOutputTypeCount; ++type) {
        const int32_t planes = hl::mw::HtOutputType::PlanesOf(type);
        for (int32_t offset = 0; offset <= 7; ++offset) {
            for (int32_t width : {1, 3, 4, 29, 130}) {
                SCOPED_TRACE(testing::Message()
                             << "type " << type << " offset " << offset << " width " << width);
                std::vector<uint8_t> line(size_t(planes) * kStride);
                uint32_t n = uint32_t(1 + type * 64 + offset * 8 + width);
                for (uint8_t& b : line) {
                    n = n * 1103515245u + 12345u;
                    b = uint8_t(n >> 16);
                }
                // 2-bit dot d of a plane; the dots outside [offset, offset + width) set to 3.
                auto dot2 = [&](int32_t p, int32_t d) {
                    return (line[size_t(p * kStride + d / 4)] >> (6 - 2 * (d % 4))) & 3;
                };
                auto bit = [&](int32_t p, int32_t i) {
                    return (line[size_t(p * kStride + i / 8)] >> (7 - i % 8)) & 1;
                };
                std::vector<uint8_t> padded = line;
                for (int32_t p = 0; p < planes; ++p) {
                    for (int32_t d = 0; d < kStride * 4; ++d) {
                        if (d < offset || d >= offset + width) {
                            padded[size_t(p * kStride + d / 4)] |= uint8_t(3 << (6 - 2 * (d % 4)));
                        }
                    }
                }
                // The 1-bit counters read the same lines with the padding bits set too.
                std::vector<uint8_t> padded1 = line;
                for (int32_t p = 0; p < planes; ++p) {
                    for (int32_t i = 0; i < kStride * 8; ++i) {
                        if (i < offset || i >= offset + width) {
                            padded1[size_t(p * kStride + i / 8)] |= uint8_t(0x80 >> (i % 8));
                        }
                    }
                }

                auto sizes = std::vector<std::array<int64_t, 3>>(size_t(planes));
                auto ones = std::vector<int64_t>(size_t(planes));
                auto phases = std::vector<std::array<int64_t, 4>>(size_t(planes));
                for (int32_t p = 0; p < planes; ++p) {
                    for (int32_t d = offset; d < offset + width; ++d) {
                        if (const int32_t code = dot2(p, d); code != 0) {
                            ++sizes[size_t(p)][size_t(code - 1)];
                        }
                        if (bit(p, d) != 0) {
                            ++ones[size_t(p)];
                            ++phases[size_t(p)][size_t(d % 2)]; // an even line
                        }
                    }
                }

                VarCountDotCL var(type, kStride, width, offset, nullptr);
                VarCCountDotCL weighted(type, kStride, width, offset, nullptr, 0.25, 0.5);
                K2CmyVarCountDotCL k2(type, kStride, width, offset, nullptr, 0.25, 0.5);
                CountDotCL one(type, kStride, width, offset, nullptr);
                CountDot4pCL four(type, kStride, width, offset, nullptr, 0);
                var.Count(padded.data());
                weighted.Count(padded.data());
                one.Count(padded1.data());
                four.Count(padded1.data());
                // K2: colour planes with 2-bit padding, the last (black) plane with 1-bit padding.
                std::vector<uint8_t> mixed = padded;
                std::copy_n(padded1.begin() + (planes - 1) * kStride, kStride,
                            mixed.begin() + (planes - 1) * kStride);
                k2.Count(mixed.data());

                ASSERT_EQ(var.Planes(), planes);
                for (int32_t p = 0; p < planes; ++p) {
                    SCOPED_TRACE(testing::Message() << "plane " << p);
                    const auto& z = sizes[size_t(p)];
                    EXPECT_EQ(var.Sizes(p), z);
                    EXPECT_EQ(weighted.Sizes(p), z);
                    EXPECT_DOUBLE_EQ(weighted.Volume(p),
                                     double(z[2]) + 0.5 * double(z[1]) + 0.25 * double(z[0]));
                    if (p + 1 < planes) {
                        EXPECT_EQ(k2.Sizes(p), z);
                    } else {
                        EXPECT_EQ(k2.PlaneCount(p), ones[size_t(p)]);
                    }
                    EXPECT_EQ(one.PlaneCount(p), ones[size_t(p)]);
                    EXPECT_EQ(four.PlaneCount(p), ones[size_t(p)]);
                    EXPECT_EQ(four.Phase(p, 0), phases[size_t(p)][0]);
                    EXPECT_EQ(four.Phase(p, 1), phases[size_t(p)][1]);
                }
                EXPECT_EQ(var.Total(), width);
                EXPECT_EQ(k2.Total(), width);
            }
        }
    }
}

TEST(CountDot, SizesKindsAndPhases) {
    VarCountDotCL var(0, 1, 4, 0, nullptr);
    const uint8_t e4 = 0xE4; // codes 3, 2, 1, 0
    var.Count(&e4);
    EXPECT_EQ(var.Sizes(0), (std::array<int64_t, 3>{1, 1, 1}));
    EXPECT_EQ(VarCountDotCL::TableEntry(0xFF), 4u << 16);

    B4K7CountDotCL b4(0, 1, 2, 0, nullptr);
    const uint8_t b = 0x4F; // codes 4 and 15
    b4.Count(&b);
    EXPECT_EQ(b4.Kind(0, 0), 1); // S01
    EXPECT_EQ(b4.Kind(0, 5), 1); // B02
    EXPECT_THROW(B4K7CountDotCL(0, 1, 2, 1, nullptr), pd::PdError);

    CountDot4pCL phases(0, 1, 8, 0, nullptr, 0x1A);
    EXPECT_TRUE(phases.Flag());
    EXPECT_EQ(phases.Selection(), 0xA);
    const uint8_t even = 0xC0, odd = 0x01;
    phases.Count(&even);
    phases.Count(&odd);
    EXPECT_EQ(phases.Phase(0, 0), 1);
    EXPECT_EQ(phases.Phase(0, 1), 1);
    EXPECT_EQ(phases.Phase(0, 3), 1);
    EXPECT_FALSE(CountDot4pCL(0, 1, 8, 0, nullptr, 15).Flag());
}

// Lines counted apart in parts, counted last part first and added in another order, add up to
// the counts of a counter that counts them in page order, for every kind: the phase counter's
// parts start on the right parity after lines the counter had counted itself, and it goes on at
// the page's next line. A kind without a part of its own has none.
TEST(CountDot, PartsAddedInAnyOrderCountAsInPageOrder) {
    static constexpr int32_t kStride = 12, kWidth = 20, kLines = 22, kOwn = 3, kPart = 5;
    std::vector<uint8_t> page(size_t(kLines) * 4 * kStride);
    uint32_t seed = 7;
    for (uint8_t& b : page) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    auto line = [&](int32_t i) { return page.data() + size_t(i) * 4 * kStride; };
    using Make = std::unique_ptr<CountDotCL> (*)();
    const std::pair<const char*, Make> kinds[] = {
        {"one bit", [] { return std::make_unique<CountDotCL>(1, kStride, kWidth, 0, nullptr); }},
        {"sizes",
         []() -> std::unique_ptr<CountDotCL> {
             return std::make_unique<VarCountDotCL>(1, kStride, kWidth, 0, nullptr);
         }},
        {"weighted",
         []() -> std::unique_ptr<CountDotCL> {
             return std::make_unique<VarCCountDotCL>(1, kStride, kWidth, 0, nullptr, 0.3, 0.6);
         }},
        {"one-bit black",
         []() -> std::unique_ptr<CountDotCL> {
             return std::make_unique<K2CmyVarCountDotCL>(1, kStride, kWidth, 0, nullptr, 0.3, 0.6);
         }},
        {"four bits",
         []() -> std::unique_ptr<CountDotCL> {
             return std::make_unique<B4K7CountDotCL>(1, kStride, kWidth, 0, nullptr);
         }},
        {"phases",
         []() -> std::unique_ptr<CountDotCL> {
             return std::make_unique<CountDot4pCL>(1, kStride, kWidth, 0, nullptr, 0x1A);
         }},
    };
    for (const auto& [name, make] : kinds) {
        SCOPED_TRACE(name);
        const auto inOrder = make();
        const auto apart = make();
        for (int32_t i = 0; i < kOwn; ++i) {
            inOrder->Count(line(i));
            apart->Count(line(i));
        }
        for (int32_t i = kOwn; i < kLines; ++i) {
            inOrder->Count(line(i));
        }
        std::vector<std::unique_ptr<CountDotCL>> parts;
        for (int32_t first = kOwn; first < kLines; first += kPart) {
            parts.push_back(apart->NewPart());
            ASSERT_NE(parts.back(), nullptr);
        }
        ASSERT_EQ(parts.size(), 4u);
        for (size_t k = parts.size(); k-- > 0;) {
            const int32_t first = kOwn + kPart * int32_t(k);
            parts[k]->StartPart(first - kOwn);
            for (int32_t i = first; i < std::min(first + kPart, kLines); ++i) {
                parts[k]->Count(line(i));
            }
        }
        for (size_t k : {2, 0, 3, 1}) {
            apart->AddPart(*parts[k]);
        }
        EXPECT_EQ(Report(*apart), Report(*inOrder));
        apart->AddPart(*parts[0]); // added parts are empty
        inOrder->Count(line(0));
        apart->Count(line(0));
        EXPECT_EQ(Report(*apart), Report(*inOrder));
    }

    struct OwnKind final : CountDotCL {
        using CountDotCL::CountDotCL;
        void Count(const uint8_t*) override { ++m_total; }
    };
    EXPECT_EQ(OwnKind(1, kStride, kWidth, 0, nullptr).NewPart(), nullptr);
}

// Ratios 0.3 and 0.6 with 10 big, 10 medium and 10 small dots: v = 10 + 6 + 3 = 19.
TEST(CountDot, WeightedVolume) {
    VarCCountDotCL c(0, 3, 12, 0, nullptr, 0.3, 0.6);
    const uint8_t line[3] = {0xFF, 0xAA, 0x55}; // 4 big, 4 medium, 4 small
    c.Count(line);
    c.Count(line);
    const uint8_t rest[3] = {0xFA, 0x50, 0x00}; // 2 big, 2 medium, 2 small
    c.Count(rest);
    EXPECT_DOUBLE_EQ(c.Volume(0), 19.0);
    const std::string report = Report(c);
    EXPECT_NE(report.find("Mid = 0.60  Small = 0.30"), std::string::npos);
    EXPECT_NE(report.find("K :       19,"), std::string::npos) << report;
}

TEST(CountDot, Reports) {
    CountDotCL c(1, 1, 8, 0, nullptr);
    const uint8_t line[4] = {0xFF, 0x0F, 0x00, 0x01};
    c.Count(line);
    EXPECT_EQ(Report(c), "               /255      %\n"
                         "C :         8,255.00,100.00\n"
                         "M :         4,127.50, 50.00\n"
                         "Y :         0,  0.00,  0.00\n"
                         "K :         1, 31.88, 12.50\n"
                         "Total:                   162.50%\n");
    EXPECT_DOUBLE_EQ(c.OnRateTotal(), 13.0 / 8);
    c.Clear();
    EXPECT_EQ(c.Total(), 0);
    EXPECT_EQ(c.PlaneCount(0), 0);
}

TEST(CountDot, Factory) {
    EXPECT_NE(
        dynamic_cast<CountDot4pCL*>(InitCountDot(2, 2, 0, 1, 8, 16, 0, nullptr, 0, 0, 0).get()),
        nullptr);
    EXPECT_NE(dynamic_cast<VarCCountDotCL*>(
                  InitCountDot(1, 2, 1, 1, 8, 16, 0, nullptr, 0.3, 0.6, 0).get()),
              nullptr);
    EXPECT_NE(
        dynamic_cast<B4K7CountDotCL*>(InitCountDot(1, 4, 0, 1, 8, 16, 0, nullptr, 0, 0, 0).get()),
        nullptr);
    auto plain = InitCountDot(1, 2, 0, 1, 8, 16, 0, nullptr, 0, 0, 0);
    EXPECT_NE(dynamic_cast<VarCountDotCL*>(plain.get()), nullptr);
    EXPECT_EQ(dynamic_cast<VarCCountDotCL*>(plain.get()), nullptr);
    EXPECT_EQ(InitCountDot(1, 4, 0, 1, 8, 16, 2, nullptr, 0, 0, 0), nullptr);
}

// Per-cell counts of a 2 x 1 pattern of four planes over 16 x 4 pixels with a boundary of 1:
// each cell counts 7 pixels on the three pattern lines, and the table row is written when the
// cell row ends (its boundary line is not counted).
TEST(PatCountDotTest, CountsPerCellAndWritesTheRow) {
    PatternGrid grid;
    ASSERT_TRUE(grid.LoadText("2 1 4\n1 0\n10 20\n30 40\n50 60\n0 0\nBOUNDARY 0 0 0 0 1\n", 16, 4));
    hl::test::ScratchDir dir;
    const std::string path = (dir / "cells.txt").string();
    PatCountDotCL count(1, 2, 0, path, grid);
    // Planes C, M, Y, K at a stride of 2 bytes.
    const uint8_t line[8] = {0xFF, 0xFF, 0xF0, 0x0F, 0x00, 0x00, 0x80, 0x01};
    std::vector<uint8_t> pixels(16 * 4);
    for (int y = 0; y < 4; ++y) {
        ASSERT_TRUE(grid.GetLine(pixels.data()));
        count.Count(line);
        if (y < 3) {
            EXPECT_EQ(count.Cell(0).PlaneCount(1), 4 * (y + 1));
            EXPECT_EQ(count.Cell(1).PlaneCount(1), 3 * (y + 1));
        }
    }
    EXPECT_EQ(count.Row(), 1);
    EXPECT_EQ(count.Cell(0).Total(), 0); // cleared for the next cell row
    EXPECT_EQ(count.NewPart(), nullptr); // its cells follow the pattern's lines in page order
    ASSERT_TRUE(count.Close());
    const auto bytes = hl::test::ReadFileBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              " x  y:  R  G  B   Cdot   Mdot   Ydot   Kdot: Total  :  C/255  M/255 Y/255 K/255\n"
              " 0  0: 10  30  50 :    21     12      0      3 : 21 : 255.0 145.7   0.0  36.4\n"
              " 1  0: 20  40  60 :    21      9      0      0 : 21 : 255.0 109.3   0.0   0.0\n");

    ::testing::internal::CaptureStderr();
    EXPECT_THROW(PatCountDotCL(1, 2, 0, (dir / "none" / "cells.txt").string(), grid), pd::PdError);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error!! file "), std::string::npos);
}

} // namespace
} // namespace hl::genB
