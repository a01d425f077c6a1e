// The band microweave generator: selection, initialisation, commands, band buffers and the
// dispatch of lines. The pass writers are in BwPasses.cpp, the codings in BwCoding.cpp.
#include "bandweave/BandWeave.h"

#include "bandweave/BwInternal.h"
#include "foundation/ByteOrder.h"
#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace hl::bw {

namespace {

// The table of dot modes.
struct DotMode {
    // Codes 0 to 3, or the whole mode number for modes 201 to 239. Later code tests it both ways,
    // such as 1 or 2 and the range above 200.
    int32_t dotCode;
    bool twoBit, compress, hdouble, vdouble;
    int32_t outMode;
};

std::optional<DotMode> dotModeOf(int32_t mode) {
    if (mode >= 0 && mode <= 3) {
        return DotMode{mode, false, false, false, false, 0};
    }
    if (mode >= 10 && mode <= 13) {
        return DotMode{mode - 10, false, true, false, false, 0};
    }
    // The tens digit picks the coding and the full mode stays as dot code. Mode 213 gives group 1,
    // compressed one-bit data; 221 gives group 2, plain two-bit data; 232 gives group 3, both.
    // Modes 210, 220 and 230 are refused.
    if (mode >= 201 && mode <= 239 && mode % 10 != 0) {
        const int32_t group = (mode - 200) / 10; // 0 plain, 1 coded, 2 two-bit, 3 both
        return DotMode{mode, group >= 2, group == 1 || group == 3, false, false, 0};
    }
    switch (mode) {
    case 5:
        return DotMode{0, true, false, false, false, 0};
    case 15:
        return DotMode{0, true, true, false, false, 0};
    case 20:
        // With output mode 1, Init sends the inter-file header in place of the printer commands.
        return DotMode{0, false, false, false, false, 1};
    case 21:
        return DotMode{0, true, false, false, false, 1};
    case 30:
        // With output mode 2, Init sends nothing and Out passes each line to the sink unchanged.
        return DotMode{2, false, false, false, false, 2};
    case 101:
        return DotMode{0, false, true, true, false, 0};
    case 102:
        return DotMode{0, false, true, false, true, 0};
    case 103:
        return DotMode{0, false, true, true, true, 0};
    default:
        return std::nullopt;
    }
}

// Rounds up for a non-negative a and a positive b. The sum is formed in 64 bits so that adding b -
// 1 cannot overflow.
int32_t ceilDiv(int64_t a, int64_t b) {
    return int32_t((a + b - 1) / b);
}

// The largest override file read.
constexpr size_t kMaxOverrideBytes = 1 << 20;

} // namespace

// The low four bits of t form a 2 by 2 mask, indexed by the parity of v and of line. With t = 18
// the low bits are 2, so an even v on an even line is a hit (c = 2) and the other three
// combinations miss. No value means the weave type has no such mask, and dotsizeControl then sends
// nothing.
std::optional<int32_t> DotSizeValue(int32_t t, int32_t dotSize, int32_t v, int32_t line) {
    if (!((t >= 16 && t <= 63) || (t >= 80 && t <= 111))) {
        return std::nullopt;
    }
    const bool flag = v % 2 == 0;
    const bool odd = line % 2 != 0;
    const int32_t c = flag ? (odd ? 8 : 2) : (odd ? 4 : 1);
    const bool hit = (c & t) != 0;
    if (dotSize == 1) {
        return hit ? 2 : 1;
    }
    if (dotSize == 2) {
        return hit ? 2 : 0;
    }
    return hit ? 1 : 0;
}

const MwSet* SelectMwSet(std::string_view name) {
    for (const MwPrnSel& entry : PrinterSets()) {
        if (entry.name == name) {
            return entry.set;
        }
    }
    return nullptr;
}

// Turns a plane number into an index of kSlotColour for dataHead2. The single plane of a one-plane
// job goes to slot 3, while plane 0 of a job with more planes stays at 0, as does a number out of
// range.
int32_t MwSelectColor(int32_t plane, int32_t planes) {
    if (plane == 0 && planes == 1) {
        return 3;
    }
    return plane >= 1 && plane < kMaxPlanes ? plane : 0;
}

// Everything below 360 shares bit 0. Above that only the exact values 720 and 1440 have a bit, so
// 400 answers 0 whatever the mask holds. Testing bit >= 0 first also prevents a shift by a
// negative count.
int32_t CheckMwVres(const MwSelect& entry, int32_t vres) {
    int32_t bit = -1;
    if (vres < 360) {
        bit = 0;
    } else if (vres == 360) {
        bit = 1;
    } else if (vres == 720) {
        bit = 2;
    } else if (vres == 1440) {
        bit = 3;
    }
    return bit >= 0 && (entry.vresMask & (1u << bit)) != 0 ? 1 : 0;
}

// The format must take exactly two strings, the name and then the description. The views are
// copied into std::string because fprintf needs zero-ended text.
void ListMwType(std::FILE* stream, const char* format, std::span<const MwSelect> list) {
    for (const MwSelect& entry : list) {
        if (entry.type == kTypeEnd) {
            break;
        }
        if (entry.type != kTypeUnlisted) {
            const std::string name(entry.name);
            const std::string description(entry.description);
            std::fprintf(stream, format, name.c_str(), description.c_str());
        }
    }
}

BandWeaver::BandWeaver() : m_tables(CompiledTables()) {}

BandWeaver::~BandWeaver() = default;

pd::PdCode BandWeaver::fail(pd::PdCode error) {
    m_error = error;
    return error;
}

// The first failure sticks: nothing more reaches the sink until Init clears m_outFailed, so no
// later command can follow a gap in the stream. An empty sink counts as a failure too.
bool BandWeaver::emit(const uint8_t* bytes, size_t count) {
    if (m_outFailed) {
        return false;
    }
    if (!m_out || !m_out(bytes, count)) {
        m_outFailed = true;
        m_error = pd::kPdWriteFailed;
        return false;
    }
    return true;
}

bool BandWeaver::emit(std::initializer_list<uint8_t> bytes) {
    return emit(bytes.begin(), bytes.size());
}

// The head may have at most 12 bytes, since the four value bytes must also fit in the 16-byte
// buffer.
bool BandWeaver::emitLE32(std::initializer_list<uint8_t> head, int32_t value) {
    uint8_t bytes[16];
    std::copy(head.begin(), head.end(), bytes);
    StoreLEI32(bytes + head.size(), value);
    return emit(bytes, head.size() + 4);
}

// Must stay in step with dispatch, which picks the pass writer from the same m_writer. With
// Writer::None the span is empty, so T must not be called before Init has chosen a writer.
std::span<int32_t> BandWeaver::table() {
    switch (m_writer) {
    case Writer::Type0:
        return m_tables.mwp1;
    case Writer::Cycle:
        return m_tables.mwp2;
    case Writer::Divide2:
        return m_tables.mwp3;
    case Writer::Divide4:
        return m_tables.mwp4;
    case Writer::Divide8:
        return m_tables.mwp6;
    case Writer::None:
        break;
    }
    return {};
}

int32_t BandWeaver::T(int32_t k) const {
    // The cast is needed only because table() hands out a writable span; nothing is changed here.
    // The index is not checked.
    return const_cast<BandWeaver*>(this)->table()[size_t(k)];
}

// Null has two meanings, told apart by m_error: kPdOk when the name is not in the list,
// kPdBwTableType when the entry's table has no target. On success the entry's table is already in
// m_tables, so the selection has to come before Init, which reads it.
const MwSelect* BandWeaver::SelectMw(std::span<const MwSelect> list, std::string_view name) {
    m_error = pd::kPdOk;
    for (const MwSelect& entry : list) {
        if (entry.type == kTypeEnd) {
            return nullptr;
        }
        if (entry.name != name) {
            continue;
        }
        // An entry without a table of its own leaves the current tables as they are.
        if (!entry.table.empty()) {
            std::span<int32_t> target;
            switch (entry.type) {
            case 0:
                target = m_tables.mwp1;
                break;
            case 1:
                target = m_tables.mwp2;
                break;
            case 2:
                target = m_tables.mwp3;
                break;
            case 4:
                target = m_tables.mwp5;
                break;
            default:
                std::fprintf(stderr, "internal error!! overlap mode %d not supported\n",
                             entry.type);
                m_error = pd::kPdBwTableType;
                return nullptr;
            }
            // A table shorter than its target replaces only the front part; the remaining values
            // stay from before.
            const size_t n = std::min(target.size(), entry.table.size());
            std::copy_n(entry.table.begin(), n, target.begin());
        }
        return &entry;
    }
    return nullptr;
}

pd::PdCode BandWeaver::Init(const BwInit& a) {
    // A page left unfinished by the caller gives its buffers back first.
    for (DBuf& d : m_dbuf) {
        d.line = 0;
        d.uses = 0;
    }
    // Cleared first and set again only near the end, so after a failed Init both GetBuffer and Out
    // refuse with kPdBwNotStarted.
    m_started = false;
    m_outFailed = false;
    m_error = pd::kPdOk;
    m_hres = a.hres;
    m_vres = a.vres;
    const std::optional<DotMode> mode = dotModeOf(a.dotMode);
    if (!mode) {
        return fail(pd::kPdBwDotMode);
    }
    m_dotCode = mode->dotCode;
    m_twoBit = mode->twoBit;
    m_compress = mode->compress;
    m_hdouble = mode->hdouble;
    m_vdouble = mode->vdouble;
    m_outMode = mode->outMode;
    if (a.width <= 0) {
        return fail(pd::kPdBwWidth);
    }
    // Calculated in 64 bits because doubling a large width could overflow 32. A width of 1001 dots
    // takes 126 bytes with one bit per dot and 251 with two.
    const int64_t imSt = int64_t(a.width) * (m_hdouble ? 2 : 1);
    const int64_t lineSize = m_twoBit ? (2 * imSt + 7) / 8 : (imSt + 7) / 8;
    // The raster command carries the row bytes in 16 bits, the inter-file header the width.
    if (lineSize > 0xFFFF || (mode->outMode == 1 && imSt > 0xFFFF)) {
        return fail(pd::kPdBwWidth);
    }
    m_imSt = int32_t(imSt);
    m_lineSize = int32_t(lineSize);
    // Row bytes when a line's dots are shared between two or four passes, each rounded up to whole
    // dots and then to whole bytes. For 1001 one-bit dots that is 501 dots or 63 bytes, and 251
    // dots or 32 bytes.
    m_bytes2 = m_twoBit ? ceilDiv(imSt, 8) : ceilDiv((imSt + 1) / 2, 8);
    m_bytes4 = m_twoBit ? ceilDiv((imSt + 1) / 2, 8) : ceilDiv((imSt + 3) / 4, 8);

    // Small numbers name a weave type directly, and the ranges from 16 up carry a dot-size mask in
    // their low four bits (see DotSizeValue). Types 4, 7 to 15 and 64 to 79 belong to no writer
    // and are refused.
    const int32_t t = a.weaveType;
    int32_t divide = 1;
    if (t == 0) {
        m_writer = Writer::Type0;
    } else if (t == 1 || (t >= 16 && t <= 31)) {
        m_writer = Writer::Cycle;
    } else if (t == 2 || (t >= 32 && t <= 47)) {
        m_writer = Writer::Divide2;
        divide = 2;
    } else if (t == 3 || t == 5 || (t >= 48 && t <= 63) || (t >= 80 && t <= 95)) {
        m_writer = Writer::Divide4;
        divide = 4;
    } else if (t == 6 || (t >= 96 && t <= 111)) {
        m_writer = Writer::Divide8;
        divide = 8;
    } else {
        m_writer = Writer::None;
        std::fputs("Unavailable resolution and ov_mode!\n", stderr);
        return fail(pd::kPdBwWeaveType);
    }
    m_weaveType = t;
    m_planes = a.planes;
    m_shiftOdd = a.shiftOdd;
    m_unitRes = a.hres;
    m_matteBlack = a.matteBlack;
    if (a.refuse != 0) {
        return fail(pd::kPdBwRefused);
    }
    if (a.planes < 1 || a.planes > (a.form == BwForm::Reef ? kMaxPlanes : kMaxPlanesEight)) {
        return fail(pd::kPdBwPlanes);
    }
    // The commands carry 2880 / resolution in a byte, and the writers step by vres / T[1].
    if (a.hres < 12 || a.hres > 2880 || a.vres < 12 || a.vres > 2880 || a.hres < divide) {
        return fail(pd::kPdBwResolution);
    }
    // The override replaces the table before anything reads it.
    if (m_writer == Writer::Cycle && !a.overridePath.empty()) {
        std::error_code ec;
        const auto bytes = ReadRegularFile(a.overridePath, kMaxOverrideBytes, ec);
        if (!bytes || ReadOverride(std::string_view(reinterpret_cast<const char*>(bytes->data()),
                                                    bytes->size()),
                                   m_tables.mwp2) != pd::kPdOk) {
            return fail(pd::kPdBwOverride);
        }
    }
    // A dividing writer prints only every second, fourth or eighth dot of a line in one pass, so
    // the raster header must name the coarser pitch: 1440 with Divide4 gives 360.
    m_passHres = a.hres / divide;
    // Dot codes 1, 2 and those above 200 are sent at the full vertical resolution. Otherwise the
    // rows of a band lie as far apart as the nozzles, and the table supplies that figure.
    if (m_writer == Writer::Type0) {
        m_passVres =
            (m_dotCode == 1 || m_dotCode == 2 || m_dotCode > 200) ? a.vres : T(mwp1::kNozzleRes);
    } else {
        m_passVres = T(mwp::kNozzleRes);
    }
    // Also sets m_r and m_f. It runs before any allocation or output, so a rejected table leaves
    // the stream untouched.
    if (const pd::PdCode code = validateTable(); code != pd::kPdOk) {
        return code;
    }

    m_lineNo = 0;
    m_bandCount = 1;
    m_topRaster = 0;
    m_out = a.out;
    m_dotSize = a.dotSize;
    m_leftDots = a.leftDots;
    m_bufsets = a.bufsets <= 0 ? 1 : a.bufsets;
    try {
        const size_t ls = size_t(m_lineSize);
        const size_t line = ls * size_t(m_planes);
        // Buffers of the right size are kept from page to page. Others are dropped here and made
        // again by allocDbuf when they are first needed.
        for (DBuf& d : m_dbuf) {
            if (!d.bytes.empty() && d.bytes.size() != line) {
                d.bytes.clear();
                d.bytes.shrink_to_fit();
            }
        }
        m_blank.assign(ls, 0);
        m_maskbuf.assign(ls, 0);
        if (m_compress) {
            m_storebuf.assign(size_t(kMaxBandRows) * ls + 10, 0);
            m_compbuf.assign(2 * size_t(kMaxBandRows) * ls + 16, 0);
        }
        if (m_hdouble || m_vdouble) {
            m_doublingbuf.assign(line, 0);
            m_keep.assign(line, 0);
        }
        m_dbufP.assign(size_t(m_bufsets), nullptr);
    } catch (const std::bad_alloc&) {
        return fail(pd::kPdNoMemory);
    }
    m_form = a.form;
    if (m_outMode == 1 && !interFileHeader()) {
        releaseBuffers();
        return m_error; // the output failed
    }
    // m_r selects the table's first due line for this vertical resolution, so validateTable must
    // have run by now.
    if (m_writer != Writer::Type0) {
        m_bottomRaster = T(mwp::kFirstDue + m_r);
    }
    m_started = true;
    if (m_outMode != 0) {
        return pd::kPdOk;
    }
    if (m_form != BwForm::Tool) {
        if (!modelPreamble(a)) {
            m_started = false;
            releaseBuffers();
            return m_error; // the output failed
        }
        return pd::kPdOk;
    }
    // The && chain keeps the commands in order and stops at the first one the sink refuses; emit
    // has then already set m_error.
    bool ok = emit({0x1B, 0x28, 0x47, 0x01, 0x00, 0x01}) && emit({0x1B, 0x55, 0x01}) &&
              setDotsize(m_dotSize) && setUnit(m_unitRes) && setInterlaceMode() &&
              moveToLeftMargin() && sendRasterHeader(m_passHres, m_passVres);
    if (ok && a.topfeed && *a.topfeed != 0) {
        ok = moveDown(*a.topfeed);
    }
    // The page length is given while the unit is 360 to the inch. The old unit has to come back
    // afterwards, because the horizontal moves are scaled by m_unitRes.
    if (ok && a.pageLength) {
        ok = setUnit(360) && setPageFormat(0, *a.pageLength) && setUnit(m_unitRes);
    }
    if (ok && a.bidirectional) {
        ok = setDirection(*a.bidirectional);
    }
    if (!ok) {
        m_started = false;
        releaseBuffers();
        return m_error; // the output failed
    }
    return pd::kPdOk;
}

bool BandWeaver::modelPreamble(const BwInit& a) {
    // A page length that was not given is sent as 0, and a direction that was not given as
    // setDirection(0). The Tool commands in Init leave both out instead.
    const int32_t length = a.pageLength.value_or(0);
    const bool wumk = m_form == BwForm::Wumk;
    const bool reef = m_form == BwForm::Reef;
    const bool qy = m_form == BwForm::Qy || reef;
    bool ok = emit({0x1B, 0x28, 0x47, 0x01, 0x00, 0x01}) && setUnit(m_unitRes) &&
              setDirection(a.bidirectional.value_or(0)) &&
              emit({0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00, uint8_t(qy ? 0x00 : 0x02)}) &&
              setInterlaceMode(qy ? a.interlace : 0) && setDotsize(m_dotSize) &&
              emitLE32({0x1B, 0x28, 0x43, 0x04, 0x00}, length);
    if (ok) {
        // For Wumk the page format reaches 7 units beyond the page at both ends: a length of 4000
        // is sent as top -7 and bottom 4007.
        uint8_t bytes[13] = {0x1B, 0x28, 0x63, 0x08, 0x00};
        StoreLEI32(bytes + 5, wumk ? -7 : 0);
        StoreLEI32(bytes + 9, wumk ? length + 7 : length);
        ok = emit(bytes, sizeof bytes);
    }
    if (ok) {
        uint8_t bytes[13] = {0x1B, 0x28, 0x53, 0x08, 0x00};
        StoreLEI32(bytes + 5, wumk || reef ? a.paperWidth : 0);
        StoreLEI32(bytes + 9, length);
        ok = emit(bytes, sizeof bytes);
    }
    ok = ok && sendRasterHeader(m_passHres, m_passVres);
    if (ok && (wumk || reef) && a.topfeed && *a.topfeed != 0) {
        ok = moveDown(*a.topfeed);
    }
    // The head starts at the left edge: without this the first line's first plane would print
    // there instead of at the left margin (every later plane and line is placed after a move).
    return ok && moveToLeftMargin();
}

// Frees the line buffers themselves, so pointers obtained from GetBuffer or GetBuffers are no
// longer valid after this.
void BandWeaver::releaseBuffers() {
    for (DBuf& d : m_dbuf) {
        d = DBuf{};
    }
    m_blank = {};
    m_maskbuf = {};
    m_storebuf = {};
    m_compbuf = {};
    m_doublingbuf = {};
    m_keep = {};
}

pd::PdCode BandWeaver::validateTable() {
    // Index of the per-resolution rows in the tables: 0 below 720, 1 from 720 and 2 from 1440.
    // From 2160 on there is no row, and the resolution is refused.
    m_r = m_vres / 720;
    if (m_r > 2) {
        return fail(pd::kPdBwResolution);
    }
    auto in = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
    constexpr int32_t kMaxLine = 1 << 24;
    const int32_t r = m_r;
    if (m_writer == Writer::Type0) {
        if (m_dotCode != 0) {
            m_f = 1;
            return pd::kPdOk; // one band per line: the table is not read
        }
        const int32_t rows = T(mwp1::kFeed);
        const int32_t ov = T(mwp1::kOverlap);
        if (!in(rows, 1, kMaxBandRows) || T(mwp1::kNozzleRes) < 1 || !in(ov, 0, rows) ||
            T(mwp1::kTrailing) < 0 || T(mwp1::kLeading) < 0 ||
            int64_t(rows) + ov + T(mwp1::kTrailing) + T(mwp1::kLeading) > kMaxBandRows) {
            return fail(pd::kPdBwTable);
        }
        // Raster lines from one nozzle to the next, for example 720 / 180 = 4. It may not pass 63
        // because it indexes blocks of 64 entries from 1 up; 64 would read into the next
        // resolution's block.
        m_f = m_vres / T(mwp1::kNozzleRes);
        if (!in(m_f, 1, 63)) {
            return fail(pd::kPdBwResolution);
        }
        const int32_t n = T(mwp1::kTopPasses + r);
        if (!in(n, 0, 63)) {
            return fail(pd::kPdBwTable);
        }
        // The two tables count differently: the blank rows of pass p are at index p, its first
        // line at p - 1.
        for (int32_t p = 1; p <= n; ++p) {
            if (!in(T(mwp1::kTopBlank + 64 * r + p), 0, rows) ||
                !in(T(mwp1::kTopFirst + 64 * r + p - 1), 1, kMaxLine)) {
                return fail(pd::kPdBwTable);
            }
        }
        for (int32_t k = 1; k <= m_f; ++k) {
            if (!in(T(mwp1::kShortLast + 64 * r + k), 0, 64)) {
                return fail(pd::kPdBwTable);
            }
        }
        return pd::kPdOk;
    }
    const int32_t rows = T(mwp::kRows);
    const bool cycle = m_writer == Writer::Cycle;
    const int32_t lead = T(cycle ? mwp::kLeading2 : mwp::kLeadingN);
    const int32_t trail = T(cycle ? mwp::kTrailing2 : mwp::kTrailingN);
    // The sum is taken in 64 bits so that huge table values cannot wrap round and pass. The limit
    // matters because the store buffer holds kMaxBandRows rows.
    if (!in(rows, 1, kMaxBandRows) || T(mwp::kNozzleRes) < 1 || lead < 0 || trail < 0 ||
        int64_t(rows) + lead + trail > kMaxBandRows) {
        return fail(pd::kPdBwTable);
    }
    m_f = m_vres / T(mwp::kNozzleRes);
    if (m_f < 1) {
        return fail(pd::kPdBwResolution);
    }
    // The number of passes in one cycle. Zero gets its own error, as it means the table has no
    // weave for this resolution. Up to 64 is allowed because these entries are indexed from 0.
    const int32_t n = T(mwp::kCycle + r);
    if (n == 0) {
        return fail(pd::kPdBwNoPasses);
    }
    if (!in(n, 1, 64) || !in(T(mwp::kFirstDue + r), 1, kMaxLine)) {
        return fail(pd::kPdBwTable);
    }
    // Each feed must be at least 1, so that every pass of the cycle moves the paper on.
    for (int32_t j = 0; j < n; ++j) {
        if (!in(T(mwp::kFeeds + 64 * r + j), 1, kMaxBandRows * 64) ||
            !in(T(mwp::kTopBlank + 64 * r + j), 0, rows) ||
            !in(T(mwp::kTopFirst + 64 * r + j), 1, kMaxLine)) {
            return fail(pd::kPdBwTable);
        }
    }
    return pd::kPdOk;
}

// ---- Commands ----------------------------------------------------------------------------

bool BandWeaver::setDotsize(int32_t n) {
    // Sizes 1 and 2 become 1 and 4, and values from 100 up carry the byte itself, so 116 sends 16.
    // Any other non-zero size sends 2. Size 0 sends 0, except at a pass resolution of 360 or 720
    // with a weave type other than 0 and 1, where it sends 2.
    uint8_t d = 0;
    if (n == 1) {
        d = 1;
    } else if (n == 2) {
        d = 4;
    } else if (n >= 100) {
        d = uint8_t(n - 100);
    } else if (n != 0) {
        d = 2;
    } else if ((m_passHres == 360 || m_passHres == 720) && m_weaveType != 0 && m_weaveType != 1) {
        d = 2;
    }
    return emit({0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, d});
}

bool BandWeaver::setUnit(int32_t unitRes) {
    // In commands of this shape the two bytes after the letter count the parameters, low byte
    // first: here five. The last two, 0x40 and 0x0B, are 2880, the base the divisors refer to. At
    // 720 vertical and unit 1440 the divisors are 4 and 2.
    return emit({0x1B, 0x28, 0x55, 0x05, 0x00, 0x08, uint8_t(2880 / m_vres),
                 uint8_t(2880 / unitRes), 0x40, 0x0B});
}

bool BandWeaver::setInterlaceMode(uint8_t mode) {
    // Only dot codes 200 to 299 use the three-parameter form that carries the mode; in the short
    // form the argument is ignored.
    if (m_dotCode >= 200 && m_dotCode <= 299) {
        return emit({0x1B, 0x28, 0x69, 0x03, 0x00, 0x01, mode, 0x00});
    }
    return emit({0x1B, 0x28, 0x69, 0x01, 0x00, uint8_t(m_dotCode == 1 ? 1 : 0)});
}

bool BandWeaver::moveToLeftMargin() {
    const int32_t position = (m_unitRes / m_hres) * m_leftDots;
    // These two forms leave out a move to position 0 or less; the others send it all the same.
    if ((m_form == BwForm::Wumk || m_form == BwForm::Reef) && position <= 0) {
        return true;
    }
    return emitLE32({0x1B, 0x28, 0x24, 0x04, 0x00}, position);
}

bool BandWeaver::moveBack(int32_t rowBytes) {
    // QM09 and QM01 to QM03 send a directly sent line's planes each from the left margin (dot
    // mode 3 excepted).
    if ((m_form == BwForm::Wumk || m_form == BwForm::Reef) && m_writer == Writer::Type0 &&
        m_dotCode != 0 && m_dotCode != 3) {
        return emit({0x0D}) && moveToLeftMargin();
    }
    // A byte holds 8 one-bit or 4 two-bit dots, so 90 bytes go back 720 or 360 dots.
    return moveLeft(rowBytes * (m_twoBit ? 4 : 8));
}

bool BandWeaver::sendRasterHeader(int32_t h, int32_t v) {
    // The vertical divisor goes out before the horizontal one, the reverse of the argument order:
    // h = 360, v = 180 sends 16, then 8.
    return emit({0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x0B, uint8_t(2880 / v), uint8_t(2880 / h)});
}

bool BandWeaver::moveDown(int32_t n) {
    return emitLE32({0x1B, 0x28, 0x76, 0x04, 0x00}, n);
}

bool BandWeaver::setPageFormat(int32_t top, int32_t length) {
    uint8_t bytes[13] = {0x1B, 0x28, 0x63, 0x08, 0x00};
    StoreLEI32(bytes + 5, top);
    StoreLEI32(bytes + 9, length);
    return emit(bytes, sizeof bytes);
}

bool BandWeaver::moveLeft(int32_t n) {
    // n counts dots of the pass, which are wider than a unit when the writer divides the line.
    // With unit 1440 and pass resolution 360, 720 dots become a move of -2880.
    return emitLE32({0x1B, 0x28, 0x2F, 0x04, 0x00}, -(m_unitRes / m_passHres) * n);
}

bool BandWeaver::shiftR(int32_t pass) {
    // Odd passes start one unit further right when the caller asked for it; even passes send
    // nothing.
    if (m_shiftOdd != 0 && pass % 2 != 0) {
        return emit({0x1B, 0x28, 0x2F, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00});
    }
    return true;
}

bool BandWeaver::microShift(int32_t s) {
    if (m_weaveType == 5 || (m_weaveType >= 80 && m_weaveType <= 95)) {
        // These weave types take only even shifts: 3 becomes 2, and 1 becomes 0, which sends no
        // command at all.
        s &= ~1;
    }
    if (s == 0) {
        return true;
    }
    return emitLE32({0x1B, 0x28, 0x2F, 0x04, 0x00}, s);
}

bool BandWeaver::setDirection(int32_t d) {
    // The sense is inverted: 0 sends 1, and any other value sends 0.
    return emit({0x1B, 0x55, uint8_t(d == 0 ? 1 : 0)});
}

bool BandWeaver::dotsizeControl(int32_t v, int32_t line) {
    const std::optional<int32_t> value = DotSizeValue(m_weaveType, m_dotSize, v, line);
    return !value || setDotsize(*value);
}

void BandWeaver::dataHead2(int32_t plane, int32_t bytes, int32_t rows, uint8_t* out) const {
    // Fills nine bytes of the caller's buffer and sends nothing. The row byte count fits in 16
    // bits because Init refuses lines longer than 0xFFFF bytes.
    const int32_t slot = MwSelectColor(plane, m_planes);
    out[0] = 0x1B;
    out[1] = 0x69;
    out[2] = slot == 3 && m_matteBlack ? 0x40 : kSlotColour[slot];
    out[3] = 0x00;
    out[4] = m_twoBit ? 2 : 1;
    StoreLE16(out + 5, uint16_t(bytes));
    StoreLE16(out + 7, uint16_t(rows));
}

// ---- Band buffers ------------------------------------------------------------------------

uint8_t* BandWeaver::allocDbuf() {
    // The line field doubles as the slot's state: 0 is free, -1 is handed out but not yet
    // numbered, and a positive value is the raster line it holds.
    for (DBuf& d : m_dbuf) {
        if (d.line != 0) {
            continue;
        }
        const size_t size = size_t(m_lineSize) * size_t(m_planes);
        try {
            // Only a newly sized buffer is zeroed. A reused one still holds the dots of an earlier
            // line, so whoever fills it must write the full line of every plane.
            if (d.bytes.size() != size) {
                d.bytes.assign(size, 0);
            }
        } catch (const std::bad_alloc&) {
            m_error = pd::kPdNoMemory;
            return nullptr;
        }
        d.line = -1;
        d.uses = 0;
        return d.bytes.data();
    }
    m_error = pd::kPdBwNoBuffer;
    return nullptr;
}

BandWeaver::DBuf* BandWeaver::findLine(int32_t line) {
    // 0 and -1 are state marks, not line numbers; without this test a search for them would return
    // a free or unnumbered slot.
    if (line <= 0) {
        return nullptr;
    }
    for (DBuf& d : m_dbuf) {
        if (d.line == line) {
            return &d;
        }
    }
    return nullptr;
}

void BandWeaver::freeDbuf(int32_t line, int32_t uses) {
    // The slot becomes free only when its use count is exactly the given one. A line that is no
    // longer held is ignored.
    if (DBuf* d = findLine(line); d != nullptr && d->uses == uses) {
        d->line = 0;
        d->uses = 0;
    }
}

bool BandWeaver::anyNumbered() const {
    return std::any_of(m_dbuf.begin(), m_dbuf.end(), [](const DBuf& d) { return d.line > 0; });
}

uint8_t* BandWeaver::GetBuffer() {
    if (!m_started) {
        m_error = pd::kPdBwNotStarted;
        return nullptr;
    }
    return allocDbuf();
}

// The returned array belongs to the generator and is refilled by the next call. It has one entry
// per buffer set, as fixed by Init.
uint8_t** BandWeaver::GetBuffers() {
    for (uint8_t*& p : m_dbufP) {
        p = GetBuffer();
        if (p == nullptr) {
            return nullptr;
        }
    }
    return m_dbufP.data();
}

// ---- Lines -------------------------------------------------------------------------------

uint8_t* BandWeaver::Out(uint8_t* buffer, int32_t width) {
    if (!m_started) {
        m_error = pd::kPdBwNotStarted;
        return nullptr;
    }
    if (buffer == nullptr) {
        m_error = pd::kPdBwNoBuffer;
        return nullptr;
    }
    const size_t ls = size_t(m_lineSize);
    // The whole line of all planes goes out here whatever the width, and the caller gets the same
    // buffer back to fill again.
    if (m_outMode == 2) {
        return emit(buffer, ls * size_t(m_planes)) ? buffer : nullptr;
    }
    // The caller counts dots before doubling, so the limit is half the printed width: with 2000
    // printed dots, width is cut to 1000.
    const int32_t callerDots = m_hdouble ? m_imSt / 2 : m_imSt;
    width = std::clamp(width, 0, callerDots);
    if (m_hdouble) {
        // Doubling goes through a second buffer because writing two bytes for one in place would
        // overwrite bytes not yet read. With 9 dots doubled to 18 the line has 3 bytes: the second
        // input byte fills byte 2, and its other half is dropped by the inner test.
        const size_t in = size_t(width + 7) / 8;
        std::fill(m_doublingbuf.begin(), m_doublingbuf.end(), 0);
        for (int32_t p = 0; p < m_planes; ++p) {
            uint8_t pair[2];
            for (size_t i = 0; i < in && 2 * i < ls; ++i) {
                DoubleDots(buffer + size_t(p) * ls + i, 1, pair);
                m_doublingbuf[size_t(p) * ls + 2 * i] = pair[0];
                if (2 * i + 1 < ls) {
                    m_doublingbuf[size_t(p) * ls + 2 * i + 1] = pair[1];
                }
            }
        }
        std::memcpy(buffer, m_doublingbuf.data(), ls * size_t(m_planes));
        width *= 2;
    }
    if (m_vdouble) {
        // The copy is made before dispatch takes the buffer over, and after any horizontal
        // doubling, so the repeated line is already at full width.
        std::memcpy(m_keep.data(), buffer, ls * size_t(m_planes));
    }
    uint8_t* next = dispatch(buffer, width);
    if (m_vdouble && next != nullptr) {
        // The repeat goes into the buffer the first dispatch returned, and the caller receives the
        // one after that.
        std::memcpy(next, m_keep.data(), ls * size_t(m_planes));
        next = dispatch(next, width);
    }
    return next;
}

uint8_t** BandWeaver::Outs(uint8_t** list, int32_t width, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // Each entry is replaced by the buffer to fill next, so the caller must use the list's new
        // pointers. At the first failure the loop stops, with the entries before it already
        // replaced.
        list[i] = Out(list[i], width);
        if (list[i] == nullptr) {
            return nullptr;
        }
    }
    return list;
}

uint8_t* BandWeaver::dispatch(uint8_t* buffer, int32_t width) {
    switch (m_writer) {
    case Writer::Type0:
        return mw_out1(buffer, width);
    case Writer::Cycle:
        return mw_out2(buffer, width);
    case Writer::Divide2:
        return mw_out3(buffer, width);
    case Writer::Divide4:
        return mw_out4(buffer, width);
    case Writer::Divide8:
        return mw_out6(buffer, width);
    case Writer::None:
        break;
    }
    m_error = pd::kPdBwWeaveType;
    return nullptr;
}

} // namespace hl::bw
