/*
 * Memory blocks and resources are handled by two managers, the second built on the first, and both
 * are tested for their bookkeeping. The memory manager keeps addresses in tables of slots and
 * chains a further table when one is full. The resource manager loads one resource at a time,
 * expands it if it is packed and keeps it until QZVFreeResource. Packed test data are made with
 * the res writers, partly symbol by symbol, so that the tests control the stream and can damage
 * single header words. The last test finds the table inside a tagged LUT directly, without a
 * resource.
 */
#include "gen-e/library/QzvMemory.h"

#include "GenEResources.h"

#include "common/Decompress.h"
#include "common/MemoryManager.h"
#include "foundation/ByteOrder.h"
#include "reswriter/PackWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace hl::genE::test {
namespace {

using MemoryManager = GenEResources;

TEST_F(MemoryManager, TheThirtyFirstAllocationAppendsATableBlock) {
    const int32_t handles_before = pd::MemCkAllocCount();
    const int64_t base = QZVMemCount(m_memory); // the resource manager's blocks
    int64_t sizes = 0;
    std::vector<void*> blocks;
    // The resource manager already holds two slots (its record and the decompressor).
    for (uint32_t i = 0; i < kMemSlotsPerTable - 2; ++i) {
        int32_t error = -1;
        // The sizes all differ, so a block missing from the total would show in the sum.
        blocks.push_back(QZVMemAlloc(m_memory, 10 + i, 1, &error));
        ASSERT_EQ(error, kQzvOk);
        sizes += 10 + i;
    }
    EXPECT_EQ(m_memory->next, nullptr);
    int32_t error = -1;
    void* spill = QZVMemAlloc(m_memory, 77, 1, &error);
    ASSERT_EQ(error, kQzvOk);
    ASSERT_NE(m_memory->next, nullptr);
    EXPECT_EQ(m_memory->next->slots[0].address, spill);
    // A chained table is itself counted, with its full size, next to the 77 bytes of the block
    // that made it necessary.
    EXPECT_EQ(QZVMemCount(m_memory), base + sizes + 77 + int64_t{sizeof(MemManageBlock)});
    // Every block and table block is one handle of the allocator.
    EXPECT_EQ(pd::MemCkAllocCount() - handles_before, kMemSlotsPerTable - 2 + 2);
    EXPECT_LE(pd::MemCkAllocCount(), pd::kMemMaxAllocs);

    // A released slot of the first table block is the next one taken.
    ASSERT_EQ(QZVMemFree(m_memory, blocks[3]), kQzvOk);
    void* again = QZVMemAlloc(m_memory, 5, 1, &error);
    EXPECT_EQ(m_memory->slots[5].address, again);
}

TEST_F(MemoryManager, FreeRefusesWhatItDoesNotHold) {
    int32_t error = -1;
    void* block = QZVMemAlloc(m_memory, 16, 1, &error);
    const int64_t held = QZVMemCount(m_memory);
    // An address that did not come from the manager is refused and the count stays as it was.
    // Freeing null, in contrast, succeeds.
    int foreign = 0;
    EXPECT_EQ(QZVMemFree(m_memory, &foreign), kQzvBadArgument);
    EXPECT_EQ(QZVMemFree(m_memory, nullptr), kQzvOk);
    EXPECT_EQ(QZVMemFree(nullptr, block), kQzvBadArgument);
    EXPECT_EQ(QZVMemCount(m_memory), held);
    // The error pointer is required: without it nothing is allocated, although the other arguments
    // are valid.
    EXPECT_EQ(QZVMemAlloc(m_memory, 16, 1, nullptr), nullptr);
    EXPECT_EQ(QZVMemAlloc(nullptr, 16, 1, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
}

TEST_F(MemoryManager, AllocationBlocksAreZeroFilled) {
    int32_t error = -1;
    auto* bytes = static_cast<uint8_t*>(QZVMemAlloc(m_memory, 4096, 1, &error));
    ASSERT_NE(bytes, nullptr);
    // The bytes are unsigned and cannot cancel out, so a sum of 0 means that none of them is set.
    EXPECT_EQ(std::accumulate(bytes, bytes + 4096, 0), 0);
}

using ResourceManager = GenEResources;

TEST_F(ResourceManager, HoldsOneResourceAtATime) {
    writeResource(4, "plain bytes");
    int32_t error = -1;
    size_t length = 0;
    const uint8_t* data = QZVGetResource(m_resources, 4, &error, &length);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), "plain bytes");
    EXPECT_EQ(m_resources->decompressor->decoded, 0);
    // The first resource is still held, so even the same number is refused until it has been
    // released.
    EXPECT_EQ(QZVGetResource(m_resources, 4, &error), nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    EXPECT_EQ(QZVFreeResource(m_resources), kQzvOk);
    EXPECT_NE(QZVGetResource(m_resources, 4, &error), nullptr);
    EXPECT_EQ(QZVFreeResource(m_resources), kQzvOk);
    EXPECT_EQ(QZVGetResource(m_resources, 5, &error), nullptr);
    EXPECT_EQ(error, kQzvNoResource);
    // Releasing after a failed lookup succeeds too, so callers can release without first asking
    // whether the load worked.
    EXPECT_EQ(QZVFreeResource(m_resources), kQzvOk);
}

TEST_F(ResourceManager, ExpandsPackedResources) {
    std::vector<uint8_t> original(5000);
    for (size_t i = 0; i < original.size(); ++i) {
        // Repeats every 13 bytes and shifts by one every 300, which gives the packer long repeats
        // as well as breaks in them.
        original[i] = static_cast<uint8_t>((i * 7) % 13 + (i / 300));
    }
    writeResource(9, res::PackResource(original));
    int32_t error = -1;
    size_t length = 0;
    const uint8_t* data = QZVGetResource(m_resources, 9, &error, &length);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(m_resources->decompressor->decoded, 1);
    // Compared before the release, since the bytes belong to the resource manager.
    EXPECT_EQ(std::vector<uint8_t>(data, data + length), original);
    EXPECT_EQ(QZVFreeResource(m_resources), kQzvOk);
}

// A valid stream decodes whatever its length: one whose data are exactly its stored length less
// 12 bytes (literals of 'y', each coded in more than a byte) is expanded like any other.
TEST_F(ResourceManager, ExpandsAStreamOfAnyLength) {
    int32_t found = 0;
    for (size_t n = 1; n < 200; ++n) {
        std::vector<uint8_t> original(n, 'y');
        std::vector<res::PackSymbol> symbols;
        for (uint8_t b : original) {
            symbols.push_back({b});
        }
        symbols.push_back({pd::kDecompEndSymbol});
        const std::vector<uint8_t> packed =
            res::EncodeSymbols(symbols, static_cast<uint32_t>(n), res::PackLayout::Plain);
        // Which lengths meet the condition depends on the coding, so the loop searches for them
        // and skips the rest.
        if (hl::LoadLE32(packed.data() + pd::kPackedStreamLengthAt) != n + 12) {
            continue;
        }
        SCOPED_TRACE(n);
        ++found;
        writeResource(21, packed);
        int32_t error = -1;
        size_t length = 0;
        const uint8_t* data = QZVGetResource(m_resources, 21, &error, &length);
        ASSERT_EQ(error, kQzvOk);
        EXPECT_EQ(std::vector<uint8_t>(data, data + length), original);
        EXPECT_EQ(QZVFreeResource(m_resources), kQzvOk);
    }
    // Without a single hit the loop would have checked nothing and the test would pass empty.
    EXPECT_GT(found, 0);
}

// An older-layout colour LUT of 2 x 2 x 2 cells and 3 channels, its table bytes as given.
std::vector<uint8_t> smallLut(std::span<const uint8_t> table) {
    // 76 header bytes with the three axis counts at 72 to 74 and the channel count at 75. Six grid
    // bytes follow, so the table starts at 82.
    std::vector<uint8_t> lut(76, 0);
    lut[0] = 'M';
    lut[1] = 'R';
    lut[14] = ' ';
    lut[15] = '1';
    lut[72] = lut[73] = lut[74] = 2;
    lut[75] = 3;
    for (int axis = 0; axis < 3; ++axis) {
        lut.push_back(0);
        lut.push_back(255);
    }
    lut.insert(lut.end(), table.begin(), table.end());
    return lut;
}

// Codes the bytes one by one as literals and closes with the end symbol, so the stream contains no
// back references.
std::vector<uint8_t> literalPack(std::span<const uint8_t> bytes, res::PackLayout layout) {
    std::vector<res::PackSymbol> symbols;
    for (uint8_t b : bytes) {
        symbols.push_back({b});
    }
    symbols.push_back({pd::kDecompEndSymbol});
    return res::EncodeSymbols(symbols, static_cast<uint32_t>(bytes.size()), layout);
}

TEST_F(ResourceManager, ColourLutPlanesBecomeCells) {
    std::vector<uint8_t> planar; // R0..R7 G0..G7 B0..B7
    for (uint8_t channel = 0; channel < 3; ++channel) {
        for (uint8_t cell = 0; cell < 8; ++cell) {
            // The value names its channel and cell. Cell 1 must come out as 1, 17, 33, gathered
            // from positions 1, 9 and 17 of the planes.
            planar.push_back(static_cast<uint8_t>(16 * channel + cell));
        }
    }
    writeResource(12, literalPack(smallLut(planar), res::PackLayout::ColourTablePlanes));
    int32_t error = -1;
    size_t length = 0;
    const uint8_t* data = QZVGetResource(m_resources, 12, &error, &length);
    ASSERT_EQ(error, kQzvOk);
    ASSERT_EQ(length, 82u + 24u);
    std::vector<uint8_t> cells;
    for (uint8_t cell = 0; cell < 8; ++cell) {
        for (uint8_t channel = 0; channel < 3; ++channel) {
            cells.push_back(static_cast<uint8_t>(16 * channel + cell));
        }
    }
    EXPECT_EQ(std::vector<uint8_t>(data + 82, data + length), cells);
    EXPECT_EQ(QZVFreeResource(m_resources), kQzvOk);
}

// Changes one header word of a packed resource.
std::vector<uint8_t> withWord(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    // bytes is a copy, so the good container can be reused for the next case.
    hl::StoreLE32(bytes.data() + at, value);
    return bytes;
}

TEST_F(ResourceManager, RefusesContainersThatDoNotDecode) {
    std::vector<uint8_t> lut(24, 1);
    const std::vector<uint8_t> good = literalPack(smallLut(lut), res::PackLayout::ColourTablePlanes);
    // This stream unpacks properly, but 200 times 'x' is no LUT. Rearranging the planes needs the
    // MR header, hence the different error code.
    const std::vector<uint8_t> other = literalPack(std::vector<uint8_t>(200, 'x'),
                                                   res::PackLayout::ColourTablePlanes);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t code;
    };
    const Case cases[] = {
        {"stream longer than the file", withWord(good, pd::kPackedStreamLengthAt, 100000),
         kQzvBadContainer},
        {"zero expanded count", withWord(good, pd::kPackedExpandedLengthAt, 0), kQzvBadContainer},
        {"expanded count beyond the stream", withWord(good, pd::kPackedExpandedLengthAt, 1u << 30),
         kQzvBadContainer},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 12), kQzvBadContainer},
        {"colour LUT without MR", other, kQzvBadLutLayout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeResource(20, c.bytes);
        int32_t error = 0;
        EXPECT_EQ(QZVGetResource(m_resources, 20, &error), nullptr);
        EXPECT_EQ(error, c.code);
        // The raw block stays held until it is released.
        EXPECT_NE(m_resources->held, nullptr);
        // Needed before the next case, which could not load resource 20 while this block is held.
        EXPECT_EQ(QZVFreeResource(m_resources), kQzvOk);
    }
}

TEST(LutLayout, FindsTheTaggedTableOfThreeAndFourAxes) {
    struct Case {
        uint8_t dimensions;
        size_t table;
    };
    // Two grid points per axis and two channels: 2 x 2 x 2 cells make 16 table bytes, and a fourth
    // axis doubles that to 32.
    for (const Case c : {Case{3, 8u * 2}, Case{4, 16u * 2}}) {
        std::vector<uint8_t> lut(40, 0);
        lut[0] = 'M';
        lut[1] = 'R';
        lut[14] = 'x';
        lut[15] = lut[16] = '5';
        std::memcpy(lut.data() + 20, "clut", 4);
        // The tag entry at 20 is followed by the offset of its data, 40, which is where head is
        // appended.
        hl::StoreLE32(lut.data() + 24, 40);
        const uint8_t head[] = {'c', 'l', 'u', 't', c.dimensions, 2, 0, 2, 2, 2, 2};
        lut.insert(lut.end(), head, head + 11);
        // For three axes the table starts at 40 + 7 + 3 + 2 + 6 = 58 and the LUT ends at 74; for
        // four it starts at 61 and ends at 93. The added bytes are zero.
        lut.resize(40 + 7 + c.dimensions + 2 + 2u * c.dimensions + c.table);
        size_t start = 0;
        size_t length = 0;
        uint32_t channels = 0;
        ASSERT_EQ(QZVLocateLutTable(lut.data(), lut.size(), &start, &length, &channels), kQzvOk);
        EXPECT_EQ(start, lut.size() - c.table);
        EXPECT_EQ(length, c.table);
        EXPECT_EQ(channels, 2u);
        // With one byte less the table no longer fits into the data, and the LUT is refused.
        EXPECT_EQ(QZVLocateLutTable(lut.data(), lut.size() - 1, &start, &length, &channels),
                  kQzvBadLutLayout);
    }
}

} // namespace
} // namespace hl::genE::test
