#include "microweave/MwCommand.h"

#include "microweave/MwHost.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace hl::mw {

namespace {

enum class Form { Any, Plain, Extended };

struct CommandTemplate {
    Form form;
    std::array<uint8_t, 7> lead; // the fixed bytes
    uint8_t leadLength;
    // Parameter bytes appended from the record: (position, width) pairs.
    std::array<std::pair<uint8_t, uint8_t>, 5> params;
};

constexpr std::pair<uint8_t, uint8_t> B(uint8_t at) {
    return {at, 1};
}
constexpr std::pair<uint8_t, uint8_t> W(uint8_t at) {
    return {at, 2};
}
constexpr std::pair<uint8_t, uint8_t> D(uint8_t at) {
    return {at, 4};
}
constexpr std::pair<uint8_t, uint8_t> none{0, 0};

// Tags 2, 3 and 23 are built apart.
constexpr std::array<CommandTemplate, kCmdTagCount> kTemplates{{
    {Form::Plain, {0x1B, 0x72}, 2, {B(0)}},
    {Form::Plain, {0x1B, 0x28, 0x72, 0x02, 0x00}, 5, {W(0)}},
    {Form::Any, {}, 0, {}},
    {Form::Any, {}, 0, {}},
    {Form::Plain, {0x1B, 0x2E}, 2, {B(0), B(1), B(2), B(3), W(4)}},
    {Form::Any, {0x1B, 0x28, 0x69, 0x01, 0x00}, 5, {B(0)}},
    {Form::Any, {0x1B, 0x28, 0x56, 0x02, 0x00}, 5, {W(0)}},
    {Form::Any, {0x1B, 0x28, 0x76, 0x02, 0x00}, 5, {W(0)}},
    {Form::Any, {0x1B, 0x24}, 2, {W(0)}},
    {Form::Any, {0x1B, 0x5C}, 2, {W(0)}},
    {Form::Any, {0x1B, 0x28, 0x5C, 0x04, 0x00, 0xA0, 0x05}, 7, {W(0)}},
    {Form::Any, {0x0C}, 1, {}},
    {Form::Any, {0x0D}, 1, {}},
    {Form::Any, {0x1B, 0x06}, 2, {}},
    {Form::Any, {0x1B, 0x28, 0x64, 0x04, 0x00, 0xA0, 0x05}, 7, {W(0)}},
    {Form::Any, {0x1B, 0x28, 0x65, 0x02, 0x00}, 5, {B(0), B(1)}},
    {Form::Extended, {0x1B, 0x28, 0x44, 0x04, 0x00}, 5, {W(0), B(2), B(3)}},
    {Form::Extended, {0x1B, 0x69}, 2, {B(0), B(1), B(2), W(4), W(6)}},
    {Form::Any, {0x1B, 0x28, 0x56, 0x04, 0x00}, 5, {D(0)}},
    {Form::Any, {0x1B, 0x28, 0x76, 0x04, 0x00}, 5, {D(0)}},
    {Form::Any, {0x1B, 0x28, 0x24, 0x04, 0x00}, 5, {D(0)}},
    {Form::Any, {0x1B, 0x28, 0x4B, 0x03, 0x00, 0x00}, 6, {B(0), B(1)}},
    {Form::Any, {0x1B, 0x55}, 2, {B(0)}},
    {Form::Any, {0x1B, 0x28, 0x69}, 3, {}},
    {Form::Any, {0x1B, 0x28, 0x6D, 0x01, 0x00}, 5, {B(0)}},
    {Form::Any, {0x1B, 0x28, 0x66}, 3, {W(0), none}},
}};
constexpr size_t kMaxListBytes = 16;

// One send: the builder's failure is kPdMwCommand.
pd::PdCode send(UNI_MW_GLOBAL* g, TAG_RCMD_COMMAND tag, TAG_RCMD_REC& rec, int16_t hint = 0) {
    return UniversalRCMD(g, tag, hint, &rec) == 0 ? pd::kPdMwCommand : pd::kPdOk;
}

// Sends `total` in pieces of at most `piece`, the full pieces first; `fill` puts one piece in.
pd::PdCode sendPieces(UNI_MW_GLOBAL* g, TAG_RCMD_COMMAND tag, int64_t total, int64_t piece,
                      void (*fill)(TAG_RCMD_REC&, int64_t)) {
    while (total > 0) {
        const int64_t part = std::min(total, piece);
        TAG_RCMD_REC rec;
        fill(rec, part);
        if (const pd::PdCode code = send(g, tag, rec); code != pd::kPdOk) {
            return code;
        }
        total -= part;
    }
    return pd::kPdOk;
}

// Colour codes of the extended raster header.
using CodeTable = std::span<const uint8_t>;
constexpr uint8_t kT0[] = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x24};
constexpr uint8_t kT1[] = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x10};
constexpr uint8_t kT2[] = {0x00, 0x02, 0x01, 0x04, 0x40, 0x42, 0x41, 0x44};
constexpr uint8_t kT3[] = {0x40, 0x02, 0x01, 0x04, 0x07, 0x08, 0x09};
constexpr uint8_t kT4[] = {0x00, 0x02, 0x01, 0x04, 0x07, 0x08, 0x09};
constexpr uint8_t kT5[] = {0x00, 0x02, 0x01, 0x04, 0x07, 0x08};
constexpr uint8_t kT6[] = {0x00, 0x02, 0x01, 0x04, 0x07, 0x08, 0x09, 0x40};
constexpr uint8_t kT7[] = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x10, 0x30};

std::optional<uint8_t> codeOf(CodeTable t, int32_t color) {
    if (color < 0 || size_t(color) >= t.size()) {
        return std::nullopt;
    }
    return t[size_t(color)];
}

// Layouts 3 and 5 for fewer than eight colours: the single-colour rule of `range_b` 3, else
// the table the `range_b` value selects. `rows` may become the caller's count.
std::optional<uint8_t> rangeCode(const UNI_MW_GLOBAL& g, int32_t color, CodeTable other,
                                 CodeTable forRangeB, int16_t rangeBValue, int32_t callerRows,
                                 int32_t& rows) {
    const INIT_REC& ini = g.init;
    if (ini.range_b == 3) {
        if (ini.range_d) {
            rows = callerRows;
        }
        if (color == 0) {
            return kT3[0];
        }
        if (color == 4 && ini.color_count == 1) {
            return kT4[0];
        }
        return std::nullopt;
    }
    return codeOf(ini.range_b == rangeBValue ? forRangeB : other, color);
}

} // namespace

uint8_t UniversalRCMD(UNI_MW_GLOBAL* g, TAG_RCMD_COMMAND tag, int16_t hint, TAG_RCMD_REC* rec) {
    if (g == nullptr || rec == nullptr || tag < 0 || tag >= kCmdTagCount || tag == kCmdNone) {
        return 0;
    }
    const CommandTemplate& t = kTemplates[size_t(tag)];
    const bool extended = g->cmd.cmd_sw3 != 0;
    if ((t.form == Form::Plain && extended) || (t.form == Form::Extended && !extended)) {
        return 0;
    }
    if (tag == kCmdRaw) {
        return uint8_t(MW_UniRCMD(g->res_ctx, tag, rec->raw, rec->raw_count, hint, rec));
    }
    std::array<uint8_t, 32> bytes{};
    size_t n = 0;
    for (size_t i = 0; i < t.leadLength; ++i) {
        bytes[n++] = t.lead[i];
    }
    if (tag == kCmdPrintModeList) {
        const int16_t count = int16_t(rec->p[0] | (rec->p[1] << 8));
        if (count < 0 || size_t(count) > kMaxListBytes) {
            return 0;
        }
        bytes[n++] = rec->p[0];
        bytes[n++] = rec->p[1];
        for (int16_t i = 0; i < count; ++i) {
            bytes[n++] = rec->p[2 + size_t(i)];
        }
    } else {
        for (auto [at, width] : t.params) {
            for (uint8_t i = 0; i < width; ++i) {
                bytes[n++] = rec->p[size_t(at) + i];
            }
        }
        if (tag == kCmdFirmMask) {
            bytes[n++] = 0x01;
        }
    }
    return uint8_t(MW_UniRCMD(g->res_ctx, tag, bytes.data(), uint32_t(n), hint, rec));
}

pd::PdCode SendColorCommand(UNI_MW_GLOBAL* g, int32_t color) {
    // ESC ( r parameter bytes, in the order sent.
    static constexpr uint8_t kTableA[][2] = {{0x00, 0x00}, {0x00, 0x02}, {0x00, 0x01},
                                             {0x00, 0x04}, {0x01, 0x02}, {0x01, 0x01}};
    static constexpr uint8_t kTableB[] = {0, 2, 1, 4};
    TAG_RCMD_REC rec;
    if (g->cmd.cmd_kind == 1) {
        if (color < 0 || color >= int32_t(std::size(kTableA))) {
            return pd::kPdMwCommand;
        }
        rec.b(0, kTableA[size_t(color)][0]);
        rec.b(1, kTableA[size_t(color)][1]);
        return send(g, kCmdColorWord, rec);
    }
    const int32_t index = color + (g->init.color_def == 2 ? 1 : 0);
    if (index < 0 || index >= int32_t(std::size(kTableB))) {
        return pd::kPdMwCommand;
    }
    rec.b(0, kTableB[size_t(index)]);
    return send(g, kCmdColor, rec);
}

pd::PdCode SendHPosCommand(UNI_MW_GLOBAL* g, uint32_t x, uint8_t force) {
    return g->cmd.cmd_sw4 ? SendHPos2Command(g, x, force) : SendHPos1Command(g, x);
}

namespace {

// The head's part of the left margin in dots of h_res: it is kept in the head's unit (h_res with
// cmd_sw6, else the smaller of h_res and 720).
int64_t headMarginDots(const UNI_MW_GLOBAL& g) {
    const int64_t margin = g.init.left_margin;
    return g.cmd.cmd_sw6 == 0 && g.init.h_res > 720 ? margin * g.init.h_res / 720 : margin;
}

} // namespace

pd::PdCode SendHPos1Command(UNI_MW_GLOBAL* g, uint32_t x) {
    const INIT_REC& ini = g->init;
    if (x == 0 && ini.left_margin == 0) {
        return pd::kPdOk;
    }
    // ESC ( \ counts 1/1440 inch; ESC \ counts the unit command's dots of h_res.
    const bool fine = ini.h_res == 1440;
    const int64_t n = int64_t(x) + (fine ? 2 * int64_t(ini.left_margin) : headMarginDots(*g));
    return sendPieces(g, fine ? kCmdHRel1440 : kCmdHRel, n, kMaxMove16,
                      [](TAG_RCMD_REC& r, int64_t v) { r.w(0, uint16_t(v)); });
}

pd::PdCode SendHPos2Command(UNI_MW_GLOBAL* g, uint32_t x, uint8_t force) {
    const INIT_REC& ini = g->init;
    if (x == 0 && ini.left_margin == 0 && force == 0) {
        return pd::kPdOk;
    }
    // x is in dots of h_res (half dots with flag15). (Scaling the margin by 1440 / v_res held
    // only at a vertical resolution of 720.)
    const int64_t margin = headMarginDots(*g);
    const int64_t p = int64_t(x) + (ini.flag15 ? 2 : 1) * margin;
    if (p > kMaxMove32) {
        return pd::kPdInvalid; // no command, no word of its own
    }
    TAG_RCMD_REC rec;
    rec.d(0, uint32_t(p));
    return send(g, kCmdHAbs32, rec);
}

pd::PdCode SendDotControlCommand(UNI_MW_GLOBAL* g, uint16_t value) {
    const INIT_REC& ini = g->init;
    TAG_RCMD_REC rec;
    const int32_t v = ini.h_res == 1440 || ini.v_res == 0 ? value : value * (1440 / ini.v_res);
    rec.b(0, uint8_t(v));
    rec.b(1, uint8_t(ini.cmd_code_a));
    return send(g, kCmdDotControl, rec);
}

pd::PdCode SendDirectionCommand(UNI_MW_GLOBAL* g, uint8_t forward) {
    if (g->cmd.cmd_sw10 == 0 || g->settings.has_hshift == 0) {
        return pd::kPdOk;
    }
    TAG_RCMD_REC rec;
    rec.b(0, forward ? 0x31 : 0x33);
    return send(g, kCmdDirection, rec);
}

pd::PdCode SendVPosCommand(UNI_MW_GLOBAL* g, int32_t feed) {
    return g->cmd.cmd_sw5 ? SendVPos2Command(g, feed) : SendVPos1Command(g, feed);
}

pd::PdCode SendVPos1Command(UNI_MW_GLOBAL* g, int32_t feed) {
    if (feed == 0) {
        return pd::kPdOk;
    }
    if (feed < 0) {
        return pd::kPdInvalid; // a feed only moves the paper forward
    }
    if (const pd::PdCode code = sendPieces(g, kCmdVRel16, feed, kMaxMove16,
                                           [](TAG_RCMD_REC& r, int64_t v) { r.w(0, uint16_t(v)); });
        code != pd::kPdOk) {
        return code;
    }
    g->status.status_word3 += feed;
    return pd::kPdOk;
}

pd::PdCode SendVPos2Command(UNI_MW_GLOBAL* g, int32_t feed) {
    if (feed == 0) {
        return pd::kPdOk;
    }
    if (feed < 0) {
        return pd::kPdInvalid;
    }
    if (const pd::PdCode code = sendPieces(g, kCmdVRel32, feed, kMaxMove32,
                                           [](TAG_RCMD_REC& r, int64_t v) { r.d(0, uint32_t(v)); });
        code != pd::kPdOk) {
        return code;
    }
    g->status.status_word3 += feed;
    return pd::kPdOk;
}

pd::PdCode CalcRasterCmmanParam(const UNI_MW_GLOBAL& g, int32_t& density, int32_t& rows) {
    const INIT_REC& ini = g.init;
    const int32_t base = g.cmd.cmd_sw3 ? 14400 : 3600;
    if (ini.nozzle_pitch <= 0 || ini.v_res / ini.nozzle_pitch == 0) {
        return pd::kPdInvalid;
    }
    density = base / (ini.v_res / ini.nozzle_pitch);
    const MW_DATA_REC& d = g.data[size_t(std::clamp(g.status.cur_status, 0, kStatusCount - 1))];
    rows = uint16_t(d.nzl_main + d.nzl_pol + d.nzl_skip + d.nzl_spare + d.nzl_pol2);
    return pd::kPdOk;
}

pd::PdCode SendRasterCommandHead(UNI_MW_GLOBAL* g, int32_t bytes, int32_t density, int32_t rows,
                                 int32_t color, uint8_t compress) {
    return g->cmd.cmd_sw3 ? SendRasterCommand2Head(g, bytes, color, compress, rows)
                          : SendRasterCommand1Head(g, bytes, density, rows, compress);
}

namespace {

int32_t currentMaskCount(const UNI_MW_GLOBAL& g) {
    return g.data[size_t(std::clamp(g.status.cur_status, 0, kStatusCount - 1))].mask_count;
}

} // namespace

pd::PdCode SendRasterCommand1Head(UNI_MW_GLOBAL* g, int32_t bytes, int32_t density, int32_t rows,
                                  uint8_t compress) {
    if (rows > 255 || rows < 0) {
        return pd::kPdInvalid;
    }
    const int32_t M = currentMaskCount(*g);
    if (M <= 0 || g->init.h_res == 0) {
        return pd::kPdMwCommand;
    }
    const int64_t dots = 8 * int64_t(bytes) / M;
    if (dots > 65535 || dots < 0) {
        return pd::kPdMwCommand;
    }
    TAG_RCMD_REC rec;
    rec.b(0, compress);
    rec.b(1, uint8_t(density));
    rec.b(2, uint8_t(M * 3600 / g->init.h_res));
    rec.b(3, uint8_t(rows));
    rec.w(4, uint16_t(dots));
    return send(g, kCmdRasterPlain, rec, 1);
}

pd::PdCode SendRasterCommand2Head(UNI_MW_GLOBAL* g, int32_t bytes, int32_t color, uint8_t compress,
                                  int32_t rows) {
    const INIT_REC& ini = g->init;
    const int32_t M = currentMaskCount(*g);
    if (M <= 0) {
        return pd::kPdMwCommand;
    }
    const int32_t perRow = bytes / M;
    int32_t density = 0;
    int32_t total = 0;
    if (perRow > 65535 || CalcRasterCmmanParam(*g, density, total) != pd::kPdOk) {
        return pd::kPdMwCommand;
    }
    std::optional<uint8_t> code;
    switch (g->cmd.cmd_val11) {
    case 0:
        code = codeOf(kT0, color);
        break;
    case 1:
        code = codeOf(kT1, color);
        break;
    case 2:
        code = codeOf(kT2, color);
        total = rows;
        break;
    case 3:
        code = rangeCode(*g, color, kT3, kT4, 1, rows, total);
        break;
    case 4:
        code = codeOf(kT5, color);
        break;
    case 5:
        code = ini.color_count == 8 ? codeOf(kT6, color)
                                    : rangeCode(*g, color, kT4, kT3, 2, rows, total);
        break;
    case 6:
        code = codeOf(kT7, color);
        if (ini.color_count == 1 && color == 4) {
            code = 0x10;
            if (ini.range_d) {
                total = rows;
            }
        }
        break;
    default:
        break;
    }
    if (!code || total == 0 || perRow == 0) {
        return pd::kPdMwCommand;
    }
    TAG_RCMD_REC rec;
    rec.b(0, *code);
    rec.b(1, compress);
    rec.b(2, uint8_t(ini.bits_per_dot));
    rec.w(4, uint16_t(perRow));
    rec.w(6, uint16_t(total));
    return send(g, kCmdRasterExt, rec, 1);
}

pd::PdCode SendRasterCommandData(UNI_MW_GLOBAL* g, const HEAD_REC* head, int32_t count,
                                 const uint8_t* bytes, int32_t row) {
    (void)head;
    int32_t density = 0;
    int32_t total = 0;
    if (count >= 65536 || count < 0 || CalcRasterCmmanParam(*g, density, total) != pd::kPdOk) {
        return pd::kPdMwCommand;
    }
    TAG_RCMD_REC rec;
    rec.raw = bytes;
    rec.raw_count = uint16_t(count);
    return send(g, kCmdRaw, rec, int16_t(row < total - 1 ? 1 : 0));
}

pd::PdCode SendCRCommand(UNI_MW_GLOBAL* g) {
    if (g->cmd.cmd_sw1 == 0) {
        return pd::kPdOk;
    }
    TAG_RCMD_REC rec;
    return send(g, kCmdCarriageReturn, rec);
}

pd::PdCode SendACKCommand(UNI_MW_GLOBAL* g) {
    if (g->init.mw_select != 1) {
        return pd::kPdOk;
    }
    TAG_RCMD_REC rec;
    return send(g, kCmdAck, rec);
}

pd::PdCode SendRaster2HeadCommand(UNI_MW_GLOBAL* g) {
    int32_t density = 0;
    int32_t rows = 0;
    if (CalcRasterCmmanParam(*g, density, rows) != pd::kPdOk || g->init.h_res == 0) {
        return pd::kPdMwCommand;
    }
    if (g->cmd.cmd_val11 == 2 || g->init.range_d) {
        density *= 2;
    }
    TAG_RCMD_REC rec;
    rec.w(0, 14400);
    rec.b(2, uint8_t(density));
    rec.b(3, uint8_t(g->data[kStatusMicroweave].mask_count * 14400 / g->init.h_res));
    return send(g, kCmdRasterRes, rec);
}

pd::PdCode SendUnitNumber(UNI_MW_GLOBAL* g) {
    TAG_RCMD_REC rec;
    const uint16_t extra = uint16_t(g->cmd.cmd_extra);
    rec.b(0, g->init.flag15 ? uint8_t(extra >> 8) : uint8_t(extra));
    return send(g, kCmdUnitNumber, rec);
}

pd::PdCode SendFirmMask(UNI_MW_GLOBAL* g) {
    const MWTFIRMMASK_REC& m = g->cmd.firm_mask;
    if (m.bytes.size() < m.length) {
        return pd::kPdMwCommand;
    }
    TAG_RCMD_REC head;
    head.w(0, uint16_t(m.length + 1));
    if (const pd::PdCode code = send(g, kCmdFirmMask, head); code != pd::kPdOk) {
        return code;
    }
    TAG_RCMD_REC body;
    body.raw = m.bytes.data();
    body.raw_count = m.length;
    return send(g, kCmdRaw, body);
}

pd::PdCode SendMWPrintModeCommand(UNI_MW_GLOBAL* g) {
    TAG_RCMD_REC rec;
    rec.b(0, g->init.mode_cmds.bytes[0]);
    return send(g, kCmdPrintMode, rec);
}

pd::PdCode SendMWPrintModeCommand2(UNI_MW_GLOBAL* g) {
    const TAG_SelectMWMode2& m = g->init.mode_cmds;
    if (m.count < 0 || size_t(m.count) > kMaxListBytes) {
        return pd::kPdMwCommand;
    }
    TAG_RCMD_REC rec;
    rec.w(0, uint16_t(m.count));
    for (int16_t i = 0; i < m.count; ++i) {
        rec.b(2 + size_t(i), m.bytes[size_t(i)]);
    }
    return send(g, kCmdPrintModeList, rec);
}

pd::PdCode SendExtMonoModeCommand(UNI_MW_GLOBAL* g, uint8_t mono, uint8_t value) {
    TAG_RCMD_REC rec;
    rec.b(0, mono);
    rec.b(1, value);
    return send(g, kCmdExtMono, rec);
}

pd::PdCode SendPageEndCommand(UNI_MW_GLOBAL* g) {
    TAG_RCMD_REC rec;
    return send(g, kCmdFormFeed, rec);
}

} // namespace hl::mw
