#include "common/Decompress.h"

#include "common/MemoryManager.h"
#include "common/Status.h"
#include "foundation/ByteOrder.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace hl::pd {

namespace {

constexpr int32_t kMaxCodeLength = kDecompLookupBits;
constexpr int32_t kNoWeight = 32767;
constexpr uint32_t kWindowMask = kDecompWindow - 1;
// The most bytes one coded bit can produce: every symbol takes at least one bit, and the
// longest match (length class 8 with all extra bits set, plus 2) copies 257 bytes.
constexpr uint64_t kMostBytesPerBit = 257;
constexpr int32_t kKeyShift = 10; // sort key: count << kKeyShift | symbol
constexpr int32_t kDecodeLengthShift = 9;
constexpr uint32_t kDecodeSymbolMask = (1u << kDecodeLengthShift) - 1;

constexpr int64_t countOf(int64_t key) {
    return key >> kKeyShift;
}

// MSB-first bit reader over a 64-bit buffer refilled eight bytes at a time; bytes past the
// end of the input read as zero.
class BitReader {
public:
    BitReader(const uint8_t* data, uint32_t length, uint32_t start)
        : m_data(data), m_length(length), m_next(start) {}

    // Tops the buffer up to at least 56 bits.
    void refill() {
        uint64_t word;
        if (static_cast<uint64_t>(m_next) + 8 <= m_length) {
            std::memcpy(&word, m_data + m_next, 8);
            if constexpr (std::endian::native == std::endian::little) {
                word = __builtin_bswap64(word);
            }
        } else {
            word = 0;
            for (uint64_t i = 0; i < 8; ++i) {
                const uint64_t at = m_next + i;
                word = (word << 8) | (at < m_length ? m_data[at] : 0u);
            }
        }
        m_buffer |= word >> m_bits;
        m_next += static_cast<uint64_t>(63 - m_bits) >> 3;
        m_bits |= 56;
    }
    // The next n bits (1 to 32); the buffer must hold them.
    uint32_t peek(int32_t n) const { return static_cast<uint32_t>(m_buffer >> (64 - n)); }
    void drop(int32_t n) {
        m_buffer <<= n;
        m_bits -= n;
    }
    uint32_t take(int32_t n) {
        if (n == 0) {
            return 0;
        }
        const uint32_t value = peek(n);
        drop(n);
        return value;
    }
    // True once more bits have been consumed than the input holds (the zero fill past the end
    // serves only the look-ahead and the padding of the last byte).
    bool overrun() const {
        return m_next * 8 - static_cast<uint64_t>(m_bits) > static_cast<uint64_t>(m_length) * 8;
    }

private:
    const uint8_t* m_data;
    uint64_t m_length;
    uint64_t m_next; // next byte to load
    uint64_t m_buffer = 0;
    int32_t m_bits = 0;
};

// A match symbol's distance and length: extra bits (-1: repeat the previous value) and base.
struct MatchClass {
    int8_t distance_bits;
    int8_t length_bits;
    uint16_t distance_base;
    uint16_t length_base;
};
constexpr std::array<MatchClass, kDecompSymbols - kDecompFirstMatch> kMatchClasses = [] {
    std::array<MatchClass, kDecompSymbols - kDecompFirstMatch> t{};
    for (int32_t m = 0; m < kDecompSymbols - kDecompFirstMatch; ++m) {
        const int32_t d = m / 9;
        const int32_t l = m % 9;
        t[m].distance_bits = static_cast<int8_t>(d == 0 ? -1 : d == 1 ? 0 : d - 1);
        t[m].distance_base = static_cast<uint16_t>(d == 0 ? 0 : d == 1 ? 1 : 1 << (d - 1));
        t[m].length_bits = static_cast<int8_t>(l == 0 ? -1 : l == 1 ? 0 : l - 1);
        t[m].length_base = static_cast<uint16_t>(l == 0 ? 0 : l == 1 ? 1 : 1 << (l - 1));
    }
    return t;
}();

// Copies a match of n bytes from `distance` bytes back (all inside the output); `room` is the
// space from dst to the end of the output. Chunks may write past the match (never past the
// output) where later bytes overwrite them.
inline void copyMatch(uint8_t* dst, uint32_t distance, uint32_t n, uint64_t room) {
    const uint8_t* src = dst - distance;
    if (distance >= 8 && static_cast<uint64_t>(n) + 8 <= room) {
        // Each 8-byte chunk reads only bytes written before it.
        for (uint32_t k = 0; k < n; k += 8) {
            std::memcpy(dst + k, src + k, 8);
        }
    } else if (distance == 1) {
        std::memset(dst, *src, n);
    } else {
        for (uint32_t k = 0; k < n; ++k) {
            dst[k] = src[k];
        }
    }
}

// Releases a locked block: unlock, then free; the first error wins.
int32_t releaseBlock(void* handle) {
    const int32_t unlocked = MemUnlock(handle);
    if (unlocked != kStatusOk) {
        return unlocked;
    }
    return MemFree(handle);
}

int32_t allocLocked(uint32_t size, void** handle, void** address) {
    *handle = nullptr;
    *address = nullptr;
    if (size == 0 || size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return kStatusAllocFailed;
    }
    int32_t error = kStatusOk;
    *address = HhtLocalAlloc(handle, &error, static_cast<int32_t>(size), 0);
    return error;
}

// Puts a table stored as channel planes back into per-grid-point order.
int32_t interleavePlanes(uint8_t* table, uint64_t table_length, uint32_t channels) {
    void* temp_handle;
    void* temp_address;
    int32_t rc = allocLocked(static_cast<uint32_t>(table_length), &temp_handle, &temp_address);
    if (rc != kStatusOk) {
        return rc;
    }
    void* planes_handle;
    void* planes_address;
    rc = allocLocked(channels * static_cast<uint32_t>(sizeof(uint8_t*)), &planes_handle,
                     &planes_address);
    if (rc != kStatusOk) {
        releaseBlock(temp_handle);
        return rc;
    }
    auto* temp = static_cast<uint8_t*>(temp_address);
    auto** planes = static_cast<uint8_t**>(planes_address);
    const uint64_t points = table_length / channels;
    for (uint32_t c = 0; c < channels; ++c) {
        planes[c] = table + c * points;
    }
    uint8_t* out = temp;
    for (uint64_t g = 0; g < points; ++g) {
        for (uint32_t c = 0; c < channels; ++c) {
            *out++ = planes[c][g];
        }
    }
    std::memcpy(table, temp, table_length);
    const int32_t planes_rc = releaseBlock(planes_handle);
    const int32_t temp_rc = releaseBlock(temp_handle);
    return planes_rc != kStatusOk ? planes_rc : temp_rc;
}

} // namespace

int32_t locateColourTable(const uint8_t* data, uint32_t length, uint64_t* start, uint32_t* channels,
                          uint64_t* table_length) {
    if (length < 17 || data[0] != 'M' || data[1] != 'R') {
        return kStatusBadColourTable;
    }
    uint32_t grid[3];
    uint64_t base;
    if (data[14] == ' ' || data[14] == '2') {
        if (data[15] != '1' && data[15] != '2' && data[15] != '3') {
            return kStatusBadColourTable;
        }
        if (length < 76) {
            return kStatusBadColourTable;
        }
        grid[0] = data[72];
        grid[1] = data[73];
        grid[2] = data[74];
        *channels = data[75];
        base = 76;
    } else {
        if (data[15] != '5' || data[16] != '5') {
            return kStatusBadColourTable;
        }
        bool found = false;
        uint64_t block = 0;
        for (uint64_t pos = 16; pos + 8 <= length; pos += 4) {
            if (std::memcmp(data + pos, "clut", 4) == 0) {
                block = hl::LoadLE32(data + pos + 4);
                found = true;
                break;
            }
        }
        if (!found || block + 10 > length || std::memcmp(data + block, "clut", 4) != 0) {
            return kStatusBadColourTable;
        }
        *channels = data[block + 5];
        grid[0] = data[block + 7];
        grid[1] = data[block + 8];
        grid[2] = data[block + 9];
        base = block + 10 + *channels;
    }
    *start = base + grid[0] + grid[1] + grid[2];
    *table_length = static_cast<uint64_t>(*channels) * grid[0] * grid[1] * grid[2];
    if (*channels == 0 || *table_length == 0 || *table_length % *channels != 0 ||
        *start + *table_length > length) {
        return kStatusBadColourTable;
    }
    return kStatusOk;
}

void makecode_r(int32_t count, DecompCommonInfo* work) {
    // Sort keys: the count above the symbol number, so that one move carries both.
    int64_t keys[kDecompSymbols];
    for (int32_t i = 0; i < count; ++i) {
        keys[i] = static_cast<int64_t>(work->count[i]) * (int64_t{1} << kKeyShift) + i;
    }
    // Shell sort, descending by count: insertion over each gap, moving an entry towards the
    // front while the entry one gap before it has a strictly smaller count (equal counts are
    // never passed), which is the swap procedure done by shifting.
    for (int32_t gap = count / 2; gap > 0; gap /= 2) {
        for (int32_t i = gap; i < count; ++i) {
            const int64_t key = keys[i];
            const int64_t weight = countOf(key);
            int32_t j = i;
            while (j >= gap && countOf(keys[j - gap]) < weight) {
                keys[j] = keys[j - gap];
                j -= gap;
            }
            keys[j] = key;
        }
    }
    int32_t* order = work->order;
    int32_t counts[kDecompSymbols];
    for (int32_t i = 0; i < count; ++i) {
        order[i] = static_cast<int32_t>(keys[i] & ((int64_t{1} << kKeyShift) - 1));
        counts[i] = static_cast<int32_t>(countOf(keys[i]));
    }

    // Tree: leaves from the end of the sorted list, internal nodes in the order made.
    // Children are encoded as symbol numbers (leaves) or kDecompSymbols + node (internal).
    int32_t leaf = count - 1;
    int32_t next_internal = 0;
    for (int32_t node = 0; node < count - 1; ++node) {
        int32_t weight = 0;
        for (int32_t child = 0; child < 2; ++child) {
            const int32_t internal_weight =
                next_internal < node ? work->tree[next_internal][2] : kNoWeight;
            const int32_t leaf_weight = leaf >= 0 ? counts[leaf] : kNoWeight;
            if (internal_weight < leaf_weight) {
                work->tree[node][child] = kDecompSymbols + next_internal;
                weight += internal_weight;
                ++next_internal;
            } else {
                work->tree[node][child] = order[leaf];
                weight += leaf_weight;
                --leaf;
            }
        }
        work->tree[node][2] = weight;
    }

    // Leaves per depth. A node's children were made before it, so walking from the root (the
    // last node made) down gives every node its depth before its children are visited.
    int32_t per_length[kDecompSymbols + 1] = {};
    int32_t depth_of[kDecompSymbols] = {};
    for (int32_t node = count - 2; node >= 0; --node) {
        const int32_t depth = depth_of[node] + 1;
        for (int32_t child = 0; child < 2; ++child) {
            const int32_t id = work->tree[node][child];
            if (id >= kDecompSymbols) {
                depth_of[id - kDecompSymbols] = depth;
            } else {
                ++per_length[depth];
            }
        }
    }

    // Limit the code lengths to 12 bits, keeping the code complete.
    int32_t deepest = kDecompSymbols;
    while (deepest > 0 && per_length[deepest] == 0) {
        --deepest;
    }
    while (deepest > kMaxCodeLength) {
        int32_t shallower = deepest - 2;
        while (shallower > 0 && per_length[shallower] == 0) {
            --shallower;
        }
        if (shallower == 0) {
            break; // cannot happen for a complete code of 392 symbols
        }
        per_length[deepest] -= 2;
        per_length[deepest - 1] += 1;
        per_length[shallower] -= 1;
        per_length[shallower + 1] += 2;
        while (per_length[deepest] == 0) {
            --deepest;
        }
    }

    // Canonical codes in sorted order, shortest first; each lookup entry names the symbol,
    // each decode entry also its code length.
    uint32_t code = 0;
    int32_t length = 0;
    for (int32_t i = 0; i < count; ++i) {
        while (per_length[length] == 0) {
            ++length;
            code <<= 1;
        }
        const int32_t symbol = order[i];
        work->code_len[symbol] = length;
        const uint32_t span = 1u << (kMaxCodeLength - length);
        const uint32_t first = code << (kMaxCodeLength - length);
        const auto entry = static_cast<uint16_t>(symbol | length << kDecodeLengthShift);
        for (uint32_t k = 0; k < span; ++k) {
            work->lookup[first + k] = symbol;
            work->decode[first + k] = entry;
        }
        ++code;
        --per_length[length];
    }

    for (int32_t i = 0; i < count; ++i) {
        work->count[i] = 1;
    }
    work->symbols_since_build = count;
    ++work->builds;
}

uint32_t Decompress(const uint8_t* stream, uint32_t length, uint8_t* out, uint32_t capacity,
                    DecompCommonInfo* work) {
    std::memset(work->lookup, 0, sizeof work->lookup);
    std::memset(work->decode, 0, sizeof work->decode);
    std::memset(work->code_len, 0, sizeof work->code_len);
    std::memset(work->count, 0, sizeof work->count);
    work->symbols_since_build = 0;
    std::memset(work->window, 0, sizeof work->window);
    work->builds = 0;

    if (stream == nullptr || length < 4) {
        return 0;
    }
    uint32_t remaining = hl::LoadLE32(stream);
    if (remaining == 0) {
        return length;
    }
    if (out == nullptr) {
        return 0;
    }
    for (int32_t& c : work->count) {
        c = 1;
    }
    makecode_r(kDecompSymbols, work);
    work->symbols_since_build = kDecompFirstCounter;

    BitReader bits(stream, length, 4);
    uint8_t* pos = out;
    uint8_t* const end = out + capacity;
    int32_t* const count = work->count;
    const uint16_t* const decode = work->decode;
    int32_t until_rebuild = kDecompRebuildAt - work->symbols_since_build;
    uint32_t prev_distance = 1;
    uint32_t prev_length = 1;

    // Leaves the work area as a byte-at-a-time decoder would: the output bounds and the
    // window holding the last bytes written at their circular positions.
    const auto finish = [&](uint32_t result) {
        work->out_pos = pos;
        work->out_end = end;
        work->symbols_since_build = kDecompRebuildAt - until_rebuild;
        const uint64_t written = static_cast<uint64_t>(pos - out);
        for (uint64_t i = written > kDecompWindow ? written - kDecompWindow : 0; i < written; ++i) {
            work->window[i & kWindowMask] = out[i];
        }
        return result;
    };

    while (remaining > 0) {
        bits.refill();
        const uint32_t entry = decode[bits.peek(kDecompLookupBits)];
        const int32_t symbol = static_cast<int32_t>(entry & kDecodeSymbolMask);
        bits.drop(static_cast<int32_t>(entry >> kDecodeLengthShift));
        ++count[symbol];
        if (--until_rebuild == 0) {
            makecode_r(kDecompSymbols, work);
            until_rebuild = kDecompRebuildAt - work->symbols_since_build;
        }
        if (symbol < kDecompEndSymbol) {
            if (bits.overrun() || pos == end) {
                return finish(0);
            }
            *pos++ = static_cast<uint8_t>(symbol);
            --remaining;
            continue;
        }
        if (symbol == kDecompEndSymbol) {
            return finish(0);
        }
        // Distance extra bits (at most 13) come before length extra bits (at most 7); after
        // the refill the buffer holds at least 56 bits, of which the code took at most 12.
        const MatchClass match = kMatchClasses[symbol - kDecompFirstMatch];
        if (match.distance_bits >= 0) {
            prev_distance = match.distance_base + bits.take(match.distance_bits);
        }
        if (match.length_bits >= 0) {
            prev_length = match.length_base + bits.take(match.length_bits);
        }
        if (bits.overrun()) {
            return finish(0);
        }
        uint32_t copy = prev_length + 2;
        if (copy > remaining) {
            copy = remaining;
        }
        remaining -= copy;
        const uint64_t written = static_cast<uint64_t>(pos - out);
        const auto room = static_cast<uint64_t>(end - pos);
        const bool fits = copy <= room;
        const uint32_t n = fits ? copy : static_cast<uint32_t>(room);
        if (prev_distance > written) {
            // Before the first byte of this call the window holds zeros.
            for (uint32_t k = 0; k < n; ++k) {
                const uint64_t at = written + k;
                pos[k] = at >= prev_distance ? out[at - prev_distance] : 0;
            }
        } else {
            copyMatch(pos, prev_distance, n, static_cast<uint64_t>(end - pos));
        }
        pos += n;
        if (!fits) {
            return finish(0);
        }
    }
    return finish(static_cast<uint32_t>(pos - out));
}

int32_t DeCompNew(DecompCommonInfo** work) {
    if (work == nullptr) {
        return kStatusAllocFailed;
    }
    *work = nullptr;
    void* handle = nullptr;
    int32_t error = kStatusOk;
    auto* area = static_cast<DecompCommonInfo*>(
        HhtLocalAlloc(&handle, &error, static_cast<int32_t>(sizeof(DecompCommonInfo)), 0));
    if (area == nullptr) {
        return error;
    }
    area->own_handle = handle;
    area->out_handle = nullptr;
    area->out_buffer = nullptr;
    area->out_capacity = 0;
    area->expanded_length = 0;
    area->expanded = 0;
    area->builds = 0;
    *work = area;
    return kStatusOk;
}

int32_t DeComp(DecompCommonInfo* work, const uint8_t* resource, size_t length,
               const uint8_t** result, size_t* result_length) {
    if (work == nullptr || resource == nullptr || result == nullptr || result_length == nullptr) {
        return kStatusBadPackedData;
    }
    const bool packed =
        length >= 8 && std::memcmp(resource, kPackedSignature, sizeof kPackedSignature) == 0 &&
        (resource[kPackedLayoutAt] == kPackedPlain || resource[kPackedLayoutAt] == kPackedPlanes);
    if (!packed) {
        work->expanded = 0;
        *result = resource;
        *result_length = length;
        return kStatusOk;
    }
    // The stream (from the expanded-length word on) must lie inside the data.
    if (length < kPackedHeaderBytes) {
        return kStatusBadPackedData;
    }
    const uint32_t input_length = hl::LoadLE32(resource + kPackedStreamLengthAt);
    const uint32_t expanded = hl::LoadLE32(resource + kPackedExpandedLengthAt);
    if (input_length < 4 || input_length > length - kPackedExpandedLengthAt || expanded == 0 ||
        expanded > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return kStatusBadPackedData;
    }
    // A length no stream of this size can code is refused before its buffer is allocated: a
    // few damaged header bytes must not make the decoder take and clear gigabytes.
    if (expanded > uint64_t{input_length - 4} * 8 * kMostBytesPerBit) {
        return kStatusBadPackedData;
    }
    if (expanded > work->out_capacity) {
        if (work->out_handle != nullptr) {
            const int32_t rc = releaseBlock(work->out_handle);
            work->out_handle = nullptr;
            work->out_buffer = nullptr;
            work->out_capacity = 0;
            if (rc != kStatusOk) {
                return rc;
            }
        }
        void* handle;
        void* address;
        const int32_t rc = allocLocked(expanded, &handle, &address);
        if (rc != kStatusOk) {
            return rc;
        }
        work->out_handle = handle;
        work->out_buffer = static_cast<uint8_t*>(address);
        work->out_capacity = expanded;
    }
    work->expanded_length = expanded;

    if (Decompress(resource + kPackedExpandedLengthAt, input_length, work->out_buffer, expanded,
                   work) != expanded) {
        return kStatusBadPackedData;
    }
    if (resource[kPackedLayoutAt] == kPackedPlanes) {
        uint64_t start;
        uint32_t channels;
        uint64_t table_length;
        int32_t rc =
            locateColourTable(work->out_buffer, expanded, &start, &channels, &table_length);
        if (rc != kStatusOk) {
            return rc;
        }
        rc = interleavePlanes(work->out_buffer + start, table_length, channels);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    work->expanded = 1;
    *result = work->out_buffer;
    *result_length = expanded;
    return kStatusOk;
}

int32_t DeCompDelete(DecompCommonInfo* work) {
    if (work == nullptr) {
        return kStatusFreeFailed;
    }
    int32_t first_error = kStatusOk;
    if (work->out_handle != nullptr && work->out_buffer != nullptr) {
        first_error = releaseBlock(work->out_handle);
    }
    // The work area itself lives in the block being released: keep its handle first.
    void* own = work->own_handle;
    const int32_t rc = releaseBlock(own);
    return first_error != kStatusOk ? first_error : rc;
}

} // namespace hl::pd
