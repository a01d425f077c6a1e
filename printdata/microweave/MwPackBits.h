// PackBits run-length coding of raster rows: the engine's coder and the matching decoder.
// Blocks: a control byte c of 0 to 127 followed by c + 1 literal bytes, or a control byte
// 1 - k (k from 2 to 128, 0xFF down to 0x81) followed by one byte that stands for k copies.
// 0x80 is never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace hl::mw {

// Codes `n` bytes of `src`. |mode| is the shortest run coded as a repeat (at least 2); with a
// positive mode a literal block starts with that many bytes, with a negative one with the run
// at its start. Writes to `dst` (room for MW_CompressRoom bytes, which it may write beyond the
// coded size) only with `write`; answers the coded size either way.
uint32_t MW_Compress(const uint8_t* src, uint8_t* dst, uint32_t n, bool write, int8_t mode);

// The most bytes MW_Compress writes for `n` bytes: a literal block's control byte per 127 bytes,
// and with repeats of two bytes (|mode| of 2 or less) a lone literal byte and a repeat of two,
// four bytes, for every three.
constexpr size_t MW_CompressRoom(size_t n, int8_t mode) {
    return (mode >= -2 && mode <= 2) ? n + n / 2 + 2 : n + n / 127 + 2;
}

// Decodes from `src` until `want` bytes are produced, appending them to `out`, as the printer
// reads its runs: a control byte c below 0x80 is c + 1 literal bytes, any other 257 - c copies
// of the next byte (0x80 a run of 129, which the direct raster road's band coder writes). Answers
// the bytes of `src` used, or nothing when the input ends first or a block would produce more
// than `want` bytes; `out` then holds what was decoded before.
std::optional<size_t> UnpackBits(std::span<const uint8_t> src, size_t want,
                                 std::vector<uint8_t>& out);

} // namespace hl::mw
