// The library interface of generation E: the first checks of MrhtInit in their order, the handle
// over the colour path on the QM17 resource set (bands, page ends, release with nothing left in
// the handle table), the monochrome-photo path chosen by the colour mode, the codes of the
// library where the interface and the set-ups put them, the road's engine front, and a whole band
// through every row of the QM17 set that the library accepts.
#include "gen-e/engine/ImagingEngine.h"

#include "gen-e/library/QzvColours.h"
#include "gen-e/omvo/OmvoBandE.h"

#include "common/Decompress.h"
#include "common/MemoryManager.h"
#include "htgen/QM17HalftoneSet.h"
#include "reswriter/GenEWriter.h"
#include "reswriter/PackWriter.h"
#include "road/ModelTable.h"
#include "road/ResourceAccess.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace hl::genE::test {
namespace {

// Output type 9's planes (QzvColours.cpp, OutputColorTable row 9) and the LUT's channels
// (the set's separation order): plane p reads LUT channel kChannelOfPlane[p].
constexpr int32_t kPlaneCodes[8] = {1, 2, 3, 0, 4, 5, 7, 11};
constexpr int32_t kLutCodes[8] = {1, 4, 2, 5, 3, 0, 7, 11};

int32_t channelOfPlane(int32_t plane) {
    for (int32_t c = 0; c < 8; ++c) {
        if (kLutCodes[c] == kPlaneCodes[plane]) {
            return c;
        }
    }
    return -1;
}

// Slots of the handle table still holding a block (a slot whose allocation was made to fail
// never had one).
int32_t heldHandles() {
    int32_t held = 0;
    for (int32_t i = 0; i < pd::MemCkAllocCount(); ++i) {
        const pd::MemCkSlot* slot = pd::MemCkSlotAt(i);
        held += slot->user_error == 0 &&
                (slot->state == pd::kMemAllocated || slot->state == pd::kMemLocked ||
                 slot->state == pd::kMemUnlocked);
    }
    return held;
}

class Library : public ::testing::Test {
public: // the cases of CodesWhereTheyArise change the job through it
    void SetUp() override {
        m_ht = {};
        m_cmm = {};
        m_param = {};
        m_tone = {0, 0, 220, 0, 0, 0, 0, 0, 0};
        m_options = {0, nullptr};
        for (const res::PackFile& f : res::QM17HalftoneFiles()) {
            write(f.path, f.bytes);
        }
        road::SetResourcePath({m_dir / "HT", "Rufe%3.3d.bin"});
        m_ht.word[pd::kHtMethod] = 1; // "ubec"
        m_ht.word[pd::kHtInputType] = 1;
        m_ht.word[pd::kHtOutputType] = 9;
        m_ht.word[pd::kHtHRes] = 720;
        m_ht.word[pd::kHtVRes] = 720;
        m_ht.word[pd::kHtBitsPerDot] = 2;
        m_ht.word[pd::kHtMaxWidth] = kWidth;
        m_cmm.word[pd::kCmmMediaType] = 1; // "plain"
        m_param.cmm_info1 = &m_cmm;
        m_param.ht_info = &m_ht;
        m_param.resource_access = this;
    }
    void write(const std::filesystem::path& relative, const std::vector<uint8_t>& bytes) const {
        std::filesystem::create_directories((m_dir / relative).parent_path());
        std::ofstream out(m_dir / relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    void writeResource(int32_t number, const std::vector<uint8_t>& bytes) const {
        char name[32];
        std::snprintf(name, sizeof name, "HT/Rufe%03d.bin", number);
        write(name, bytes);
    }

    // One band of two lines of kWidth pixels of one RGB colour: the eight planes of both lines.
    std::vector<uint8_t> band(QzvHandle* h, std::array<uint8_t, 3> rgb, uint32_t line,
                              int32_t* rc) const {
        std::vector<uint8_t> in;
        for (int32_t p = 0; p < kWidth; ++p) {
            in.insert(in.end(), rgb.begin(), rgb.end());
        }
        const uint8_t* lines[4] = {in.data(), in.data(), nullptr, nullptr};
        std::vector<uint8_t> out0(8 * kPlaneBytes, 0), out1(8 * kPlaneBytes, 0);
        uint8_t* out[2] = {out0.data(), out1.data()};
        *rc = Halftone(h, lines, out, kPlaneBytes, 0, kWidth, 0, 2, line, 0, nullptr);
        out0.insert(out0.end(), out1.begin(), out1.end());
        return out0;
    }
    // Dots of plane p in a band's bytes (both lines).
    static int32_t dots(const std::vector<uint8_t>& bytes, int32_t plane) {
        int32_t n = 0;
        for (int32_t line = 0; line < 2; ++line) {
            const size_t at = size_t(line * 8 + plane) * kPlaneBytes;
            for (size_t i = 0; i < kPlaneBytes; ++i) {
                for (int32_t s = 0; s < 8; s += 2) {
                    n += ((bytes[at + i] >> s) & 3) != 0;
                }
            }
        }
        return n;
    }

    // Dots of plane p in the light (first) or dark (second) half of a band's two lines.
    static int32_t halfDots(const std::vector<uint8_t>& bytes, int32_t plane, bool dark) {
        int32_t n = 0;
        for (int32_t line = 0; line < 2; ++line) {
            const size_t at = size_t(line * 8 + plane) * kPlaneBytes + (dark ? kPlaneBytes / 2 : 0);
            for (size_t i = 0; i < kPlaneBytes / 2; ++i) {
                for (int32_t s = 0; s < 8; s += 2) {
                    n += ((bytes[at + i] >> s) & 3) != 0;
                }
            }
        }
        return n;
    }

    static constexpr int32_t kWidth = 1440; // two inches at 720 dpi
    static constexpr uint32_t kPlaneBytes = kWidth * 2 / 8;

    pd::Ht2MemchkCL m_handles;
    hl::test::ScratchDir m_dir{"gene-engine"};
    pd::HT_INFO m_ht{};
    pd::CMM_INFO m_cmm{};
    MrhtInitParam m_param{};
    pd::OmvoToneParams m_tone{0, 0, 220, 0, 0, 0, 0, 0, 0};
    // Option 514: colour identification data (byte 1 the id count plus one, the ids from byte 3:
    // one id of 50 for each of three dot sizes of eight inks).
    std::vector<uint8_t> m_ids = [] {
        std::vector<uint8_t> ids = {0, 25, 0};
        ids.resize(27, 50);
        return ids;
    }();
    pd::CMM_OPTION_ENTRY m_idOption{514, m_ids.data(), m_ids.size()};
    pd::CMM_OPTION_LIST m_options{0, nullptr};
};

// The job asks for the monochrome-photo path with the tone record.
void monoPhoto(Library& t) {
    t.m_cmm.word[pd::kCmmColourMode] = 7;
    t.m_cmm.tone_params = &t.m_tone;
}

// The tone LUT of the set without its "inkd" block.
std::vector<uint8_t> toneLutWithoutInkDuty() {
    std::vector<uint8_t> b = res::QM17ToneLut();
    // Directory entry 0 is "inkd" (the writer's order): rename it so that no reader takes it.
    b[24] = 'x';
    return b;
}

// The first checks in their order: the handle place, then the block, then the version, then the
// block's words; nothing is allocated and the handle is untouched by them.
TEST_F(Library, FirstChecksInTheirOrder) {
    pd::CMM_INFO mono = m_cmm;
    mono.word[pd::kCmmColourMode] = 7;
    pd::CMM_INFO other = m_cmm;
    other.word[pd::kCmmBrightness] = 10; // same colour mode: accepted
    auto with = [&](std::function<void(MrhtInitParam&)> change) {
        MrhtInitParam p = m_param;
        change(p);
        return p;
    };
    const struct {
        const char* what;
        bool place;
        int32_t version;
        bool block;
        MrhtInitParam param;
        int32_t code;
    } cases[] = {
        {"no place, no block, bad version", false, 2, false, m_param, kQzvNullHandlePlace},
        {"no block before the version", true, 2, false, m_param, kQzvBadParameter},
        {"version 0", true, 0, true, m_param, kQzvBadVersion},
        {"no CMM_INFO", true, 1, true, with([](auto& p) { p.cmm_info1 = nullptr; }),
         kQzvBadParameter},
        {"no HT_INFO", true, 1, true, with([](auto& p) { p.ht_info = nullptr; }), kQzvBadParameter},
        {"LUT count 2", true, 1, true, with([](auto& p) { p.two_cm = 2; }), kQzvBadParameter},
        {"LUT count -1", true, 1, true, with([](auto& p) { p.two_cm = -1; }), kQzvBadParameter},
        {"LUT count 1 without a second", true, 1, true, with([](auto& p) { p.two_cm = 1; }),
         kQzvBadParameter},
        {"colour modes 0 and 7", true, 1, true, with([&](auto& p) {
             p.two_cm = 1;
             p.cmm_info2 = &mono;
         }),
         kQzvBadParameter},
        {"colour modes 7 and 0", true, 1, true, with([&](auto& p) {
             p.two_cm = 1;
             p.cmm_info1 = &mono;
             p.cmm_info2 = &m_cmm;
         }),
         kQzvBadParameter},
        {"a second record ignored with count 0", true, 1, true,
         with([&](auto& p) { p.cmm_info2 = &mono; }), kQzvOk},
        {"two records of one mode", true, 1, true, with([&](auto& p) {
             p.two_cm = 1;
             p.cmm_info2 = &other;
         }),
         kQzvOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pd::Ht2MemchkCL reset;
        auto* marker = reinterpret_cast<QzvHandle*>(&m_param);
        QzvHandle* h = marker;
        EXPECT_EQ(MrhtInit(c.place ? &h : nullptr, c.version, c.block ? &c.param : nullptr),
                  c.code);
        if (c.code == kQzvOk) {
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->kind, kQzvPathColour);
            EXPECT_EQ(MrhtEnd(h), kQzvOk);
        } else {
            EXPECT_EQ(h, marker);
            EXPECT_EQ(pd::MemCkAllocCount(), 0);
        }
        EXPECT_EQ(heldHandles(), 0);
    }
}

// A job on the colour path: white gives no ink, black ink where the LUT's black corner has it;
// a page end restarts the page, so two pages give the same bytes; the job's blocks are counted
// in its memory manager and none is held after MrhtEnd.
TEST_F(Library, ColourJobBandsPagesAndRelease) {
    QzvHandle* h = nullptr;
    ASSERT_EQ(MrhtInit(&h, 1, &m_param), kQzvOk);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind, kQzvPathColour);
    EXPECT_GT(MrhtWorkSize(h), int64_t{sizeof(QzvHandle)});
    EXPECT_EQ(MrhtWorkSize(h), QZVMemCount(h->memory));
    EXPECT_GT(heldHandles(), 0);

    std::vector<std::vector<uint8_t>> pages[2];
    for (auto& page : pages) {
        uint32_t line = 0;
        for (const std::array<uint8_t, 3> rgb :
             {std::array<uint8_t, 3>{255, 255, 255}, {0, 0, 0}, {0, 255, 255}, {128, 128, 128}}) {
            int32_t rc = -1;
            page.push_back(band(h, rgb, line, &rc));
            ASSERT_EQ(rc, kQzvOk);
            line += 2;
        }
        ASSERT_EQ(HalftonePageEnd(h), kQzvOk);
    }
    EXPECT_EQ(pages[0], pages[1]);
    EXPECT_EQ(pages[0][0], std::vector<uint8_t>(pages[0][0].size(), 0));
    // The corners of the LUT are its nodes: black (0, 0, 0) is node 0, cyan (0, 255, 255) the
    // last node of red 0. A plane has no dot where its channel's node is 0 and dots where it is
    // well above the first steps of the dot-size table.
    const res::Lut2 lut = res::QM17ColourLut2();
    const size_t n = lut.grid.axis_r.size();
    const uint8_t* black = &lut.grid.data[0];
    const uint8_t* cyan = &lut.grid.data[(n * n - 1) * 8];
    for (int32_t p = 0; p < 8; ++p) {
        SCOPED_TRACE(p);
        for (const auto& [node, bytes] : {std::pair{black, &pages[0][1]}, {cyan, &pages[0][2]}}) {
            const uint8_t v = node[channelOfPlane(p)];
            if (v == 0) {
                EXPECT_EQ(dots(*bytes, p), 0);
            } else if (v >= 16) {
                EXPECT_GT(dots(*bytes, p), 0);
            }
        }
    }
    EXPECT_GT(dots(pages[0][1], 3), dots(pages[0][3], 3)); // more black in black than in gray

    EXPECT_EQ(MrhtEnd(h), kQzvOk);
    EXPECT_EQ(heldHandles(), 0);
    EXPECT_EQ(MrhtEnd(nullptr), kQzvOk);
    EXPECT_EQ(MrhtWorkSize(nullptr), 0);
}

// Colour mode 7 makes the monochrome-photo path: without a tone record its set-up refuses the job
// with code 6 (as QM17HT's front end, which never gives one, sees it: the set has rows for the
// mode), nothing held; a bad kind or no handle gives the band and page codes.
TEST_F(Library, MonoPhotoModeAndHandleCodes) {
    pd::CMM_INFO cmm = m_cmm;
    cmm.word[pd::kCmmColourMode] = 7;
    m_param.cmm_info1 = &cmm;
    QzvHandle* h = reinterpret_cast<QzvHandle*>(&m_param);
    EXPECT_EQ(MrhtInit(&h, 1, &m_param), kQzvBadParameter);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(heldHandles(), 0);
    EXPECT_EQ(road::HTCode2HTMWCode(kQzvBadParameter), -10);

    EXPECT_EQ(Halftone(nullptr, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, nullptr), kQzvNoBandObject);
    EXPECT_EQ(HalftonePageEnd(nullptr), kQzvNoPageObject);
    QzvHandle odd{nullptr, 2, nullptr};
    EXPECT_EQ(Halftone(&odd, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, nullptr), kQzvNoBandObject);
    EXPECT_EQ(HalftonePageEnd(&odd), kQzvNoPageObject);
    // Kind 1 goes to the monochrome-photo path's entries (no object there: their own codes).
    QzvHandle monoKind{nullptr, kQzvPathMonoPhoto, nullptr};
    EXPECT_EQ(Halftone(&monoKind, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 0, nullptr),
              kQzvNoBandObject);
    EXPECT_EQ(HalftonePageEnd(&monoKind), kQzvNoPageObject);
}

// A UBEC matrix whose width (6) is not a whole number of its 4 x 2 blocks.
std::vector<uint8_t> oddUbec() {
    res::GenEUbecRes u;
    u.version = 1;
    u.width = 6;
    u.height = 2;
    u.values.assign(12, 0);
    return res::WriteGenEUbec(u);
}

// Where the codes of the table come from, each by one change to a good job: the resource files,
// the job's records or the handle table. MrhtInit leaves no handle and nothing held on each.
TEST_F(Library, CodesWhereTheyArise) {
    const std::vector<uint8_t> text = res::QM17PrintModeText();
    std::vector<uint8_t> badPack = res::PackResource(text);
    badPack.resize(badPack.size() - 8); // the stream ends before its count is reached
    std::vector<uint8_t> noVersion(text);
    noVersion[text.size() > 20 ? 19 : 0] = '/'; // a "/" line cut into the header text
    const struct {
        const char* what;
        std::function<void(Library&)> change;
        int32_t code;
    } cases[] = {
        {"no resource 0", [](Library& t) { std::filesystem::remove(t.m_dir / "HT/Rufe000.bin"); },
         kQzvNoResource},
        // The resource fetch refuses a null user value.
        {"no resource user value", [](Library& t) { t.m_param.resource_access = nullptr; },
         kQzvNoResource},
        {"resource 0 does not decode", [&](Library& t) { t.writeResource(0, badPack); },
         kQzvBadContainer},
        {"resource 0 without its version mark",
         [](Library& t) {
             t.writeResource(0, {'n', 'o', ' ', 'r', 'o', 'w', 's'});
         },
         kQzvBadPrintModeText},
        {"no row for 360 dpi", [](Library& t) { t.m_ht.word[pd::kHtHRes] = 360; },
         kQzvNoPrintMode},
        {"no colour LUT", [](Library& t) { std::filesystem::remove(t.m_dir / "HT/Rufe100.bin"); },
         kQzvNoResource},
        {"no dot-size table",
         [](Library& t) { std::filesystem::remove(t.m_dir / "HT/Rufe500.bin"); }, kQzvNoResource},
        {"dot-size table refused",
         [](Library& t) {
             t.writeResource(500, {1, 2, 3, 4});
         },
         kQzvBadSmb},
        {"matrix resource of no known kind",
         [](Library& t) {
             t.writeResource(700, {1, 2, 3, 4});
         },
         kQzvBadDither},
        {"UBEC matrix not cut into whole blocks",
         [](Library& t) { t.writeResource(700, oddUbec()); }, kQzvBadUbec},
        {"switch of four entries for eight inks",
         [](Library& t) {
             t.writeResource(700, res::WriteGenESwitch({700, 700, 700, 700}));
         },
         kQzvBadSwitch},
        {"identification data with a refused configuration",
         [](Library& t) {
             t.m_options.count = 1;
             t.m_options.entries = &t.m_idOption;
             t.m_cmm.options = &t.m_options;
             t.writeResource(991, {1, 2, 3, 4});
         },
         kQzvBadIdConfig},
        {"dither offsets refused",
         [](Library& t) {
             t.writeResource(701, {1, 2, 3, 4});
         },
         kQzvBadOffsets},
        {"graph intent without a gray table",
         [](Library& t) {
             res::Lut2 lut = res::QM17ColourLut2();
             lut.cgry.clear();
             t.writeResource(res::kQM17Lut, res::WriteLut2(lut));
             t.m_cmm.word[pd::kCmmColourMode] = 2;
         },
         kQzvBadLut},
        {"CMM_INFO word 0", [](Library& t) { t.m_cmm.word[0] = 1; }, kQzvBadParameter},
        {"CMM_INFO word 11", [](Library& t) { t.m_cmm.word[pd::kCmmNotColour] = 1; },
         kQzvBadParameter},
        // The rows are not keyed by the output type; the output colours refuse it.
        {"output type 29", [](Library& t) { t.m_ht.word[pd::kHtOutputType] = 29; },
         kQzvBadParameter},
        {"packed colour LUT of an unknown layout",
         [](Library& t) {
             std::vector<uint8_t> lut = res::QM17ColourLut();
             lut[0] = 'X'; // not the "MR" of a colour LUT
             // Packed plainly, then marked as a colour LUT stored plane by plane.
             std::vector<uint8_t> packed = res::PackResource(lut);
             packed.at(7) = pd::kPackedPlanes;
             t.writeResource(100, packed);
         },
         kQzvBadLutLayout},
        {"colour: ten planes from the eight-channel LUT",
         [](Library& t) { t.m_ht.word[pd::kHtOutputType] = 16; }, kQzvChannelMismatch},
        {"colour: input kind 13", [](Library& t) { t.m_ht.word[pd::kHtInputType] = 13; },
         kQzvUnsupported},
        // The bit mode is a key of the rows.
        {"colour: bit mode 3", [](Library& t) { t.m_ht.word[pd::kHtBitsPerDot] = 3; },
         kQzvNoPrintMode},
        // The monochrome-photo path's set-up.
        {"mono: CMYK input",
         [](Library& t) {
             monoPhoto(t);
             t.m_ht.word[pd::kHtInputType] = 4;
         },
         kQzvUnsupported},
        {"mono: ink-direct input of six inks",
         [](Library& t) {
             monoPhoto(t);
             t.m_ht.word[pd::kHtInputType] = 6;
         },
         kQzvUnsupported},
        {"mono: dot-mode code 2",
         [](Library& t) {
             monoPhoto(t);
             t.m_ht.word[pd::kHtExpansion] = 2;
         },
         kQzvUnsupported},
        {"mono: tone gamma 0",
         [](Library& t) {
             monoPhoto(t);
             t.m_tone.gamma = 0;
         },
         kQzvBadParameter},
        {"mono: tone LUT without its ink duty",
         [](Library& t) {
             monoPhoto(t);
             t.writeResource(110, toneLutWithoutInkDuty());
         },
         kQzvBadLut},
        // The dot-size table, read before the LUT's columns are matched, has no table for the two
        // inks of ten-plane output the set does not carry.
        {"mono: ten planes",
         [](Library& t) {
             monoPhoto(t);
             t.m_ht.word[pd::kHtOutputType] = 16;
         },
         kQzvBadSmb},
        {"mono: dot-size table refused",
         [](Library& t) {
             monoPhoto(t);
             t.writeResource(510, {1, 2, 3, 4});
         },
         kQzvBadSmb},
        {"mono: no dither matrix",
         [](Library& t) {
             monoPhoto(t);
             std::filesystem::remove(t.m_dir / "HT/Rufe710.bin");
         },
         kQzvNoResource},
        {"mono: dither matrix refused",
         [](Library& t) {
             monoPhoto(t);
             t.writeResource(710, {1, 2, 3, 4});
         },
         kQzvBadDither},
        {"mono: CMM_INFO word 0",
         [](Library& t) {
             monoPhoto(t);
             t.m_cmm.word[0] = 1;
         },
         kQzvBadParameter},
        // Allocations count from 0: the manager's table block, the handle, then the job's.
        {"no block for the manager", [](Library&) { pd::SetUsrErr("alloc", 0); }, kQzvAllocFailed},
        {"no block for the handle", [](Library&) { pd::SetUsrErr("alloc", 1); }, kQzvAllocFailed},
        {"no block for a part of the job", [](Library&) { pd::SetUsrErr("alloc", 5); },
         kQzvAllocFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        pd::Ht2MemchkCL reset;
        c.change(*this);
        QzvHandle* h = reinterpret_cast<QzvHandle*>(&m_param);
        EXPECT_EQ(MrhtInit(&h, 1, &m_param), c.code);
        pd::SetUsrErr("clear", 0);
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(heldHandles(), 0);
        // The road's job codes: every positive code -10, the container's own unchanged.
        EXPECT_EQ(road::HTCode2HTMWCode(c.code), c.code < 0 ? c.code : -10);
    }
}

// Band refusals of both paths reach the caller through the handle unchanged (line count 3, no
// input lines, a band wider than the job); a failed band may be followed by MrhtEnd directly. A
// release that fails gives its code.
TEST_F(Library, BandCodesPassThrough) {
    for (const bool mono : {false, true}) {
        SCOPED_TRACE(mono);
        pd::Ht2MemchkCL reset;
        if (mono) {
            monoPhoto(*this);
        }
        QzvHandle* h = nullptr;
        ASSERT_EQ(MrhtInit(&h, 1, &m_param), kQzvOk);
        EXPECT_EQ(h->kind, mono ? kQzvPathMonoPhoto : kQzvPathColour);
        std::vector<uint8_t> in(size_t(kWidth + 4) * 3, 255);
        const uint8_t* lines[4] = {in.data(), in.data(), nullptr, nullptr};
        std::vector<uint8_t> out0(8 * (kPlaneBytes + 1)), out1(8 * (kPlaneBytes + 1));
        uint8_t* out[2] = {out0.data(), out1.data()};
        EXPECT_EQ(Halftone(h, lines, out, kPlaneBytes, 0, kWidth, 0, 3, 0, 0, nullptr),
                  kQzvBadBand);
        EXPECT_EQ(Halftone(h, nullptr, out, kPlaneBytes, 0, kWidth, 0, 2, 0, 0, nullptr),
                  kQzvBadBand);
        if (mono) {
            EXPECT_EQ(Halftone(h, lines, out, kPlaneBytes + 1, 0, kWidth + 4, 0, 2, 0, 0, nullptr),
                      kQzvBadBand);
        }
        EXPECT_EQ(MrhtEnd(h), kQzvOk);
        EXPECT_EQ(heldHandles(), 0);
    }
    pd::Ht2MemchkCL reset;
    QzvHandle* h = nullptr;
    ASSERT_EQ(MrhtInit(&h, 1, &m_param), kQzvOk);
    // The next release fails: as many releases have been made as slots are freed.
    int32_t freed = 0;
    for (int32_t i = 0; i < pd::MemCkAllocCount(); ++i) {
        freed += pd::MemCkSlotAt(i)->state == pd::kMemFreed;
    }
    pd::SetUsrErr("free", freed);
    EXPECT_EQ(MrhtEnd(h), kQzvReleaseFailed);
    pd::SetUsrErr("clear", 0);
    // The one block whose release failed is all that stays; release it here.
    int32_t stays = 0;
    for (int32_t i = 0; i < pd::MemCkAllocCount(); ++i) {
        const pd::MemCkSlot* slot = pd::MemCkSlotAt(i);
        void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(slot->handle));
        if (slot->state == pd::kMemLocked) {
            pd::MemUnlock(handle);
        }
        if (slot->state == pd::kMemUnlocked || slot->state == pd::kMemAllocated) {
            ++stays;
            EXPECT_EQ(pd::MemFree(handle), 0);
        }
    }
    EXPECT_EQ(stays, 1);
}

// Every code of the library's table reaches the job as the road maps engine codes: 0 success,
// the container's negative codes unchanged, every other code -10.
TEST(LibraryCodes, JobCodesOfTheRoad) {
    for (const int32_t code : kQzvCodes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(road::HTCode2HTMWCode(code), QzvJobCode(code));
        EXPECT_EQ(QzvJobCode(code), code == 0 ? 0 : code < 0 ? code : -10);
    }
}

// The questions about output types: the special rows first (type 11 has six colours there, not
// the table's four); above 28 none. The colour order of a job: its row's black-ink code in the
// black slot; a capacity below the count writes nothing.
TEST_F(Library, OutputColourQuestions) {
    EXPECT_EQ(HalftoneOutColorNum(9), 8);
    EXPECT_EQ(HalftoneOutColorNum(16), 10);
    EXPECT_EQ(HalftoneOutColorNum(11), 6);
    EXPECT_EQ(HalftoneOutColorNum(29), 0);
    EXPECT_EQ(HalftoneOutColorNum(-1), 0);
    uint8_t codes[10] = {};
    ASSERT_EQ(genE::HalftoneOutColorOrder(codes, 10, 1, &m_param), 8);
    // The set's rows name the ink set "0K": black-ink code 0.
    EXPECT_EQ(std::vector<uint8_t>(codes, codes + 8),
              (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 7, 11}));
    uint8_t untouched[10] = {99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    EXPECT_EQ(genE::HalftoneOutColorOrder(untouched, 7, 1, &m_param), -1);
    EXPECT_EQ(untouched[0], 99);
    EXPECT_EQ(genE::HalftoneOutColorOrder(codes, 10, 2, &m_param), -1);
    EXPECT_EQ(genE::HalftoneOutColorOrder(nullptr, 10, 1, &m_param), -1);
    EXPECT_EQ(genE::HalftoneOutColorOrder(codes, 10, 1, nullptr), -1);
    EXPECT_EQ(heldHandles(), 0);

    // Rows whose ink set is "12K": black-ink code 12 in the black slot; a job no row fits keeps 0.
    const std::vector<uint8_t> text = res::QM17PrintModeText();
    std::string t(text.begin(), text.end());
    for (size_t at = t.find(" 2 0K "); at != std::string::npos; at = t.find(" 2 0K ", at)) {
        t.replace(at, 6, " 2 12K ");
    }
    writeResource(0, res::PackResource(std::vector<uint8_t>(t.begin(), t.end())));
    ASSERT_EQ(genE::HalftoneOutColorOrder(codes, 10, 1, &m_param), 8);
    EXPECT_EQ(codes[3], 12);
    m_ht.word[pd::kHtHRes] = 360;
    ASSERT_EQ(genE::HalftoneOutColorOrder(codes, 10, 1, &m_param), 8);
    EXPECT_EQ(codes[3], 0);
    EXPECT_EQ(heldHandles(), 0);
}

// The road's engine front over the library: a group of lines from pixel 0, the library's codes.
TEST_F(Library, RoadEngineInterface) {
    ImagingEngine engine;
    road::MrhtCommonHandle* h = nullptr;
    EXPECT_EQ(engine.MrhtInit(nullptr, 1, m_param), kQzvNullHandlePlace);
    EXPECT_EQ(engine.MrhtInit(&h, 2, m_param), kQzvBadVersion);
    EXPECT_EQ(h, nullptr);
    ASSERT_EQ(engine.MrhtInit(&h, 1, m_param), kQzvOk);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> in(size_t(kWidth) * 3, 0);
    const uint8_t* lines[4] = {in.data(), in.data(), nullptr, nullptr};
    std::vector<uint8_t> a0(8 * kPlaneBytes), a1(8 * kPlaneBytes);
    uint8_t* out[2] = {a0.data(), a1.data()};
    ASSERT_EQ(engine.Halftone(h, lines, out, kPlaneBytes, kWidth, 2, 0), kQzvOk);
    ASSERT_EQ(engine.HalftonePageEnd(h), kQzvOk);
    // The same band through the library's own entry after the page end: the same bytes.
    std::vector<uint8_t> b0(8 * kPlaneBytes), b1(8 * kPlaneBytes);
    uint8_t* again[2] = {b0.data(), b1.data()};
    auto* own = reinterpret_cast<QzvHandle*>(h);
    ASSERT_EQ(Halftone(own, lines, again, kPlaneBytes, 0, kWidth, 0, 2, 0, 0, nullptr), kQzvOk);
    EXPECT_EQ(a0, b0);
    EXPECT_EQ(a1, b1);
    EXPECT_NE(a0, std::vector<uint8_t>(a0.size(), 0));
    EXPECT_EQ(engine.MrhtEnd(h), kQzvOk);
    EXPECT_EQ(heldHandles(), 0);

    // Colour mode 7 with the tone record: the monochrome-photo path behind the same front.
    monoPhoto(*this);
    ASSERT_EQ(engine.MrhtInit(&h, 1, m_param), kQzvOk);
    EXPECT_EQ(reinterpret_cast<QzvHandle*>(h)->kind, kQzvPathMonoPhoto);
    ASSERT_EQ(engine.Halftone(h, lines, out, kPlaneBytes, kWidth, 2, 0), kQzvOk);
    EXPECT_NE(a0, std::vector<uint8_t>(a0.size(), 0));
    EXPECT_EQ(engine.HalftonePageEnd(h), kQzvOk);
    EXPECT_EQ(engine.MrhtEnd(h), kQzvOk);
    EXPECT_EQ(heldHandles(), 0);
}

// The road's split form: on the colour path a band's step leaves its eight ink planes (no
// conversion, no error rows), which run last first, after the next band's step, give the whole
// bands' bytes; the monochrome-photo path halftones the band in its step and leaves none; a null
// handle gets the band call's code and no planes.
TEST_F(Library, RoadEngineInterfaceSplitsColourBands) {
    std::vector<uint8_t> ramp;
    for (int32_t x = 0; x < kWidth; ++x) {
        const uint8_t v = uint8_t(x * 255 / (kWidth - 1));
        ramp.insert(ramp.end(), {v, uint8_t(255 - v), uint8_t(v / 2)});
    }
    const uint8_t* lines[4] = {ramp.data(), ramp.data(), nullptr, nullptr};
    constexpr int32_t kBands = 3;
    for (const bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "monochrome photo" : "colour");
        if (mono) {
            monoPhoto(*this);
        }
        ImagingEngine engine;
        road::MrhtCommonHandle* h = nullptr;
        ASSERT_EQ(engine.MrhtInit(&h, 1, m_param), kQzvOk);
        std::vector<std::vector<uint8_t>> whole(2 * kBands, std::vector<uint8_t>(8 * kPlaneBytes));
        std::vector<std::vector<uint8_t>> split = whole;
        for (int32_t b = 0; b < kBands; ++b) {
            uint8_t* out[2] = {whole[size_t(2 * b)].data(), whole[size_t(2 * b + 1)].data()};
            ASSERT_EQ(engine.Halftone(h, lines, out, kPlaneBytes, kWidth, 2, uint32_t(2 * b)),
                      kQzvOk);
        }
        ASSERT_EQ(engine.HalftonePageEnd(h), kQzvOk);
        genB::HtBandPlanes planes[kBands];
        for (int32_t b = 0; b < kBands; ++b) {
            uint8_t* out[2] = {split[size_t(2 * b)].data(), split[size_t(2 * b + 1)].data()};
            ASSERT_EQ(engine.HalftoneSplit(h, lines, out, kPlaneBytes, kWidth, 2, uint32_t(2 * b),
                                           false, planes[b]),
                      kQzvOk);
            EXPECT_EQ(planes[b].Count(), mono ? 0 : 8);
            EXPECT_FALSE(planes[b].Converts());
        }
        for (int32_t b = kBands - 1; b >= 0; --b) {
            for (int32_t i = planes[b].Count() - 1; i >= 0; --i) {
                EXPECT_FALSE(planes[b].CarriesError(i));
                planes[b].Run(i);
            }
        }
        EXPECT_EQ(split, whole);
        EXPECT_NE(whole[0], std::vector<uint8_t>(whole[0].size(), 0));
        EXPECT_EQ(engine.MrhtEnd(h), kQzvOk);
        EXPECT_EQ(heldHandles(), 0);
    }
    ImagingEngine engine;
    std::vector<uint8_t> o(8 * kPlaneBytes);
    uint8_t* out[2] = {o.data(), o.data()};
    genB::HtBandPlanes planes;
    EXPECT_EQ(engine.HalftoneSplit(nullptr, lines, out, kPlaneBytes, kWidth, 2, 0, false, planes),
              kQzvNoBandObject);
    EXPECT_EQ(planes.Count(), 0);
}

// The monochrome-photo path with the tone record {0, 0, 220, 0, 0, 0, 0, 0, 0} on every mono row
// of the set (media 1 to 3, 720 and 1440 dpi, halftone methods 0 dither and 1 diffusion on
// planes 4 to 6), also when a second record of the same mode is given: kind 1; white gives no
// dot (the tone LUT's white row is empty); on a ramp from white to black the black plane has more
// dots in the dark half; the second page repeats the first; nothing is held after MrhtEnd.
TEST_F(Library, MonoPhotoJobOnEveryMonoRow) {
    const pd::OmvoToneParams tone{0, 0, 220, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> ramp;
    for (int32_t x = 0; x < kWidth; ++x) {
        const uint8_t v = uint8_t(255 - x * 255 / (kWidth - 1));
        ramp.insert(ramp.end(), {v, v, v});
    }
    m_cmm.word[pd::kCmmColourMode] = 7;
    m_cmm.tone_params = &tone;
    pd::CMM_INFO second = m_cmm;
    for (int32_t media = 1; media <= 3; ++media) {
        for (int32_t hres : {720, 1440}) {
            for (int32_t method : {0, 1}) {
                SCOPED_TRACE(testing::Message() << media << " " << hres << " " << method);
                pd::Ht2MemchkCL reset;
                m_cmm.word[pd::kCmmMediaType] = second.word[pd::kCmmMediaType] = media;
                m_ht.word[pd::kHtHRes] = hres;
                m_ht.word[pd::kHtMethod] = method;
                m_param.two_cm = method; // a second record with the second method
                m_param.cmm_info2 = &second;
                QzvHandle* h = nullptr;
                ASSERT_EQ(MrhtInit(&h, 1, &m_param), kQzvOk);
                EXPECT_EQ(h->kind, kQzvPathMonoPhoto);
                std::vector<uint8_t> pages[2];
                for (auto& page : pages) {
                    for (uint32_t line = 0; line < 8; line += 2) {
                        const uint8_t* lines[4] = {ramp.data(), ramp.data(), nullptr, nullptr};
                        std::vector<uint8_t> o0(8 * kPlaneBytes), o1(8 * kPlaneBytes);
                        uint8_t* out[2] = {o0.data(), o1.data()};
                        ASSERT_EQ(
                            Halftone(h, lines, out, kPlaneBytes, 0, kWidth, 0, 2, line, 0, nullptr),
                            kQzvOk);
                        page.insert(page.end(), o0.begin(), o0.end());
                        page.insert(page.end(), o1.begin(), o1.end());
                    }
                    ASSERT_EQ(HalftonePageEnd(h), kQzvOk);
                }
                EXPECT_EQ(pages[0], pages[1]);
                const std::vector<uint8_t> first(pages[0].begin(),
                                                 pages[0].begin() + 16 * kPlaneBytes);
                EXPECT_LT(halfDots(first, 3, false), halfDots(first, 3, true));
                int32_t rc = -1;
                const std::vector<uint8_t> white = band(h, {255, 255, 255}, 0, &rc);
                ASSERT_EQ(rc, kQzvOk);
                EXPECT_EQ(white, std::vector<uint8_t>(white.size(), 0));
                // The tone LUT (QM17ToneLut, darkness d = (255 - gray) / 255): at d = 1 only the
                // black (plane 3) is inked; at gray 128 (d = 0.498) the black is 0 and the light
                // black (plane 6, bump at 0.5) and the light-light black (plane 7, bump at 0.3
                // reaching to 0.6) are inked. The tone record's gamma equals the LUT's target.
                const std::vector<uint8_t> black = band(h, {0, 0, 0}, 2, &rc);
                ASSERT_EQ(rc, kQzvOk);
                const std::vector<uint8_t> gray = band(h, {128, 128, 128}, 4, &rc);
                ASSERT_EQ(rc, kQzvOk);
                for (int32_t p = 0; p < 8; ++p) {
                    SCOPED_TRACE(p);
                    EXPECT_EQ(dots(black, p) > 0, p == 3);
                }
                EXPECT_EQ(dots(gray, 3), 0);
                EXPECT_GT(dots(gray, 6), 0);
                EXPECT_GT(dots(gray, 7), 0);
                EXPECT_EQ(MrhtEnd(h), kQzvOk);
                EXPECT_EQ(heldHandles(), 0);
            }
        }
    }
}

// A whole band through every row of the QM17 set the library accepts: media 1 to 3 at 720 and
// 1440 dpi, modes 0, 1, 3 and 4 (mode 2's rows are unreachable: colour mode 2 asks for mode 4).
// White gives no dot; a dark ramp across the band gives dots on the black plane that grow
// towards the dark end; the second page repeats the first.
TEST_F(Library, WholeBandOnEveryRow) {
    std::vector<uint8_t> ramp;
    for (int32_t x = 0; x < kWidth; ++x) {
        const uint8_t v = uint8_t(255 - x * 255 / (kWidth - 1));
        ramp.insert(ramp.end(), {v, v, v});
    }
    for (int32_t media = 1; media <= 3; ++media) {
        for (int32_t hres : {720, 1440}) {
            for (int32_t mode : {0, 1, 3, 4}) {
                SCOPED_TRACE(testing::Message() << media << " " << hres << " " << mode);
                pd::Ht2MemchkCL reset;
                m_cmm.word[pd::kCmmMediaType] = media;
                m_cmm.word[pd::kCmmColourMode] = mode;
                m_ht.word[pd::kHtHRes] = hres;
                QzvHandle* h = nullptr;
                ASSERT_EQ(MrhtInit(&h, 1, &m_param), kQzvOk);
                std::vector<uint8_t> pages[2];
                for (auto& page : pages) {
                    for (uint32_t line = 0; line < 8; line += 2) {
                        const uint8_t* lines[4] = {ramp.data(), ramp.data(), nullptr, nullptr};
                        std::vector<uint8_t> o0(8 * kPlaneBytes), o1(8 * kPlaneBytes);
                        uint8_t* out[2] = {o0.data(), o1.data()};
                        ASSERT_EQ(
                            Halftone(h, lines, out, kPlaneBytes, 0, kWidth, 0, 2, line, 0, nullptr),
                            kQzvOk);
                        page.insert(page.end(), o0.begin(), o0.end());
                        page.insert(page.end(), o1.begin(), o1.end());
                    }
                    ASSERT_EQ(HalftonePageEnd(h), kQzvOk);
                }
                EXPECT_EQ(pages[0], pages[1]);
                // Black plane (3) of the first line: the light half against the dark half.
                auto blackDots = [&](size_t from, size_t to) {
                    int32_t n = 0;
                    for (size_t i = from; i < to; ++i) {
                        for (int32_t s = 0; s < 8; s += 2) {
                            n += ((pages[0][3 * kPlaneBytes + i] >> s) & 3) != 0;
                        }
                    }
                    return n;
                };
                EXPECT_LT(blackDots(0, kPlaneBytes / 2), blackDots(kPlaneBytes / 2, kPlaneBytes));
                int32_t rc = -1;
                const std::vector<uint8_t> white = band(h, {255, 255, 255}, 0, &rc);
                ASSERT_EQ(rc, kQzvOk);
                EXPECT_EQ(white, std::vector<uint8_t>(white.size(), 0));
                EXPECT_EQ(MrhtEnd(h), kQzvOk);
                EXPECT_EQ(heldHandles(), 0);
            }
        }
    }
}

} // namespace
} // namespace hl::genE::test
