/*
 * Compresses a byte buffer in two stages: a greedy match search turns it into symbols, and an
 * adaptive prefix code writes these as bits after a header. The code table is not stored; it is
 * rebuilt from counts of the symbols already written, so a decoder has to repeat the same steps at
 * the same moments. Changes to sorting, tie-breaking or rebuild timing therefore change the
 * format. For the colour table layout the table bytes are regrouped by channel before the search.
 */
#include "reswriter/PackWriter.h"

#include "common/Decompress.h"
#include "common/Status.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace hl::res {

namespace {

constexpr int32_t kSymbols = hl::pd::kDecompSymbols;
constexpr int32_t kFirstMatch = hl::pd::kDecompFirstMatch;
constexpr int32_t kRebuildAt = hl::pd::kDecompRebuildAt;
constexpr int32_t kFirstCounter = hl::pd::kDecompFirstCounter;
constexpr uint32_t kMaxDistance = hl::pd::kDecompWindow - 1;
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 257;

// The adaptive code: counts per symbol, rebuilt into canonical codes at fixed intervals.
// Follows the decoder's construction step for step (sort, tree, length limit, assignment).
class AdaptiveCode {
public:
    AdaptiveCode() {
        m_counts.fill(1);
        build();
        // Must follow build(), which sets the counter to kSymbols; the first interval starts from
        // its own value.
        m_counter = kFirstCounter;
    }

    int32_t length(int32_t symbol) const { return m_length[symbol]; }
    uint32_t code(int32_t symbol) const { return m_code[symbol]; }

    // Call this after the symbol's code has been written, since a rebuild here replaces the codes
    // at once.
    void count(int32_t symbol) {
        ++m_counts[symbol];
        if (++m_counter == kRebuildAt) {
            build();
        }
    }

private:
    void build() {
        std::array<int32_t, kSymbols> order{};
        std::array<int32_t, kSymbols> sorted = m_counts;
        for (int32_t i = 0; i < kSymbols; ++i) {
            order[i] = i;
        }
        // Shell sort, largest count first. It is not stable, so the gap sequence and the strict
        // comparison decide the order of equal counts, and with it which symbol gets which code.
        // Another sort would give a different stream.
        for (int32_t gap = kSymbols / 2; gap > 0; gap /= 2) {
            for (int32_t i = gap; i < kSymbols; ++i) {
                for (int32_t j = i - gap; j >= 0 && sorted[j] < sorted[j + gap]; j -= gap) {
                    std::swap(sorted[j], sorted[j + gap]);
                    std::swap(order[j], order[j + gap]);
                }
            }
        }

        // Huffman tree over the sorted counts: leaves from the smallest end, internal nodes
        // oldest first, an internal node chosen only when strictly lighter than the leaf.
        struct Node {
            int32_t child[2]; // < 0: leaf with sorted position -(1 + pos); >= 0: node index
            int32_t weight;
        };
        std::array<Node, kSymbols - 1> nodes{};
        int32_t leaf = kSymbols - 1;
        int32_t oldest = 0;
        for (int32_t n = 0; n < kSymbols - 1; ++n) {
            nodes[n].weight = 0;
            for (int32_t& child : nodes[n].child) {
                // 32767 stands for a source that has run out, so the other one is taken. On a tie
                // the leaf wins: sorted counts 2 1 1 join the two ones into a node of weight 2,
                // then the leaf 2 becomes the first child of the root.
                const int32_t internal = oldest < n ? nodes[oldest].weight : 32767;
                const int32_t leaf_weight = leaf >= 0 ? sorted[leaf] : 32767;
                if (internal < leaf_weight) {
                    child = oldest++;
                    nodes[n].weight += internal;
                } else {
                    child = -(1 + leaf--);
                    nodes[n].weight += leaf_weight;
                }
            }
        }
        std::array<int32_t, kSymbols + 1> per_length{};
        // The last node built is the root. Just the number of leaves per depth is kept, because
        // the sorted order settles who gets the short codes.
        countDepths(nodes.data(), kSymbols - 2, 0, per_length);

        int32_t deepest = kSymbols;
        while (per_length[deepest] == 0) {
            --deepest;
        }
        deepest = hl::pd::LimitCodeLengths(per_length.data(), deepest);

        uint32_t code = 0;
        int32_t len = 0;
        for (int32_t i = 0; i < kSymbols; ++i) {
            // Moving to a longer length appends a 0 bit to the next code. One code of length 1 and
            // two of length 2 give 0, 10, 11. The counts must add up to kSymbols, or this loop
            // would run past the array.
            while (per_length[len] == 0) {
                ++len;
                code <<= 1;
            }
            m_length[order[i]] = len;
            m_code[order[i]] = code++;
            --per_length[len];
        }
        // Counts restart at 1, so unseen symbols keep a code too, and the counter restarts at
        // kSymbols, the sum of those ones.
        m_counts.fill(1);
        m_counter = kSymbols;
    }

    template <typename Nodes>
    static void countDepths(const Nodes* nodes, int32_t node, int32_t depth,
                            std::array<int32_t, kSymbols + 1>& per_length) {
        for (int32_t child : nodes[node].child) {
            if (child < 0) {
                ++per_length[depth + 1];
            } else {
                countDepths(nodes, child, depth + 1, per_length);
            }
        }
    }

    std::array<int32_t, kSymbols> m_counts{};
    std::array<int32_t, kSymbols> m_length{};
    std::array<uint32_t, kSymbols> m_code{};
    int32_t m_counter = 0;
};

// Appends bits to a vector it does not own, highest bit first. put(5, 3) followed by flush() on an
// empty writer adds the byte 10100000. Bits of an unfinished byte stay in the object until
// flush(), which adds nothing when the last byte is full.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void put(uint32_t value, int32_t bits) {
        for (int32_t i = bits - 1; i >= 0; --i) {
            m_current = static_cast<uint8_t>((m_current << 1) | ((value >> i) & 1u));
            if (++m_used == 8) {
                m_out.push_back(m_current);
                m_current = 0;
                m_used = 0;
            }
        }
    }
    void flush() {
        if (m_used > 0) {
            m_out.push_back(static_cast<uint8_t>(m_current << (8 - m_used)));
            m_current = 0;
            m_used = 0;
        }
    }

private:
    std::vector<uint8_t>& m_out;
    uint8_t m_current = 0;
    int32_t m_used = 0;
};

// Width of the class that codes `value` (>= 2): the class c with 2^(c-1) <= value < 2^c.
int32_t classOf(uint32_t value) {
    return static_cast<int32_t>(std::bit_width(value));
}

} // namespace

std::vector<PackSymbol> ParseSymbols(std::span<const uint8_t> data) {
    constexpr uint32_t kHashBits = 15;
    constexpr int32_t kMaxChain = 64;
    std::vector<int32_t> head(1u << kHashBits, -1);
    std::vector<int32_t> prev(data.size(), -1);
    const auto hashAt = [&data](size_t i) {
        const uint32_t v = (static_cast<uint32_t>(data[i]) << 16) |
                           (static_cast<uint32_t>(data[i + 1]) << 8) | data[i + 2];
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    // Makes position i the newest of its hash chain: `head` holds the latest position for a hash,
    // `prev` the one before it. The last two positions are left out, as the hash reads three
    // bytes.
    const auto insert = [&](size_t i) {
        if (i + kMinMatch <= data.size()) {
            const uint32_t h = hashAt(i);
            prev[i] = head[h];
            head[h] = static_cast<int32_t>(i);
        }
    };

    std::vector<PackSymbol> symbols;
    uint32_t prev_distance = 1;
    uint32_t prev_value = 1;
    size_t i = 0;
    while (i < data.size()) {
        uint32_t best_len = 0;
        uint32_t best_dist = 0;
        if (i + kMinMatch <= data.size()) {
            const uint32_t limit =
                static_cast<uint32_t>(std::min<size_t>(kMaxMatch, data.size() - i));
            // Position i is not in the chain yet, so it cannot match itself and the distance is at
            // least 1.
            int32_t candidate = head[hashAt(i)];
            for (int32_t chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
                const uint32_t dist = static_cast<uint32_t>(i - static_cast<size_t>(candidate));
                // Chains run from newest to oldest, so everything further along is out of reach
                // too.
                if (dist > kMaxDistance) {
                    break;
                }
                uint32_t len = 0;
                // Comparing the bytes also weeds out hash collisions. The source may run into the
                // bytes being matched: in "aaaaa" the first byte is a literal and the other four
                // match at distance 1.
                while (len < limit && data[candidate + len] == data[i + len]) {
                    ++len;
                }
                // Strictly longer, so the nearest of equally long matches is kept.
                if (len > best_len) {
                    best_len = len;
                    best_dist = dist;
                    if (len == limit) {
                        break;
                    }
                }
                candidate = prev[candidate];
            }
        }
        if (best_len < kMinMatch) {
            symbols.push_back({data[i], 0, 0});
            insert(i);
            ++i;
            continue;
        }
        PackSymbol s{kFirstMatch, 0, 0};
        int32_t dclass = 0;
        // Class 0 means the same distance as the previous match and needs no extra bits; literals
        // in between do not reset it. The length below works the same way.
        if (best_dist != prev_distance) {
            dclass = best_dist == 1 ? 1 : classOf(best_dist);
            if (dclass >= 2) {
                s.distance_bits = best_dist - (1u << (dclass - 1));
            }
        }
        // Lengths 3 to 257 become 1 to 255, which fit classes 1 to 8; with class 0 that makes the
        // factor 9 below. Distance 100 and length 10, both new, give classes 7 and 4, extra bits
        // 36 and 0, and symbol 257 + 63 + 4 = 324.
        const uint32_t value = best_len - 2;
        int32_t lclass = 0;
        if (value != prev_value) {
            lclass = value == 1 ? 1 : classOf(value);
            if (lclass >= 2) {
                s.length_bits = value - (1u << (lclass - 1));
            }
        }
        s.symbol = kFirstMatch + dclass * 9 + lclass;
        prev_distance = best_dist;
        prev_value = value;
        symbols.push_back(s);
        // Positions inside the match are entered as well, so later matches can start there.
        for (uint32_t k = 0; k < best_len; ++k) {
            insert(i + k);
        }
        i += best_len;
    }
    return symbols;
}

// Symbols must lie in 0 to kSymbols - 1, as they index the code tables unchecked. No end symbol is
// added; the caller includes one if the stream needs it.
std::vector<uint8_t> EncodeSymbols(std::span<const PackSymbol> symbols, uint32_t expanded_length,
                                   PackLayout layout) {
    std::vector<uint8_t> out(hl::pd::kPackedHeaderBytes, 0);
    std::memcpy(out.data(), hl::pd::kPackedSignature, sizeof hl::pd::kPackedSignature);
    out[hl::pd::kPackedLayoutAt] = static_cast<uint8_t>(layout);
    hl::StoreLE32(out.data() + hl::pd::kPackedExpandedLengthAt, expanded_length);

    AdaptiveCode code;
    BitWriter bits(out);
    for (const PackSymbol& s : symbols) {
        // Code and length are read before count(), which may rebuild the table.
        bits.put(code.code(s.symbol), code.length(s.symbol));
        code.count(s.symbol);
        if (s.symbol >= kFirstMatch) {
            const int32_t m = s.symbol - kFirstMatch;
            const int32_t dclass = m / 9;
            const int32_t lclass = m % 9;
            if (dclass >= 2) {
                bits.put(s.distance_bits, dclass - 1);
            }
            if (lclass >= 2) {
                bits.put(s.length_bits, lclass - 1);
            }
        }
    }
    bits.flush();
    // Known once flush() has written the last byte. The length counts from the expanded-length
    // field, so it covers the header bytes from there on as well as the bit stream.
    hl::StoreLE32(out.data() + hl::pd::kPackedStreamLengthAt,
                  static_cast<uint32_t>(out.size() - hl::pd::kPackedExpandedLengthAt));
    return out;
}

std::vector<uint8_t> PackResource(std::span<const uint8_t> data, PackLayout layout) {
    if (data.empty()) {
        return {};
    }
    if (layout == PackLayout::Plain) {
        const std::vector<PackSymbol> symbols = ParseSymbols(data);
        return EncodeSymbols(symbols, static_cast<uint32_t>(data.size()), layout);
    }
    uint64_t start = 0;
    uint32_t channels = 0;
    uint64_t length = 0;
    // The size test comes first because the locator takes a 32-bit size.
    if (data.size() > UINT32_MAX ||
        hl::pd::locateColourTable(data.data(), static_cast<uint32_t>(data.size()), &start,
                                  &channels, &length) != hl::pd::kStatusOk) {
        return {};
    }
    // Starting from a full copy keeps the bytes outside the table unchanged.
    std::vector<uint8_t> planar(data.begin(), data.end());
    const size_t points = length / channels;
    for (size_t g = 0; g < points; ++g) {
        for (size_t c = 0; c < channels; ++c) {
            // Gathers the bytes of one channel: with 2 channels and 3 points, a0 b0 a1 b1 a2 b2
            // becomes a0 a1 a2 b0 b1 b2. Reading from `data` rather than `planar` avoids picking
            // up bytes already moved.
            planar[start + c * points + g] = data[start + g * channels + c];
        }
    }
    const std::vector<PackSymbol> symbols = ParseSymbols(planar);
    return EncodeSymbols(symbols, static_cast<uint32_t>(planar.size()), layout);
}

} // namespace hl::res
