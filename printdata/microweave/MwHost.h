// Host services of the microweave engine: memory, the numbered resource files, the temporary
// spill file of the raster buffer, and the output of printer commands into the job file. The
// engine reaches memory, files and the job only through these.
//
// The memory budget (what MW_GetMaxMemory reports, and so whether the raster buffer stays in
// memory or spills rasters to a file) is a process-wide setting: by default a quarter of the
// machine's memory, at most kMwMemoryBudgetCap. The buffer size of MW_SetBuffSize is
// process-wide as well: one job at a time per process.
#pragma once

#include "microweave/MwCommand.h"
#include "microweave/MwRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace hl::mw {

inline constexpr uint64_t kMwMemoryBudgetCap = uint64_t(512) << 20;

// The default budget: a quarter of the physical memory, capped; kMwMemoryBudgetCap when the
// machine does not tell.
uint64_t MwDefaultMemoryBudget();
// Sets the budget (0 restores the default).
void MwSetMemoryBudget(uint64_t bytes);
uint64_t MwMemoryBudget();

// Memory. MW_MemAlloc answers null for 0 bytes or when memory runs out; the host has no
// system memory (MW_MemAllocSys null, MW_GetMaxMemorySys 0).
void* MW_MemAlloc(uint32_t size);
void* MW_MemAllocSys(uint32_t size);
int32_t MW_MemFree(void* block);
void MW_MemCopy(void* dst, const void* src, uint32_t count);
// The memory budget, at most 0xFFFFFFFF.
uint32_t MW_GetMaxMemory();
uint32_t MW_GetBuffSize();
uint32_t MW_GetMaxMemorySys();
// The machine's available memory, at most 0xFFFFFFFF.
uint32_t MW_GetTempMaxMemory();
// Stores the process-wide buffer size; answers it.
uint32_t MW_SetBuffSize(uint32_t size);

// The whole content of resource `number` ("%s/%d/%d.bin": resource folder, 1001 for numbers
// below 1000 else the context's mode folder, the number) in a new zero-filled block of
// `*size` bytes; null for a null context or a missing or unreadable file. Released with
// MW_ReleaseResource.
void* MW_GetResource(int32_t number, const DRVDEP* ctx, size_t* size = nullptr);
void MW_ReleaseResource(void* block, const DRVDEP* ctx);
DRVDEP* MW_AllocateLocalArea(DRVDEP* ctx);
void MW_DeleteLocalArea(DRVDEP* ctx);

// The spill file: made with mkstemp in the private temporary folder (mode 0600) and unlinked at
// once, so that nothing is left behind however the job ends; the descriptor keeps it.
struct MW_FILE {
    int fd = -1;
};
// Null when the private folder is refused or the file cannot be made.
MW_FILE* MW_FileOpen();
// Writes / reads `count` bytes at `offset` from the file's start; 1 when all of them were
// transferred. The flag has no effect.
int32_t MW_FileWrite(MW_FILE* file, const void* buffer, uint64_t offset, uint32_t count,
                     uint8_t flag);
int32_t MW_FileRead(MW_FILE* file, void* buffer, uint64_t offset, uint32_t count, uint8_t flag);
// Truncates the file to 0 bytes, closes it and frees the record; 0 when truncating or closing
// fails (the record is freed either way).
int32_t MW_FileClose(MW_FILE* file);

// Command output: tag 2 answers 0 and tag 11 (form feed) answers 1, neither writing; every
// other tag appends the bytes to the job file (`ctx->spool`) through writefunc.
int32_t MW_UniRCMD(DRVDEP* ctx, TAG_RCMD_COMMAND tag, const uint8_t* bytes, uint32_t length,
                   int16_t hint, TAG_RCMD_REC* rec);
// 1 when the file is open and all `length` bytes were written in one write, else 0.
int32_t writefunc(const uint8_t* bytes, uint32_t length, uint8_t flag, std::FILE* file);

} // namespace hl::mw
