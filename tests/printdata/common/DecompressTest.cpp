#include "common/Decompress.h"

#include "DecompressReference.h"
#include "common/MemoryManager.h"
#include "common/Status.h"
#include "reswriter/PackWriter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace hl::pd {
namespace {

using detail::CountSortForm;
using res::PackLayout;
using res::PackSymbol;
using Bytes = std::vector<uint8_t>;

class DecompressTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DeCompNew(&work_), kStatusOk);
        ASSERT_NE(work_, nullptr);
    }
    void TearDown() override {
        if (work_ != nullptr) {
            EXPECT_EQ(DeCompDelete(work_), kStatusOk);
        }
    }

    // Expands `packed` and returns the status; the output goes to `out`.
    int32_t expand(const Bytes& packed, Bytes& out) {
        const uint8_t* result = nullptr;
        size_t length = 0;
        const int32_t rc = DeComp(work_, packed.data(), packed.size(), &result, &length);
        if (rc == kStatusOk) {
            out.assign(result, result + length);
        }
        return rc;
    }

    Ht2MemchkCL reset_; // every test starts from an empty allocation table
    DecompCommonInfo* work_ = nullptr;
};

Bytes randomBytes(size_t n, uint32_t seed, int32_t alphabet = 256) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int32_t> dist(0, alphabet - 1);
    Bytes b(n);
    for (uint8_t& v : b) {
        v = static_cast<uint8_t>(dist(rng));
    }
    return b;
}

// A colour LUT resource in the fixed-header form: "MR", format byte at 14, grid counts at
// 72..74, channel count at 75, axis points, then the table in grid-point order.
Bytes fixedFormLut(uint8_t g, uint8_t channels, char format = ' ', char sub = '1') {
    Bytes r(76, 0);
    r[0] = 'M';
    r[1] = 'R';
    r[14] = static_cast<uint8_t>(format);
    r[15] = static_cast<uint8_t>(sub);
    r[72] = r[73] = r[74] = g;
    r[75] = channels;
    for (int32_t axis = 0; axis < 3 * g; ++axis) {
        r.push_back(static_cast<uint8_t>(axis * 255 / (g > 1 ? g - 1 : 1)));
    }
    const size_t points = static_cast<size_t>(g) * g * g;
    for (size_t p = 0; p < points; ++p) {
        for (uint8_t c = 0; c < channels; ++c) {
            r.push_back(static_cast<uint8_t>(p * 7 + c * 61));
        }
    }
    return r;
}

// The tagged form: "55" at 15..16, a tag directory from 16 naming the "clut" block.
Bytes taggedFormLut(uint8_t g, uint8_t channels, uint32_t block_offset = 40) {
    Bytes r(block_offset, 0);
    r[0] = 'M';
    r[1] = 'R';
    r[14] = 'X';
    r[15] = '5';
    r[16] = '5';
    std::memcpy(&r[20], "clut", 4);
    for (int32_t i = 0; i < 4; ++i) {
        r[24 + i] = static_cast<uint8_t>(block_offset >> (8 * i));
    }
    Bytes block = {'c', 'l', 'u', 't', 0, channels, 0, g, g, g};
    for (uint8_t c = 0; c < channels; ++c) {
        block.push_back(0xEE); // per-channel byte before the axes
    }
    for (int32_t axis = 0; axis < 3 * g; ++axis) {
        block.push_back(static_cast<uint8_t>(axis));
    }
    const size_t points = static_cast<size_t>(g) * g * g;
    for (size_t p = 0; p < points; ++p) {
        for (uint8_t c = 0; c < channels; ++c) {
            block.push_back(static_cast<uint8_t>(p * 3 + c * 101));
        }
    }
    r.insert(r.end(), block.begin(), block.end());
    return r;
}

TEST_F(DecompressTest, UnpackedResourcesPassThroughUnchanged) {
    const Bytes plain = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    Bytes wrong7 = res::PackResource(plain);
    wrong7[6] ^= 1;
    Bytes wrong8 = res::PackResource(plain);
    wrong8[7] = 0xBB;
    Bytes short_sig(kPackedSignature, kPackedSignature + 7);
    for (const Bytes& input : {plain, wrong7, wrong8, short_sig}) {
        const uint8_t* result = nullptr;
        size_t length = 0;
        work_->expanded = 1;
        ASSERT_EQ(DeComp(work_, input.data(), input.size(), &result, &length), kStatusOk);
        EXPECT_EQ(result, input.data()); // the very same bytes, not a copy
        EXPECT_EQ(length, input.size());
        EXPECT_EQ(work_->expanded, 0);
    }
}

TEST_F(DecompressTest, RoundTripsPlainData) {
    struct Case {
        const char* name;
        Bytes data;
    };
    Bytes ramp(70000);
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<uint8_t>((i / 3) ^ (i >> 9));
    }
    Bytes text;
    const std::string line = "LUT_ID 0x0104 media=3 ink=CcMmYK; ";
    while (text.size() < 50000) {
        text.insert(text.end(), line.begin(), line.end());
        text.push_back(static_cast<uint8_t>('0' + text.size() % 10));
    }
    const Case cases[] = {
        {"one byte", {42}},
        {"random", randomBytes(40000, 1)},
        {"small alphabet", randomBytes(60000, 2, 4)},
        {"zeros long runs", Bytes(100000, 0)},
        {"structured ramp", ramp},
        {"repetitive text", text},
        {"far repeats",
         [] {
             Bytes b = randomBytes(16000, 3);
             Bytes copy = b;
             b.insert(b.end(), copy.begin(), copy.end()); // distance 16000
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes packed = res::PackResource(c.data);
        Bytes out;
        ASSERT_EQ(expand(packed, out), kStatusOk);
        EXPECT_EQ(out, c.data);
        EXPECT_EQ(work_->expanded, 1);
    }
}

TEST_F(DecompressTest, OutputBufferGrowsAndIsReused) {
    const Bytes small = randomBytes(1000, 4, 16);
    const Bytes large = randomBytes(5000, 5, 16);
    Bytes out;
    ASSERT_EQ(expand(res::PackResource(large), out), kStatusOk);
    EXPECT_EQ(work_->out_capacity, 5000u);
    const int32_t allocs = MemCkAllocCount();
    ASSERT_EQ(expand(res::PackResource(small), out), kStatusOk);
    EXPECT_EQ(out, small);
    EXPECT_EQ(work_->out_capacity, 5000u);
    EXPECT_EQ(MemCkAllocCount(), allocs); // no new block for a smaller resource
}

TEST_F(DecompressTest, InitialCodeGivesLowSymbolsEightBits) {
    // With all counts equal the first 120 symbols have 8-bit codes equal to their value, so
    // the bytes of a text below 120 code themselves.
    const Bytes text = {'H', 'u', 'e', 0, 1, 'A'};
    Bytes packed = {0x9D, 0xBB, 0x92, 0x3D, 0x2F, 0x37, 0x2B, 0xB9};
    packed.insert(packed.end(), {10, 0, 0, 0, 6, 0, 0, 0});
    packed.insert(packed.end(), text.begin(), text.end());
    Bytes out;
    ASSERT_EQ(expand(packed, out), kStatusOk);
    EXPECT_EQ(out, text);
}

TEST_F(DecompressTest, CodesAreRebuiltAfter1096ThenEvery3704Symbols) {
    // 1096 bytes 'A' coded with the initial code, then zero bits. After the rebuild 'A' is the
    // most frequent symbol and gets the all-zero code; without the rebuild at exactly this
    // point the zero bits would decode as byte 0 (or the 0x41 bits as something else).
    Bytes packed = {0x9D, 0xBB, 0x92, 0x3D, 0x2F, 0x37, 0x2B, 0xB9, 0, 0, 0, 0, 0, 0, 0, 0};
    packed.insert(packed.end(), 1096, 'A');
    packed.push_back(0);
    const uint32_t input_length = static_cast<uint32_t>(packed.size() - 12);
    std::memcpy(&packed[8], &input_length, 4);
    for (const uint32_t n : {1096u, 1097u, 1098u}) {
        std::memcpy(&packed[12], &n, 4);
        Bytes out;
        ASSERT_EQ(expand(packed, out), kStatusOk) << n;
        EXPECT_EQ(out, Bytes(n, 'A')) << n;
    }

    // The build count over symbol counts that straddle each rebuild point.
    struct Case {
        uint32_t symbols;
        int32_t builds;
    };
    const Case cases[] = {{1095, 1}, {1096, 2}, {4799, 2}, {4800, 3}, {8503, 3}, {8504, 4}};
    for (const Case& c : cases) {
        std::vector<PackSymbol> symbols(c.symbols, PackSymbol{'x'});
        Bytes out;
        ASSERT_EQ(expand(res::EncodeSymbols(symbols, c.symbols), out), kStatusOk);
        EXPECT_EQ(out, Bytes(c.symbols, 'x'));
        EXPECT_EQ(work_->builds, c.builds) << c.symbols;
    }
}

TEST_F(DecompressTest, CodeBuildOrdersEqualCountsAsTheReferenceSort) {
    // Which symbol of a run of equal counts gets which code follows the insertion passes of the
    // reference sort; the code build must give every symbol the same code for count tables of
    // every shape: mostly ties, many distinct, one dominant symbol, and counts outside the range
    // decoding produces (0, past 8191), which take the insertion passes themselves. Totals stay
    // below the tree's weight limit, as decoding's do. Every form of the sort this processor
    // has gives the same.
    std::vector<CountSortForm> forms = {CountSortForm::Scalar};
    if (detail::WidestCountSortForm() == CountSortForm::Vector512) {
        forms.push_back(CountSortForm::Vector512);
    }
    std::mt19937 rng(99);
    const auto uniform = [&](int32_t top) { return 1 + static_cast<int32_t>(rng() % top); };
    const std::vector<std::function<int32_t(int32_t)>> shapes = {
        [](int32_t) { return 1; },
        [&](int32_t) { return uniform(2); },
        [&](int32_t) { return uniform(12); },
        [&](int32_t) { return uniform(80); },
        [&](int32_t s) { return s == 300 ? 3000 : uniform(3); },
        [&](int32_t) { return rng() % 8 == 0 ? uniform(400) : 1; },
        [](int32_t s) { return 1 + (kDecompSymbols - s) % 7; },
        [](int32_t s) { return 1 + s % 60; },
        [&](int32_t) { return static_cast<int32_t>(rng() % 4); },
        [&](int32_t s) { return s == 5 ? 9000 : uniform(5); },
        // The lightest leaves an odd run of one weight above 1, the rest heavier.
        [&](int32_t s) { return s < 101 ? 3 : 3 + uniform(50); },
        // The largest count the vector passes take (their keys are signed 32-bit lanes).
        [&](int32_t s) { return s == 77 || s == 391 ? 8191 - s % 2 : uniform(4); },
    };
    constexpr int32_t kRebuildSymbols = kDecompRebuildAt - kDecompSymbols;
    auto reference = std::make_unique<reference::State>();
    for (size_t shape = 0; shape < shapes.size(); ++shape) {
        for (int32_t round = 0; round < 20; ++round) {
            for (int32_t s = 0; s < kDecompSymbols; ++s) {
                work_->count[s] = shapes[shape](s);
            }
            if (shape == 0 && round > 0) { // what decoding leaves: 3704 symbols, a few frequent
                for (int32_t k = 0; k < kRebuildSymbols; ++k) {
                    const uint32_t r = rng();
                    ++work_->count[r % 4 == 0 ? r % 256 : kDecompFirstMatch + 81 + r % 54];
                }
            }
            std::memcpy(reference->count, work_->count, sizeof reference->count);
            reference::makeCodes(kDecompSymbols, reference.get());
            int32_t counts[kDecompSymbols];
            std::memcpy(counts, work_->count, sizeof counts);
            for (const CountSortForm form : forms) {
                std::memcpy(work_->count, counts, sizeof counts);
                detail::MakeCodesWith(form, work_);
                SCOPED_TRACE(testing::Message() << "shape " << shape << " round " << round
                                                << " form " << static_cast<int>(form));
                ASSERT_EQ(std::memcmp(work_->order, reference->order, sizeof reference->order), 0);
                ASSERT_EQ(
                    std::memcmp(work_->code_len, reference->code_len, sizeof reference->code_len),
                    0);
                ASSERT_EQ(std::memcmp(work_->lookup, reference->lookup, sizeof reference->lookup),
                          0);
            }
        }
    }
}

TEST_F(DecompressTest, CountsPastTheTreesWeightLimitStillMakeACompleteCode) {
    // Decoding's counts sum to 4096 at most; counts a caller sets beyond the tree's weight
    // limit must still leave every symbol a code of 1 to 12 bits and every table slot in use
    // (a code whose lengths sum to less than one leaves slots of the last build).
    struct Case {
        int32_t symbol, first, second;
    };
    for (const Case c : {Case{300, 40000, 1}, Case{5, 20000, 20000}, Case{7, -5, 30000},
                         Case{100, 32767, 32767}}) {
        std::fill(std::begin(work_->count), std::end(work_->count), 1);
        work_->count[c.symbol] = c.first;
        work_->count[c.symbol + 1] = c.second;
        makecode_r(kDecompSymbols, work_);
        SCOPED_TRACE(testing::Message()
                     << "symbol " << c.symbol << ": " << c.first << ", " << c.second);
        uint32_t slots = 0;
        for (int32_t s = 0; s < kDecompSymbols; ++s) {
            ASSERT_GE(work_->code_len[s], 1) << s;
            ASSERT_LE(work_->code_len[s], kDecompLookupBits) << s;
            slots += 1u << (kDecompLookupBits - work_->code_len[s]);
        }
        EXPECT_EQ(slots, 1u << kDecompLookupBits);
    }
}

TEST_F(DecompressTest, MatchClassesRepeatPreviousDistanceAndLength) {
    // "abcd", match distance 4 length value 2 (copy 4): distance class 3 (4 + 0 extra bits),
    // length class 2 (2 + 0). Then a match of class 0/0 repeats both: another 4 bytes.
    // Then distance class 1 with length class 0 (repeat value 2): 4 copies of the last byte.
    // Then class 0/1: distance 1 again, length value 1: 3 bytes (19 in all).
    const std::vector<PackSymbol> symbols = {
        {'a'},
        {'b'},
        {'c'},
        {'d'},
        {257 + 3 * 9 + 2, 0, 0},
        {257 + 0 * 9 + 0},
        {257 + 1 * 9 + 0},
        {257 + 0 * 9 + 1},
    };
    const std::string expected = "abcdabcdabcddddddd";
    Bytes out;
    ASSERT_EQ(expand(res::EncodeSymbols(symbols, static_cast<uint32_t>(expected.size())), out),
              kStatusOk);
    EXPECT_EQ(std::string(out.begin(), out.end()), expected);
}

TEST_F(DecompressTest, MatchIsClippedToTheExpandedLength) {
    // Match of value 255 (257 bytes) at distance 1, but only 10 bytes are missing.
    const std::vector<PackSymbol> symbols = {{'z'}, {257 + 1 * 9 + 8, 0, 127}};
    Bytes out;
    ASSERT_EQ(expand(res::EncodeSymbols(symbols, 11), out), kStatusOk);
    EXPECT_EQ(out, Bytes(11, 'z'));
}

TEST_F(DecompressTest, PlaneByPlaneColourTablesComeBackInterleaved) {
    struct Case {
        const char* name;
        Bytes lut;
    };
    const Case cases[] = {
        {"fixed header, 3 channels 17^3", fixedFormLut(17, 3)},
        {"fixed header form '2', 4 channels", fixedFormLut(9, 4, '2', '3')},
        {"tagged header, 4 channels", taggedFormLut(9, 4)},
        {"single channel", fixedFormLut(5, 1)},
        {"random table bytes",
         [] {
             Bytes lut = fixedFormLut(13, 4);
             const Bytes noise = randomBytes(13 * 13 * 13 * 4, 9);
             std::copy(noise.begin(), noise.end(), lut.end() - noise.size());
             return lut;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes packed = res::PackResource(c.lut, PackLayout::ColourTablePlanes);
        ASSERT_FALSE(packed.empty());
        EXPECT_EQ(packed[7], 0xBA);
        Bytes out;
        ASSERT_EQ(expand(packed, out), kStatusOk);
        EXPECT_EQ(out, c.lut);
    }

    // The stored order really is plane by plane: pack a 17^3 table as plain data after
    // splitting it into planes by hand, mark it as plane-by-plane, and expect the original.
    const Bytes lut = fixedFormLut(17, 3);
    const size_t start = 76 + 3 * 17;
    Bytes planar = lut;
    for (size_t p = 0; p < 4913; ++p) {
        for (size_t ch = 0; ch < 3; ++ch) {
            planar[start + ch * 4913 + p] = lut[start + p * 3 + ch];
        }
    }
    Bytes packed = res::PackResource(planar);
    packed[7] = 0xBA;
    Bytes out;
    ASSERT_EQ(expand(packed, out), kStatusOk);
    EXPECT_EQ(out, lut);
}

TEST_F(DecompressTest, RefusesCorruptPackedData) {
    const Bytes data = randomBytes(3000, 6, 8);
    const Bytes good = res::PackResource(data);
    const auto with = [&good](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    const auto setLe = [](Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    struct Case {
        const char* name;
        Bytes packed;
    };
    const Case cases[] = {
        {"header cut after signature", Bytes(good.begin(), good.begin() + 8)},
        {"header cut inside lengths", Bytes(good.begin(), good.begin() + 15)},
        {"input length past the data",
         with([&](Bytes& b) { setLe(b, 8, static_cast<uint32_t>(b.size() - 11)); })},
        {"input length 0xFFFFFFFF", with([&](Bytes& b) { setLe(b, 8, 0xFFFFFFFFu); })},
        {"input length below 4", with([&](Bytes& b) { setLe(b, 8, 3); })},
        {"expanded length 0", with([&](Bytes& b) { setLe(b, 12, 0); })},
        {"expanded length beyond int32", with([&](Bytes& b) { setLe(b, 12, 0x80000000u); })},
        {"expanded length larger than the stream codes",
         with([&](Bytes& b) { setLe(b, 12, 3000 + 500); })},
        {"stream truncated",
         [&] {
             Bytes b(good.begin(), good.begin() + good.size() / 2);
             setLe(b, 8, static_cast<uint32_t>(b.size() - 12));
             return b;
         }()},
        {"end symbol", res::EncodeSymbols(std::vector<PackSymbol>{{'a'}, {256}, {'b'}}, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        EXPECT_EQ(expand(c.packed, out), kStatusBadPackedData);
    }
    // The work area stays usable after every refusal.
    Bytes out;
    ASSERT_EQ(expand(good, out), kStatusOk);
    EXPECT_EQ(out, data);
}

TEST_F(DecompressTest, LengthsNoStreamCanCodeAreRefusedBeforeAllocating) {
    // A 40-byte packed resource whose header claims 1 GiB: its 24 coded bytes hold at most
    // 192 symbols of at most 257 bytes each.
    Bytes tiny = res::PackResource(Bytes(24, 'a'));
    tiny.resize(40, 0);
    const uint32_t stream = 40 - 12;
    const uint32_t huge = 1u << 30;
    std::memcpy(&tiny[8], &stream, 4);
    std::memcpy(&tiny[12], &huge, 4);
    const int32_t allocs = MemCkAllocCount();
    Bytes out;
    EXPECT_EQ(expand(tiny, out), kStatusBadPackedData);
    EXPECT_EQ(MemCkAllocCount(), allocs);
    EXPECT_EQ(work_->out_capacity, 0u);

    // The longest expansion a stream of that size can code stays allowed: long runs of the
    // longest match.
    const Bytes run(64 * 1024, 'z');
    const Bytes packed = res::PackResource(run);
    ASSERT_EQ(expand(packed, out), kStatusOk);
    EXPECT_EQ(out, run);
}

TEST_F(DecompressTest, RefusesColourTablesThatCannotBeInterleaved) {
    const auto packPlanes = [](Bytes lut) {
        Bytes p = res::PackResource(lut);
        p[7] = 0xBA;
        return p;
    };
    const auto change = [](Bytes lut, size_t at, uint8_t v) {
        lut[at] = v;
        return lut;
    };
    Bytes tagged_past_end = taggedFormLut(5, 3);
    tagged_past_end[24] = 0xF0; // "clut" offset far past the data
    Bytes no_clut = taggedFormLut(5, 3);
    no_clut[20] = 'x';
    Bytes truncated_table = fixedFormLut(5, 3);
    truncated_table.pop_back();
    struct Case {
        const char* name;
        Bytes lut;
    };
    const Case cases[] = {
        {"not MR", change(fixedFormLut(5, 3), 0, 'X')},
        {"bad fixed-form sub-version", change(fixedFormLut(5, 3), 15, '4')},
        {"bad tagged-form version", change(taggedFormLut(5, 3), 16, '4')},
        {"zero channels", change(fixedFormLut(5, 3), 75, 0)},
        {"zero grid", change(fixedFormLut(5, 3), 73, 0)},
        {"table past the end", truncated_table},
        {"clut offset past the end", tagged_past_end},
        {"no clut tag", no_clut},
        {"too short for a header", Bytes{'M', 'R', 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        EXPECT_EQ(expand(packPlanes(c.lut), out), kStatusBadColourTable);
    }
}

TEST_F(DecompressTest, ArgumentAndMemoryFailures) {
    const Bytes packed = res::PackResource(randomBytes(100, 7));
    const uint8_t* result = nullptr;
    size_t length = 0;
    EXPECT_EQ(DeComp(nullptr, packed.data(), packed.size(), &result, &length),
              kStatusBadPackedData);
    EXPECT_EQ(DeComp(work_, nullptr, 0, &result, &length), kStatusBadPackedData);
    EXPECT_EQ(DeComp(work_, packed.data(), packed.size(), nullptr, &length), kStatusBadPackedData);
    EXPECT_EQ(DeCompNew(nullptr), kStatusAllocFailed);
    EXPECT_EQ(DeCompDelete(nullptr), kStatusFreeFailed);

    // The next allocation (the output buffer) fails, then the next lock.
    ASSERT_EQ(SetUsrErr("alloc", 1), 1); // call 0 was the work area
    EXPECT_EQ(DeComp(work_, packed.data(), packed.size(), &result, &length), kStatusAllocFailed);
    ASSERT_EQ(SetUsrErr("clear", 0), 1);
    ASSERT_EQ(SetUsrErr("lock", 1), 1);
    EXPECT_EQ(DeComp(work_, packed.data(), packed.size(), &result, &length), kStatusLockFailed);
    SetUsrErr("clear", 0);

    DecompCommonInfo* other = nullptr;
    SetUsrErr("alloc", MemCkAllocCount());
    EXPECT_EQ(DeCompNew(&other), kStatusAllocFailed);
    EXPECT_EQ(other, nullptr);
    SetUsrErr("clear", 0);
}

TEST_F(DecompressTest, DeleteReportsTheFirstReleaseError) {
    Bytes out;
    ASSERT_EQ(expand(res::PackResource(randomBytes(100, 8)), out), kStatusOk);
    SetUsrErr("unlock", 0); // the output buffer's unlock fails
    EXPECT_EQ(DeCompDelete(work_), kStatusUnlockFailed);
    SetUsrErr("clear", 0);
    // The work area itself was released all the same.
    const MemCkSlot* own = MemCkSlotAt(0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->state, kMemFreed);
    work_ = nullptr;
    // The output buffer stays locked for its holder; release it here.
    void* buffer = reinterpret_cast<void*>(static_cast<uintptr_t>(MemCkSlotAt(1)->handle));
    EXPECT_EQ(MemUnlock(buffer), kStatusOk);
    EXPECT_EQ(MemFree(buffer), kStatusOk);
}

// The table-driven decoder against the byte-at-a-time reference on valid, corrupted and
// random streams: the same result (bytes written or failure), the same output and the same
// number of code builds.
TEST_F(DecompressTest, MatchesTheReferenceDecoderOnValidAndCorruptStreams) {
    std::mt19937 rng(2024);
    std::vector<Bytes> streams; // from the expanded-length word on
    const auto streamOf = [](const Bytes& packed) {
        return Bytes(packed.begin() + static_cast<std::ptrdiff_t>(kPackedExpandedLengthAt),
                     packed.end());
    };
    for (int32_t i = 0; i < 40; ++i) {
        const size_t n = 1 + rng() % (i < 20 ? 3000 : 40000);
        Bytes data = randomBytes(n, rng(), i % 4 == 0 ? 256 : 2 + static_cast<int32_t>(rng() % 8));
        if (i % 3 == 0) { // long repeats and runs, far and near
            for (size_t k = 300; k < data.size(); ++k) {
                data[k] = data[k - (i % 2 == 0 ? 1 : 299)];
            }
        }
        const Bytes valid = streamOf(res::PackResource(data));
        streams.push_back(valid);
        for (int32_t c = 0; c < 6; ++c) {
            Bytes bad = valid;
            switch (c) {
            case 0: // flipped bits in the coded symbols
            case 1:
                for (int32_t f = 0; f < 1 + c * 4; ++f) {
                    const size_t at = 4 + rng() % (bad.size() > 4 ? bad.size() - 4 : 1);
                    if (at < bad.size()) {
                        bad[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                    }
                }
                break;
            case 2: // cut short
                bad.resize(4 + rng() % (bad.size() - 3));
                break;
            case 3:   // claims more bytes than it codes
            case 4: { // or fewer
                const uint32_t n32 = static_cast<uint32_t>(n);
                const uint32_t claimed = c == 3 ? n32 + 1 + rng() % 1000 : rng() % n32;
                std::memcpy(bad.data(), &claimed, 4);
                break;
            }
            default: // garbage after a valid expanded length
                for (size_t k = 4; k < bad.size(); ++k) {
                    bad[k] = static_cast<uint8_t>(rng());
                }
                break;
            }
            streams.push_back(bad);
        }
    }
    // Symbol sequences no packer makes: matches reaching before the first byte, end symbols,
    // every match class.
    for (int32_t i = 0; i < 30; ++i) {
        std::vector<PackSymbol> symbols;
        uint32_t expanded = 0;
        for (int32_t k = 0; k < 2000; ++k) {
            const uint32_t r = rng() % 100;
            if (r < 60) {
                symbols.push_back({static_cast<int32_t>(rng() % 256)});
                ++expanded;
            } else if (r < 99 || i % 2 == 0) {
                const int32_t d = static_cast<int32_t>(rng() % 15);
                const int32_t l = static_cast<int32_t>(rng() % 9);
                symbols.push_back({kDecompFirstMatch + d * 9 + l, static_cast<uint32_t>(rng()),
                                   static_cast<uint32_t>(rng())});
                expanded += 3 + (l >= 2 ? (1u << (l - 1)) : 0); // a lower bound
            } else {
                symbols.push_back({kDecompEndSymbol});
            }
        }
        Bytes stream = streamOf(res::EncodeSymbols(symbols, expanded + rng() % 3000));
        streams.push_back(stream);
    }

    auto reference = std::make_unique<reference::State>();
    for (size_t s = 0; s < streams.size(); ++s) {
        const Bytes& stream = streams[s];
        const uint32_t expanded = stream.size() >= 4 ? hl::LoadLE32(stream.data()) : 0;
        // The output as long as the expanded length, and shorter than it: the decoding that
        // reaches its end (a literal or a match past it) fails as the reference's does.
        const uint32_t full = expanded > 200000 ? 200000 : expanded;
        for (const uint32_t capacity : {full, full / 2, full > 300 ? full - 300 : full / 3}) {
            SCOPED_TRACE(testing::Message() << "stream " << s << " capacity " << capacity);
            Bytes want(capacity + 1, 0xEE), got(capacity + 1, 0xEE);
            const auto length = static_cast<uint32_t>(stream.size());
            const uint32_t want_rc = reference::decompress(stream.data(), length, want.data(),
                                                           capacity, reference.get());
            const uint32_t got_rc = Decompress(stream.data(), length, got.data(), capacity, work_);
            ASSERT_EQ(got_rc, want_rc);
            EXPECT_EQ(work_->builds, reference->builds);
            EXPECT_EQ(got[capacity], 0xEE); // nothing past the output
            if (want_rc != 0) {
                // An expanded length of 0 answers the input length and writes nothing.
                const uint32_t written = expanded == 0 ? 0 : want_rc;
                const auto diff = std::mismatch(want.begin(), want.begin() + written, got.begin());
                ASSERT_EQ(diff.first - want.begin(), written);
                EXPECT_EQ(std::memcmp(work_->window, reference->window, kDecompWindow), 0);
            }
        }
    }
}

} // namespace
} // namespace hl::pd
