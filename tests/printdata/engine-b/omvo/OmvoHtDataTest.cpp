/*
 * Checks the byte stream that a halftone record exports, and the record rebuilt from it. Each test
 * builds a job, lets OmvoSetUp run both resource chains and requires the halftone run to succeed
 * before it asks for the stream. The stream is a row of chunks, each a little-endian id and body
 * size followed by the body, closed by id 0. Imported records belong to the test, which deletes
 * them, while the exporting record stays with OmvoSetUp.
 */
#include "OmvoFixture.h"

#include "engine-b/EngineHandles.h"
#include "foundation/ByteOrder.h"

#include <cstring>
#include <gtest/gtest.h>

namespace hl::genB {
namespace {

using namespace omvotest;

// Body size of each chunk of a stream, in order.
std::vector<std::pair<uint32_t, uint32_t>> chunks(const uint8_t* p, uint32_t size) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    uint32_t pos = 0;
    // A header takes eight bytes, so the walk ends when fewer are left, even if no closing chunk
    // was met.
    while (pos + 8 <= size) {
        const uint32_t id = hl::LoadLE32(p + pos);
        const uint32_t body = hl::LoadLE32(p + pos + 4);
        out.push_back({id, body});
        // The closing chunk is already in the list here, so the count of 20 below includes it.
        if (id == 0) {
            break;
        }
        pos += 8 + body;
    }
    return out;
}

TEST(OmvoHtData, ChunkSizesAndTotal) {
    struct Case {
        const char* name;
        int32_t bits;
        int32_t w, h;
        uint32_t dot_body;
    };
    const Case cases[] = {
        {"2 bits, 16 x 16", 2, 16, 16, 3088},
        {"1 bit, 16 x 16", 1, 16, 16, 1040},
        {"2 bits, 256 x 256", 2, 256, 256, 3088},
    };
    for (const Case& c : cases) {
        OmvoJob job;
        job.ht.word[kHtBitsPerDot] = c.bits;
        job.ht.word[kHtHRes] = c.bits == 1 ? 720 : 720;
        job.ht.word[kHtVRes] = c.bits == 1 ? 360 : 720;
        auto lt = lutIdText();
        // The LUT-ID row has to name the same bits and vertical resolution as the job, or it no
        // longer describes it.
        lt.rows[0][10] = std::to_string(c.bits);
        lt.rows[0][7] = std::to_string(job.ht.word[kHtVRes]);
        auto res = resources();
        res[0] = textBytes(res::WriteOmvoLutIdText(lt));
        auto m = ditherRes(c.w, c.h);
        for (size_t i = 0; i < m.rows.size(); ++i) {
            // The 256 x 256 matrix has 65536 values. Without the remainder, value 32768 would
            // become -32768 as int16_t, and paired matrices with negative values are refused; here
            // it becomes 0.
            m.rows[i] = static_cast<int16_t>(i % 32768);
        }
        res[kDitherRes] = res::WriteDitherMask(m);
        OmvoSetUp s(job, res);
        ASSERT_EQ(s.ht_run.rc, kStatusOk) << c.name;
        uint32_t size = 0;
        const auto* p = static_cast<const uint8_t*>(OmvoGetHtData(s.ht, &size));
        ASSERT_NE(p, nullptr) << c.name;
        // Two bytes per value plus 16, rounded up to a multiple of 4: 528 for 16 x 16.
        const uint32_t mask_body = (2u * c.w * c.h + 16 + 3) & ~3u;
        // The terms include 8-byte headers: 4120 is 8 + 4112, 272 is 8 + 264, 128 is eight chunks
        // of 8 + 8, and the last 8 is the closing header. The first case gives 4120 + 24768 + 272
        // + 536 + 128 + 8 = 29832.
        EXPECT_EQ(size, 4120 + 8 * (c.dot_body + 8) + 272 + (mask_body + 8) + 128 + 8) << c.name;
        const auto list = chunks(p, size);
        ASSERT_EQ(list.size(), 20u) << c.name;
        EXPECT_EQ(list[0], (std::pair<uint32_t, uint32_t>{2, 4112})) << c.name;
        for (uint32_t k = 0; k < 8; ++k) {
            EXPECT_EQ(list[1 + k], (std::pair<uint32_t, uint32_t>{0x10001 + k, c.dot_body}));
            EXPECT_EQ(list[11 + k], (std::pair<uint32_t, uint32_t>{0x30003 + k, 8}));
        }
        EXPECT_EQ(list[9], (std::pair<uint32_t, uint32_t>{0x20001, 264})) << c.name;
        EXPECT_EQ(list[10].second, mask_body) << c.name;
        if (c.w == 256) {
            EXPECT_EQ(mask_body, 131088u);
        }
        EXPECT_EQ(list[19].first, 0u) << c.name;
        // One export per record.
        uint32_t again = 7;
        EXPECT_EQ(OmvoGetHtData(s.ht, &again), nullptr);
        EXPECT_EQ(again, 0u);
    }
}

TEST(OmvoHtData, RefusesAnotherInkOrder) {
    OmvoJob job;
    auto res = resources();
    res::OmvoLut l = lut();
    // Both chains accept this order; the export turns it down with null and a size of 0.
    l.ink_codes = {1, 2, 4, 5, 3, 0, 7, 11};
    res[kLutRes] = res::WriteOmvoLut(l);
    OmvoSetUp s(job, res);
    ASSERT_EQ(s.ht_run.rc, kStatusOk);
    uint32_t size = 9;
    EXPECT_EQ(OmvoGetHtData(s.ht, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(OmvoHtData, ExportThenImportRebuildsTheTables) {
    OmvoJob job;
    OmvoSetUp s(job, resources());
    ASSERT_EQ(s.ht_run.rc, kStatusOk);
    uint32_t size = 0;
    const auto* p = static_cast<const uint8_t*>(OmvoGetHtData(s.ht, &size));
    ASSERT_NE(p, nullptr);
    // A copy, because a changed version of these bytes is imported again below.
    const std::vector<uint8_t> stream(p, p + size);
    OMVO_HT_STRUCT_tag* in = nullptr;
    ASSERT_EQ(OmvoInitFromHtData(&in, stream.data(), stream.size()), kStatusOk);
    const OMVO_HT_STRUCT_tag& a = *s.ht;
    EXPECT_EQ(std::memcmp(in->tone_lut, a.tone_lut, 4096), 0);
    EXPECT_EQ(in->dm.width, 16);
    // The 256 values are followed by two more, which repeat the first two.
    EXPECT_EQ(std::memcmp(in->dither_mask, a.dither_mask, 2 * (256 + 2)), 0);
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(in->dm.shift[k].h, a.dm.shift[k].h) << k;
        EXPECT_EQ(in->dm.shift[k].v, a.dm.shift[k].v) << k;
    }
    EXPECT_EQ(in->bit_per_dot, 2);
    for (int32_t slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(std::memcmp(in->smb512[slot][1], a.smb512[slot][1], sizeof(a.smb512[slot][1])),
                  0)
            << slot;
        EXPECT_EQ(std::memcmp(in->smb256[slot][1], a.smb256[slot][1], sizeof(a.smb256[slot][1])),
                  0)
            << slot;
    }
    // Page set-up: once only.
    EXPECT_EQ(OmvoSetRRhHtData(in, 720, 360, 1, 0, kWidth, 1, 0, 9), kStatusOk);
    EXPECT_EQ(in->dot_mode, OMVO_D_MODE2x1);
    EXPECT_EQ(in->thresh[0], 4 * 70);
    EXPECT_EQ(in->max_width, kWidth);
    EXPECT_EQ(in->v_border.c[3], OMVO_V_SIZE_MAX);
    EXPECT_EQ(OmvoSetRRhHtData(in, 720, 360, 1, 0, kWidth, 1, 0, 9), kStatusBadArgument);
    // The exporting record, which was built by the chain and not by an import, is refused as well.
    EXPECT_EQ(OmvoSetRRhHtData(s.ht, 720, 360, 1, 0, kWidth, 1, 0, 9), kStatusBadArgument);
    EXPECT_EQ(OmvoHalftoneDelete(in), kStatusOk);

    // Two samples per level in the first dot-size chunk.
    std::vector<uint8_t> two = stream;
    // Byte 4132: past the first chunk (8 + 4112) and the second header (8), then 4 bytes into the
    // dot-size body.
    two[8 + 4112 + 8 + 4] = 2;
    OMVO_HT_STRUCT_tag* bad = nullptr;
    const int32_t before = MemCkAllocCount();
    EXPECT_NE(OmvoInitFromHtData(&bad, two.data(), two.size()), kStatusOk);
    EXPECT_EQ(bad, nullptr);
    // A failed import must release what it took: slots added since the count was read have to be
    // marked freed.
    for (int32_t i = before; i < MemCkAllocCount(); ++i) {
        EXPECT_EQ(MemCkSlotAt(i)->state, kMemFreed) << i;
    }
}

TEST(OmvoHtData, ThroughTheHandleLayer) {
    OmvoJob job;
    OmvoSetUp s(job, resources());
    ASSERT_EQ(s.ht_run.rc, kStatusOk);
    // The handle only borrows the record, which OmvoSetUp deletes, so HalftoneDelete is called for
    // the imported handle alone.
    HT_HANDLE handle{HT_KIND_OMVO, s.ht, nullptr};
    uint32_t size = 0;
    const auto* p = static_cast<const uint8_t*>(SelGetHtData(&handle, &size));
    ASSERT_NE(p, nullptr);
    void* imported = nullptr;
    ASSERT_EQ(SelInitFromHtData(&imported, p, size), kStatusOk);
    EXPECT_EQ(static_cast<HT_HANDLE*>(imported)->kind, HT_KIND_OMVO);
    EXPECT_EQ(SelSetRRhHtData(imported, 720, 720, 0, 0, kWidth, 1, 0, 9), kStatusOk);
    EXPECT_EQ(HalftoneDelete(imported), kStatusOk);
}

} // namespace
} // namespace hl::genB
