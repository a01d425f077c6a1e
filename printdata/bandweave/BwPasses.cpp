// The pass writers of the band microweave generator: when a pass is due, the page end, and the
// inter-file header. Every writer only lists the rows of its band (BandWeaver::Row); one routine
// (writePass) sends them plane by plane and gives back the lines no later pass needs.
#include "bandweave/BwInternal.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace hl::bw {

namespace {

// A page end never writes more passes than this, whatever a table says.
constexpr int32_t kMaxFlushPasses = 4096;

} // namespace

// The bytes one plane's row takes in a pass of the given divide. For 8 the count is rounded up
// twice: m_imSt 100 gives 13 and then 2 bytes, or in two-bit mode 25 and then 4. A divide of 1
// must give m_lineSize, because rowOf then writes that many bytes whatever rowBytes says.
int32_t BandWeaver::rowBytesFor(int32_t divide) const {
    switch (divide) {
    case 2:
        return m_bytes2;
    case 4:
        return m_bytes4;
    case 8:
        return m_twoBit ? ((m_imSt + 3) / 4 + 7) / 8 : ((m_imSt + 7) / 8 + 7) / 8;
    default:
        return m_lineSize;
    }
}

// Numbers the next line and returns the held buffer that contains it, or null when a copy is
// needed and no buffer can be had. m_lineNo has advanced even then.
uint8_t* BandWeaver::takeLine(uint8_t* buffer, int32_t width) {
    // The tail of every plane beyond the caller's dots is cleared.
    const size_t ls = size_t(m_lineSize);
    // Width 100 uses 13 bytes of a plane, or 25 in two-bit mode.
    const size_t used = m_twoBit ? (2 * size_t(width) + 7) / 8 : (size_t(width) + 7) / 8;
    for (int32_t p = 0; p < m_planes; ++p) {
        std::fill(buffer + size_t(p) * ls + std::min(used, ls), buffer + size_t(p + 1) * ls, 0);
    }
    ++m_lineNo;
    for (DBuf& d : m_dbuf) {
        // Only a buffer whose line is still -1 is numbered in place. One that already carries a
        // number keeps it, since a later pass may still print that line.
        if (d.bytes.data() == buffer && d.line == -1) {
            d.line = m_lineNo;
            return buffer;
        }
    }
    // A buffer that is not one of ours: its line is copied into one.
    uint8_t* own = allocDbuf();
    if (own == nullptr) {
        return nullptr;
    }
    std::memcpy(own, buffer, ls * size_t(m_planes));
    for (DBuf& d : m_dbuf) {
        if (d.bytes.data() == own) {
            d.line = m_lineNo;
        }
    }
    return own;
}

// Builds one output row of one plane. The source falls back to m_blank, so a line number that no
// buffer holds, such as one past the page end, prints like a blank row. The mask counts only when
// divide is 1.
void BandWeaver::rowOf(const Row& row, int32_t plane, int32_t divide, int32_t phase, uint8_t* out,
                       int32_t rowBytes) {
    const size_t ls = size_t(m_lineSize);
    const uint8_t* src = m_blank.data();
    if (row.direct != nullptr) {
        src = row.direct + size_t(plane) * ls;
    } else if (row.line > 0) {
        if (DBuf* d = findLine(row.line); d != nullptr) {
            src = d->bytes.data() + size_t(plane) * ls;
        }
    }
    if (divide == 1) {
        if (row.mask == 0xFF) {
            std::memcpy(out, src, ls);
        } else {
            for (size_t i = 0; i < ls; ++i) {
                out[i] = src[i] & row.mask;
            }
        }
        return;
    }
    PackColumns(src, m_imSt, m_twoBit ? 2 : 1, divide, phase, out, size_t(rowBytes));
}

// Sends one plane of a band: bare rows when m_outMode is not 0, otherwise a 9-byte head and the
// rows, followed by moveBack.
bool BandWeaver::writeBand(int32_t plane, const std::vector<Row>& rows, int32_t rowBytes,
                           int32_t divide, int32_t phase) {
    const size_t rb = size_t(rowBytes);
    if (m_outMode != 0) {
        for (const Row& row : rows) {
            rowOf(row, plane, divide, phase, m_maskbuf.data(), rowBytes);
            if (!emit(m_maskbuf.data(), rb)) {
                return false;
            }
        }
        return true;
    }
    uint8_t head[9];
    dataHead2(plane, rowBytes, int32_t(rows.size()), head);
    bool sent = true;
    // Head and rows are coded as one block, so m_storebuf must hold 9 + rows x rowBytes bytes: 64
    // rows of 100 bytes need 6409. A coded size of 0 sends nothing and skips moveBack, yet counts
    // as success.
    if (m_compress) {
        std::memcpy(m_storebuf.data(), head, 9);
        size_t len = 9;
        for (const Row& row : rows) {
            rowOf(row, plane, divide, phase, m_storebuf.data() + len, rowBytes);
            len += rb;
        }
        const size_t size = CodeBand(std::span(m_storebuf.data(), len), m_compbuf);
        sent = size != 0;
        if (sent && !emit(m_compbuf.data(), size)) {
            return false;
        }
    } else {
        if (!emit(head, sizeof head)) {
            return false;
        }
        for (const Row& row : rows) {
            rowOf(row, plane, divide, phase, m_maskbuf.data(), rowBytes);
            if (!emit(m_maskbuf.data(), rb)) {
                return false;
            }
        }
    }
    if (sent) {
        return moveBack(rowBytes);
    }
    return true;
}

// Lines are given back only after the last plane, because every plane reads the same buffers
// again. A failed write returns before that and leaves them held.
bool BandWeaver::writePass(const std::vector<Row>& rows, int32_t divide, int32_t phase) {
    // Reading a row counts a use of its line (once per pass, as on plane 0).
    for (const Row& row : rows) {
        if (row.direct == nullptr) {
            if (DBuf* d = findLine(row.line); d != nullptr) {
                ++d->uses;
            }
        }
    }
    const int32_t rowBytes = rowBytesFor(divide);
    for (int32_t p = 0; p < m_planes; ++p) {
        if (!writeBand(p, rows, rowBytes, divide, phase)) {
            return false;
        }
    }
    for (const Row& row : rows) {
        if (row.direct == nullptr && row.release > 0) {
            freeDbuf(row.line, row.release);
        }
    }
    return true;
}

// ---- Weave type 0 ------------------------------------------------------------------------

bool BandWeaver::writeType0Pass(int32_t pass) {
    using namespace mwp1;
    const int32_t rows = T(kFeed);
    const int32_t ov = T(kOverlap);
    const int32_t tops = T(kTopPasses + m_r);
    // The masks are complements, so a line printed under both gets each dot once. Two-bit mode
    // masks bits in pairs, which keeps a dot whole.
    const uint8_t maskA = m_twoBit ? 0x33 : 0x55;
    const uint8_t maskB = m_twoBit ? 0xCC : 0xAA;
    std::vector<Row> band(size_t(T(kLeading)));
    int32_t line = 0;
    auto add = [&](int32_t count, uint8_t mask, int32_t release) {
        for (int32_t i = 0; i < count; ++i, line += m_f) {
            band.push_back(Row{line, nullptr, mask, release});
        }
    };
    if (pass > tops) {
        line = m_f + (pass - tops) * rows;
        add(ov, maskA, 2);
        add(rows - ov, 0xFF, 1);
    } else {
        const int32_t blank = T(kTopBlank + 64 * m_r + pass);
        band.resize(band.size() + size_t(blank));
        line = T(kTopFirst + 64 * m_r + pass - 1);
        add(rows - blank, 0xFF, 1);
    }
    add(ov, maskB, 0);
    band.resize(band.size() + size_t(T(kTrailing)));
    if (!writePass(band, 1, 0)) {
        return false;
    }
    if (m_outMode == 0 && !(moveDown(rows) && moveToLeftMargin() && shiftR(m_bandCount))) {
        return false;
    }
    // From here on this is the number of the next pass, where flushType0 resumes.
    ++m_bandCount;
    return true;
}

// Takes one line and returns the buffer for the next, or null on failure. With m_dotCode set, the
// line is sent straight from the caller's buffer, which goes back at once because no later pass
// needs it.
uint8_t* BandWeaver::mw_out1(uint8_t* buffer, int32_t width) {
    if (m_dotCode != 0) {
        // No interleave: the line is its own band.
        const size_t ls = size_t(m_lineSize);
        const size_t used = m_twoBit ? (2 * size_t(width) + 7) / 8 : (size_t(width) + 7) / 8;
        for (int32_t p = 0; p < m_planes; ++p) {
            std::fill(buffer + size_t(p) * ls + std::min(used, ls), buffer + size_t(p + 1) * ls, 0);
        }
        ++m_lineNo;
        std::vector<Row> band{Row{0, buffer, 0xFF, 0}};
        if (m_dotCode == 3) {
            band.push_back(Row{});
        }
        if (!writePass(band, 1, 0)) {
            return nullptr;
        }
        if (m_outMode == 0 && !(moveDown(1) && moveToLeftMargin() && shiftR(m_bandCount))) {
            return nullptr;
        }
        ++m_bandCount;
        return buffer;
    }
    if (takeLine(buffer, width) == nullptr) {
        return nullptr;
    }
    const int32_t rows = T(mwp1::kFeed);
    const int32_t first = m_f * T(mwp1::kOverlap);
    // Pass p is due at the line its last body or overlap row prints: with m_f 2, overlap 3 and 61
    // rows, pass 1 at 67 and pass 2 at 128. The strict comparison keeps line `first` itself from
    // starting a pass 0.
    if (m_lineNo > first && (m_lineNo - first) % rows == 0) {
        if (!writeType0Pass((m_lineNo - first) / rows)) {
            return nullptr;
        }
    }
    // Asked for after the pass, so that the lines it released are available again.
    return allocDbuf();
}

bool BandWeaver::flushType0() {
    if (m_dotCode != 0) {
        return true;
    }
    const int32_t last = m_f < m_lineNo ? m_f + (m_lineNo - m_f) / T(mwp1::kFeed)
                                        : T(mwp1::kShortLast + 64 * m_r + m_lineNo);
    for (int32_t pass = m_bandCount; pass <= last && pass < kMaxFlushPasses; ++pass) {
        if (!writeType0Pass(pass)) {
            return false;
        }
    }
    return true;
}

// ---- Weave types with a pass cycle -------------------------------------------------------

bool BandWeaver::writeCyclePass(int32_t lineForDotSize) {
    using namespace mwp;
    const int32_t r = m_r;
    const int32_t n = T(kCycle + r);
    // The place in the cycle. Passes count from 1, so with n 4 pass 5 is j 0 again.
    const int32_t j = (m_bandCount - 1) % n;
    // Writer::Cycle shares a line between passes by dot masks, the other writers by column phases.
    const bool masks = m_writer == Writer::Cycle;
    const int32_t divide = m_writer == Writer::Divide2   ? 2
                           : m_writer == Writer::Divide4 ? 4
                           : m_writer == Writer::Divide8 ? 8
                                                         : 1;
    const int32_t value = masks ? T(kDotSize + 64 * r + j) : T(kPhase + 64 * r + j);
    if (m_outMode == 0 && !dotsizeControl(value, lineForDotSize)) {
        return false;
    }
    const int32_t rows = T(kRows);
    const bool top = m_bandCount <= n;
    const int32_t d = masks ? T(kRanges + 128 * r + 2 * j) : 0;
    const int32_t e = masks ? T(kRanges + 128 * r + 2 * j + 1) : 0;
    const uint8_t maskA = m_twoBit ? 0x33 : 0x55;
    const uint8_t maskB = m_twoBit ? 0xCC : 0xAA;

    std::vector<Row> band(size_t(T(masks ? kLeading2 : kLeadingN)));
    int32_t blank = 0;
    int32_t line = m_topRaster;
    // In the first cycle every pass takes its start from the table; later passes go on from
    // m_topRaster.
    if (top) {
        blank = T(kTopBlank + 64 * r + j);
        line = T(kTopFirst + 64 * r + j);
        band.resize(band.size() + size_t(blank));
    }
    // m numbers the body rows from 1 with the blank ones included, because the ranges and
    // selectors are indexed that way.
    for (int32_t m = blank + 1; m <= rows; ++m, line += m_f) {
        if (!masks) {
            // Every line is printed once per column group.
            band.push_back(Row{line, nullptr, 0xFF, divide});
            continue;
        }
        bool full = false;
        // A positive d gives the masked rows: {1, 62} masks a whole band of 62. A negative d gives
        // full rows: {-10, 5} prints rows 10 to 14 in full, and a top pass also rows 1 to 9. A d
        // of 0 masks nothing.
        if (top) {
            full = !((d < 0 && m > -d + e - 1) || (d > 0 && d <= m && m <= d + e - 1));
        } else {
            full = d == 0 || (d < 0 && -d <= m && m <= -d + e - 1) ||
                   (d > 0 && (m < d || m > d + e - 1));
        }
        if (full) {
            band.push_back(Row{line, nullptr, 0xFF, 1});
        } else {
            // The compiled selectors are all 0, so a pass of value 0 prints maskB and one of value
            // 1 maskA.
            const bool b = T(kDotSize + 64 * r + j) == T(kSelector + 96 * r + m - 1);
            band.push_back(Row{line, nullptr, b ? maskB : maskA, 2});
        }
    }
    band.resize(band.size() + size_t(T(masks ? kTrailing2 : kTrailingN)));
    if (!writePass(band, divide, value & 0xFF)) {
        return false;
    }
    const int32_t feed = T(kFeeds + 64 * r + j);
    if (m_outMode == 0) {
        if (!(moveDown(feed) && moveToLeftMargin() && shiftR(m_bandCount))) {
            return false;
        }
        // Shifts for the phase of the next pass; after the last pass of the cycle that is entry 0
        // again.
        if (!masks && !microShift(T(kPhase + 64 * r + (j + 1) % n))) {
            return false;
        }
    }
    // The last top pass of the compiled tables has no blank rows, so its first line plus its feed
    // is where the normal passes go on: 2 + 31 = 33 in class 0 of Mwp2.
    m_topRaster = top ? T(kTopFirst + 64 * r + j) + feed : m_topRaster + feed;
    ++m_bandCount;
    return true;
}

uint8_t* BandWeaver::outCycle(uint8_t* buffer, int32_t width) {
    using namespace mwp;
    if (takeLine(buffer, width) == nullptr) {
        return nullptr;
    }
    const int32_t n = T(kCycle + m_r);
    const int32_t j = (m_bandCount - 1) % n;
    // The distance to this pass is the feed after the one before it, so j 0 looks at the last
    // entry of the cycle.
    const int32_t previous = (j == 0 ? n : j) - 1;
    if (m_lineNo >= T(kFirstDue + m_r) &&
        (m_lineNo - m_bottomRaster) % T(kFeeds + 64 * m_r + previous) == 0) {
        if (!writeCyclePass(m_lineNo)) {
            return nullptr;
        }
        m_bottomRaster = m_lineNo;
    }
    return allocDbuf();
}

bool BandWeaver::flushCycle() {
    // Passes go on until no held line is left. A held line that no later pass can print (every
    // pass after the top passes starts beyond it), or a page end that runs out of its bound,
    // means a table whose passes do not print every line its number of times: the page end
    // fails then (kPdBwTable) instead of going on or reporting a page it did not print.
    const int32_t n = T(mwp::kCycle + m_r);
    // A pass is written before the first test, so even a page with no held line gets one.
    for (int32_t written = 0; written < kMaxFlushPasses; ++written) {
        if (!writeCyclePass(m_topRaster)) {
            return false;
        }
        if (!anyNumbered()) {
            return true;
        }
        if (m_bandCount > n && m_topRaster > m_lineNo) {
            break;
        }
    }
    m_error = pd::kPdBwTable;
    return false;
}

// Ends the page. Buffers are released and m_started is cleared on failure too, so a second call
// returns kPdBwNotStarted. Of the errors met while ending the page only kPdBwTable is passed on;
// the others become kPdWriteFailed.
pd::PdCode BandWeaver::Flush() {
    if (!m_started) {
        m_error = pd::kPdBwNotStarted;
        return m_error;
    }
    bool ok = true;
    if (m_outMode != 2) {
        ok = m_writer == Writer::Type0 ? flushType0() : flushCycle();
    }
    // The Reef form's page of directly sent lines ends without a byte.
    const bool direct = m_writer == Writer::Type0 && m_dotCode != 0;
    // m_bandCount is already one past the last pass, so an even value means that shiftR last ran
    // for an odd pass.
    if (ok && m_outMode == 0 && m_shiftOdd != 0 && m_bandCount % 2 == 0 &&
        !(direct && m_form == BwForm::Reef)) {
        ok = moveLeft(1);
    }
    releaseBuffers();
    m_started = false;
    if (ok && !m_outFailed) {
        return pd::kPdOk;
    }
    return m_error == pd::kPdBwTable ? m_error : pd::kPdWriteFailed;
}

// ---- Inter-file header -------------------------------------------------------------------

bool BandWeaver::interFileHeader() {
    std::vector<uint8_t> h;
    const int32_t t = m_weaveType;
    // Four planes in two-bit mode give 64 + 1 + 1 = 66.
    const uint8_t planeByte = uint8_t(m_planes * 16 + (m_twoBit ? 1 : 0) + 1);
    // Types above 6 get a fixed 8-byte header without a pass list.
    if (t > 6) {
        h = {0, 0, 0, planeByte};
        AppendBE16(h, uint16_t(m_imSt));
        AppendBE16(h, 0);
        return emit(h.data(), h.size());
    }
    const int32_t r = m_r;
    const int32_t k = T(t == 0 ? mwp1::kTopPasses + r : mwp::kCycle + r);
    // The rows writePass receives for one band, blank ones included: 61 + 3 = 64 for type 0.
    int32_t bandRows = 0;
    if (t == 0) {
        bandRows = T(mwp1::kFeed) + T(mwp1::kOverlap) + T(mwp1::kTrailing) + T(mwp1::kLeading);
    } else if (t == 1) {
        bandRows = T(mwp::kRows) + T(mwp::kLeading2) + T(mwp::kTrailing2);
    } else {
        bandRows = T(mwp::kRows) + T(mwp::kLeadingN) + T(mwp::kTrailingN);
    }
    // The length in bytes of the pass list that follows, two bytes a pass.
    h.push_back(uint8_t(2 * k));
    h.push_back(uint8_t(bandRows));
    for (int32_t i = 0; i < k; ++i) {
        const int32_t feed = t == 0 ? T(mwp1::kFeed) : T(mwp::kFeeds + 64 * r + i);
        // The pass value shares the first byte with the high bits of the feed: type 3 with value 3
        // and feed 15 gives C0 0F. The shift leaves 7, 6 or 5 bits for feed >> 8, and a larger
        // feed would run into the value.
        int32_t second = 0;
        if (t == 1) {
            second = T(mwp::kDotSize + 64 * r + i) << 7;
        } else if (t == 2) {
            second = T(mwp::kPhase + 64 * r + i) << 7;
        } else if (t == 3 || t == 5) {
            second = T(mwp::kPhase + 64 * r + i) << 6;
        } else if (t == 6) {
            second = T(mwp::kPhase + 64 * r + i) << 5;
        }
        h.push_back(uint8_t((feed >> 8) | second));
        h.push_back(uint8_t(feed));
    }
    // Mode byte: the weave form, plus 16 for each resolution step the form names.
    uint8_t modeByte = 0;
    int32_t rowBytes = m_lineSize;
    switch (t) {
    case 0:
    case 1:
        modeByte = uint8_t(t + (m_hres == 720 ? 16 : 0));
        break;
    case 2:
        modeByte = uint8_t(2 + (m_hres == 720 ? 16 : m_hres == 1440 ? 32 : 0));
        rowBytes = m_bytes2;
        break;
    case 3:
    case 5:
        modeByte = uint8_t(5 + (m_hres == 720 ? 16 : m_hres == 1440 ? 32 : 0));
        rowBytes = m_hres == 1440 ? m_bytes4 : m_bytes2;
        break;
    default: // 6
        modeByte = uint8_t(6 + (m_hres == 720    ? 16
                                : m_hres == 1440 ? 32
                                : m_hres == 2880 ? 48
                                                 : 0));
        rowBytes = m_hres == 2880   ? ((m_imSt + 3) / 4 + 7) / 8
                   : m_hres == 1440 ? m_bytes4
                                    : m_bytes2;
        break;
    }
    // Six bytes close the header, so one with 4 passes has 2 + 8 + 6 = 16.
    h.push_back(modeByte);
    h.push_back(planeByte);
    AppendBE16(h, uint16_t(m_imSt));
    AppendBE16(h, uint16_t(rowBytes));
    return emit(h.data(), h.size());
}

} // namespace hl::bw
