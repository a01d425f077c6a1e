/*
 * Turns plain structs into text tables and little-endian binary resources. The two LUT writers
 * share one scheme: they collect tagged blocks in a list, size the header and directory from the
 * number of blocks, then append the blocks one by one while noting where each starts. The text
 * writers build their lines with a common join helper. Container sizes are narrowed to the width
 * of their field without a check, so callers must keep them in range.
 */
#include "reswriter/OmvoWriter.h"

#include "engine-b/halftone/DotSizeLayout.h"
#include "engine-b/omvo/OmvoLayout.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <stdexcept>

namespace hl::res {

namespace {

// The separator goes before each item but the first; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& v, const char* sep) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        out += (i == 0 ? "" : sep) + v[i];
    }
    return out;
}

void add16(Bytes& b, uint32_t v) {
    hl::AppendLE16(b, static_cast<uint16_t>(v));
}
void add32(Bytes& b, uint32_t v) {
    hl::AppendLE32(b, v);
}

} // namespace

// The name lists carry no labels and are told apart by line order. An empty list still writes its
// line break, so the lines after it keep their place.
std::string WriteOmvoLutIdText(const OmvoLutIdText& t) {
    std::string s = "; monochrome-photo LUT-ID table\n//" + std::to_string(t.version) + "\n";
    s += "; columns\n" + joined(t.columns, " ") + "\n";
    for (const auto& row : t.rows) {
        s += joined(row, "\t") + "\n";
    }
    s += "//\n" + joined(t.halftones, " ") + "\n";
    s += (t.media_base.empty() ? "" : t.media_base + " ") + joined(t.media, " ") + "\n";
    s += joined(t.doc_types, " ") + "\n";
    return s;
}

std::vector<std::vector<uint16_t>> OmvoRampRows(const std::vector<uint16_t>& step,
                                                int32_t levels) {
    // `levels` must not be negative: the cast would turn it into a huge size.
    std::vector<std::vector<uint16_t>> rows(static_cast<size_t>(levels));
    for (int32_t r = 0; r < levels; ++r) {
        for (uint16_t s : step) {
            // The product is cut to 16 bits. With 256 levels a step of 257 ends exactly at 255 *
            // 257 = 65535; a larger step wraps.
            rows[static_cast<size_t>(r)].push_back(static_cast<uint16_t>(r * s));
        }
    }
    return rows;
}

Bytes WriteOmvoLut(const OmvoLut& l) {
    std::vector<std::pair<std::string, Bytes>> blocks;
    // Returns null for an omitted tag, else the bytes of a new block that already begin with the
    // four tag letters. The pointer refers into `blocks` and the next push_back may invalidate it,
    // so one block must be finished before the next is opened.
    const auto block = [&](const char* tag) -> Bytes* {
        if (std::find(l.omit.begin(), l.omit.end(), tag) != l.omit.end()) {
            return nullptr;
        }
        blocks.push_back({tag, Bytes(tag, tag + 4)});
        return &blocks.back().second;
    };
    if (Bytes* b = block("rstp")) {
        b->push_back(static_cast<uint8_t>(l.resource_type));
    }
    if (Bytes* b = block("modl")) {
        add32(*b, static_cast<uint32_t>(l.model));
    }
    if (Bytes* b = block("reso")) {
        add16(*b, l.h_res);
        add16(*b, l.v_res);
    }
    if (Bytes* b = block("mdia")) {
        add16(*b, l.media);
    }
    if (Bytes* b = block("inkd")) {
        for (uint16_t v : l.ink_duty) {
            add16(*b, v);
        }
        add16(*b, l.ink_duty_total);
        for (uint16_t v : l.duty_ext) {
            add16(*b, v);
        }
    }
    if (Bytes* b = block("cdbg")) {
        add16(*b, l.double_gamma[0]);
        add16(*b, l.double_gamma[1]);
    }
    if (Bytes* b = block("gama")) {
        add32(*b, static_cast<uint32_t>(l.target_gamma));
    }
    if (Bytes* b = block("omvo")) {
        // Counted from the tag, the fixed fields end at offset 14 and the ink codes start at 15.
        // With 8 inks and 256 rows the level positions start at 23 and the amounts at 279.
        b->push_back(l.lut_kind);
        b->push_back(static_cast<uint8_t>(l.ink_codes.size()));
        b->push_back(l.color_count);
        add16(*b, static_cast<uint32_t>(l.rows.size()));
        add16(*b, static_cast<uint16_t>(l.base_gamma));
        b->push_back(l.lut_option);
        b->push_back(l.max_sel);
        b->push_back(0);
        b->push_back(0);
        b->insert(b->end(), l.ink_codes.begin(), l.ink_codes.end());
        for (size_t r = 0; r < l.rows.size(); ++r) {
            // One byte per level position: row numbers fit up to 256 rows and restart at 0 beyond
            // that.
            b->push_back(static_cast<uint8_t>(r));
        }
        for (const auto& row : l.rows) {
            // Rows go out at their own length, so each must hold ink_codes.size() amounts or the
            // later rows shift.
            for (uint16_t v : row) {
                add16(*b, v);
            }
        }
    }
    if (Bytes* b = block("encd")) {
        b->insert(b->end(), l.encd.begin(), l.encd.end());
    }
    if (Bytes* b = block("ctcn")) {
        b->push_back(l.ctcn_count);
        b->push_back(l.ctcn_color_count);
        b->push_back(l.ctcn_form);
        // Other forms end here, after 7 bytes. Form 4 has fixed array sizes whatever ctcn_count
        // says: codes at 8, ranges at 16, positions at 28, rates at 92, 188 bytes in total.
        if (l.ctcn_form == 4) {
            b->push_back(l.rate_unit);
            b->insert(b->end(), l.ctcn_codes.begin(), l.ctcn_codes.end());
            for (const auto& r : l.ranges) {
                add16(*b, static_cast<uint16_t>(r[0]));
                add16(*b, static_cast<uint16_t>(r[1]));
            }
            for (const auto& p : l.positions) {
                for (int16_t v : p) {
                    add16(*b, static_cast<uint16_t>(v));
                }
            }
            for (const auto& p : l.rates) {
                for (int16_t v : p) {
                    add16(*b, static_cast<uint16_t>(v));
                }
            }
        }
    }
    namespace lay = genB::omvolut;
    // The directory gets its full size first, because the offsets stored in it count from the
    // start of the resource and include it.
    Bytes out(lay::kDirectory + lay::kDirEntryBytes * blocks.size(), 0);
    hl::StoreLE32(out.data() + lay::kBlockCount, static_cast<uint32_t>(blocks.size()));
    for (size_t k = 0; k < blocks.size(); ++k) {
        const size_t dir = lay::kDirectory + lay::kDirEntryBytes * k;
        std::copy_n(blocks[k].first.data(), 4, out.begin() + static_cast<std::ptrdiff_t>(dir));
        // The current size is where the block is about to land, so the offset must be stored
        // before the insert. out.data() is fetched anew each round since the insert may
        // reallocate.
        hl::StoreLE32(out.data() + dir + lay::kDirOffset, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), blocks[k].second.begin(), blocks[k].second.end());
    }
    return out;
}

std::string WriteOmvoIcText(const OmvoIcText& t) {
    std::string s = "zzzz\n<ic_data>\n<version=\"10_03\">\n";
    s += "<ink_num=" + std::to_string(t.ink_num) + ">\n";
    s += "<id_row=" + std::to_string(t.std_ids.size()) + ">\n";
    for (size_t k = 0; k < t.std_ids.size(); ++k) {
        std::vector<std::string> ids;
        for (int32_t v : t.std_ids[k]) {
            ids.push_back(std::to_string(v));
        }
        // Row 0 with ids 0, 1, 2 becomes <id=0:0-1-2>. Row lengths are not checked against
        // ink_num.
        s += "<id=" + std::to_string(k) + ":" + joined(ids, "-") + ">\n";
    }
    for (const auto& c : t.color_cnv) {
        s += "<color_cnv=" + c + ">\n";
    }
    s += "<default_id_step=" + std::to_string(t.id_step) + ">\n";
    s += "<default_id_lowest_value=" + std::to_string(t.id_lowest) + ">\n";
    s += "<default_rank_lower_limmt=" + std::to_string(t.rank_lower) + ">\n";
    s += "<default_rank_upper_limmt=" + std::to_string(t.rank_upper) + ">\n";
    s += "<default_nc_range=" + std::to_string(t.nc_range) + ">\n";
    s += "<mode>\nh v method selectors &\n";
    for (const auto& m : t.modes) {
        s += m + "\n";
    }
    s += "</mode>\n</ic_data>\n";
    return s;
}

// The number of rows is not stored, so it has to follow from the size: 3 positions and 2 rows take
// 4 + 2 + 6 + 12 = 24 bytes.
Bytes WriteOmvoInkIdCurve(const std::vector<uint16_t>& x,
                          const std::vector<std::vector<uint16_t>>& rows) {
    Bytes b{'o', 'm', 'v', 'o'};
    add16(b, static_cast<uint32_t>(x.size()));
    for (uint16_t v : x) {
        add16(b, v);
    }
    for (const auto& row : rows) {
        // A row of another length would shift the rows after it, so it throws and nothing is
        // returned.
        if (row.size() != x.size()) {
            throw std::invalid_argument("a curve row holds one value per x position");
        }
        for (uint16_t v : row) {
            add16(b, v);
        }
    }
    return b;
}

Bytes WriteOmvoNewInkId(int32_t method, const std::vector<RateEntry>& entries) {
    Bytes b = WriteRateResource(method, 3, entries);
    // Overwrites the maximum that WriteRateResource left in the finished header; the entries stay
    // as written.
    hl::StoreLE16(b.data() + genB::rateres::kValueMax, 255);
    return b;
}

// For kind 'S' and one row {1, 2} the bytes are 'C' 'W' ':' 'S' 1 2 254 255. Ids of -2 and -1
// would become 254 and 255, the same bytes as the end marks. No rows give a lone 255.
Bytes OmvoInkIdOption(char kind, const std::vector<std::vector<int8_t>>& rows) {
    Bytes b;
    for (const auto& row : rows) {
        b.insert(b.end(), {'C', 'W', ':', static_cast<uint8_t>(kind)});
        for (int8_t v : row) {
            b.push_back(static_cast<uint8_t>(v));
        }
        b.push_back(254);
    }
    b.push_back(255);
    return b;
}

Bytes OmvoSmbIdxOption(const std::vector<uint8_t>& ids) {
    // Ids {5, 6} give 0 3 0 5 6. The count byte holds at most 254 ids.
    Bytes b{0, static_cast<uint8_t>(ids.size() + 1), 0};
    b.insert(b.end(), ids.begin(), ids.end());
    return b;
}

Bytes WriteOmvoLutA(const OmvoLutA& l) {
    const size_t inks = l.ink_codes.size();
    std::vector<std::pair<std::string, Bytes>> blocks;
    // The item ids come first as a group, then their values in the same order: the default item
    // gives 0, 1, 20, then 255 as two bytes.
    Bytes inkd{'i', 'n', 'k', 'd', 0, static_cast<uint8_t>(l.duty_items.size())};
    for (const auto& item : l.duty_items) {
        inkd.push_back(item.first);
    }
    for (const auto& item : l.duty_items) {
        add16(inkd, item.second);
    }
    blocks.emplace_back("inkd", inkd);
    Bytes omvo{'o', 'm', 'v', 'o', l.kind, static_cast<uint8_t>(inks), l.count};
    add16(omvo, static_cast<uint32_t>(l.rows.size()));
    add16(omvo, static_cast<uint16_t>(l.target_gamma));
    omvo.insert(omvo.end(), {l.byte11, l.limit_index, 0, 0});
    omvo.insert(omvo.end(), l.ink_codes.begin(), l.ink_codes.end());
    for (size_t r = 0; r < l.rows.size(); ++r) {
        // A `level_pos` that is not empty needs an entry for each row, as it is indexed without a
        // check.
        omvo.push_back(l.level_pos.empty() ? static_cast<uint8_t>(r) : l.level_pos[r]);
    }
    for (const auto& row : l.rows) {
        for (size_t k = 0; k < inks; ++k) {
            // Short rows are filled with zeros and long ones cut, so a row takes exactly `inks`
            // words.
            add16(omvo, k < row.size() ? row[k] : 0);
        }
    }
    blocks.emplace_back("omvo", omvo);
    // The ink codes and count of the tone block are reused here, which keeps the two blocks in
    // step. A kind other than 0 and 4 writes just these 7 bytes.
    if (l.ctcn_kind != 0) {
        Bytes c{'c', 't', 'c', 'n', static_cast<uint8_t>(inks), l.count, l.ctcn_kind};
        if (l.ctcn_kind == 4) {
            c.push_back(l.rate_unit);
            c.insert(c.end(), l.ink_codes.begin(), l.ink_codes.end());
            for (const auto& r : l.ranges) {
                add16(c, static_cast<uint16_t>(r[0]));
                add16(c, static_cast<uint16_t>(r[1]));
            }
            for (size_t k = 0; k < inks; ++k) {
                // Missing records become zeros, so there is one per ink code whatever the vector's
                // length; extra ones are dropped.
                const std::array<int16_t, 4> p = k < l.positions.size() ? l.positions[k]
                                                                        : std::array<int16_t, 4>{};
                for (int16_t v : p) {
                    add16(c, static_cast<uint16_t>(v));
                }
            }
            for (size_t k = 0; k < inks; ++k) {
                const std::array<int16_t, 6> r =
                    k < l.rates.size() ? l.rates[k] : std::array<int16_t, 6>{};
                for (int16_t v : r) {
                    add16(c, static_cast<uint16_t>(v));
                }
            }
        }
        blocks.emplace_back("ctcn", c);
    }
    namespace lay = genB::omvolut;
    Bytes out(lay::kDirectory + lay::kDirEntryBytes * blocks.size(), 0);
    // A version shorter than four characters leaves zero bytes behind it; a longer one is cut.
    std::copy_n(l.version.begin(), std::min<size_t>(4, l.version.size()), out.begin() + 16);
    hl::StoreLE32(out.data() + lay::kBlockCount, static_cast<uint32_t>(blocks.size()));
    for (size_t k = 0; k < blocks.size(); ++k) {
        const size_t dir = lay::kDirectory + lay::kDirEntryBytes * k;
        std::copy_n(blocks[k].first.data(), 4, out.begin() + static_cast<std::ptrdiff_t>(dir));
        hl::StoreLE32(out.data() + dir + lay::kDirOffset, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), blocks[k].second.begin(), blocks[k].second.end());
    }
    return out;
}

} // namespace hl::res
