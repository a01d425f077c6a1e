#include "foundation/ByteOrder.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <type_traits>
#include <vector>

namespace {

// The value whose stored form, lowest address first, is the given bytes.
template <typename T, std::size_t N>
T fromMemory(const std::array<std::uint8_t, N>& bytes) {
    static_assert(sizeof(T) == N);
    T v;
    std::memcpy(&v, bytes.data(), N);
    return v;
}

template <typename T>
std::array<std::uint8_t, sizeof(T)> toMemory(T v) {
    std::array<std::uint8_t, sizeof(T)> bytes;
    std::memcpy(bytes.data(), &v, sizeof(T));
    return bytes;
}

constexpr bool kLittleHost = std::endian::native == std::endian::little;

TEST(QHSwap, BigEndianIntegersReadOnAnyHost) {
    // Bytes as they arrive from a big-endian file, lowest address first.
    EXPECT_EQ(
        QH_SwapInt16BigToHost(fromMemory<std::int16_t>(std::array<std::uint8_t, 2>{0x80, 0xFF})),
        -32513); // 0x80FF
    EXPECT_EQ(QH_SwapInt32BigToHost(
                  fromMemory<std::int32_t>(std::array<std::uint8_t, 4>{0x11, 0x22, 0x33, 0x44})),
              0x11223344);
    EXPECT_EQ(QH_SwapInt64BigToHost(fromMemory<std::int64_t>(
                  std::array<std::uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE})),
              -2);
    EXPECT_EQ(QH_SwapFloat32BigToHost(
                  fromMemory<float>(std::array<std::uint8_t, 4>{0x3F, 0x80, 0x00, 0x00})),
              1.0f);
    EXPECT_EQ(QH_SwapFloat64BigToHost(fromMemory<double>(
                  std::array<std::uint8_t, 8>{0xC0, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18})),
              -3.141592653589793);
}

TEST(QHSwap, LittleEndianIntegersReadOnAnyHost) {
    EXPECT_EQ(
        QH_SwapInt16LittleToHost(fromMemory<std::int16_t>(std::array<std::uint8_t, 2>{0xFF, 0x80})),
        -32513);
    EXPECT_EQ(QH_SwapInt32LittleToHost(
                  fromMemory<std::int32_t>(std::array<std::uint8_t, 4>{0x44, 0x33, 0x22, 0x11})),
              0x11223344);
    EXPECT_EQ(QH_SwapFloat32LittleToHost(
                  fromMemory<float>(std::array<std::uint8_t, 4>{0x00, 0x00, 0x80, 0x3F})),
              1.0f);
}

TEST(QHSwap, ReversesBytesOnLittleEndianHost) {
    if (!kLittleHost) {
        GTEST_SKIP() << "little-endian host only";
    }
    // 11 22 33 44 in memory becomes 44 33 22 11.
    const auto in = fromMemory<std::int32_t>(std::array<std::uint8_t, 4>{0x11, 0x22, 0x33, 0x44});
    EXPECT_EQ(toMemory(QH_SwapInt32BigToHost(in)),
              (std::array<std::uint8_t, 4>{0x44, 0x33, 0x22, 0x11}));
    // 0x80FF swapped is the signed value of 0xFF80.
    EXPECT_EQ(QH_SwapInt16BigToHost(static_cast<std::int16_t>(0x80FF)), -128);
    EXPECT_EQ(QH_SwapInt64HostToBig(0x0102030405060708), 0x0807060504030201);
    EXPECT_EQ(QH_SwapInt32LittleToHost(0x11223344), 0x11223344);
    EXPECT_EQ(QH_SwapInt64HostToLittle(-5), -5);
}

TEST(QHSwap, FloatsAreSwappedAsBitPatterns) {
    for (const double v : {1.0, -0.0, 1e-310 /* subnormal */, 123456.789}) {
        SCOPED_TRACE(v);
        const double back = QH_SwapFloat64BigToHost(QH_SwapFloat64HostToBig(v));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v));
    }
    // Byte-reversed, this pattern is a signalling NaN (7F A0 00 00); it must
    // come back intact, so the conversion must not go through arithmetic.
    const float f = std::bit_cast<float>(0x0000A07Fu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(QH_SwapFloat32BigToHost(QH_SwapFloat32HostToBig(f))),
              0x0000A07Fu);
}

TEST(QHSwap, UsableAtCompileTime) {
    static_assert(QH_SwapInt32HostToLittle(QH_SwapInt32LittleToHost(42)) == 42);
    static_assert(QH_SwapInt16BigToHost(QH_SwapInt16HostToBig(-7)) == -7);
    static_assert(!kLittleHost || QH_SwapInt16BigToHost(0x0102) == 0x0201);
}

TEST(QHBoolean, AnswersOneOrZero) {
    EXPECT_EQ(QH_BooleanConvert(0), 0);
    EXPECT_EQ(QH_BooleanConvert(1), 1);
    EXPECT_EQ(QH_BooleanConvert(2), 1);
    EXPECT_EQ(QH_BooleanConvert(0x80), 1);
    EXPECT_EQ(QH_BooleanConvert(0xFF), 1);
    EXPECT_EQ(QH_boolConvert(true), 1);
    EXPECT_EQ(QH_boolConvert(false), 0);
    static_assert(std::is_same_v<decltype(QH_BooleanConvert(1)), std::uint16_t>);
}

// --- Load/Store helpers -------------------------------------------------------

// The same field in both orders: little-endian bytes first, then big-endian.
TEST(FieldAccess, UnsignedWidths) {
    const std::uint8_t le16[] = {0x34, 0x12};
    const std::uint8_t le32[] = {0x78, 0x56, 0x34, 0x12};
    const std::uint8_t le64[] = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
    const std::uint8_t be16[] = {0x12, 0x34};
    const std::uint8_t be32[] = {0x12, 0x34, 0x56, 0x78};
    const std::uint8_t be64[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(hl::LoadLE16(le16), 0x1234);
    EXPECT_EQ(hl::LoadLE32(le32), 0x12345678u);
    EXPECT_EQ(hl::LoadLE64(le64), 0x0123456789ABCDEFull);
    EXPECT_EQ(hl::LoadBE16(be16), 0x1234);
    EXPECT_EQ(hl::LoadBE32(be32), 0x12345678u);
    EXPECT_EQ(hl::LoadBE64(be64), 0x0123456789ABCDEFull);

    std::array<std::uint8_t, 8> out{};
    hl::StoreLE16(out.data(), 0x1234);
    EXPECT_EQ(std::memcmp(out.data(), le16, 2), 0);
    hl::StoreLE32(out.data(), 0x12345678u);
    EXPECT_EQ(std::memcmp(out.data(), le32, 4), 0);
    hl::StoreLE64(out.data(), 0x0123456789ABCDEFull);
    EXPECT_EQ(std::memcmp(out.data(), le64, 8), 0);
    hl::StoreBE16(out.data(), 0x1234);
    EXPECT_EQ(std::memcmp(out.data(), be16, 2), 0);
    hl::StoreBE32(out.data(), 0x12345678u);
    EXPECT_EQ(std::memcmp(out.data(), be32, 4), 0);
    hl::StoreBE64(out.data(), 0x0123456789ABCDEFull);
    EXPECT_EQ(std::memcmp(out.data(), be64, 8), 0);
}

TEST(FieldAccess, AppendGrowsTheBufferInOrder) {
    std::vector<std::uint8_t> out{0xAA};
    hl::AppendLE16(out, 0x1234);
    hl::AppendBE16(out, 0x1234);
    hl::AppendLE32(out, 0x12345678u);
    hl::AppendBE32(out, 0x12345678u);
    const std::vector<std::uint8_t> expected{0xAA, 0x34, 0x12, 0x12, 0x34, 0x78, 0x56,
                                             0x34, 0x12, 0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(out, expected);
}

TEST(FieldAccess, SignedValuesKeepTheirSign) {
    const std::uint8_t le16[] = {0x80, 0xFF}; // -128
    const std::uint8_t be16[] = {0xFF, 0x80};
    const std::uint8_t le32[] = {0xFE, 0xFF, 0xFF, 0xFF}; // -2
    const std::uint8_t be32[] = {0x80, 0x00, 0x00, 0x00}; // INT32_MIN
    EXPECT_EQ(hl::LoadLEI16(le16), -128);
    EXPECT_EQ(hl::LoadBEI16(be16), -128);
    EXPECT_EQ(hl::LoadLEI32(le32), -2);
    EXPECT_EQ(hl::LoadBEI32(be32), INT32_MIN);

    std::array<std::uint8_t, 8> out{};
    hl::StoreLEI16(out.data(), -128);
    EXPECT_EQ(std::memcmp(out.data(), le16, 2), 0);
    hl::StoreBEI16(out.data(), -128);
    EXPECT_EQ(std::memcmp(out.data(), be16, 2), 0);
    hl::StoreLEI32(out.data(), -2);
    EXPECT_EQ(std::memcmp(out.data(), le32, 4), 0);
    hl::StoreBEI32(out.data(), INT32_MIN);
    EXPECT_EQ(std::memcmp(out.data(), be32, 4), 0);
    hl::StoreLEI64(out.data(), -3);
    EXPECT_EQ(hl::LoadLEI64(out.data()), -3);
    EXPECT_EQ(out[0], 0xFD);
    EXPECT_EQ(out[7], 0xFF);
    hl::StoreBEI64(out.data(), -3);
    EXPECT_EQ(hl::LoadBEI64(out.data()), -3);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[7], 0xFD);
}

TEST(FieldAccess, FloatingPointFields) {
    const std::uint8_t be32[] = {0x3F, 0x80, 0x00, 0x00};                         // 1.0f
    const std::uint8_t le32[] = {0x00, 0x00, 0xC0, 0xBF};                         // -1.5f
    const std::uint8_t be64[] = {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}; // pi
    const std::uint8_t le64[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}; // 1.0
    EXPECT_EQ(hl::LoadBEF32(be32), 1.0f);
    EXPECT_EQ(hl::LoadLEF32(le32), -1.5f);
    EXPECT_EQ(hl::LoadBEF64(be64), 3.141592653589793);
    EXPECT_EQ(hl::LoadLEF64(le64), 1.0);

    std::array<std::uint8_t, 8> out{};
    hl::StoreBEF32(out.data(), 1.0f);
    EXPECT_EQ(std::memcmp(out.data(), be32, 4), 0);
    hl::StoreLEF32(out.data(), -1.5f);
    EXPECT_EQ(std::memcmp(out.data(), le32, 4), 0);
    hl::StoreBEF64(out.data(), 3.141592653589793);
    EXPECT_EQ(std::memcmp(out.data(), be64, 8), 0);
    hl::StoreLEF64(out.data(), 1.0);
    EXPECT_EQ(std::memcmp(out.data(), le64, 8), 0);
}

TEST(FieldAccess, UnalignedAndOnlyItsOwnBytes) {
    // A field at an odd offset inside a record; neighbours stay untouched.
    std::array<std::uint8_t, 7> rec;
    rec.fill(0xAA);
    hl::StoreBE32(rec.data() + 1, 0x01020304u);
    EXPECT_EQ(rec, (std::array<std::uint8_t, 7>{0xAA, 0x01, 0x02, 0x03, 0x04, 0xAA, 0xAA}));
    EXPECT_EQ(hl::LoadLE32(rec.data() + 1), 0x04030201u);
    hl::StoreLE16(rec.data() + 5, 0xBEEF);
    EXPECT_EQ(rec[4], 0x04);
    EXPECT_EQ(rec[5], 0xEF);
    EXPECT_EQ(rec[6], 0xBE);
}

TEST(FieldAccess, UsableAtCompileTime) {
    constexpr auto roundTrip = [] {
        std::array<std::uint8_t, 4> b{};
        hl::StoreBE32(b.data(), 0xCAFEF00Du);
        return hl::LoadBE32(b.data());
    };
    static_assert(roundTrip() == 0xCAFEF00Du);
}

} // namespace
