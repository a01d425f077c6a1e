/*
 * Serves the engine's requests for memory, resources, spill space and job output with libc calls.
 * The memory limits given to the engine come from one atomic budget, where 0 stands for a default
 * worked out from physical memory on each request. Spill data goes through an unlinked temporary
 * file: open, positioned writes and reads, then close, which also frees the record. Printer
 * commands pass a tag check and end in the job's stream.
 */
#include "microweave/MwHost.h"

#include "foundation/SafeFiles.h"
#include "microweave/MwInternal.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

namespace hl::mw {

namespace {

std::atomic<uint64_t> g_budget{0};
std::atomic<uint32_t> g_buffSize{0};

// Saturates instead of truncating: a value of exactly 4 GiB would otherwise become 0 in 32 bits.
uint32_t clamp32(uint64_t v) {
    return uint32_t(std::min<uint64_t>(v, 0xFFFFFFFFu));
}

} // namespace

uint64_t MwDefaultMemoryBudget() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return kMwMemoryBudgetCap;
    }
    // Both factors are widened first, so the product is 64-bit. With 262144 pages of 4096 bytes (1
    // GiB) the result is 256 MiB; from 2 GiB upward the cap of 512 MiB applies.
    return std::min(uint64_t(pages) * uint64_t(pageSize) / 4, kMwMemoryBudgetCap);
}

void MwSetMemoryBudget(uint64_t bytes) {
    g_budget = bytes;
}

uint64_t MwMemoryBudget() {
    // Read once, so the test and the returned value agree even if another thread sets the budget
    // in between.
    const uint64_t b = g_budget;
    return b != 0 ? b : MwDefaultMemoryBudget();
}

void* MW_MemAlloc(uint32_t size) {
    return size == 0 ? nullptr : std::calloc(1, size);
}

void* MW_MemAllocSys(uint32_t) {
    return nullptr;
}

int32_t MW_MemFree(void* block) {
    std::free(block);
    return 1;
}

void MW_MemCopy(void* dst, const void* src, uint32_t count) {
    if (count != 0) {
        // memmove allows overlapping ranges; the count test lets null pointers through when there
        // is nothing to copy.
        std::memmove(dst, src, count);
    }
}

uint32_t MW_GetMaxMemory() {
    return clamp32(MwMemoryBudget());
}

uint32_t MW_GetBuffSize() {
    return MW_GetMaxMemory();
}

uint32_t MW_GetMaxMemorySys() {
    return 0;
}

uint32_t MW_GetTempMaxMemory() {
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? clamp32(uint64_t(pages) * uint64_t(pageSize)) : 0;
}

uint32_t MW_SetBuffSize(uint32_t size) {
    g_buffSize = size;
    return size;
}

void* MW_GetResource(int32_t number, const DRVDEP* ctx, size_t* size) {
    auto r = detail::LoadResource(ctx, number);
    if (!r) {
        return nullptr;
    }
    // One byte more than the content, so that an empty resource still has a block.
    void* block = std::calloc(1, r->bytes.size() + 1);
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, r->bytes.data(), r->bytes.size());
    if (size != nullptr) {
        *size = r->bytes.size();
    }
    return block;
}

void MW_ReleaseResource(void* block, const DRVDEP*) {
    std::free(block);
}

DRVDEP* MW_AllocateLocalArea(DRVDEP* ctx) {
    // The context itself serves as the local area, so MW_DeleteLocalArea has nothing to free.
    return ctx;
}

void MW_DeleteLocalArea(DRVDEP*) {}

MW_FILE* MW_FileOpen() {
    std::error_code ec;
    const std::filesystem::path folder = PrivateTempFolder(ec);
    if (ec || folder.empty()) {
        return nullptr;
    }
    // mkostemp writes the chosen name over the six X characters, so the string must be mutable,
    // and unlink needs the result.
    std::string name = (folder / ".MW-XXXXXX").string();
    // mkstemp: a fresh, unpredictable name, created exclusively with mode 0600.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    // Unlinked at once: the open descriptor keeps the data, and nothing outlives the job.
    ::unlink(name.c_str());
    auto* file = new (std::nothrow) MW_FILE{fd};
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

int32_t MW_FileWrite(MW_FILE* file, const void* buffer, uint64_t offset, uint32_t count, uint8_t) {
    if (file == nullptr || file->fd < 0 || (buffer == nullptr && count != 0)) {
        return 0;
    }
    const std::span bytes(static_cast<const uint8_t*>(buffer), count);
    return WriteAllAt(file->fd, bytes, offset) ? 0 : 1;
}

int32_t MW_FileRead(MW_FILE* file, void* buffer, uint64_t offset, uint32_t count, uint8_t) {
    if (file == nullptr || file->fd < 0 || (buffer == nullptr && count != 0)) {
        return 0;
    }
    const std::span bytes(static_cast<uint8_t*>(buffer), count);
    return ReadAllAt(file->fd, bytes, offset) ? 0 : 1;
}

int32_t MW_FileClose(MW_FILE* file) {
    if (file == nullptr) {
        return 0;
    }
    bool ok = file->fd >= 0;
    if (ok) {
        ok = ::ftruncate(file->fd, 0) == 0;
        // close comes first in the expression, so the descriptor is released even when truncating
        // failed.
        ok = ::close(file->fd) == 0 && ok;
    }
    delete file;
    return ok ? 1 : 0;
}

int32_t MW_UniRCMD(DRVDEP* ctx, TAG_RCMD_COMMAND tag, const uint8_t* bytes, uint32_t length,
                   int16_t, TAG_RCMD_REC*) {
    if (tag == kCmdNone) {
        return 0;
    }
    if (tag == kCmdFormFeed) {
        return 1; // the job's footer ends the page
    }
    // Tested after the form feed, which therefore succeeds without a context.
    if (ctx == nullptr) {
        return 0;
    }
    return writefunc(bytes, length, tag == kCmdCarriageReturn ? 1 : 0, ctx->spool);
}

int32_t writefunc(const uint8_t* bytes, uint32_t length, uint8_t, std::FILE* file) {
    if (file == nullptr || (bytes == nullptr && length != 0)) {
        return 0;
    }
    // One thread at a time writes a job's stream (the output stage, then the page end after
    // it has joined): the stream's lock for every small piece would only cost.
    return length == 0 || ::fwrite_unlocked(bytes, 1, length, file) == length ? 1 : 0;
}

} // namespace hl::mw
