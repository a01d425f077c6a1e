// Resource readers and the print-mode choice of the microweave engine.
#include "common/ResourcePull.h"
#include "foundation/SafeFiles.h"
#include "microweave/MwInternal.h"
#include "microweave/MwLayout.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace hl::mw::detail {

namespace L = hl::mw::layout;

std::optional<Resource> LoadResource(const DRVDEP* ctx, int32_t number) {
    if (ctx == nullptr) {
        return std::nullopt;
    }
    Resource r;
    if (ctx->source != nullptr) {
        if (!ctx->source->get(number, r.bytes)) {
            return std::nullopt;
        }
        return r;
    }
    int32_t folder = number < L::kFirstModeFolderResource ? L::kLowFolder : ctx->res_folder;
    char path[1024 + 32];
    std::snprintf(path, sizeof path, "%.1023s/%d/%d.bin", ctx->res_dir, folder, number);
    // Read whole or not at all: memory that runs out, or a file larger than any resource, answers
    // none and leaves no file open.
    auto bytes = hl::ReadRegularFile(path, hl::pd::kMaxResourceBytes);
    if (!bytes) {
        return std::nullopt;
    }
    r.bytes = std::move(*bytes);
    return r;
}

namespace {

// Values in 1/360 inch converted to rasters of the vertical resolution.
int32_t toRasters(int32_t value, int32_t v_res) {
    return v_res < 360 ? value / (360 / v_res) : value * (v_res / 360);
}

// Row `row` of a table whose first value is its row length (at least `min_length`).
bool tableRow(MwValues v, int32_t row, int32_t min_length, size_t& first) {
    if (!v.has(0, 1) || row < 0) {
        return false;
    }
    int32_t n = v.at(0);
    if (n < min_length) {
        return false;
    }
    first = 1 + size_t(n) * size_t(row);
    return v.has(first, size_t(n));
}

} // namespace

pd::PdCode ReadDriverDependent(UNI_MW_GLOBAL& g, MwValues v) {
    INIT_REC& ini = g.init;
    SETTING_REC& s = g.settings;
    if (!v.has(0, 1)) {
        return pd::kPdMissingResource;
    }
    int32_t n = v.at(0);
    auto entry = [&](int32_t k) -> std::optional<int32_t> {
        if (k >= n || !v.has(1 + size_t(k), 1)) {
            return std::nullopt;
        }
        return v.at(1 + size_t(k));
    };
    const int32_t vr = ini.v_res;
    s.comp_mode = uint8_t(entry(L::kDrvCompMode).value_or(253));
    ini.top_offset = int16_t(toRasters(entry(L::kDrvTopOffset).value_or(0), vr));
    ini.extra_offset = int16_t(toRasters(
        entry(s.partial_page ? L::kDrvExtraOffsetPartial : L::kDrvExtraOffset).value_or(0), vr));
    ini.index_scheme = entry(L::kDrvIndexScheme).value_or(1);
    if (ini.six_phase) {
        if (auto e = entry(L::kDrvTopOffsetSixPhase)) {
            ini.top_offset = int16_t(toRasters(*e, vr));
        }
    }
    ini.header_shift = ini.six_phase ? toRasters(entry(L::kDrvHeaderShift).value_or(0), vr) : 0;
    ini.key_layout = int16_t(entry(L::kDrvKeyLayout).value_or(0));
    ini.head_row = int16_t(entry(L::kDrvHeadRow).value_or(-1));
    if (s.roll_paper != 0) {
        if (auto e = entry(L::kDrvRollPaper)) {
            s.roll_paper = int16_t(*e);
        }
    }
    ini.hdata_base = entry(L::kDrvHdataBase).value_or(0);
    ini.hshift_res = entry(L::kDrvHshiftRes).value_or(ini.h_res);
    ini.hshift_max = s.has_hshift ? entry(L::kDrvHshiftMax).value_or(0) * ini.bits_per_dot : 0;
    ini.bottom_trim = ini.six_phase ? 0 : entry(L::kDrvBottomTrim).value_or(0);
    if (auto e = entry(L::kDrvRasterCutSixPhase); e && *e > 0 && ini.six_phase) {
        ini.raster_count = ini.page_rasters - toRasters(*e, vr);
    }
    if (auto e = entry(L::kDrvRasterCutSixPhaseB); e && *e > 0 && ini.six_phase_b) {
        ini.raster_count = ini.page_rasters - toRasters(*e, vr);
    }
    ini.extra_top = (s.roll_paper != 0 || ini.six_phase_b)
                        ? 0
                        : uint16_t(toRasters(entry(L::kDrvExtraTop).value_or(0), vr));
    s.comp_top = (s.comp_mode >> 7) & 1;
    return pd::kPdOk;
}

pd::PdCode ReadCommands(CMD_SETTING_REC& c, SETTING_REC& s, MwValues v) {
    if (!v.has(0, 1)) {
        return pd::kPdMissingResource;
    }
    int32_t n = v.at(0);
    if (n > L::kCommandEntryMax) {
        return pd::kPdMissingResource;
    }
    auto entry = [&](int32_t k) -> int32_t {
        return (k < n && v.has(1 + size_t(k), 1)) ? v.at(1 + size_t(k)) : 0;
    };
    c.cmd_kind = entry(L::kCmdKind) == L::kCmdKindTwelve ? 1 : 0;
    c.cmd_sw2 = entry(L::kCmdSw2) != 0;
    s.keep_line_state = entry(L::kCmdSw2) == 0;
    c.cmd_sw1 = entry(L::kCmdSw1) != 0;
    c.cmd_sw3 = entry(L::kCmdSw3) != 0;
    c.cmd_sw4 = entry(L::kCmdSw4) != 0;
    c.cmd_sw5 = entry(L::kCmdSw5) != 0;
    c.cmd_sw6 = entry(L::kCmdSw6) != 0;
    c.cmd_val7 = int16_t(entry(L::kCmdVal7));
    c.cmd_sw9 = entry(L::kCmdSw9) != 0;
    c.cmd_val8 = int16_t(entry(L::kCmdVal8));
    c.line_bytes_used = 0;
    c.cmd_sw10 = entry(L::kCmdSw10) != 0;
    c.cmd_val11 = entry(L::kCmdVal11);
    c.cmd_extra = -1;
    return pd::kPdOk;
}

namespace {

bool variantFits(int32_t code, const INIT_REC& ini) {
    switch (code) {
    case 0:
    case 1:
        return code == ini.mode_variant;
    case 4:
    case 5:
        return !ini.six_phase && code - 4 == ini.mode_variant;
    case 8:
    case 9:
        return ini.six_phase && code - 8 == ini.mode_variant;
    case -4:
        return !ini.six_phase;
    case -8:
        return ini.six_phase != 0;
    case -1:
        return true;
    default:
        return false;
    }
}

bool paperFits(int32_t paper, const UNI_MW_GLOBAL& g) {
    return paper == -1 || g.settings.any_paper || paper == g.init.paper_type;
}

bool feedFits(int32_t feed, int32_t roll_paper) {
    return feed == -1 || (feed == 0 && roll_paper == 0) || (feed != 0 && roll_paper != 0);
}

// Nozzle pitch from the divisor; refuses a divisor that gives no pitch.
pd::PdCode setPitch(INIT_REC& ini, int32_t divisor) {
    if (divisor <= 0 || ini.v_res / divisor < 1) {
        return pd::kPdMissingResource;
    }
    ini.nozzle_pitch = ini.v_res / divisor;
    return pd::kPdOk;
}

// The extra values of one key row (layouts 2 to 15), applied before the row is tested.
struct KeyExtras {
    int32_t flag15 = -1;
    int32_t keep_extra_top = 1;
};
KeyExtras applyExtras(UNI_MW_GLOBAL& g, int32_t layout, MwValues v, size_t x, ModeChoice& c) {
    INIT_REC& ini = g.init;
    SETTING_REC& s = g.settings;
    auto X = [&](size_t k) { return int32_t(v.at(x + k)); };
    auto rangeBD = [&](int32_t x1) {
        ini.range_b = int16_t(x1 & 3);
        ini.range_d = uint8_t((x1 >> 2) & 1);
    };
    KeyExtras e;
    switch (layout) {
    case 2:
        ini.range_a = int16_t(X(0));
        break;
    case 3:
        ini.range_c = int16_t(X(0));
        break;
    case 4:
    case 8:
        ini.range_a = int16_t(X(0));
        rangeBD(X(1));
        s.range_flag = X(2) > 0;
        if (layout == 8) {
            e.flag15 = X(3);
        }
        break;
    case 5:
        ini.range_a = int16_t(X(0));
        s.range_flag = X(1) > 0;
        c.band_not_printed = X(2);
        break;
    case 6:
        ini.range_c = int16_t(X(0));
        ini.range_e = X(1);
        break;
    case 7:
        ini.range_c = int16_t(X(0));
        g.cmd.cmd_extra = int16_t(X(1));
        c.firm_mask_id = X(2);
        e.flag15 = X(3);
        break;
    case 9:
        ini.range_c = int16_t(X(0));
        s.range_flag = X(1) > 0;
        c.band_not_printed = X(2);
        g.cmd.cmd_extra = int16_t(X(3));
        c.firm_mask_id = X(4);
        e.flag15 = X(5);
        break;
    case 10:
        ini.range_c = int16_t(X(0));
        e.flag15 = X(1);
        break;
    case 11:
        ini.range_c = int16_t(X(0));
        ini.range_e = X(1);
        e.flag15 = X(2);
        break;
    case 12:
        ini.range_a = int16_t(X(0));
        s.range_flag = X(1) > 0;
        c.band_not_printed = X(2);
        e.flag15 = X(3);
        break;
    case 13:
        ini.range_c = int16_t(X(0));
        rangeBD(X(1));
        g.cmd.cmd_extra = int16_t(X(2));
        c.band_not_printed = X(3);
        e.flag15 = X(4);
        s.range_flag = X(5) > 0;
        break;
    case 14:
        ini.range_c = int16_t(X(0));
        g.cmd.cmd_extra = int16_t(X(1));
        break;
    case 15:
        ini.range_c = int16_t(X(0));
        ini.range_d = X(1) == 4;
        g.cmd.cmd_extra = int16_t(X(2));
        c.band_not_printed = X(3);
        e.flag15 = X(4);
        e.keep_extra_top = X(5);
        break;
    default:
        break;
    }
    return e;
}

} // namespace

pd::PdCode MatchKeyTable(UNI_MW_GLOBAL& g, MwValues v, ModeChoice& choice) {
    INIT_REC& ini = g.init;
    const int32_t layout = ini.key_layout == 1 ? 0 : ini.key_layout;
    const bool tableXX = layout != 0;
    const size_t len = size_t(L::keyRowLength(layout));
    if (!v.has(0, 1)) {
        return pd::kPdMissingResource;
    }
    int32_t rows = v.at(0);
    for (int32_t r = 0; r < rows; ++r) {
        size_t first = 1 + len * size_t(r);
        if (!v.has(first, len)) {
            return pd::kPdMissingResource;
        }
        auto col = [&](int32_t k) { return int32_t(v.at(first + size_t(k))); };
        KeyExtras extras;
        if (tableXX) {
            extras = applyExtras(g, layout, v, first + L::kKeyCommonLength, choice);
        }
        int32_t bits = col(L::kKeyBitsPerDot);
        bool match = paperFits(col(L::kKeyPaper), g) && col(L::kKeyHRes) == ini.h_res &&
                     col(L::kKeyVRes) == ini.v_res && col(L::kKeyMicroweave) == ini.mw_select &&
                     variantFits(col(L::kKeyVariant), ini) &&
                     (bits <= 0 || bits == ini.bits_per_dot) &&
                     feedFits(col(L::kKeyPaperFeed), g.settings.roll_paper) &&
                     (!tableXX || ini.six_phase_b == g.settings.range_flag);
        if (!match) {
            continue;
        }
        choice.first_mode = col(L::kKeyFirstMode);
        choice.second_mode = col(L::kKeySecondMode);
        int32_t divisor = ini.v_res;
        if (choice.first_mode != 0) {
            ini.mw_select = 1;
            divisor = col(L::kKeyDivisor);
        }
        if (const pd::PdCode code = setPitch(ini, divisor); code != pd::kPdOk) {
            return code;
        }
        ini.cmd_code_a = int16_t(col(L::kKeyCommandCode));
        ini.mode_cmds.count = 1;
        ini.mode_cmds.bytes[0] = uint8_t(col(L::kKeyCommandByte));
        g.settings.cmd_code_b = int16_t(col(L::kKeyCommandCodeB));
        if (tableXX) {
            if (ini.flag15 != 0 && extras.flag15 != -1) {
                ini.flag15 = uint16_t(extras.flag15);
            }
            if (extras.keep_extra_top == 0) {
                ini.extra_top = 0;
            }
        }
        return pd::kPdOk;
    }
    return pd::kPdInvalid; // no row matches the job
}

pd::PdCode MatchKeyTable01(UNI_MW_GLOBAL& g, MwValues keys, MwValues lines, MwValues sets,
                           ModeChoice& choice) {
    INIT_REC& ini = g.init;
    if (!keys.has(0, 1)) {
        return pd::kPdMissingResource;
    }
    int32_t rows = keys.at(0);
    for (int32_t r = 0; r < rows; ++r) {
        size_t first = 1 + size_t(L::kKey01RowLength) * size_t(r);
        if (!keys.has(first, L::kKey01RowLength)) {
            return pd::kPdMissingResource;
        }
        auto col = [&](int32_t k) { return int32_t(keys.at(first + size_t(k))); };
        int32_t variant = col(L::kKey01Variant);
        int32_t bits = col(L::kKey01BitsPerDot);
        if (!(paperFits(col(L::kKey01Paper), g) && col(L::kKey01HRes) == ini.h_res &&
              col(L::kKey01VRes) == ini.v_res && col(L::kKey01Microweave) == ini.mw_select &&
              (variant == -1 || variant == ini.mode_variant) &&
              (bits <= 0 || bits == ini.bits_per_dot))) {
            continue;
        }
        size_t line = 0;
        if (!tableRow(lines, col(L::kKey01Line), L::kReqMinRowLength, line)) {
            return pd::kPdMissingResource;
        }
        auto lc = [&](int32_t k) { return int32_t(lines.at(line + size_t(k))); };
        int32_t divisor = ini.v_res;
        if (lc(L::kReqCutSheet) != 0) {
            ini.mw_select = 1;
            divisor = lc(L::kReqDivisor);
        }
        choice.first_mode = g.settings.roll_paper != 0 ? lc(L::kReqRoll)
                            : ini.six_phase            ? lc(L::kReqSixPhase)
                                                       : lc(L::kReqCutSheet);
        if (choice.first_mode < 0) {
            return pd::kPdInvalid; // the line has no mode for this paper
        }
        choice.second_mode = lc(L::kReqSecondMode);
        if (const pd::PdCode code = setPitch(ini, divisor); code != pd::kPdOk) {
            return code;
        }
        size_t set = 0;
        if (!tableRow(sets, lc(L::kReqCommandSetRow), 1, set)) {
            return pd::kPdMissingResource;
        }
        int32_t setLength = sets.at(0);
        int32_t count = sets.at(set);
        ini.mode_cmds.count = int16_t(count);
        if (count >= 0 && count <= 16) {
            if (count > setLength - 1) {
                return pd::kPdMissingResource; // the command bytes would run past the row
            }
            for (int32_t k = 0; k < count; ++k) {
                ini.mode_cmds.bytes[size_t(k)] = uint8_t(sets.at(set + 1 + size_t(k)));
            }
        }
        size_t codeRow = 0;
        if (!tableRow(sets, lc(L::kReqCommandCodeRow), 2, codeRow)) {
            return pd::kPdMissingResource;
        }
        ini.cmd_code_a = int16_t((ini.cmd_code_a & 0xFF00) | (sets.at(codeRow + 1) & 0xFF));
        g.settings.cmd_code_b = int16_t(lc(L::kReqCommandCodeB));
        return pd::kPdOk;
    }
    return pd::kPdInvalid; // no row matches the job
}

pd::PdCode FoldModeIndex(INIT_REC& ini, MwValues v, int32_t& mode) {
    if (ini.required_mode == -1) {
        ini.required_mode = ini.index_scheme == 1 ? 5 : 1;
    }
    if (!v.has(0, 1)) {
        return pd::kPdMissingResource;
    }
    int32_t rows = v.at(0);
    size_t pos = 1;
    for (int32_t r = 0; r < rows; ++r) {
        if (!v.has(pos, L::kFoldIndices)) {
            return pd::kPdMissingResource;
        }
        int32_t family = v.at(pos + L::kFoldFamily);
        int32_t kind = v.at(pos + L::kFoldKind);
        int32_t m = v.at(pos + L::kFoldCount);
        if (m < 0 || !v.has(pos + L::kFoldIndices, size_t(m))) {
            return pd::kPdMissingResource;
        }
        if (family != mode) {
            pos += L::kFoldIndices + size_t(m);
            continue;
        }
        int32_t rm = ini.required_mode;
        int32_t result = 0;
        if (ini.index_scheme == 1) {
            switch (kind) {
            case 3:
                result = rm & 3;
                break;
            case 12:
                result = (rm & 12) >> 2;
                break;
            case -1:
                result = rm;
                break;
            default:
                return pd::kPdMissingResource;
            }
        } else {
            switch (kind) {
            case 3:
                result = rm % 3 == 0 ? 3 : rm % 3;
                break;
            case 12:
                result = rm / 3 + 1;
                break;
            case -1:
                result = rm;
                break;
            default:
                return pd::kPdMissingResource;
            }
        }
        if (result <= 0 || result > m) {
            result = 1;
        }
        if (m == 0) {
            return pd::kPdMissingResource; // no index to take
        }
        mode = v.at(pos + L::kFoldIndices + size_t(result - 1));
        ini.required_mode = int16_t(result);
        return pd::kPdOk;
    }
    return pd::kPdInvalid; // no row of the mode's family
}

void DeriveOverlap(MW_DATA_REC& d, int32_t paper_type) {
    if (d.overlap_set != -1) {
        d.overlap = d.overlap_set;
    } else if (d.nzl_main == 0 || d.nzl_main > d.nzl_pol) {
        d.overlap = 1;
    } else {
        d.overlap = d.nzl_pol / d.nzl_main + 1;
    }
    d.mask_count = d.overlap;
    if (d.mode_index <= 107 && d.overlap == 2 && paper_type == 1) {
        d.mask_count = 1;
    }
    if (d.mask_count_set != -1) {
        d.mask_count = d.mask_count_set;
    }
}

namespace {

// A feed column: below 0 a feed kind, else a feed pattern id (kind from the pattern).
void setFeed(MWTPROC_REC& p, int32_t value) {
    if (value < 0) {
        p.feed_kind = value;
        p.feed_pattern.id = -1;
    } else {
        p.feed_kind = kFeedPattern;
        p.feed_pattern.id = value;
    }
}

int32_t minusOneAsZero(int32_t v) {
    return v == -1 ? 0 : v;
}

} // namespace

pd::PdCode FillSinglePhase(UNI_MW_GLOBAL& g, MwValues modes, const DRVDEP* ctx,
                           ModeChoice& choice) {
    INIT_REC& ini = g.init;
    SETTING_REC& s = g.settings;
    size_t row = 0;
    if (!tableRow(modes, choice.first_mode, L::kModeMinRowLength, row)) {
        return pd::kPdMissingResource;
    }
    const int32_t n = modes.at(0);
    auto col = [&](int32_t k) { return int32_t(modes.at(row + size_t(k))); };
    MW_DATA_REC& d2 = g.data[kStatusMicroweave];
    MWTPROC_REC& p1 = g.proc[kStatusHeader];
    MWTPROC_REC& p2 = g.proc[kStatusMicroweave];
    MWTPROC_REC& p3 = g.proc[kStatusFooter];
    d2.nzl_main = col(L::kModeMain);
    d2.nzl_pol = col(L::kModePol);
    d2.nzl_skip = col(L::kModeSkip);
    d2.nzl_spare = col(L::kModeSpare);
    int32_t feed2 = col(L::kModeMicroweaveFeed);
    p2.feed_kind = feed2 == -1 ? kFeedMicroweave : kFeedPattern;
    p2.feed_pattern.id = feed2;
    p2.mask_pattern.id = col(L::kModeMicroweaveMask);
    p2.pass_count = kPassesToPageEnd;
    p2.end_rule = col(L::kModeMicroweaveEndRule);
    d2.overlap_set = col(L::kModeOverlap);
    d2.nzl_pol2 = minusOneAsZero(col(L::kModePol2));
    d2.mask_count_set = col(L::kModeMaskCount);

    setFeed(p1, col(L::kModeHeaderFeed));
    p1.mask_pattern.id = col(L::kModeHeaderMask);
    p1.end_rule = kEndRuleSearch;
    int32_t passes1 = col(L::kModeHeaderPasses);
    p1.pass_count = passes1 == -1 ? kPassCountToDerive : passes1;

    setFeed(p3, col(L::kModeFooterFeed));
    p3.mask_pattern.id = col(L::kModeFooterMask);
    p3.end_rule = col(L::kModeFooterEndRule);
    p3.pass_count = (choice.first_mode == 307 || choice.first_mode == 308) ? kPassesToPageEnd
                                                                           : kPassCountToDerive;
    if (p3.feed_kind == kFeedEarlier) {
        ini.extra_top = 0;
    }
    if (n > L::kModeMinRowLength) {
        auto opt = [&](int32_t k) { return k < n ? col(k) : -1; };
        if (opt(L::kModeRollOverride) != -1 && s.roll_paper != 0) {
            s.roll_paper = int16_t(opt(L::kModeRollOverride));
        }
        s.skip_blank = minusOneAsZero(opt(L::kModeSkipBlank));
        ini.appended_a = minusOneAsZero(opt(L::kModeAppendedA));
        ini.appended_b = minusOneAsZero(opt(L::kModeAppendedB));
    }
    d2.mode_index = choice.first_mode;
    DeriveOverlap(d2, ini.paper_type);

    int32_t& second = choice.second_mode;
    if (!s.partial_page) {
        ini.extra_top = 0;
    }
    if (second == -1002 || second == -1001) {
        ini.raster_count = ini.page_rasters;
        s.partial_page = 0;
        if (second == -1002 && ini.extra_top == 0) {
            p3.feed_kind = kFeedMicroweave;
        }
        second = -1;
    } else if (second >= -1000 && second <= -2) {
        // No extended set can be read for these values; the footer follows the microweave.
        p3.feed_kind = kFeedMicroweave;
    }
    MW_DATA_REC& d4 = g.data[kStatusExtended];
    MWTPROC_REC& p4 = g.proc[kStatusExtended];
    if (s.partial_page && second >= 0) {
        auto ext = LoadResource(ctx, L::kExtendedSets);
        if (!ext) {
            return pd::kPdMissingResource;
        }
        MwValues e = ext->values();
        size_t er = 0;
        if (!tableRow(e, second, L::kExtRowLength, er)) {
            return pd::kPdMissingResource;
        }
        auto ec = [&](int32_t k) { return int32_t(e.at(er + size_t(k))); };
        d4.nzl_main = ec(L::kExtMain);
        d4.nzl_pol = ec(L::kExtPol);
        d4.nzl_skip = ec(L::kExtSkip);
        d4.nzl_spare = ec(L::kExtSpare);
        p4.feed_pattern.id = ec(L::kExtFeedPattern);
        p4.mask_pattern.id = ec(L::kExtMaskPattern);
        p4.end_rule = ec(L::kExtEndRule);
        d4.mask_count_set = ec(L::kExtMaskCount);
        d4.overlap_set = -1;
        d4.mode_index = second;
        p4.pass_count = kPassesToPageEnd;
        DeriveOverlap(d4, ini.paper_type);
    } else {
        d4 = MW_DATA_REC{};
        p4.feed_pattern = MWTPATTERN_REC{};
        p4.mask_pattern = MWTPATTERN_REC{};
        p4.end_rule = 0;
        p4.pass_count = 0;
        d4.mode_index = second;
        d4.overlap_set = 1;
        DeriveOverlap(d4, ini.paper_type);
        d4.overlap_set = -1;
        s.partial_page = 0;
    }
    d2.nzl_interval = ini.nozzle_pitch;
    d4.nzl_interval = ini.nozzle_pitch;
    g.data[kStatusFooter] = d2;
    g.data[kStatusHeader] = d2;
    return pd::kPdOk;
}

pd::PdCode FillSixPhase(UNI_MW_GLOBAL& g, MwValues v, const ModeChoice& choice) {
    INIT_REC& ini = g.init;
    size_t pos = 0;
    while (true) {
        if (!v.has(pos, 3)) {
            return pd::kPdMissingResource;
        }
        int32_t id = v.at(pos);
        if (id < 0) {
            return pd::kPdInvalid; // the end of the table: no row of the mode
        }
        int32_t rows = v.at(pos + 1);
        int32_t len = v.at(pos + 2);
        if (rows < 0 || len < 0 || !v.has(pos + 3, size_t(rows) * size_t(len))) {
            return pd::kPdMissingResource;
        }
        if (id != choice.first_mode) {
            pos += 3 + size_t(rows) * size_t(len);
            continue;
        }
        if (rows < kStatusCount || len < L::kSixAppendedB + 1) {
            return pd::kPdMissingResource;
        }
        for (int32_t s = 0; s < kStatusCount; ++s) {
            size_t row = pos + 3 + size_t(s) * size_t(len);
            auto col = [&](int32_t k) { return int32_t(v.at(row + size_t(k))); };
            MW_DATA_REC& d = g.data[size_t(s)];
            MWTPROC_REC& p = g.proc[size_t(s)];
            d.nzl_main = col(L::kSixMain);
            d.nzl_pol = col(L::kSixPol);
            d.nzl_skip = col(L::kSixSkip);
            d.nzl_spare = col(L::kSixSpare);
            d.nzl_pol2 = col(L::kSixPol2);
            d.overlap_set = col(L::kSixOverlap);
            setFeed(p, col(L::kSixFeed));
            p.mask_pattern.id = col(L::kSixMask);
            d.mask_count_set = col(L::kSixMaskCount);
            int32_t passes = col(L::kSixPasses);
            p.pass_count = passes == L::kSixPassesToDerive    ? kPassCountToDerive
                           : passes == L::kSixPassesToPageEnd ? kPassesToPageEnd
                                                              : passes;
            p.end_rule = col(L::kSixEndRule);
            ini.appended_a = minusOneAsZero(col(L::kSixAppendedA));
            ini.appended_b = minusOneAsZero(col(L::kSixAppendedB));
            d.mode_index = choice.first_mode;
            DeriveOverlap(d, ini.paper_type);
            d.nzl_interval = ini.nozzle_pitch;
        }
        return pd::kPdOk;
    }
}

pd::PdCode ChooseMode(UNI_MW_GLOBAL& g, const DRVDEP* ctx, ModeChoice& choice) {
    INIT_REC& ini = g.init;
    SETTING_REC& s = g.settings;
    ini.range_a = 0;
    ini.range_b = 0;
    ini.range_c = kNoRangeStart;
    ini.range_d = 0;
    s.range_flag = 0;
    ini.range_e = -ini.header_shift;
    choice = ModeChoice{};
    g.cmd.cmd_extra = -1;

    auto colours = ini.color_def == 0 ? 0 : (ini.color_def == 1 || ini.color_def == 2) ? 1 : 2;
    if (ini.key_layout == 1) {
        int32_t keysId = colours == 0 ? L::kKeys01Mono : L::kKeys01Colours;
        auto keys = LoadResource(ctx, keysId);
        auto lines = LoadResource(ctx, L::kRequiredModeLines);
        auto sets = LoadResource(ctx, L::kCommandSets);
        if (!keys || !lines || !sets) {
            return pd::kPdMissingResource;
        }
        if (const pd::PdCode code =
                MatchKeyTable01(g, keys->values(), lines->values(), sets->values(), choice);
            code != pd::kPdOk) {
            return code;
        }
        g.band.active = 0;
    } else {
        constexpr int32_t kTables[3] = {L::kKeys1Colour, L::kKeysFewColours, L::kKeysManyColours};
        auto keys = LoadResource(ctx, kTables[colours]);
        if (!keys) {
            return pd::kPdMissingResource;
        }
        if (const pd::PdCode code = MatchKeyTable(g, keys->values(), choice); code != pd::kPdOk) {
            return code;
        }
        if (ini.key_layout == 0) {
            g.band.active = 0;
            choice.band_not_printed = -1;
        }
    }
    if (ini.six_phase && ini.extra_top != 0) {
        ini.raster_count = g.saved_raster_count - ini.extra_top;
        ini.extra_top = 0;
    }
    if (choice.first_mode < 2000) {
        if (choice.first_mode >= 1000) {
            auto fold = LoadResource(ctx, L::kFoldFirst);
            if (!fold) {
                return pd::kPdMissingResource;
            }
            if (const pd::PdCode code = FoldModeIndex(ini, fold->values(), choice.first_mode);
                code != pd::kPdOk) {
                return code;
            }
        }
        if (choice.second_mode >= 1000) {
            auto fold = LoadResource(ctx, L::kFoldSecond);
            if (!fold) {
                return pd::kPdMissingResource;
            }
            if (const pd::PdCode code = FoldModeIndex(ini, fold->values(), choice.second_mode);
                code != pd::kPdOk) {
                return code;
            }
        }
    }
    if ((choice.first_mode == 8 || choice.first_mode == 76) && s.roll_paper != 0) {
        choice.first_mode = 100;
    }
    s.skip_blank = 0;
    ini.appended_a = 0;
    ini.appended_b = 0;
    if (ini.six_phase || ini.six_phase_b) {
        auto table = LoadResource(ctx, L::kSixPhaseTable);
        if (!table) {
            return pd::kPdMissingResource;
        }
        if (const pd::PdCode code = FillSixPhase(g, table->values(), choice); code != pd::kPdOk) {
            return code;
        }
    } else {
        auto table = LoadResource(ctx, L::kModeTable);
        if (!table) {
            return pd::kPdMissingResource;
        }
        if (const pd::PdCode code = FillSinglePhase(g, table->values(), ctx, choice);
            code != pd::kPdOk) {
            return code;
        }
    }
    if (choice.first_mode == 0 || g.proc[kStatusHeader].feed_kind == kFeedNone) {
        ini.head_row = -1;
        ini.top_offset = 0;
        ini.extra_offset = 0;
    }
    return pd::kPdOk;
}

pd::PdCode LoadPattern(MwValues v, int32_t id, MWTPATTERN_REC& out) {
    out.values.clear();
    out.count = 0;
    out.id = id;
    if (id == -1) {
        return pd::kPdOk;
    }
    if (!v.has(0, 1)) {
        return pd::kPdMissingResource;
    }
    int32_t blocks = v.at(0);
    size_t pos = 1;
    for (int32_t b = 0; b < blocks; ++b) {
        if (!v.has(pos, 2)) {
            return pd::kPdMissingResource;
        }
        int32_t bid = v.at(pos);
        int32_t count = v.at(pos + 1);
        if (count < 0 || !v.has(pos + 2, size_t(count))) {
            return pd::kPdMissingResource;
        }
        if (bid == id) {
            if (count == 0) {
                return pd::kPdMissingResource;
            }
            out.count = count;
            out.values.resize(size_t(count));
            for (int32_t i = 0; i < count; ++i) {
                out.values[size_t(i)] = uint16_t(v.at(pos + 2 + size_t(i)));
            }
            return pd::kPdOk;
        }
        pos += 2 + size_t(count);
    }
    return pd::kPdMissingResource;
}

pd::PdCode LoadFirmMask(MwValues v, int32_t id, MWTFIRMMASK_REC& out) {
    MWTPATTERN_REC p;
    if (const pd::PdCode code = LoadPattern(v, id, p); code != pd::kPdOk) {
        return code;
    }
    out.id = int16_t(id);
    out.length = uint16_t(p.count);
    out.bytes.assign(p.values.size(), 0);
    std::transform(p.values.begin(), p.values.end(), out.bytes.begin(),
                   [](uint16_t x) { return uint8_t(x & 0xFF); });
    return pd::kPdOk;
}

pd::PdCode ReadHeadOffsets(INIT_REC& ini, MwValues v) {
    size_t row = 0;
    if (!tableRow(v, ini.head_row, L::kHeadRowLength, row)) {
        return pd::kPdMissingResource;
    }
    int32_t r = v.at(row + L::kHeadResolution);
    if (r <= 0) {
        return pd::kPdMissingResource;
    }
    for (int k = 0; k < kMaxColors; ++k) {
        int32_t e = v.at(row + L::kHeadOffsetColumns + size_t(k));
        ini.color_offset[size_t(k)] = int32_t(int64_t(e) * ini.v_res / r);
    }
    if ((ini.head_row == 5 && ini.range_b == 1) || (ini.head_row == 9 && ini.range_b == 2)) {
        ini.color_offset[0] = ini.color_offset[7];
    }
    RebuildColorOrder(ini);
    return pd::kPdOk;
}

pd::PdCode ApplySlant(INIT_REC& ini, MwValues v) {
    size_t row = 0;
    if (!tableRow(v, ini.head_row, L::kSlantRowLength, row)) {
        return pd::kPdMissingResource;
    }
    int64_t d = v.at(row + L::kSlantDivisor);
    if (d != 0) {
        std::array<int64_t, kMaxColors> f{};
        for (int k = 0; k < kMaxColors; ++k) {
            f[size_t(k)] = v.at(row + L::kSlantFactorColumns + size_t(k));
        }
        if (ini.head_row == 5 && ini.range_b == 1) {
            f[0] = f[7];
        }
        for (int k = 0; k < kMaxColors; ++k) {
            int64_t t = int64_t(ini.slant) * f[size_t(k)] * -10 / d;
            int64_t dv =
                t > 0 ? (ini.v_res * t / 25400 + 5) / 10 : (ini.v_res * t / 25400 - 5) / 10;
            ini.color_offset[size_t(k)] += int32_t(dv);
        }
        int32_t least = 0x7FFF;
        for (int32_t k = 0; k < ini.color_count; ++k) {
            least = std::min(least, ini.color_offset[size_t(k)]);
        }
        for (int32_t k = 0; k < ini.color_count; ++k) {
            ini.color_offset[size_t(k)] -= least;
        }
    }
    RebuildColorOrder(ini);
    return pd::kPdOk;
}

} // namespace hl::mw::detail
