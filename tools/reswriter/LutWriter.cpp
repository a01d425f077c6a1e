/*
 * Builds colour resources in memory, as CR LF text or as byte vectors, from structs the caller
 * fills in. The grid helpers make node data on equal axes, which the binary writers copy out
 * behind a header. WriteLut1 appends blocks to a fixed header, while WriteLut2, WriteAddLut and
 * WriteMatrix assemble tag payloads and leave the directory to WriteTagged. Byte order depends on
 * the format: the tagged directory is little-endian, the source profile big-endian, and WriteLut1
 * uses both.
 */
#include "reswriter/LutWriter.h"

#include "engine-b/colour/LutLayout.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace hl::res {

namespace {

namespace lut1 = genB::lut1;
namespace lut2 = genB::lut2;

void put32le(Bytes& b, size_t off, uint32_t v) {
    hl::StoreLE32(b.data() + off, v);
}
void add16le(Bytes& b, int32_t v) {
    hl::AppendLE16(b, static_cast<uint16_t>(v));
}
void add16be(Bytes& b, uint32_t v) {
    hl::AppendBE16(b, static_cast<uint16_t>(v));
}
void add32be(Bytes& b, uint32_t v) {
    hl::AppendBE32(b, v);
}
void put16be(Bytes& b, size_t off, int32_t v) {
    hl::StoreBE16(b.data() + off, static_cast<uint16_t>(v));
}
void append(Bytes& b, const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
}

std::string join(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words) {
        if (!s.empty()) {
            s += ' ';
        }
        s += w;
    }
    return s;
}

} // namespace

// The names must come out in the same order, and under the same flags, as the values
// WriteLutIdText pushes for a row. A column changed only here would put later values under the
// wrong names.
std::string LutIdItemList(const LutIdText& t) {
    std::vector<std::string> w{"LUT-ID", "CUSTOM", "ADD", "MATRIX"};
    if (t.src_profile_column) {
        w.push_back("srcProf-ID");
    }
    w.push_back("CALIB");
    if (t.smb_id_columns) {
        w.push_back("SMB-ID");
        w.push_back("bSMB-ID");
    } else {
        w.push_back("cSMB-ID");
        w.push_back("mSMB-ID");
    }
    if (t.ubec_columns) {
        for (const char* n : {"ubec_dither", "ubec_extbl", "ubec_vinfo", "ubec_tmp"}) {
            w.push_back(n);
        }
    }
    for (const char* n : {"HT-ID", "HALFTONE", "MEDIA", "HRES", "VRES", "DOC", "SUB", "OUT_BIT"}) {
        w.push_back(n);
    }
    if (t.ink_set_column) {
        w.push_back("ink_set");
    }
    if (t.smb_id_columns) {
        for (const char* n : {"upper", "lower", "left", "right"}) {
            w.push_back(n);
        }
    }
    w.push_back("Micro");
    for (int i = 1; i < 9; ++i) {
        w.push_back("M" + std::to_string(i));
    }
    w.push_back("CMODE");
    w.push_back("MMODE");
    return join(w);
}

// The word lists after the //END mark carry no labels, so their order identifies them: halftones,
// media, document types, default document.
std::string WriteLutIdText(const LutIdText& t) {
    const std::string nl = "\r\n";
    std::string s = "//" + std::to_string(t.version) + " LUT-ID table" + nl;
    if (t.version >= 500) {
        s += "// columns" + nl + LutIdItemList(t) + nl;
    } else {
        s += "// columns" + nl;
    }
    for (const LutIdRow& r : t.rows) {
        std::vector<std::string> w;
        auto num = [&](int32_t v) { w.push_back(std::to_string(v)); };
        if (t.version >= 500) {
            num(r.lut_id);
            num(r.custom_lut_res);
            num(r.add_lut_res);
            num(r.matrix_res);
            if (t.src_profile_column) {
                num(r.src_profile_res);
            }
            num(r.calib_id);
            num(r.smb_a);
            num(r.smb_b);
            if (t.ubec_columns) {
                for (int32_t v : r.ubec) {
                    num(v);
                }
            }
            num(r.ht_id);
            w.push_back(r.halftone);
            w.push_back(r.media);
            num(r.h_res);
            num(r.v_res);
            w.push_back(r.doc_type);
            num(r.sub_type);
            num(r.out_bit);
            if (t.ink_set_column) {
                w.push_back(r.ink_set);
            }
            if (t.smb_id_columns) {
                for (int32_t v : r.areas) {
                    num(v);
                }
            }
            w.push_back(r.micro);
            for (int i = 1; i < 9; ++i) {
                w.push_back("0");
            }
            num(r.c_mode_value);
            num(r.m_mode_value);
        } else {
            // The short row has eight words, and nine from version 300 on, when out_bit is added.
            num(r.lut_id);
            num(r.ht_id);
            w.push_back(r.halftone);
            w.push_back(r.media);
            num(r.h_res);
            num(r.v_res);
            w.push_back(r.doc_type);
            num(r.sub_type);
            if (t.version >= 300) {
                num(r.out_bit);
            }
        }
        s += join(w) + nl;
    }
    s += "//END" + nl;
    s += join(t.halftones) + nl;
    std::vector<std::string> media;
    if (t.media_base_present) {
        media.push_back(std::to_string(t.media_base));
    }
    media.insert(media.end(), t.media.begin(), t.media.end());
    s += join(media) + nl;
    s += join(t.doc_types) + nl;
    s += t.default_doc + nl;
    // This limit is separate from the 500 of the row layout, so version 450 has short rows and
    // still ends with offsets. The count comes first: offsets 10 and 20 give "2 10 20", an empty
    // list "0".
    if (t.version > 400) {
        std::vector<std::string> c{std::to_string(t.custom_offsets.size())};
        for (int32_t v : t.custom_offsets) {
            c.push_back(std::to_string(v));
        }
        s += "// custom LUT offsets" + nl + join(c) + nl;
    }
    return s;
}

std::vector<uint8_t> EvenAxis(int32_t n) {
    std::vector<uint8_t> a(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        // Inner points round down: n = 9 gives 0, 31, 63, 95, 127, 159, 191, 223, 255. The last
        // point is set without dividing, so n = 1 gives a single 255 instead of a division by
        // zero.
        a[size_t(i)] = uint8_t(i == n - 1 ? 255 : (i * 255) / (n - 1));
    }
    return a;
}

namespace {
// The black value is not taken out of the first three outputs. RGB 200, 100, 50 gives 55, 155, 205
// and then 55 for each further output.
void colourNode(uint8_t r, uint8_t g, uint8_t b, int32_t outputs, uint8_t* out) {
    const uint8_t v[3] = {uint8_t(255 - r), uint8_t(255 - g), uint8_t(255 - b)};
    const uint8_t k = uint8_t(255 - std::max({r, g, b}));
    for (int32_t o = 0; o < outputs; ++o) {
        out[o] = o < 3 ? v[o] : k;
    }
}
} // namespace

LutGrid NearIdentityGrid(int32_t n, int32_t outputs) {
    LutGrid g;
    g.outputs = outputs;
    g.axis_r = g.axis_g = g.axis_b = EvenAxis(n);
    g.data.resize(size_t(n) * n * n * outputs);
    size_t p = 0;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            // p advances with the innermost loop, so node (i, j, k) starts at ((i * n + j) * n +
            // k) * outputs, the order LutGrid requires.
            for (int32_t k = 0; k < n; ++k, p += size_t(outputs)) {
                colourNode(g.axis_r[i], g.axis_g[j], g.axis_b[k], outputs, &g.data[p]);
            }
        }
    }
    return g;
}

LutGrid NearIdentityGrid4(int32_t n, int32_t outputs) {
    LutGrid g;
    g.outputs = outputs;
    g.axis_r = g.axis_g = g.axis_b = g.axis_k = EvenAxis(n);
    g.data.resize(size_t(n) * n * n * n * outputs);
    size_t p = 0;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            for (int32_t k = 0; k < n; ++k) {
                for (int32_t l = 0; l < n; ++l, p += size_t(outputs)) {
                    colourNode(g.axis_r[i], g.axis_g[j], g.axis_b[k], outputs, &g.data[p]);
                    // Only the last output takes the black axis; with six outputs the fourth and
                    // fifth keep the value from colourNode. The sum is an int and is capped before
                    // narrowing: 160 + 127 = 287 is stored as 255, where a plain cast would wrap
                    // to 31.
                    uint8_t& kk = g.data[p + size_t(outputs) - 1];
                    kk = uint8_t(std::min(255, kk + g.axis_k[l]));
                }
            }
        }
    }
    return g;
}

// Fills a zeroed header, then appends the blocks in a fixed order. Four-input tables have their
// own header size and output-count offset, so `four` governs both the header and the blocks behind
// it.
Bytes WriteLut1(const Lut1& l) {
    const LutGrid& g = l.grid;
    const bool four = l.format == lut1::kFormatFourInputs;
    Bytes b(four ? lut1::kHeaderBytes4 : lut1::kHeaderBytes3, 0);
    // Colour tables begin with "MR"; a blank at 14 marks the fixed header, which is how the
    // resource decoder finds the table of a resource stored plane by plane.
    std::memcpy(b.data(), "MRHLLUT1", 8);
    b[genB::kLutHeaderMark] = ' ';
    b[genB::kLutFormat] = l.format;
    b[lut1::kEncode] = l.encode;
    for (int i = 0; i < 4; ++i) {
        b[lut1::kCmyReduce + i] = l.cmy_reduce[i];
    }
    for (int i = 0; i < 3; ++i) {
        b[lut1::kHueShift + i] = uint8_t(l.hue_shift[i]);
        b[lut1::kRgbReduce + i] = uint8_t(l.rgb_reduce[i]);
    }
    b[lut1::kChroma] = uint8_t(l.chroma);
    put16be(b, lut1::kGammaA, l.gamma_a);
    put16be(b, lut1::kGammaB, l.gamma_b);
    for (int i = 0; i < 4; ++i) {
        put16be(b, lut1::kExtra + 2 * i, l.extra[i]);
    }
    // Each count has one byte, so an axis must not exceed 255 points.
    b[lut1::kGridR] = uint8_t(g.axis_r.size());
    b[lut1::kGridG] = uint8_t(g.axis_g.size());
    b[lut1::kGridB] = uint8_t(g.axis_b.size());
    if (four) {
        b[lut1::kGridK] = uint8_t(g.axis_k.size());
        b[lut1::kOutputs4] = uint8_t(g.outputs);
    } else {
        b[lut1::kOutputs3] = uint8_t(g.outputs);
    }
    append(b, g.axis_r);
    append(b, g.axis_g);
    append(b, g.axis_b);
    if (four) {
        append(b, g.axis_k);
    }
    append(b, g.data);
    // Both blocks are written for every three-input table, even from empty vectors. resize pads
    // with zeros or cuts to the length the grid implies, 9 + 36 bytes for nine points and four
    // outputs, so whatever follows keeps its place.
    if (!four) {
        std::vector<uint8_t> black = l.neutral_black;
        black.resize(g.axis_r.size(), 0);
        append(b, black);
        std::vector<uint8_t> gray = l.gray_nodes;
        gray.resize(g.axis_r.size() * size_t(g.outputs), 0);
        append(b, gray);
    }
    // A short or empty curve is filled up with 255, not 0, and a long one is cut.
    if (l.format == '3') {
        std::vector<uint8_t> gg = l.graph_gamma;
        gg.resize(lut1::kGraphGammaBytes, 255);
        append(b, gg);
    }
    // The offset is the buffer size before the append, counted from the start of the resource, so
    // it must be stored first. Without a block both fields keep the header's zeros.
    if (!l.free_form.empty()) {
        put32le(b, lut1::kFreeFormOffset, uint32_t(b.size()));
        put32le(b, lut1::kFreeFormLength, uint32_t(l.free_form.size()));
        append(b, l.free_form);
    }
    return b;
}

// The whole directory is reserved up front, so each data offset is simply the buffer size at that
// moment and stays valid. An entry receives a name and an absolute offset but no length.
Bytes WriteTagged(uint8_t format, const std::vector<std::pair<std::string, Bytes>>& tags) {
    Bytes b(lut2::kDirectory + lut2::kEntryBytes * tags.size(), 0);
    std::memcpy(b.data(), "MRHLTAGGED", 10);
    b[genB::kLutFormat] = format;
    if (format == '5') {
        // "55": the tagged colour-table form the resource decoder recognises
        b[genB::kLutFormat + 1] = '5';
    }
    put32le(b, lut2::kTagCount, uint32_t(tags.size()));
    for (size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].first.size() != 4) {
            throw std::invalid_argument("tag names have four characters");
        }
        // Positions are kept as indices because append may reallocate the buffer and invalidate
        // pointers into it.
        const size_t entry = lut2::kDirectory + lut2::kEntryBytes * i;
        std::memcpy(&b[entry], tags[i].first.data(), 4);
        put32le(b, entry + lut2::kEntryOffset, uint32_t(b.size()));
        const size_t data = b.size();
        append(b, tags[i].second);
        // A tag's data opens with four bytes the readers skip: its own name, as the decoder
        // expects of the "clut" block.
        if (tags[i].second.size() >= lut2::kTagData) {
            std::memcpy(&b[data], tags[i].first.data(), 4);
        }
    }
    return b;
}

// Each payload opens with four zero bytes for WriteTagged to fill with the tag name. Optional tags
// are left out when their source is empty, zero or switched off; the gain tag and "clut" are in
// every result.
Bytes WriteLut2(const Lut2& l) {
    const LutGrid& g = l.grid;
    const bool four = !g.axis_k.empty();
    std::vector<std::pair<std::string, Bytes>> tags;
    if (l.adjust) {
        tags.push_back({lut2::kTagDncn,
                        {0, 0, 0, 0, uint8_t(l.dncn[0]), uint8_t(l.dncn[1]), uint8_t(l.dncn[2]),
                         uint8_t(l.dncn[3])}});
        tags.push_back({lut2::kTagHucn,
                        {0, 0, 0, 0, uint8_t(l.hucn[0]), uint8_t(l.hucn[1]), uint8_t(l.hucn[2])}});
        tags.push_back({lut2::kTagChcn, {0, 0, 0, 0, uint8_t(l.chcn)}});
    }
    Bytes gain{0, 0, 0, 0};
    add16le(gain, l.gamma_a);
    add16le(gain, l.gamma_b);
    tags.push_back({l.colour_gain ? lut2::kTagCdbg : lut2::kTagMdbg, gain});
    if (l.with_encd) {
        tags.push_back({lut2::kTagEncd, {0, 0, 0, 0, l.encd[0], l.encd[1], l.encd[2], l.encd[3]}});
    }
    // No offsets are stored inside this block; a reader finds the axes and nodes from the counts.
    // The black count is present only with four inputs and moves everything after it by one byte.
    Bytes clut{0,
               0,
               0,
               0,
               uint8_t(four ? 4 : 3),
               uint8_t(g.outputs),
               l.encode,
               uint8_t(g.axis_r.size()),
               uint8_t(g.axis_g.size()),
               uint8_t(g.axis_b.size())};
    if (four) {
        clut.push_back(uint8_t(g.axis_k.size()));
    }
    // Exactly one code per output keeps the axes where the counts put them: with three inputs and
    // four outputs the red axis starts at 10 + 4 = 14.
    std::vector<uint8_t> codes = l.ink_codes;
    codes.resize(size_t(g.outputs), 0);
    append(clut, codes);
    append(clut, g.axis_r);
    append(clut, g.axis_g);
    append(clut, g.axis_b);
    if (four) {
        append(clut, g.axis_k);
    }
    append(clut, g.data);
    tags.push_back({lut2::kTagClut, clut});
    if (!l.mlut.empty()) {
        Bytes m{0, 0, 0, 0, 0, 0, 0, 2, 0xEE, 0xEE};
        append(m, l.mlut);
        tags.push_back({lut2::kTagMlut, m});
    }
    if (!l.cgry.empty()) {
        Bytes c{0, 0, 0, 0, 0, 1, 0, 1, 0xEE, 0xEE};
        append(c, l.cgry);
        tags.push_back({lut2::kTagCgry, c});
    }
    if (!l.gmcn.empty()) {
        Bytes c{0, 0, 0, 0, 0, 0};
        append(c, l.gmcn);
        tags.push_back({lut2::kTagGmcn, c});
    }
    if (!l.space.empty()) {
        Bytes c{0, 0, 0, 0};
        for (int16_t v : l.space) {
            add16le(c, v);
        }
        tags.push_back({lut2::kTagCspc, c});
    }
    if (l.preview_gamma != 0) {
        Bytes c{0, 0, 0, 0};
        add16le(c, l.preview_gamma);
        tags.push_back({lut2::kTagGama, c});
    }
    if (l.egry) {
        const auto n = uint8_t(l.egry_channels);
        const auto p = uint8_t(l.egry_axis.size());
        // The zero run after the kind byte grows with the channel count, which puts the axis at 14
        // + n, byte 18 for four channels. egry_values is copied as supplied, so the caller must
        // provide points times channels entries.
        Bytes c{0, 0, 0, 0, 0, n, 0, p};
        add16le(c, l.egry_param);
        c.push_back(l.egry_kind);
        c.insert(c.end(), 3 + size_t(n), 0);
        append(c, l.egry_axis);
        for (uint16_t v : l.egry_values) {
            add16le(c, v);
        }
        tags.push_back({lut2::kTagEgry, c});
    }
    return WriteTagged('5', tags);
}

// Each node stores its own axis coordinates without inversion, unlike NearIdentityGrid.
LutGrid IdentityRgbGrid(int32_t n) {
    LutGrid g;
    g.outputs = 3;
    g.axis_r = g.axis_g = g.axis_b = EvenAxis(n);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            for (int32_t k = 0; k < n; ++k) {
                g.data.push_back(g.axis_r[i]);
                g.data.push_back(g.axis_g[j]);
                g.data.push_back(g.axis_b[k]);
            }
        }
    }
    return g;
}

// Uses the three-input "clut" layout of WriteLut2, with the input count, the encode byte and the
// ink codes all zero.
Bytes WriteAddLut(const LutGrid& g) {
    Bytes c{0,
            0,
            0,
            0,
            0,
            uint8_t(g.outputs),
            0,
            uint8_t(g.axis_r.size()),
            uint8_t(g.axis_g.size()),
            uint8_t(g.axis_b.size())};
    c.insert(c.end(), size_t(g.outputs), 0);
    append(c, g.axis_r);
    append(c, g.axis_g);
    append(c, g.axis_b);
    append(c, g.data);
    return WriteTagged('A', {{lut2::kTagClut, c}});
}

// The coefficients travel in a "clut" tag of 4 + 18 bytes. Gamma takes one byte here, while
// WriteLut2 writes a 16-bit "gama"; 180 stands for 1.80.
Bytes WriteMatrix(const std::array<int16_t, 9>& m, uint8_t gamma) {
    Bytes c{0, 0, 0, 0};
    for (int16_t v : m) {
        add16le(c, v);
    }
    return WriteTagged('M', {{lut2::kTagClut, c}, {lut2::kTagGama, {0, 0, 0, 0, gamma}}});
}

std::vector<uint16_t> IdentityProfileGrid(int32_t n) {
    std::vector<uint16_t> g;
    // Steps divide 65536, so nine points lie 8192 apart. The last would come to 65536, which wraps
    // to 0 in 16 bits, so it is set to 65535; this also avoids the division for n = 1.
    auto pos = [n](int32_t l) { return uint16_t(l == n - 1 ? 65535 : l * 65536 / (n - 1)); };
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            for (int32_t k = 0; k < n; ++k) {
                g.push_back(pos(i));
                g.push_back(pos(j));
                g.push_back(pos(k));
            }
        }
    }
    return g;
}

// Collects the tag blocks first, because their number fixes the size of the tag table and with it
// the offset of the first block. Numbers are big-endian, as in any ICC profile.
Bytes WriteSourceProfile(const SourceProfile& p) {
    std::vector<std::pair<std::string, Bytes>> tags;
    if (p.a2b) {
        Bytes t;
        const char* type = p.mft2 ? "mft2" : "mft1";
        t.insert(t.end(), type, type + 4);
        t.insert(t.end(), 4, 0);
        t.push_back(3);
        t.push_back(3);
        t.push_back(uint8_t(p.points));
        t.push_back(0);
        t.resize(48, 0); // ICC matrix (not applied by the engine)
        if (p.mft2) {
            add16be(t, 2); // input-table entries
            add16be(t, 2); // output-table entries
            for (int c = 0; c < 3; ++c) {
                add16be(t, 0);
                add16be(t, 65535);
            }
            for (uint16_t v : p.grid) {
                add16be(t, v);
            }
        } else {
            for (int c = 0; c < 3; ++c) {
                for (int i = 0; i < 256; ++i) {
                    t.push_back(uint8_t(i));
                }
            }
            for (uint16_t v : p.grid) {
                // Dividing by 257 maps the full range exactly, since 65535 / 257 = 255; 8192
                // becomes 31.
                t.push_back(uint8_t(v / 257));
            }
        }
        // The tag table takes four characters of the name, so the intent has to be a single digit:
        // 0 gives "A2B0".
        tags.push_back({"A2B" + std::to_string(p.intent), t});
    }
    if (p.iptg) {
        Bytes t{'i', 'p', 't', 'g', 0, 0, 0, 0};
        for (uint16_t v : p.iptg_words) {
            add16be(t, v);
        }
        tags.push_back({"iptg", t});
    }
    if (p.grdi) {
        Bytes t{'g', 'r', 'd', 'i', 0, 0, 0, 0};
        add16be(t, p.grdi_version);
        add16be(t, p.grdi_scale);
        add16be(t, uint32_t(p.grdi_positions.size()));
        for (uint16_t v : p.grdi_positions) {
            add16be(t, v);
        }
        tags.push_back({"grdi", t});
    }
    Bytes b(128, 0);
    std::memcpy(&b[16], "RGB ", 4);
    std::memcpy(&b[20], p.connection.data(), std::min<size_t>(4, p.connection.size()));
    std::memcpy(&b[36], "acsp", 4);
    b[64 + 3] = uint8_t(p.intent);
    add32be(b, uint32_t(tags.size()));
    const size_t table = b.size();
    // With one tag the first block starts at 128 + 4 + 12 = 144, stored as 00 00 00 90.
    b.resize(table + 12 * tags.size(), 0);
    for (size_t i = 0; i < tags.size(); ++i) {
        const size_t off = b.size();
        append(b, tags[i].second);
        std::memcpy(&b[table + 12 * i], tags[i].first.data(), 4);
        for (int k = 0; k < 4; ++k) {
            b[table + 12 * i + 4 + k] = uint8_t(off >> (24 - 8 * k));
            b[table + 12 * i + 8 + k] = uint8_t(tags[i].second.size() >> (24 - 8 * k));
        }
    }
    // The total length belongs in the first four bytes but is known only after the last block has
    // been added.
    const auto size = uint32_t(b.size());
    for (int k = 0; k < 4; ++k) {
        b[k] = uint8_t(size >> (24 - 8 * k));
    }
    return b;
}

} // namespace hl::res
