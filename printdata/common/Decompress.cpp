#include "common/Decompress.h"

#include "common/MemoryManager.h"
#include "common/Status.h"
#include "foundation/ByteOrder.h"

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

// MSB-first bit reader; bytes past the end of the input read as zero.
class BitReader {
public:
    BitReader(const uint8_t* data, uint32_t length, uint32_t start)
        : data_(data), length_(length), pos_(start) {}

    uint32_t peek(int32_t n) {
        fill(n);
        return static_cast<uint32_t>(buffer_ >> (bits_ - n)) & ((1u << n) - 1u);
    }
    void drop(int32_t n) { bits_ -= n; }
    // True once more bits have been consumed than the input holds (the zero fill past the end
    // serves only the look-ahead and the padding of the last byte).
    bool overrun() const {
        return pos_ > length_ &&
               (static_cast<uint64_t>(pos_ - length_) * 8 > static_cast<uint64_t>(bits_));
    }
    uint32_t take(int32_t n) {
        if (n == 0) {
            return 0;
        }
        const uint32_t value = peek(n);
        drop(n);
        return value;
    }

private:
    void fill(int32_t n) {
        while (bits_ < n) {
            const uint8_t byte = pos_ < length_ ? data_[pos_] : 0;
            ++pos_;
            buffer_ = (buffer_ << 8) | byte;
            bits_ += 8;
        }
    }

    const uint8_t* data_;
    uint32_t length_;
    uint32_t pos_;
    uint64_t buffer_ = 0;
    int32_t bits_ = 0;
};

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
    int32_t* order = work->order;
    int32_t counts[kDecompSymbols];
    for (int32_t i = 0; i < count; ++i) {
        order[i] = i;
        counts[i] = work->count[i];
    }
    // Shell sort, descending; equal counts keep their order within each pass.
    for (int32_t gap = count / 2; gap > 0; gap /= 2) {
        for (int32_t i = gap; i < count; ++i) {
            for (int32_t j = i - gap; j >= 0 && counts[j] < counts[j + gap]; j -= gap) {
                std::swap(counts[j], counts[j + gap]);
                std::swap(order[j], order[j + gap]);
            }
        }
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

    // Leaves per depth, walking from the root (the last node made).
    int32_t per_length[kDecompSymbols + 1] = {};
    int32_t stack_node[kDecompSymbols];
    int32_t stack_depth[kDecompSymbols];
    int32_t top = 0;
    stack_node[top] = count - 2;
    stack_depth[top++] = 0;
    while (top > 0) {
        --top;
        const int32_t node = stack_node[top];
        const int32_t depth = stack_depth[top] + 1;
        for (int32_t child = 0; child < 2; ++child) {
            const int32_t id = work->tree[node][child];
            if (id >= kDecompSymbols) {
                stack_node[top] = id - kDecompSymbols;
                stack_depth[top++] = depth;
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

    // Canonical codes in sorted order, shortest first.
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
        for (uint32_t k = 0; k < span; ++k) {
            work->lookup[first + k] = symbol;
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

    work->out_pos = out;
    work->out_end = out + capacity;
    BitReader bits(stream, length, 4);
    uint32_t window_pos = 0;
    uint32_t prev_distance = 1;
    uint32_t prev_length = 1;
    uint8_t* const window = work->window;

    while (remaining > 0) {
        const int32_t symbol = work->lookup[bits.peek(kDecompLookupBits)];
        bits.drop(work->code_len[symbol]);
        ++work->count[symbol];
        if (++work->symbols_since_build == kDecompRebuildAt) {
            makecode_r(kDecompSymbols, work);
        }
        if (symbol == kDecompEndSymbol) {
            return 0;
        }
        if (symbol < kDecompEndSymbol) {
            if (bits.overrun() || work->out_pos == work->out_end) {
                return 0;
            }
            *work->out_pos++ = static_cast<uint8_t>(symbol);
            window[window_pos] = static_cast<uint8_t>(symbol);
            window_pos = (window_pos + 1) & kWindowMask;
            --remaining;
            continue;
        }
        const int32_t m = symbol - kDecompFirstMatch;
        const int32_t distance_class = m / 9;
        const int32_t length_class = m % 9;
        if (distance_class == 1) {
            prev_distance = 1;
        } else if (distance_class >= 2) {
            prev_distance = (1u << (distance_class - 1)) + bits.take(distance_class - 1);
        }
        if (length_class == 1) {
            prev_length = 1;
        } else if (length_class >= 2) {
            prev_length = (1u << (length_class - 1)) + bits.take(length_class - 1);
        }
        if (bits.overrun()) {
            return 0;
        }
        uint32_t copy = prev_length + 2;
        if (copy > remaining) {
            copy = remaining;
        }
        remaining -= copy;
        uint32_t from = (window_pos - prev_distance) & kWindowMask;
        for (uint32_t k = 0; k < copy; ++k) {
            if (work->out_pos == work->out_end) {
                return 0;
            }
            const uint8_t byte = window[from];
            *work->out_pos++ = byte;
            window[window_pos] = byte;
            window_pos = (window_pos + 1) & kWindowMask;
            from = (from + 1) & kWindowMask;
        }
    }
    return static_cast<uint32_t>(work->out_pos - out);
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
