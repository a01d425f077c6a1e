// The job's memory manager, the one-resource-at-a-time resource manager and its decompressor.
//
// Every block of a job is one handle of the checking handle allocator (common/MemoryManager.h),
// recorded in a chain of table blocks of 30 slots, so the whole job is released by one call and
// its size can be counted. The resource manager fetches numbered resources through the resource
// reader of the job road (road/ResourceAccess.h) and expands packed ones with the common stream
// decoder (common/Decompress.h) into one output buffer that grows and is reused.
#pragma once

#include "common/Decompress.h"

#include <cstddef>
#include <cstdint>

namespace hl::genE {

inline constexpr int32_t kMemSlotsPerTable = 30;

struct MemSlot {
    void* address; // null = free
    void* handle;
    uint32_t size;
};

// One table block of the chain; the first is the manager itself. `self`, `handle` and `size`
// describe the table block the way a slot describes a user block.
struct MemManageBlock {
    MemManageBlock* next;
    MemManageBlock* self;
    void* handle;
    uint32_t size;
    MemSlot slots[kMemSlotsPerTable];
};

// A new, empty manager, or null with the code in *error. Null error pointer: null.
MemManageBlock* QZVCreateMemMgr(int32_t* error);
// `size` bytes (zero-filled when `fill` is non-zero), recorded in the first free slot of the
// chain; a new table block is appended when every slot is used. Null with the code on failure
// (kQzvBadArgument for a null manager, kQzvAllocFailed); null error pointer: null.
void* QZVMemAlloc(MemManageBlock* manager, uint32_t size, int32_t fill, int32_t* error);
// Releases one recorded block. 0 for a null block; kQzvBadArgument for a null manager or a
// block it does not hold; kQzvReleaseFailed when the handle cannot be released (the slot stays).
int32_t QZVMemFree(MemManageBlock* manager, void* block);
// Bytes held: every table block plus every used slot; 0 for null.
int64_t QZVMemCount(const MemManageBlock* manager);
// Releases every block and every table block (all are attempted); the first failure code.
int32_t QZVDeleteMemMgr(MemManageBlock* manager);

// The decompressor: the stream decoder's work area and the output buffer of expanded resources.
struct QzvDecompInfo {
    pd::DecompCommonInfo work;
    uint8_t* output;   // in the memory manager; null at first
    uint32_t capacity; // bytes of `output`
    uint32_t size;     // expanded size of the last expanded resource
    uint8_t decoded;   // 1 when the last result is `output`, 0 when it is the raw resource
};

struct ResManageInfo {
    QzvDecompInfo* decompressor;
    MemManageBlock* memory;
    const void* user;     // handed to every resource fetch
    uint8_t* held;        // the raw block of the fetched resource, or null
    size_t held_length;
};

// Null error pointer: null. kQzvBadArgument for a null manager; allocation codes.
ResManageInfo* QZVCreateResMgr(MemManageBlock* manager, const void* user, int32_t* error);
// Resource `number`, expanded when packed; *length (when given) receives its byte count. The
// bytes stay valid until QZVFreeResource (unpacked) or the next expansion (packed). Null with
// kQzvBadArgument (null manager, or a resource already held), kQzvNoResource, or the
// decompressor's code; after a decoding failure the raw block stays held.
const uint8_t* QZVGetResource(ResManageInfo* manager, int32_t number, int32_t* error,
                              size_t* length = nullptr);
// Releases the held raw resource (nothing for none). kQzvBadArgument for null.
int32_t QZVFreeResource(ResManageInfo* manager);
// Releases a held resource, the decompressor and the record.
int32_t QZVDeleteResMgr(ResManageInfo* manager);

// kQzvBadArgument for a null argument; allocation codes.
int32_t QZVDeCompNew(QzvDecompInfo** out, MemManageBlock* manager);
// Expands a packed resource of `length` bytes into the output buffer, or hands the raw bytes
// back when they carry no packed signature. Colour-LUT resources (last signature byte
// kPackedPlanes) get their planar table rewritten in cell order. kQzvBadContainer for a null
// argument, a header or stream that does not fit the bytes, a zero expanded length or a stream
// that does not decode; kQzvBadLutLayout for a colour LUT of unknown layout; memory codes.
int32_t QZVDeComp(QzvDecompInfo* decompressor, const uint8_t* raw, size_t length,
                  const uint8_t** result, size_t* result_length, MemManageBlock* manager);
int32_t QZVDeCompDelete(QzvDecompInfo* decompressor, MemManageBlock* manager);

// Finds the planar table of an expanded colour-LUT resource (either header layout, three or four
// axes): its start, its length and the channel count. kQzvOk or kQzvBadLutLayout.
int32_t QZVLocateLutTable(const uint8_t* data, size_t length, size_t* start, size_t* table_length,
                          uint32_t* channels);

} // namespace hl::genE
