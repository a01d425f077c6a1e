// The halftone core over resources made with the resource writer (the library's own dot stage),
// and on a recording dot stage where the sequence of the stages is what is checked.
#include "gen-e/colour/QzvHtCore.h"

#include "../library/GenEResources.h"
#include "ColourChangeFixture.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/GenEWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace hl::genE::test {
namespace {

constexpr int32_t kMatrixRes = 70;
constexpr int32_t kSmbRes = 500;

// A UBEC matrix of 4 x 2 blocks (16 x 4 cells), thresholds spread over the whole scale.
res::GenEUbecRes Matrix() {
    res::GenEUbecRes u;
    u.width = 16;
    u.height = 4;
    for (int32_t b = 0; b < 8; ++b) {
        for (uint16_t q = 0; q < 8; ++q) {
            u.values.push_back(static_cast<uint16_t>((q << 12) | (60 + 480 * q + 37 * b)));
        }
    }
    return u;
}

struct Job {
    int32_t method = 3, h = 720, v = 720, bit_mode = 2, code = 0, width = 256, text_gate = 0;
};

class HtCore : public GenEResources {
protected:
    // Output type `type` with one three-size dot-size table for every colour.
    void Prepare(int32_t type, int32_t output_bits = 2) {
        ASSERT_EQ(QZVOutputColorCreate(&m_colours, type, 0, 0), kQzvOk);
        const std::vector<uint16_t> rates{600, 1500, 4080};
        writeResource(kSmbRes, res::WriteSmbV3(res::FlatTable(rates, {1, 2, 3}), 16, 4, 0));
        writeResource(kMatrixRes, res::WriteGenEUbec(Matrix()));
        int32_t error = -1;
        m_smb = QZVSMBCreate(kSmbRes, &m_colours, output_bits, m_memory, m_resources, &error);
        ASSERT_EQ(error, kQzvOk);
    }
    pd::HT_INFO htOf(const Job& j) const {
        pd::HT_INFO ht = htInfo(1, j.code);
        ht.word[pd::kHtMethod] = j.method;
        ht.word[pd::kHtOutputType] = 0;
        ht.word[pd::kHtHRes] = j.h;
        ht.word[pd::kHtVRes] = j.v;
        ht.word[pd::kHtBitsPerDot] = j.bit_mode;
        ht.word[pd::kHtMaxWidth] = j.width;
        ht.word[kHtTextGate] = j.text_gate;
        return ht;
    }
    HT_STRUCT* Init(const Job& j, int32_t* error, const QzvDotStages* stages = &kQzvDotStages) {
        const pd::HT_INFO ht = htOf(j);
        m_lut.emplace(m_colours.count);
        return QZVHtInitWith(stages, m_memory, m_resources, &m_numbers, &ht, &m_lut->info, nullptr,
                             0, m_smb, &m_brs, &m_colours, error);
    }

    QzvColorInfo m_colours{};
    SmbTotalInfo* m_smb = nullptr;
    HtResNo m_numbers{kMatrixRes, -1, -1, 0};
    BrsParam m_brs{{0, 0}};
    std::optional<SmallLut> m_lut;
};

// A page of `bands` bands of two lines: RGB rows with ramps and edges (of `pixels` pixels, else
// width + 4), every band's output planes appended.
std::vector<uint8_t> page(HT_STRUCT* ht, int32_t inks, int32_t width, int32_t bands, int32_t* rc,
                          int32_t pixels = -1) {
    const uint32_t plane_bytes = uint32_t(width / 4);
    if (pixels < 0) {
        pixels = width + 4;
    }
    std::vector<uint8_t> all;
    for (int32_t b = 0; b < bands; ++b) {
        const std::vector<uint8_t> l0 = inputLine(Input::Edges, pixels, 3, 2 * b);
        const std::vector<uint8_t> l1 = inputLine(Input::Ramp, pixels, 3, 2 * b + 1);
        std::vector<uint8_t> o0(size_t(inks) * plane_bytes, 0), o1(o0.size(), 0);
        const uint8_t* in[4] = {l0.data(), l1.data(), nullptr, nullptr};
        uint8_t* out[2] = {o0.data(), o1.data()};
        *rc = QZVHalftone(ht, in, out, plane_bytes, 0, uint32_t(width), 0, 2, uint32_t(2 * b), 0,
                          nullptr);
        if (*rc != kQzvOk) {
            return all;
        }
        all.insert(all.end(), o0.begin(), o0.end());
        all.insert(all.end(), o1.begin(), o1.end());
    }
    return all;
}

// Two pages of one job with the same content and geometry give the same bytes, because the page
// end puts the band random state back to its seed; without the page end the second page's noise
// differs.
TEST_F(HtCore, TwoIdenticalPagesIdenticalBytes) {
    Prepare(9); // eight inks
    int32_t error = -1;
    HT_STRUCT* ht = Init(Job{}, &error);
    ASSERT_EQ(error, kQzvOk);
    const ModelGrid grid = hashedGrid(8);
    grid.install(ht->colour->lut);
    int32_t rc = -1;
    const std::vector<uint8_t> first = page(ht, 8, 256, 6, &rc);
    ASSERT_EQ(rc, kQzvOk);
    EXPECT_NE(std::count(first.begin(), first.end(), 0), ptrdiff_t(first.size())) << "dots printed";
    ASSERT_EQ(QZVHalftonePageEnd(ht), kQzvOk);
    EXPECT_EQ(page(ht, 8, 256, 6, &rc), first);
    EXPECT_NE(page(ht, 8, 256, 6, &rc), first) << "no page end: the noise runs on";
}

// A page of `bands` bands in two steps, laid out as page(): each band's step (QZVHalftoneSplit)
// into one of three band records used in turn, and its ink planes, the last first, only once the
// steps of the next two bands have rewritten the job's ink buffers and tables. `planes` gets the
// plane count each step left. Input of `pixels` pixels a line.
std::vector<uint8_t> splitPage(HT_STRUCT* ht, int32_t inks, int32_t width, int32_t pixels,
                               int32_t bands, std::vector<int32_t>& planes, int32_t* rc) {
    const uint32_t plane_bytes = uint32_t(width / 4);
    std::vector<std::vector<uint8_t>> outs(size_t(2 * bands),
                                           std::vector<uint8_t>(size_t(inks) * plane_bytes, 0));
    QzvSplitBand records[3];
    planes.clear();
    auto runPlanes = [&](int32_t b) {
        const QzvSplitBand& band = records[b % 3];
        for (int32_t i = band.planes - 1; i >= 0; --i) {
            EXPECT_EQ(QZVHalftonePlane(&band, i), kQzvOk);
        }
    };
    for (int32_t b = 0; b < bands; ++b) {
        if (b >= 3) {
            runPlanes(b - 3); // its record is the one this band takes
        }
        const std::vector<uint8_t> l0 = inputLine(Input::Edges, pixels, 3, 2 * b);
        const std::vector<uint8_t> l1 = inputLine(Input::Ramp, pixels, 3, 2 * b + 1);
        const uint8_t* in[4] = {l0.data(), l1.data(), nullptr, nullptr};
        uint8_t* out[2] = {outs[size_t(2 * b)].data(), outs[size_t(2 * b + 1)].data()};
        *rc = QZVHalftoneSplit(ht, in, out, plane_bytes, 0, uint32_t(width), 0, 2, uint32_t(2 * b),
                               &records[b % 3]);
        if (*rc != kQzvOk) {
            return {};
        }
        planes.push_back(records[b % 3].planes);
    }
    for (int32_t b = std::max(0, bands - 3); b < bands; ++b) {
        runPlanes(b);
    }
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& o : outs) {
        all.insert(all.end(), o.begin(), o.end());
    }
    return all;
}

// Bands in two steps give the whole bands' page byte for byte, with the planes run late and out
// of order from reused band records: eight inks, four inks with the six-level planes of bit mode
// 34, the input widened by two. The text enhancement, which reads the input after every plane,
// keeps each band whole (no planes left) with the same bytes. The job's state moves on as with
// whole bands: a whole page after a split one, without a page end, differs from the first.
TEST_F(HtCore, BandsInTwoStepsGiveTheWholeBandsPage) {
    const struct {
        const char* what;
        int32_t type, inks, planes;
        Job job;
        bool split;
    } cases[] = {
        {"eight inks", 9, 8, 8, Job{}, true},
        {"bit mode 34", 1, 4, 6, Job{3, 720, 720, 34}, true},
        {"widened by two", 1, 4, 4, Job{3, 720, 720, 2, 1}, true},
        {"text enhancement", 1, 4, 4, Job{3, 720, 720, 2, -1, 256, kTextGateOn}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c.type);
        int32_t error = -1;
        HT_STRUCT* ht = Init(c.job, &error);
        ASSERT_EQ(error, kQzvOk);
        ASSERT_EQ(ht->text->enabled == 1, !c.split);
        const ModelGrid grid = hashedGrid(c.inks);
        grid.install(ht->colour->lut);
        constexpr int32_t kWidth = 128, kBands = 7;
        // Halving reads two input pixels a position.
        const int32_t pixels = c.job.code == kHConvHalve ? 2 * kWidth + 8 : kWidth + 4;
        int32_t rc = -1;
        const std::vector<uint8_t> whole = page(ht, c.planes, kWidth, kBands, &rc, pixels);
        ASSERT_EQ(rc, kQzvOk);
        EXPECT_NE(std::count(whole.begin(), whole.end(), 0), ptrdiff_t(whole.size()));
        ASSERT_EQ(QZVHalftonePageEnd(ht), kQzvOk);
        std::vector<int32_t> planes;
        EXPECT_EQ(splitPage(ht, c.planes, kWidth, pixels, kBands, planes, &rc), whole);
        ASSERT_EQ(rc, kQzvOk);
        EXPECT_EQ(planes, std::vector<int32_t>(kBands, c.split ? c.inks : 0));
        EXPECT_NE(page(ht, c.planes, kWidth, kBands, &rc, pixels), whole);
    }
}

// Set-up codes: parameter sets for method 1, methods and ink counts the halftone admits.
TEST_F(HtCore, SetUpCodes) {
    struct Case {
        const char* what;
        int32_t type;
        Job job;
        int32_t rc;
    };
    const Case cases[] = {
        {"method 1, 720 x 720, 2 bits, 4 inks", 1, {1, 720, 720, 2}, kQzvOk},
        {"method 1, 720 x 360, 1 bit", 1, {1, 720, 360, 1}, kQzvOk},
        {"method 1, 720 x 480", 1, {1, 720, 480, 2}, kQzvUnsupported},
        {"method 1, bit mode 34", 1, {1, 720, 720, 34}, kQzvUnsupported},
        {"method 3, bit mode 34", 1, {3, 720, 720, 34}, kQzvOk},
        {"method 2", 1, {2, 720, 720, 2}, kQzvBadParameter},
        {"3 inks", 2, {3, 720, 720, 2}, kQzvBadArgument},
        {"conversion code 4", 1, {3, 720, 720, 2, 4}, kQzvUnsupported},
    };
    for (const Case& c : cases) {
        Prepare(c.type, c.job.bit_mode == 1 ? 1 : 2);
        int32_t error = -1;
        HT_STRUCT* ht = Init(c.job, &error);
        EXPECT_EQ(error, c.rc) << c.what;
        EXPECT_EQ(ht == nullptr, c.rc != kQzvOk) << c.what;
    }
    Prepare(1);
    int32_t error = -1;
    const pd::HT_INFO ht = htOf(Job{});
    SmallLut lut(4);
    EXPECT_EQ(QZVHtInit(m_memory, m_resources, &m_numbers, &ht, &lut.info, nullptr, 0, m_smb,
                        nullptr, &m_colours, &error),
              nullptr);
    EXPECT_EQ(error, kQzvBadArgument);
    QzvColorInfo none{};
    EXPECT_EQ(QZVHtInit(m_memory, m_resources, &m_numbers, &ht, &lut.info, nullptr, 0, m_smb,
                        &m_brs, &none, &error),
              nullptr);
    EXPECT_EQ(error, kQzvBadArgument) << "no output colours";
    EXPECT_EQ(QZVHtInit(m_memory, m_resources, &m_numbers, &ht, &lut.info, nullptr, 0, m_smb,
                        &m_brs, &m_colours, nullptr),
              nullptr);
}

// Band and page-end codes; a band past the band width fails before anything is written.
TEST_F(HtCore, BandCodes) {
    Prepare(1);
    int32_t error = -1;
    HT_STRUCT* ht = Init(Job{}, &error);
    ASSERT_EQ(error, kQzvOk);
    const std::vector<uint8_t> line(3 * 300, 100);
    std::vector<uint8_t> o0(4 * 64, 0x5A), o1(4 * 64, 0x5A);
    const uint8_t* in[4] = {line.data(), line.data(), nullptr, nullptr};
    uint8_t* out[2] = {o0.data(), o1.data()};
    EXPECT_EQ(QZVHalftone(nullptr, in, out, 64, 0, 256, 0, 2, 0, 0, nullptr), kQzvNoBandObject);
    EXPECT_EQ(QZVHalftone(ht, nullptr, out, 64, 0, 256, 0, 2, 0, 0, nullptr), kQzvBadBand);
    EXPECT_EQ(QZVHalftone(ht, in, nullptr, 64, 0, 256, 0, 2, 0, 0, nullptr), kQzvBadBand);
    EXPECT_EQ(QZVHalftone(ht, in, out, 64, 0, 256, 0, 3, 0, 0, nullptr), kQzvBadBand);
    EXPECT_EQ(QZVHalftone(ht, in, out, 64, 0, 256, 0, 0, 0, 0, nullptr), kQzvBadBand);
    uint8_t* oneOut[2] = {o0.data(), nullptr};
    const uint8_t* oneIn[4] = {line.data(), nullptr, nullptr, nullptr};
    EXPECT_EQ(QZVHalftone(ht, in, oneOut, 64, 0, 256, 0, 2, 0, 0, nullptr), kQzvBadBand);
    EXPECT_EQ(QZVHalftone(ht, oneIn, out, 64, 0, 256, 0, 2, 0, 0, nullptr), kQzvBadBand);
    EXPECT_EQ(QZVHalftone(ht, in, out, 64, 0, 252, 8, 2, 0, 0, nullptr), kQzvBadArgument)
        << "start + count past the band width";
    EXPECT_EQ(o0, std::vector<uint8_t>(o0.size(), 0x5A)) << "nothing written";
    EXPECT_EQ(QZVHalftone(ht, oneIn, oneOut, 64, 0, 256, 0, 1, 0, 0, nullptr), kQzvOk)
        << "one line needs only index 0";
    EXPECT_EQ(QZVHalftone(ht, in, out, 64, 1, 255, 0, 2, 0, 0, nullptr), kQzvOk)
        << "an odd phase with code 0";
    EXPECT_EQ(QZVHalftone(ht, in, out, 64, 4, 252, 0, 2, 0, 0, nullptr), kQzvBadBand) << "phase 4";
    HT_STRUCT broken = *ht;
    broken.ink = nullptr;
    EXPECT_EQ(QZVHalftone(&broken, in, out, 64, 0, 256, 0, 2, 0, 0, nullptr), kQzvBadArgument);
    EXPECT_EQ(QZVHalftonePageEnd(&broken), kQzvNoPageObject);
    EXPECT_EQ(QZVHalftonePageEnd(nullptr), kQzvNoPageObject);
    broken = *ht;
    broken.rand = nullptr;
    EXPECT_EQ(QZVHalftonePageEnd(&broken), kQzvNoPageObject);
    EXPECT_EQ(QZVDoHalftone(out, nullptr, ht->rand, ht->ink, 64, 0, 256, 0, 2, 0), kQzvBadArgument);
    EXPECT_EQ(QZVPageEndDoHt(nullptr, 4), kQzvBadArgument);
    EXPECT_EQ(QZVPageEndDoHt(ht->halftone, 4), kQzvOk);
}

// A recording dot stage: what the core hands each stage, and in which order.
struct Recorder {
    std::vector<std::string> calls;
    int32_t ubec_rc = kQzvOk;
    bool refresh_fails = false;
    SML_CORRECT_INFO correct{};
    UBEC_TOTAL_INFO_STRUCT_TAG ubec{};
    uint32_t first_ink_word = 0;
};
Recorder* g_recorder = nullptr;

const QzvDotStages kRecording{
    [](const SmbTotalInfo*, const BrsParam*, MemManageBlock*, int32_t* error) {
        g_recorder->calls.push_back("correct");
        *error = kQzvOk;
        return &g_recorder->correct;
    },
    [](SML_CORRECT_INFO* c, int32_t line) -> const QzvLevelRow* {
        g_recorder->calls.push_back("refresh " + std::to_string(line));
        return g_recorder->refresh_fails ? nullptr : c->tables;
    },
    [](const HtResNo*, int32_t bit_mode, const SmbTotalInfo*, int32_t inks, const LutColorCode*,
       MemManageBlock*, ResManageInfo*, int32_t* error) {
        g_recorder->calls.push_back("ubec " + std::to_string(bit_mode) + " " +
                                    std::to_string(inks));
        *error = kQzvOk;
        return &g_recorder->ubec;
    },
    [](uint8_t**, UBEC_TOTAL_INFO_STRUCT_TAG*, MPS_RAND_STRUCT*, INK_INFO* ink, const QzvLevelRow*,
       int32_t start, int32_t count, int32_t lines, int32_t phase, int32_t line, uint32_t bytes) {
        g_recorder->first_ink_word = ink->ink[0];
        g_recorder->calls.push_back("band " + std::to_string(start) + " " + std::to_string(count) +
                                    " " + std::to_string(lines) + " " + std::to_string(phase) +
                                    " " + std::to_string(line) + " " + std::to_string(bytes));
        return g_recorder->ubec_rc;
    },
};

// The stages run in order: correction record and UBEC set-up once, then per band the colour
// change (the ink buffers are filled when the halftone runs), the table refresh for the band's
// line and the halftone with the band's geometry; their codes pass through.
TEST_F(HtCore, StagesInOrder) {
    Recorder rec;
    g_recorder = &rec;
    Prepare(1);
    int32_t error = -1;
    Job job;
    job.method = 1;
    HT_STRUCT* ht = Init(job, &error, &kRecording);
    ASSERT_EQ(error, kQzvOk);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"correct", "ubec 2 4"}));
    const ModelGrid grid(4, [](int32_t, int32_t k) { return 40 + k; });
    grid.install(ht->colour->lut);
    const std::vector<uint8_t> line(3 * 300, 100);
    std::vector<uint8_t> o0(4 * 64), o1(4 * 64);
    const uint8_t* in[4] = {line.data(), line.data(), nullptr, nullptr};
    uint8_t* out[2] = {o0.data(), o1.data()};
    rec.calls.clear();
    EXPECT_EQ(QZVHalftone(ht, in, out, 64, 2, 200, 6, 2, 14, 0, nullptr), kQzvOk);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"refresh 14", "band 6 200 2 2 14 64"}));
    EXPECT_EQ(rec.first_ink_word, 0u) << "positions 0 and 1 padded";
    EXPECT_EQ(ht->ink->ink[1], 40u) << "the colour change ran first: a flat cell of ink 0";
    rec.ubec_rc = kQzvBadBand;
    EXPECT_EQ(QZVHalftone(ht, in, out, 64, 0, 200, 0, 2, 16, 0, nullptr), kQzvBadBand);
    rec.refresh_fails = true;
    EXPECT_EQ(QZVHalftone(ht, in, out, 64, 0, 200, 0, 2, 18, 0, nullptr), kQzvBadArgument);
    g_recorder = nullptr;
}

// A band step keeps QZVHalftone's codes, leaving no planes; a dot stage whose halftone is not the
// library's UBEC keeps the band whole, through that stage.
TEST_F(HtCore, BandStepCodesAndOtherDotStages) {
    Prepare(1);
    int32_t error = -1;
    HT_STRUCT* ht = Init(Job{}, &error);
    ASSERT_EQ(error, kQzvOk);
    const std::vector<uint8_t> line(3 * 300, 100);
    std::vector<uint8_t> o0(4 * 64, 0x5A), o1(4 * 64, 0x5A);
    const uint8_t* in[4] = {line.data(), line.data(), nullptr, nullptr};
    uint8_t* out[2] = {o0.data(), o1.data()};
    QzvSplitBand band;
    band.planes = 9;
    EXPECT_EQ(QZVHalftoneSplit(nullptr, in, out, 64, 0, 256, 0, 2, 0, &band), kQzvNoBandObject);
    EXPECT_EQ(band.planes, 0);
    EXPECT_EQ(QZVHalftoneSplit(ht, nullptr, out, 64, 0, 256, 0, 2, 0, &band), kQzvBadBand);
    EXPECT_EQ(QZVHalftoneSplit(ht, in, out, 64, 0, 256, 0, 3, 0, &band), kQzvBadBand);
    EXPECT_EQ(QZVHalftoneSplit(ht, in, out, 64, 0, 252, 8, 2, 0, &band), kQzvBadArgument);
    EXPECT_EQ(QZVHalftoneSplit(ht, in, out, 64, 4, 252, 0, 2, 0, &band), kQzvBadBand) << "phase 4";
    EXPECT_EQ(o0, std::vector<uint8_t>(o0.size(), 0x5A)) << "nothing written";
    EXPECT_EQ(QZVHalftoneSplit(ht, in, out, 64, 0, 256, 0, 2, 0, nullptr), kQzvBadArgument);
    EXPECT_EQ(QZVHalftoneSplit(ht, in, out, 64, 0, 256, 0, 2, 0, &band), kQzvOk);
    EXPECT_EQ(band.planes, 4);
    EXPECT_EQ(QZVHalftonePlane(&band, 4), kQzvBadArgument);
    EXPECT_EQ(QZVHalftonePlane(nullptr, 0), kQzvBadArgument);

    Recorder rec;
    g_recorder = &rec;
    HT_STRUCT* recorded = Init(Job{}, &error, &kRecording);
    ASSERT_EQ(error, kQzvOk);
    rec.calls.clear();
    EXPECT_EQ(QZVHalftoneSplit(recorded, in, out, 64, 2, 200, 6, 2, 14, &band), kQzvOk);
    EXPECT_EQ(band.planes, 0);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"refresh 14", "band 6 200 2 2 14 64"}));
    g_recorder = nullptr;
}

// Method 1 admits the ink counts with a kernel; method 3 any count; other methods none.
TEST_F(HtCore, MethodsAndInkCounts) {
    Recorder rec;
    g_recorder = &rec;
    Prepare(1);
    const LutColorCode codes[10] = {1, 2, 3, 0, 4, 5, 7, 11, 14, 15};
    struct Case {
        int32_t method, inks, rc;
    };
    const Case cases[] = {
        {1, 2, kQzvBadParameter}, {1, 3, kQzvBadParameter}, {1, 9, kQzvBadParameter},
        {3, 2, kQzvOk},           {3, 3, kQzvOk},           {3, 9, kQzvOk},
        {1, 10, kQzvOk},          {0, 4, kQzvBadParameter}, {3, 11, kQzvBadArgument}};
    for (const Case& c : cases) {
        Job job;
        job.method = c.method;
        const pd::HT_INFO ht = htOf(job);
        int32_t error = -1;
        DO_HALFTONE_STRUCT* dh = QZVInitDoHtWith(&kRecording, &ht, &m_numbers, m_smb, &m_brs,
                                                 c.inks, codes, 11, m_memory, m_resources, &error);
        EXPECT_EQ(error, c.rc) << "method " << c.method << " inks " << c.inks;
        EXPECT_EQ(dh == nullptr, c.rc != kQzvOk);
    }
    g_recorder = nullptr;
}

// The text enhancement: enabled only behind both gates with 2-bit output and 1, 4 or 5 inks;
// enabled, a black/white pair of input pixels sets its output field to code 2 in the black plane
// and clears it in the others.
TEST_F(HtCore, TextEnhancement) {
    struct Gate {
        int32_t gate10, gate7, bit_mode, inks;
        uint32_t enabled, planes;
    };
    const Gate gates[] = {{3, -1, 2, 4, 1, 4}, {3, -1, 66, 5, 1, 7}, {3, -1, 34, 1, 1, 3},
                          {0, -1, 2, 4, 0, 4}, {3, 0, 2, 4, 0, 4},   {3, -1, 1, 4, 0, 4},
                          {3, -1, 2, 6, 0, 6}};
    for (const Gate& g : gates) {
        int32_t error = -1;
        TEXT_ENHANCE_INFO* t =
            QZVInitTextEnhance(g.gate10, g.gate7, g.bit_mode, g.inks, 3, m_memory, &error);
        ASSERT_EQ(error, kQzvOk);
        EXPECT_EQ(t->enabled, g.enabled)
            << g.gate10 << " " << g.gate7 << " " << g.bit_mode << " " << g.inks;
        EXPECT_EQ(t->plane_count, g.planes);
        EXPECT_EQ(t->black_plane, 3u);
    }
    int32_t error = -1;
    // Four planes, black plane 3, positions 0-3 (phase 0): pairs black-white, white-black,
    // black-black, white-(254, 255, 255).
    TEXT_ENHANCE_INFO* t = QZVInitTextEnhance(3, -1, 2, 4, 3, m_memory, &error);
    const std::vector<uint8_t> in0 = {0, 0, 0, 255, 255, 255, 255, 255, 255, 0,   0,   0,
                                      0, 0, 0, 0,   0,   0,   255, 255, 255, 254, 255, 255};
    std::vector<uint8_t> planes(4, 0xFF);
    uint8_t* out[2] = {planes.data(), planes.data()};
    const uint8_t* in[2] = {in0.data(), in0.data()};
    EXPECT_EQ(QZVTextEnhance(out, t, in, 4, 0, 1, 1), kQzvOk);
    EXPECT_EQ(planes, (std::vector<uint8_t>{0x0F, 0x0F, 0x0F, 0xAF}));
    // One plane: bytes (0, 255) and (255, 0) give code 2; (0, 0) and (255, 254) keep the field.
    TEXT_ENHANCE_INFO* mono = QZVInitTextEnhance(3, -1, 2, 1, 0, m_memory, &error);
    const std::vector<uint8_t> gray = {0, 255, 255, 0, 0, 0, 255, 254};
    std::vector<uint8_t> plane(1, 0x55);
    uint8_t* o[2] = {plane.data(), plane.data()};
    const uint8_t* g[2] = {gray.data(), gray.data()};
    EXPECT_EQ(QZVTextEnhance(o, mono, g, 4, 0, 1, 1), kQzvOk);
    EXPECT_EQ(plane[0], 0xA5);
    // Disabled or without a black plane: nothing changes.
    TEXT_ENHANCE_INFO* off = QZVInitTextEnhance(0, -1, 2, 1, 0, m_memory, &error);
    TEXT_ENHANCE_INFO* noBlack = QZVInitTextEnhance(3, -1, 2, 4, -1, m_memory, &error);
    plane[0] = 0x55;
    planes.assign(4, 0xFF);
    EXPECT_EQ(QZVTextEnhance(o, off, g, 4, 0, 1, 1), kQzvOk);
    EXPECT_EQ(QZVTextEnhance(out, noBlack, in, 4, 0, 1, 1), kQzvOk);
    EXPECT_EQ(plane[0], 0x55);
    EXPECT_EQ(planes, std::vector<uint8_t>(4, 0xFF));
}

} // namespace
} // namespace hl::genE::test
