/*
 * Keeps a job's memory as a chain of slot tables and, on top of it, fetches one resource at a time
 * and expands packed ones into a reusable buffer. The memory manager must exist first, because the
 * resource record, the decompressor and its output buffer are themselves slots in it. A fetch runs
 * from QZVGetResource through QZVDeComp, which hands back either the raw bytes or the output
 * buffer, and QZVFreeResource must follow before the next fetch. Teardown goes the other way,
 * resource manager before memory manager.
 */
#include "gen-e/library/QzvMemory.h"

#include "gen-e/library/QzvCodes.h"

#include "common/MemoryManager.h"
#include "foundation/ByteOrder.h"
#include "road/ResourceAccess.h"

#include <cstring>
#include <limits>

namespace hl::genE {

namespace {

// One block from the handle allocator, locked.
int32_t takeBlock(uint32_t size, int32_t fill, void** handle, void** address) {
    if (handle == nullptr || address == nullptr) {
        return kQzvBadArgument;
    }
    *handle = nullptr;
    *address = nullptr;
    // pd::MemAlloc takes a signed 32-bit size, so a request above 2147483647 would turn negative
    // in the cast below.
    if (size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return kQzvAllocFailed;
    }
    void* h = pd::MemAlloc(static_cast<int32_t>(size), fill);
    if (h == nullptr) {
        return kQzvAllocFailed;
    }
    void* a = pd::MemLock(h);
    // A handle that cannot be locked is freed at once, since the caller receives only nulls and
    // could not release it.
    if (a == nullptr) {
        pd::MemFree(h);
        return kQzvAllocFailed;
    }
    *handle = h;
    *address = a;
    return kQzvOk;
}

// A null handle counts as released, which lets QZVDeleteMemMgr pass free slots through without
// testing them.
int32_t releaseBlock(void* handle) {
    if (handle == nullptr) {
        return kQzvOk;
    }
    const int32_t unlock = pd::MemUnlock(handle);
    const int32_t free = pd::MemFree(handle);
    return unlock != 0 || free != 0 ? kQzvReleaseFailed : kQzvOk;
}

// Tables come straight from takeBlock, not from QZVMemAlloc, so no slot records them; the table
// keeps its own handle for QZVDeleteMemMgr.
MemManageBlock* newTableBlock(int32_t* error) {
    void* handle;
    void* address;
    *error = takeBlock(sizeof(MemManageBlock), 1, &handle, &address);
    if (*error != kQzvOk) {
        return nullptr;
    }
    auto* table = static_cast<MemManageBlock*>(address);
    // Zeroing marks the slots as free, since a null address means free, and ends the chain with a
    // null `next`.
    std::memset(table, 0, sizeof *table);
    table->self = table;
    table->handle = handle;
    table->size = sizeof(MemManageBlock);
    return table;
}

// The expanded size no stream of `stream_bytes` can exceed: a copy symbol of at least one bit
// yields at most 257 bytes. Refusing more keeps a damaged header from taking gigabytes.
constexpr uint64_t kMostBytesPerBit = 257;

} // namespace

MemManageBlock* QZVCreateMemMgr(int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    return newTableBlock(error);
}

void* QZVMemAlloc(MemManageBlock* manager, uint32_t size, int32_t fill, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (manager == nullptr) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    // The search starts at the front of the chain, so a slot emptied by QZVMemFree is reused
    // before the chain grows. With 30 blocks recorded and none freed, the 31st request finds no
    // slot and leaves `last` at the tail table.
    MemSlot* slot = nullptr;
    MemManageBlock* last = manager;
    for (MemManageBlock* table = manager; table != nullptr && slot == nullptr; table = table->next) {
        last = table;
        for (MemSlot& candidate : table->slots) {
            if (candidate.address == nullptr) {
                slot = &candidate;
                break;
            }
        }
    }
    if (slot == nullptr) {
        MemManageBlock* table = newTableBlock(error);
        if (table == nullptr) {
            return nullptr;
        }
        // The table is linked before the user's block is taken. If that block then fails, the
        // empty table stays in the chain, ready for a later request and released by
        // QZVDeleteMemMgr.
        last->next = table;
        slot = &table->slots[0];
    }
    void* handle;
    void* address;
    *error = takeBlock(size, fill, &handle, &address);
    if (*error != kQzvOk) {
        return nullptr;
    }
    *slot = {address, handle, size};
    return address;
}

int32_t QZVMemFree(MemManageBlock* manager, void* block) {
    if (block == nullptr) {
        return kQzvOk;
    }
    if (manager == nullptr) {
        return kQzvBadArgument;
    }
    // Blocks are found by comparing addresses, so a pointer into the middle of a block is refused
    // as not held.
    for (MemManageBlock* table = manager; table != nullptr; table = table->next) {
        for (MemSlot& slot : table->slots) {
            if (slot.address != block) {
                continue;
            }
            if (slot.handle == nullptr) {
                return kQzvBadArgument;
            }
            const int32_t rc = releaseBlock(slot.handle);
            if (rc != kQzvOk) {
                return rc;
            }
            // The slot is cleared only after the release has succeeded; a block whose release
            // failed stays recorded.
            slot = {};
            return kQzvOk;
        }
    }
    return kQzvBadArgument;
}

int64_t QZVMemCount(const MemManageBlock* manager) {
    int64_t total = 0;
    for (const MemManageBlock* table = manager; table != nullptr; table = table->next) {
        total += table->size;
        for (const MemSlot& slot : table->slots) {
            if (slot.address != nullptr) {
                total += slot.size;
            }
        }
    }
    return total;
}

int32_t QZVDeleteMemMgr(MemManageBlock* manager) {
    if (manager == nullptr) {
        return kQzvBadArgument;
    }
    // Only the first failure is remembered, and the walk goes on so that one bad handle does not
    // keep the others from being released.
    int32_t first = kQzvOk;
    MemManageBlock* table = manager;
    while (table != nullptr) {
        for (MemSlot& slot : table->slots) {
            const int32_t rc = releaseBlock(slot.handle);
            if (first == kQzvOk) {
                first = rc;
            }
        }
        MemManageBlock* next = table->next;
        const int32_t rc = releaseBlock(table->handle); // `table` is gone after this
        if (first == kQzvOk) {
            first = rc;
        }
        table = next;
    }
    return first;
}

ResManageInfo* QZVCreateResMgr(MemManageBlock* manager, const void* user, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (manager == nullptr) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    // The record lives in the memory manager it points to. If the decompressor cannot be created,
    // the record stays in its slot and goes when that manager is deleted.
    auto* info = static_cast<ResManageInfo*>(QZVMemAlloc(manager, sizeof(ResManageInfo), 1, error));
    if (info == nullptr) {
        return nullptr;
    }
    info->memory = manager;
    info->user = user;
    info->held = nullptr;
    info->held_length = 0;
    *error = QZVDeCompNew(&info->decompressor, manager);
    return *error == kQzvOk ? info : nullptr;
}

const uint8_t* QZVGetResource(ResManageInfo* manager, int32_t number, int32_t* error,
                              size_t* length) {
    if (error == nullptr) {
        return nullptr;
    }
    // Fetching over a held block would overwrite the record's only pointer to it, so the call is
    // refused until QZVFreeResource has run.
    if (manager == nullptr || manager->held != nullptr) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    const road::MrhtResource raw = road::MrhtGetResource(manager->user, number);
    manager->held = raw.data;
    manager->held_length = raw.length;
    if (!raw) {
        *error = kQzvNoResource;
        return nullptr;
    }
    const uint8_t* result = nullptr;
    size_t result_length = 0;
    *error = QZVDeComp(manager->decompressor, raw.data, raw.length, &result, &result_length,
                       manager->memory);
    if (*error != kQzvOk) {
        return nullptr;
    }
    if (length != nullptr) {
        *length = result_length;
    }
    return result;
}

int32_t QZVFreeResource(ResManageInfo* manager) {
    if (manager == nullptr) {
        return kQzvBadArgument;
    }
    // Only the raw block is given back. The decompressor's output buffer is untouched, so an
    // expanded result outlives this call.
    road::MrhtFreeResource(manager->user, {manager->held, manager->held_length});
    manager->held = nullptr;
    manager->held_length = 0;
    return kQzvOk;
}

int32_t QZVDeleteResMgr(ResManageInfo* manager) {
    if (manager == nullptr) {
        return kQzvBadArgument;
    }
    // The record goes last because the pointers to the held resource, the decompressor and the
    // memory manager are read from it.
    QZVFreeResource(manager);
    const int32_t rc = QZVDeCompDelete(manager->decompressor, manager->memory);
    if (rc != kQzvOk) {
        return rc;
    }
    manager->decompressor = nullptr;
    return QZVMemFree(manager->memory, manager);
}

int32_t QZVDeCompNew(QzvDecompInfo** out, MemManageBlock* manager) {
    if (out == nullptr || manager == nullptr) {
        return kQzvBadArgument;
    }
    *out = nullptr;
    int32_t error;
    auto* info = static_cast<QzvDecompInfo*>(QZVMemAlloc(manager, sizeof(QzvDecompInfo), 1, &error));
    if (info == nullptr) {
        return error;
    }
    // With capacity 0 the first packed resource allocates the buffer in QZVDeComp, where an
    // expanded length of 0 is refused.
    info->output = nullptr;
    info->capacity = 0;
    info->size = 0;
    *out = info;
    return kQzvOk;
}

int32_t QZVLocateLutTable(const uint8_t* data, size_t length, size_t* start, size_t* table_length,
                          uint32_t* channels) {
    if (length < 17 || data[0] != 'M' || data[1] != 'R') {
        return kQzvBadLutLayout;
    }
    // Offsets and products are kept in 64 bits: four axes of 255 points with 255 channels come to
    // about 1.1e12 bytes, which would wrap in 32 bits and could slip past the final bounds test.
    uint64_t base = 0;
    uint64_t cells = 1;
    uint64_t grids = 0;
    uint32_t n = 0;
    auto addAxis = [&](uint8_t grid) {
        cells *= grid;
        grids += grid;
    };
    if (data[14] == ' ' || data[14] == '2') {
        if ((data[15] != '1' && data[15] != '2' && data[15] != '3') || length < 76) {
            return kQzvBadLutLayout;
        }
        // The axis sizes are bytes 72 to 74 and the channel count is byte 75; the grid points and
        // then the table follow. Three axes of 17 points with 4 channels give 51 grid bytes and 17
        // * 17 * 17 * 4 = 19652 table bytes, so the table starts at 76 + 51 = 127.
        for (size_t axis = 72; axis < 75; ++axis) {
            addAxis(data[axis]);
        }
        n = data[75];
        base = 76;
    } else {
        if (data[15] != '5' || data[16] != '5') {
            return kQzvBadLutLayout;
        }
        uint64_t block = 0;
        bool found = false;
        // An entry is a four-byte tag followed by a little-endian offset from the start of the
        // data. The first match is taken, and the tag must appear again at that offset.
        for (uint64_t pos = 16; pos + 8 <= length; pos += 4) {
            if (std::memcmp(data + pos, "clut", 4) == 0) {
                block = hl::LoadLE32(data + pos + 4);
                found = true;
                break;
            }
        }
        // The block header (tag, dimensions, channels, four grid bytes) must lie in the data.
        if (!found || block + 11 > length || std::memcmp(data + block, "clut", 4) != 0) {
            return kQzvBadLutLayout;
        }
        const uint8_t dimensions = data[block + 4];
        if (dimensions != 3 && dimensions != 4) {
            return kQzvBadLutLayout;
        }
        n = data[block + 5];
        for (uint64_t axis = 0; axis < dimensions; ++axis) {
            addAxis(data[block + 7 + axis]);
        }
        // One byte per channel lies between the axis sizes and the grid points and is skipped
        // here.
        base = block + 7 + dimensions + n;
    }
    const uint64_t table = cells * n;
    const uint64_t first = base + grids;
    if (n == 0 || first > length || table > length - first || table % n != 0) {
        return kQzvBadLutLayout;
    }
    *start = static_cast<size_t>(first);
    *table_length = static_cast<size_t>(table);
    *channels = n;
    return kQzvOk;
}

int32_t QZVDeComp(QzvDecompInfo* decompressor, const uint8_t* raw, size_t length,
                  const uint8_t** result, size_t* result_length, MemManageBlock* manager) {
    if (decompressor == nullptr || raw == nullptr || result == nullptr || result_length == nullptr ||
        manager == nullptr) {
        return kQzvBadContainer;
    }
    const bool signed7 =
        length >= 8 && std::memcmp(raw, pd::kPackedSignature, sizeof pd::kPackedSignature) == 0;
    const uint8_t layout = length >= 8 ? raw[pd::kPackedLayoutAt] : 0;
    if (!signed7 || (layout != pd::kPackedPlain && layout != pd::kPackedPlanes)) {
        decompressor->decoded = 0;
        *result = raw;
        *result_length = length;
        return kQzvOk;
    }
    if (length < pd::kPackedHeaderBytes) {
        return kQzvBadContainer;
    }
    // The stream length counts from the expanded-length field, so 4 of its bytes are that field
    // and the rest are code bits. A stream of 12 bytes has 64 bits and can expand to at most 64 *
    // 257 = 16448 bytes; a larger claim is refused before a buffer is taken.
    const uint32_t stream = hl::LoadLE32(raw + pd::kPackedStreamLengthAt);
    const uint32_t expanded = hl::LoadLE32(raw + pd::kPackedExpandedLengthAt);
    // The stream must lie inside the file, and a zero count would hand out stale bytes.
    if (stream < 4 || stream > length - pd::kPackedExpandedLengthAt || expanded == 0 ||
        expanded > uint64_t{stream - 4} * 8 * kMostBytesPerBit) {
        return kQzvBadContainer;
    }
    // A buffer that is large enough is reused; otherwise the old one is freed first, as its
    // contents are not needed. Pointer and capacity are cleared before a return is possible, so a
    // failure leaves no capacity without a buffer.
    if (expanded > decompressor->capacity) {
        const int32_t rc = QZVMemFree(manager, decompressor->output);
        decompressor->output = nullptr;
        decompressor->capacity = 0;
        if (rc != kQzvOk) {
            return rc;
        }
        int32_t error;
        decompressor->output = static_cast<uint8_t*>(QZVMemAlloc(manager, expanded, 1, &error));
        if (decompressor->output == nullptr) {
            return error;
        }
        decompressor->capacity = expanded;
    }
    decompressor->size = expanded;
    const uint32_t count = pd::Decompress(raw + pd::kPackedExpandedLengthAt, stream,
                                          decompressor->output, expanded, &decompressor->work);
    // Only a whole expansion is usable; a count that merely equals the stream length less 12 is
    // no sign of a bad stream (valid streams decode to that length), so it is not refused.
    if (count == 0 || count != expanded) {
        return kQzvBadContainer;
    }
    if (layout == pd::kPackedPlanes) {
        size_t start;
        size_t table;
        uint32_t channels;
        int32_t rc = QZVLocateLutTable(decompressor->output, count, &start, &table, &channels);
        if (rc != kQzvOk) {
            return rc;
        }
        int32_t error;
        // The cast loses nothing, because the table was found to lie inside the `count` expanded
        // bytes.
        auto* temporary = static_cast<uint8_t*>(
            QZVMemAlloc(manager, static_cast<uint32_t>(table), 1, &error));
        if (temporary == nullptr) {
            return error;
        }
        uint8_t* data = decompressor->output + start;
        const size_t cells = table / channels;
        // The planes are stored one channel after another and are interleaved here. With 2 cells
        // and 3 channels, the byte at planar position 3 (k = 1, j = 1) moves to 1 * 3 + 1 = 4. The
        // mapping cannot run in place, hence the temporary block.
        for (size_t j = 0; j < cells; ++j) {
            for (size_t k = 0; k < channels; ++k) {
                temporary[j * channels + k] = data[k * cells + j];
            }
        }
        std::memcpy(data, temporary, table);
        rc = QZVMemFree(manager, temporary);
        if (rc != kQzvOk) {
            return rc;
        }
    }
    decompressor->decoded = 1;
    *result = decompressor->output;
    *result_length = count;
    return kQzvOk;
}

int32_t QZVDeCompDelete(QzvDecompInfo* decompressor, MemManageBlock* manager) {
    if (decompressor == nullptr || manager == nullptr) {
        return kQzvBadArgument;
    }
    // The output buffer goes first, because its address is kept in the record; if its release
    // fails, the record stays.
    if (decompressor->output != nullptr) {
        const int32_t rc = QZVMemFree(manager, decompressor->output);
        if (rc != kQzvOk) {
            return rc;
        }
        decompressor->output = nullptr;
    }
    return QZVMemFree(manager, decompressor);
}

} // namespace hl::genE
