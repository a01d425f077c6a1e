#include "jobdecode/JobDecoder.h"

#include "microweave/MwPackBits.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <type_traits>

namespace hl::jobdecode {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kMagic = 0x11;
constexpr size_t kMaxEeText = 64; // the 1284.4 exit text ends with its second line feed
// A run of 0x11 bytes longer than this, cut by the end of the bytes fed so far, is recorded in
// parts, so that a stream never holds an endless run.
constexpr size_t kMaxMagicRun = 64 * 1024;
// What a command that waits for more bytes takes of the next bytes at a time.
constexpr size_t kBufferedPiece = 64 * 1024;
constexpr int32_t kDefaultResolution = 720; // of the planes, when neither job nor options say

bool SameFormat(const PageFormat& a, const PageFormat& b) {
    return a.top_of_form == b.top_of_form && a.top_margin == b.top_margin &&
           a.bottom_margin == b.bottom_margin && a.page_length == b.page_length &&
           a.paper_width == b.paper_width && a.paper_length == b.paper_length;
}

std::string hex(uint8_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02X", v);
    return b;
}

// The printer's state: units, page format, head position. Vertical positions are rasters
// below the top margin, horizontal ones dots right of the left edge. Before ESC ( U the units
// are the dots of the planes (a job's raster part alone is written in them).
struct PrinterState {
    int32_t page_unit = 0; // dots per inch of the page-format values
    int32_t v_unit = 0;    // of ESC ( v and ESC ( V
    int32_t h_unit = 0;    // of ESC \, ESC $ and ESC ( $
    PageFormat page;
    int64_t x = 0;
    int64_t y = 0;
    int32_t colour = 0;
    int32_t ext_base = 0; // ESC ( D: base, nozzle spacing, column step
    int32_t ext_v = 0;
    int32_t ext_h = 0;
    // ESC ( i with interlace on: the printer spreads the lines over its nozzles itself, so the
    // rows of a raster are consecutive rasters whatever the nozzle spacing of ESC ( D.
    bool printer_weave = false;
    // Bits per dot of the page's first raster band (0 before it): the page prints in that mode.
    int32_t page_bits = 0;
    // Whether the paper was fed since the page's top-of-form (a page format or page length set
    // then makes the feed's position the top-of-form).
    bool fed = false;
};

class Decoder {
public:
    explicit Decoder(const DecodeOptions& o) : m_opt(o) {
        m_out.h_res = o.h_res;
        m_out.v_res = o.v_res;
    }

    // Decodes the whole commands of `bytes` (after what an earlier call left unread) and keeps
    // the rest, a command cut off, for the next call; `last`: the job ends with these bytes.
    // Bytes are copied only when a command waits for more, a piece at a time: a whole job is
    // read in place, and the buffer never holds more than one command and one piece.
    void feed(std::span<const uint8_t> bytes, bool last) {
        while (true) {
            if (done()) {
                std::vector<uint8_t>().swap(m_buffer);
                return;
            }
            const bool buffered = !m_buffer.empty();
            const std::span<const uint8_t> piece =
                buffered ? bytes.first(std::min(bytes.size(), kBufferedPiece)) : bytes;
            bytes = bytes.subspan(piece.size());
            if (buffered) {
                m_buffer.insert(m_buffer.end(), piece.begin(), piece.end());
            }
            read(buffered ? std::span<const uint8_t>(m_buffer) : piece, buffered,
                 last && bytes.empty());
            if (bytes.empty()) {
                return;
            }
        }
    }

    DecodedJob finish() {
        m_out.h_res = hres();
        m_out.v_res = vres();
        if (m_out.raster_bands == 0) {
            m_out.page = m_p.page;
        }
        return std::move(m_out);
    }

    size_t heldBytes() const { return m_buffer.capacity() + m_row.capacity() + m_rowBytes; }

private:
    bool done() const { return m_stop || m_out.errors.size() >= m_opt.max_errors; }

    // Reads the commands of `bytes` (the buffer when `buffered`); at the job's end (`end`) a
    // command without its bytes is cut off, else it waits for the next bytes.
    void read(std::span<const uint8_t> bytes, bool buffered, bool end) {
        m_job = bytes;
        m_at = 0;
        m_end = end;
        m_wait = false;
        // At the end, remote mode and a band are ended even when no byte is left for them.
        while (!done() && !m_wait &&
               (m_at < m_job.size() || (m_end && (m_remote || m_band)))) {
            if (m_band) {
                bandRows();
            } else {
                step();
            }
        }
        m_base += m_at;
        if (done() || m_at == m_job.size()) {
            m_buffer.clear();
        } else if (buffered) {
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + ptrdiff_t(m_at));
        } else {
            m_buffer.assign(m_job.begin() + ptrdiff_t(m_at), m_job.end());
        }
        m_job = {};
        m_at = 0;
    }

    bool has(size_t n) const { return n <= m_job.size() - m_at; }
    // True when the command being read needs more than `n` bytes that are not there yet:
    // it waits for them, or, at the job's end, is reported as cut off (`what`: the message, or
    // what makes it).
    template <typename What>
    bool cutOff(size_t n, const What& what) {
        if (has(n)) {
            return false;
        }
        if (!m_end) {
            m_wait = true;
        } else if constexpr (std::is_invocable_v<What>) {
            fatal(what());
        } else {
            fatal(what);
        }
        return true;
    }
    uint8_t u8(size_t off) const { return m_job[m_at + off]; }
    uint16_t le16(size_t off) const { return uint16_t(u8(off) | (u8(off + 1) << 8)); }
    uint32_t le32(size_t off) const {
        return uint32_t(le16(off)) | (uint32_t(le16(off + 2)) << 16);
    }
    // A 16- or 32-bit signed parameter at `off`, by the parameter length n.
    int64_t signedValue(size_t off, size_t n) const {
        return n == 2 ? int64_t(int16_t(le16(off))) : int64_t(int32_t(le32(off)));
    }
    // The offset in the job of the byte `at` of the bytes being read.
    size_t offsetOf(size_t at) const { return m_base + at; }

    void error(size_t offset, std::string message) {
        m_out.errors.push_back({offset, std::move(message)});
    }
    // A malformed command, or one that the printer would not carry out: reported, and
    // decoding stops.
    void fatal(std::string message) {
        error(offsetOf(m_at), std::move(message));
        m_stop = true;
    }
    void record(CommandKind kind, std::string name, size_t length, size_t paramFrom) {
        if (!m_opt.keep_commands) {
            return;
        }
        JobCommand c;
        c.offset = offsetOf(m_at);
        c.kind = kind;
        c.name = std::move(name);
        c.params.assign(m_job.begin() + ptrdiff_t(m_at + paramFrom),
                        m_job.begin() + ptrdiff_t(m_at + length));
        m_out.commands.push_back(std::move(c));
    }

    int32_t hres() const { return m_out.h_res != 0 ? m_out.h_res : kDefaultResolution; }
    int32_t vres() const { return m_out.v_res != 0 ? m_out.v_res : kDefaultResolution; }
    // Values in a unit of `unit` dots per inch, as dots of the planes.
    int64_t toDots(int64_t value, int64_t unit) const {
        return unit == 0 ? value : value * hres() / unit;
    }
    int64_t toRasters(int64_t value, int64_t unit) const {
        return unit == 0 ? value : value * vres() / unit;
    }

    // ESC @: the printer's initial state (units, page format, position, colour).
    void initialise() { m_p = PrinterState{}; }

    // The vertical position after a feed; past the bottom margin the printer ejects the page,
    // above the top margin it cannot go.
    void moveTo(int64_t y, const std::string& name) {
        if (y < 0) {
            fatal(name + " to " + std::to_string(y) + " rasters, above the top margin");
            return;
        }
        const int64_t onPage = m_p.page.top_margin + y;
        if (m_p.page.bottom_margin && onPage > *m_p.page.bottom_margin) {
            fatal(name + " to raster " + std::to_string(y) + " below the top margin, past the " +
                  "bottom margin at " +
                  std::to_string(*m_p.page.bottom_margin - m_p.page.top_margin) +
                  ": the printer ejects the page");
            return;
        }
        m_p.fed = m_p.fed || y != m_p.y;
        m_p.y = y;
    }

    // ESC ( C and ESC ( c once the paper was fed on the page: as the printer does, the current
    // position becomes the top-of-form, the earlier format no longer holds, and the head stands
    // at the new format's top margin.
    void topOfFormHere() {
        if (!m_p.fed) {
            return;
        }
        const int64_t here = int64_t(m_p.page.top_margin) + m_p.y;
        m_p.page = PageFormat{};
        m_p.page.top_of_form = int32_t(here);
        m_p.page.top_margin = int32_t(here);
        m_p.y = 0;
        m_p.fed = false;
    }

    void step() {
        if (m_remote) {
            remoteRecord();
            return;
        }
        const uint8_t b = u8(0);
        if (b == 0x00) {
            ++m_at; // padding before the 1284.4 exit
            return;
        }
        if (b == kMagic) {
            // The run of 0x11 bytes a job may start with (before the 1284.4 exit).
            size_t n = 0;
            while (has(n + 1) && u8(n) == kMagic) {
                ++n;
            }
            if (!has(n + 1) && !m_end && n < kMaxMagicRun) {
                m_wait = true; // the run may go on in the next bytes
                return;
            }
            record(CommandKind::Header, "MAGIC", n, 0);
            m_at += n;
            return;
        }
        if (b == 0x0D) {
            record(CommandKind::Pass, "CR", 1, 1);
            m_p.x = 0; // back to the left edge
            ++m_at;
            return;
        }
        if (b == 0x0A) {
            // A line feed of the printer's line spacing, 1/6 inch unless a job sets another
            // (the jobs here never do).
            record(CommandKind::Pass, "LF", 1, 1);
            moveTo(m_p.y + vres() / 6, "LF");
            ++m_at;
            return;
        }
        if (b == 0x0C) {
            record(CommandKind::Page, "FF", 1, 1);
            ++m_out.pages;
            m_p.x = 0;
            m_p.y = 0;
            m_p.page_bits = 0;
            m_p.fed = false;
            // The next page's format counts from the paper's top edge again (in 64 bits: the
            // job's values are outside input).
            m_p.page.top_margin = int32_t(int64_t(m_p.page.top_margin) - m_p.page.top_of_form);
            if (m_p.page.bottom_margin) {
                m_p.page.bottom_margin =
                    int32_t(int64_t(*m_p.page.bottom_margin) - m_p.page.top_of_form);
            }
            m_p.page.top_of_form = 0;
            ++m_at;
            return;
        }
        if (b != kEsc) {
            fatal("unexpected byte " + hex(b) + " outside a command");
            return;
        }
        if (cutOff(2, "command cut off after ESC")) {
            return;
        }
        switch (u8(1)) {
        case 0x01:
            exitPacketMode();
            return;
        case '@':
            record(CommandKind::Header, "ESC @", 2, 2);
            initialise();
            m_at += 2;
            return;
        case '(':
            extended();
            return;
        case 'r':
            fixed(3, CommandKind::Pass, "ESC r", [&] { m_p.colour = u8(2); });
            return;
        case 'U':
            fixed(3, CommandKind::Pass, "ESC U", [] {});
            return;
        case 0x19:
            fixed(3, CommandKind::Header, "ESC EM", [] {});
            return;
        case 0x06:
            fixed(2, CommandKind::Pass, "ESC ACK", [] {});
            return;
        case '\\':
            fixed(4, CommandKind::Pass, "ESC \\",
                  [&] { m_p.x += toDots(int16_t(le16(2)), m_p.h_unit); });
            return;
        case '$':
            fixed(4, CommandKind::Pass, "ESC $", [&] { m_p.x = toDots(le16(2), m_p.h_unit); });
            return;
        case '.':
            rasterPlain();
            return;
        case 'i':
            rasterExtended();
            return;
        default:
            fatal("unknown command ESC " + hex(u8(1)));
            return;
        }
    }

    template <typename F>
    void fixed(size_t length, CommandKind kind, const char* name, F apply) {
        if (cutOff(length, [&] { return std::string(name) + " cut off"; })) {
            return;
        }
        record(kind, name, length, 2);
        apply();
        m_at += length;
    }

    void exitPacketMode() {
        const size_t end = std::min(m_job.size() - m_at, kMaxEeText);
        int feeds = 0;
        for (size_t i = 2; i < end; ++i) {
            if (u8(i) == 0x0A && ++feeds == 2) {
                record(CommandKind::Header, "ESC 01", i + 1, 2);
                m_at += i + 1;
                return;
            }
        }
        if (end < kMaxEeText && !m_end) {
            m_wait = true;
            return;
        }
        fatal("ESC 01 exit text without its end");
    }

    // ESC ( U: one unit for everything (n = 1, in 1/3600 inch) or page, vertical and
    // horizontal units over a base (n = 5).
    bool units(size_t n) {
        if (n == 1) {
            if (u8(5) == 0) {
                return false;
            }
            m_p.page_unit = m_p.v_unit = m_p.h_unit = 3600 / u8(5);
        } else {
            const int32_t base = le16(8);
            if (u8(5) == 0 || u8(6) == 0 || u8(7) == 0 || base / u8(5) == 0 ||
                base / u8(6) == 0 || base / u8(7) == 0) {
                return false;
            }
            m_p.page_unit = base / u8(5);
            m_p.v_unit = base / u8(6);
            m_p.h_unit = base / u8(7);
        }
        if (m_opt.v_res == 0) {
            m_out.v_res = m_p.v_unit;
        }
        if (m_opt.h_res == 0) {
            m_out.h_res = m_p.h_unit;
        }
        return true;
    }

    // ESC ( c nL nH data.
    void extended() {
        if (cutOff(5, "ESC ( command cut off")) {
            return;
        }
        const uint8_t letter = u8(2);
        const size_t n = le16(3);
        if (cutOff(5 + n, [&] {
                return std::string("ESC ( ") + char(letter) + " longer than the job";
            })) {
            return;
        }
        const std::string name = std::string("ESC ( ") + char(letter);
        auto lengthIs = [&](std::initializer_list<size_t> allowed) {
            if (std::find(allowed.begin(), allowed.end(), n) != allowed.end()) {
                return true;
            }
            fatal(name + " with a parameter length of " + std::to_string(n));
            return false;
        };
        switch (letter) {
        case 'R':
            record(CommandKind::Header, name, 5 + n, 5);
            m_at += 5 + n;
            m_remote = true;
            return;
        case 'U':
            if (!lengthIs({1, 5})) {
                return;
            }
            record(CommandKind::Page, name, 5 + n, 5);
            if (!units(n)) {
                fatal("ESC ( U with a unit of 0");
                return;
            }
            break;
        case 'C': // page length
            if (!lengthIs({2, 4})) {
                return;
            }
            record(CommandKind::Page, name, 5 + n, 5);
            topOfFormHere();
            m_p.page.page_length = int32_t(toRasters(signedValue(5, n), m_p.page_unit));
            break;
        case 'c': // page format: top and bottom margin from the top-of-form
            if (!lengthIs({4, 8})) {
                return;
            }
            record(CommandKind::Page, name, 5 + n, 5);
            topOfFormHere();
            {
                const int64_t top = toRasters(signedValue(5, n / 2), m_p.page_unit);
                const int64_t bottom = toRasters(signedValue(5 + n / 2, n / 2), m_p.page_unit);
                if (bottom <= top) {
                    fatal(name + " with the bottom margin at or above the top margin");
                    return;
                }
                m_p.page.top_margin = int32_t(m_p.page.top_of_form + top);
                m_p.page.bottom_margin = int32_t(m_p.page.top_of_form + bottom);
            }
            break;
        case 'S': // paper size: width and length
            if (!lengthIs({8})) {
                return;
            }
            record(CommandKind::Page, name, 5 + n, 5);
            m_p.page.paper_width = int32_t(toDots(le32(5), m_p.page_unit));
            m_p.page.paper_length = int32_t(toRasters(le32(9), m_p.page_unit));
            break;
        case 'v':
        case 'V':
            if (!lengthIs({2, 4})) {
                return;
            }
            record(CommandKind::Pass, name, 5 + n, 5);
            {
                const int64_t value = toRasters(signedValue(5, n), m_p.v_unit);
                moveTo(letter == 'v' ? m_p.y + value : value, name);
            }
            break;
        case '\\':
        case 'd':
            if (letter == 'd' && n == 1) {
                // The raster generator's data start: one parameter byte, the head does not move.
                record(CommandKind::Pass, name, 5 + n, 5);
                break;
            }
            if (n != 4 || le16(5) == 0) {
                fatal(name + " malformed");
                return;
            }
            record(CommandKind::Pass, name, 5 + n, 5);
            if (letter == '\\') {
                m_p.x += toDots(int16_t(le16(7)), le16(5));
            } else {
                moveTo(m_p.y + int64_t(int16_t(le16(7))) * vres() / le16(5), name);
            }
            break;
        case '$':
            if (!lengthIs({4})) {
                return;
            }
            record(CommandKind::Pass, name, 5 + n, 5);
            m_p.x = toDots(le32(5), m_p.h_unit);
            break;
        case '/': // relative horizontal move, signed, in the horizontal unit
            if (!lengthIs({4})) {
                return;
            }
            record(CommandKind::Pass, name, 5 + n, 5);
            m_p.x += toDots(signedValue(5, 4), m_p.h_unit);
            break;
        case 'r':
            if (n != 2) {
                fatal(name + " malformed");
                return;
            }
            record(CommandKind::Pass, name, 5 + n, 5);
            m_p.colour = u8(5) * 256 + u8(6);
            break;
        case 'i': // interlace: n = 1 (on or off), or 3 (01, the weave's number, 00)
            if (!lengthIs({1, 3})) {
                return;
            }
            record(CommandKind::Page, name, 5 + n, 5);
            m_p.printer_weave = u8(5) == 1;
            break;
        case 'D':
            if (n != 4 || le16(5) == 0) {
                fatal(name + " malformed");
                return;
            }
            record(CommandKind::Page, name, 5 + n, 5);
            m_p.ext_base = le16(5);
            m_p.ext_v = u8(7);
            m_p.ext_h = u8(8);
            break;
        default:
            // Settings that place no dot: graphics mode, dot size, print mode, extended mono,
            // unit number, firm mask.
            record(letter == 'G' ? CommandKind::Page : CommandKind::Pass, name, 5 + n, 5);
            break;
        }
        m_at += 5 + n;
    }

    // One remote-mode record (two letters, nL nH, data), or the mode's end ESC 00 00 00.
    void remoteRecord() {
        if (cutOff(4, "remote mode without its end")) {
            return;
        }
        if (u8(0) == kEsc && u8(1) == 0 && u8(2) == 0 && u8(3) == 0) {
            record(CommandKind::Header, "REMOTE END", 4, 4);
            m_at += 4;
            m_remote = false;
            return;
        }
        const uint8_t a = u8(0);
        const uint8_t b = u8(1);
        if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z') {
            fatal("malformed remote record " + hex(a) + " " + hex(b));
            return;
        }
        const size_t n = le16(2);
        if (cutOff(4 + n, [&] {
                return std::string("remote record ") + char(a) + char(b) + " longer than the job";
            })) {
            return;
        }
        record(CommandKind::Header, std::string("REMOTE ") + char(a) + char(b), 4 + n, 4);
        m_at += 4 + n;
    }

    // A dot that the page cannot hold: the reason, or nothing when it lies on the page.
    std::optional<std::string> offPage(int64_t raster, int64_t col) const {
        if (raster < m_p.page.top_margin) {
            return "above the top margin";
        }
        if (m_p.page.bottom_margin && raster >= *m_p.page.bottom_margin) {
            return "below the bottom margin";
        }
        if (raster < -int64_t(m_opt.max_rasters) || raster >= m_opt.max_rasters) {
            return "beyond the raster limit";
        }
        if (col < 0 || col >= m_opt.max_dots) {
            return col < 0 ? "left of the left edge" : "beyond the dot limit";
        }
        return std::nullopt;
    }

    // The rows of a raster band: `rows` rows of `bytes` bytes, PackBits-coded when `coded`,
    // `spacing` rasters apart from the head's vertical position, their dots `stepDots` apart
    // from its horizontal position. The header (`first` bytes) is read; the rows follow as
    // they arrive (bandRows). The head then stands right of the band's last dot.
    void rows(size_t first, int32_t rows, size_t bytes, bool coded, int32_t bits, int64_t spacing,
              int64_t stepDots) {
        if (bits != 1 && bits != 2) {
            fatal("raster with " + std::to_string(bits) + " bits per dot");
            return;
        }
        if (m_p.page_bits != 0 && bits != m_p.page_bits) {
            fatal("raster with " + std::to_string(bits) + " bits per dot on a page of " +
                  std::to_string(m_p.page_bits));
            return;
        }
        if (!m_opt.inks.empty() &&
            std::find(m_opt.inks.begin(), m_opt.inks.end(), m_p.colour) == m_opt.inks.end()) {
            fatal("raster in colour " + std::to_string(m_p.colour) +
                  ", an ink the printer does not have");
            return;
        }
        m_p.page_bits = bits;
        const auto row = m_opt.row_offsets.find(m_p.colour);
        m_band = Band{offsetOf(m_at), rows,     0,       bytes,
                      coded,          bits,     spacing, stepDots,
                      row == m_opt.row_offsets.end() ? 0 : row->second};
        m_at += first;
        if (m_opt.keep && (m_keptFor[0] != hres() || m_keptFor[1] != vres())) {
            m_kept = m_opt.keep(hres(), vres());
            m_keptFor = {hres(), vres()};
        }
        bandRows();
    }

    // The columns kept of raster `raster` (ascending, half open); nothing: every column.
    std::optional<std::vector<std::pair<int64_t, int64_t>>> keptColumns(int64_t raster) const {
        if (!m_opt.keep) {
            return std::nullopt;
        }
        std::vector<std::pair<int64_t, int64_t>> columns;
        for (const DotRect& r : m_kept) {
            if (raster >= r.y0 && raster < r.y1 && r.x0 < r.x1) {
                columns.emplace_back(r.x0, r.x1);
            }
        }
        std::sort(columns.begin(), columns.end());
        return columns;
    }

    // The rows of the band being read that have arrived; at the band's last row the band ends.
    void bandRows() {
        Band& band = *m_band;
        const int32_t dotsPerByte = 8 / band.bits;
        const uint8_t dotMask = uint8_t((1 << band.bits) - 1);
        DotPlane& plane = m_out.planes[m_p.colour];
        for (; band.row < band.rows; ++band.row) {
            m_row.clear();
            size_t at = m_at;
            const std::span<const uint8_t> rest = m_job.subspan(at);
            if (band.coded) {
                auto used = hl::mw::UnpackBits(rest, band.bytes, m_row);
                if (!used) {
                    // Every control byte makes at least one byte: a row whose coding fails
                    // on twice its length is malformed, a shorter rest may be cut off.
                    if (!m_end && rest.size() < 2 * band.bytes) {
                        m_wait = true;
                        return;
                    }
                    error(offsetOf(at), "row " + std::to_string(band.row) +
                                            " of the raster band: bad PackBits data");
                    m_stop = true;
                    return;
                }
                at += *used;
            } else {
                if (rest.size() < band.bytes) {
                    if (!m_end) {
                        m_wait = true;
                        return;
                    }
                    error(offsetOf(at),
                          "row " + std::to_string(band.row) + " of the raster band cut off");
                    m_stop = true;
                    return;
                }
                m_row.assign(rest.begin(), rest.begin() + ptrdiff_t(band.bytes));
                at += band.bytes;
            }
            const int64_t raster =
                m_p.page.top_margin + m_p.y + band.rowOffset + band.row * band.spacing;
            const auto kept = keptColumns(raster);
            size_t window = 0; // the first kept range not left of the dot (columns ascend)
            std::vector<uint8_t>* dots = nullptr;
            for (size_t k = 0; k < m_row.size(); ++k) {
                for (int32_t d = 0; d < dotsPerByte && m_row[k] != 0; ++d) {
                    const uint8_t v =
                        uint8_t((m_row[k] >> (8 - band.bits * (d + 1))) & dotMask);
                    if (v == 0) {
                        continue;
                    }
                    const int64_t col =
                        m_p.x + (int64_t(k) * dotsPerByte + d) * band.stepDots;
                    if (auto why = offPage(raster, col)) {
                        error(band.offset, "dot at raster " + std::to_string(raster) +
                                               ", column " + std::to_string(col) +
                                               ", outside the page (" + *why + ")");
                        m_stop = m_out.errors.size() >= m_opt.max_errors;
                        if (m_stop) {
                            return;
                        }
                        continue;
                    }
                    if (kept) {
                        while (window < kept->size() && col >= (*kept)[window].second) {
                            ++window;
                        }
                        if (window == kept->size() || col < (*kept)[window].first) {
                            continue;
                        }
                    }
                    if (dots == nullptr) {
                        dots = &plane.rows[int32_t(raster)];
                    }
                    if (dots->size() <= size_t(col)) {
                        m_rowBytes += size_t(col) + 1 - dots->size();
                        dots->resize(size_t(col) + 1, 0);
                    }
                    if ((*dots)[size_t(col)] != 0) {
                        ++m_out.overlapping_dots;
                    }
                    (*dots)[size_t(col)] |= v;
                }
            }
            m_at = at;
        }
        ++m_out.raster_bands;
        if (m_out.printed_pages.empty() || !SameFormat(m_out.printed_pages.back(), m_p.page)) {
            m_out.printed_pages.push_back(m_p.page);
        }
        m_out.page = m_p.page;
        m_p.x += int64_t(band.bytes) * dotsPerByte * band.stepDots;
        m_band.reset();
    }

    // ESC . c v h m nL nH: rows of (dots + 7) / 8 bytes; spacing and column step in 1/3600.
    void rasterPlain() {
        if (cutOff(8, "ESC . cut off")) {
            return;
        }
        const uint8_t c = u8(2);
        const int32_t v = u8(3);
        const int32_t h = u8(4);
        const int32_t m = u8(5);
        const size_t dots = le16(6);
        if (c > 1 || v == 0 || h == 0) {
            fatal("ESC . with compression " + std::to_string(c) + ", spacing " + std::to_string(v) +
                  ", column step " + std::to_string(h));
            return;
        }
        record(CommandKind::Raster, "ESC .", 8, 2);
        const int64_t spacing = toRasters(v, 3600);
        const int64_t step = std::max<int64_t>(1, toDots(h, 3600));
        rows(8, m, (dots + 7) / 8, c == 1, m_opt.bits_per_dot, spacing, step);
    }

    // ESC i r c b nL nH mL mH: rows of n bytes; spacing and column step from ESC ( D.
    void rasterExtended() {
        if (cutOff(9, "ESC i cut off")) {
            return;
        }
        if (m_p.ext_base == 0) {
            fatal("ESC i before ESC ( D");
            return;
        }
        const uint8_t c = u8(3);
        if (c > 1) {
            fatal("ESC i with compression " + std::to_string(c));
            return;
        }
        // The printer prints rows a whole number of the page's rasters apart and dots a whole
        // number of its dots apart (with its own interleave too: ESC ( D names the resolution).
        const auto whole = [&](int32_t spacing, int32_t res) {
            return int64_t(spacing) * res % m_p.ext_base == 0 &&
                   int64_t(spacing) * res >= m_p.ext_base;
        };
        if (!whole(m_p.ext_v, vres()) || !whole(m_p.ext_h, hres())) {
            fatal("ESC i with a raster spacing of " + std::to_string(m_p.ext_v) + " and a column " +
                  "step of " + std::to_string(m_p.ext_h) + " in 1/" +
                  std::to_string(m_p.ext_base) + " inch on a page of " +
                  std::to_string(hres()) + " x " + std::to_string(vres()) + " dpi");
            return;
        }
        record(CommandKind::Raster, "ESC i", 9, 2);
        m_p.colour = u8(2);
        const int64_t spacing = m_p.printer_weave ? 1 : toRasters(m_p.ext_v, m_p.ext_base);
        const int64_t step = toDots(m_p.ext_h, m_p.ext_base);
        rows(9, le16(7), le16(5), c == 1, u8(4), spacing, step);
    }

    // A raster band whose rows are being read.
    struct Band {
        size_t offset = 0; // of its command in the job
        int32_t rows = 0;
        int32_t row = 0; // the next row to read
        size_t bytes = 0;
        bool coded = false;
        int32_t bits = 0;
        int64_t spacing = 0;
        int64_t stepDots = 0;
        int64_t rowOffset = 0; // of the head row printing the band's colour
    };

    const DecodeOptions m_opt;
    DecodedJob m_out;
    std::span<const uint8_t> m_job; // the bytes being read: the buffer, or the caller's
    std::vector<uint8_t> m_buffer;  // the bytes of a command waiting for more
    size_t m_base = 0;              // the offset in the job of m_job's first byte
    size_t m_at = 0;
    bool m_end = false;  // the job's last bytes are being read
    bool m_wait = false; // the command at m_at waits for more bytes
    bool m_stop = false;
    bool m_remote = false; // inside ESC ( R, up to ESC 00 00 00
    std::optional<Band> m_band;
    std::vector<uint8_t> m_row;
    std::vector<DotRect> m_kept; // DecodeOptions::keep at m_keptFor's resolutions
    std::array<int32_t, 2> m_keptFor{0, 0};
    size_t m_rowBytes = 0; // the dots held in the planes
    PrinterState m_p;
};

} // namespace

struct JobStream::State : Decoder {
    using Decoder::Decoder;
};

JobStream::JobStream(const DecodeOptions& options) : m_state(std::make_unique<State>(options)) {}
JobStream::~JobStream() = default;
JobStream::JobStream(JobStream&&) noexcept = default;
JobStream& JobStream::operator=(JobStream&&) noexcept = default;

void JobStream::feed(std::span<const uint8_t> bytes) {
    m_state->feed(bytes, false);
}

DecodedJob JobStream::finish(std::span<const uint8_t> last) {
    m_state->feed(last, true);
    return m_state->finish();
}

size_t JobStream::heldBytes() const {
    return m_state->heldBytes();
}

DecodedJob DecodeJob(std::span<const uint8_t> job, const DecodeOptions& options) {
    return JobStream(options).finish(job);
}

std::vector<uint8_t> PackedRow(const DotPlane& plane, int32_t raster, int32_t bits, size_t bytes,
                               int32_t first) {
    std::vector<uint8_t> out(bytes, 0);
    auto it = plane.rows.find(raster);
    if (it == plane.rows.end() || (bits != 1 && bits != 2) || first < 0) {
        return out;
    }
    const size_t perByte = size_t(8 / bits);
    const std::vector<uint8_t>& dots = it->second;
    for (size_t d = 0; size_t(first) + d < dots.size() && d / perByte < bytes; ++d) {
        out[d / perByte] |=
            uint8_t(dots[size_t(first) + d] << (8 - bits * (int32_t(d % perByte) + 1)));
    }
    return out;
}

} // namespace hl::jobdecode
