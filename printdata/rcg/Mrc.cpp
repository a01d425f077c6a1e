#include "rcg/Mrc.h"

#include "foundation/ByteOrder.h"

#include <bit>
#include <climits>
#include <cstring>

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

// The number of bytes from `at` equal to the byte there, up to 128 and the end of the raster.
int32_t runAt(const uint8_t* src, int32_t at, int32_t length) {
    const int32_t limit = length - at < kMaxRepeat ? length - at : kMaxRepeat;
    const uint64_t all = 0x0101010101010101ull * src[at];
    int32_t n = 1;
    while (n + 8 <= limit) {
        uint64_t w;
        std::memcpy(&w, src + at + n, 8);
        if (const uint64_t x = w ^ all; x != 0) {
            return n + static_cast<int32_t>(std::countr_zero(x) / 8);
        }
        n += 8;
    }
    while (n < limit && src[at + n] == src[at]) {
        ++n;
    }
    return n;
}

// The end of a stretch of bytes that all differ from their right neighbour, from `at`: the first
// i >= at with s[i] == s[i + 1], or `length` when there is none. Eight neighbour pairs are
// compared at a time.
int32_t singlesEnd(const uint8_t* s, int32_t at, int32_t length) {
    int32_t i = at;
    while (i + 9 <= length) {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, s + i, 8);
        std::memcpy(&b, s + i + 1, 8);
        const uint64_t x = a ^ b;
        const uint64_t zero = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
        if (zero != 0) {
            return i + static_cast<int32_t>(std::countr_zero(zero) / 8);
        }
        i += 8;
    }
    while (i + 1 < length && s[i] != s[i + 1]) {
        ++i;
    }
    return i + 1 < length ? i : length;
}

// The run-length coder, once for both forms and for both writing and measuring: Out supplies
// repeat(n, byte) and literal(bytes, n) and keeps the total.
template <bool Plus, class Out>
int32_t encodeRuns(const uint8_t* src, int32_t length, int32_t compression, Out& out) {
    int32_t c = Plus ? compression : -compression;
    if (c < 2) {
        c = 2;
    }
    int32_t pos = 0;
    int32_t carried = -1;
    while (true) {
        const int32_t remaining = length - pos;
        if (remaining < c) {
            if (remaining > 0) {
                out.literal(src + pos, remaining);
            }
            return out.total;
        }
        const int32_t run = carried >= 0 ? carried : runAt(src, pos, length);
        carried = -1;
        if (run >= c) {
            out.repeat(run, src[pos]);
            pos += run;
            continue;
        }
        int32_t d = Plus ? c : run;
        while (d < remaining) {
            const int32_t at = pos + d;
            if (at + 1 < length && src[at] != src[at + 1]) {
                // A stretch of runs of one byte joins the literal whole (each is below c).
                d += singlesEnd(src, at, length) - at;
                if (d > kMaxLiteral) {
                    carried = 1;
                    d = kMaxLiteral;
                    break;
                }
                continue;
            }
            const int32_t r = runAt(src, at, length);
            if (r >= c) {
                carried = r;
                break;
            }
            d += r;
            if (d > kMaxLiteral) {
                carried = d - kMaxLiteral;
                d = kMaxLiteral;
                break;
            }
        }
        out.literal(src + pos, d);
        pos += d;
    }
}

struct WriteRuns {
    uint8_t* dst;
    int32_t total = 0;
    void repeat(int32_t n, uint8_t byte) {
        dst[total++] = static_cast<uint8_t>(257 - n);
        dst[total++] = byte;
    }
    void literal(const uint8_t* src, int32_t n) {
        dst[total++] = static_cast<uint8_t>(n - 1);
        std::memcpy(dst + total, src, static_cast<size_t>(n));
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
    WriteRuns out{destination};
    return encodeRuns<true>(source, length, compression, out);
}

int32_t MRC_RunLengthEncoding_Minus(const uint8_t* source, uint8_t* destination, int32_t length,
                                    int32_t compression) {
    WriteRuns out{destination};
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

int32_t MRC_ClacRunLengthEncodingSize(const MRC_OBJ* mrc, const uint8_t* source, int32_t length) {
    if (mrc->esc->compression == 0) {
        return INT32_MAX;
    }
    return MRC_RunLengthEncodingSize(source, length, mrc->esc->compression);
}

} // namespace hl::rcg
