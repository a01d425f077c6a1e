/*
 * Serialises dot-size tables, calibration configurations, rate tables, ink lists and calibration
 * records into little-endian byte resources, plus one resource in text form. Most binary writers
 * reserve a zeroed header, store its fields by offset with put16() and put32(), append the data,
 * and fill in offsets or the total size once these are known. The functions share no state: each
 * returns its own buffer. Numbers are narrowed to their field width without a check, so callers
 * keep them in range.
 */
#include "reswriter/DotSizeWriter.h"

#include "engine-b/halftone/DotSizeLayout.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <stdexcept>

namespace hl::res {

namespace {

using Buf = std::vector<uint8_t>;
namespace smb = genB::smb;
namespace calibcfg = genB::calibcfg;
namespace rateres = genB::rateres;
namespace calibrec = genB::calibrec;

// Stores at `off`, growing the buffer when the field lies past its end.
void put16(Buf& b, size_t off, uint32_t v) {
    // Growing fills the gap with zeros; a field inside the buffer is overwritten in place, which
    // is how offsets are filled in later.
    if (b.size() < off + 2) {
        b.resize(off + 2);
    }
    hl::StoreLE16(b.data() + off, uint16_t(v));
}
void put32(Buf& b, size_t off, uint32_t v) {
    if (b.size() < off + 4) {
        b.resize(off + 4);
    }
    hl::StoreLE32(b.data() + off, v);
}
void add8(Buf& b, uint32_t v) {
    b.push_back(uint8_t(v));
}
void add16(Buf& b, uint32_t v) {
    hl::AppendLE16(b, uint16_t(v));
}
void add32(Buf& b, uint32_t v) {
    hl::AppendLE32(b, v);
}

// Starts a resource with a full-size zeroed header, so data appended next begins at kHeaderBytes
// and header fields a writer does not set read as zero.
Buf tagged(uint32_t version) {
    Buf b(smb::kHeaderBytes, 0);
    std::copy(std::begin(genB::kSmbTag), std::end(genB::kSmbTag), b.begin() + smb::kTag);
    put32(b, smb::kVersion, version);
    return b;
}

// Rates row after row (kind 0).
void addRows(Buf& b, const DotRateTable& t, int32_t bytes) {
    for (const auto& row : t.rows) {
        for (int32_t k = 0; k < t.size_num; ++k) {
            // Width 1 keeps the low 8 bits of a rate; any other width writes 16 bits. size_num
            // must not exceed eight, the number of rates a row holds.
            bytes == 1 ? add8(b, row[k]) : add16(b, row[k]);
        }
    }
}

} // namespace

// Gives every row the same rates: {100, 50, 20} makes size_num 3 and each row 100, 50, 20 followed
// by zeros. Pass at most eight rates, because size_num takes their full count while a row holds
// eight.
DotRateTable FlatTable(std::vector<uint16_t> rates, std::vector<uint16_t> sizes, int32_t rows) {
    DotRateTable t;
    t.size_num = static_cast<int32_t>(rates.size());
    std::array<uint16_t, 8> row{};
    for (size_t k = 0; k < rates.size() && k < 8; ++k) {
        row[k] = rates[k];
    }
    t.rows.assign(size_t(rows), row);
    for (size_t k = 0; k < sizes.size() && k < 8; ++k) {
        t.dot_size[k] = sizes[k];
    }
    return t;
}

// Makes rates that climb in 256 stairs, whatever multiple of 256 the row count is. With 512 rows
// skip is 2, so rows 0 and 1 hold 0, rows 2 and 3 hold one step, and row 511 holds 255 steps.
// Fewer than 256 rows would make skip zero and the division invalid. A step above 257 no longer
// fits 16 bits at the top stair.
DotRateTable RampTable(std::vector<uint16_t> step, std::vector<uint16_t> sizes, int32_t rows) {
    DotRateTable t = FlatTable(std::vector<uint16_t>(step.size(), 0), sizes, rows);
    const int32_t skip = rows / 256;
    for (int32_t r = 0; r < rows; ++r) {
        for (size_t k = 0; k < step.size() && k < 8; ++k) {
            t.rows[size_t(r)][k] = uint16_t((r / skip) * step[k]);
        }
    }
    return t;
}

// Writes a bare block of 256 x 3 = 768 bytes with no tag, version or size. Fewer than 256 rows
// throws from at(); further rows and dot sizes are ignored.
std::vector<uint8_t> WriteSmbUntagged(const DotRateTable& t) {
    Buf b;
    for (int32_t r = 0; r < 256; ++r) {
        for (int32_t k = 0; k < 3; ++k) {
            add8(b, t.rows.at(size_t(r))[k]);
        }
    }
    return b;
}

// Lays out the header, the rates row by row, a zero 32-bit word, then one 16-bit dot size per
// column. Of bits, shift and form only bits changes the layout: 8 gives one byte per rate, 16
// gives two.
std::vector<uint8_t> WriteSmbV3(const DotRateTable& t, int32_t bits, int32_t shift, int32_t form) {
    Buf b = tagged(3);
    put16(b, smb::kSizeNum, uint32_t(t.size_num));
    put16(b, smb::kRows, uint32_t(t.rows.size()));
    put16(b, smb::kBits, uint32_t(bits));
    put16(b, smb::kShift, uint32_t(shift));
    put16(b, smb::kForm, uint32_t(form));
    addRows(b, t, bits / 8);
    add32(b, 0); // the kV3SizesGap word
    for (int32_t k = 0; k < t.size_num; ++k) {
        add16(b, t.dot_size[k]);
    }
    put32(b, smb::kSize, uint32_t(b.size()));
    return b;
}

// Reuses the version 3 layout with 8-bit rates and only overwrites two header fields. The length
// does not change, so the size already stored stays right.
std::vector<uint8_t> WriteSmbV0(const DotRateTable& t) {
    Buf b = WriteSmbV3(t, 8, 0, 0);
    put32(b, smb::kVersion, 0);
    put16(b, smb::kBits, 0);
    return b;
}

// Puts the rates of `other` before those of `black`, each with its own column count and rate
// width. Only the row count of `other` is stored, so `black` needs as many rows. Dot sizes are not
// written.
std::vector<uint8_t> WriteSmbV2(const DotRateTable& other, const DotRateTable& black,
                                int32_t other_bytes, int32_t black_bytes) {
    Buf b = tagged(2);
    b[smb::kV2SizeNumOther] = uint8_t(other.size_num);
    b[smb::kV2SizeNumBlack] = uint8_t(black.size_num);
    put16(b, smb::kRows, uint32_t(other.rows.size()));
    b[smb::kV2BytesOther] = uint8_t(other_bytes);
    b[smb::kV2BytesBlack] = uint8_t(black_bytes);
    addRows(b, other, other_bytes);
    addRows(b, black, black_bytes);
    put32(b, smb::kSize, uint32_t(b.size()));
    return b;
}

std::vector<uint8_t> WriteSmbV4(const SmbV4& v) {
    Buf b = tagged(4);
    put16(b, smb::kRows, uint32_t(v.rows));
    put16(b, smb::kBits, uint32_t(v.bits));
    put16(b, smb::kShift, uint32_t(v.shift));
    put16(b, smb::kForm, uint32_t(v.form));
    // A negative table_num stands for the real number of tables; any other value is stored as
    // given, even if it differs.
    put16(b, smb::kV4TableNum, uint32_t(v.table_num < 0 ? int32_t(v.tables.size()) : v.table_num));
    put16(b, smb::kV4ColourNum, uint32_t(v.colours.size()));
    // Room for the colour entries is reserved first, so that the table blocks land behind them and
    // their offsets are final.
    b.resize(smb::kV4Colours + smb::kV4ColourBytes * v.colours.size(), 0);
    std::vector<uint32_t> block(v.tables.size());
    for (size_t t = 0; t < v.tables.size(); ++t) {
        const DotRateTable& tab = v.tables[t];
        block[t] = uint32_t(b.size());
        Buf blk(smb::kV4BlockBytes, 0);
        put16(blk, smb::kV4BlockSizeNum, uint32_t(tab.size_num));
        std::copy(tab.present.begin(), tab.present.end(), blk.begin() + smb::kV4BlockPresent);
        for (int32_t k = 0; k < tab.size_num; ++k) {
            put16(blk, smb::kV4BlockDotSizes + smb::kV4BlockDotSizeStride * size_t(k),
                  tab.dot_size[k]);
        }
        // Rates go column by column here, not row by row: with 256 rows of 16-bit rates, the first
        // dot size fills 512 bytes before the second begins.
        for (int32_t k = 0; k < tab.size_num; ++k) {
            for (const auto& row : tab.rows) {
                v.bits == 8 ? add8(blk, row[k]) : add16(blk, row[k]);
            }
        }
        b.insert(b.end(), blk.begin(), blk.end());
    }
    // Each colour points to its table's block by offset from the start of the resource. Colours
    // may share a block; an index with no table throws from at().
    for (size_t i = 0; i < v.colours.size(); ++i) {
        const size_t colour = smb::kV4Colours + smb::kV4ColourBytes * i;
        b[colour] = v.colours[i].first;
        put32(b, colour + smb::kV4ColourBlock, block.at(size_t(v.colours[i].second)));
    }
    put32(b, smb::kSize, uint32_t(b.size()));
    return b;
}

// Fills one small version 5 set. Its two planes hold 0 to 255 and 1000 to 1255, ranges that do not
// overlap, so a rate shows which plane it was read from.
SmbV5 SampleSmbV5(int32_t rc_type) {
    SmbV5 v;
    v.rc_type = rc_type;
    v.formats = {{4080, {10, 20, 30}}};
    SmbV5::Table t;
    t.planes.resize(2);
    for (int r = 0; r < 256; ++r) {
        t.planes[0][size_t(r)] = uint16_t(r);
        t.planes[1][size_t(r)] = uint16_t(1000 + r);
    }
    t.size_index = {2, 0};
    v.tables = {t};
    SmbV5::CodeTable ct;
    for (int l = 0; l < 256; ++l) {
        ct.codes[size_t(l)] = uint16_t(l * 128);
    }
    v.code_tables = {ct};
    v.colours = {{1, 0, 0}, {0, 0, 255}};
    return v;
}

// Writes a chunk directory behind the header, then the elements it points to. The directory's size
// is worked out and reserved first, the elements are appended while their offsets are noted, and
// the directory is filled in last. Element counts are stored in one byte, so a chunk can list at
// most 255.
std::vector<uint8_t> WriteSmbV5(const SmbV5& v) {
    Buf b = tagged(5);
    put16(b, smb::kSizeNum, 256);
    b[smb::kV5RcType] = uint8_t(v.rc_type);
    // Element counts of chunks 0..5 and their element sizes.
    const size_t counts[6] = {
        v.colours.size(),    v.formats.size(), 1, v.tables.size(), v.code_tables.empty() ? 0u : 1u,
        v.code_tables.size()};
    // Without code tables, chunks 4 and 5 are left out of the directory altogether.
    const int32_t chunks = v.code_tables.empty() ? 4 : 6;
    size_t dir_size = 1;
    for (int32_t id = 0; id < chunks; ++id) {
        // Three bytes of chunk head, then 5 bytes per colour (ink and offset) or 4 per other
        // element. For SampleSmbV5() that is 1 + 13 + 5 x 7 = 49 bytes.
        dir_size += 3 + counts[id] * (id == 0 ? 5 : 4);
    }
    const size_t dir = smb::kHeaderBytes;
    put32(b, smb::kChunkDir, uint32_t(dir));
    b.resize(dir + dir_size, 0);
    // Data after the directory; remember each element's offset.
    std::vector<uint32_t> offs[6];
    // The calls for a chunk must match counts[id] in number and order, because the directory loop
    // reads offs[id][e] for each counted element.
    auto place = [&](int32_t id, const Buf& data) {
        offs[id].push_back(uint32_t(b.size()));
        b.insert(b.end(), data.begin(), data.end());
    };
    for (const auto& c : v.colours) {
        place(0, Buf{c.table, c.code_table});
    }
    for (const auto& f : v.formats) {
        Buf d{2};
        add16(d, f.max_value);
        add8(d, uint32_t(f.sizes.size()));
        for (uint16_t s : f.sizes) {
            add16(d, s);
            add32(d, 0);
        }
        place(1, d);
    }
    place(2, Buf{v.target});
    for (const auto& t : v.tables) {
        Buf d{0, 0, t.format, uint8_t(t.planes.size()), 0, 0};
        for (const auto& p : t.planes) {
            for (uint16_t r : p) {
                add16(d, r);
            }
        }
        for (uint8_t i : t.size_index) {
            add8(d, i);
        }
        place(3, d);
    }
    if (!v.code_tables.empty()) {
        place(4, Buf{0, 0, v.code_stride, v.code_bits});
        for (const auto& c : v.code_tables) {
            Buf d{c.format, c.table};
            for (uint16_t x : c.codes) {
                add16(d, x);
            }
            place(5, d);
        }
    }
    size_t p = dir;
    b[p++] = uint8_t(chunks);
    for (int32_t id = 0; id < chunks; ++id) {
        b[p++] = uint8_t(id);
        b[p++] = uint8_t(counts[id]);
        b[p++] = uint8_t(id == 0 ? 5 : 4);
        for (size_t e = 0; e < counts[id]; ++e) {
            if (id == 0) {
                b[p++] = v.colours[e].ink;
            }
            put32(b, p, offs[id][e]);
            p += 4;
        }
    }
    return b;
}

ConfigRecord ConfigSizes(uint8_t a, uint8_t b, uint8_t c) {
    return {0, {1, a, b, c}};
}
ConfigRecord ConfigFixed() {
    return {1, {2, 0, 1}};
}
ConfigRecord ConfigSizeList(uint8_t c) {
    ConfigRecord r{2, {}};
    for (uint8_t i = 0; i < c; ++i) {
        r.data.push_back(i);
    }
    return r;
}
// The name ends with a zero byte. The ink lists follow the count and k back to back, with no
// length or separator of their own.
ConfigRecord ConfigInks(uint8_t out_type, const std::string& name, uint8_t k,
                        const std::vector<std::vector<uint8_t>>& inks) {
    ConfigRecord r{3, {out_type}};
    r.data.insert(r.data.end(), name.begin(), name.end());
    r.data.push_back(0);
    r.data.push_back(uint8_t(inks.size()));
    r.data.push_back(k);
    for (const auto& ink : inks) {
        r.data.insert(r.data.end(), ink.begin(), ink.end());
    }
    return r;
}
ConfigRecord ConfigModes(const std::vector<std::pair<std::string, uint8_t>>& entries) {
    ConfigRecord r{4, {}};
    add16(r.data, uint32_t(entries.size()));
    for (const auto& [name, o] : entries) {
        r.data.insert(r.data.end(), name.begin(), name.end());
        r.data.push_back(0);
        r.data.push_back(o);
    }
    return r;
}
ConfigRecord ConfigEnd() {
    return {255, {}};
}

namespace {
// The tag, then zero bytes up to the version.
Buf configHead() {
    Buf b(std::begin(genB::kCalibConfigTag), std::end(genB::kCalibConfigTag));
    b.resize(calibcfg::kVersion, 0);
    return b;
}
} // namespace

// Writes the records in the order given. No end record is added here: a caller that wants one
// passes ConfigEnd(), which is then counted like the others.
std::vector<uint8_t> WriteConfigV1(const std::vector<ConfigRecord>& records) {
    Buf b = configHead();
    add16(b, 1);
    add16(b, uint32_t(records.size())); // kV1RecordNum
    for (const auto& r : records) {
        // The stored length covers the record head as well, so ConfigFixed() with its three data
        // bytes gives 3 + kV1RecordHead.
        add16(b, uint32_t(r.data.size() + calibcfg::kV1RecordHead));
        add8(b, r.type);
        b.insert(b.end(), r.data.begin(), r.data.end());
    }
    return b;
}

std::vector<uint8_t> WriteConfigV2(const std::vector<std::pair<std::string, uint8_t>>& list1,
                                   const std::vector<std::pair<std::string, uint8_t>>& list2,
                                   const std::vector<ConfigV2Mode>& modes) {
    Buf b = configHead();
    add16(b, 2);
    b.resize(calibcfg::kV2HeaderBytes, 0);
    // Appends a list and returns where it starts, for the header field. The length byte of a name
    // includes its closing zero, so "PLAIN" is stored with 6.
    auto list = [&](const std::vector<std::pair<std::string, uint8_t>>& l) {
        const uint32_t at = uint32_t(b.size());
        add8(b, uint32_t(l.size()));
        for (const auto& [name, no] : l) {
            add8(b, uint32_t(name.size() + 1));
            b.insert(b.end(), name.begin(), name.end());
            add8(b, 0);
            add8(b, no);
        }
        return at;
    };
    put32(b, calibcfg::kV2List1, list(list1));
    // This offset and the mode table's are 16-bit, so both parts must start below 65536.
    put16(b, calibcfg::kV2List2, list(list2));
    const size_t table = b.size();
    put16(b, calibcfg::kV2ModeTable, uint32_t(table));
    add8(b, uint32_t(modes.size()));
    b.resize(table + 1 + calibcfg::kV2ModeBytes * modes.size(), 0);
    for (size_t i = 0; i < modes.size(); ++i) {
        const ConfigV2Mode& m = modes[i];
        const size_t e = table + 1 + calibcfg::kV2ModeBytes * i;
        b[e] = m.out_type;
        b[e + 1] = m.out_bits;
        b[e + 2] = m.no1;
        b[e + 3] = m.no2;
        // Taken before the block is appended, so it is the offset of the level_sum byte that comes
        // next.
        put32(b, e + calibcfg::kV2ModeIndexBlock, uint32_t(b.size()));
        add8(b, m.level_sum);
        add8(b, m.k);
        b.insert(b.end(), m.indices.begin(), m.indices.end());
    }
    return b;
}

// Writes a directory of 16-bit words, a code and size_num offsets per entry, followed by the data.
// Two entries with three sizes take 2 x 4 x 2 = 16 directory bytes. Form 0 takes its data from
// `tables`, any other form from `lines`; an entry with fewer than size_num of them throws.
std::vector<uint8_t> WriteRateResource(int32_t form, int32_t size_num,
                                       const std::vector<RateEntry>& entries) {
    Buf b(std::begin(genB::kRateTag), std::end(genB::kRateTag));
    b.resize(rateres::kEntries, 0);
    put16(b, rateres::kWordA, 1);
    put16(b, rateres::kWordB, 1);
    put16(b, rateres::kWordC, 2);
    b[rateres::kCount] = uint8_t(entries.size());
    b[rateres::kSizeNum] = uint8_t(size_num);
    b[rateres::kForm] = uint8_t(form);
    const size_t dir = rateres::kEntries;
    b.resize(dir + entries.size() * (1 + size_t(size_num)) * 2, 0);
    size_t p = dir;
    for (const auto& e : entries) {
        put16(b, p, e.code);
        p += 2;
        for (int32_t d = 0; d < size_num; ++d, p += 2) {
            put16(b, p, uint32_t(b.size()));
            if (form == 0) {
                for (uint16_t v : e.tables.at(size_t(d))) {
                    add16(b, v);
                }
            } else {
                for (uint16_t v : e.lines.at(size_t(d))) {
                    add16(b, v);
                }
            }
        }
    }
    // Each offset is smaller than the final size, so this one check at the end covers all of them
    // after put16() has narrowed them.
    if (b.size() > 0xFFFF) {
        throw std::length_error("rate resource offsets are 16-bit");
    }
    return b;
}

// Stores no lengths: 254 closes a set and 255 the whole list. Set 1 with order {0, 2} becomes 1,
// 0, 2, 254, 255, and an empty list is just 255.
std::vector<uint8_t> WriteInkOrder(const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& e) {
    Buf b;
    for (const auto& [set, order] : e) {
        add8(b, set);
        b.insert(b.end(), order.begin(), order.end());
        add8(b, 254);
    }
    add8(b, 255);
    return b;
}

// A negative kind leaves out the leading byte, so the result is the ids alone.
std::vector<uint8_t> WriteInkIdBytes(int32_t kind, const std::vector<uint8_t>& ids) {
    Buf b;
    if (kind >= 0) {
        add8(b, uint32_t(kind));
    }
    b.insert(b.end(), ids.begin(), ids.end());
    return b;
}

// Builds the text line by line with CR LF ends. The row counts come from their own fields and not
// from the lists, so the caller decides whether they agree. Key names are part of the output,
// spelling included.
std::vector<uint8_t> WriteInkIdText(const InkIdText& t) {
    std::string s = "zzzz<ic_data>\r\n";
    auto key = [&](const char* k, const std::string& v) {
        s += std::string("<") + k + "=" + v + ">\r\n";
    };
    // A negative number leaves its key out of the text; zero is written.
    auto num = [&](const char* k, int32_t v) {
        if (v >= 0) {
            key(k, std::to_string(v));
        }
    };
    if (t.version) {
        key("version", "\"10_00\"");
    }
    num("ink_num", t.ink_num);
    num("id_row", t.id_row);
    for (size_t r = 0; r < t.ids.size(); ++r) {
        // A row is its index, a colon and the ids joined by dashes: {4, 5, 6} as the first row
        // gives 0:4-5-6.
        std::string v = std::to_string(r) + ":";
        for (size_t i = 0; i < t.ids[r].size(); ++i) {
            v += (i ? "-" : "") + std::to_string(t.ids[r][i]);
        }
        key("id", v);
    }
    num("fid_row", t.fid_row);
    for (size_t i = 0; i < t.fids.size(); ++i) {
        key("fid", std::to_string(i) + ":" + std::to_string(t.fids[i]));
    }
    for (const auto& c : t.color_cnv) {
        key("color_cnv", c);
    }
    num("default_id_step", t.id_step);
    num("default_id_lowest_value", t.lowest);
    num("default_rank_lower_limmt", t.lower);
    num("default_rank_upper_limmt", t.upper);
    num("default_nc_range", t.nc_range);
    if (!t.mode.empty()) {
        s += "<!-- print modes -->\r\n<mode>" + t.mode + "</mode>\r\n";
    }
    // Inserted as it stands, so the caller supplies any line ends.
    s += t.extra;
    s += "</ic_data>\r\n";
    return Buf(s.begin(), s.end());
}

// Set 3 with the single row {7, 8} gives the letters CW and a colon, then 3, 7, 8, 254 and the
// final 255.
std::vector<uint8_t> MountedIds(uint8_t ink_set, const std::vector<std::vector<uint8_t>>& rows) {
    Buf b;
    for (const auto& r : rows) {
        b.insert(b.end(), {'C', 'W', ':'});
        add8(b, ink_set);
        b.insert(b.end(), r.begin(), r.end());
        add8(b, 254);
    }
    add8(b, 255);
    return b;
}

// The ink entries lie inside the reserved header and the values behind it, so the number of inks
// is limited to what fits between kInks and kHeaderBytes.
std::vector<uint8_t> WriteCalibRecord(const std::vector<CalibInk>& inks, uint32_t version) {
    Buf b(calibrec::kHeaderBytes, 0);
    put32(b, calibrec::kVersion, version);
    put32(b, calibrec::kEntries, 256);
    put32(b, calibrec::kTableType, 12);
    put32(b, calibrec::kInkCount, uint32_t(inks.size()));
    for (size_t i = 0; i < inks.size(); ++i) {
        const size_t ink = calibrec::kInks + calibrec::kInkBytes * i;
        put32(b, ink, uint32_t(b.size()));
        put32(b, ink + calibrec::kInkCode, inks[i].code);
        for (uint16_t v : inks[i].values) {
            add16(b, v);
        }
    }
    put32(b, calibrec::kSize, uint32_t(b.size()));
    return b;
}

// Scales each index by 16, so 1 gives 16 and 255 gives 4080.
std::array<uint16_t, 256> IdentityCalibTable() {
    std::array<uint16_t, 256> t{};
    for (int32_t i = 0; i < 256; ++i) {
        t[size_t(i)] = uint16_t(i << 4);
    }
    return t;
}

} // namespace hl::res
