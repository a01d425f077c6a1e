// The halftone core: set-up of the halftone object, the three band stages, the page end and the
// text enhancement.
#include "gen-e/colour/QzvHtCore.h"

#include "gen-e/library/QzvCodes.h"

#include <algorithm>
#include <new>

namespace hl::genE {

namespace {

// Builds the halftone object, runs bands of one or two lines through it and ends the page. Set-up
// creates the ink record, colour object, dot stage, random state and text record in turn and stops
// at the first failure with a null result. A band goes from input pixels to amounts in the ink
// record, then to dots in out, then to the text correction. The split route gives each band its
// own ink record and level tables, so that its ink planes can be finished later through
// QZVHalftonePlane.
constexpr int32_t kMethodDiffusion = 1; // admits only the ink counts with a kernel
constexpr int32_t kMethodAny = 3;
constexpr ED_PARAM_NO kNoParameterSet = 0;

// Repeats the ink counts with kernels in QzvColorKernels.cpp; the two lists have to change
// together.
bool methodOneInks(int32_t ink_count) {
    switch (ink_count) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

bool stagesComplete(const QzvDotStages* s) {
    return s != nullptr && s->set_sml_correct != nullptr && s->refresh_tables != nullptr &&
           s->init_ubec != nullptr && s->do_ubec != nullptr;
}

// The dot stage's checks and its level tables for the band's first line.
int32_t bandTables(DO_HALFTONE_STRUCT* dh, const MPS_RAND_STRUCT* rand, const INK_INFO* ink,
                   int32_t line_number, const QzvLevelRow** tables) {
    if (ink == nullptr || dh == nullptr || rand == nullptr || dh->ubec == nullptr ||
        dh->correct == nullptr || !stagesComplete(dh->stages)) {
        return kQzvBadArgument;
    }
    *tables = dh->stages->refresh_tables(dh->correct, line_number);
    // With the library's own stage, *tables points into the job's correction record, which the
    // next band's refresh writes again.
    return *tables == nullptr ? kQzvBadArgument : kQzvOk;
}

// QZVHalftone's checks of the object and the band, in its order.
int32_t checkBand(const HT_STRUCT* ht, const uint8_t* const* in, uint8_t* const* out,
                  uint32_t count, uint32_t start, uint32_t lines) {
    if (ht == nullptr) {
        return kQzvNoBandObject;
    }
    // The second line is looked at only when lines is 2, so a one-line caller may leave in[1] and
    // out[1] unset.
    if (in == nullptr || out == nullptr || (lines != 1 && lines != 2) || out[0] == nullptr ||
        in[0] == nullptr || (lines == 2 && (out[1] == nullptr || in[1] == nullptr))) {
        return kQzvBadBand;
    }
    // The sum is taken in 64 bits because start 0xFFFFFFFF plus count 2 would wrap to 1 in 32 bits
    // and pass. A negative band_width is refused first, as the cast would make it a huge limit.
    if (ht->ink == nullptr || ht->colour == nullptr || ht->halftone == nullptr ||
        ht->rand == nullptr || ht->band_width < 0 ||
        uint64_t{start} + count > static_cast<uint64_t>(ht->band_width) ||
        QZVCheckInkInfo(ht->ink) != 0) {
        return kQzvBadArgument;
    }
    return kQzvOk;
}

// Must agree with the early return in QZVTextEnhance: QZVHalftoneSplit uses it to keep bands that
// need the correction on the unsplit route.
bool textEnhanced(const TEXT_ENHANCE_INFO* text) {
    return text != nullptr && text->enabled == 1 && text->black_plane != 0xFFFFFFFFu;
}

// The band record's ink buffers in the layout of the job's, kept when they already fit.
int32_t bandBuffers(QzvSplitBand* band, const INK_INFO& job) {
    const size_t words = static_cast<size_t>(job.c1_size) * static_cast<size_t>(job.ink_count);
    const size_t edges = static_cast<size_t>(QZVEdgeWordCount(&job));
    try {
        // A buffer of the right size is kept with the previous band's contents, so nothing in it
        // may be taken as zero.
        if (band->words.size() != words) {
            band->words.assign(words, 0);
        }
        if (band->edges.size() != edges) {
            band->edges.assign(edges, 0);
        }
    } catch (const std::bad_alloc&) {
        return kQzvAllocFailed;
    }
    band->ink = {band->words.data(), job.c1_size, band->edges.data(), job.ink_count};
    return kQzvOk;
}

} // namespace

TEXT_ENHANCE_INFO* QZVInitTextEnhance(int32_t gate10, int32_t gate7, int32_t bit_mode,
                                      int32_t ink_count, int32_t black_plane,
                                      MemManageBlock* manager, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    auto* text =
        static_cast<TEXT_ENHANCE_INFO*>(QZVMemAlloc(manager, sizeof(TEXT_ENHANCE_INFO), 1, error));
    if (text == nullptr) {
        return nullptr;
    }
    // These two modes add two planes, so 4 inks give plane_count 6. They also pass the two-bit
    // test below.
    const bool extraPlanes = bit_mode == kBitMode34 || bit_mode == kBitMode66;
    text->plane_count = static_cast<uint32_t>(ink_count + (extraPlanes ? 2 : 0));
    // An order of -1 becomes 0xFFFFFFFF, the mark for no black plane.
    text->black_plane = static_cast<uint32_t>(black_plane);
    const bool twoBits = bit_mode == kBitMode2 || extraPlanes;
    const bool inks = ink_count == 1 || ink_count == 4 || ink_count == 5;
    // A closed gate still returns a record, with enabled 0, and QZVTextEnhance then does nothing;
    // null means a failure.
    text->enabled =
        gate7 == kTextGateConversion && gate10 == kTextGateOn && twoBits && inks ? 1 : 0;
    *error = kQzvOk;
    return text;
}

// Looks for a pure black pixel next to a pure white one in each input pair and rewrites dots
// already in out, so it has to run after the dot stage. phase shifts only the output position;
// in[l] starts at the first pixel used.
int32_t QZVTextEnhance(uint8_t** out, const TEXT_ENHANCE_INFO* text, const uint8_t* const* in,
                       uint32_t count, uint32_t phase, uint32_t plane_bytes, uint32_t lines) {
    if (text == nullptr || text->enabled != 1 || text->black_plane == 0xFFFFFFFFu) {
        return kQzvOk;
    }
    // The gate asks for halving, so the input holds two pixels for every output position.
    const uint32_t planes = text->plane_count;
    for (uint32_t l = 0; l < lines && l < 2; ++l) {
        const uint8_t* p = in[l];
        for (uint32_t x = phase; x < phase + count; ++x) {
            // Four 2-bit dots share a byte, the first in the top bits: x = 5 is byte 1, shift 4,
            // field 0x30 and code 0x20.
            const uint32_t at = x / 4;
            const int32_t shift = 6 - 2 * static_cast<int32_t>(x & 3u);
            const uint8_t field = static_cast<uint8_t>(3u << shift);
            const uint8_t code2 = static_cast<uint8_t>(2u << shift);
            auto setCode2 = [&](uint32_t plane) {
                uint8_t& b = out[l][plane * plane_bytes + at];
                b = static_cast<uint8_t>((b & ~field) | code2);
            };
            if (planes == 1) {
                const uint8_t a = p[0], b = p[1];
                p += 2;
                // Only exact 0 and 255 count; a pair of 0 and 254 keeps its dots.
                if ((a == 0 && b == 255) || (a == 255 && b == 0)) {
                    setCode2(0);
                }
                continue;
            }
            const bool firstBlack = p[0] == 0 && p[1] == 0 && p[2] == 0;
            const bool firstWhite = p[0] == 255 && p[1] == 255 && p[2] == 255;
            const bool secondBlack = p[3] == 0 && p[4] == 0 && p[5] == 0;
            const bool secondWhite = p[3] == 255 && p[4] == 255 && p[5] == 255;
            p += 6;
            if ((firstBlack && secondWhite) || (firstWhite && secondBlack)) {
                // The position becomes code 2 in the black plane and 0 in the others, the two
                // extra planes included, whatever the halftone put there.
                for (uint32_t k = 0; k < planes; ++k) {
                    if (k == text->black_plane) {
                        setCode2(k);
                    } else {
                        out[l][k * plane_bytes + at] &= static_cast<uint8_t>(~field);
                    }
                }
            }
        }
    }
    return kQzvOk;
}

DO_HALFTONE_STRUCT* QZVInitDoHt(const pd::HT_INFO* ht, const HtResNo* numbers,
                                const SmbTotalInfo* smb, const BrsParam* brs, int32_t ink_count,
                                const LutColorCode* codes, ED_PARAM_NO parameter_set,
                                MemManageBlock* manager, ResManageInfo* resources, int32_t* error) {
    return QZVInitDoHtWith(&kQzvDotStages, ht, numbers, smb, brs, ink_count, codes, parameter_set,
                           manager, resources, error);
}

DO_HALFTONE_STRUCT* QZVInitDoHtWith(const QzvDotStages* stages, const pd::HT_INFO* ht,
                                    const HtResNo* numbers, const SmbTotalInfo* smb,
                                    const BrsParam* brs, int32_t ink_count,
                                    const LutColorCode* codes, ED_PARAM_NO, MemManageBlock* manager,
                                    ResManageInfo* resources, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (!stagesComplete(stages) || ht == nullptr || numbers == nullptr || smb == nullptr ||
        brs == nullptr || codes == nullptr || manager == nullptr || resources == nullptr ||
        ink_count > kMaxInks) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    auto* dh = static_cast<DO_HALFTONE_STRUCT*>(
        QZVMemAlloc(manager, sizeof(DO_HALFTONE_STRUCT), 1, error));
    if (dh == nullptr) {
        return nullptr;
    }
    dh->stages = stages;
    // A stage that returns null has to have set *error, since the code goes to the caller as it
    // stands.
    dh->correct = stages->set_sml_correct(smb, brs, manager, error);
    if (dh->correct == nullptr) {
        return nullptr;
    }
    const int32_t method = ht->word[pd::kHtMethod];
    // Method 1 needs an ink count with a kernel, method 3 takes others too: 3 inks fail under the
    // first and pass under the second.
    if ((method != kMethodDiffusion && method != kMethodAny) ||
        (method == kMethodDiffusion && !methodOneInks(ink_count))) {
        *error = kQzvBadParameter;
        return nullptr;
    }
    const int32_t bit_mode = ht->word[pd::kHtBitsPerDot];
    dh->ubec =
        stages->init_ubec(numbers, bit_mode, smb, ink_count, codes, manager, resources, error);
    if (dh->ubec == nullptr) {
        return nullptr;
    }
    dh->bit_mode = bit_mode;
    *error = kQzvOk;
    return dh;
}

int32_t QZVDoHalftone(uint8_t** out, DO_HALFTONE_STRUCT* dh, MPS_RAND_STRUCT* rand, INK_INFO* ink,
                      uint32_t plane_bytes, int32_t phase, int32_t count, int32_t start,
                      int32_t lines, int32_t line_number) {
    const QzvLevelRow* tables = nullptr;
    if (const int32_t rc = bandTables(dh, rand, ink, line_number, &tables); rc != kQzvOk) {
        return rc;
    }
    // start, count, lines and phase go on in another order than they came in, all as int32_t, so a
    // swap is easy to overlook.
    return dh->stages->do_ubec(out, dh->ubec, rand, ink, tables, start, count, lines, phase,
                               line_number, plane_bytes);
}

int32_t QZVPageEndDoHt(DO_HALFTONE_STRUCT* dh, int32_t) {
    // There is nothing to finish per page here; only the object is checked.
    return dh == nullptr ? kQzvBadArgument : kQzvOk;
}

HT_STRUCT* QZVHtInit(MemManageBlock* manager, ResManageInfo* resources, const HtResNo* numbers,
                     const pd::HT_INFO* ht, const LutInfo* lut1, const LutInfo* lut2,
                     int32_t second_lut, const SmbTotalInfo* smb, const BrsParam* brs,
                     const QzvColorInfo* colours, int32_t* error) {
    return QZVHtInitWith(&kQzvDotStages, manager, resources, numbers, ht, lut1, lut2, second_lut,
                         smb, brs, colours, error);
}

HT_STRUCT* QZVHtInitWith(const QzvDotStages* stages, MemManageBlock* manager,
                         ResManageInfo* resources, const HtResNo* numbers, const pd::HT_INFO* ht,
                         const LutInfo* lut1, const LutInfo* lut2, int32_t second_lut,
                         const SmbTotalInfo* smb, const BrsParam* brs, const QzvColorInfo* colours,
                         int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    auto fail = [&](int32_t code) -> HT_STRUCT* {
        *error = code;
        return nullptr;
    };
    // lut2 and stages are not tested here: lut2 goes to QZVInitCmyk as given, stages is checked in
    // QZVInitDoHtWith.
    if (manager == nullptr || resources == nullptr || numbers == nullptr || ht == nullptr ||
        lut1 == nullptr || smb == nullptr || brs == nullptr || colours == nullptr ||
        QZVOutputColorNum(colours) == 0 || QZVGetAllOutColorCode(colours) == nullptr) {
        return fail(kQzvBadArgument);
    }
    const int32_t inks = QZVOutputColorNum(colours);
    const LutColorCode* codes = QZVGetAllOutColorCode(colours);
    auto* obj = static_cast<HT_STRUCT*>(QZVMemAlloc(manager, sizeof(HT_STRUCT), 1, error));
    if (obj == nullptr) {
        return nullptr;
    }
    obj->band_width = ht->word[pd::kHtMaxWidth];
    obj->ink = QZVInitInkInfo(static_cast<uint32_t>(obj->band_width), inks, manager, error);
    if (obj->ink == nullptr) {
        return nullptr;
    }
    // Only method 1 asks for a parameter set. A result of 0 means none fits the resolutions, bits
    // and inks, and set-up ends before the colour object is built.
    ED_PARAM_NO parameter_set = kEdParamOtherMethod;
    if (ht->word[pd::kHtMethod] == kMethodDiffusion) {
        parameter_set = QZVGetEdParaNo(ht->word[pd::kHtHRes], ht->word[pd::kHtVRes],
                                       ht->word[pd::kHtBitsPerDot], inks);
        if (parameter_set == kNoParameterSet) {
            return fail(kQzvUnsupported);
        }
    }
    obj->colour = QZVInitCmyk(ht, lut1, lut2, colours, second_lut, inks, codes, manager, error);
    if (obj->colour == nullptr) {
        return nullptr;
    }
    obj->halftone = QZVInitDoHtWith(stages, ht, numbers, smb, brs, inks, codes, parameter_set,
                                    manager, resources, error);
    if (obj->halftone == nullptr) {
        return nullptr;
    }
    obj->rand = QZVInitRand(manager, error);
    if (obj->rand == nullptr) {
        return nullptr;
    }
    // Code 0 gives the black plane when it has an order, otherwise code 12; if neither has one,
    // the negative order goes on to QZVInitTextEnhance.
    const int32_t black = QZVOutputColorOrder(colours, 0) >= 0 ? QZVOutputColorOrder(colours, 0)
                                                               : QZVOutputColorOrder(colours, 12);
    obj->text = QZVInitTextEnhance(ht->word[kHtTextGate], ht->word[pd::kHtExpansion],
                                   ht->word[pd::kHtBitsPerDot], inks, black, manager, error);
    if (obj->text == nullptr) {
        return nullptr;
    }
    *error = kQzvOk;
    return obj;
}

int32_t QZVHalftone(HT_STRUCT* ht, const uint8_t* const* in, uint8_t** out, uint32_t plane_bytes,
                    int32_t phase, uint32_t count, uint32_t start, uint32_t lines,
                    uint32_t line_number, int32_t, const void*) {
    if (const int32_t rc = checkBand(ht, in, out, count, start, lines); rc != kQzvOk) {
        return rc;
    }
    const auto n = static_cast<int32_t>(count);
    const auto l = static_cast<int32_t>(lines);
    // The order is fixed: the colour change fills ht->ink, the dot stage reads it, and the text
    // correction overwrites dots. Both earlier steps take the same random state.
    if (const int32_t rc = QZVChangeCmyk(ht->ink, ht->colour, in, ht->rand, n, phase, l);
        rc != kQzvOk) {
        return rc;
    }
    if (const int32_t rc =
            QZVDoHalftone(out, ht->halftone, ht->rand, ht->ink, plane_bytes, phase, n,
                          static_cast<int32_t>(start), l, static_cast<int32_t>(line_number));
        rc != kQzvOk) {
        return rc;
    }
    return QZVTextEnhance(out, ht->text, in, count, static_cast<uint32_t>(phase), plane_bytes,
                          lines);
}

int32_t QZVHalftoneSplit(HT_STRUCT* ht, const uint8_t* const* in, uint8_t** out,
                         uint32_t plane_bytes, int32_t phase, uint32_t count, uint32_t start,
                         uint32_t lines, uint32_t line_number, QzvSplitBand* band) {
    if (band == nullptr) {
        return kQzvBadArgument;
    }
    // Set before anything can return: 0 after kQzvOk means the band is complete, a positive count
    // means QZVHalftonePlane is still to be called for inks 0 to planes - 1.
    band->planes = 0;
    // The text correction needs every plane finished, and another dot stage has no prepared form
    // here, so both take the whole route. A null ht goes there too and gets kQzvNoBandObject from
    // checkBand.
    if (ht == nullptr || ht->halftone == nullptr || ht->halftone->stages == nullptr ||
        ht->halftone->stages->do_ubec != QZVDoUbec || textEnhanced(ht->text)) {
        return QZVHalftone(ht, in, out, plane_bytes, phase, count, start, lines, line_number, 0,
                           nullptr);
    }
    if (const int32_t rc = checkBand(ht, in, out, count, start, lines); rc != kQzvOk) {
        return rc;
    }
    if (const int32_t rc = bandBuffers(band, *ht->ink); rc != kQzvOk) {
        return rc;
    }
    const auto n = static_cast<int32_t>(count);
    const auto l = static_cast<int32_t>(lines);
    const auto line = static_cast<int32_t>(line_number);
    // The amounts go to the band's record, leaving ht->ink alone. ht->rand and the job's tables
    // are still shared, so calls for one ht belong one after another in band order.
    if (const int32_t rc = QZVChangeCmyk(&band->ink, ht->colour, in, ht->rand, n, phase, l);
        rc != kQzvOk) {
        return rc;
    }
    const QzvLevelRow* tables = nullptr;
    if (const int32_t rc = bandTables(ht->halftone, ht->rand, &band->ink, line, &tables);
        rc != kQzvOk) {
        return rc;
    }
    // The planes run after the next bands have refreshed the job's tables.
    const int32_t inks = QZVGetInkNum(&band->ink);
    if (inks < 1 || inks > kMaxInks) {
        return kQzvBadArgument;
    }
    for (int32_t i = 0; i < inks; ++i) {
        std::copy_n(tables[i], kSmbLevels, band->levels[i]);
    }
    // The plane calls get only band->ubec and an ink number, so the preparation must leave all
    // they need there; band and the output lines have to stay in place until the last plane is
    // done.
    if (const int32_t rc = QZVDoUbecPrepare(&band->ubec, out, ht->halftone->ubec, ht->rand,
                                            &band->ink, band->levels, static_cast<int32_t>(start),
                                            n, l, phase, line, plane_bytes);
        rc != kQzvOk) {
        return rc;
    }
    band->planes = inks;
    return kQzvOk;
}

// Tests only for a null band. A band whose planes is 0 has no planes waiting, so no call belongs
// to it.
int32_t QZVHalftonePlane(const QzvSplitBand* band, int32_t ink) {
    return band == nullptr ? kQzvBadArgument : QZVDoUbecPlane(&band->ubec, ink);
}

int32_t QZVHalftonePageEnd(HT_STRUCT* ht) {
    if (ht == nullptr || ht->ink == nullptr || ht->rand == nullptr || ht->halftone == nullptr) {
        return kQzvNoPageObject;
    }
    // The band functions here never set the seed, so one random sequence runs through the page
    // until this call.
    QZVSetRandSeed(ht->rand);
    return QZVPageEndDoHt(ht->halftone, QZVGetInkNum(ht->ink));
}

} // namespace hl::genE
