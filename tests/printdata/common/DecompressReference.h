// The resource decoder in its plainest form (byte-at-a-time bit reader, window copied byte by
// byte): the reference the table-driven decoder is compared with. Test use only.
#pragma once

#include "common/Decompress.h"
#include "foundation/ByteOrder.h"

#include <cstring>
#include <utility>

namespace hl::pd::reference {

// The fields of the work area the decoder uses.
struct State {
    // Indexed by the next kDecompLookupBits bits of input; a code shorter than that fills every
    // slot that begins with it.
    int32_t lookup[1 << kDecompLookupBits];
    int32_t code_len[kDecompSymbols];
    int32_t count[kDecompSymbols];
    // Equals the sum of the counts after a rebuild; after the first build decompress() replaces it
    // with kDecompFirstCounter.
    int32_t symbols_since_build;
    uint8_t window[kDecompWindow];
    uint8_t* out_end;
    uint8_t* out_pos;
    int32_t order[kDecompSymbols];
    int32_t tree[kDecompSymbols - 1][3];
    int32_t builds;
};

constexpr int32_t kMaxCodeLength = kDecompLookupBits;
// Stands in for the weight of an exhausted queue in makeCodes(), so real weights have to stay
// below it.
constexpr int32_t kNoWeight = 32767;
// The AND equals a modulo only while kDecompWindow is a power of two.
constexpr uint32_t kWindowMask = kDecompWindow - 1;

// MSB-first bit reader; bytes past the end of the input read as zero.
class BitReader {
public:
    BitReader(const uint8_t* data, uint32_t length, uint32_t start)
        : m_data(data), m_length(length), m_pos(start) {}

    uint32_t peek(int32_t n) {
        fill(n);
        return static_cast<uint32_t>(m_buffer >> (m_bits - n)) & ((1u << n) - 1u);
    }
    void drop(int32_t n) { m_bits -= n; }
    // True once more bits have been consumed than the input holds (the zero fill past the end
    // serves only the look-ahead and the padding of the last byte).
    bool overrun() const {
        // The zero fill is loaded last, so it is untouched while at least that many bits remain.
        // With m_length 10 and m_pos 12, 16 fill bits were loaded: m_bits 16 is still fine, 15
        // means one was consumed.
        return m_pos > m_length &&
               (static_cast<uint64_t>(m_pos - m_length) * 8 > static_cast<uint64_t>(m_bits));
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
        while (m_bits < n) {
            const uint8_t byte = m_pos < m_length ? m_data[m_pos] : 0;
            // Counts on past the end of the input, because overrun() measures the zero fill by it.
            ++m_pos;
            m_buffer = (m_buffer << 8) | byte;
            m_bits += 8;
        }
    }

    const uint8_t* m_data;
    uint32_t m_length;
    uint32_t m_pos;
    uint64_t m_buffer = 0;
    int32_t m_bits = 0;
};

// Builds a length-limited Huffman code from work->count, fills code_len and lookup from it, then
// restarts the counts. Packer and decoder must agree on every tie here, or the rest of the stream
// decodes differently.
inline void makeCodes(int32_t count, State* work) {
    int32_t* order = work->order;
    int32_t counts[kDecompSymbols];
    for (int32_t i = 0; i < count; ++i) {
        order[i] = i;
        counts[i] = work->count[i];
    }
    // Shell sort, descending; equal counts keep their order within each pass.
    for (int32_t gap = count / 2; gap > 0; gap /= 2) {
        for (int32_t i = gap; i < count; ++i) {
            // The strict comparison leaves equal neighbours alone, but the wide gaps can still
            // carry a symbol past its equals. The gap sequence therefore decides which of them
            // gets the shorter code.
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
    // Nodes are made in rising weight, so the lightest unused one is at next_internal. With 392
    // counts of 1, nodes 0 to 195 pair up the leaves and the later ones join nodes.
    for (int32_t node = 0; node < count - 1; ++node) {
        int32_t weight = 0;
        for (int32_t child = 0; child < 2; ++child) {
            const int32_t internal_weight =
                next_internal < node ? work->tree[next_internal][2] : kNoWeight;
            const int32_t leaf_weight = leaf >= 0 ? counts[leaf] : kNoWeight;
            // On a tie the leaf is taken, which keeps the tree shallow.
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
        // Two leaves leave the deepest level: one replaces their parent, the other pairs with a
        // leaf from a shallower level. From 14 with a leaf at 9: level 14 loses two, 13 gains one,
        // 9 loses one, 10 gains two. Neither the number of leaves nor the code space used changes.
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
        // With all counts equal, 'A' has the 8-bit code 65, so it fills the 16 slots 1040 to 1055.
        const uint32_t span = 1u << (kMaxCodeLength - length);
        const uint32_t first = code << (kMaxCodeLength - length);
        for (uint32_t k = 0; k < span; ++k) {
            work->lookup[first + k] = symbol;
        }
        ++code;
        --per_length[length];
    }

    // Restarting at 1 rather than 0 keeps a code for symbols that do not occur before the next
    // build.
    for (int32_t i = 0; i < count; ++i) {
        work->count[i] = 1;
    }
    work->symbols_since_build = count;
    ++work->builds;
}

// Returns the bytes written, or 0 on failure, when part of the output may already be written. An
// expanded length of 0 returns the input length and writes nothing.
inline uint32_t decompress(const uint8_t* stream, uint32_t length, uint8_t* out, uint32_t capacity,
                           State* work) {
    std::memset(work->lookup, 0, sizeof work->lookup);
    std::memset(work->code_len, 0, sizeof work->code_len);
    std::memset(work->count, 0, sizeof work->count);
    work->symbols_since_build = 0;
    // A match may reach back before the first output byte; it then copies these zeros.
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
    makeCodes(kDecompSymbols, work);
    // Must follow makeCodes(), which sets this counter itself; the first rebuild comes after 1096
    // symbols, later ones after 3704.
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
        // The length has to be read before the rebuild below, which overwrites code_len. The
        // current symbol is counted in that rebuild, and its extra bits are read afterwards.
        bits.drop(work->code_len[symbol]);
        ++work->count[symbol];
        if (++work->symbols_since_build == kDecompRebuildAt) {
            makeCodes(kDecompSymbols, work);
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
        // Symbol 257 + 3 * 9 + 2 gives m = 29: distance class 3 (4 plus two extra bits) and length
        // class 2 (2 plus one extra bit). Class 0 keeps the previous value, and the distance bits
        // come first.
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
        // A length value of 2 copies 4 bytes. Only the copy is clipped, so prev_length keeps the
        // full value for a later class 0.
        uint32_t copy = prev_length + 2;
        if (copy > remaining) {
            copy = remaining;
        }
        remaining -= copy;
        // The subtraction may wrap below zero; the mask turns that into a position near the
        // window's end.
        uint32_t from = (window_pos - prev_distance) & kWindowMask;
        for (uint32_t k = 0; k < copy; ++k) {
            if (work->out_pos == work->out_end) {
                return 0;
            }
            // Read after the previous byte was stored, so a match longer than its distance repeats
            // its own output; distance 1 gives a run.
            const uint8_t byte = window[from];
            *work->out_pos++ = byte;
            window[window_pos] = byte;
            window_pos = (window_pos + 1) & kWindowMask;
            from = (from + 1) & kWindowMask;
        }
    }
    return static_cast<uint32_t>(work->out_pos - out);
}

} // namespace hl::pd::reference
