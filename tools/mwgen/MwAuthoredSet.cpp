#include "mwgen/MwAuthoredSet.h"

#include "microweave/MwLayout.h"
#include "reswriter/MicroweaveWriter.h"

namespace hl::res {

namespace L = hl::mw::layout;

namespace {

// Mode indices of the print-mode table.
enum AuthoredMode : int16_t {
    kSinglePass = 0, // 720 x 720 and every resolution without microweave
    kFine2Bit = 1,   // 1440 x 720, overlap 4
    kSuper2Bit = 2,  // 2880 x 1440, overlap 8
    kFine1Bit = 3,
    kSuper1Bit = 4,
    // Continuous paper: its page format puts the top margin at the paper's top edge, 0.1167
    // inch above the chart, so the weave starts there with a feed of one raster.
    kRollFine2Bit = 5,
    kRollSuper2Bit = 6,
    kRollFine1Bit = 7,
    kReserved = 8, // the engine takes mode 100 for mode 8 on continuous paper: a single pass
    kRollSuper1Bit = 9,
};
constexpr int16_t kPitch = 8; // nozzle rows at 90 dpi (720) and 180 dpi (1440)
// Feeds, coprime with the pitch. A weave of overlap V starts (V x pitch - 1) x feed - pitch + 1
// rasters above the page's first raster, and the head cannot start above the top margin: on a
// cut sheet the chart lies 10/9 inch below it (800 rasters at 720 dpi: a fine feed of at most
// 25; 1600 at 1440 dpi: a super-fine feed of at most 25), on continuous paper 0.1167 inch (84
// and 168 rasters: a feed of 1).
constexpr int16_t kFineFeed = 25;
constexpr int16_t kSuperFeed = 15;
constexpr int16_t kRollFeed = 1;
constexpr int16_t kHeadNozzles = 180;
constexpr int16_t kRollAsSheet = 4; // continuous paper plans like a cut sheet
// Where the chart lies below the top margin of a cut sheet (1/360 inch): the page-size records
// put the top margin 10/9 inch above it (800 rasters at 720 dpi, 1600 at 1440 dpi).
constexpr int16_t kTopOffset360 = 400;
// The same on continuous paper, in rasters: 0.1167 inch at 720 and at 1440 dpi.
constexpr int16_t kRollTop720 = 84;
constexpr int16_t kRollTop1440 = 168;

// Feed pattern ids (one value each: the footer continues the microweave's constant feed).
constexpr int16_t kFineFooterFeed = 1;
constexpr int16_t kSuperFooterFeed = 2;
constexpr int16_t kRollFooterFeed = 3;

// Mask pattern of `parts` passes: pass a prints part (a / pitch) mod parts, so the `parts`
// passes that cover a raster (pass indices a pitch apart) print complementary dots.
MwRow maskPattern(const std::vector<uint16_t>& codes) {
    MwRow v;
    for (uint16_t code : codes) {
        for (int16_t i = 0; i < kPitch; ++i) {
            v.push_back(int16_t(code));
        }
    }
    return v;
}

MwModeRow weave(int16_t feed, int16_t overlap, int16_t mask, int16_t footerFeed) {
    MwModeRow r;
    r.nzl_main = feed;
    r.nzl_pol = int16_t(feed * (overlap - 1));
    r.header_feed = -4;
    r.header_mask = mask;
    r.microweave_feed = -1;
    r.microweave_mask = mask;
    r.footer_feed = footerFeed;
    r.footer_end_rule = 104;
    r.roll_override = kRollAsSheet;
    return r;
}

} // namespace

std::string MwResourcePath(int32_t number) {
    int32_t folder = number < L::kFirstModeFolderResource ? L::kLowFolder : L::kModeFolder;
    return std::to_string(folder) + "/" + std::to_string(number) + ".bin";
}

std::vector<MwResourceFile> AuthoredMicroweaveSet() {
    std::vector<MwResourceFile> set;

    MwModeRow single;
    single.nzl_main = kHeadNozzles;
    single.roll_override = kRollAsSheet;
    // On continuous paper the chart's first raster lies `top` rasters below the head's start.
    auto onRoll = [](MwModeRow r, int16_t top) {
        r.appended_a = top;
        return MwModeRowValues(r);
    };
    std::vector<MwRow> modes(10);
    modes[kSinglePass] = MwModeRowValues(single);
    modes[kFine2Bit] = MwModeRowValues(weave(kFineFeed, 4, 1, kFineFooterFeed));
    modes[kSuper2Bit] = MwModeRowValues(weave(kSuperFeed, 8, 2, kSuperFooterFeed));
    modes[kFine1Bit] = MwModeRowValues(weave(kFineFeed, 4, 3, kFineFooterFeed));
    modes[kSuper1Bit] = MwModeRowValues(weave(kSuperFeed, 8, 4, kSuperFooterFeed));
    modes[kReserved] = MwModeRowValues(single);
    modes[kRollFine2Bit] = onRoll(weave(kRollFeed, 4, 1, kRollFooterFeed), kRollTop720);
    modes[kRollSuper2Bit] = onRoll(weave(kRollFeed, 8, 2, kRollFooterFeed), kRollTop1440);
    modes[kRollFine1Bit] = onRoll(weave(kRollFeed, 4, 3, kRollFooterFeed), kRollTop720);
    modes[kRollSuper1Bit] = onRoll(weave(kRollFeed, 8, 4, kRollFooterFeed), kRollTop1440);
    set.push_back({L::kModeTable, WriteMwTable(L::kModeFullRowLength, modes)});

    set.push_back({L::kFeedPatterns, WriteMwBlocks({{kFineFooterFeed, {kFineFeed}},
                                                    {kSuperFooterFeed, {kSuperFeed}},
                                                    {kRollFooterFeed, {kRollFeed}}})});
    // Overlap 4 patterns hold the low byte (the engine doubles it); overlap 8 the whole code.
    set.push_back(
        {L::kMaskPatterns,
         WriteMwBlocks(
             {{1, maskPattern({0xC0, 0x30, 0x0C, 0x03})},
              {2, maskPattern({0xC000, 0x3000, 0x0C00, 0x0300, 0x00C0, 0x0030, 0x000C, 0x0003})},
              {3, maskPattern({0x88, 0x44, 0x22, 0x11})},
              {4,
               maskPattern({0x8080, 0x4040, 0x2020, 0x1010, 0x0808, 0x0404, 0x0202, 0x0101})}})});
    set.push_back({L::kMaskTables1Bit, WriteMwMaskTables(1)});
    set.push_back({L::kMaskTables2Bit, WriteMwMaskTables(2)});

    // comp_mode -3 (PackBits runs from 3 bytes); the top offset (1/360 inch) puts the chart
    // where the page format of a cut sheet has it, 10/9 inch below the top margin, so that the
    // head starts at or below the top margin and every feed of a page moves forward; index
    // scheme 1, key layout 0, no head-colour row.
    set.push_back(
        {L::kDriverDependent, WriteMwEntries({253, kTopOffset360, 0, 0, 1, 0, 0, 0, -1})});
    // Commands: a carriage return after every colour band, so that the next band's relative
    // move counts from the left edge (the printer counts a relative move from where the head
    // stands, at the end of the band it printed last); the extended raster form (ESC ( D once
    // per page, ESC i rows carrying their colour code) with colour-code table 7 (K 00, C 02,
    // M 01, Y 04, light cyan 12, light magenta 11, light black 10, light-light black 30), so that
    // all eight inks of QM04 have a code; the plain form has codes for four colours only.
    set.push_back({L::kCommands, WriteMwEntries({0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 6})});

    // Keys of cut sheets (paper feed 0) and of continuous paper (paper feed 1).
    std::vector<MwRow> keys;
    int16_t feed = 0;
    auto key = [&](int16_t h, int16_t v, int16_t mw, int16_t mode, int16_t bits, int16_t divisor) {
        MwKeyRow k;
        k.paper_feed = feed;
        k.h_res = h;
        k.v_res = v;
        k.microweave = mw;
        k.first_mode = mode;
        k.bits_per_dot = bits;
        k.divisor = divisor;
        k.command_code = int16_t(0x10 + mode);
        k.command_byte = mode;
        k.command_code_b = -1; // no extended mono command
        keys.push_back(MwKeyRowValues(k));
    };
    struct Modes {
        int16_t fine2, fine1, super2, super1;
    };
    const Modes sheet{kFine2Bit, kFine1Bit, kSuper2Bit, kSuper1Bit};
    const Modes roll{kRollFine2Bit, kRollFine1Bit, kRollSuper2Bit, kRollSuper1Bit};
    for (const Modes& m : {sheet, roll}) {
        key(720, 720, 1, kSinglePass, 0, 0);
        key(1440, 720, 1, m.fine2, 2, 90);
        key(1440, 720, 1, m.fine1, 1, 90);
        key(2880, 1440, 1, m.super2, 2, 180);
        key(2880, 1440, 1, m.super1, 1, 180);
        // 1440 x 1440 (a print mode of the compiled table, not of the QM04 definition) takes
        // the weave of the 1440-dpi vertical resolution.
        key(1440, 1440, 1, m.super2, 2, 180);
        key(1440, 1440, 1, m.super1, 1, 180);
        for (auto [h, v] :
             {std::pair<int16_t, int16_t>{720, 720}, {1440, 720}, {2880, 1440}, {1440, 1440}}) {
            key(h, v, 0, kSinglePass, 0, 0);
        }
        feed = 1;
    }
    for (int32_t table : {L::kKeys1Colour, L::kKeysFewColours, L::kKeysManyColours}) {
        set.push_back({table, WriteMwKeyTable(keys)});
    }
    return set;
}

} // namespace hl::res
