// Decoder of packed resources: LZ77 over a 16 KiB window, symbols coded with canonical
// prefix codes rebuilt from the running symbol counts at fixed intervals.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hl::pd {

inline constexpr int32_t kDecompSymbols = 392; // 256 literals, end, 135 matches
inline constexpr int32_t kDecompEndSymbol = 256;
inline constexpr int32_t kDecompFirstMatch = 257;
inline constexpr int32_t kDecompLookupBits = 12; // also the longest code
inline constexpr int32_t kDecompWindow = 16384;
inline constexpr int32_t kDecompRebuildAt = 4096;    // symbol counter value that rebuilds the codes
inline constexpr int32_t kDecompFirstCounter = 3000; // symbol counter after the initial build

// Limits the code lengths of a complete prefix code to kDecompLookupBits, keeping it complete.
// per_length[d] counts the codes of length d for d in 1..deepest (deepest: the longest length
// with codes). While a length is too long, the two deepest codes move up one level and the
// deepest shorter code (at most deepest - 2) splits in two. The decoder and the resource
// writer build their codes through this one routine, so they agree bit for bit. Returns the
// longest length left.
inline int32_t LimitCodeLengths(int32_t* per_length, int32_t deepest) {
    while (deepest > kDecompLookupBits) {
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
    return deepest;
}

// Packed-resource header: the signature (7 bytes), the layout byte, the stream length (u32 LE,
// bytes from kPackedExpandedLengthAt on), the expanded length (u32 LE); the coded stream follows.
inline constexpr size_t kPackedLayoutAt = 7;
inline constexpr size_t kPackedStreamLengthAt = 8;
inline constexpr size_t kPackedExpandedLengthAt = 12;
inline constexpr size_t kPackedHeaderBytes = 16;

// Signature of a packed resource; the last byte tells plain (B9) from a colour table stored
// plane by plane (BA).
inline constexpr uint8_t kPackedSignature[7] = {0x9D, 0xBB, 0x92, 0x3D, 0x2F, 0x37, 0x2B};
inline constexpr uint8_t kPackedPlain = 0xB9;
inline constexpr uint8_t kPackedPlanes = 0xBA;

// The decoder's work area (one block of the memory manager).
struct DecompCommonInfo {
    int32_t lookup[1 << kDecompLookupBits]; // symbol for every 12-bit prefix
    int32_t code_len[kDecompSymbols];
    int32_t count[kDecompSymbols];
    int32_t symbols_since_build;
    uint8_t window[kDecompWindow];
    uint8_t* out_end;
    uint8_t* out_pos;
    int32_t order[kDecompSymbols];       // symbols sorted by count
    int32_t tree[kDecompSymbols - 1][3]; // two children, weight
    void* own_handle;
    void* out_handle;
    uint8_t* out_buffer;
    uint32_t out_capacity;
    uint32_t expanded_length;
    uint8_t expanded; // 1 when the last DeComp produced an expanded buffer
    // Tests and diagnostics: how many times the code tables have been built in the last
    // Decompress call (the initial build included).
    int32_t builds;
    // The decoder's own table: for every 12-bit prefix the symbol its code starts and all the
    // bits that symbol takes (its code and a match's extra bits), so that one look-up resolves
    // a whole symbol with its extra bits; 16 bits an entry keep it small beside the window.
    uint16_t decode[1 << kDecompLookupBits];
};

// Finds the colour table of an expanded colour LUT resource (either header form): its start,
// its channel count and its length in bytes. kStatusOk, or kStatusBadColourTable.
int32_t locateColourTable(const uint8_t* data, uint32_t length, uint64_t* start, uint32_t* channels,
                          uint64_t* table_length);

// Allocates a work area into *work (null first). 0; kStatusAllocFailed for a null argument or
// failed allocation; kStatusLockFailed for a failed lock.
int32_t DeCompNew(DecompCommonInfo** work);
// Expands `resource` (length bytes) when it carries the packed signature, else passes it
// through. *result / *result_length receive the data to use: the work area's buffer (valid
// until the next DeComp or DeCompDelete) or the input itself. 0; kStatusBadPackedData for a null
// argument or invalid packed data; kStatusBadColourTable for a colour table that cannot be
// re-interleaved; kStatusAllocFailed to kStatusFreeFailed for memory errors.
int32_t DeComp(DecompCommonInfo* work, const uint8_t* resource, size_t length,
               const uint8_t** result, size_t* result_length);
// Releases the output buffer and the work area. 0; kStatusUnlockFailed or kStatusFreeFailed for the
// first memory error; kStatusFreeFailed for a null argument.
int32_t DeCompDelete(DecompCommonInfo* work);

// Expands one resource and hands it to an engine's set-resource, `set_resource(data, length)`.
// The expanded data lives in the decoder's work area and is gone when this returns. The
// decoder's code, else the engine's, else the release's.
template <typename SetResource>
int32_t pullExpandedResource(const uint8_t* resource, size_t length, SetResource set_resource) {
    DecompCommonInfo* work = nullptr;
    int32_t rc = DeCompNew(&work);
    if (rc != 0) {
        return rc;
    }
    const uint8_t* data = nullptr;
    size_t data_length = 0;
    rc = DeComp(work, resource, length, &data, &data_length);
    if (rc != 0) {
        DeCompDelete(work);
        return rc;
    }
    const int32_t engine_rc = set_resource(data, data_length);
    const int32_t delete_rc = DeCompDelete(work);
    return engine_rc != 0 ? engine_rc : delete_rc;
}

// Decodes the stream that starts at the expanded-length word. Returns the number of bytes
// written, 0 for failure, or `length` when the expanded length is 0.
uint32_t Decompress(const uint8_t* stream, uint32_t length, uint8_t* out, uint32_t capacity,
                    DecompCommonInfo* work);
// Builds the code tables from the symbol counts (count is always kDecompSymbols).
void makecode_r(int32_t count, DecompCommonInfo* work);

namespace detail {

// The forms of the code build's sort of the symbols by count, narrowest first: its last merges
// one key at a time, or sixteen at a time in 512-bit vectors (x86-64 with AVX-512F). Both give
// the same order.
enum class CountSortForm { Scalar, Vector512 };
// The widest form this build and processor have; the decoder uses it.
CountSortForm WidestCountSortForm();
// makecode_r(kDecompSymbols, work) with the given form of the sort, or the widest there is if
// that is narrower.
void MakeCodesWith(CountSortForm form, DecompCommonInfo* work);

} // namespace detail

} // namespace hl::pd
