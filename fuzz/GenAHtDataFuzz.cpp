// Generation A's engines made from exported halftone data: whatever the block and the measured
// patch values hold, the import, the page set-up, a band and the end must neither crash, read
// out of bounds nor keep a block.
//
// Every input starts from the block a QM01HT job of the authored set exports (tools/htgen; two
// bits a dot at 720 x 720, ink-direct input) and changes it:
//   byte 0  bit 0 gives measured values (the set's thirty colour-identification values, all
//           byte 1 of the input), bit 1 cuts the block at the patch's end;
//   byte 1  the measured values' common value;
//   bytes 2-4  a little-endian offset (modulo the block's size + 1);
//   then    the bytes written there (the block grows when they run past its end).
#include "FuzzCheck.h"
#include "FuzzMemory.h"
#include "FuzzScratch.h"
#include "common/MemoryManager.h"
#include "common/Status.h"
#include "gen-a/engine/EngineEntry.h"
#include "htgen/QM01HalftoneSet.h"
#include "road/ResourceAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace hl::genA;
using hl::pd::kStatusOk;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 48, kPlanes = 10;

Bytes g_exported;

// The block a job of the set (written to the target's scratch folder) exports; empty when the
// set does not export.
Bytes Export() {
    const std::filesystem::path folder = hl::fuzz::MakeScratchFolder("fuzz-genahtdata");
    std::filesystem::create_directories(folder / "HT");
    for (const hl::res::PackFile& f : hl::res::QM01HalftonePack(false)) {
        if (f.path.parent_path() == "HT") {
            hl::fuzz::WriteScratchFile(folder / f.path, f.bytes);
        }
    }
    hl::road::SetResourcePath({folder / "HT", "KitE%3.3d.bin"});
    hl::pd::CMM_INFO cmm{};
    hl::pd::HT_INFO ht{};
    MrhtInitParam init{};
    cmm.word[hl::pd::kCmmMediaType] = 107;
    cmm.word[hl::pd::kCmmColourMode] = hl::res::kQM01ColourClass;
    ht.word[hl::pd::kHtMethod] = 1;
    ht.word[hl::pd::kHtInputType] = 10;
    ht.word[hl::pd::kHtOutputType] = hl::res::kQM01OutputType;
    ht.word[hl::pd::kHtHRes] = 720;
    ht.word[hl::pd::kHtVRes] = 720;
    ht.word[hl::pd::kHtBitsPerDot] = 2;
    ht.word[hl::pd::kHtMaxWidth] = kWidth;
    init.cmm_info1 = &cmm;
    init.ht_info = &ht;
    init.resource_access = &init;
    MrhtCommonHandle* engine = nullptr;
    const void* data = nullptr;
    uint32_t size = 0;
    Bytes out;
    if (MrhtGetE3Slut(&engine, &data, &size, 1, &init) == kStatusOk) {
        out.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        hl::road::MrhtEnd(engine);
    }
    return out;
}

void Run(const Bytes& block, const Bytes& measured) {
    MrhtCommonHandle* engine = nullptr;
    if (InitFromHtData2(&engine, block.data(), block.size(),
                        measured.empty() ? nullptr : measured.data(), measured.size(), nullptr,
                        nullptr) != kStatusOk) {
        hl::fuzz::Check(engine == nullptr);
        return;
    }
    if (hl::road::SetRRhHtData(engine, 720, 720, 0, 0, kWidth, 1, 0, 10) == kStatusOk) {
        Bytes rows[2] = {Bytes(size_t(kPlanes) * kWidth), Bytes(size_t(kPlanes) * kWidth)};
        for (int32_t i = 0; i < kPlanes * kWidth; ++i) {
            rows[0][size_t(i)] = uint8_t(7 * i);
            rows[1][size_t(i)] = uint8_t(255 - 3 * i);
        }
        const uint32_t plane_bytes = kWidth / 2 + 8;
        Bytes out[2] = {Bytes(size_t(kPlanes) * plane_bytes), Bytes(size_t(kPlanes) * plane_bytes)};
        const uint8_t* src[4] = {rows[0].data(), rows[1].data(), rows[0].data(), rows[1].data()};
        uint8_t* dst[2] = {out[0].data(), out[1].data()};
        kEngineSelectorA.halftone(engine->halftone, src, dst, plane_bytes, 0, kWidth, 0, 2, 0, 0,
                                  nullptr);
    }
    hl::road::MrhtEnd(engine);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const hl::pd::Ht2MemchkCL memory;
    g_exported = Export();
    hl::fuzz::Check(!g_exported.empty());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const hl::pd::Ht2MemchkCL memory; // a fresh allocation table
    const Bytes& exported = g_exported;
    if (size < 5 || exported.empty()) {
        return 0;
    }
    Bytes block = exported;
    const size_t offset =
        (data[2] | size_t{data[3]} << 8 | size_t{data[4]} << 16) % (block.size() + 1);
    const size_t patch = size - 5;
    if (offset + patch > block.size()) {
        block.resize(offset + patch);
    }
    std::memcpy(block.data() + offset, data + 5, patch);
    if ((data[0] & 2) != 0) {
        block.resize(offset + patch);
    }
    Bytes measured;
    if ((data[0] & 1) != 0) {
        measured = {0, 31, 0};
        measured.insert(measured.end(), 30, data[1]);
    }
    Run(block, measured);
    hl::fuzz::Check(hl::fuzz::LiveBlocks() == 0);
    return 0;
}
