// Inputs that stand for a sequence of resources (a resource pull) are written as chunks: a
// 16-bit little-endian length, then that many bytes. A last chunk whose length runs past the
// input takes what is left.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hl::fuzz {

inline std::vector<std::span<const uint8_t>> SplitChunks(std::span<const uint8_t> input) {
    std::vector<std::span<const uint8_t>> chunks;
    while (input.size() >= 2) {
        const size_t length =
            std::min<size_t>(input[0] | (size_t{input[1]} << 8), input.size() - 2);
        chunks.push_back(input.subspan(2, length));
        input = input.subspan(2 + length);
    }
    return chunks;
}

// The inverse, for the seed writer.
inline void AppendChunk(std::vector<uint8_t>& out, std::span<const uint8_t> chunk) {
    out.push_back(static_cast<uint8_t>(chunk.size()));
    out.push_back(static_cast<uint8_t>(chunk.size() >> 8));
    out.insert(out.end(), chunk.begin(), chunk.end());
}

} // namespace hl::fuzz
