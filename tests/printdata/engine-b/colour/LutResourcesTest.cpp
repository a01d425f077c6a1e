// Main LUT (both formats), additional LUT and matrix readers: what they load and what they
// refuse.
#include "CmTestSupport.h"
#include "engine-b/EngineHandles.h"
#include "engine-b/mono/MonoErrorDiffusion.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/MonoWriter.h"

#include <functional>

namespace hl::genB::test {
namespace {

// The body of RefusedResources and Format2NeutralBlackNeedsEqualAxes calls SetUp() and TearDown()
// by hand to swap engines part-way, so whatever a test relies on in m_cm has to be set again after
// such a swap.
class LutResourceTest : public CmEngineTest {
protected:
    // The base fixture is set up before create() runs. Changes a test makes to m_cm, such as the
    // input type, come after both and must precede the load that reads them.
    void SetUp() override {
        CmEngineTest::SetUp();
        create();
    }
    // Writes v with its low byte first and does no bounds check, so off + 3 must lie inside b. The
    // directory count 0x20000000 becomes the bytes 0, 0, 0, 0x20. With 8-byte entries that count
    // gives 2^32 bytes, which wraps to 0 in 32-bit arithmetic, so a size check done in 32 bits
    // would let it through.
    void put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b[off + i] = uint8_t(v >> (8 * i));
        }
    }
};

// Five grid points per axis and four outputs. neutral_black has one value for each neutral node,
// so its length must follow the grid size if that changes.
res::Lut1 lut1() {
    res::Lut1 l;
    l.grid = res::NearIdentityGrid(5, 4);
    l.neutral_black = {200, 150, 100, 50, 0};
    return l;
}

TEST_F(LutResourceTest, Format1LoadsHeaderAxesAndGrid) {
    res::Lut1 l = lut1();
    l.cmy_reduce = {10, 20, 30, 40};
    l.hue_shift = {-5, 6, -7};
    l.chroma = -3;
    l.rgb_reduce = {1, -2, 3};
    l.extra = {-1, 2, -3, 4};
    l.free_form = {9, 8, 7};
    const auto b = res::WriteLut1(l);
    ASSERT_EQ(cmSetLut(m_cm, b.data(), b.size()), 0);
    const LUT_STRUCT* lut = m_cm->lut;
    EXPECT_EQ(lut->outputs, 4);
    EXPECT_EQ(lut->grid_r, 5);
    // A three-input table reports one black grid point; the four-input table at the end of
    // RefusedResources reports 3.
    EXPECT_EQ(lut->grid_k, 1);
    EXPECT_EQ(lut->axis_r[4], 255);
    EXPECT_EQ(m_cm->k_channel, 3);
    // The codes of channels 0 to 2 are 255 as well, although the table has outputs there. In a
    // format-1 table just the black channel gets a code.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(lut->ink_codes[i], i == 3 ? 0 : 255) << i; // black's code on k_channel
    }
    EXPECT_EQ(m_cm->cmy_reduce[3], 40);
    EXPECT_EQ(m_cm->hue_shift[2], -7);
    EXPECT_EQ(m_cm->chroma, -3);
    EXPECT_EQ(m_cm->rgb_reduce[1], -2);
    EXPECT_EQ(lut->extra[2], -3);
    EXPECT_EQ(lut->encode_info[0], -1);
    EXPECT_EQ(m_cm->preview_gamma, 150);
    ASSERT_NE(lut->extra_data, nullptr);
    EXPECT_EQ(lut->extra_data[2], 7);
    // The input type is left as the fixture sets it, and the grid arrives byte for byte: the
    // neutral_black values from lut1() are not written into it. The gray-job test below covers the
    // other case.
    EXPECT_EQ(0, std::memcmp(lut->data, l.grid.data.data(), l.grid.data.size()));
    EXPECT_EQ(lut->gray16, nullptr); // a format-1 table has no 16-bit gray record
}

TEST_F(LutResourceTest, Format1NeutralBlackForGrayJobs) {
    // Has to be set before the load, because cmSetLut replaces the neutral nodes while it reads
    // the table.
    m_cm->ht_info.word[kHtInputType] = 0; // not a colour job
    res::Lut1 l = lut1();
    l.encode = 3;
    const auto b = res::WriteLut1(l);
    ASSERT_EQ(cmSetLut(m_cm, b.data(), b.size()), 0);
    for (int i = 0; i < 5; ++i) {
        // The last axis varies fastest, so node (i, i, i) is number 25i + 5i + i = 31i, with four
        // bytes per node. For i = 2 that is node 62, byte 248.
        const uint8_t* node = m_cm->lut->data + ((i * 5 + i) * 5 + i) * 4;
        EXPECT_EQ(node[0], 0);
        EXPECT_EQ(node[1], 0);
        EXPECT_EQ(node[2], 0);
        EXPECT_EQ(node[3], l.neutral_black[i]); // gains 100 and 100 keep the values
    }
    // Larger dark gain: the black encoding lowers the values.
    l.gamma_a = 200;
    const auto b2 = res::WriteLut1(l);
    ASSERT_EQ(cmSetLut(m_cm, b2.data(), b2.size()), 0);
    EXPECT_EQ(m_cm->lut->data[3], cmLutEncodeBlack(200, 200, 100));
    // The line above would also pass if cmLutEncodeBlack returned its input, so this one proves
    // that the value really drops.
    EXPECT_LT(m_cm->lut->data[3], 200);
}

// A grey job halftones the black channel of the main LUT with the monochrome engine. A format-1
// table carries no ink codes: its black channel (k_channel) must still be found, so the job
// completes as it does with the format-2 table of the same grid, and with the same tables.
TEST_F(LutResourceTest, GrayJobFindsTheBlackChannelOfEitherFormat) {
    m_cm->ht_info.word[kHtInputType] = 0;
    m_cm->ht_info.word[kHtOutputType] = 0;
    const res::Lut1 l1 = lut1();
    res::Lut2 l2;
    l2.grid = l1.grid;
    // Code 0 marks black, here on channel 3, the same channel that the format-1 reader reports in
    // k_channel.
    l2.ink_codes = {1, 2, 3, 0};
    // With output type 0 a format-2 table without these values is refused, as RefusedResources
    // shows. Using the format-1 values gives both tables the same black curve.
    l2.mlut = l1.neutral_black;
    struct Case {
        const char* name;
        std::vector<uint8_t> lut;
        // Both readers share this signature, which lets one loop body run the whole job for either
        // format.
        int (*load)(CM_STRUCT*, const uint8_t*, size_t);
    };
    const Case cases[] = {{"format 1", res::WriteLut1(l1), cmSetLut},
                          {"format 2", res::WriteLut2(l2), cmSetLut2}};
    res::DotRateTable rates = res::RampTable({200, 0, 0}, {1, 2, 3});
    // The resources are handed over in the order the engine asks for them. The loop does not
    // compare next with each entry, so a change in the request order shows up as a failed status
    // or a wrong final next.
    const std::vector<std::vector<uint8_t>> pull = {
        res::WriteMonoMatrixIndex({20, 21, 22, 23, 24}),
        res::WriteMonoMatrixTagged(res::BayerMatrix(4), 256), res::WriteSmbV0(rates)};
    std::vector<std::vector<int32_t>> level_tables;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.load(m_cm, c.lut.data(), c.lut.size()), 0);
        m_cm->lut->smb_ids[0] = 30; // the dot-size resource, named by the LUT-ID row in a job
        HT_INFO ht{};
        ht.word[kHtMethod] = 1;
        ht.word[kHtHRes] = ht.word[kHtVRes] = 720;
        ht.word[kHtBitsPerDot] = 1;
        ht.word[kHtMaxWidth] = 64;
        CM_LUT_REF ref{kCmKindStandard, m_cm->lut};
        // The list of table references ends with a null pointer. The reference points at the table
        // inside m_cm, so the handle is deleted before the next pass loads another one.
        CM_LUT_REF* refs[2] = {&ref, nullptr};
        void* handle = nullptr;
        int32_t next = 0;
        ASSERT_EQ(HalftoneNew(&ht, refs, nullptr, &next, &handle), kStatusOk);
        for (const auto& r : pull) {
            ASSERT_EQ(HalftoneSetResource(handle, r.data(), r.size(), &next), kStatusOk);
        }
        // -1 means that the engine wants no further resource. Any other value here would mean that
        // the pull list is too short.
        EXPECT_EQ(next, -1);
        const auto* engine =
            static_cast<ORIGINAL_HT_STRUCT*>(static_cast<HT_HANDLE*>(handle)->engine);
        // The work slot holds an untyped address. Reading it as int32_t is right for the level
        // table, and the casts above hold because this job runs on the monochrome engine.
        const auto* table =
            static_cast<const int32_t*>(engine->work[MONO_WORK_LEVEL_TABLE].address);
        // Copies the 512 entries out before HalftoneDelete, since the table belongs to the engine
        // and the comparison after the loop needs both passes.
        level_tables.emplace_back(table, table + 512);
        EXPECT_EQ(HalftoneDelete(handle), kStatusOk);
    }
    // The black channel's neutral values (200 at white down to 0 at black) set the densities.
    const std::vector<int32_t>& t = level_tables[0];
    // The index 2 x 255 + 1 = 511 is the last entry of the table, so this compares the second
    // entry of the first pair with that of the last pair.
    EXPECT_GT(t[1], t[2 * 255 + 1]);
    EXPECT_EQ(level_tables[0], level_tables[1]);
}

TEST_F(LutResourceTest, Format2LoadsTagsAndInkCodes) {
    res::Lut2 l;
    l.grid = res::NearIdentityGrid(3, 6);
    l.ink_codes = {1, 2, 3, 0, 5, 6};
    l.encode = 3;
    l.adjust = true;
    l.dncn = {1, 2, 3, 4};
    l.hucn = {-1, -2, -3};
    l.chcn = 9;
    l.space = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    l.preview_gamma = 220;
    l.gamma_a = 120;
    const auto b = res::WriteLut2(l);
    ASSERT_EQ(cmSetLut2(m_cm, b.data(), b.size()), 0);
    const LUT_STRUCT* lut = m_cm->lut;
    // k_channel is the position of ink code 0 in the list, here index 3, and not the last output
    // of the six-channel table.
    EXPECT_EQ(m_cm->k_channel, 3);
    EXPECT_EQ(lut->ink_codes[5], 6);
    // Channels past the table's six outputs are filled with 255 instead of keeping old codes.
    for (int i = 6; i < 16; ++i) {
        EXPECT_EQ(lut->ink_codes[i], 255);
    }
    EXPECT_EQ(lut->encode_info[0], 0); // kind 3 without "encd"
    EXPECT_EQ(lut->encode_info[1], 1);
    EXPECT_EQ(lut->encode_info[2], 0);
    EXPECT_EQ(m_cm->cmy_reduce[3], 4);
    EXPECT_EQ(m_cm->hue_shift[2], -3);
    EXPECT_EQ(m_cm->chroma, 9);
    EXPECT_EQ(m_cm->space_matrix[8], 9);
    EXPECT_EQ(m_cm->preview_gamma, 220);
    EXPECT_EQ(lut->gamma_a, 120); // "cdbg" applies to a colour output type
    // The second argument is not a plain index into encode_info: asking for 1 gives 0 although
    // encode_info[1] is 1, and asking for 2 gives -1 although encode_info[2] is 0.
    EXPECT_EQ(GetLutEncodeInfo(lut, 1), 0);
    EXPECT_EQ(GetLutEncodeInfo(lut, 2), -1);
}

TEST_F(LutResourceTest, Format2GrayRecord) {
    res::Lut2 l = identityLut2();
    l.egry = true;
    l.egry_channels = 2;
    l.egry_axis = {0, 128, 255};
    // One value per point and channel, 3 x 2 = 6, so table[5] below is the last one and shows that
    // the record was read to its end.
    l.egry_values = {10, 20, 30, 40, 50, 60};
    const auto b = res::WriteLut2(l);
    ASSERT_EQ(cmSetLut2(m_cm, b.data(), b.size()), 0);
    const GRAY16_REC* g = m_cm->lut->gray16;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->points, 3);
    EXPECT_EQ(g->channels, 2);
    EXPECT_EQ(g->param, 150);
    EXPECT_EQ(g->kind, 8);
    EXPECT_EQ(g->enc_flag, 1);
    EXPECT_EQ(g->table[5], 60);
    EXPECT_EQ(g->axis[1], 128);
}

TEST_F(LutResourceTest, Format2NeutralBlackForGrayJobs) {
    m_cm->ht_info.word[kHtInputType] = 0; // not a colour job
    res::Lut2 l;
    l.grid = res::NearIdentityGrid(3, 4);
    l.ink_codes = {1, 2, 3, 0};
    l.encode = 3; // without "encd": a = 0, b = 1, so a colour output type encodes black
    l.gamma_a = 200;
    l.mlut = {220, 120, 0};
    const auto b = res::WriteLut2(l);
    ASSERT_EQ(cmSetLut2(m_cm, b.data(), b.size()), 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Same layout as in the format-1 test with three points per axis: node 9i + 3i + i = 13i.
        // For i = 2 that is node 26, byte 104, the last node of the 27.
        const uint8_t* node = m_cm->lut->data + ((i * 3 + i) * 3 + i) * 4;
        EXPECT_EQ(node[0], 0);
        EXPECT_EQ(node[1], 0);
        EXPECT_EQ(node[2], 0);
        EXPECT_EQ(node[3], cmLutEncodeBlack(l.mlut[i], 200, 100));
    }
    EXPECT_LT(m_cm->lut->data[3], 220);
    // A node off the neutral axis keeps the table's value.
    EXPECT_EQ(m_cm->lut->data[4 * 1 + 0], l.grid.data[4 * 1 + 0]);
}

// The neutral nodes (i, i, i) lie inside the grid only when the three axes have equal counts:
// a gray job's black values for a table with unequal axes are refused instead of written past
// the grid.
TEST_F(LutResourceTest, Format2NeutralBlackNeedsEqualAxes) {
    m_cm->ht_info.word[kHtInputType] = 0;
    res::Lut2 l;
    l.grid.outputs = 3;
    l.grid.axis_r = res::EvenAxis(9);
    l.grid.axis_g = l.grid.axis_b = res::EvenAxis(2);
    // The grid has 9 x 2 x 2 = 36 nodes. Node (i, i, i) would be number 4i + 2i + i = 7i, so i = 5
    // gives 35, the last node, and i = 6 gives 42, already outside.
    l.grid.data.assign(size_t(9) * 2 * 2 * 3, 40);
    l.ink_codes = {1, 2, 0};
    l.mlut.assign(9, 200);
    const auto b = res::WriteLut2(l);
    EXPECT_EQ(cmSetLut2(m_cm, b.data(), b.size()), kStatusBadResource);
    // The same table in a colour job leaves the neutral nodes alone and loads.
    TearDown();
    // The new engine no longer has input type 0, so the same bytes are now read for a colour job.
    SetUp();
    EXPECT_EQ(cmSetLut2(m_cm, b.data(), b.size()), 0);
    EXPECT_EQ(m_cm->lut->grid_r, 9);
    EXPECT_EQ(m_cm->lut->grid_g, 2);
}

TEST_F(LutResourceTest, AddLutSecondTableWins) {
    const auto first = res::IdentityRgbGrid(3);
    auto second = res::IdentityRgbGrid(2);
    second.data[0] = 77;
    // Builds a clut tag by hand: a 13-byte head with the output count in byte 5 and the three grid
    // counts in bytes 7 to 9, then the red, green and blue axes, then the grid data.
    auto clut = [](const res::LutGrid& g) {
        res::Bytes c{0,
                     0,
                     0,
                     0,
                     0,
                     3,
                     0,
                     uint8_t(g.axis_r.size()),
                     uint8_t(g.axis_g.size()),
                     uint8_t(g.axis_b.size()),
                     0,
                     0,
                     0};
        for (const auto* a : {&g.axis_r, &g.axis_g, &g.axis_b}) {
            c.insert(c.end(), a->begin(), a->end());
        }
        c.insert(c.end(), g.data.begin(), g.data.end());
        return c;
    };
    const auto b = res::WriteTagged('A', {{"clut", clut(first)}, {"clut", clut(second)}});
    ASSERT_EQ(cmSetAddLut(m_cm, b.data(), b.size(), m_cm->add_lut[0]), 0);
    EXPECT_EQ(m_cm->add_lut[0]->grid_r, 2);
    EXPECT_EQ(m_cm->add_lut[0]->data[0], 77);
    // An axis rises to 255 at its last point, so entry 1 is 255 for two points but would be lower
    // for the first table's three. The axes therefore come from the second table too.
    EXPECT_EQ(m_cm->add_lut[0]->axis_g[1], 255);
}

TEST_F(LutResourceTest, CustomLutSwitchOff) {
    m_options.addBytes(kTagCustomLutSwitch, {0});
    m_options.addBytes(kTagCustomLutKind, {3});
    m_cm->cmm_info.options = m_options.list();
    // Starts from a value other than -1, so the check below proves that the call cleared it.
    // Switching the custom LUT off is a success, not an error.
    m_cm->custom_lut_res = 2100;
    EXPECT_EQ(cmCustomLutNew(m_cm), 0);
    EXPECT_EQ(m_cm->custom_lut_res, -1);
}

// Every resource the readers must refuse with 768, built by damaging a good one.
TEST_F(LutResourceTest, RefusedResources) {
    using Mut = std::function<void(std::vector<uint8_t>&, CM_STRUCT*)>;
    // kLut1 and kLut4 go through the same reader, cmSetLut, and differ just in the buffer that
    // gets damaged.
    enum Kind { kLut1, kLut4, kLut2, kAdd, kMatrix };
    struct Case {
        const char* what;
        Kind kind;
        // Runs after SetUp() and before the load. It may change the bytes, the engine state or
        // both; the cases that touch just the CM_STRUCT pass an intact buffer that is wrong for
        // that job.
        Mut damage;
    };
    res::Lut1 four;
    four.format = 128;
    four.grid = res::NearIdentityGrid4(3, 4);
    const auto good1 = res::WriteLut1(lut1());
    const auto good4 = res::WriteLut1(four);
    const auto good2 = res::WriteLut2(identityLut2(3));
    const auto goodAdd = res::WriteAddLut(res::IdentityRgbGrid(3));
    const auto goodMatrix = res::WriteMatrix({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, 100);
    // Offset of the first tag's data in a tagged container.
    auto tagData = [](const std::vector<uint8_t>& b, int i) {
        // Directory entries start at byte 24 and take 8 bytes: a four-byte name, then the offset.
        // Entry 1 has its offset at byte 36. Two bytes of it are read, which is enough while the
        // test buffers stay below 65536 bytes.
        return size_t(b[28 + 8 * i] | b[29 + 8 * i] << 8);
    };
    // The byte positions are tied to the good buffers above. In format 1 the grid counts start at
    // byte 72. Byte 75 is the output count with three inputs but the black grid count with four.
    // The five-point axis of lut1() fills bytes 76 to 80, so copying byte 77 to 78 makes two equal
    // points.
    const Case cases[] = {
        {"format 1 header cut", kLut1, [](auto& b, auto*) { b.resize(60); }},
        {"format 1 one grid point", kLut1, [](auto& b, auto*) { b[72] = b[73] = b[74] = 1; }},
        {"format 1 unequal grids", kLut1, [](auto& b, auto*) { b[73] = 4; }},
        {"format 1 no outputs", kLut1, [](auto& b, auto*) { b[75] = 0; }},
        {"format 1 axis not rising", kLut1, [](auto& b, auto*) { b[78] = b[77]; }},
        {"format 1 axis short of 255", kLut1, [](auto& b, auto*) { b[80] = 250; }},
        {"format 1 grid cut", kLut1, [](auto& b, auto*) { b.resize(200); }},
        {"format 1 free-form block past the end", kLut1,
         [this](auto& b, auto*) {
             // The block starts two bytes before the end and claims ten, so its start is valid and
             // just its end is outside. A check of the start alone would miss it.
             put32(b, 16, uint32_t(b.size() - 2));
             put32(b, 20, 10);
         }},
        {"format 1 black channel past the outputs", kLut1, [](auto& b, auto*) { b[24] = 4; }},
        {"format 1 black encoding with gain 0", kLut1,
         [](auto& b, CM_STRUCT* cm) {
             // The gains matter when neutral black is encoded, which happens in a gray job, so the
             // input type is changed along with the gain bytes.
             cm->ht_info.word[kHtInputType] = 0;
             b[24] = 3;
             b[48] = b[49] = 0;
         }},
        {"format 1 four inputs, black grid differs", kLut4, [](auto& b, auto*) { b[75] = 2; }},
        {"format 2 directory count", kLut2, [this](auto& b, auto*) { put32(b, 20, 0x20000000); }},
        {"format 2 tag offset past the end", kLut2,
         [this](auto& b, auto*) { put32(b, 28, uint32_t(b.size())); }},
        {"format 2 clut cut", kLut2, [](auto& b, auto*) { b.resize(b.size() - 5); }},
        {"format 2 clut with five inputs", kLut2,
         [&](auto& b, auto*) { b[tagData(b, 1) + 4] = 5; }},
        {"format 2 encoding kind 5", kLut2, [&](auto& b, auto*) { b[tagData(b, 1) + 6] = 5; }},
        {"format 2 no mlut for output type 0", kLut2,
         [](auto&, CM_STRUCT* cm) { cm->ht_info.word[kHtOutputType] = 0; }},
        {"format 2 graphics colour table without cgry", kLut2,
         [](auto&, CM_STRUCT* cm) { cm->cmm_info.word[kCmmColourMode] = 2; }},
        {"format 2 without clut", kLut2, [&](auto& b, auto*) { b[24 + 8] = 'x'; }},
        {"additional LUT without clut", kAdd, [](auto& b, auto*) { b[24] = 'x'; }},
        {"additional LUT with two outputs", kAdd,
         [&](auto& b, auto*) { b[tagData(b, 0) + 5] = 2; }},
        {"additional LUT cut", kAdd, [](auto& b, auto*) { b.resize(b.size() - 1); }},
        {"additional LUT one grid point", kAdd, [&](auto& b, auto*) { b[tagData(b, 0) + 7] = 1; }},
        {"matrix without gama", kMatrix, [](auto& b, auto*) { b[32] = 'x'; }},
        {"matrix without clut", kMatrix, [](auto& b, auto*) { b[24] = 'x'; }},
        {"matrix gamma 0", kMatrix, [](auto& b, auto*) { b.back() = 0; }},
        {"matrix cut", kMatrix, [&](auto& b, auto*) { b.resize(tagData(b, 0) + 10); }},
    };
    // Each case gets its own engine and its own copy of the good buffer, so neither a changed
    // setting nor a partly finished load can affect the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::vector<uint8_t> b;
        switch (c.kind) {
        case kLut1:
            b = good1;
            break;
        case kLut4:
            b = good4;
            break;
        case kLut2:
            b = good2;
            break;
        case kAdd:
            b = goodAdd;
            break;
        case kMatrix:
            b = goodMatrix;
            break;
        }
        c.damage(b, m_cm);
        int r = 0;
        switch (c.kind) {
        case kLut1:
        case kLut4:
            r = cmSetLut(m_cm, b.data(), b.size());
            break;
        case kLut2:
            r = cmSetLut2(m_cm, b.data(), b.size());
            break;
        case kAdd:
            r = cmSetAddLut(m_cm, b.data(), b.size(), m_cm->add_lut[1]);
            break;
        case kMatrix:
            r = cmSetMatrix(m_cm, b.data(), b.size());
            break;
        }
        EXPECT_EQ(r, kStatusBadResource);
        TearDown();
    }
    // The good ones load.
    SetUp();
    // If an undamaged buffer failed here, the refusals above would prove nothing about the damage.
    EXPECT_EQ(cmSetLut(m_cm, good1.data(), good1.size()), 0);
    EXPECT_EQ(cmSetAddLut(m_cm, goodAdd.data(), goodAdd.size(), m_cm->add_lut[1]), 0);
    EXPECT_EQ(cmSetMatrix(m_cm, goodMatrix.data(), goodMatrix.size()), 0);
    EXPECT_EQ(m_cm->matrix_gamma, 100);
    TearDown();
    SetUp();
    EXPECT_EQ(cmSetLut(m_cm, good4.data(), good4.size()), 0);
    EXPECT_EQ(m_cm->lut->grid_k, 3);
    TearDown();
    SetUp();
    // No TearDown() follows, because the framework runs it after the test body for this last
    // engine.
    EXPECT_EQ(cmSetLut2(m_cm, good2.data(), good2.size()), 0);
}

} // namespace
} // namespace hl::genB::test
