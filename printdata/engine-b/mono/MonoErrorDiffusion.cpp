/*
 * Carries the monochrome engine from construction through its resources to halftoned lines.
 * SetResouce_mono_2003 takes one resource a call and hands back in *next the number of the one it
 * wants next: the index leads to the matrix, the matrix to the dot-size table, and that ends with
 * -1. Each step leaves results in the engine block (rates, curve, level range, work slots) that a
 * later step builds on, so they cannot be swapped. Halftone_mono then checks that the tables are
 * present, picks a kernel from resolution, bits per dot and dot kind, and runs it line by line
 * over one shared error buffer.
 */
#include "engine-b/mono/MonoErrorDiffusion.h"

#include "common/MemoryManager.h"
#include "common/WorkMem.h"
#include "engine-b/colour/CmInternal.h"
#include "engine-b/halftone/DotSize.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

namespace hl::genB {

namespace {

constexpr int32_t kMaxLineWidth = 1 << 24;    // keeps the error buffer size within 32 bits
constexpr int64_t kMaxMatrixValues = 1 << 20; // 1024 x 1024
// 256 levels of four int32_t samples: 256 x 4 x 4 = 4096 bytes.
constexpr int32_t kLevelWorkBytes = 4096;     // per-level samples a, b, E, F of the third step
// Two int32_t per level, the adjusted value at 2 * m and the density at 2 * m + 1.
constexpr uint32_t kLevelTableBytes = 256 * 2 * 4;

std::span<WORK_STRUCT_tag> slots(ORIGINAL_HT_STRUCT* engine) {
    return {engine->work, static_cast<size_t>(kMonoWorkSlots)};
}

bool isPowerOfTwo(uint32_t v) {
    // Zero needs its own test, because 0 & (0 - 1) is 0 as well and would pass for a power of two.
    return v != 0 && (v & (v - 1)) == 0;
}

// Unlocks and frees one block: 0, kStatusUnlockFailed or kStatusFreeFailed.
int32_t releaseBlock(void* handle) {
    // The unlock comes first, and when it fails the block is not freed: its code goes back to the
    // caller as it is.
    const int32_t unlocked = MemUnlock(handle);
    if (unlocked != kStatusOk) {
        return unlocked;
    }
    return MemFree(handle);
}

// The size of a memory-manager block, or 0 when the handle is not one.
size_t blockLength(void* handle) {
    if (handle == nullptr) {
        return 0;
    }
    // A slot that is missing or has no positive size also gives 0, which read_misc_record then
    // turns down as shorter than its 12 bytes.
    const int32_t index = mem_handle_chk(handle, "blockLength");
    const MemCkSlot* slot = MemCkSlotAt(index);
    return slot != nullptr && slot->size > 0 ? static_cast<size_t>(slot->size) : 0;
}

uint32_t readRate(const uint8_t* p, int32_t bytes) {
    // Any width other than 1 is read as two bytes, so callers must have limited `bytes` to 1 or 2.
    return bytes == 1 ? p[0] : le_to_uint16_bring(p);
}

// Rows of three rates as read from a resource, before scaling (room for 512 rows).
using RateRows = uint32_t[512][3];

// Reads `levels` rows of `per_row` rates (row after row) into the rate columns `columns`.
void readRows(RateRows& rows, const uint8_t* p, int32_t levels, int32_t per_row, int32_t bytes,
              const int32_t* columns) {
    // The caller has already checked that the bytes are there and that `levels` is at most 512.
    // Columns that are not listed stay 0: with two rates per row sent to columns 0 and 2, the
    // middle rate is 0. Level 3, second of two 16-bit rates, is read from byte (3 * 2 + 1) * 2 =
    // 14.
    for (int32_t i = 0; i < levels; ++i) {
        rows[i][0] = rows[i][1] = rows[i][2] = 0;
        for (int32_t k = 0; k < per_row; ++k) {
            rows[i][columns[k]] =
                readRate(p + (static_cast<size_t>(i) * per_row + k) * bytes, bytes);
        }
    }
}

void storeTable(uint32_t (*target)[3], const RateRows& rows) {
    // 256 rows are enough even for a 512-level resource, because conv_16b_ffff_smb has by then
    // folded it into the first 256.
    for (int32_t i = 0; i < 256; ++i) {
        for (int32_t k = 0; k < 3; ++k) {
            target[i][k] = rows[i][k];
        }
    }
}

} // namespace

// ---- Little-endian reads --------------------------------------------------------------------

int32_t le_to_int32_bring(const uint8_t* p) {
    return hl::LoadLEI32(p);
}

int16_t le_to_int16_bring(const uint8_t* p) {
    return hl::LoadLEI16(p);
}

uint16_t le_to_uint16_bring(const uint8_t* p) {
    return hl::LoadLE16(p);
}

// ---- Work slots -------------------------------------------------------------------------------

int32_t Original_lock_all_work_mem(ORIGINAL_HT_STRUCT* engine) {
    return lock_all_work_mem(slots(engine));
}

int32_t Original_unlock_all_work_mem(ORIGINAL_HT_STRUCT* engine) {
    return unlock_all_work_mem(slots(engine));
}

int32_t Original_free_all_work_mem(ORIGINAL_HT_STRUCT* engine) {
    return free_all_work_mem(slots(engine));
}

int32_t Original_get_work_mem(ORIGINAL_HT_STRUCT* engine, int32_t slot, uint32_t size,
                              int32_t clear) {
    // The slot number is not checked here; it has to be one of the MONO_WORK_ indices.
    return get_work_mem(&engine->work[slot], size, clear);
}

void Original_set_work_mem(ORIGINAL_HT_STRUCT* engine, int32_t slot, void* address, void* handle,
                           uint32_t size) {
    set_work_mem(&engine->work[slot], address, handle, size);
}

// ---- Construction and the other entry points --------------------------------------------------

int32_t Original_HalftoneNew(const HT_INFO* ht, void* const* luts, const void* reserved,
                             int32_t* next, ORIGINAL_HT_STRUCT** engine) {
    // These checks run before anything is allocated, and a failure among them leaves *engine
    // unwritten.
    if (next == nullptr || engine == nullptr) {
        return kStatusBadArgument;
    }
    if (reserved != nullptr) {
        return kStatusBadReserved;
    }
    if (ht == nullptr) {
        return kStatusBadHtInfo;
    }
    if (luts == nullptr || luts[0] == nullptr) {
        return kStatusBadLutList;
    }
    const int32_t method = ht->word[kHtMethod];
    const int32_t output_type = ht->word[kHtOutputType];
    if ((method != 1 && method != 3) || (output_type != 0 && output_type != 5)) {
        return kStatusBadHtInfo;
    }
    // The line width sizes the error buffer.
    if (ht->word[kHtMaxWidth] < 0 || ht->word[kHtMaxWidth] >= kMaxLineWidth) {
        return kStatusBadHtInfo;
    }

    void* handle = nullptr;
    int32_t error = kStatusOk;
    auto* e = static_cast<ORIGINAL_HT_STRUCT*>(
        HhtLocalAlloc(&handle, &error, static_cast<int32_t>(sizeof(ORIGINAL_HT_STRUCT)), 1));
    if (e == nullptr) {
        return error;
    }
    // The block carries its own handle, since Original_HalftoneDelete gets only the engine pointer
    // and needs the handle to unlock and free it.
    e->own_handle = handle;
    *engine = e;
    e->ht_info = *ht;
    // Kind 1 makes the level tables use rate1. set_16bit_smb changes it only for a version 2
    // resource that has a second table.
    e->threshold[kThDotKind] = 1;

    // Gives the block back and clears the caller's pointer so that it does not keep a freed
    // address. No work slot owns memory during construction, so the block is all there is to
    // release. The later rejections come after *next has been written, so *next means nothing
    // unless the result is kStatusOk.
    const auto reject = [&](int32_t code) {
        releaseBlock(handle);
        *engine = nullptr;
        return code;
    };
    const int32_t input_type = ht->word[kHtInputType];
    // Input type 0 and output type 0 go together: either both are 0 or neither is.
    if ((input_type == 0) != (output_type == 0)) {
        return reject(kStatusBadHtInfo);
    }
    e->kernel = MonoKernelState{};
    e->lut_count = luts[1] != nullptr ? 2 : 1;
    // This copies the structure only. Its data and extra_data pointers still refer to the source
    // table's memory, which must stay valid until the last resource step has read it.
    std::memcpy(&e->lut[0], luts[0], sizeof(LUT_STRUCT));
    if (luts[1] != nullptr) {
        std::memcpy(&e->lut[1], luts[1], sizeof(LUT_STRUCT));
    }
    *next = e->lut[0].ht_id;
    // From here on the stored width is one more than the one passed in, and both set_ed_buffer and
    // the width check in Halftone_mono use the raised value: a width of 1000 is kept as 1001.
    e->ht_info.word[kHtMaxWidth] += 1;
    for (WORK_STRUCT_tag& slot : e->work) {
        init_workstruct(&slot);
    }
    if (ht->word[kHtExpansion] == -1 && ht->word[kHtFormat] != 0x300C8) {
        return reject(kStatusBadArgument);
    }
    // Only kMonoTypeReady (one or two bits with output type 0) is let through by the resource and
    // halftone entry points. The four-colour and refused types still give an engine that can be
    // locked, measured and deleted, but those two calls answer kStatusBadArgument.
    const int32_t bits = ht->word[kHtBitsPerDot];
    if (bits == 2 && output_type == 5) {
        e->engine_type = kMonoTypeFourColour;
    } else if ((bits == 1 || bits == 2) && output_type == 0) {
        e->engine_type = kMonoTypeReady;
    } else if (bits == 1 && output_type == 5) {
        return reject(kStatusBadArgument);
    } else {
        e->engine_type = kMonoTypeRefused;
    }
    // The pairing test above means an input type of 3 or 7 can get here only with output type 5.
    if (input_type == 3 || input_type == 7) {
        return reject(kStatusBadHtInfo);
    }
    return kStatusOk;
}

int32_t Original_HalftoneSetResource(ORIGINAL_HT_STRUCT* engine, const uint8_t* data, size_t length,
                                     int32_t* next) {
    if (engine == nullptr || engine->engine_type != kMonoTypeReady) {
        return kStatusBadArgument;
    }
    return SetResouce_mono_2003(engine, data, length, next);
}

int32_t Original_Halftone(ORIGINAL_HT_STRUCT* engine, const uint8_t* const* src,
                          uint8_t* const* dst, uint32_t out_line_bytes, int32_t bit_offset,
                          uint32_t pixels, uint32_t start_x, uint32_t lines, uint32_t line_no,
                          int32_t reserved, void* reserved_ptr) {
    if (engine == nullptr || engine->engine_type != kMonoTypeReady) {
        return kStatusBadArgument;
    }
    return Halftone_mono(engine, src, dst, out_line_bytes, bit_offset, pixels, start_x, lines,
                         line_no, reserved, reserved_ptr);
}

int32_t Original_HalftoneDelete(ORIGINAL_HT_STRUCT* engine) {
    // Deleting a null engine counts as success, so callers need not test for it.
    if (engine == nullptr) {
        return kStatusOk;
    }
    void* own = engine->own_handle;
    if (own == nullptr) {
        return kStatusNoOwnHandle;
    }
    // The slots go first because their records lie inside the engine block, which is freed last.
    // The block is released even when a slot fails, and the slots' error is then the one reported.
    const int32_t slots_rc = Original_free_all_work_mem(engine);
    const int32_t block_rc = releaseBlock(own);
    return slots_rc != kStatusOk ? slots_rc : block_rc;
}

int32_t Original_HalftoneLock(ORIGINAL_HT_STRUCT* engine) {
    return engine == nullptr ? kStatusBadArgument : Original_lock_all_work_mem(engine);
}

int32_t Original_HalftoneUnlock(ORIGINAL_HT_STRUCT* engine) {
    return engine == nullptr ? kStatusBadArgument : Original_unlock_all_work_mem(engine);
}

int32_t Original_HalftoneWorkSize(ORIGINAL_HT_STRUCT* engine) {
    if (engine == nullptr) {
        return 0;
    }
    return static_cast<int32_t>(work_mem_size(slots(engine)));
}

namespace {

ORIGINAL_HT_STRUCT* asMono(void* engine) {
    return static_cast<ORIGINAL_HT_STRUCT*>(engine);
}

int32_t monoPageEnd(void*) {
    // The engine is not looked at, and the answer is kStatusNothingDone rather than kStatusOk.
    return kStatusNothingDone;
}
const void* monoNoData(void*, uint32_t*) {
    // Nothing is written through the second pointer, so the null result is the only sign that
    // there is no data.
    return nullptr;
}
int32_t monoNoImport(void**, const uint8_t*, size_t) {
    return kStatusBadArgument;
}
int32_t monoNoGeometry(void*, const int32_t*) {
    return kStatusBadArgument;
}

} // namespace

// The entries are matched to the members of HtEngineOps by position, so their order has to follow
// that structure.
const HtEngineOps kOriginalHtEngineOps = {
    [](const HT_INFO* ht, void* const* luts, const void* reserved, int32_t* next,
       void** engine) -> int32_t {
        // Starts as null because several failures leave it untouched; the caller's handle is then
        // set to null instead of keeping an old value.
        ORIGINAL_HT_STRUCT* e = nullptr;
        const int32_t rc = Original_HalftoneNew(ht, luts, reserved, next, &e);
        *engine = e;
        return rc;
    },
    [](void* engine, const uint8_t* data, size_t length, int32_t* next) -> int32_t {
        return Original_HalftoneSetResource(asMono(engine), data, length, next);
    },
    [](void* engine, const uint8_t* const* src, uint8_t* const* dst, uint32_t out_line_bytes,
       int32_t bit_offset, uint32_t pixels, uint32_t start_x, uint32_t lines, uint32_t line_no,
       int32_t reserved, void* reserved_ptr) -> int32_t {
        return Original_Halftone(asMono(engine), src, dst, out_line_bytes, bit_offset, pixels,
                                 start_x, lines, line_no, reserved, reserved_ptr);
    },
    monoPageEnd,
    [](void* engine) -> int32_t { return Original_HalftoneDelete(asMono(engine)); },
    [](void* engine) -> int32_t { return Original_HalftoneLock(asMono(engine)); },
    [](void* engine) -> int32_t { return Original_HalftoneUnlock(asMono(engine)); },
    [](void* engine) -> int32_t { return Original_HalftoneWorkSize(asMono(engine)); },
    monoNoData,
    monoNoImport,
    monoNoGeometry,
};

// ---- Resource steps
// -------------------------------------------------------------------------------

int32_t SetResouce_mono_2003(ORIGINAL_HT_STRUCT* engine, const uint8_t* data, size_t length,
                             int32_t* next) {
    const int32_t method = engine->ht_info.word[kHtMethod];
    // `next` must be there because every step writes through it. Null data is let in with a length
    // of 0 and is left to the length checks of the step.
    if ((method != 1 && method != 3) || next == nullptr || (data == nullptr && length != 0)) {
        return kStatusBadArgument;
    }
    // Later steps rely on earlier ones: the dot-size step scales by the level_range that
    // get_mtx_data stored and reads the curve copied by the matrix step.
    switch (engine->kernel.pull.advance()) {
    case MonoStep::MatrixIndex: {
        int32_t rc = set_idx_resource(engine, data, length);
        if (rc != kStatusOk) {
            return rc;
        }
        const int32_t matrix = get_mtx_rcnum(engine);
        // -1 is what set_idx_resource leaves in entries the resource did not fill, so there is no
        // matrix for this shape of resolution.
        if (matrix == -1) {
            return kStatusBadResource;
        }
        *next = matrix;
        return set_ed_buffer(engine);
    }
    case MonoStep::Matrix: {
        const LUT_STRUCT& lut = engine->lut[0];
        // The table's own id wins when it is 1 or more; otherwise the extra record is asked. With
        // neither, *next becomes -1.
        int32_t smb = -1;
        if (lut.smb_ids[0] >= 1) {
            smb = lut.smb_ids[0];
        } else if (lut.extra_data != nullptr) {
            const int32_t rc =
                read_misc_record(lut.extra_data, blockLength(lut.extra_handle), &smb);
            if (rc != kStatusOk) {
                return rc;
            }
        }
        *next = smb;
        // The curve is looked up before the matrix is read, so a resolution without one fails
        // before any matrix memory is taken. It is copied only after get_mtx_data has succeeded.
        const int16_t* curve =
            mono_select_curve(engine->ht_info.word[kHtHRes], engine->ht_info.word[kHtVRes],
                              engine->threshold[kThLowFlag]);
        if (curve == nullptr) {
            return kStatusBadResource;
        }
        const int32_t rc = get_mtx_data(engine, data, length);
        if (rc != kStatusOk) {
            return rc;
        }
        // Entry 0 is copied like the others although it holds the low threshold rather than a
        // curve value; make_mono_level_tables takes it out again.
        for (int32_t i = 0; i < 256; ++i) {
            engine->threshold[kThCurve + i] = curve[i];
        }
        return kStatusOk;
    }
    case MonoStep::DotSize: {
        *next = -1;
        int32_t rc = set_16bit_smb(engine, data, length);
        if (rc != kStatusOk) {
            return rc;
        }
        // The level codes have to be applied between loading the rates and building the level
        // tables, as the tables are computed from the remapped rates.
        rc = mono_do_smb_idx_mod(engine);
        if (rc != kStatusOk) {
            return rc;
        }
        return make_mono_level_tables(engine);
    }
    // A call after the third step has no resource to take and is refused.
    default:
        return kStatusBadResource;
    }
}

int32_t set_idx_resource(ORIGINAL_HT_STRUCT* engine, const uint8_t* data, size_t length) {
    const ByteView in(data, length);
    // Entries behind the end mark must read as absent, not as matrix number 0 or a number from an
    // earlier resource.
    for (int16_t& entry : engine->matrix_index) {
        entry = -1;
    }
    // The list needs its -1 within the first 15 values: 200, 201, -1 fills entries 0 and 1 and
    // succeeds, while 15 numbers with no -1, or data that stops early, are refused.
    for (int32_t i = 0; i < 15; ++i) {
        if (!in.has(static_cast<uint64_t>(i) * 2, 2)) {
            return kStatusBadResource;
        }
        const int16_t value = le_to_int16_bring(data + i * 2);
        if (value == -1) {
            return kStatusOk;
        }
        engine->matrix_index[i] = value;
    }
    return kStatusBadResource;
}

int32_t get_mtx_rcnum(const ORIGINAL_HT_STRUCT* engine) {
    const int64_t h = engine->ht_info.word[kHtHRes];
    const int64_t v = engine->ht_info.word[kHtVRes];
    // The tests run from the special case to the general, and the order counts: 1440 x 720 would
    // otherwise match the 2:1 test. So 2880 x 720 takes entry 3, 2880 x 1440 entry 2, 600 x 1200
    // entry 4 and 600 x 600 entry 1. A taller ratio that is not exactly 1:2, such as 300 x 900,
    // also stays at 1. Entry 0 is never chosen.
    int32_t entry = 1;
    if ((h == 1440 && v == 720) || h >= 4 * v) {
        entry = 3;
    } else if (h == 2 * v || h > v) {
        entry = 2;
    } else if (v == 2 * h) {
        entry = 4;
    }
    return engine->matrix_index[entry];
}

int32_t set_ed_buffer(ORIGINAL_HT_STRUCT* engine) {
    // The stored width already includes the extra column from construction. Because the
    // constructor holds the width below 2^24, four bytes per cell come to about 64 MiB and the sum
    // cannot wrap.
    const uint32_t cells =
        static_cast<uint32_t>(engine->ht_info.word[kHtMaxWidth]) + 1 + 2 * kMonoErrorMargin;
    return Original_get_work_mem(engine, MONO_WORK_ERROR_BUFFER, cells * 4, 1);
}

int32_t get_mtx_data(ORIGINAL_HT_STRUCT* engine, const uint8_t* data, size_t length) {
    const ByteView in(data, length);
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t range = 0;
    size_t offset = 0;
    // A resource with the tag has a 32-byte header with its own range, width and height; without
    // it there is a 4-byte header with two size bytes. The length test must stand before the
    // compare, which reads up to byte 8.
    if (length >= 8 && std::memcmp(data + 4, kMatrixTag, 4) == 0) {
        if (!in.has(0, 32)) {
            return kStatusBadResource;
        }
        range = static_cast<uint32_t>(le_to_int32_bring(data + 16));
        width = static_cast<uint32_t>(le_to_int32_bring(data + 20));
        height = static_cast<uint32_t>(le_to_int32_bring(data + 24));
        offset = 32;
    } else {
        if (!in.has(0, 4)) {
            return kStatusBadResource;
        }
        // A byte cannot hold 256, so 255 stands for it, and a side of 255 cannot be expressed. The
        // range is then the number of cells: 16 x 16 gives 256, and the largest, 256 x 256, gives
        // 65536, just inside the limit below.
        width = data[0] == 255 ? 256 : data[0];
        height = data[1] == 255 ? 256 : data[1];
        range = width * height;
        offset = 4;
    }
    // Multiplied in 64 bits because the header fields are arbitrary: 65536 x 65536 would be 0 in
    // 32 bits and pass the size limit. Once the count is held to 2^20, its four-byte size below
    // fits easily in 32 bits.
    const uint64_t count = static_cast<uint64_t>(width) * height;
    // Columns are chosen by masking; the dither thresholds are kept in 16 bits.
    if (!isPowerOfTwo(width) || height == 0 || count > kMaxMatrixValues || range == 0 ||
        range > 65536 || !in.has(offset, count * 2)) {
        return kStatusBadResource;
    }
    const uint32_t matrix_bytes = static_cast<uint32_t>(count * 4);
    // The 1024 bytes beyond the matrix belong to the MONO_WORK_AFTER_MATRIX slot, which is set up
    // further down.
    int32_t rc = Original_get_work_mem(engine, MONO_WORK_MATRIX, matrix_bytes + 1024, 1);
    if (rc != kStatusOk) {
        return rc;
    }
    auto* matrix = static_cast<int32_t*>(engine->work[MONO_WORK_MATRIX].address);
    for (uint64_t i = 0; i < count; ++i) {
        matrix[i] = le_to_uint16_bring(data + offset + i * 2);
    }
    // This slot has no handle of its own: its memory is the tail of the matrix block. The address
    // is worked out from where that block is now, so it must be set again whenever the matrix
    // block is obtained anew.
    Original_set_work_mem(engine, MONO_WORK_AFTER_MATRIX,
                          static_cast<uint8_t*>(engine->work[MONO_WORK_MATRIX].address) +
                              matrix_bytes,
                          nullptr, 1024);
    rc = Original_get_work_mem(engine, MONO_WORK_SPARE, 1024, 1);
    if (rc != kStatusOk) {
        return rc;
    }
    // The second half of the spare block, again borrowed without a handle.
    Original_set_work_mem(engine, MONO_WORK_SPARE_HALF,
                          static_cast<uint8_t*>(engine->work[MONO_WORK_SPARE].address) + 512,
                          nullptr, 512);
    // The dimensions are stored last, so a refused resource or a failed allocation leaves the
    // earlier ones in place.
    engine->matrix_width = static_cast<int32_t>(width);
    engine->matrix_height = static_cast<int32_t>(height);
    engine->matrix_count = static_cast<int32_t>(count);
    engine->level_range = static_cast<int32_t>(range);
    return kStatusOk;
}

int32_t read_misc_record(const uint8_t* record, size_t length, int32_t* smb_number) {
    static constexpr uint8_t kRefused[6] = {0x04, 0x00, 0x00, 0x00, 0xFE, 0xFF};
    // The length test comes first, as the tag ends at byte 12. A usable record starts with the
    // int32 4, then the int16 1, the table number at byte 6 and the tag at byte 8. The number is
    // signed.
    if (record == nullptr || length < 12 || std::memcmp(record, kRefused, 6) == 0 ||
        le_to_int32_bring(record) != 4 || std::memcmp(record + 8, kSmbTag, 4) != 0 ||
        le_to_int16_bring(record + 4) != 1) {
        return kStatusBadResource;
    }
    *smb_number = le_to_int16_bring(record + 6);
    return kStatusOk;
}

int32_t conv_16b_ffff_smb(uint32_t (*rates)[3], int32_t levels, int32_t shift,
                          int32_t full_scale_flag) {
    if (levels != 256 && levels != 512) {
        return kStatusSmbLevels;
    }
    if (shift < 0 || shift > 16) {
        return kStatusBadResource;
    }
    // The full scale is 256 << shift less 1 with the flag set, else 255 << shift. Shift 8 gives
    // 65535 with the flag and 65280 without. With shift 0 both give 255, so a rate of 128 becomes
    // 128 * 65535 / 255 = 32896.
    const uint64_t max =
        full_scale_flag != 0 ? (uint64_t{256} << shift) - 1 : uint64_t{255} << shift;
    if (max != 65535) {
        for (int32_t i = 0; i < levels; ++i) {
            for (int32_t k = 0; k < 3; ++k) {
                // A rate above full scale would leave the 16-bit range after scaling. Rows before
                // it have already been rewritten by then, so on failure the caller has to discard
                // the whole set.
                if (rates[i][k] > max) {
                    return kStatusBadResource;
                }
                rates[i][k] = static_cast<uint32_t>(rates[i][k] * uint64_t{65535} / max);
            }
        }
    } else {
        for (int32_t i = 0; i < levels; ++i) {
            for (int32_t k = 0; k < 3; ++k) {
                if (rates[i][k] > 65535) {
                    return kStatusBadResource;
                }
            }
        }
    }
    // Every second level is kept, so row 100 takes row 200. Working upwards in place is fine
    // because the source row is never below the target. Rows from 256 on keep old values and are
    // not to be read.
    if (levels == 512) {
        for (int32_t i = 0; i < 256; ++i) {
            for (int32_t k = 0; k < 3; ++k) {
                rates[i][k] = rates[2 * i][k];
            }
        }
    }
    return kStatusOk;
}

int32_t set_16bit_smb(ORIGINAL_HT_STRUCT* engine, const uint8_t* data, size_t length) {
    const ByteView in(data, length);
    static constexpr int32_t kAll[3] = {0, 1, 2};
    static constexpr int32_t kFirstAndThird[2] = {0, 2};
    RateRows rows{};
    const int32_t version = get_smb_resource_version(data, length);
    int32_t rc = kStatusOk;
    // Version -1 is the bare form, 768 bytes of one-byte rates with no header. The others start
    // with a header and differ in where the rates lie and how they are scaled; except for a
    // version 2 resource with a second table, they leave through the common store at the end.
    switch (version) {
    case -1:
        if (!in.has(0, 256 * 3)) {
            return kStatusBadResource;
        }
        readRows(rows, data, 256, 3, 1, kAll);
        rc = conv_16b_ffff_smb(rows, 256, 0, 0);
        break;
    case 0: {
        if (!in.has(0, 32)) {
            return kStatusBadResource;
        }
        if (le_to_uint16_bring(data + 16) != 3) {
            return kStatusSmbForm;
        }
        const int32_t levels = le_to_uint16_bring(data + 18);
        if (levels != 256 && levels != 512) {
            return kStatusSmbLevels;
        }
        if (!in.has(32, static_cast<uint64_t>(levels) * 3)) {
            return kStatusBadResource;
        }
        readRows(rows, data + 32, levels, 3, 1, kAll);
        rc = conv_16b_ffff_smb(rows, levels, 0, 0);
        break;
    }
    case 2: {
        if (!in.has(0, 32)) {
            return kStatusBadResource;
        }
        // The second table starts right behind the first: with 256 levels of one-byte rates that
        // is 32 + 768 = byte 800. A second_kind of 0 means there is none; 1, 2 and 3 are the
        // number of 16-bit rates in each of its rows.
        const int32_t sizes = data[16];
        const int32_t second_kind = data[17];
        const int32_t levels = le_to_uint16_bring(data + 18);
        const int32_t bytes1 = data[20];
        const int32_t bytes2 = data[21];
        if (sizes != 3 || second_kind > 3 || (bytes1 != 1 && bytes1 != 2)) {
            return kStatusSmbForm;
        }
        if (levels != 256 && levels != 512) {
            return kStatusSmbLevels;
        }
        const uint64_t size1 = static_cast<uint64_t>(levels) * 3 * bytes1;
        if (!in.has(32, size1)) {
            return kStatusBadResource;
        }
        readRows(rows, data + 32, levels, 3, bytes1, kAll);
        // With the full-scale flag set, one-byte rates are stretched from 255 and two-byte rates,
        // at shift 8, already have a maximum of 65535 and stay as they are.
        rc = conv_16b_ffff_smb(rows, levels, bytes1 == 1 ? 0 : 8, 1);
        if (rc != kStatusOk || second_kind == 0) {
            break;
        }
        storeTable(engine->rate1, rows);
        if (bytes2 != 2) {
            return kStatusSmbSecondTable;
        }
        const int32_t per_row = second_kind == 2 ? 2 : second_kind;
        if (!in.has(32 + size1, static_cast<uint64_t>(levels) * per_row * 2)) {
            return kStatusBadResource;
        }
        RateRows second{};
        readRows(second, data + 32 + size1, levels, per_row, 2,
                 second_kind == 2 ? kFirstAndThird : kAll);
        rc = conv_16b_ffff_smb(second, levels, 8, 1);
        if (rc != kStatusOk) {
            return rc;
        }
        // Kinds 2 and 3 make the level tables read rate2, kind 1 rate1.
        int32_t kind = second_kind == 1 ? 2 : second_kind == 2 ? 3 : 1;
        // Two rates per row land in columns 0 and 2. If column 0 is zero at every level, only one
        // dot is in use: its rates move to column 0 and the kind becomes 2, as if the resource had
        // held one rate per row.
        if (bytes1 == 1 && second_kind == 2) {
            bool small_or_middle = false;
            for (int32_t i = 0; i < 256; ++i) {
                small_or_middle = small_or_middle || second[i][0] != 0 || second[i][1] != 0;
            }
            if (!small_or_middle) {
                for (int32_t i = 0; i < 256; ++i) {
                    second[i][0] = second[i][2];
                    second[i][2] = 0;
                }
                kind = 2;
            } else {
                kind = 3;
            }
        }
        // The table and its kind are stored together, after the last check, so that they always
        // agree.
        storeTable(engine->rate2, second);
        engine->threshold[kThDotKind] = kind;
        return kStatusOk;
    }
    case 3: {
        if (!in.has(0, 32)) {
            return kStatusBadResource;
        }
        const int32_t bits = le_to_uint16_bring(data + 20);
        if (le_to_uint16_bring(data + 16) != 3 || (bits != 8 && bits != 16)) {
            return kStatusSmbForm;
        }
        const int32_t levels = le_to_uint16_bring(data + 18);
        if (levels != 256 && levels != 512) {
            return kStatusSmbLevels;
        }
        const int32_t bytes = bits / 8;
        if (!in.has(32, static_cast<uint64_t>(levels) * 3 * bytes)) {
            return kStatusBadResource;
        }
        readRows(rows, data + 32, levels, 3, bytes, kAll);
        // With one bit per dot only the third rate counts. Moved to the first column with the
        // others zero, it passes through make_mono_level_tables unchanged as the density, and both
        // dither thresholds come out as 0.
        if (engine->ht_info.word[kHtBitsPerDot] == 1) {
            for (int32_t i = 0; i < levels; ++i) {
                rows[i][0] = rows[i][2];
                rows[i][1] = rows[i][2] = 0;
            }
        }
        rc = conv_16b_ffff_smb(rows, levels, le_to_uint16_bring(data + 22),
                               le_to_uint16_bring(data + 24));
        break;
    }
    case 4: {
        if (!in.has(0, 48)) {
            return kStatusBadResource;
        }
        const int32_t levels = le_to_uint16_bring(data + 18);
        const int32_t bits = le_to_uint16_bring(data + 20);
        const int32_t entries = le_to_uint16_bring(data + 34);
        if (bits != 16) {
            return kStatusSmbForm;
        }
        if (levels != 256 && levels != 512) {
            return kStatusSmbLevels;
        }
        // The directory holds 8-byte entries from byte 48. The first one whose leading byte is 0
        // gives the offset of the block in the four bytes after it; no such entry, or a negative
        // offset, ends in the same refusal below.
        int64_t block = -1;
        for (int32_t i = 0; i < entries; ++i) {
            const uint64_t at = 48 + static_cast<uint64_t>(i) * 8;
            if (!in.has(at, 8)) {
                return kStatusBadResource;
            }
            if (data[at] == 0) {
                block = le_to_int32_bring(data + at + 1);
                break;
            }
        }
        if (block < 0 || !in.has(static_cast<uint64_t>(block), 10)) {
            return kStatusBadResource;
        }
        if (le_to_uint16_bring(data + block + 8) != 3) {
            return kStatusSmbForm;
        }
        // Here the rates lie plane by plane instead of row by row. With 256 levels a plane is 512
        // bytes, so the second rate of level 5 is at 512 + 10 = 522 from the start of the rates.
        const uint64_t plane = static_cast<uint64_t>(levels) * 2;
        if (!in.has(static_cast<uint64_t>(block) + 96, plane * 3)) {
            return kStatusBadResource;
        }
        const uint8_t* p = data + block + 96;
        for (int32_t i = 0; i < levels; ++i) {
            for (int32_t k = 0; k < 3; ++k) {
                rows[i][k] = le_to_uint16_bring(p + k * plane + static_cast<uint64_t>(i) * 2);
            }
        }
        rc = conv_16b_ffff_smb(rows, levels, le_to_uint16_bring(data + 22),
                               le_to_uint16_bring(data + 24));
        break;
    }
    default:
        return kStatusSmbForm;
    }
    if (rc != kStatusOk) {
        return rc;
    }
    storeTable(engine->rate1, rows);
    return kStatusOk;
}

void mod_1smb_data(uint32_t (*rates)[3], const uint16_t* level_code) {
    // The rows are overwritten as the loop goes, while a later level may refer to any row, so the
    // reads need a copy.
    uint32_t old[256][3];
    std::memcpy(old, rates, sizeof(old));
    for (int32_t m = 0; m < 256; ++m) {
        const int32_t c = level_code[m];
        for (int32_t k = 0; k < 3; ++k) {
            // Codes from 0xFF00 up take the last row directly; interpolating there would read row
            // 256, past the end.
            if (c >= 0xFF00) {
                rates[m][k] = old[255][k];
                continue;
            }
            // A code is a row number in the high byte and a fraction of 256 in the low one. 0x8040
            // is row 128 plus 64/256: between rates 1000 and 1100 it gives 1000 + ((64 * 100 +
            // 128) >> 8) = 1025.
            const int32_t i = c >> 8;
            const int32_t f = c & 0xFF;
            const int32_t base = static_cast<int32_t>(old[i][k]);
            const int32_t step = static_cast<int32_t>(old[i + 1][k]) - base;
            rates[m][k] = static_cast<uint32_t>(f == 0 ? base : base + ((f * step + 128) >> 8));
        }
    }
}

int32_t mono_do_smb_idx_mod(ORIGINAL_HT_STRUCT* engine) {
    auto* info = reinterpret_cast<SmbTotalInfo*>(engine->lut[0].smb_info);
    // Storage the colour engine never filled is all zeros: its first slot would read as a
    // black record whose every level code is 0, which would flatten the tables to level 0.
    if (info->cc_num <= 0) {
        return kStatusOk;
    }
    const CC2SmbData* black = GetCC2SmbInfo(info, 0);
    // Both rate tables are remapped, since the dot kind decides only later which one is used.
    // Without a record the rates stay as loaded, and that is not an error.
    if (black != nullptr) {
        mod_1smb_data(engine->rate1, black->level_code);
        mod_1smb_data(engine->rate2, black->level_code);
    }
    return kStatusOk;
}

int32_t make_mono_level_tables(ORIGINAL_HT_STRUCT* engine) {
    int32_t* th = engine->threshold;
    const int32_t kind = th[kThDotKind];
    if (kind < 1 || kind > 3) {
        return kStatusNothingDone;
    }
    const uint32_t(*rates)[3] = kind == 1 ? engine->rate1 : engine->rate2;
    const uint64_t range = static_cast<uint32_t>(engine->level_range);
    for (int32_t i = 0; i < 256; ++i) {
        // The dither thresholds are cumulative: A covers the third rate, B the second and third
        // together, except that kind 3 has no B. With a range of 256 and all three rates at 16384,
        // A is 64 and B is 128. The density is the first rate's share of the room the others
        // leave: 16384 * 65535 / 32767 = 32768. The products need 64 bits.
        const uint64_t r1 = rates[i][0];
        const uint64_t r2 = rates[i][1];
        const uint64_t r3 = rates[i][2];
        th[kThDitherA + i] = static_cast<int32_t>(r3 * range / 65535);
        th[kThDitherB + i] = kind == 3 ? 0 : static_cast<int32_t>((r2 + r3) * range / 65535);
        // A level without small dots skips the division, so the larger dots may fill it
        // completely.
        if (r1 == 0) {
            th[kThDensity + i] = 0;
        } else if (r2 + r3 >= 65535) {
            return kStatusBadResource; // the small dot has no room left
        } else {
            th[kThDensity + i] =
                static_cast<int32_t>(std::min<uint64_t>(65535, r1 * 65535 / (65535 - r3 - r2)));
        }
    }
    // Entry 0 of the copied curve is the low threshold. It is taken out and replaced by entry 1,
    // so that densities below 256 look up a real curve value. This works once per loaded curve; a
    // second pass would take the replacement for the threshold.
    const int64_t low_threshold = th[kThCurve];
    th[kThCurve] = th[kThCurve + 1];

    // The gray diagonal of the colour table, black channel.
    const LUT_STRUCT& lut = engine->lut[0];
    // The table must be a cube of 2 to 64 nodes a side for the diagonal to exist. A grid_k of 0 is
    // accepted and counted as one black step further down.
    const int32_t n = lut.grid_r;
    if (n < 2 || n > 64 || lut.grid_g != n || lut.grid_b != n || lut.grid_k < 0 ||
        lut.grid_k > 64 || lut.outputs < 1 || lut.outputs > 16 || lut.data == nullptr) {
        return kStatusBadResource;
    }
    int32_t channel = -1;
    for (int32_t ch = 0; ch < lut.outputs && channel < 0; ++ch) {
        if (lut.ink_codes[ch] == 0) {
            channel = ch;
        }
    }
    if (channel < 0 || lut.axis_r[0] != 0 || lut.axis_r[n - 1] != 255) {
        return kStatusBadResource;
    }
    // Rising strictly from 0 to 255 means that every sampled level lies within the 256 rows, that
    // the gaps between nodes cover all other levels, and that the interpolation never divides by
    // zero.
    for (int32_t g = 1; g < n; ++g) {
        if (lut.axis_r[g] <= lut.axis_r[g - 1]) {
            return kStatusBadResource;
        }
    }

    // Scratch memory for this call alone. After it is obtained there is no early return, so the
    // release at the end is reached even when the level table cannot be allocated.
    WORK_STRUCT_tag work{};
    int32_t rc = get_work_mem(&work, kLevelWorkBytes, 1);
    if (rc != kStatusOk) {
        return rc;
    }
    // An existing level table is reused and simply overwritten.
    if (engine->work[MONO_WORK_LEVEL_TABLE].handle == nullptr) {
        rc = Original_get_work_mem(engine, MONO_WORK_LEVEL_TABLE, kLevelTableBytes, 1);
    }
    if (rc == kStatusOk) {
        // Per input level: a, b, E, F (grid levels sampled, levels between interpolated).
        auto* sample = static_cast<int32_t(*)[4]>(work.address);
        const int64_t k_count = lut.grid_k < 1 ? 1 : lut.grid_k;
        int32_t previous = -1;
        for (int32_t g = 0; g < n; ++g) {
            // The node with equal red, green and blue index and black index 0. With 17 nodes a
            // side and one black step, g = 1 is node (17 + 1) * 17 + 1 = 307.
            const int64_t node = ((static_cast<int64_t>(g) * n + g) * n + g) * k_count;
            const int32_t s = lut.data[node * lut.outputs + channel];
            const int32_t level = lut.axis_r[g];
            sample[level][0] = th[kThDitherA + s];
            sample[level][1] = th[kThDitherB + s];
            sample[level][2] = th[kThDensity + s];
            // The density is at most 65535, so its high byte always falls within the 256 curve
            // entries.
            sample[level][3] = th[kThCurve + (sample[level][2] >> 8)];
            if (previous >= 0) {
                const int32_t p = previous;
                const int32_t q = level;
                // Levels between two nodes are weighted by distance: between level 0 with value 0
                // and level 16 with value 1600, level 4 gets 1600 * 4 / 16 = 400.
                for (int32_t m = p + 1; m < q; ++m) {
                    for (int32_t v = 0; v < 4; ++v) {
                        const int64_t value = (static_cast<int64_t>(sample[p][v]) * (q - m) +
                                               static_cast<int64_t>(sample[q][v]) * (m - p)) /
                                              (q - p);
                        sample[m][v] = static_cast<int32_t>(value);
                    }
                }
            }
            previous = level;
        }
        auto* table = static_cast<int32_t*>(engine->work[MONO_WORK_LEVEL_TABLE].address);
        for (int32_t m = 0; m < 256; ++m) {
            // With the largest range a full rate gives 65536, one more than 16 bits hold. Without
            // the cap, a would spill into b's half of the packed pair and b would wrap to 0.
            const int32_t a = std::min(sample[m][0], 0xFFFF);
            const int32_t b = std::min(sample[m][1], 0xFFFF);
            const int32_t density = sample[m][2];
            // The first value is the density less its curve value times 256: density 32768 with
            // curve value 100 gives 7168. A level of density 0 takes the negated low threshold
            // times 65536 instead.
            table[2 * m] = density != 0 ? density - sample[m][3] * 256
                                        : static_cast<int32_t>(-(low_threshold * 65536));
            table[2 * m + 1] = density;
            th[kThDitherPair + m] =
                static_cast<int32_t>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 16);
        }
    }
    const int32_t release_rc = releaseBlock(work.handle);
    // An error from building the tables comes before one from releasing the scratch block.
    return rc != kStatusOk ? rc : release_rc;
}

// ---- Band -------------------------------------------------------------------------------------

MonoKernel mono_select_kernel(const ORIGINAL_HT_STRUCT* engine) {
    const int64_t h = engine->ht_info.word[kHtHRes];
    const int64_t v = engine->ht_info.word[kHtVRes];
    if (engine->ht_info.word[kHtBitsPerDot] == 2) {
        // With two bits per dot, kinds 1 and 3 have kernels; another kind, or a ratio kind 3 does
        // not cover, gives null, which Halftone_mono reports as kStatusBadResolution. One-bit
        // output always finds a kernel.
        switch (engine->threshold[kThDotKind]) {
        case 1:
            return v == 2 * h ? mon_ed_smb_1x2 : mon_ed_smb_1x1;
        case 3:
            // Must be tested before the 2:1 ratio, which 2880 x 1440 also meets.
            if (h == 2880 && v == 1440) {
                return mon_ed_mb_4x2;
            }
            if (h == 2 * v) {
                return mon_ed_mb_2x1;
            }
            if (h == 4 * v) {
                return mon_ed_mb_4x1;
            }
            return nullptr;
        default:
            return nullptr;
        }
    }
    return h == 2 * v ? mon_ed_b_2x1 : mon_ed_b_1x1;
}

int32_t Halftone_mono(ORIGINAL_HT_STRUCT* engine, const uint8_t* const* src, uint8_t* const* dst,
                      uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                      uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t reserved,
                      void* reserved_ptr) {
    const HT_INFO& ht = engine->ht_info;
    // Added in 64 bits so that a huge start_x cannot wrap round to a small sum.
    if (static_cast<uint64_t>(pixels) + start_x > static_cast<uint32_t>(ht.word[kHtMaxWidth])) {
        return 518;
    }
    if (reserved != 0) {
        return 522;
    }
    if (ht.word[kHtOutputType] != 0) {
        return kStatusBadArgument;
    }
    // A band needs the finished tables (all three resources, engine locked), its line
    // pointers, and output lines that hold every dot.
    if (engine->work[MONO_WORK_LEVEL_TABLE].address == nullptr ||
        engine->work[MONO_WORK_ERROR_BUFFER].address == nullptr ||
        engine->work[MONO_WORK_MATRIX].address == nullptr || src == nullptr || dst == nullptr ||
        lines < 1 || lines > 2 || bit_offset < 0 || ht.word[kHtExpansion] < -1) {
        return kStatusBadArgument;
    }
    const int32_t bits = ht.word[kHtBitsPerDot] == 2 ? 2 : 1;
    // bit_offset is counted in dots here, as it is multiplied by the bits per dot. An offset of 4
    // and 1001 pixels at two bits are 2010 bits, which round up to 252 bytes.
    const uint64_t needed_bits = (static_cast<uint64_t>(bit_offset) + pixels) * bits;
    if ((needed_bits + 7) / 8 > out_line_bytes) {
        return kStatusBadArgument;
    }
    // All line pointers are checked before the first kernel call, so a band refused here has
    // written no dots.
    for (uint32_t l = 0; l < lines; ++l) {
        if (src[l] == nullptr || dst[l] == nullptr) {
            return kStatusBadArgument;
        }
    }
    const MonoKernel kernel = mono_select_kernel(engine);
    if (kernel == nullptr) {
        return kStatusBadResolution;
    }
    // The lines run in rising order, each with its own line number, because they work on the same
    // error buffer one after the other.
    for (uint32_t l = 0; l < lines; ++l) {
        kernel(engine, src[l], dst[l], out_line_bytes, bit_offset, pixels, start_x, lines,
               line_no + l, reserved, reserved_ptr);
    }
    return kStatusOk;
}

} // namespace hl::genB
