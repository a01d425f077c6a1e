/*
 * Drives the monochrome error-diffusion engine from construction through its resource pull to
 * halftoned bands, and compares status codes, internal tables and output dots with expected
 * values. The fixture owns a one-channel LUT and its grid, which the engine is given by pointer,
 * so both must outlive the handle. The calls have a fixed order: create, then the matrix index,
 * the matrix and the dot-size resource through feed, with next_ naming the resource wanted next
 * and -1 ending the pull, and only then band. Resource builders at the top produce the dot-size
 * forms, and the later fixtures add shortcuts for loading them and for running whole pages. A test
 * ends its engine with destroy, after which expectAllReleased can look for allocations still held.
 */
#include "engine-b/mono/MonoErrorDiffusion.h"

#include "common/MemoryManager.h"
#include "engine-b/EngineHandles.h"
#include "engine-b/halftone/DotSize.h"
#include "foundation/ByteOrder.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/MonoWriter.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace hl::genB {
namespace {

using res::Bytes;
using res::DotRateTable;

constexpr int32_t kHtId = 10;
constexpr int32_t kSmbRes = 30;
// The constructed engine stores this value plus one, so a line may reach 257 pixels; the
// buffer-size and band-limit checks below depend on that.
constexpr int32_t kWidth = 256; // HT_INFO maximum width

// Per job: resolutions, bits per dot and the dot-size resource.
struct JobSetup {
    int32_t h = 720;
    int32_t v = 720;
    int32_t bits = 1;
    int32_t expansion = 0;
    Bytes dot_size = {};
};

// Three rates (small, middle, large) rising linearly over `levels` rows to the given per mille
// of `full` at the last row.
DotRateTable linear(std::array<uint32_t, 3> per_mille, uint32_t full = 255, int32_t levels = 256) {
    // Row 0 is zero and the last row carries the full rate. A table of one level would divide by
    // zero, so `levels` must be at least 2.
    DotRateTable t;
    t.rows.resize(static_cast<size_t>(levels));
    for (int32_t i = 0; i < levels; ++i) {
        for (int32_t k = 0; k < 3; ++k) {
            // The product needs 64 bits: 65535 * 255 * 1000 is about 16.7 thousand million. Both
            // divisions truncate, so 500 per mille of 255 at row 255 gives 65025 * 500 / 1000 =
            // 32512, then 32512 / 255 = 127.
            t.rows[i][k] =
                static_cast<uint16_t>(uint64_t{full} * i * per_mille[k] / 1000 / (levels - 1));
        }
    }
    return t;
}

// The 16-bit second table of a version 2 resource: `kind` 1 keeps the small rate, 2 the small
// and large rates, 3 all three; kind 0 is no second table.
DotRateTable secondTable(int32_t kind, std::array<uint32_t, 3> per_mille = {}) {
    // Row `kind` lists which of the small, middle and large columns are kept, packed to the left:
    // kind 2 stores the large rate in column 1, not in column 2.
    static constexpr int32_t kColumns[4][3] = {{}, {0}, {0, 2}, {0, 1, 2}};
    const DotRateTable all = linear(per_mille, 65535);
    DotRateTable t;
    // Set before the early return, so that kind 0 yields a table that declares zero sizes and has
    // no rows.
    t.size_num = kind;
    if (kind == 0) {
        return t;
    }
    t.rows.resize(all.rows.size());
    for (size_t i = 0; i < all.rows.size(); ++i) {
        for (int32_t k = 0; k < kind; ++k) {
            // Kind 4 has no row in kColumns. The guard keeps the lookup inside the array and
            // writes zeros, which is enough for the refusal test that needs a declared kind of 4.
            t.rows[i][k] = kind < 4 ? all.rows[i][kColumns[kind][k]] : 0;
        }
    }
    return t;
}

// Version 4 with a directory of two entries: another colour first, then black.
Bytes dotSizeV4(const DotRateTable& t, int32_t bits = 16, int32_t shift = 8, int32_t form = 1) {
    res::SmbV4 v;
    v.bits = bits;
    v.shift = shift;
    v.form = form;
    v.rows = static_cast<int32_t>(t.rows.size());
    // Black stands second, so a reader that simply takes the first directory entry picks the wrong
    // colour. RefusedForms relies on this order when it patches the second entry.
    v.colours = {{1, 0}, {0, 0}};
    v.tables = {t};
    return res::WriteSmbV4(v);
}

Bytes dotSizeV0(std::array<uint32_t, 3> per_mille) {
    return res::WriteSmbV0(linear(per_mille));
}

// Version 2 with a second 16-bit table of small and large rates: dot-size kind 3.
Bytes dotSizeKind3(uint32_t small_per_mille, uint32_t large_per_mille) {
    // The first table is 8-bit and all zero, so dots produced with this resource can come only
    // from the second table's rates.
    return res::WriteSmbV2(linear({0, 0, 0}), secondTable(2, {small_per_mille, 0, large_per_mille}),
                           1, 2);
}

// Holds one LUT, one handle and the id of the next wanted resource. There is no TearDown, so each
// test must call destroy itself before it creates another engine or ends.
class MonoEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Ht2MemchkCL reset;
        lut_ = std::make_unique<LUT_STRUCT>();
        setGrid(17);
        lut_->ht_id = kHtId;
        lut_->smb_ids[0] = kSmbRes;
        // Keeps the raw address of the LUT. Tests change the LUT in place between engines and
        // never replace the object, so this reference stays valid.
        ref_ = CM_LUT_REF{kCmKindStandard, lut_.get()};
    }

    // An identity gray diagonal of n points on a single black output.
    void setGrid(int32_t n) {
        lut_->grid_r = lut_->grid_g = lut_->grid_b = n;
        lut_->grid_k = 1;
        lut_->outputs = 1;
        // Every code byte becomes 0xFF except entry 0, which leaves black as the single mapped
        // output. LevelTablesFromTheGrayDiagonal sets entry 0 to 3 to show that a LUT without that
        // mapping is refused.
        std::memset(lut_->ink_codes, 255, sizeof(lut_->ink_codes));
        lut_->ink_codes[0] = 0;
        grid_.assign(static_cast<size_t>(n) * n * n, 0);
        for (int32_t g = 0; g < n; ++g) {
            // The last point is pinned to 255 because the plain formula would give 256, which
            // wraps to 0 in a byte. With 17 points the levels are 0, 16, 32 up to 240, then 255.
            const int32_t level = g == n - 1 ? 255 : g * 256 / (n - 1);
            lut_->axis_r[g] = lut_->axis_g[g] = lut_->axis_b[g] = static_cast<uint8_t>(level);
            // Only nodes with r = g = b are filled; the rest stay 0. With n = 17, node 1 lies at
            // (1 * 17 + 1) * 17 + 1 = 307.
            grid_[(static_cast<size_t>(g) * n + g) * n + g] = static_cast<uint8_t>(level);
        }
        // Must follow assign, which may move the storage. Calling setGrid again therefore also
        // renews this pointer.
        lut_->data = grid_.data();
    }

    static HT_INFO htInfo(const JobSetup& job) {
        // Value initialisation zeroes the words that are not set here, so the output and input
        // types stay 0 unless a test case changes them.
        HT_INFO ht{};
        ht.word[kHtMethod] = 1;
        ht.word[kHtHRes] = job.h;
        ht.word[kHtVRes] = job.v;
        ht.word[kHtBitsPerDot] = job.bits;
        ht.word[kHtExpansion] = job.expansion;
        ht.word[kHtMaxWidth] = kWidth;
        // Expansion -1 is accepted only with this format word; the construction test shows the
        // same job answering 512 without it.
        if (job.expansion == -1) {
            ht.word[kHtFormat] = 0x300C8;
        }
        return ht;
    }

    // The ids are 20 plus the position in the index, so the id asked for next reveals which
    // position the engine chose from the resolutions.
    static Bytes indexResource() { return res::WriteMonoMatrixIndex({20, 21, 22, 23, 24}); }
    // BayerMatrix(4) is 16 x 16, so its 256 cells match the declared level range of 256.
    static Bytes matrixResource() { return res::WriteMonoMatrixTagged(res::BayerMatrix(4), 256); }

    // Overwrites handle_ without releasing an earlier engine, so destroy has to come first. On
    // success next_ holds the id of the first resource to feed.
    int32_t create(const HT_INFO& ht) {
        CM_LUT_REF* refs[2] = {&ref_, nullptr};
        return HalftoneNew(&ht, refs, nullptr, &next_, &handle_);
    }
    // Each accepted resource moves next_ on to the following id. The order is index, matrix, dot
    // sizes; nothing in the call itself names the resource being passed.
    int32_t feed(const Bytes& data) {
        return HalftoneSetResource(handle_, data.data(), data.size(), &next_);
    }
    // Runs construction and the whole pull; fails the test on any error.
    void build(const JobSetup& job) {
        // A failing ASSERT leaves only this helper, not the test that called it, so the caller's
        // later lines still run and may report follow-on failures.
        ASSERT_EQ(create(htInfo(job)), kStatusOk);
        ASSERT_EQ(next_, kHtId);
        ASSERT_EQ(feed(indexResource()), kStatusOk);
        ASSERT_EQ(feed(matrixResource()), kStatusOk);
        ASSERT_EQ(next_, kSmbRes);
        ASSERT_EQ(feed(job.dot_size), kStatusOk);
        ASSERT_EQ(next_, -1);
    }
    // Looks behind the handle layer at the engine's own record. It dereferences handle_, so it may
    // be used only between a successful create and destroy.
    ORIGINAL_HT_STRUCT* engine() const {
        return static_cast<ORIGINAL_HT_STRUCT*>(static_cast<HT_HANDLE*>(handle_)->engine);
    }
    int32_t band(const uint8_t* in, uint8_t* out, uint32_t out_bytes, int32_t bit_offset,
                 uint32_t pixels, uint32_t start_x, uint32_t line_no, int32_t reserved = 0) {
        // One input and one output pointer go with the count of 1 passed below; BandChecks calls
        // Halftone directly when it needs more.
        const uint8_t* src[1] = {in};
        uint8_t* dst[1] = {out};
        return Halftone(handle_, src, dst, out_bytes, bit_offset, pixels, start_x, 1, line_no,
                        reserved, nullptr);
    }
    void destroy() {
        // Clearing the handle makes a second call harmless, which lets loops call this even when
        // construction gave no handle.
        if (handle_ != nullptr) {
            EXPECT_EQ(HalftoneDelete(handle_), kStatusOk);
            handle_ = nullptr;
        }
    }
    static void expectAllReleased() {
        // Walks the whole allocation record, so it must run after the engine is destroyed; a block
        // that is still held shows up with its slot number.
        for (int32_t i = 0; i < MemCkAllocCount(); ++i) {
            EXPECT_EQ(MemCkSlotAt(i)->state, kMemFreed) << "slot " << i;
        }
    }

    std::unique_ptr<LUT_STRUCT> lut_;
    std::vector<uint8_t> grid_;
    CM_LUT_REF ref_{};
    int32_t next_ = 0;
    void* handle_ = nullptr;
};

// ---- Construction -------------------------------------------------------------------------------

TEST_F(MonoEngineTest, ConstructionChecksInOrderAndReleasesRejectedEngines) {
    // `change` edits an otherwise valid job, so each row isolates the words it touches. `type` is
    // compared only where construction is expected to succeed.
    struct Case {
        const char* name;
        void (*change)(HT_INFO&);
        bool reserved;
        int32_t expected;
        int32_t type; // engine type when constructed
    };
    // The second row breaks two rules at once, a non-null reserved pointer and method 2. Its
    // answer of 515 rather than 513 proves that the pointer is checked before the job words.
    const Case cases[] = {
        {"ready 1 bit", [](HT_INFO&) {}, false, kStatusOk, kMonoTypeReady},
        {"reserved pointer first", [](HT_INFO& h) { h.word[kHtMethod] = 2; }, true, 515, 0},
        {"method 2", [](HT_INFO& h) { h.word[kHtMethod] = 2; }, false, 513, 0},
        {"method 3", [](HT_INFO& h) { h.word[kHtMethod] = 3; }, false, kStatusOk, kMonoTypeReady},
        {"output type 1", [](HT_INFO& h) { h.word[kHtOutputType] = 1; }, false, 513, 0},
        {"input type 1 for black", [](HT_INFO& h) { h.word[kHtInputType] = 1; }, false, 513, 0},
        {"output 5 needs an input type",
         [](HT_INFO& h) { h.word[kHtOutputType] = 5, h.word[kHtBitsPerDot] = 2; }, false, 513, 0},
        {"expansion -1 wrong format", [](HT_INFO& h) { h.word[kHtExpansion] = -1; }, false, 512, 0},
        {"expansion -1 right format",
         [](HT_INFO& h) { h.word[kHtExpansion] = -1, h.word[kHtFormat] = 0x300C8; }, false,
         kStatusOk, kMonoTypeReady},
        {"four colours at 2 bits",
         [](HT_INFO& h) {
             h.word[kHtOutputType] = 5, h.word[kHtInputType] = 1, h.word[kHtBitsPerDot] = 2;
         },
         false, kStatusOk, kMonoTypeFourColour},
        {"four colours at 1 bit",
         [](HT_INFO& h) { h.word[kHtOutputType] = 5, h.word[kHtInputType] = 1; }, false, 512, 0},
        {"3 bits per dot", [](HT_INFO& h) { h.word[kHtBitsPerDot] = 3; }, false, kStatusOk,
         kMonoTypeRefused},
        {"input type 3",
         [](HT_INFO& h) {
             h.word[kHtOutputType] = 5, h.word[kHtInputType] = 3, h.word[kHtBitsPerDot] = 2;
         },
         false, 513, 0},
        {"negative width", [](HT_INFO& h) { h.word[kHtMaxWidth] = -2; }, false, 513, 0},
    };
    // Only its address matters: it serves as a non-null reserved pointer.
    int dummy = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ht2MemchkCL reset;
        HT_INFO ht = htInfo({});
        c.change(ht);
        // The engine's own constructor takes plain LUT pointers with a null at the end, whereas
        // create goes through the handle layer and wraps the LUT in a CM_LUT_REF.
        void* luts[2] = {lut_.get(), nullptr};
        ORIGINAL_HT_STRUCT* e = nullptr;
        int32_t next = 0;
        EXPECT_EQ(Original_HalftoneNew(&ht, luts, c.reserved ? &dummy : nullptr, &next, &e),
                  c.expected);
        if (c.expected == kStatusOk) {
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->engine_type, c.type);
            EXPECT_EQ(next, kHtId);
            EXPECT_EQ(e->ht_info.word[kHtMaxWidth], kWidth + 1);
            EXPECT_EQ(e->threshold[kThDotKind], 1);
            EXPECT_EQ(e->lut_count, 1);
            // The four-colour and refused types construct successfully but take no resources: the
            // first feed answers 512. They must still be deletable afterwards.
            if (c.type != kMonoTypeReady) {
                const Bytes data = indexResource();
                EXPECT_EQ(Original_HalftoneSetResource(e, data.data(), data.size(), &next), 512);
            }
            EXPECT_EQ(Original_HalftoneDelete(e), kStatusOk);
        } else {
            // A failed construction hands nothing back, so the caller has nothing to delete. The
            // release check below then shows that the constructor itself freed what it had
            // allocated.
            EXPECT_EQ(e, nullptr);
        }
        expectAllReleased();
    }
    // Null records.
    HT_INFO ht = htInfo({});
    void* luts[2] = {lut_.get(), nullptr};
    // An array whose first entry is null is treated like a missing array: both answer 514, while a
    // missing job record answers 513.
    void* no_luts[2] = {nullptr, nullptr};
    ORIGINAL_HT_STRUCT* e = nullptr;
    int32_t next = 0;
    EXPECT_EQ(Original_HalftoneNew(nullptr, luts, nullptr, &next, &e), 513);
    EXPECT_EQ(Original_HalftoneNew(&ht, nullptr, nullptr, &next, &e), 514);
    EXPECT_EQ(Original_HalftoneNew(&ht, no_luts, nullptr, &next, &e), 514);
    EXPECT_EQ(Original_HalftoneDelete(nullptr), kStatusOk);
}

TEST_F(MonoEngineTest, HandleLayerRunsKindZeroAndReleasesEverything) {
    build({.dot_size = dotSizeV0({1000, 0, 0})});
    EXPECT_EQ(static_cast<HT_HANDLE*>(handle_)->kind, HT_KIND_ORIGINAL);
    ORIGINAL_HT_STRUCT* e = engine();
    // Error buffer, matrix plus the 1024 bytes after it, the spare block, the level table.
    const int32_t expected = (kWidth + 2 + 80) * 4 + (256 * 4 + 1024) + 1024 + 2048;
    // The parts add up to 1352 + 2048 + 1024 + 2048 = 6472 bytes. The level table takes 2048
    // because it holds two 32-bit values for each of 256 levels.
    EXPECT_EQ(HalftoneWorkSize(handle_), expected);
    // These two work entries point into the middle of a neighbouring block instead of owning
    // memory. The offset of 1024 is the 256 matrix cells at four bytes each.
    EXPECT_EQ(e->work[MONO_WORK_AFTER_MATRIX].address,
              static_cast<uint8_t*>(e->work[MONO_WORK_MATRIX].address) + 1024);
    EXPECT_EQ(e->work[MONO_WORK_SPARE_HALF].address,
              static_cast<uint8_t*>(e->work[MONO_WORK_SPARE].address) + 512);
    EXPECT_EQ(SelHalftonePageEnd(handle_), kStatusNothingDone);

    // Unlocked, a band is refused; locked again it runs.
    std::vector<uint8_t> in(kWidth, 128), out(kWidth / 8);
    // The work memory is usable only while locked. Unlocking must make a band fail with a status,
    // and locking again must restore a working engine without feeding the resources anew.
    EXPECT_EQ(HalftoneUnlock(handle_), kStatusOk);
    EXPECT_EQ(band(in.data(), out.data(), out.size(), 0, kWidth, 0, 0), 512);
    EXPECT_EQ(HalftoneLock(handle_), kStatusOk);
    EXPECT_EQ(band(in.data(), out.data(), out.size(), 0, kWidth, 0, 0), kStatusOk);
    EXPECT_EQ(feed(dotSizeV0({1000, 0, 0})), kStatusBadResource); // a fourth resource
    destroy();
    expectAllReleased();

    // A zeroed record on the stack was never built by the constructor. Delete must recognise this
    // and answer with its own status instead of trying to free the record.
    ORIGINAL_HT_STRUCT orphan{};
    EXPECT_EQ(Original_HalftoneDelete(&orphan), kStatusNoOwnHandle);
}

// ---- Resource pull
// ---------------------------------------------------------------------------------

TEST_F(MonoEngineTest, MatrixResourceFollowsTheResolutions) {
    // The ratio alone does not decide: 1440 x 720 takes position 3 of the index, yet 2880 x 1440
    // and 720 x 360, also two to one, take position 2. Equal resolutions take position 1, and the
    // upright one-to-two cases take position 4.
    const struct {
        int32_t h, v, matrix;
    } cases[] = {{1440, 720, 23},  {720, 1440, 24}, {720, 720, 21},
                 {2880, 720, 23},  {1440, 360, 23}, {2880, 1440, 22},
                 {1440, 1440, 21}, {360, 720, 24},  {720, 360, 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + "x" + std::to_string(c.v));
        Ht2MemchkCL reset;
        ASSERT_EQ(create(htInfo({.h = c.h, .v = c.v})), kStatusOk);
        ASSERT_EQ(feed(indexResource()), kStatusOk);
        EXPECT_EQ(next_, c.matrix);
        destroy();
    }
}

TEST_F(MonoEngineTest, MatrixIndexRefusals) {
    std::vector<int16_t> fifteen(15, 5);
    const Bytes no_end = [&] {
        Bytes b = res::WriteMonoMatrixIndex(fifteen);
        // Fifteen 16-bit numbers fill exactly 30 bytes, so the cut removes just the closing -1
        // that the writer adds.
        b.resize(30); // fifteen numbers, no -1
        return b;
    }();
    const Bytes fourteen = res::WriteMonoMatrixIndex(std::vector<int16_t>(14, 5));
    // The terminator must appear within the first 15 numbers, so 14 entries plus -1 is the longest
    // accepted list. The last row has only position 0, while the default 720 x 720 job needs
    // position 1.
    const struct {
        const char* name;
        Bytes data;
        int32_t expected;
    } cases[] = {
        {"no -1 among the first 15", no_end, 768},
        {"-1 in 15th place", fourteen, kStatusOk},
        {"cut short", Bytes{0x14, 0x00, 0x15}, 768},
        {"empty", Bytes{}, 768},
        {"chosen entry missing", res::WriteMonoMatrixIndex({20}), 768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ht2MemchkCL reset;
        ASSERT_EQ(create(htInfo({})), kStatusOk);
        // Straight to the engine: the decoder refuses an empty resource by itself.
        EXPECT_EQ(Original_HalftoneSetResource(engine(), c.data.data(), c.data.size(), &next_),
                  c.expected);
        destroy();
        expectAllReleased();
    }
}

TEST_F(MonoEngineTest, MatrixFormsAndRefusals) {
    // Starts from 4 x 4 and drops to 12 values so that the size and the data agree; the width is
    // then the only reason for refusal.
    res::MonoMatrix odd = res::BayerMatrix(2);
    odd.width = 3; // 3 x 4 values would need masking by a non power of two
    odd.height = 4;
    odd.values.resize(12);
    // The values 0 to 255 in a single row give the widest plain matrix used here, with a level
    // range of 256.
    res::MonoMatrix wide;
    wide.width = 256;
    wide.height = 1;
    for (uint32_t i = 0; i < 256; ++i) {
        wide.values.push_back(static_cast<uint16_t>(i));
    }
    Bytes short_tagged = res::WriteMonoMatrixTagged(res::BayerMatrix(4), 256);
    // Removing a single byte ends the data inside the last matrix value, while the header still
    // announces the full size.
    short_tagged.pop_back();
    // The plain form carries no range, and the expected one equals the cell count: 16 for 4 x 4.
    // The tagged form states its own, so 1000 is valid for only 64 cells. The size fields stay 0
    // in refused rows, where they are not compared.
    const struct {
        const char* name;
        Bytes data;
        int32_t expected;
        int32_t width = 0, height = 0, range = 0;
    } cases[] = {
        {"tagged", res::WriteMonoMatrixTagged(res::BayerMatrix(3), 1000), 0, 8, 8, 1000},
        {"plain", res::WriteMonoMatrixPlain(res::BayerMatrix(2)), 0, 4, 4, 16},
        {"plain 255 means 256", res::WriteMonoMatrixPlain(wide), 0, 256, 1, 256},
        {"width not a power of two", res::WriteMonoMatrixPlain(odd), 768},
        {"tagged cut short", short_tagged, 768},
        {"plain header cut short", Bytes{4, 4}, 768},
        {"level range 0", res::WriteMonoMatrixTagged(res::BayerMatrix(2), 0), 768},
        {"level range beyond 16 bits", res::WriteMonoMatrixTagged(res::BayerMatrix(2), 65537), 768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ht2MemchkCL reset;
        ASSERT_EQ(create(htInfo({})), kStatusOk);
        ASSERT_EQ(feed(indexResource()), kStatusOk);
        EXPECT_EQ(feed(c.data), c.expected);
        if (c.expected == kStatusOk) {
            EXPECT_EQ(engine()->matrix_width, c.width);
            EXPECT_EQ(engine()->matrix_height, c.height);
            EXPECT_EQ(engine()->matrix_count, c.width * c.height);
            EXPECT_EQ(engine()->level_range, c.range);
        }
        destroy();
        expectAllReleased();
    }
    // An unknown horizontal resolution has no threshold curve.
    ASSERT_EQ(create(htInfo({.h = 600, .v = 600})), kStatusOk);
    // Construction and the index still accept 600 x 600; the job is turned down only when the
    // matrix arrives, because the curve is chosen in that step.
    ASSERT_EQ(feed(indexResource()), kStatusOk);
    EXPECT_EQ(feed(matrixResource()), 768);
    destroy();
}

TEST_F(MonoEngineTest, DotSizeNumberFromTheLutOrItsMiscRecord) {
    // A positive number in the LUT wins. With 0 or -1 the engine turns to the misc record, here
    // holding 44, and with neither the pull ends at -1 although construction and the matrix
    // succeeded.
    const struct {
        const char* name;
        int32_t smb_id;
        Bytes misc; // empty: no misc record
        int32_t expected;
        int32_t next;
    } cases[] = {
        {"lut number", 31, res::WriteMonoMiscRecord(1, 44), 0, 31},
        {"no number, no record", 0, {}, 0, -1},
        {"misc version 1", 0, res::WriteMonoMiscRecord(1, 44), 0, 44},
        {"misc version 2", -1, res::WriteMonoMiscRecord(2, 44), 768, 0},
        {"misc FE FF", 0, res::WriteMonoMiscRecord(-2, 44), 768, 0},
        {"misc without 4", 0,
         [] {
             Bytes b = res::WriteMonoMiscRecord(1, 44);
             b[0] = 5;
             return b;
         }(),
         768, 0},
        {"misc without tag", 0,
         [] {
             Bytes b = res::WriteMonoMiscRecord(1, 44);
             b[11] = 0xDD;
             return b;
         }(),
         768, 0},
        {"misc cut short", 0, Bytes{4, 0, 0, 0, 1, 0, 44, 0}, 768, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ht2MemchkCL reset;
        lut_->smb_ids[0] = c.smb_id;
        lut_->extra_data = nullptr;
        lut_->extra_handle = nullptr;
        // The record lives in the engine's allocator and is owned by the test. It must stay locked
        // while the engine reads it, so it is freed only after destroy.
        if (!c.misc.empty()) {
            lut_->extra_handle = MemAlloc(static_cast<int32_t>(c.misc.size()), 0);
            lut_->extra_data = static_cast<uint8_t*>(MemLock(lut_->extra_handle));
            std::memcpy(lut_->extra_data, c.misc.data(), c.misc.size());
        }
        ASSERT_EQ(create(htInfo({})), kStatusOk);
        ASSERT_EQ(feed(indexResource()), kStatusOk);
        // Reset so that the refused rows, which expect 0, prove that a failing step leaves the
        // next id untouched.
        next_ = 0;
        EXPECT_EQ(feed(matrixResource()), c.expected);
        EXPECT_EQ(next_, c.next);
        if (c.next == -1) {
            // The pull ended without dot sizes: bands are refused, not run on empty tables.
            std::vector<uint8_t> in(8, 200), out(1);
            EXPECT_EQ(band(in.data(), out.data(), 1, 0, 8, 0, 0), 512);
        }
        destroy();
        if (lut_->extra_handle != nullptr) {
            MemUnlock(lut_->extra_handle);
            MemFree(lut_->extra_handle);
        }
        expectAllReleased();
    }
    // After the last iteration these would point at freed memory, so they are cleared before the
    // LUT is used again or torn down.
    lut_->extra_data = nullptr;
    lut_->extra_handle = nullptr;
}

// ---- Threshold curves
// ----------------------------------------------------------------------------

// Monotone cubic Hermite (Fritsch-Carlson) through the anchors, rounded half up.
std::map<int32_t, int32_t> fritschCarlson(const std::vector<int32_t>& xs,
                                          const std::vector<double>& ys) {
    // `d` holds the slope of each interval and `m` the tangent at each anchor. At least two
    // anchors are needed, since m[n - 1] reads d[n - 2].
    const size_t n = xs.size();
    std::vector<double> d(n - 1), m(n);
    for (size_t k = 0; k + 1 < n; ++k) {
        d[k] = (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]);
    }
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (size_t k = 1; k + 1 < n; ++k) {
        // Where neighbouring slopes differ in sign, or one is zero, the tangent is flat, which
        // prevents overshoot at the anchor. Otherwise it is the mean of both slopes.
        m[k] = d[k - 1] * d[k] <= 0 ? 0.0 : (d[k - 1] + d[k]) / 2;
    }
    // Runs from left to right because an interval may lower the tangent it shares with the next
    // one, which must then see the reduced value.
    for (size_t k = 0; k + 1 < n; ++k) {
        if (d[k] == 0) {
            // A level interval needs both tangents at zero to stay level, and skipping the rest
            // avoids dividing by d[k] = 0.
            m[k] = m[k + 1] = 0;
            continue;
        }
        const double a = m[k] / d[k], b = m[k + 1] / d[k], s = a * a + b * b;
        // Beyond radius 3 in tangent-to-slope ratios a cubic may stop being monotone, so both are
        // scaled back to it. The nearest case here is the last th_lowres interval: the slope is
        // 0.656, the ratios 2.79 and 1, and the sum 8.77, so it stays as it is.
        if (s > 9) {
            const double t = 3 / std::sqrt(s);
            m[k] = t * a * d[k];
            m[k + 1] = t * b * d[k];
        }
    }
    std::map<int32_t, int32_t> out;
    for (size_t k = 0; k + 1 < n; ++k) {
        const double h = xs[k + 1] - xs[k];
        // Both ends are included, so an inner anchor is written twice, but with the same value:
        // the formula gives ys[k] at t = 0 and ys[k + 1] at t = 1.
        for (int32_t x = xs[k]; x <= xs[k + 1]; ++x) {
            const double t = (x - xs[k]) / h;
            const double v =
                (2 * t * t * t - 3 * t * t + 1) * ys[k] + (t * t * t - 2 * t * t + t) * h * m[k] +
                (-2 * t * t * t + 3 * t * t) * ys[k + 1] + (t * t * t - t * t) * h * m[k + 1];
            // With two anchors the curve is a straight line: for {1, 255} and {30, 193}, entry 2
            // is 30 + 163 / 254 = 30.64 and rounds to 31.
            out[x] = static_cast<int32_t>(std::floor(v + 0.5));
        }
    }
    return out;
}

TEST(MonoThresholdCurves, AnchorsAndMonotoneInterpolation) {
    const struct {
        MonoCurve curve;
        std::vector<int32_t> xs;
        std::vector<double> ys;
        int32_t last; // entry 255 outside the rising part, or -1
    } cases[] = {
        {MonoCurve::th288norm, {1, 255}, {30, 193}, -1},
        {MonoCurve::th144norm, {1, 255}, {29, 215}, -1},
        {MonoCurve::th7272, {1, 2, 3, 4, 254}, {30, 38, 38, 38, 214}, 128},
        {MonoCurve::th_lowres, {1, 2, 3, 4, 254}, {30, 38, 47, 50, 214}, 128},
        {MonoCurve::th288low, {1, 255}, {25, 298}, -1},
        {MonoCurve::th144low, {1, 255}, {27, 243}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.curve));
        const int16_t* t = mono_threshold_curve(c.curve);
        // Entry 0 lies outside the interpolated range and holds 128 in all six curves. Curves
        // whose last anchor is 254 also hold 128 at entry 255.
        EXPECT_EQ(t[0], 128);
        const auto expected = fritschCarlson(c.xs, c.ys);
        for (const auto& [x, y] : expected) {
            EXPECT_EQ(t[x], y) << "entry " << x;
        }
        for (size_t k = 0; k < c.xs.size(); ++k) {
            EXPECT_EQ(t[c.xs[k]], static_cast<int32_t>(c.ys[k]));
        }
        // Covers only the anchored range; entry 0, and entry 255 where the anchors stop at 254,
        // would break the rising order.
        for (int32_t x = c.xs.front(); x < c.xs.back(); ++x) {
            EXPECT_LE(t[x], t[x + 1]) << "entry " << x;
        }
        if (c.last >= 0) {
            EXPECT_EQ(t[255], c.last);
        }
    }
}

TEST_F(MonoEngineTest, ThresholdCurveChosenByResolution) {
    // The horizontal resolution settles the choice at 360 and 720, but at 2880 the vertical one
    // matters too: 1440 gives th144norm, while 720 and 2880 give th288norm. The two `low` curves
    // are not reached by these jobs.
    const struct {
        int32_t h, v;
        MonoCurve curve;
    } cases[] = {
        {360, 360, MonoCurve::th_lowres},   {720, 720, MonoCurve::th7272},
        {720, 1440, MonoCurve::th7272},     {1440, 720, MonoCurve::th144norm},
        {2880, 1440, MonoCurve::th144norm}, {2880, 720, MonoCurve::th288norm},
        {2880, 2880, MonoCurve::th288norm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + "x" + std::to_string(c.v));
        Ht2MemchkCL reset;
        ASSERT_EQ(create(htInfo({.h = c.h, .v = c.v})), kStatusOk);
        ASSERT_EQ(feed(indexResource()), kStatusOk);
        ASSERT_EQ(feed(matrixResource()), kStatusOk);
        // Compared before any dot-size resource is fed, because that step overwrites the first
        // curve entry, as LevelTablesFromTheGrayDiagonal shows.
        const int16_t* curve = mono_threshold_curve(c.curve);
        for (int32_t i = 0; i < 256; ++i) {
            ASSERT_EQ(engine()->threshold[kThCurve + i], curve[i]) << i;
        }
        destroy();
    }
}

// ---- Dot-size resource -------------------------------------------------------------------------

class MonoDotSizeTest : public MonoEngineTest {
protected:
    // Runs the pull up to the dot sizes and answers the third step's result.
    int32_t load(const Bytes& dot_size, int32_t bits = 1) {
        Ht2MemchkCL reset;
        // Forgets the previous handle without releasing it, so each caller must call destroy
        // between two loads.
        handle_ = nullptr;
        if (create(htInfo({.bits = bits})) != kStatusOk || feed(indexResource()) != kStatusOk ||
            feed(matrixResource()) != kStatusOk) {
            // A value apart from the statuses the tests expect, so a failure in the earlier steps
            // is not taken for an answer about the dot-size data. A handle that was created
            // remains for destroy.
            return -1;
        }
        return feed(dot_size);
    }
};

TEST_F(MonoDotSizeTest, EveryVersionReadsTheSameRates) {
    // 8-bit source rates; every form scales them to 0..65535 the same way.
    const DotRateTable rates8 = linear({500, 250, 125});
    DotRateTable rates16 = rates8;
    for (auto& row : rates16.rows) {
        for (int32_t k = 0; k < 3; ++k) {
            // 257 is 65535 / 255, so the factor is exact: 127 becomes 32639 in both the 8-bit and
            // the 16-bit forms, and all forms can be compared for equality.
            row[k] = static_cast<uint16_t>(row[k] * 257); // the same fraction of 65535
        }
    }
    DotRateTable rates512 = rates8;
    rates512.rows.resize(512);
    for (int32_t i = 0; i < 512; ++i) {
        // Even rows repeat the 256-level table and odd rows hold 255 throughout, so reading a
        // wrong row or averaging neighbours would change the result.
        rates512.rows[i] = i % 2 == 0 ? rates8.rows[i / 2] : std::array<uint16_t, 8>{255, 255, 255};
    }
    const DotRateTable none = secondTable(0);
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"untagged", res::WriteSmbUntagged(rates8)},
        {"version 0", res::WriteSmbV0(rates8)},
        {"version 0, 512 levels keep the even ones", res::WriteSmbV0(rates512)},
        {"version 2, 8 bits", res::WriteSmbV2(rates8, none, 1, 2)},
        {"version 2, 16 bits", res::WriteSmbV2(rates16, none, 2, 2)},
        {"version 3, 8 bits", res::WriteSmbV3(rates8, 8, 0, 0)},
        {"version 3, 16 bits shift 8 full scale", res::WriteSmbV3(rates16, 16, 8, 1)},
        {"version 4", dotSizeV4(rates16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(load(c.data, 2), kStatusOk);
        for (int32_t i = 0; i < 256; ++i) {
            for (int32_t k = 0; k < 3; ++k) {
                ASSERT_EQ(engine()->rate1[i][k], rates8.rows[i][k] * 65535u / 255) << i << "," << k;
            }
        }
        EXPECT_EQ(engine()->threshold[kThDotKind], 1);
        destroy();
    }
    // Version 3 at 1 bit per dot keeps the third value as the only rate.
    ASSERT_EQ(load(res::WriteSmbV3(rates8, 8, 0, 0), 1), kStatusOk);
    // For row 200 the third 8-bit rate is 25, so the expected value is 25 * 257 = 6425.
    EXPECT_EQ(engine()->rate1[200][0], rates8.rows[200][2] * 65535u / 255);
    EXPECT_EQ(engine()->rate1[200][1], 0u);
    EXPECT_EQ(engine()->rate1[200][2], 0u);
    destroy();
}

TEST_F(MonoDotSizeTest, SecondTableSetsTheDotSizeKind) {
    // The resulting kind is not the number of columns: one column gives kind 2, two give kind 3
    // and three give kind 1. In the last row the small rates are all zero, so the large rate moves
    // into column 0 and the kind drops to 2.
    const struct {
        const char* name;
        int32_t bits1;
        int32_t second_kind;
        std::array<uint32_t, 3> second; // per mille of 65535
        int32_t kind;
        std::array<uint32_t, 3> at255;
    } cases[] = {
        {"small only", 16, 1, {400, 0, 0}, 2, {26214, 0, 0}},
        {"small and large", 16, 2, {400, 0, 300}, 3, {26214, 0, 19660}},
        {"all three", 16, 3, {400, 200, 300}, 1, {26214, 13107, 19660}},
        {"8-bit first table, small and large", 8, 2, {400, 0, 300}, 3, {26214, 0, 19660}},
        {"8-bit first table, large only moves to small", 8, 2, {0, 0, 300}, 2, {19660, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten per cent truncates differently per width: 8 bits store 25, which scales to 6425,
        // while 16 bits store 6553. The check on rate1 therefore expects two values.
        const DotRateTable first = linear({100, 100, 100}, c.bits1 == 8 ? 255 : 65535);
        ASSERT_EQ(
            load(res::WriteSmbV2(first, secondTable(c.second_kind, c.second), c.bits1 / 8, 2)),
            kStatusOk);
        EXPECT_EQ(engine()->threshold[kThDotKind], c.kind);
        EXPECT_EQ(engine()->rate2[255][0], c.at255[0]);
        EXPECT_EQ(engine()->rate2[255][1], c.at255[1]);
        EXPECT_EQ(engine()->rate2[255][2], c.at255[2]);
        // Table 1 (10 % of its own full scale) is read as it is.
        EXPECT_EQ(engine()->rate1[255][0], c.bits1 == 8 ? 25u * 65535 / 255 : 6553u);
        destroy();
    }
}

TEST_F(MonoDotSizeTest, RefusedForms) {
    const DotRateTable base = linear({300, 0, 0});
    Bytes cut = res::WriteSmbV0(base);
    // Version 0 has a 32-byte header followed by three one-byte rates for each of 256 levels; one
    // byte is missing here.
    cut.resize(32 + 256 * 3 - 1); // the last rate cut short
    Bytes v4_no_block = dotSizeV4(base, 16, 0, 0);
    // The directory begins at byte 48 with eight bytes per entry, so 48 + 8 is the kind byte of
    // the second entry, the one for black.
    v4_no_block[48 + 8] = 1; // no directory entry of kind 0
    Bytes v4_negative = dotSizeV4(base, 16, 0, 0);
    v4_negative[48 + 8 + 4] = 0xFF; // offset 0xFF000040
    Bytes v4_many_entries = dotSizeV4(base, 16, 0, 0);
    v4_many_entries[34] = 0xFF; // the directory runs past the end before a kind-0 entry
    v4_many_entries[48 + 8] = 1;
    // Leaves just the two real entries, so a reader that follows the raised count must stop at the
    // end of the data.
    v4_many_entries.resize(48 + 16);
    Bytes untagged_odd(768, 0);
    untagged_odd[3] = 21;
    Bytes v2_second_8bit = res::WriteSmbV2(base, secondTable(1, {300, 0, 0}), 1, 2);
    // Byte 21 gives the second table's bytes per value; changing it to 1 leaves the table itself
    // in its 16-bit form.
    v2_second_8bit[21] = 1;
    Bytes v2_second_cut = res::WriteSmbV2(base, secondTable(3, {300, 0, 0}), 1, 2);
    v2_second_cut.resize(v2_second_cut.size() - 2);
    Bytes unknown_version = res::WriteSmbV0(base);
    hl::StoreLE32(unknown_version.data() + 8, 7);
    DotRateTable two_sizes = base;
    two_sizes.size_num = 2;
    DotRateTable no_room = base;
    // Middle plus large already fill the scale, 200 + 55 = 255. The density of the small dot
    // divides by what those two leave, which is 0 here although the small rate is 10.
    no_room.rows[255] = {10, 200, 55};
    // The status depends on the cause: an unsupported version or size count gives 992, the level
    // count 993 and an 8-bit second table 994. Length alone does not settle it: 767 untagged bytes
    // give 768, but two bytes give 992.
    const struct {
        const char* name;
        Bytes data;
        int32_t expected;
    } cases[] = {
        {"untagged cut short", Bytes(767, 0), 768},
        {"byte 3 above 20", untagged_odd, 992},
        {"tiny", Bytes{1, 2}, 992},
        {"unknown version", unknown_version, 992},
        {"two sizes", res::WriteSmbV0(two_sizes), 992},
        {"300 levels", res::WriteSmbV0(linear({300, 0, 0}, 255, 300)), 993},
        {"rates cut short", cut, 768},
        {"version 2 second table of 8 bits", v2_second_8bit, 994},
        {"version 2 second table cut short", v2_second_cut, 768},
        {"version 2 second kind 4", res::WriteSmbV2(base, secondTable(4), 1, 2), 992},
        {"version 3 at 12 bits", res::WriteSmbV3(base, 12, 0, 0), 992},
        {"version 3 shift 17", res::WriteSmbV3(base, 8, 17, 0), 768},
        {"version 3 rate above full scale", res::WriteSmbV3(linear({0, 0, 1000}, 65535), 16, 0, 0),
         768},
        {"version 4 at 8 bits", dotSizeV4(base, 8, 0, 0), 992},
        {"version 4 without a rate block", v4_no_block, 768},
        {"version 4 negative block offset", v4_negative, 768},
        {"version 4 directory past the end", v4_many_entries, 768},
        {"no room for the small dot", res::WriteSmbV0(no_room), 768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Loads at 1 bit per dot, where version 3 keeps the third rate; that is why the row with a
        // rate above full scale puts its 1000 per mille in the third column.
        EXPECT_EQ(load(c.data), c.expected);
        destroy();
        expectAllReleased();
    }
}

// Black's index conversion comes from the dot-size tables the colour engine left in the LUT.
TEST_F(MonoDotSizeTest, IndexConversionOfBlackFromTheLutsDotSizeTables) {
    // The LUT's dot-size resource: black (ink 0) with or without a code table.
    auto lutTables = [](bool with_codes) {
        res::SmbV5 v;
        v.formats = {{4080, {10, 20, 30}}};
        res::SmbV5::Table t;
        t.planes.resize(3);
        t.size_index = {0, 1, 2};
        v.tables = {t};
        res::SmbV5::CodeTable ct;
        for (int32_t m = 0; m < 256; ++m) {
            // Codes are positions in the rate table with eight fraction bits. Level 3 gives 384,
            // or 1.5, which lies halfway between 257 and 514 and rounds to 386. Level 255 is set
            // to 0xFF00, exactly the last entry, so nothing beyond it is read.
            ct.codes[m] = static_cast<uint16_t>(m == 255 ? 0xFF00 : m * 128); // half the level
        }
        v.code_tables = {ct};
        // 255 in the last field means that black has no code table; 0 selects the one table
        // written above.
        v.colours = {{0, 0, static_cast<uint8_t>(with_codes ? 0 : 255)}};
        return res::WriteSmbV5(v);
    };
    // The LUT holds these tables as raw storage, so the test views that storage as the structure
    // the colour engine's reader fills.
    auto* info = reinterpret_cast<SmbTotalInfo*>(lut_->smb_info);
    const auto fillLut = [&](bool with_codes) {
        // Clears what an earlier fill left behind, so each variant starts from empty tables. This
        // has to happen before load, which builds the engine from the LUT.
        std::memset(lut_->smb_info, 0, sizeof lut_->smb_info);
        const Bytes r = lutTables(with_codes);
        ASSERT_EQ(get_smb_from_resource(info, r.data(), r.size()), 0);
    };

    // old[i] = i * 65535 / 255 = 257 i, read from the engine's own dot-size resource.
    fillLut(true);
    ASSERT_EQ(load(dotSizeV0({1000, 0, 0})), kStatusOk);
    // Level 3: c = 384 = 1.5 -> 257 + (128 * 257 + 128) >> 8.
    EXPECT_EQ(engine()->rate1[3][0], 257u + ((128 * 257 + 128) >> 8));
    EXPECT_EQ(engine()->rate1[4][0], 2u * 257); // c = 512, no fraction
    EXPECT_EQ(engine()->rate1[255][0], 65535u); // c = 0xFF00 takes the last entry
    // The dither and density tables follow the converted rates.
    EXPECT_EQ(engine()->threshold[kThDensity + 4], 2 * 257);
    destroy();

    // Black without a code table keeps the identity conversion; a LUT whose dot-size tables
    // were never filled carries no conversion at all.
    for (const bool filled : {true, false}) {
        SCOPED_TRACE(filled ? "identity record" : "no dot-size tables");
        if (filled) {
            fillLut(false);
        } else {
            std::memset(lut_->smb_info, 0, sizeof lut_->smb_info);
        }
        ASSERT_EQ(load(dotSizeV0({1000, 0, 0})), kStatusOk);
        for (int32_t m : {0, 3, 4, 128, 255}) {
            EXPECT_EQ(engine()->rate1[m][0], 257u * static_cast<uint32_t>(m)) << m;
        }
        destroy();
    }
    expectAllReleased();
}

TEST_F(MonoDotSizeTest, LevelTablesFromTheGrayDiagonal) {
    // Kind 1, rates 40 % small, 20 % middle, 30 % large at level 255.
    ASSERT_EQ(load(dotSizeV0({400, 200, 300}), 2), kStatusOk);
    const ORIGINAL_HT_STRUCT* e = engine();
    const int32_t* table = static_cast<const int32_t*>(e->work[MONO_WORK_LEVEL_TABLE].address);
    const int16_t* curve = mono_threshold_curve(MonoCurve::th7272);
    // At level 255 the stored rates are 102, 51 and 76 times 257. Dither A is then 76, dither B is
    // 127, and the density is 102 / 128 of 65535, or 52223: the small rate measured against the
    // share that the two larger dots leave free.
    for (int32_t i = 0; i < 256; ++i) {
        const uint32_t r1 = e->rate1[i][0], r2 = e->rate1[i][1], r3 = e->rate1[i][2];
        EXPECT_EQ(e->threshold[kThDitherA + i], static_cast<int32_t>(r3 * 256 / 65535));
        EXPECT_EQ(e->threshold[kThDitherB + i], static_cast<int32_t>((r2 + r3) * 256 / 65535));
        EXPECT_EQ(e->threshold[kThDensity + i],
                  r1 == 0 ? 0 : static_cast<int32_t>(uint64_t{r1} * 65535 / (65535 - r2 - r3)));
    }
    // Entry 1 (the curve's entry 0) is remembered as the low threshold, then replaced by the
    // curve's entry 1; the curve for density E is then entry E >> 8 of the curve.
    EXPECT_EQ(e->threshold[kThCurve], curve[1]);
    // Grid levels sample directly; level 0 has no density.
    for (int32_t m : {16, 128, 255}) {
        // Each level owns two cells: the odd one holds the density and the even one the density
        // minus its threshold times 256. At level 255, density 52223 selects curve entry 203.
        // Index 0 is read as 1 because the engine's copy of entry 0 was replaced.
        const int32_t E = e->threshold[kThDensity + m];
        EXPECT_EQ(table[2 * m + 1], E);
        EXPECT_EQ(table[2 * m], E - curve[E >> 8 == 0 ? 1 : E >> 8] * 256);
        EXPECT_EQ(e->threshold[kThDitherPair + m],
                  e->threshold[kThDitherA + m] | e->threshold[kThDitherB + m] << 16);
    }
    EXPECT_EQ(table[1], 0);
    // With curve[0] = 128 this is -8388608, far below any value that a real density gives, so
    // white does not reach a dot.
    EXPECT_EQ(table[0], -(curve[0] * 65536));
    // Between grid levels 16 and 32 everything is linear.
    const int32_t E16 = table[2 * 16 + 1], E32 = table[2 * 32 + 1];
    // Level 20 lies 4 steps above 16 and 12 below 32, so the weights are 12 and 4 out of 16.
    EXPECT_EQ(table[2 * 20 + 1], (E16 * 12 + E32 * 4) / 16);
    destroy();

    // A grid that does not end at 255, a LUT without a black channel.
    lut_->axis_r[16] = 250;
    EXPECT_EQ(load(dotSizeV0({400, 200, 300}), 2), 768);
    destroy();
    // Restores the axis and the ink codes together, so the next refusal is caused by the ink code
    // alone and not by the shortened axis.
    setGrid(17);
    lut_->ink_codes[0] = 3;
    EXPECT_EQ(load(dotSizeV0({400, 200, 300}), 2), 768);
    destroy();
    expectAllReleased();
}

// ---- Kernels
// -------------------------------------------------------------------------------------

TEST(MonoKernelRules, FilterWeightsSumToTheirDivisorAndFitTheSpareCells) {
    // Walks the kernel ids as consecutive numbers and stops at SMB1x2, so a kernel added after
    // that one is not checked until the bound is moved.
    for (int32_t id = 0; id <= static_cast<int32_t>(MonoKernelId::SMB1x2); ++id) {
        const MonoKernelRules& r = mono_kernel_rules(static_cast<MonoKernelId>(id));
        auto check = [&](const MonoFilterClass* classes, int32_t count) {
            ASSERT_GE(count, 1);
            for (int32_t c = 0; c < count; ++c) {
                const MonoFilter& f = *classes[c].filter;
                int32_t sum = 0;
                for (int32_t j = 0; j < f.nl_count; ++j) {
                    sum += f.nl[j];
                }
                for (int32_t j = 0; j < f.cl_count; ++j) {
                    sum += f.cl[j];
                }
                // The weights of both lines must add up to the divisor; otherwise each pixel would
                // create or lose error and the page would drift darker or lighter.
                EXPECT_EQ(sum, f.divisor) << "kernel " << id << " class " << c;
                EXPECT_EQ(f.left + f.nl_count - 1, 1) << "next-line weights end at +1";
                // `left` is the offset of the first next-line weight. It may reach no further than
                // the margin of spare cells, because at pixel 0 that weight is written before the
                // start of the line.
                EXPECT_GE(f.left, -kMonoErrorMargin);
                EXPECT_LE(f.cl_count, kMonoErrorMargin);
                EXPECT_EQ(f.remainder_mask, f.divisor == 64 ? 31 : f.divisor - 1);
                if (c + 1 < count) {
                    // Limits must fall strictly from class to class, so no class repeats the limit
                    // of the one before it.
                    EXPECT_GT(classes[c].limit, classes[c + 1].limit);
                }
            }
        };
        check(r.nodot, r.nodot_count);
        check(r.dot, r.dot_count);
    }
    // Checks the entries on both sides of each step: 24 up to 7, 20 from 8 to 128, -20 from 129 to
    // 247 and -24 from 248.
    EXPECT_EQ(noise_table[0], 24);
    EXPECT_EQ(noise_table[7], 24);
    EXPECT_EQ(noise_table[8], 20);
    EXPECT_EQ(noise_table[128], 20);
    EXPECT_EQ(noise_table[129], -20);
    EXPECT_EQ(noise_table[247], -20);
    EXPECT_EQ(noise_table[248], -24);
    EXPECT_EQ(noise_table[255], -24);
}

// One job per kernel. `rates` repeats the rates already encoded in the job's dot-size resource, so
// the two must be changed together or the density checks compare against the wrong target.
struct KernelCase {
    const char* name;
    MonoKernel kernel;
    JobSetup job;
    int32_t kind;                    // dot-size kind
    std::array<uint32_t, 3> rates;   // per mille at level 255: small, middle, large
    std::array<uint8_t, 4> ed_value; // unused
};

std::vector<KernelCase> kernelCases() {
    // Bits, kind and resolution select the kernel: 1 bit gives the `b` kernels, 2 bits with kind 3
    // the `mb` ones and 2 bits with kind 1 the `smb` ones. The resolution then picks the variant
    // within the group.
    return {
        {"b_1x1", mon_ed_b_1x1, {720, 720, 1, 0, dotSizeV0({1000, 0, 0})}, 1, {1000, 0, 0}, {}},
        {"b_2x1", mon_ed_b_2x1, {1440, 720, 1, 0, dotSizeV0({1000, 0, 0})}, 1, {1000, 0, 0}, {}},
        {"mb_2x1", mon_ed_mb_2x1, {1440, 720, 2, 0, dotSizeKind3(400, 300)}, 3, {400, 0, 300}, {}},
        {"mb_4x1", mon_ed_mb_4x1, {2880, 720, 2, 0, dotSizeKind3(400, 300)}, 3, {400, 0, 300}, {}},
        {"mb_4x2", mon_ed_mb_4x2, {2880, 1440, 2, 0, dotSizeKind3(400, 300)}, 3, {400, 0, 300}, {}},
        {"smb_1x1",
         mon_ed_smb_1x1,
         {720, 720, 2, 0, dotSizeV0({400, 200, 300})},
         1,
         {400, 200, 300},
         {}},
        {"smb_1x2",
         mon_ed_smb_1x2,
         {720, 1440, 2, 0, dotSizeV0({400, 200, 300})},
         1,
         {400, 200, 300},
         {}},
    };
}

class MonoKernelTest : public MonoEngineTest {
protected:
    // Runs `lines` lines of the given input; returns the output lines one after another.
    std::vector<uint8_t> run(const std::vector<uint8_t>& in, uint32_t pixels, int32_t lines) {
        // Taken from the engine, so build must come before run.
        const int32_t bits = engine()->ht_info.word[kHtBitsPerDot];
        // Rounds up to whole bytes: 32 pixels at 2 bits take 8 bytes, and 257 at 1 bit take 33.
        const uint32_t bytes = (pixels * bits + 7) / 8;
        std::vector<uint8_t> out(bytes * lines, 0);
        for (int32_t l = 0; l < lines; ++l) {
            // The same input serves for every line. Numbering restarts at 0 on each call, so a
            // second run does not continue the page before it.
            EXPECT_EQ(band(in.data(), out.data() + l * bytes, bytes, 0, pixels, 0, l), kStatusOk);
        }
        return out;
    }
    // Counts of dot values 0..3 in the output.
    static std::array<int32_t, 4> count(const std::vector<uint8_t>& out, int32_t bits) {
        std::array<int32_t, 4> n{};
        for (uint8_t byte : out) {
            // The first dot sits in the highest bits. Padding bits in a last partial byte would
            // count as value 0, so the callers use pixel counts that fill whole bytes.
            for (int32_t s = 8 - bits; s >= 0; s -= bits) {
                ++n[(byte >> s) & ((1 << bits) - 1)];
            }
        }
        return n;
    }
};

TEST_F(MonoKernelTest, KernelChoiceAndDotDensityFollowTheLevelTable) {
    for (const KernelCase& c : kernelCases()) {
        SCOPED_TRACE(c.name);
        Ht2MemchkCL reset;
        build(c.job);
        ASSERT_EQ(engine()->threshold[kThDotKind], c.kind);
        EXPECT_EQ(mono_select_kernel(engine()), c.kernel);
        // All five are grid levels of the 17-point LUT, so they are sampled without interpolation.
        for (int32_t level : {16, 64, 128, 192, 240}) {
            SCOPED_TRACE(level);
            const std::vector<uint8_t> in(kWidth, static_cast<uint8_t>(level));
            const auto out = run(in, kWidth, 64);
            const auto n = count(out, c.job.bits);
            const double total = 64.0 * kWidth;
            // The rates rise linearly with the level. At 128, f is 0.502, so rates of 400, 200 and
            // 300 per mille should cover about 20, 10 and 15 per cent of the pixels.
            const double f = level / 255.0;
            if (c.job.bits == 1) {
                EXPECT_NEAR(n[1] / total, f * c.rates[0] / 1000, 0.01);
            } else if (c.kind == 1) {
                EXPECT_NEAR(n[3] / total, f * c.rates[2] / 1000, 0.01);  // large: dither
                EXPECT_NEAR(n[2] / total, f * c.rates[1] / 1000, 0.01);  // middle: dither
                EXPECT_NEAR(n[1] / total, f * c.rates[0] / 1000, 0.015); // small: diffused
            } else {
                EXPECT_NEAR(n[3] / total, f * c.rates[2] / 1000, 0.01);  // large: dither
                EXPECT_NEAR(n[2] / total, f * c.rates[0] / 1000, 0.015); // small: diffused
                // With kind 3 there is no middle dot: the small dot is written as 2 and the value
                // 1 must not appear, unlike kind 1, where 1 is the small dot.
                EXPECT_EQ(n[1], 0);
            }
            // Deterministic: the same page again gives the same dots.
            EXPECT_EQ(run(in, kWidth, 64), out);
        }
        destroy();
        expectAllReleased();
    }
}

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    // Writes the high digit first, so text order follows pixel order: one digit covers four pixels
    // at 1 bit and two at 2 bits. Four lines of 32 pixels give 32 or 64 digits.
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

TEST_F(MonoKernelTest, FrozenPatterns) {
    // Four lines of a ramp over 32 pixels per kernel; a change here must be a deliberate one.
    const std::map<std::string, std::string> frozen = {
        {"b_1x1", "1155777f0222abbb105555df0222bbbf"},
        {"b_2x1", "1155577f020abaef1051577d028aabbf"},
        {"mb_2x1", "c0e0c2c2cececece000080008080888800200c2c0e2cecee0000080080088888"},
        {"mb_4x1", "c2c0c2c2cececece000000808088888800200c0c2c2cceee0008080088088888"},
        {"mb_4x2", "c2c0c2c2ccececee000080080808888800000c2c2c2ccece0080080080888088"},
        {"smb_1x1", "c0d0c9c9cdcddcdd000040006060662600080d1c8d8dcddc0000000404424616"},
        {"smb_1x2", "c0d0d8d8cddcdddd000000046421622200080d0c8c9ccddd0400400404464646"},
    };
    std::vector<uint8_t> ramp(32);
    for (int32_t i = 0; i < 32; ++i) {
        // Levels 4, 12 up to 252 lie between the LUT's grid points, so these patterns also depend
        // on the interpolated level table.
        ramp[i] = static_cast<uint8_t>(i * 8 + 4);
    }
    for (const KernelCase& c : kernelCases()) {
        SCOPED_TRACE(c.name);
        Ht2MemchkCL reset;
        build(c.job);
        EXPECT_EQ(hex(run(ramp, 32, 4)), frozen.at(c.name));
        destroy();
    }
}

TEST_F(MonoKernelTest, FrozenPagesOfEveryKernel) {
    // 32 lines of 256 pixels, every level with noise, digested: every filter class runs.
    const std::map<std::string, uint64_t> frozen = {
        {"b_1x1", 0xc4b38f900f5f2f6eull},   {"b_2x1", 0x02b76b8c0dadfc05ull},
        {"mb_2x1", 0x1b894b8b587eef5full},  {"mb_4x1", 0x339760d2d1451c47ull},
        {"mb_4x2", 0x0008d6519780f4efull},  {"smb_1x1", 0x21912fd60c82ead7ull},
        {"smb_1x2", 0xd2997ac706202967ull},
    };
    // The generator's sequence for a fixed seed is set by the C++ standard. Using its raw output
    // instead of a distribution keeps the page, and so the digests, the same on every platform.
    std::mt19937 rng(5);
    std::vector<uint8_t> page(kWidth);
    for (size_t i = 0; i < page.size(); ++i) {
        page[i] =
            static_cast<uint8_t>(std::clamp<int32_t>(int32_t(i) + int32_t(rng() % 9) - 4, 0, 255));
    }
    for (const KernelCase& c : kernelCases()) {
        SCOPED_TRACE(c.name);
        Ht2MemchkCL reset;
        build(c.job);
        EXPECT_EQ(hl::test::Fnv1a64(run(page, kWidth, 32)), frozen.at(c.name));
        destroy();
    }
}

TEST_F(MonoKernelTest, BandChecks) {
    build({.dot_size = dotSizeV0({1000, 0, 0})});
    // 257 dots need 33 bytes at 1 bit, and the two extra bytes cover that; the input likewise has
    // room for a start or count beyond 256.
    std::vector<uint8_t> in(kWidth + 8, 128), out(kWidth / 8 + 2, 0);
    // Pixel count plus start x may reach the width plus one.
    EXPECT_EQ(band(in.data(), out.data(), out.size(), 0, kWidth + 1, 0, 0), kStatusOk);
    EXPECT_EQ(band(in.data(), out.data(), out.size(), 0, kWidth, 1, 1), kStatusOk);
    // 257 pixels from start 1 end at 258, one past the stored maximum, and give 518. The rows
    // below have their own causes: 522 for the reserved argument and 512 for a negative offset or
    // an output that is too short.
    EXPECT_EQ(band(in.data(), out.data(), out.size(), 0, kWidth + 1, 1, 2), 518);
    EXPECT_EQ(band(in.data(), out.data(), out.size(), 0, 8, 0, 3, 1), 522);
    EXPECT_EQ(band(in.data(), out.data(), out.size(), -1, 8, 0, 3), 512);
    EXPECT_EQ(band(in.data(), out.data(), 1, 1, 8, 0, 3), 512); // 9 dots need 2 bytes
    EXPECT_EQ(band(in.data(), out.data(), 2, 1, 8, 0, 3), kStatusOk);
    // Both outputs are valid and only the second input is null, so the refusal at a count of 2
    // comes from the input side.
    const uint8_t* src[2] = {in.data(), nullptr};
    uint8_t* dst[2] = {out.data(), out.data()};
    EXPECT_EQ(Halftone(handle_, src, dst, 4, 0, 8, 0, 2, 4, 0, nullptr), 512);
    EXPECT_EQ(Halftone(handle_, src, dst, 4, 0, 8, 0, 3, 4, 0, nullptr), 512);
    destroy();
}

TEST_F(MonoKernelTest, BitOffsetKeepsTheBitsBeforeIt) {
    build({.dot_size = dotSizeV0({1000, 0, 0})});
    const std::vector<uint8_t> in(16, 255);
    // The 0xAA fill makes each region visible: three kept bits, ten dots that spread as five and
    // five over two bytes, and a third byte that must stay as it was.
    std::vector<uint8_t> out(3, 0xAA);
    ASSERT_EQ(band(in.data(), out.data(), 3, 3, 10, 0, 0), kStatusOk);
    EXPECT_EQ(out[0] & 0xE0, 0xA0); // three highest bits kept
    EXPECT_EQ(out[0] & 0x1F, 0x1F); // full black from dot 3
    EXPECT_EQ(out[1], 0xF8);        // the last five dots, then zero bits
    EXPECT_EQ(out[2], 0xAA);        // past the band: untouched
    destroy();
}

TEST_F(MonoKernelTest, ExpansionRepeatsAndAveragesInput) {
    std::vector<uint8_t> half(64), doubled(128), pairs(128), means(64);
    for (int32_t i = 0; i < 64; ++i) {
        half[i] = static_cast<uint8_t>(i * 4);
        doubled[2 * i] = doubled[2 * i + 1] = half[i];
        pairs[2 * i] = static_cast<uint8_t>(i * 3);
        // The added 2 or 3 makes the pair sums even and odd in turn. For i = 1 the pair is 3 and
        // 6, whose mean of 4.5 must become 5, so truncating instead of rounding would show.
        pairs[2 * i + 1] = static_cast<uint8_t>(i * 3 + 2 + i % 2);
        means[i] = static_cast<uint8_t>((pairs[2 * i] + pairs[2 * i + 1] + 1) / 2);
    }
    // Expansion word 1: every input byte gives two dots.
    JobSetup job{.dot_size = dotSizeV0({1000, 0, 0})};
    build(job);
    const auto plain = run(doubled, 128, 4);
    destroy();
    // Expansion is fixed when the engine is constructed, so a new one is built for each setting.
    // The pixel count stays at 128 because it counts output dots, while only 64 input bytes are
    // read.
    job.expansion = 1;
    build(job);
    EXPECT_EQ(run(half, 128, 4), plain);
    destroy();

    // mon_ed_smb_1x2 with expansion -1 takes the mean of two input bytes.
    JobSetup tall{.h = 720, .v = 1440, .bits = 2, .dot_size = dotSizeV0({400, 200, 300})};
    build(tall);
    const auto averaged = run(means, 64, 4);
    destroy();
    tall.expansion = -1;
    build(tall);
    // Confirms that the expansion does not switch kernels; otherwise equal output could not be
    // expected in the next check.
    EXPECT_EQ(mono_select_kernel(engine()), mon_ed_smb_1x2);
    EXPECT_EQ(run(pairs, 64, 4), averaged);
    destroy();
}

TEST_F(MonoKernelTest, ErrorBufferFollowsTheBands) {
    build({.dot_size = dotSizeV0({1000, 0, 0})});
    ORIGINAL_HT_STRUCT* e = engine();
    // Skipping the margin makes cells[x] the error kept for pixel x, with the spare cells at
    // negative indices.
    const int32_t* cells =
        static_cast<const int32_t*>(e->work[MONO_WORK_ERROR_BUFFER].address) + kMonoErrorMargin;
    const std::vector<uint8_t> in(kWidth, 100);
    std::vector<uint8_t> out(kWidth / 8, 0);
    ASSERT_EQ(band(in.data(), out.data(), out.size(), 0, 32, 0, 5), kStatusOk);
    std::vector<int32_t> before(cells, cells + 64);
    // Some error must be present, or the later comparison would hold for a buffer that had been
    // cleared by mistake.
    EXPECT_NE(std::count(before.begin(), before.begin() + 32, 0), 32);
    // A further piece of the same line keeps the error to its left and clears only the gap
    // (an empty piece shows the buffer as the kernel leaves it before its first pixel).
    ASSERT_EQ(band(in.data(), out.data(), out.size(), 0, 0, 40, 5), kStatusOk);
    EXPECT_EQ(e->kernel.last_end, 40u);
    // Cell 32 belongs to the first piece although that piece ends at pixel 31, because the
    // next-line weights reach one pixel to the right. The cleared gap therefore begins at 33.
    for (int32_t x = 0; x <= 32; ++x) {
        EXPECT_EQ(cells[x], before[x]) << x;
    }
    for (int32_t x = 33; x <= 39; ++x) {
        EXPECT_EQ(cells[x], 0) << x;
    }
    // Jumping over lines clears the whole buffer (an empty band shows it).
    ASSERT_EQ(band(in.data(), out.data(), out.size(), 0, 0, 0, 9), kStatusOk);
    // Covers all 257 cells of the stored width, not just the 32 that the first piece touched.
    for (int32_t x = 0; x < kWidth + 1; ++x) {
        ASSERT_EQ(cells[x], 0) << x;
    }
    destroy();
}

// The filters spill over both ends of the line into the spare cells; what lands there is
// dropped at the next line, so it can neither pile up over a long page nor come back into the
// last pixel of a later line.
TEST_F(MonoKernelTest, SpareCellsAreClearedEveryLine) {
    build({.dot_size = dotSizeV0({1000, 0, 0})});
    const int32_t* cells =
        static_cast<const int32_t*>(engine()->work[MONO_WORK_ERROR_BUFFER].address) +
        kMonoErrorMargin;
    const int32_t line_end = kWidth + 1; // the stored maximum width
    auto spare = [&] {
        int32_t used = 0;
        // Counts the used cells on both sides: indices -1 down to minus the margin on the left,
        // and the same number from line_end on the right.
        for (int32_t i = 1; i <= kMonoErrorMargin; ++i) {
            used += cells[-i] != 0;
        }
        for (int32_t i = 0; i < kMonoErrorMargin; ++i) {
            used += cells[line_end + i] != 0;
        }
        return used;
    };
    // Uses the full stored width so that the filters reach past both ends of the line.
    const std::vector<uint8_t> in(kWidth + 1, 100);
    std::vector<uint8_t> out(kWidth / 8 + 1, 0);
    ASSERT_EQ(band(in.data(), out.data(), out.size(), 0, kWidth + 1, 0, 3), kStatusOk);
    // Shows that the band really spilled; without this, the zero count after the next line would
    // prove nothing.
    EXPECT_GT(spare(), 0);
    ASSERT_EQ(band(in.data(), out.data(), out.size(), 0, 0, 0, 4), kStatusOk); // next line
    EXPECT_EQ(spare(), 0);
    destroy();
}

TEST_F(MonoKernelTest, ZeroDensityOnlyDithersAndDropsTheError) {
    // Large dots only: every level has density 0 for the diffused small dot.
    build({.h = 720, .v = 720, .bits = 2, .dot_size = dotSizeV0({0, 0, 600})});
    const std::vector<uint8_t> in(kWidth, 200);
    const auto out = run(in, kWidth, 16);
    const auto n = count(out, 2);
    // Values 1 and 2 are the small and middle dots, whose rates are 0 here, so any dot must be a
    // large one from the dither, at about 600 * 200 / 255 = 470 per mille.
    EXPECT_EQ(n[1], 0);
    EXPECT_EQ(n[2], 0);
    EXPECT_GT(n[3], 0);
    const int32_t* cells =
        static_cast<const int32_t*>(engine()->work[MONO_WORK_ERROR_BUFFER].address) +
        kMonoErrorMargin;
    // A pixel of density 0 must not hand error on. If it did, the buffer would hold non-zero cells
    // after 16 lines, and these could later turn into unwanted small dots.
    for (int32_t x = 0; x < kWidth; ++x) {
        ASSERT_EQ(cells[x], 0) << x;
    }
    destroy();
    // At 1 bit a level of density 0 never gets a dot.
    build({.dot_size = dotSizeV0({1000, 0, 0})});
    // Input 0 has density 0 even though the rate table itself is not empty, so this covers the
    // level that is blank in a normal job.
    const std::vector<uint8_t> white(kWidth, 0);
    const auto blank = run(white, kWidth, 8);
    EXPECT_EQ(count(blank, 1)[1], 0);
    destroy();
}

} // namespace
} // namespace hl::genB
