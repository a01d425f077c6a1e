// Set-up of the microweave engine: the flag word, the page description, the print mode, the
// completed records, the pass plan and the page start.
#include "foundation/StringUtil.h"
#include "microweave/MwInternal.h"
#include "microweave/MwLayout.h"

#include <algorithm>
#include <limits>

namespace hl::mw {

using namespace detail;
namespace L = hl::mw::layout;

// Splits the flag word between the job settings and the initial values. It has to run before the
// page description is read, because that step uses bits_per_dot and roll_paper. Where two flags
// compete for mw_select, kFlagMicroweave2 wins.
void MwDecodeFlags(uint32_t flags, SETTING_REC& s, INIT_REC& ini) {
    ini.mode_variant = (flags & kFlagModeVariant) ? 1 : 0;
    s.reverse_store = (flags & kFlagReverseStore) ? 1 : 0;
    ini.mw_select = (flags & kFlagMicroweave2) ? 2 : (flags & kFlagMicroweave) ? 1 : 0;
    ini.bits_per_dot = (flags & kFlagTwoBitsPerDot) ? 2 : 1;
    struct PaperRow {
        uint32_t bit;
        int16_t roll_paper;
        uint8_t send_page_end;
        uint8_t hot_continue;
    };
    // The rows are in order of priority, since the search stops at the first bit that is set. With
    // kFlagPaperBit3 and kFlagPaperBit9 both set, the first row wins: roll_paper 3, send_page_end
    // 1, hot_continue 0.
    static constexpr PaperRow kRows[] = {{kFlagPaperBit3, 3, 1, 0},
                                         {kFlagPaperBit8, 3, 0, 0},
                                         {kFlagPaperBit9, 0, 0, 1},
                                         {kFlagPaperBit13, 3, 0, 1}};
    // These values stay when none of the paper bits is set.
    PaperRow row{0, 0, 1, 1};
    for (const PaperRow& r : kRows) {
        if (flags & r.bit) {
            row = r;
            break;
        }
    }
    s.roll_paper = row.roll_paper;
    s.send_page_end = row.send_page_end;
    s.hot_continue = row.hot_continue;
    ini.six_phase = (flags & kFlagSixPhase) ? 1 : 0;
    s.no_output = (flags & kFlagNoOutput) ? 1 : 0;
    s.any_paper = (flags & kFlagAnyPaper) ? 1 : 0;
    ini.six_phase_b = (flags & kFlagSixPhaseB) ? 1 : 0;
    ini.flag15 = (flags & kFlag15) ? 1 : 0;
}

// Values without a case, such as 4 to 6, give nullopt, which makes the initialisation fail.
std::optional<int32_t> MwColorCount(TAG_COLOR_DEF color_def) {
    switch (color_def) {
    case 0:
        return 1;
    case 1:
        return 4;
    case 2:
        return 3;
    case 3:
        return 6;
    case 7:
        return 7;
    case 8:
        return 8;
    default:
        return std::nullopt;
    }
}

// Orders the colour indices by falling color_offset; entries past color_count are 0. Offsets {0,
// 8, 4} give the order 1, 2, 0. It must be called again whenever color_offset changes, or the
// order goes stale.
void RebuildColorOrder(INIT_REC& ini) {
    const int32_t n = std::clamp(ini.color_count, 0, kMaxColors);
    for (int32_t i = 0; i < kMaxColors; ++i) {
        ini.color_order[size_t(i)] = i < n ? i : 0;
    }
    // A bubble sort running from the back, so a larger offset moves to the front within one sweep
    // and n sweeps are enough. The strict comparison leaves colours with equal offsets in index
    // order.
    for (int32_t sweep = 0; sweep < n; ++sweep) {
        for (int32_t i = n - 1; i > 0; --i) {
            int32_t& front = ini.color_order[size_t(i - 1)];
            int32_t& back = ini.color_order[size_t(i)];
            if (ini.color_offset[size_t(front)] < ini.color_offset[size_t(back)]) {
                std::swap(front, back);
            }
        }
    }
}

namespace detail {

// Splits the left margin into a part for the head (ini.left_margin) and a part placed in the data
// (ini.left_offset, in bits). For a margin of 100 at h_res 1440 with cmd_sw6 0, 1 bit per dot and
// mask_count 2: h is 720, A is 16, the margin is 50 in head units, head becomes 48, and 100 - 96 =
// 4 dots remain for the data.
pd::PdCode MwSetupLeftOffset(uint32_t left_margin, INIT_REC& ini, int32_t mask_count,
                             uint8_t cmd_sw6, uint8_t keep_line_state) {
    const int64_t h = cmd_sw6 ? ini.h_res : std::min<int64_t>(ini.h_res, 720);
    if (ini.bits_per_dot <= 0 || h <= 0 || ini.v_res <= 0) {
        return pd::kPdInvalid;
    }
    const int64_t M = left_margin;
    // Without keep_line_state the head's part stays 0 and the whole margin goes into the data.
    int64_t offset = M;
    ini.left_margin = 0;
    if (keep_line_state) {
        const int64_t A = int64_t(ini.bits_per_dot) * mask_count * 8;
        if (A <= 0) {
            return pd::kPdInvalid;
        }
        // The head's part is whole steps of A in the head's unit; the rest is taken from the
        // margin in h_res dots, so that no dot of h_res is lost to the coarser unit.
        const int64_t head = A * (M * h / ini.h_res / A);
        ini.left_margin = int32_t(head);
        offset = M - head * ini.h_res / h;
    }
    // From dots to bits: at 2 bits per dot, 4 dots become 8.
    offset *= ini.bits_per_dot;
    if (offset > std::numeric_limits<int32_t>::max()) {
        return pd::kPdInvalid;
    }
    ini.left_offset = uint32_t(offset);
    return pd::kPdOk;
}

} // namespace detail

namespace {

// The page description (MW_INIT_REC) into the initial values.
pd::PdCode readPageDescription(UNI_MW_GLOBAL& g, const MW_INIT_REC* rec) {
    INIT_REC& ini = g.init;
    SETTING_REC& s = g.settings;
    int32_t kind = 0;
    // The defaults when no record or no parameter block is given: the page is as long as the
    // raster data, with no required mode, shift or slant.
    MW_INIT_PARAM param{ini.raster_count, -1, nullptr, nullptr};
    if (rec != nullptr && rec->param != nullptr) {
        kind = rec->kind;
        if (kind != 0 && kind != 1) {
            return pd::kPdInvalid;
        }
        param.page_rasters = rec->param->page_rasters;
        param.required_mode = rec->param->required_mode;
        // The shift text and the slant are read for kind 1 alone; for kind 0 those pointers are
        // left untouched.
        if (kind == 1) {
            param.hshift_text = rec->param->hshift_text;
            param.slant = rec->param->slant;
        }
    }
    // A page may be longer than its raster data, which makes it a partial page, but not shorter.
    if (param.page_rasters < ini.raster_count) {
        return pd::kPdInvalid;
    }
    ini.required_mode = param.required_mode;
    ini.page_rasters = param.page_rasters;
    s.partial_page = ini.raster_count < ini.page_rasters;
    ini.hshift.fill(0);
    if (param.hshift_text != nullptr) {
        s.has_hshift = 1;
        // Three characters are skipped, then two hexadecimal digits per colour; the reading stops
        // at the end of the text (missing digits count as 0).
        const char* t = param.hshift_text;
        size_t at = 0;
        auto next = [&]() -> char {
            if (t[at] == '\0') {
                return '\0';
            }
            return t[at++];
        };
        for (int i = 0; i < 3; ++i) {
            next();
        }
        for (int c = 0; c < kMaxColors; ++c) {
            const int32_t hi = HexDigitValue(next()).value_or(0);
            const int32_t lo = HexDigitValue(next()).value_or(0);
            // The two digits form a signed byte: "7F" is 127, "80" is -128 and "FF" is -1.
            int32_t value = hi * 16 + lo;
            ini.hshift[size_t(c)] = value >= 128 ? value - 256 : value;
        }
    }
    // From dots to bits, for the colours in use. completeRecords later compares these scaled
    // values with hshift_max.
    for (int32_t c = 0; c < ini.color_count; ++c) {
        ini.hshift[size_t(c)] *= ini.bits_per_dot;
    }
    ini.slant = param.slant != nullptr ? *param.slant : 0;
    // Relies on roll_paper from MwDecodeFlags: a non-zero value cannot be combined with a partial
    // page.
    if (s.roll_paper != 0 && s.partial_page) {
        return pd::kPdInvalid;
    }
    ini.init_kind = kind;
    ini.page_rasters_copy = ini.page_rasters;
    return pd::kPdOk;
}

// Widens each raster for margin, shift and alignment, then derives the line sizes. It changes
// left_margin and raster_bytes in place, so it may run only once on a set of records; a second run
// would take the head's part for the full margin and pad again.
pd::PdCode completeRecords(UNI_MW_GLOBAL& g) {
    INIT_REC& ini = g.init;
    const int32_t k = ini.bits_per_dot;
    const int32_t D = g.data[kStatusMicroweave].mask_count;
    if (D <= 0) {
        return pd::kPdInvalid;
    }
    if (const pd::PdCode code = MwSetupLeftOffset(uint32_t(ini.left_margin), ini, D, g.cmd.cmd_sw6,
                                                  g.settings.keep_line_state);
        code != pd::kPdOk) {
        return code;
    }
    // Room for the left offset in whole bytes, but at least k * k * D bytes.
    const int64_t need = std::max<int64_t>(int64_t(k) * k * D, (int64_t(ini.left_offset) + 7) / 8);
    int64_t total = int64_t(ini.raster_bytes) + need;
    int64_t e = 0;
    if (g.settings.has_hshift) {
        for (int32_t c = 0; c < ini.color_count; ++c) {
            if (std::abs(ini.hshift[size_t(c)]) > ini.hshift_max) {
                return pd::kPdInvalid;
            }
        }
        // A shift resolution below h_res would give a quotient of 0, which is the divisor in the
        // next step.
        if (ini.h_res == 0 || ini.hshift_res / ini.h_res == 0) {
            return pd::kPdInvalid;
        }
        // Bytes reserved on each side for the colour shift. With hshift_max 64, hshift_res 2880
        // and h_res 720 this is 8 / 4 = 2, so the total grows by 4.
        e = ((int64_t(ini.hshift_max) + 7) / 8) / (ini.hshift_res / ini.h_res);
        total += 2 * e;
    }
    ini.hdata_base = 2 * D;
    // Rounds up to a multiple of 2 * D: with D = 4, 1001 bytes become 1008.
    const int64_t rounded = (total + 2 * D - 1) / (2 * D) * (2 * D);
    // Keeps the product of raster_bytes and up to kMaxColors colours within 32 bits.
    if (rounded > std::numeric_limits<int32_t>::max() / kMaxColors) {
        return pd::kPdInvalid;
    }
    ini.raster_pad = int32_t(rounded - ini.raster_bytes);
    ini.raster_bytes = int32_t(rounded);
    // What is left of the padding after the offset's whole bytes, both shift areas and one more
    // byte for an offset that ends inside a byte. With 1000 raster bytes, D = 2, 1 bit per dot, an
    // offset of 4 bits and no shift, the padding is 4 and the tail 3.
    ini.raster_tail =
        int32_t(ini.raster_pad - ini.left_offset / 8 - 2 * e - (ini.left_offset % 8 != 0 ? 1 : 0));
    const int32_t line = ini.raster_bytes * ini.color_count;
    // Fills the line of all colours up to a multiple of 256: 4 colours of 1004 bytes make 4016, so
    // the padding is 80.
    ini.line_pad = (line + 255) / 256 * 256 - line;
    ini.first_printable = 0;
    g.cmd.line_bytes_used = 0;
    // Two complementary masks that each select every second dot: single bits at 1 bit per dot,
    // pairs of bits at 2.
    g.alt_mask =
        k == 1 ? std::array<uint16_t, 2>{0xAAAA, 0x5555} : std::array<uint16_t, 2>{0xCCCC, 0x3333};
    g.settings.status_limit = ini.six_phase ? 5 : g.settings.partial_page ? 4 : 3;
    // With all offsets 0, the rebuilt colour order is plain index order.
    if (g.settings.skip_blank && !ini.six_phase) {
        ini.color_offset.fill(0);
        RebuildColorOrder(ini);
        ini.extra_top = 0;
    }
    return pd::kPdOk;
}

// The widest span over all data records, so that what is sized by it suits each of them.
int32_t largestNozzleTotal(const UNI_MW_GLOBAL& g) {
    int32_t n = 0;
    for (const MW_DATA_REC& d : g.data) {
        n = std::max(n, HeadSpan(d));
    }
    return n;
}

// Rasters the raster buffer holds: kPdOk, a feed failure, or kPdInvalid beyond 32 bits.
pd::PdCode rasterCapacity(UNI_MW_GLOBAL& g, bool memsize, int64_t& R) {
    const INIT_REC& ini = g.init;
    const int32_t pitch = ini.nozzle_pitch;
    const MWTPROC_REC& p3 = g.proc[kStatusFooter];
    int64_t F = 0;
    int64_t extra = ini.extra_top;
    // Only the size query drops the extra top rasters here; the real initialisation passes memsize
    // as false and keeps them.
    if (memsize && p3.pass_count == kPassesToPageEnd) {
        extra = 0;
    }
    if (extra != 0) {
        int32_t passes = p3.pass_count;
        if (passes == kPassCountToDerive) {
            passes = g.data[kStatusFooter].overlap * g.data[kStatusFooter].nzl_interval;
        }
        int32_t sum = 0;
        // Passes that run to the page end have no fixed count to sum over, so F stays 0.
        if (passes != kPassesToPageEnd) {
            if (const pd::PdCode code = FeedSum(g, kStatusFooter, 0, passes - 1, sum);
                code != pd::kPdOk) {
                return code;
            }
        }
        F = sum;
    }
    const int64_t largest = LargestOffset(ini);
    // The largest colour offset is rounded up to whole nozzle pitches. With pitch 4, a span of 90,
    // no extra rasters and a largest offset of 10, the capacity is 360 + 12 = 372.
    R = int64_t(pitch) * largestNozzleTotal(g) + extra + F + (largest + pitch - 1) / pitch * pitch;
    return R >= 0 && R <= std::numeric_limits<int32_t>::max() ? pd::kPdOk : pd::kPdInvalid;
}

// Carries the caller's arguments, so that initialisation and the size queries go through the same
// prepare step. The pointers are borrowed, not owned.
struct InitArgs {
    TAG_COLOR_DEF color_def;
    uint16_t h_res, v_res;
    TAG_PAPER_TYPE_DEF paper_type;
    uint32_t flags, left_margin, raster_bytes;
    int32_t raster_count;
    DRVDEP* ctx;
    const MW_INIT_REC* init_rec;
};

// Initialisation steps 1 to 10: everything but the head, the plan and the buffers.
pd::PdCode prepare(UNI_MW_GLOBAL& g, const InitArgs& a, ModeChoice& choice) {
    INIT_REC& ini = g.init;
    g.res_ctx = a.ctx;
    ini.color_def = a.color_def;
    ini.paper_type = a.paper_type;
    ini.h_res = a.h_res;
    ini.v_res = a.v_res;
    // Limited before the cast, since larger values would turn negative in the signed fields.
    ini.left_margin = int32_t(std::min<uint32_t>(a.left_margin, 0x7FFFFFFF));
    ini.raster_bytes = int32_t(std::min<uint32_t>(a.raster_bytes, 0x7FFFFFFF));
    ini.raster_count = a.raster_count;
    g.saved_raster_count = a.raster_count;
    MwDecodeFlags(a.flags, g.settings, ini);
    auto colours = MwColorCount(a.color_def);
    // A resolution of 0 would divide by zero in every raster conversion.
    if (!colours || a.h_res == 0 || a.v_res == 0 || a.raster_count < 0) {
        return pd::kPdInvalid;
    }
    ini.color_count = *colours;
    RebuildColorOrder(ini);
    if (const pd::PdCode code = readPageDescription(g, a.init_rec); code != pd::kPdOk) {
        return code;
    }
    auto drv = LoadResource(a.ctx, L::kDriverDependent);
    if (!drv) {
        return pd::kPdMissingResource;
    }
    if (const pd::PdCode code = ReadDriverDependent(g, drv->values()); code != pd::kPdOk) {
        return code;
    }
    auto cmds = LoadResource(a.ctx, L::kCommands);
    if (!cmds) {
        return pd::kPdMissingResource;
    }
    if (const pd::PdCode code = ReadCommands(g.cmd, g.settings, cmds->values());
        code != pd::kPdOk) {
        return code;
    }
    if (const pd::PdCode code = ChooseMode(g, a.ctx, choice); code != pd::kPdOk) {
        return code;
    }
    // A negative head_row stands for no head offsets: the resource is not loaded and all colours
    // get offset 0.
    if (ini.head_row >= 0) {
        auto offsets = LoadResource(a.ctx, L::kHeadOffsets);
        if (!offsets) {
            return pd::kPdMissingResource;
        }
        if (const pd::PdCode code = ReadHeadOffsets(ini, offsets->values()); code != pd::kPdOk) {
            return code;
        }
    } else {
        ini.color_offset.fill(0);
        RebuildColorOrder(ini);
    }
    // Comes after the offsets have been set for either case. With slant 0 the factor resource is
    // not needed and may be missing.
    if (ini.slant != 0) {
        if (ini.head_row >= 0) {
            auto slant = LoadResource(a.ctx, L::kSlantFactors);
            if (!slant) {
                return pd::kPdMissingResource;
            }
            if (const pd::PdCode code = ApplySlant(ini, slant->values()); code != pd::kPdOk) {
                return code;
            }
        } else {
            RebuildColorOrder(ini);
        }
    }
    // Must follow the steps above: it uses the shift limits, the mask count and the switches, and
    // may clear the colour offsets again.
    if (const pd::PdCode code = completeRecords(g); code != pd::kPdOk) {
        return code;
    }
    if (choice.firm_mask_id != -1) {
        auto firm = LoadResource(a.ctx, L::kFirmMasks);
        if (!firm) {
            return pd::kPdMissingResource;
        }
        if (const pd::PdCode code =
                LoadFirmMask(firm->values(), choice.firm_mask_id, g.cmd.firm_mask);
            code != pd::kPdOk) {
            return code;
        }
    }
    return pd::kPdOk;
}

// Builds the complete state in a fixed order: records, head, pass plan, mask tables, buffers,
// saved copies, first page. The first failure ends it, and the caller then discards the half-built
// state.
pd::PdCode initialise(UNI_MW_GLOBAL& g, const InitArgs& a) {
    ModeChoice choice;
    if (const pd::PdCode code = prepare(g, a, choice); code != pd::kPdOk) {
        return code;
    }
    INIT_REC& ini = g.init;
    // Needed before the page start, which refuses a state without a head.
    g.head = std::make_unique<HEAD_REC>();
    g.head->nozzle_count = largestNozzleTotal(g);
    g.head->nozzles.resize(size_t(std::max(g.head->nozzle_count, 0)));
    for (int32_t n = 0; n < g.head->nozzle_count; ++n) {
        g.head->nozzles[size_t(n)].index = n;
    }
    if (const pd::PdCode code = FirstFailure([&] { return SetUpPassRecords(g, a.ctx, choice); },
                                             [&] { return SetUpLimits(g); });
        code != pd::kPdOk) {
        return code;
    }
    auto masks =
        LoadResource(a.ctx, ini.bits_per_dot == 2 ? L::kMaskTables2Bit : L::kMaskTables1Bit);
    if (!masks) {
        return pd::kPdMissingResource;
    }
    for (MW_DATA_REC& d : g.data) {
        if (const pd::PdCode code = BuildMaskTables(d, masks->values(), ini.bits_per_dot);
            code != pd::kPdOk) {
            return code;
        }
    }
    int64_t R = 0;
    if (const pd::PdCode code = rasterCapacity(g, false, R); code != pd::kPdOk) {
        return code;
    }
    g.raster_capacity = int32_t(R);
    // With no_output the plan is still built, but these three buffers and the raster buffer are
    // not set up.
    if (!g.settings.no_output) {
        const size_t line =
            size_t(ini.color_count) * size_t(ini.raster_bytes) + size_t(ini.line_pad);
        const size_t raster = size_t(ini.raster_bytes);
        // Each buffer gets an eighth more plus 64 bytes: a line of 4096 takes 4672. memSize counts
        // the line buffer by the same formula.
        g.line_buffer.assign(line + line / 8 + 64, 0);
        g.raster_buffer.assign(raster + raster / 8 + 64, 0);
        g.blank_buffer.assign(raster + raster / 8 + 64, 0);
        // The range test comes first, so the cast to 32 bits is reached only with a length that
        // fits.
        if (line > size_t(std::numeric_limits<int32_t>::max()) ||
            MW_BuffInit(&g, g.raster_capacity, int32_t(line)) == 0) {
            return pd::kPdNoMemory;
        }
    }
    // Saved once the plan is final and before the first page starts, because MwStartPage restores
    // from these copies each time.
    g.saved_proc = g.proc;
    g.saved_raster_count = ini.raster_count;
    g.saved_page_rasters = ini.page_rasters;
    g.saved_feed3 = g.proc[kStatusFooter].feed_pattern;
    g.saved_feed5_valid = ini.six_phase || ini.six_phase_b;
    g.saved_feed5 =
        g.saved_feed5_valid ? g.proc[kStatusSecondMicroweave].feed_pattern : MWTPATTERN_REC{};
    return MwStartPage(&g);
}

} // namespace

// Puts the plan back to its saved state, clears the status and moves to the first pass. The head,
// mask tables and buffers are kept, so a further page needs no new initialisation. A null or
// headless state is refused.
pd::PdCode MwStartPage(UNI_MW_GLOBAL* g) {
    if (g == nullptr || !g->head) {
        return pd::kPdInvalid;
    }
    INIT_REC& ini = g->init;
    g->proc = g->saved_proc;
    ini.raster_count = g->saved_raster_count;
    ini.page_rasters = g->saved_page_rasters;
    g->proc[kStatusFooter].feed_pattern = g->saved_feed3;
    if (g->saved_feed5_valid) {
        g->proc[kStatusSecondMicroweave].feed_pattern = g->saved_feed5;
    }
    STATUS_REC& st = g->status;
    st = STATUS_REC{};
    st.pass_no = -1;
    st.cur_status = 0;
    st.pass_in_status = -1;
    g->settings.page_end = 0;
    g->ring_words.fill(-1);
    // Starts far enough above the page that even the largest colour offset stays before raster 0:
    // for an offset of 10 the start is -11, and -11 + 10 = -1.
    const int32_t before = -LargestOffset(ini) - 1;
    g->head->position = before;
    ini.first_printable = before;
    st.last_raster = before;
    st.head_pos = before;
    if (const pd::PdCode code = NextPass(*g); code != pd::kPdOk) {
        return code;
    }
    int32_t parity = g->head->position;
    // Steps of 2 keep the position odd or even: -11 ends at 1 and -4 at 0, while a position that
    // is not negative stays as it is.
    while (parity < 0) {
        parity += 2;
    }
    ini.first_pos_parity = parity;
    st.next_pos = st.head_pos;
    // Frees the rasters held from an earlier page; the index may be null, in which case there is
    // nothing to free.
    if (g->raster_index != nullptr) {
        g->raster_index->markAllFree();
    }
    return pd::kPdOk;
}

// On success the caller owns the state and releases it with MwEnd. On failure `*out` is null, and
// the unique_ptr frees whatever was built.
int32_t MwInit2(UNI_MW_GLOBAL** out, TAG_COLOR_DEF color_def, uint16_t h_res, uint16_t v_res,
                TAG_PAPER_TYPE_DEF paper_type, uint32_t flags, uint32_t left_margin,
                uint32_t raster_bytes, int32_t raster_count, DRVDEP* ctx,
                const MW_INIT_REC* init_rec) {
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    // Keeps exceptions, such as a failed allocation in a vector, from leaving through this
    // status-code interface.
    try {
        auto g = std::make_unique<UNI_MW_GLOBAL>();
        InitArgs a{color_def,   h_res,        v_res,        paper_type, flags,
                   left_margin, raster_bytes, raster_count, ctx,        init_rec};
        if (initialise(*g, a) != pd::kPdOk) {
            return 0;
        }
        *out = g.release();
        return 1;
    } catch (...) {
        return 0; // no memory
    }
}

// The narrower form with 16-bit flags, margin and raster bytes. Having no page record, it takes
// the page to be as long as raster_count.
int32_t MwInit(UNI_MW_GLOBAL** out, TAG_COLOR_DEF color_def, uint16_t h_res, uint16_t v_res,
               TAG_PAPER_TYPE_DEF paper_type, uint16_t flags, uint16_t left_margin,
               uint16_t raster_bytes, int32_t raster_count, DRVDEP* ctx) {
    return MwInit2(out, color_def, h_res, v_res, paper_type, flags, left_margin, raster_bytes,
                   raster_count, ctx, nullptr);
}

namespace {

// Estimates memory needs by running prepare on a temporary state, without building the plan or the
// buffers. The four sizes are written only on success.
int32_t memSize(const InitArgs& a, bool withRasterCount, uint32_t sizes[4]) {
    if (sizes == nullptr) {
        return 0;
    }
    try {
        auto g = std::make_unique<UNI_MW_GLOBAL>();
        ModeChoice choice;
        if (prepare(*g, a, choice) != pd::kPdOk) {
            return 0;
        }
        const INIT_REC& ini = g->init;
        const int64_t N = largestNozzleTotal(*g);
        const int64_t C = ini.color_count;
        const int64_t Lb = C * ini.raster_bytes + ini.line_pad;
        const int32_t D = g->data[kStatusMicroweave].mask_count;
        const int64_t K = D == 2 ? 4 : (D == 4 || D == 8) ? 16 : 6;
        // The plain estimate covers the nozzle span alone; with a raster count, rasterCapacity
        // replaces it.
        int64_t R = N * ini.nozzle_pitch;
        if (withRasterCount && rasterCapacity(*g, true, R) != pd::kPdOk) {
            return 0;
        }
        const int64_t base = 256 * K + 136 * R + 18524 + (Lb + Lb / 8 + 64) +
                             (2 * (Lb / C) + 2 * (Lb / C) / 8 + 96) + 16 * N;
        // The largest pass data for one colour among the records in use. With 1004 raster bytes,
        // mask_count 4 and 90 nozzles it is 251 * 90 = 22590.
        int64_t P = 0;
        for (const MW_DATA_REC& d : g->data) {
            // The data and pass records share the status as index, so the position in one array
            // selects the entry in the other.
            const int32_t passes = g->proc[size_t(&d - g->data.data())].pass_count;
            if (passes != 0 && d.mask_count > 0) {
                P = std::max<int64_t>(P, (ini.raster_bytes + d.mask_count - 1) / d.mask_count *
                                             int64_t(NozzleTotal(d)));
            }
        }
        // The first size holds all R lines in memory, the second only N lines plus 136 more bytes
        // per raster, and the third no lines at all.
        sizes[0] = uint32_t(base + R * Lb);
        sizes[1] = uint32_t(base + 136 * R + N * Lb);
        sizes[2] = uint32_t(base);
        // A multiple of 65536 that exceeds P * C by more than 199 bytes: 22590 * 4 = 90360 gives
        // 131072, and 0 gives 65536.
        sizes[3] = uint32_t((P * C + 0x100C7) & ~int64_t(0xFFFF));
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace

int32_t MW_MemSize2(TAG_COLOR_DEF color_def, uint16_t h_res, uint16_t v_res,
                    TAG_PAPER_TYPE_DEF paper_type, uint32_t flags, uint32_t raster_bytes,
                    int32_t raster_count, DRVDEP* ctx, const MW_INIT_REC* init_rec,
                    uint32_t sizes[4]) {
    // The margin is passed as 0, so the sizes include no room for a left offset beyond the minimum
    // padding.
    InitArgs a{color_def, h_res,        v_res,        paper_type, flags,
               0,         raster_bytes, raster_count, ctx,        init_rec};
    return memSize(a, true, sizes);
}

int32_t MW_MemSize(TAG_COLOR_DEF color_def, uint16_t h_res, uint16_t v_res,
                   TAG_PAPER_TYPE_DEF paper_type, uint32_t flags, uint32_t raster_bytes,
                   DRVDEP* ctx, const MW_INIT_REC* init_rec, uint32_t sizes[4]) {
    InitArgs a{color_def, h_res, v_res, paper_type, flags, 0, raster_bytes, 0, ctx, init_rec};
    return memSize(a, false, sizes);
}

int32_t MwEnd(UNI_MW_GLOBAL* g) {
    // Deleting null does nothing, so ending a state that was never made also answers 1.
    delete g;
    return 1;
}

} // namespace hl::mw
