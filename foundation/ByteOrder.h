// Byte order: conversions between little-endian, big-endian and host order
// (the QH_ functions shared with the plug-ins), truth-value conversions, and
// helpers that read and write fixed-width fields at a byte pointer.
//
// Records that go to a file, a printer or an instrument are serialised field
// by field with the Load/Store helpers below; nothing else should shuffle
// bytes by hand.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "mixed-endian hosts are not supported");

namespace hl::byteorder {

// Reverses the bytes of the stored form of v: byte 0 with byte n-1, byte 1
// with byte n-2, and so on. Floating-point values are reversed as bit
// patterns, never converted arithmetically.
template <typename T>
constexpr T ReverseBytes(T v) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    if constexpr (sizeof(T) == 1) {
        return v;
    } else if constexpr (sizeof(T) == 2) {
        return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<std::uint16_t>(v)));
    } else if constexpr (sizeof(T) == 4) {
        return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<std::uint32_t>(v)));
    } else {
        return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<std::uint64_t>(v)));
    }
}

// Between host order and the named order: unchanged when they agree,
// reversed otherwise. The conversion is its own inverse.
template <typename T>
constexpr T LittleToHost(T v) {
    if constexpr (std::endian::native == std::endian::little) {
        return v;
    } else {
        return ReverseBytes(v);
    }
}

template <typename T>
constexpr T BigToHost(T v) {
    if constexpr (std::endian::native == std::endian::big) {
        return v;
    } else {
        return ReverseBytes(v);
    }
}

} // namespace hl::byteorder

// --- The QH_ family ---------------------------------------------------------
// Each takes and answers one value of the named type. A float or double that
// holds foreign byte order is only a carrier for its bytes: its value means
// nothing until it has been converted back to host order.

constexpr std::int16_t QH_SwapInt16LittleToHost(std::int16_t v) {
    return hl::byteorder::LittleToHost(v);
}
constexpr std::int16_t QH_SwapInt16HostToLittle(std::int16_t v) {
    return hl::byteorder::LittleToHost(v);
}
constexpr std::int32_t QH_SwapInt32LittleToHost(std::int32_t v) {
    return hl::byteorder::LittleToHost(v);
}
constexpr std::int32_t QH_SwapInt32HostToLittle(std::int32_t v) {
    return hl::byteorder::LittleToHost(v);
}
constexpr std::int64_t QH_SwapInt64LittleToHost(std::int64_t v) {
    return hl::byteorder::LittleToHost(v);
}
constexpr std::int64_t QH_SwapInt64HostToLittle(std::int64_t v) {
    return hl::byteorder::LittleToHost(v);
}
constexpr float QH_SwapFloat32LittleToHost(float v) {
    return hl::byteorder::LittleToHost(v);
}
constexpr float QH_SwapFloat32HostToLittle(float v) {
    return hl::byteorder::LittleToHost(v);
}
constexpr double QH_SwapFloat64LittleToHost(double v) {
    return hl::byteorder::LittleToHost(v);
}
constexpr double QH_SwapFloat64HostToLittle(double v) {
    return hl::byteorder::LittleToHost(v);
}

constexpr std::int16_t QH_SwapInt16BigToHost(std::int16_t v) {
    return hl::byteorder::BigToHost(v);
}
constexpr std::int16_t QH_SwapInt16HostToBig(std::int16_t v) {
    return hl::byteorder::BigToHost(v);
}
constexpr std::int32_t QH_SwapInt32BigToHost(std::int32_t v) {
    return hl::byteorder::BigToHost(v);
}
constexpr std::int32_t QH_SwapInt32HostToBig(std::int32_t v) {
    return hl::byteorder::BigToHost(v);
}
constexpr std::int64_t QH_SwapInt64BigToHost(std::int64_t v) {
    return hl::byteorder::BigToHost(v);
}
constexpr std::int64_t QH_SwapInt64HostToBig(std::int64_t v) {
    return hl::byteorder::BigToHost(v);
}
constexpr float QH_SwapFloat32BigToHost(float v) {
    return hl::byteorder::BigToHost(v);
}
constexpr float QH_SwapFloat32HostToBig(float v) {
    return hl::byteorder::BigToHost(v);
}
constexpr double QH_SwapFloat64BigToHost(double v) {
    return hl::byteorder::BigToHost(v);
}
constexpr double QH_SwapFloat64HostToBig(double v) {
    return hl::byteorder::BigToHost(v);
}

// Truth values of this system are unsigned 16-bit 1 or 0.
constexpr std::uint16_t QH_BooleanConvert(std::uint8_t b) {
    return b != 0 ? 1 : 0;
}
constexpr std::uint16_t QH_boolConvert(bool b) {
    return b ? 1 : 0;
}

// --- Field access at a byte pointer ------------------------------------------
// Load*/Store* read or write one field at p in the named byte order, whatever
// the host order, with no alignment requirement. LE = little-endian, BE =
// big-endian; the number is the width in bits; I marks signed, F floating
// point (IEEE 754 bit pattern).

namespace hl {

namespace byteorder {

template <typename U>
constexpr U LoadUnsigned(const std::uint8_t* p, bool little) {
    U v = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) {
        const std::size_t shift = 8 * (little ? i : sizeof(U) - 1 - i);
        v = static_cast<U>(v | static_cast<U>(static_cast<U>(p[i]) << shift));
    }
    return v;
}

template <typename U>
constexpr void StoreUnsigned(std::uint8_t* p, U v, bool little) {
    for (std::size_t i = 0; i < sizeof(U); ++i) {
        const std::size_t shift = 8 * (little ? i : sizeof(U) - 1 - i);
        p[i] = static_cast<std::uint8_t>(v >> shift);
    }
}

} // namespace byteorder

constexpr std::uint16_t LoadLE16(const std::uint8_t* p) {
    return byteorder::LoadUnsigned<std::uint16_t>(p, true);
}
constexpr std::uint32_t LoadLE32(const std::uint8_t* p) {
    return byteorder::LoadUnsigned<std::uint32_t>(p, true);
}
constexpr std::uint64_t LoadLE64(const std::uint8_t* p) {
    return byteorder::LoadUnsigned<std::uint64_t>(p, true);
}
constexpr std::int16_t LoadLEI16(const std::uint8_t* p) {
    return std::bit_cast<std::int16_t>(LoadLE16(p));
}
constexpr std::int32_t LoadLEI32(const std::uint8_t* p) {
    return std::bit_cast<std::int32_t>(LoadLE32(p));
}
constexpr std::int64_t LoadLEI64(const std::uint8_t* p) {
    return std::bit_cast<std::int64_t>(LoadLE64(p));
}
constexpr float LoadLEF32(const std::uint8_t* p) {
    return std::bit_cast<float>(LoadLE32(p));
}
constexpr double LoadLEF64(const std::uint8_t* p) {
    return std::bit_cast<double>(LoadLE64(p));
}

constexpr std::uint16_t LoadBE16(const std::uint8_t* p) {
    return byteorder::LoadUnsigned<std::uint16_t>(p, false);
}
constexpr std::uint32_t LoadBE32(const std::uint8_t* p) {
    return byteorder::LoadUnsigned<std::uint32_t>(p, false);
}
constexpr std::uint64_t LoadBE64(const std::uint8_t* p) {
    return byteorder::LoadUnsigned<std::uint64_t>(p, false);
}
constexpr std::int16_t LoadBEI16(const std::uint8_t* p) {
    return std::bit_cast<std::int16_t>(LoadBE16(p));
}
constexpr std::int32_t LoadBEI32(const std::uint8_t* p) {
    return std::bit_cast<std::int32_t>(LoadBE32(p));
}
constexpr std::int64_t LoadBEI64(const std::uint8_t* p) {
    return std::bit_cast<std::int64_t>(LoadBE64(p));
}
constexpr float LoadBEF32(const std::uint8_t* p) {
    return std::bit_cast<float>(LoadBE32(p));
}
constexpr double LoadBEF64(const std::uint8_t* p) {
    return std::bit_cast<double>(LoadBE64(p));
}

constexpr void StoreLE16(std::uint8_t* p, std::uint16_t v) {
    byteorder::StoreUnsigned(p, v, true);
}
constexpr void StoreLE32(std::uint8_t* p, std::uint32_t v) {
    byteorder::StoreUnsigned(p, v, true);
}
constexpr void StoreLE64(std::uint8_t* p, std::uint64_t v) {
    byteorder::StoreUnsigned(p, v, true);
}
constexpr void StoreLEI16(std::uint8_t* p, std::int16_t v) {
    StoreLE16(p, std::bit_cast<std::uint16_t>(v));
}
constexpr void StoreLEI32(std::uint8_t* p, std::int32_t v) {
    StoreLE32(p, std::bit_cast<std::uint32_t>(v));
}
constexpr void StoreLEI64(std::uint8_t* p, std::int64_t v) {
    StoreLE64(p, std::bit_cast<std::uint64_t>(v));
}
constexpr void StoreLEF32(std::uint8_t* p, float v) {
    StoreLE32(p, std::bit_cast<std::uint32_t>(v));
}
constexpr void StoreLEF64(std::uint8_t* p, double v) {
    StoreLE64(p, std::bit_cast<std::uint64_t>(v));
}

constexpr void StoreBE16(std::uint8_t* p, std::uint16_t v) {
    byteorder::StoreUnsigned(p, v, false);
}
constexpr void StoreBE32(std::uint8_t* p, std::uint32_t v) {
    byteorder::StoreUnsigned(p, v, false);
}
constexpr void StoreBE64(std::uint8_t* p, std::uint64_t v) {
    byteorder::StoreUnsigned(p, v, false);
}
constexpr void StoreBEI16(std::uint8_t* p, std::int16_t v) {
    StoreBE16(p, std::bit_cast<std::uint16_t>(v));
}
constexpr void StoreBEI32(std::uint8_t* p, std::int32_t v) {
    StoreBE32(p, std::bit_cast<std::uint32_t>(v));
}
constexpr void StoreBEI64(std::uint8_t* p, std::int64_t v) {
    StoreBE64(p, std::bit_cast<std::uint64_t>(v));
}
constexpr void StoreBEF32(std::uint8_t* p, float v) {
    StoreBE32(p, std::bit_cast<std::uint32_t>(v));
}
constexpr void StoreBEF64(std::uint8_t* p, double v) {
    StoreBE64(p, std::bit_cast<std::uint64_t>(v));
}

// Appending to a growing byte buffer (writers of files, resources and commands).
inline void AppendLE16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.resize(out.size() + 2);
    StoreLE16(out.data() + out.size() - 2, v);
}
inline void AppendLE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.resize(out.size() + 4);
    StoreLE32(out.data() + out.size() - 4, v);
}
inline void AppendBE16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.resize(out.size() + 2);
    StoreBE16(out.data() + out.size() - 2, v);
}
inline void AppendBE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.resize(out.size() + 4);
    StoreBE32(out.data() + out.size() - 4, v);
}

} // namespace hl
