#include "jobdecode/JobDecoder.h"

#include "microweave/MwPackBits.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace hl::jobdecode {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxEeText = 64; // the 1284.4 exit text ends with its second line feed

std::string hex(uint8_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02X", v);
    return b;
}

class Decoder {
public:
    Decoder(std::span<const uint8_t> job, const DecodeOptions& o) : m_job(job), m_opt(o) {
        m_out.h_res = o.h_res;
        m_out.v_res = o.v_res;
    }

    DecodedJob run() {
        while (m_at < m_job.size() && m_out.errors.size() < m_opt.max_errors && !m_stop) {
            step();
        }
        if (m_out.h_res == 0) {
            m_out.h_res = 720;
        }
        if (m_out.v_res == 0) {
            m_out.v_res = 720;
        }
        return std::move(m_out);
    }

private:
    bool has(size_t n) const { return n <= m_job.size() - m_at; }
    uint8_t u8(size_t off) const { return m_job[m_at + off]; }
    uint16_t le16(size_t off) const { return uint16_t(u8(off) | (u8(off + 1) << 8)); }
    uint32_t le32(size_t off) const {
        return uint32_t(le16(off)) | (uint32_t(le16(off + 2)) << 16);
    }

    void error(size_t offset, std::string message) {
        m_out.errors.push_back({offset, std::move(message)});
    }
    // A malformed command: reported, and decoding stops.
    void fatal(std::string message) {
        error(m_at, std::move(message));
        m_stop = true;
    }
    void record(CommandKind kind, std::string name, size_t length, size_t paramFrom) {
        JobCommand c;
        c.offset = m_at;
        c.kind = kind;
        c.name = std::move(name);
        c.params.assign(m_job.begin() + ptrdiff_t(m_at + paramFrom),
                        m_job.begin() + ptrdiff_t(m_at + length));
        m_out.commands.push_back(std::move(c));
    }

    int32_t hres() const { return m_out.h_res != 0 ? m_out.h_res : 720; }
    int32_t vres() const { return m_out.v_res != 0 ? m_out.v_res : 720; }

    void step() {
        const uint8_t b = u8(0);
        if (b == 0x00) {
            ++m_at; // padding before the 1284.4 exit
            return;
        }
        if (b == 0x0D) {
            record(CommandKind::Pass, "CR", 1, 1);
            m_x = 0;
            ++m_at;
            return;
        }
        if (b == 0x0C) {
            record(CommandKind::Page, "FF", 1, 1);
            ++m_out.pages;
            m_x = 0;
            ++m_at;
            return;
        }
        if (b != kEsc) {
            fatal("unexpected byte " + hex(b) + " outside a command");
            return;
        }
        if (!has(2)) {
            fatal("command cut off after ESC");
            return;
        }
        switch (u8(1)) {
        case 0x01:
            exitPacketMode();
            return;
        case '@':
            record(CommandKind::Header, "ESC @", 2, 2);
            m_at += 2;
            return;
        case '(':
            extended();
            return;
        case 'r':
            fixed(3, CommandKind::Pass, "ESC r", [&] { setColour(u8(2)); });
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
                  [&] { m_x += int16_t(le16(2)) * int64_t(hres()) / unitH(); });
            return;
        case '$':
            fixed(4, CommandKind::Pass, "ESC $",
                  [&] { m_x = int64_t(le16(2)) * hres() / unitH(); });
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

    // Horizontal unit of ESC \ and ESC $ in dots per inch (the unit command's, else h_res).
    int64_t unitH() const { return m_unitH != 0 ? m_unitH : hres(); }

    template <typename F>
    void fixed(size_t length, CommandKind kind, const char* name, F apply) {
        if (!has(length)) {
            fatal(std::string(name) + " cut off");
            return;
        }
        record(kind, name, length, 2);
        apply();
        m_at += length;
    }

    void setColour(int32_t code) {
        m_colour = code;
        m_x = 0;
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
        fatal("ESC 01 exit text without its end");
    }

    // ESC ( c nL nH data.
    void extended() {
        if (!has(5)) {
            fatal("ESC ( command cut off");
            return;
        }
        const uint8_t letter = u8(2);
        const size_t n = le16(3);
        if (!has(5 + n)) {
            fatal(std::string("ESC ( ") + char(letter) + " longer than the job");
            return;
        }
        const std::string name = std::string("ESC ( ") + char(letter);
        switch (letter) {
        case 'R':
            record(CommandKind::Header, name, 5 + n, 5);
            m_at += 5 + n;
            remote();
            return;
        case 'U':
            if (n != 5 && n != 1) {
                fatal("ESC ( U with a parameter length of " + std::to_string(n));
                return;
            }
            record(CommandKind::Page, name, 5 + n, 5);
            if (n == 5) {
                const int32_t base = le16(8);
                const int32_t V = u8(6);
                const int32_t H = u8(7);
                if (V == 0 || H == 0) {
                    fatal("ESC ( U with a unit of 0");
                    return;
                }
                if (m_opt.v_res == 0) {
                    m_out.v_res = base / V;
                }
                if (m_opt.h_res == 0) {
                    m_out.h_res = base / H;
                }
                m_unitH = base / H;
            }
            break;
        case 'v':
        case 'V':
            if (n != 2 && n != 4) {
                fatal(name + " with a parameter length of " + std::to_string(n));
                return;
            }
            record(CommandKind::Pass, name, 5 + n, 5);
            {
                const int64_t value = n == 2 ? int64_t(le16(5)) : int64_t(le32(5));
                m_y = letter == 'v' ? m_y + value : value;
            }
            break;
        case '\\':
        case 'd':
            if (n != 4 || le16(5) == 0) {
                fatal(name + " malformed");
                return;
            }
            record(CommandKind::Pass, name, 5 + n, 5);
            if (letter == '\\') {
                m_x += int64_t(int16_t(le16(7))) * hres() / le16(5);
            } else {
                m_y += int64_t(int16_t(le16(7))) * vres() / le16(5);
            }
            break;
        case '$':
            if (n != 4) {
                fatal(name + " malformed");
                return;
            }
            record(CommandKind::Pass, name, 5 + n, 5);
            m_x = int64_t(le32(5)) * hres() / unitH();
            break;
        case 'r':
            if (n != 2) {
                fatal(name + " malformed");
                return;
            }
            record(CommandKind::Pass, name, 5 + n, 5);
            setColour(u8(5) * 256 + u8(6));
            break;
        case 'D':
            if (n != 4 || le16(5) == 0) {
                fatal(name + " malformed");
                return;
            }
            record(CommandKind::Page, name, 5 + n, 5);
            m_extBase = le16(5);
            m_extV = u8(7);
            m_extH = u8(8);
            break;
        default:
            // Settings that place no dot: graphics mode, dot size, print mode, extended mono,
            // unit number, firm mask, page format.
            record(letter == 'G' || letter == 'C' || letter == 'c' || letter == 'S'
                       ? CommandKind::Page
                       : CommandKind::Pass,
                   name, 5 + n, 5);
            break;
        }
        m_at += 5 + n;
    }

    // Remote-mode records (two letters, nL nH, data) up to ESC 00 00 00.
    void remote() {
        while (!m_stop) {
            if (has(4) && u8(0) == kEsc && u8(1) == 0 && u8(2) == 0 && u8(3) == 0) {
                record(CommandKind::Header, "REMOTE END", 4, 4);
                m_at += 4;
                return;
            }
            if (!has(4)) {
                fatal("remote mode without its end");
                return;
            }
            const uint8_t a = u8(0);
            const uint8_t b = u8(1);
            if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z') {
                fatal("malformed remote record " + hex(a) + " " + hex(b));
                return;
            }
            const size_t n = le16(2);
            if (!has(4 + n)) {
                fatal(std::string("remote record ") + char(a) + char(b) + " longer than the job");
                return;
            }
            record(CommandKind::Header, std::string("REMOTE ") + char(a) + char(b), 4 + n, 4);
            m_at += 4 + n;
        }
    }

    // The rows of a raster band: `rows` rows of `bytes` bytes, PackBits-coded when `coded`,
    // placed `spacing` rasters apart from the current vertical position, their dots `stepDots`
    // apart from the current horizontal position.
    void rows(size_t first, int32_t rows, size_t bytes, bool coded, int32_t bits, int64_t spacing,
              int64_t stepDots) {
        if (bits != 1 && bits != 2) {
            fatal("raster with " + std::to_string(bits) + " bits per dot");
            return;
        }
        size_t at = m_at + first;
        std::vector<uint8_t> row;
        DotPlane& plane = m_out.planes[m_colour];
        const int32_t dotsPerByte = 8 / bits;
        const uint8_t dotMask = uint8_t((1 << bits) - 1);
        for (int32_t j = 0; j < rows; ++j) {
            row.clear();
            const std::span<const uint8_t> rest = m_job.subspan(at);
            if (coded) {
                auto used = hl::mw::UnpackBits(rest, bytes, row);
                if (!used) {
                    error(at,
                          "row " + std::to_string(j) + " of the raster band: bad PackBits data");
                    m_stop = true;
                    return;
                }
                at += *used;
            } else {
                if (rest.size() < bytes) {
                    error(at, "row " + std::to_string(j) + " of the raster band cut off");
                    m_stop = true;
                    return;
                }
                row.assign(rest.begin(), rest.begin() + ptrdiff_t(bytes));
                at += bytes;
            }
            const int64_t raster = m_y - m_opt.top_offset + j * spacing;
            const bool any = std::any_of(row.begin(), row.end(), [](uint8_t v) { return v != 0; });
            if (!any) {
                continue;
            }
            if (raster < 0 || raster >= m_opt.max_rasters) {
                error(m_at, "dots on raster " + std::to_string(raster) + ", outside the page");
                continue;
            }
            std::vector<uint8_t>& dots = plane.rows[int32_t(raster)];
            for (size_t k = 0; k < row.size(); ++k) {
                for (int32_t d = 0; d < dotsPerByte; ++d) {
                    const uint8_t v = uint8_t((row[k] >> (8 - bits * (d + 1))) & dotMask);
                    if (v == 0) {
                        continue;
                    }
                    const int64_t col = m_x + (int64_t(k) * dotsPerByte + d) * stepDots;
                    if (col < 0 || col >= m_opt.max_dots) {
                        error(m_at, "dot at column " + std::to_string(col) + ", outside the page");
                        m_stop = m_out.errors.size() >= m_opt.max_errors;
                        return;
                    }
                    if (dots.size() <= size_t(col)) {
                        dots.resize(size_t(col) + 1, 0);
                    }
                    if (dots[size_t(col)] != 0) {
                        ++m_out.overlapping_dots;
                    }
                    dots[size_t(col)] |= v;
                }
            }
        }
        ++m_out.raster_bands;
        m_at = at;
        m_x = 0;
    }

    // ESC . c v h m nL nH: rows of (dots + 7) / 8 bytes, as the engine counts them.
    void rasterPlain() {
        if (!has(8)) {
            fatal("ESC . cut off");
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
        const int64_t spacing = int64_t(v) * vres() / 3600;
        const int64_t step = std::max<int64_t>(1, int64_t(h) * hres() / 3600);
        rows(8, m, (dots + 7) / 8, c == 1, m_opt.bits_per_dot, spacing, step);
    }

    // ESC i r c b nL nH mL mH: rows of n bytes; spacing and column step from ESC ( D.
    void rasterExtended() {
        if (!has(9)) {
            fatal("ESC i cut off");
            return;
        }
        if (m_extBase == 0) {
            fatal("ESC i before ESC ( D");
            return;
        }
        const uint8_t c = u8(3);
        if (c > 1) {
            fatal("ESC i with compression " + std::to_string(c));
            return;
        }
        record(CommandKind::Raster, "ESC i", 9, 2);
        m_colour = u8(2);
        const int64_t spacing = int64_t(m_extV) * vres() / m_extBase;
        const int64_t step = std::max<int64_t>(1, int64_t(m_extH) * hres() / m_extBase);
        rows(9, le16(7), le16(5), c == 1, u8(4), spacing, step);
    }

    std::span<const uint8_t> m_job;
    const DecodeOptions& m_opt;
    DecodedJob m_out;
    size_t m_at = 0;
    bool m_stop = false;
    int64_t m_x = 0; // horizontal position of the next band, in dots
    int64_t m_y = 0; // vertical position, in rasters
    int32_t m_colour = 0;
    int32_t m_unitH = 0;
    int32_t m_extBase = 0;
    int32_t m_extV = 0;
    int32_t m_extH = 0;
};

} // namespace

DecodedJob DecodeJob(std::span<const uint8_t> job, const DecodeOptions& options) {
    return Decoder(job, options).run();
}

std::vector<uint8_t> PackedRow(const DotPlane& plane, int32_t raster, int32_t bits, size_t bytes) {
    std::vector<uint8_t> out(bytes, 0);
    auto it = plane.rows.find(raster);
    if (it == plane.rows.end() || (bits != 1 && bits != 2)) {
        return out;
    }
    const size_t perByte = size_t(8 / bits);
    for (size_t col = 0; col < it->second.size() && col / perByte < bytes; ++col) {
        out[col / perByte] |= uint8_t(it->second[col] << (8 - bits * (int32_t(col % perByte) + 1)));
    }
    return out;
}

} // namespace hl::jobdecode
