#include "rcg/Mrc.h"

#include "common/CpuFeatures.h"
#include "common/PairRuns.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace hl::rcg {

struct MRC_OBJ {
    const IRACS_CALLBACK* callbacks;
    int32_t current_pos;
    int32_t bytes; // of the current raster header
    int32_t work_bytes;
    int32_t (*encoder)(const uint8_t*, uint8_t*, int32_t, int32_t);
    uint8_t* encode_buffer; // 2 x work_bytes
    uint8_t compress;
    uint8_t* blank_buffer; // 2 x work_bytes
    int32_t blank_length;
    const RSC_ESC_DATA* esc;
    int32_t pending_correction;
    const MRC_RASTER_CODER* coder; // null: the rasters are coded here
};

namespace {

// ---- Command templates: the constant leading bytes of each command ----
constexpr uint8_t kVerticalMove[] = {0x1B, 0x28, 0x76, 0x04, 0x00};   // ESC ( v, then i32
constexpr uint8_t kRasterStart[] = {0x1B, 0x28, 0x64, 0x01, 0x00, 0x00}; // ESC ( d
constexpr uint8_t kResolution[] = {0x1B, 0x28, 0x44, 0x04, 0x00};     // ESC ( D, u16, 2 bytes
constexpr uint8_t kDotSize[] = {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00};  // ESC ( e, dot size
constexpr uint8_t kSetupMode[] = {0x1B, 0x28, 0x6D, 0x01, 0x00};      // ESC ( m, m_param
constexpr uint8_t kSetupBlock[] = {0x1B, 0x28, 0x66};                 // ESC ( f, u16 len+1, 01
constexpr uint8_t kDirection[] = {0x1B, 0x55};                        // ESC U, direction
constexpr uint8_t kHorizontal[] = {0x1B, 0x28, 0x24, 0x04, 0x00};     // ESC ( $, then u32
constexpr uint8_t kRasterHeader[] = {0x1B, 0x69};                     // ESC i, 7 bytes follow
constexpr uint8_t kColourMono[] = {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00}; // ESC ( K, selection
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr int32_t kMaxRepeat = 128;
constexpr int32_t kMaxLiteral = 127;
constexpr int32_t kMaxHeaderCount = 32767;

// A command assembled in place before its one send.
struct Command {
    uint8_t bytes[16];
    int32_t len = 0;
    template <size_t N>
    explicit Command(const uint8_t (&prefix)[N]) {
        for (size_t i = 0; i < N; ++i) {
            bytes[len++] = prefix[i];
        }
    }
    void u8(uint8_t v) { bytes[len++] = v; }
    void le16(uint16_t v) {
        hl::StoreLE16(bytes + len, v);
        len += 2;
    }
    void le32(uint32_t v) {
        hl::StoreLE32(bytes + len, v);
        len += 4;
    }
};

bool send(const MRC_OBJ* mrc, const uint8_t* data, int32_t len, int32_t endFlag) {
    const IRACS_CALLBACK& cb = *mrc->callbacks;
    return cb.SendData(cb.send_context, data, len, endFlag) != 0;
}

RcgCode send(const MRC_OBJ* mrc, const Command& c, RcgCode failure, int32_t endFlag = 0) {
    return send(mrc, c.bytes, c.len, endFlag) ? RcgCode::Ok : failure;
}

#if defined(__x86_64__)
// The pair bits of positions 0 to p - 1 for the largest multiple p of 32 with p + 1 < n, 32 at a
// time, as bytes of the bit array; returns p.
__attribute__((target("avx2"))) int32_t pairBits256(const uint8_t* src, int32_t n, uint8_t* bytes) {
    int32_t p = 0;
    for (; p + 33 <= n; p += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + p + 1));
        const auto bits = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)));
        std::memcpy(bytes + p / 8, &bits, 4);
    }
    return p;
}
#endif

// The pair bits of one raster (bit p set when byte p equals byte p + 1, PairRuns), worked out
// once before the coder walks it, with a clear word after the last: a raster of short runs then
// costs a few bit operations a record rather than a walk over its bytes. Rasters up to the
// longest raster header keep their bits on the stack.
class RasterPairs {
public:
    RasterPairs(const uint8_t* src, int32_t length)
        : m_n(length > 0 ? length : 0), m_count(static_cast<size_t>(m_n) / 64 + 2) {
        if (m_count > kStackWords) {
            m_heap = std::make_unique<uint64_t[]>(m_count);
            m_words = m_heap.get();
        }
        fill(src);
    }

    // The bytes from `from` on equal to byte `from`, at most `limit` (from < n, limit >= 1).
    [[gnu::always_inline]] int32_t runLength(int32_t from, int32_t limit) const {
        int32_t at = from;
        // The raster's last position is always clear, so the walk stops within the words.
        for (;;) {
            const uint64_t clear = ~bitsFrom(at) & kWindowMask;
            if (clear != 0) {
                return std::min(limit, at + std::countr_zero(clear) + 1 - from);
            }
            at += kWindow;
            if (at - from + 1 >= limit) {
                return limit;
            }
        }
    }

    // The first p from `at` on where at least k (2 to 128) equal bytes start, or the raster's
    // length: the first position whose k - 1 pair bits are all set, kWindow - (k - 2) positions
    // a step while k - 1 bits fit the window. A run that began before `at` counts from `at`.
    [[gnu::always_inline]] int32_t repeatStart(int32_t at, int32_t k) const {
        if (k > kWordRuns) {
            return repeatStartLong(at, k);
        }
        const int32_t step = kWindow - (k - 2);
        for (; at < m_n; at += step) {
            const uint64_t x = bitsFrom(at) & kWindowMask;
            uint64_t starts = x;
            for (int32_t i = 1; i <= k - 2; ++i) {
                starts &= x >> i;
            }
            if (starts != 0) {
                return std::min(m_n, at + std::countr_zero(starts));
            }
        }
        return m_n;
    }

    // The pair bits of positions p to p + kWindow - 1 (p < n), those past the raster clear.
    [[gnu::always_inline]] uint64_t window(int32_t p) const { return bitsFrom(p) & kWindowMask; }

    // A read gives the pair bits of kWindow positions: one unaligned load of the bit array where
    // its bytes are in the order of its bits, else two words joined.
    static constexpr bool kByteLoads = std::endian::native == std::endian::little;
    static constexpr int32_t kWindow = kByteLoads ? 56 : 64;
    static constexpr uint64_t kWindowMask = kByteLoads ? (uint64_t{1} << 56) - 1 : ~uint64_t{0};

private:
    // Minimum runs whose pair bits are found by the window step; longer ones go run by run.
    static constexpr int32_t kWordRuns = 33;
    static constexpr size_t kStackWords = (kMaxHeaderCount + 1) / 64 + 2;

    // The pair bits from position p on (p < n; those past the raster are clear), of which the
    // first kWindow are read.
    [[gnu::always_inline]] uint64_t bitsFrom(int32_t p) const {
        if constexpr (kByteLoads) {
            // The last word is clear and the load of the byte p / 8 stays within the words.
            // Unsigned, p / 8 and p % 8 are a shift and a mask (p is never negative).
            const auto u = static_cast<uint32_t>(p);
            uint64_t w;
            std::memcpy(&w, reinterpret_cast<const uint8_t*>(m_words) + u / 8, 8);
            return w >> (u % 8);
        }
        const size_t w = static_cast<size_t>(p) / 64;
        const int32_t s = p % 64;
        if (w + 1 >= m_count) {
            return w < m_count ? m_words[w] >> s : 0;
        }
        return (m_words[w] >> s) | ((m_words[w + 1] << 1) << (63 - s));
    }

    // Thirty-two positions at a time where the processor has 256-bit vectors, sixteen where it
    // has SSE2 (their bits stored as bytes of the array, in the order of its bits), the rest one
    // by one; the words past the raster's pairs are clear.
    void fill(const uint8_t* src) {
        const pd::PairRuns pairs(src, static_cast<size_t>(m_n));
#if defined(__SSE2__)
        if constexpr (kByteLoads) {
            std::memset(m_words, 0, m_count * sizeof(uint64_t));
            auto* bytes = reinterpret_cast<uint8_t*>(m_words);
            int32_t p = 0;
#if defined(__x86_64__)
            if (pd::HasVector256()) {
                p = pairBits256(src, m_n, bytes);
            }
#endif
            for (; p + 17 <= m_n; p += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + p));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + p + 1));
                const auto bits = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
                std::memcpy(bytes + p / 8, &bits, 2);
            }
            for (; p + 1 < m_n; ++p) {
                if (src[p] == src[p + 1]) {
                    bytes[p / 8] = static_cast<uint8_t>(bytes[p / 8] | (1u << (p % 8)));
                }
            }
            return;
        }
#endif
        for (size_t w = 0; w + 1 < m_count; ++w) {
            m_words[w] = pairs.word(w);
        }
        m_words[m_count - 1] = 0;
    }

    int32_t repeatStartLong(int32_t at, int32_t k) const {
        while (at < m_n) {
            int32_t p = at;
            uint64_t set = bitsFrom(p) & kWindowMask;
            while (set == 0) {
                p += kWindow;
                if (p >= m_n) {
                    return m_n;
                }
                set = bitsFrom(p) & kWindowMask;
            }
            p += std::countr_zero(set);
            const int32_t run = runLength(p, std::min(k, m_n - p));
            if (run >= k) {
                return p;
            }
            at = p + run;
        }
        return m_n;
    }

    int32_t m_n;
    size_t m_count;
    uint64_t m_stack[kStackWords];
    std::unique_ptr<uint64_t[]> m_heap;
    uint64_t* m_words = m_stack;
};

// The run-length coder, once for both forms and for both writing and measuring: Out supplies
// repeat(n, byte) and literal(bytes, n) and keeps the total. A repeat is a run of at least c equal
// bytes (at most 128 in one record); a literal goes on over the shorter runs up to the next such
// run, at most 127 bytes.
// MinRun 0 takes the minimum run from `compression`; the common minimum of 2 has a copy of its own
// in which the walk's bit steps are constants.
template <bool Plus, int32_t MinRun, class Out>
int32_t encodeRunsWith(const uint8_t* src, int32_t length, int32_t compression, Out out) {
    int32_t c = MinRun;
    if constexpr (MinRun == 0) {
        c = std::max(Plus ? compression : -compression, 2);
    }
    if (length < c) {
        if (length > 0) {
            out.literal(src, length);
        }
        return out.total;
    }
    const RasterPairs pairs(src, length);
    // A repeat never holds more than 128 bytes, so a minimum above that makes none.
    const bool repeats = c <= kMaxRepeat;
    int32_t pos = 0;
    while (true) {
        const int32_t remaining = length - pos;
        if (remaining < c) {
            if (remaining > 0) {
                out.literal(src + pos, remaining);
            }
            return out.total;
        }
        const int32_t run = pairs.runLength(pos, std::min(kMaxRepeat, remaining));
        if (run >= c) {
            out.repeat(run, src[pos]);
            pos += run;
            continue;
        }
        // The plus form takes c bytes unexamined, the minus form the short run at pos.
        int32_t d = Plus ? c : run;
        if (d < remaining) {
            const int32_t next = repeats ? pairs.repeatStart(pos + d, c) : length;
            if (next > pos + d) {
                d = std::min(next - pos, kMaxLiteral);
            }
        }
        out.literal(src + pos, d);
        pos += d;
    }
}

// The coder for the minimum run of 2, the common one: one read of the pair bits at a record's
// start gives both a repeat's length (its first clear bit) and, where the record is a literal,
// the next repeat's start (its first set bit after the bytes the literal takes unexamined: two in
// the plus form, the byte at hand in the minus form); only a repeat or literal longer than the
// window reads further. The records are those of encodeRunsWith.
template <bool Plus, class Out>
int32_t encodeRunsOfTwo(const uint8_t* src, int32_t length, Out out) {
    if (length < 2) {
        if (length > 0) {
            out.literal(src, length);
        }
        return out.total;
    }
    const RasterPairs pairs(src, length);
    constexpr int32_t kFirst = Plus ? 2 : 1;
    int32_t pos = 0;
    while (length - pos >= 2) {
        const uint64_t w = pairs.window(pos);
        if ((w & 1) != 0) {
            // The raster's last position is clear, so a run ends inside it.
            const uint64_t clear = ~w & RasterPairs::kWindowMask;
            const int32_t run = clear != 0 ? std::min(kMaxRepeat, std::countr_zero(clear) + 1)
                                           : pairs.runLength(pos, std::min(kMaxRepeat, length - pos));
            out.repeat(run, src[pos]);
            pos += run;
            continue;
        }
        const uint64_t starts = w >> kFirst;
        const int32_t next = starts != 0 ? pos + kFirst + std::countr_zero(starts)
                                         : pairs.repeatStart(pos + RasterPairs::kWindow, 2);
        // At least kFirst bytes: the next start lies at pos + kFirst or later, and two remain.
        const int32_t d = std::min({next - pos, kMaxLiteral, length - pos});
        out.literal(src + pos, d);
        pos += d;
    }
    if (pos < length) {
        out.literal(src + pos, length - pos);
    }
    return out.total;
}

template <bool Plus, class Out>
int32_t encodeRuns(const uint8_t* src, int32_t length, int32_t compression, Out out) {
    const int32_t c = Plus ? compression : -compression;
    return c <= 2 ? encodeRunsOfTwo<Plus>(src, length, out)
                  : encodeRunsWith<Plus, 0>(src, length, compression, out);
}

// Writes the records into a destination of 2 x length bytes. A short literal is copied as one
// block of 32 bytes where both the source and the destination have them, rather than by a copy
// of its own length: the bytes past the literal are garbage that the next records overwrite or
// that lie past the coded length.
struct WriteRuns {
    uint8_t* dst;
    const uint8_t* srcEnd;
    const uint8_t* dstEnd;
    int32_t total = 0;
    void repeat(int32_t n, uint8_t byte) {
        dst[total++] = static_cast<uint8_t>(257 - n);
        dst[total++] = byte;
    }
    void literal(const uint8_t* src, int32_t n) {
        dst[total++] = static_cast<uint8_t>(n - 1);
        constexpr int32_t kBlock = 32;
        if (n <= kBlock && srcEnd - src >= kBlock && dstEnd - (dst + total) >= kBlock) {
            std::memcpy(dst + total, src, kBlock);
        } else {
            std::memcpy(dst + total, src, static_cast<size_t>(n));
        }
        total += n;
    }
};

struct CountRuns {
    int32_t total = 0;
    void repeat(int32_t, uint8_t) { total += 2; }
    void literal(const uint8_t*, int32_t n) { total += n + 1; }
};

} // namespace

int32_t MRC_RunLengthEncoding_Plus(const uint8_t* source, uint8_t* destination, int32_t length,
                                   int32_t compression) {
    WriteRuns out{destination, source + length, destination + 2 * static_cast<ptrdiff_t>(length)};
    return encodeRuns<true>(source, length, compression, out);
}

int32_t MRC_RunLengthEncoding_Minus(const uint8_t* source, uint8_t* destination, int32_t length,
                                    int32_t compression) {
    WriteRuns out{destination, source + length, destination + 2 * static_cast<ptrdiff_t>(length)};
    return encodeRuns<false>(source, length, compression, out);
}

int32_t MRC_RunLengthEncodingSize(const uint8_t* source, int32_t length, int32_t compression) {
    CountRuns out;
    return compression > 0 ? encodeRuns<true>(source, length, compression, out)
                           : encodeRuns<false>(source, length, compression, out);
}

RcgCode MRC_Constructor(MRC_OBJ** out, const IRACS_CALLBACK* callbacks, const RSC_ESC_DATA* esc,
                        int32_t work_bytes) {
    *out = nullptr;
    Host host(callbacks);
    MRC_OBJ* mrc = host.alloc<MRC_OBJ>();
    if (mrc == nullptr) {
        return RcgCode::NoMemoryMrc;
    }
    mrc->callbacks = callbacks;
    mrc->esc = esc;
    mrc->work_bytes = work_bytes;
    mrc->bytes = work_bytes;
    const size_t bufferBytes = 2 * static_cast<size_t>(work_bytes > 0 ? work_bytes : 0);
    mrc->encode_buffer = host.alloc<uint8_t>(bufferBytes);
    mrc->blank_buffer = host.alloc<uint8_t>(bufferBytes);
    if (mrc->encode_buffer == nullptr || mrc->blank_buffer == nullptr) {
        MRC_Destructor(mrc);
        return RcgCode::NoMemoryMrcBuffers;
    }
    mrc->encoder = esc->compression > 0 ? MRC_RunLengthEncoding_Plus : MRC_RunLengthEncoding_Minus;
    *out = mrc;
    return RcgCode::Ok;
}

void MRC_SetRasterCoder(MRC_OBJ* mrc, const MRC_RASTER_CODER* coder) {
    mrc->coder = coder != nullptr && coder->SendRaster != nullptr ? coder : nullptr;
}

void MRC_Destructor(MRC_OBJ* mrc) {
    if (mrc == nullptr) {
        return;
    }
    Host host(mrc->callbacks);
    host.release(mrc->encode_buffer);
    host.release(mrc->blank_buffer);
    host.release(mrc);
}

uint32_t MRC_SumAllocateMemorySize(const MRC_OBJ* mrc) {
    return static_cast<uint32_t>(sizeof(MRC_OBJ)) + 4u * static_cast<uint32_t>(mrc->work_bytes);
}

void MRC_StartPage(MRC_OBJ* mrc, int32_t position) {
    mrc->current_pos = position;
    mrc->pending_correction = 0;
}

int32_t MRC_GetCurrentPos(const MRC_OBJ* mrc) { return mrc->current_pos; }

RcgCode MRC_Set_arc_vpos(MRC_OBJ* mrc, int32_t amount) {
    mrc->pending_correction += amount;
    return RcgCode::Ok;
}

int32_t MRC_ChangeCurrentHeadPos(MRC_OBJ* mrc, int32_t delta) {
    mrc->current_pos += delta;
    return 1;
}

RcgCode MRC_SendVPos(MRC_OBJ* mrc, int32_t target) {
    const bool correction = mrc->pending_correction != 0;
    const int32_t move = correction ? mrc->pending_correction : target - mrc->current_pos;
    if (move == 0) {
        return RcgCode::Ok;
    }
    Command c(kVerticalMove);
    c.le32(static_cast<uint32_t>(move));
    if (send(mrc, c, RcgCode::SendVPos) != RcgCode::Ok) {
        return RcgCode::SendVPos;
    }
    mrc->pending_correction = 0;
    mrc->current_pos = target;
    return RcgCode::Ok;
}

RcgCode MRC_SendVPosZero(MRC_OBJ* mrc) {
    Command c(kVerticalMove);
    c.le32(0);
    return send(mrc, c, RcgCode::SendVPosZero);
}

RcgCode MRC_SendTCCommand(MRC_OBJ* mrc, int32_t target) {
    if (RcgCode code = MRC_SendVPos(mrc, target); code != RcgCode::Ok) {
        return code;
    }
    return send(mrc, Command(kRasterStart), RcgCode::SendRasterStart, 1);
}

RcgCode MRC_SendInitializeCommand(MRC_OBJ* mrc, int32_t position, bool with_start) {
    const RSC_ESC_DATA& esc = *mrc->esc;
    Command resolution(kResolution);
    resolution.le16(static_cast<uint16_t>(esc.base_unit));
    resolution.u8(static_cast<uint8_t>(esc.base_unit / esc.v_resolution));
    resolution.u8(static_cast<uint8_t>(esc.base_unit / esc.h_resolution));
    if (RcgCode code = send(mrc, resolution, RcgCode::SendResolution); code != RcgCode::Ok) {
        return code;
    }
    Command mode(kSetupMode);
    mode.u8(esc.m_param);
    if (RcgCode code = send(mrc, mode, RcgCode::SendSetupMode); code != RcgCode::Ok) {
        return code;
    }
    if (esc.f_block_len > 0) {
        Command block(kSetupBlock);
        block.le16(static_cast<uint16_t>(esc.f_block_len + 1));
        block.u8(0x01);
        if (RcgCode code = send(mrc, block, RcgCode::SendSetupBlockHeader); code != RcgCode::Ok) {
            return code;
        }
        if (!send(mrc, esc.f_block, esc.f_block_len, 0)) {
            return RcgCode::SendSetupBlock;
        }
    }
    Command dot(kDotSize);
    dot.u8(esc.dot_size);
    if (RcgCode code = send(mrc, dot, RcgCode::SendDotSize); code != RcgCode::Ok) {
        return code;
    }
    return with_start ? MRC_SendTCCommand(mrc, position) : RcgCode::Ok;
}

RcgCode MRC_SendHPos(MRC_OBJ* mrc, int32_t position) {
    if (position < 0) {
        return RcgCode::NegativeHPos;
    }
    if (position == 0) {
        return RcgCode::Ok;
    }
    Command c(kHorizontal);
    c.le32(static_cast<uint32_t>(position));
    return send(mrc, c, RcgCode::SendHPos);
}

RcgCode MRC_SendRasterImage_head(MRC_OBJ* mrc, int32_t colour, int32_t bytes, int32_t lines,
                                 bool compress, const uint8_t* blank) {
    const RSC_ESC_DATA& esc = *mrc->esc;
    const bool coded = compress && esc.compression != 0;
    if (bytes > kMaxHeaderCount || lines > kMaxHeaderCount || bytes < 0 || lines < 0 ||
        (coded && bytes > mrc->work_bytes)) {
        return RcgCode::RasterHeaderTooLarge;
    }
    uint8_t colourByte = static_cast<uint8_t>(colour);
    uint8_t bitsByte = esc.bits_per_dot;
    for (int16_t i = 0; i < esc.remap_len; ++i) {
        if (static_cast<int16_t>(colour) == static_cast<int8_t>(esc.remap_from[i])) {
            colourByte = esc.remap_to[i];
            bitsByte = 3;
        }
    }
    mrc->compress = coded ? 1 : 0;
    mrc->bytes = bytes;
    if (coded) {
        mrc->blank_length = mrc->encoder(blank, mrc->blank_buffer, bytes, esc.compression);
    }
    Command c(kRasterHeader);
    c.u8(colourByte);
    c.u8(coded ? 1 : 0);
    c.u8(bitsByte);
    c.le16(static_cast<uint16_t>(bytes));
    c.le16(static_cast<uint16_t>(lines));
    return send(mrc, c, RcgCode::SendRasterHeader);
}

RcgCode MRC_SendRasterImage_data(MRC_OBJ* mrc, const uint8_t* data, bool is_blank) {
    bool sent;
    if (mrc->compress == 0) {
        sent = send(mrc, data, mrc->bytes, 0);
    } else if (is_blank) {
        sent = send(mrc, mrc->blank_buffer, mrc->blank_length, 0);
    } else if (mrc->coder != nullptr) {
        sent = mrc->coder->SendRaster(mrc->coder->context, data, mrc->bytes,
                                      mrc->esc->compression) != 0;
    } else {
        int32_t n = mrc->encoder(data, mrc->encode_buffer, mrc->bytes, mrc->esc->compression);
        sent = send(mrc, mrc->encode_buffer, n, 0);
    }
    return sent ? RcgCode::Ok : RcgCode::SendRasterData;
}

RcgCode MRC_SendCR(MRC_OBJ* mrc) {
    return send(mrc, &kCarriageReturn, 1, 1) ? RcgCode::Ok : RcgCode::SendCr;
}

RcgCode MRC_SendColorMonoSelection(MRC_OBJ* mrc, uint8_t selection) {
    Command c(kColourMono);
    c.u8(selection);
    return send(mrc, c, RcgCode::SendColourMono);
}

RcgCode MRC_SendDirection(MRC_OBJ* mrc, uint8_t direction) {
    Command c(kDirection);
    c.u8(direction);
    return send(mrc, c, RcgCode::SendDirection);
}

int64_t MRC_RunLengthEncodingBound(const MRC_OBJ* mrc, int32_t length) {
    if (mrc->esc->compression == 0) {
        return INT32_MAX;
    }
    // A literal of the plus form takes at least two bytes before its repeat of two or more.
    return mrc->esc->compression > 0 ? 5 * int64_t{length} / 4 + 1 : 4 * int64_t{length} / 3 + 1;
}

int32_t MRC_ClacRunLengthEncodingSize(const MRC_OBJ* mrc, const uint8_t* source, int32_t length) {
    if (mrc->esc->compression == 0) {
        return INT32_MAX;
    }
    return MRC_RunLengthEncodingSize(source, length, mrc->esc->compression);
}

} // namespace hl::rcg
