// Main LUT (format 1 and the tagged format 2), additional LUTs and the matrix resource.
#include "engine-b/colour/CmInternal.h"
#include "engine-b/colour/LutLayout.h"

#include <cmath>
#include <cstring>

namespace hl::genB {

using namespace cm_detail;

namespace {

int32_t colourFlag(const CM_STRUCT* cm) {
    const int32_t* w = cm->cmm_info.word;
    return ((cm->ht_info.word[kHtInputType] != 0 && w[kCmmNotColour] != 50) ||
            w[kCmmColourSubMode] == 1)
               ? 1
               : 0;
}

bool gainsUsable(int32_t a, int32_t b) {
    return a >= 1 && b >= 1;
}

// Neutral nodes (i, i, i) of a three-input grid: every channel 0 but black.
void setNeutralBlack(LUT_STRUCT* lut, int k_channel, const uint8_t* black, bool encode) {
    const int32_t n = lut->grid_r;
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* node =
            lut->data + ((size_t(i) * lut->grid_g + i) * lut->grid_b + i) * size_t(lut->outputs);
        std::memset(node, 0, size_t(lut->outputs));
        int32_t v = black[i];
        if (encode) {
            v = cmLutEncodeBlack(v, lut->gamma_a, lut->gamma_b);
        }
        node[k_channel] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
}

int releaseGrayRecord(LUT_STRUCT* lut) {
    if (lut->gray16 == nullptr) {
        return 0;
    }
    int r = releaseBlock(&lut->gray16->table_handle, &lut->gray16->table);
    if (r != 0) {
        return r;
    }
    GRAY16_REC* rec = lut->gray16;
    void* h = lut->gray16_handle;
    if ((r = releaseBlock(&h, &rec)) != 0) {
        return r;
    }
    lut->gray16 = nullptr;
    lut->gray16_handle = nullptr;
    return 0;
}

// Directory of a tagged container: calls fn(name, data offset) per entry; false when the
// directory does not fit.
template <typename Fn>
bool walkTags(const ByteView& b, Fn fn) {
    if (!b.has(lut2::kTagCount, 4)) {
        return false;
    }
    const uint32_t n = b.le32(lut2::kTagCount);
    if (n > (b.size() - lut2::kDirectory) / lut2::kEntryBytes ||
        !b.has(lut2::kDirectory, size_t(n) * lut2::kEntryBytes)) {
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const size_t entry = lut2::kDirectory + lut2::kEntryBytes * i;
        char name[5] = {};
        std::memcpy(name, b.data() + entry, 4);
        if (!fn(name, size_t(b.le32(entry + lut2::kEntryOffset)))) {
            return false;
        }
    }
    return true;
}

} // namespace

int32_t cmLutGain(int32_t u, int32_t ga, int32_t gb) {
    return gain(u, ga, gb);
}

int32_t cmLutEncodeBlack(int32_t u, int32_t ga, int32_t gb) {
    const int32_t g = gain(u, ga, gb);
    if (g <= 0) {
        return 255;
    }
    return (255 * u + g / 2) / g;
}

int32_t GetLutEncodeInfo(const LUT_STRUCT* lut, int32_t selector) {
    if (lut == nullptr || selector != 1) {
        return -1;
    }
    if (lut->encode_info[0] != -1) {
        return lut->encode_info[0];
    }
    if (lut->encode == 1) {
        return 1;
    }
    return lut->encode != 0 ? 0 : -1;
}

int lut4d_k_dbg_encode(uint8_t* data, int32_t ga, int32_t gb, int32_t count, int32_t outputs) {
    if (data == nullptr || outputs < 1 || count < 0 || !gainsUsable(ga, gb)) {
        return kStatusBadResource;
    }
    void* h = nullptr;
    uint8_t* work = nullptr;
    int r = allocBlock(&h, &work, 512);
    if (r != 0) {
        return r;
    }
    uint8_t* G = work;
    uint8_t* D = work + 256;
    for (int i = 0; i < 256; ++i) {
        G[i] = static_cast<uint8_t>(gain(i, ga, gb));
        if (G[i] == 0) {
            releaseBlock(&h, &work);
            return kStatusBadResource;
        }
    }
    auto e = [&](int i) { return i == 0 ? 0.0 : i * 255.0 / G[i]; };
    D[0] = 0;
    int i = 0;
    for (int m = 1; m < 256; ++m) {
        while (e(i) < m && i < 255) {
            ++i;
        }
        if (i >= 255) {
            D[m] = 255;
        } else {
            const double lo = e(i - 1), hi = e(i);
            const double v = (i * (m - lo) + (i - 1) * (hi - m)) / (hi - lo);
            D[m] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
    for (int32_t n = 0; n < count; ++n) {
        uint8_t* node = data + size_t(n) * outputs;
        for (int32_t c = 0; c + 1 < outputs; ++c) {
            node[c] = 0;
        }
        node[outputs - 1] = D[node[outputs - 1]];
    }
    return releaseBlock(&h, &work);
}

namespace {

// Where the parts of a fixed-header (format 1) table lie in its resource, as its header says.
struct Lut1Layout {
    uint8_t fmt = 0;
    bool four = false; // four inputs (a k axis)
    int32_t grid_r = 0, grid_g = 0, grid_b = 0, grid_k = 1;
    int32_t outputs = 0;
    int32_t encode = 0;
    int32_t k_channel = 0;
    const uint8_t* ar = nullptr; // the axes
    const uint8_t* ag = nullptr;
    const uint8_t* ab = nullptr;
    const uint8_t* ak = nullptr;
    size_t grid_off = 0, data_bytes = 0; // the table
    size_t black_off = 0, gray_off = 0, gamma_off = 0;
    uint32_t extra_off = 0, extra_len = 0; // the free-form block
};

// The header's grid, outputs and encoding, its axes, its table and its free-form block, each
// checked to lie within the resource and be usable: false (kStatusBadResource) otherwise.
bool readLut1Layout(const ByteView& b, const uint8_t* res, Lut1Layout& l) {
    l.fmt = b.u8(kLutFormat);
    l.four = l.fmt == lut1::kFormatFourInputs;
    l.grid_r = b.u8(lut1::kGridR), l.grid_g = b.u8(lut1::kGridG), l.grid_b = b.u8(lut1::kGridB);
    l.grid_k = l.four ? b.u8(lut1::kGridK) : 1;
    l.outputs = l.four ? b.u8(lut1::kOutputs4) : b.u8(lut1::kOutputs3);
    l.encode = b.u8(lut1::kEncode) == 2 ? 1 : b.u8(lut1::kEncode);
    if (l.grid_r < 2 || l.grid_r > 64 || l.grid_g != l.grid_r || l.grid_b != l.grid_r ||
        l.outputs < 1 || l.outputs > 16 || (l.four && l.grid_k != l.grid_b)) {
        return false;
    }
    l.k_channel = l.encode == 4 ? 5 : l.outputs - 1;
    if (l.k_channel >= l.outputs) {
        return false;
    }
    size_t off = l.four ? lut1::kHeaderBytes4 : lut1::kHeaderBytes3;
    if (!b.has(off, size_t(3 * l.grid_r + (l.four ? l.grid_k : 0)))) {
        return false;
    }
    l.ar = res + off;
    l.ag = l.ar + l.grid_r;
    l.ab = l.ag + l.grid_g;
    l.ak = l.four ? l.ab + l.grid_b : nullptr;
    if (!axisUsable(l.ar, l.grid_r, 255) || !axisUsable(l.ag, l.grid_g, 255) ||
        !axisUsable(l.ab, l.grid_b, 255) || (l.four && !axisUsable(l.ak, l.grid_k, 255))) {
        return false;
    }
    off += size_t(3 * l.grid_r) + (l.four ? size_t(l.grid_k) : 0);
    l.data_bytes = size_t(l.outputs) * l.grid_r * l.grid_g * l.grid_b * l.grid_k;
    if (!b.has(off, l.data_bytes)) {
        return false;
    }
    l.grid_off = off;
    l.black_off = off + l.data_bytes;
    l.gray_off = l.black_off + size_t(l.grid_r);
    l.gamma_off = l.gray_off + size_t(l.grid_r) * l.outputs;
    l.extra_off = b.le32(lut1::kFreeFormOffset);
    l.extra_len = b.le32(lut1::kFreeFormLength);
    return l.extra_len == 0 || b.has(l.extra_off, l.extra_len);
}

// What the job takes from a format-1 table beyond its grid: the neutral black (encoded with the
// table's gains for a coloured output), the grey nodes of graphics mode and the graph gamma.
struct Lut1Use {
    int32_t colour = 0;
    bool neutral = false;
    bool encode_black = false;
    bool graphics = false;
    bool want_gray = false;
    int32_t ga = 0, gb = 0;
};

// The parts the job takes, each checked to lie within the resource (and the gains to be usable
// where the black is encoded): false (kStatusBadResource) otherwise.
bool readLut1Use(const CM_STRUCT* cm, const ByteView& b, const Lut1Layout& l, Lut1Use& u) {
    u.colour = colourFlag(cm);
    u.neutral = u.colour == 0 && (l.encode == 1 || (l.encode >= 3 && l.encode <= 10));
    u.ga = b.be16s(lut1::kGammaA), u.gb = b.be16s(lut1::kGammaB);
    u.encode_black =
        u.neutral && !l.four && l.encode >= 3 && cm->ht_info.word[kHtOutputType] != 0;
    if (u.neutral && !l.four && !b.has(l.black_off, size_t(l.grid_r))) {
        return false;
    }
    if ((u.encode_black || (u.neutral && l.four)) && !gainsUsable(u.ga, u.gb)) {
        return false;
    }
    u.graphics = cm->cmm_info.word[kCmmColourMode] == 2;
    u.want_gray = u.graphics && u.colour == 1 && (l.fmt == '2' || l.fmt == '3') &&
                  cm->cmm_info.word[kCmmColourSubMode] == 0;
    if (u.want_gray && !b.has(l.gray_off, size_t(l.grid_r) * l.outputs)) {
        return false;
    }
    return !(u.graphics && l.fmt == '3' && !b.has(l.gamma_off, lut1::kGraphGammaBytes));
}

// The free-form block, in place of the one held: 0 or the memory code.
int storeLut1FreeForm(LUT_STRUCT* lut, const uint8_t* res, const Lut1Layout& l) {
    int r = releaseBlock(&lut->extra_handle, &lut->extra_data);
    if (r != 0 || l.extra_len == 0) {
        return r;
    }
    if ((r = allocBlock(&lut->extra_handle, &lut->extra_data, l.extra_len, false)) != 0) {
        return r;
    }
    std::memcpy(lut->extra_data, res + l.extra_off, l.extra_len);
    return 0;
}

// The header's adjustments, gains, grid and axes into the engine and its table.
void storeLut1Header(CM_STRUCT* cm, const ByteView& b, const Lut1Layout& l, const Lut1Use& u) {
    LUT_STRUCT* lut = cm->lut;
    lut->encode = l.encode;
    for (int i = 0; i < 4; ++i) {
        cm->cmy_reduce[i] = b.u8(lut1::kCmyReduce + i);
    }
    for (int i = 0; i < 3; ++i) {
        cm->hue_shift[i] = b.s8(lut1::kHueShift + i);
        cm->rgb_reduce[i] = b.s8(lut1::kRgbReduce + i);
    }
    cm->chroma = b.s8(lut1::kChroma);
    lut->gamma_a = u.ga;
    lut->gamma_b = u.gb;
    for (int i = 0; i < 4; ++i) {
        lut->extra[i] = b.be16s(lut1::kExtra + 2 * i);
    }
    lut->grid_r = l.grid_r;
    lut->grid_g = l.grid_g;
    lut->grid_b = l.grid_b;
    lut->grid_k = l.grid_k;
    lut->outputs = l.outputs;
    // This format names no inks; its black channel gets black's code 0 (as a format-2 table's
    // last code-0 channel is its k_channel), so the grey engine samples that channel.
    std::memset(lut->ink_codes, 255, sizeof lut->ink_codes);
    lut->ink_codes[l.k_channel] = 0;
    cm->k_channel = static_cast<int16_t>(l.k_channel);
    std::memcpy(lut->axis_r, l.ar, size_t(l.grid_r));
    std::memcpy(lut->axis_g, l.ag, size_t(l.grid_g));
    std::memcpy(lut->axis_b, l.four ? l.ak : l.ab, size_t(l.grid_b));
    if (l.four) {
        std::memcpy(lut->axis_k, l.ak, size_t(l.grid_k));
    }
    cmBuildAxisCells(lut);
    lut->colour = u.colour;
}

// The table's nodes, its neutral black, the grey nodes and the graph gamma, in place of those
// held: 0, a memory code or the black encoding's code.
int storeLut1Tables(CM_STRUCT* cm, const uint8_t* res, const Lut1Layout& l, const Lut1Use& u) {
    LUT_STRUCT* lut = cm->lut;
    int r = 0;
    if ((r = releaseBlock(&lut->data_handle, &lut->data)) != 0 ||
        (r = releaseBlock(&cm->gray_nodes_handle, &cm->gray_nodes)) != 0) {
        return r;
    }
    if ((r = allocBlock(&lut->data_handle, &lut->data, l.data_bytes, false)) != 0) {
        return r;
    }
    if ((r = allocBlock(&cm->gray_nodes_handle, &cm->gray_nodes,
                        size_t(l.outputs) * l.grid_r)) != 0) {
        return r;
    }
    std::memcpy(lut->data, res + l.grid_off, l.data_bytes);
    if (u.neutral) {
        if (!l.four) {
            setNeutralBlack(lut, l.k_channel, res + l.black_off, u.encode_black);
        } else if ((r = lut4d_k_dbg_encode(lut->data, u.ga, u.gb, l.grid_k, l.outputs)) != 0) {
            return r;
        }
    }
    cm->gray_nodes_loaded = 0;
    if (u.want_gray) {
        std::memcpy(cm->gray_nodes, res + l.gray_off, size_t(l.grid_r) * l.outputs);
        cm->gray_nodes_loaded = 1;
    }
    if (u.graphics && l.fmt == '3') {
        std::memcpy(cm->graph_gamma, res + l.gamma_off, 256);
    }
    return releaseGrayRecord(lut);
}

} // namespace

// The steps of a format-1 table: its layout read and checked, the parts the job takes checked,
// then the free-form block, the header and the tables stored.
int cmSetLut(CM_STRUCT* cm, const uint8_t* res, size_t len) {
    const ByteView b(res, len);
    if (cm == nullptr || cm->lut == nullptr || !b.has(0, lut1::kHeaderBytes4)) {
        return kStatusBadResource;
    }
    LUT_STRUCT* lut = cm->lut;
    lut->encode_info[0] = lut->encode_info[1] = lut->encode_info[2] = -1;
    cm->preview_gamma = 150;
    cm->lut_format = b.u8(kLutFormat);
    Lut1Layout layout;
    Lut1Use use;
    if (!readLut1Layout(b, res, layout) || !readLut1Use(cm, b, layout, use)) {
        return kStatusBadResource;
    }
    if (const int r = storeLut1FreeForm(lut, res, layout); r != 0) {
        return r;
    }
    storeLut1Header(cm, b, layout, use);
    return storeLut1Tables(cm, res, layout, use);
}

namespace {

// The blocks of a tagged LUT as read from its directory; applied only when the whole resource
// is usable.
struct Lut2Blocks {
    // What the readers need to know: the job's output type picks the gain block ("cdbg" for a
    // colour output, "mdbg" for type 0).
    int32_t out_type = 0;
    struct Clut {
        int32_t inputs, outputs, encode, gr, gg, gb, gk;
        size_t codes, axes, data;
    } cl{};
    bool has_clut = false, has_encd = false, has_mlut = false, has_cgry = false;
    bool has_gmcn = false, has_egry = false;
    size_t mlut_off = 0, mlut_tag = 0, cgry_off = 0, gmcn_off = 0;
    int16_t cmy[4] = {}, hue[3] = {}, chroma = 0;
    bool set_cmy = false, set_hue = false, set_chroma = false, set_gain = false;
    bool set_space = false, set_gama = false;
    int32_t ga = 0, gb = 0, gama = 0;
    int32_t space[9] = {};
    int32_t enc[3] = {0, 0, 0};
    int32_t gray_flag = -1;
    struct Egry {
        int32_t n, p, param, kind;
        size_t axis, values;
    } eg{};
};

// One block reader: the tag's data offset t within the resource; false when the block is
// unusable (the resource is then refused).
using Lut2Reader = bool (*)(const ByteView& b, const char* name, size_t t, Lut2Blocks& k);

bool readDncn(const ByteView& b, const char*, size_t t, Lut2Blocks& k) {
    for (int i = 0; i < 4; ++i) {
        k.cmy[i] = b.s8(t + lut2::kTagData + i);
    }
    k.set_cmy = true;
    return true;
}

bool readHucn(const ByteView& b, const char*, size_t t, Lut2Blocks& k) {
    for (int i = 0; i < 3; ++i) {
        k.hue[i] = b.s8(t + lut2::kTagData + i);
    }
    k.set_hue = true;
    return true;
}

bool readChcn(const ByteView& b, const char*, size_t t, Lut2Blocks& k) {
    k.chroma = b.s8(t + lut2::kTagData);
    k.set_chroma = true;
    return true;
}

// "cdbg" holds the gains of a colour output, "mdbg" those of output type 0; the other is passed.
bool readGain(const ByteView& b, const char* name, size_t t, Lut2Blocks& k) {
    const bool colour_tag = name[0] == 'c';
    if (colour_tag == (k.out_type != 0)) {
        k.ga = b.le16s(t + lut2::kTagData);
        k.gb = b.le16s(t + lut2::kTagData + 2);
        k.set_gain = true;
    }
    return true;
}

bool readEncd(const ByteView& b, const char*, size_t t, Lut2Blocks& k) {
    k.enc[0] = b.u8(t + lut2::kTagData);
    k.enc[2] = b.u8(t + lut2::kTagData + 1);
    k.gray_flag = b.u8(t + lut2::kTagData + 2);
    k.enc[1] = b.u8(t + lut2::kTagData + 3);
    k.has_encd = true;
    return true;
}

bool readClut(const ByteView& b, const char*, size_t t, Lut2Blocks& k) {
    Lut2Blocks::Clut c{};
    c.inputs = b.u8(t + lut2::kClutInputs);
    c.outputs = b.u8(t + lut2::kClutOutputs);
    c.encode = b.u8(t + lut2::kClutEncode) == 2 ? 1 : b.u8(t + lut2::kClutEncode);
    c.gr = b.u8(t + lut2::kClutGridR);
    c.gg = b.u8(t + lut2::kClutGridG);
    c.gb = b.u8(t + lut2::kClutGridB);
    c.gk = c.inputs == 4 ? b.u8(t + lut2::kClutGridK) : 1;
    if ((c.inputs != 3 && c.inputs != 4) || c.outputs < 1 || c.outputs > 16 || c.gr < 2 ||
        c.gr > 64 || c.gg < 2 || c.gg > 64 || c.gb < 2 || c.gb > 64 ||
        (c.inputs == 4 && c.gk != c.gb)) {
        return false;
    }
    c.codes = t + (c.inputs == 4 ? lut2::kClutCodes4 : lut2::kClutCodes3);
    c.axes = c.codes + size_t(c.outputs);
    const size_t axis_len = size_t(c.gr + c.gg + c.gb) + (c.inputs == 4 ? c.gk : 0);
    c.data = c.axes + axis_len;
    const size_t bytes = size_t(c.outputs) * c.gr * c.gg * c.gb * c.gk;
    if (!b.has(c.codes, size_t(c.outputs) + axis_len + bytes)) {
        return false;
    }
    const uint8_t* a = b.data() + c.axes;
    if (!axisUsable(a, c.gr, 255) || !axisUsable(a + c.gr, c.gg, 255) ||
        !axisUsable(a + c.gr + c.gg, c.gb, 255) ||
        (c.inputs == 4 && !axisUsable(a + c.gr + c.gg + c.gb, c.gk, 255))) {
        return false;
    }
    k.cl = c;
    k.has_clut = true;
    return true;
}

bool readMlut(const ByteView& b, const char*, size_t t, Lut2Blocks& k) {
    k.mlut_off = t + lut2::kValues8 + b.u8(t + lut2::kCount7);
    k.mlut_tag = t;
    k.has_mlut = true;
    return true;
}

bool readCgry(const ByteView& b, const char*, size_t t, Lut2Blocks& k) {
    k.cgry_off = t + lut2::kValues8 + b.u8(t + lut2::kCount5) + b.u8(t + lut2::kCount7);
    k.has_cgry = true;
    return true;
}

bool readGmcn(const ByteView&, const char*, size_t t, Lut2Blocks& k) {
    k.gmcn_off = t + lut2::kGmcnValues;
    k.has_gmcn = true;
    return true;
}

bool readSpace(const ByteView& b, const char*, size_t t, Lut2Blocks& k) {
    for (int i = 0; i < 9; ++i) {
        k.space[i] = b.le16s(t + lut2::kTagData + 2 * i);
    }
    k.set_space = true;
    return true;
}

bool readGama(const ByteView& b, const char*, size_t t, Lut2Blocks& k) {
    k.gama = b.le16s(t + lut2::kTagData);
    k.set_gama = true;
    return true;
}

bool readEgry(const ByteView& b, const char*, size_t t, Lut2Blocks& k) {
    Lut2Blocks::Egry e{};
    e.n = b.u8(t + lut2::kEgryChannels);
    e.p = b.u8(t + lut2::kEgryPoints);
    e.param = b.le16s(t + lut2::kEgryParam);
    e.kind = b.u8(t + lut2::kEgryKind);
    e.axis = t + lut2::kEgryAxis + size_t(e.n);
    e.values = e.axis + size_t(e.p);
    if (e.n < 1 || e.p < 2 || !b.has(e.axis, size_t(e.p) + size_t(e.p) * e.n * 2) ||
        !axisUsable(b.data() + e.axis, e.p, 255)) {
        return false;
    }
    k.eg = e;
    k.has_egry = true;
    return true;
}

// The blocks of the tagged LUT: each tag, the bytes its data must hold from the tag's offset,
// and its reader. A tag the table does not name is passed over.
struct Lut2BlockRule {
    const char* tag;
    size_t min_bytes;
    Lut2Reader read;
};
constexpr Lut2BlockRule kLut2BlockRules[] = {
    {lut2::kTagDncn, 8, readDncn},
    {lut2::kTagHucn, 7, readHucn},
    {lut2::kTagChcn, 5, readChcn},
    {lut2::kTagCdbg, 8, readGain},
    {lut2::kTagMdbg, 8, readGain},
    {lut2::kTagEncd, 8, readEncd},
    {lut2::kTagClut, 11, readClut},
    {lut2::kTagMlut, 8, readMlut},
    {lut2::kTagCgry, 8, readCgry},
    {lut2::kTagGmcn, lut2::kGmcnValues + 256, readGmcn},
    {lut2::kTagCspc, 4 + 18, readSpace},
    {lut2::kTagCsin, 4 + 18, readSpace},
    {lut2::kTagGama, 6, readGama},
    {lut2::kTagEgry, 14, readEgry},
};

// Reads every block of the directory through the table; false when the directory or a block is
// unusable.
bool readLut2Blocks(const ByteView& b, Lut2Blocks& k) {
    return walkTags(b, [&](const char* name, size_t t) {
        for (const Lut2BlockRule& rule : kLut2BlockRules) {
            if (std::strcmp(name, rule.tag) == 0) {
                return b.has(t, rule.min_bytes) && rule.read(b, name, t, k);
            }
        }
        return true;
    });
}

// The monochrome LUT of a generation whose "mlut" block is one (CmRules::mono_lut_from_mlut):
// with output type 0 the block's levels become every axis and its values the diagonal, and the
// other colour blocks are disregarded; other output types disregard "mlut". False when the
// block is missing or unusable.
struct MonoLut {
    bool on = false;
    const uint8_t* levels = nullptr;
    const uint8_t* values = nullptr;
};
bool takeMonoLut(const CmRules& rules, const ByteView& b, Lut2Blocks& k, MonoLut& mono) {
    if (!rules.mono_lut_from_mlut) {
        return true;
    }
    mono.on = k.out_type == 0;
    if (mono.on) {
        if (!k.has_mlut) {
            return false;
        }
        const size_t t = k.mlut_tag;
        const int32_t n = b.u8(t + lut2::kCount7);
        if (n < 2 || n > 64 || !b.has(t + lut2::kValues8, 2 * size_t(n)) ||
            !axisUsable(b.data() + t + lut2::kValues8, n, 255)) {
            return false;
        }
        mono.levels = b.data() + t + lut2::kValues8;
        mono.values = mono.levels + n;
        k.cl = Lut2Blocks::Clut{3, 1, 0, n, n, n, 1, 0, 0, 0};
        k.has_clut = true;
        k.has_cgry = k.has_gmcn = k.has_egry = false;
    }
    k.has_mlut = false;
    return true;
}

// The encoding of a LUT without its "encd" block, by its "clut" kind: the three encode words
// and the grey record's flag.
struct Lut2Encoding {
    int32_t kind;
    int32_t enc[3];
    int32_t gray_flag;
};
constexpr Lut2Encoding kLut2Encodings[] = {
    {0, {0, 0, 0}, -1}, {32, {0, 0, 0}, -1}, {1, {1, 1, 1}, 1},
    {3, {0, 1, 0}, 0},  {4, {0, 1, 0}, 0},   {6, {0, 1, 0}, 0},
};

bool encodingOfKind(Lut2Blocks& k) {
    for (const Lut2Encoding& e : kLut2Encodings) {
        if (e.kind == k.cl.encode) {
            std::memcpy(k.enc, e.enc, sizeof k.enc);
            k.gray_flag = e.gray_flag;
            return true;
        }
    }
    return false;
}

// What the checks decide and the apply step follows.
struct Lut2Plan {
    int32_t colour = 0;
    int k_channel = -1;
    bool want_gray = false;
    bool neutral = false;
    bool encode_black = false;
};

// Checks the blocks against the job (output type, colour mode) and plans the apply step; false
// when the resource cannot serve the job.
bool planLut2(const CM_STRUCT* cm, const ByteView& b, const Lut2Blocks& k, const MonoLut& mono,
              Lut2Plan& p) {
    const int32_t mode = cm->cmm_info.word[kCmmColourMode];
    const Lut2Blocks::Clut& cl = k.cl;
    p.colour = mono.on ? 0 : colourFlag(cm);
    p.k_channel = mono.on ? 0 : -1;
    for (int i = 0; !mono.on && i < cl.outputs; ++i) {
        if (b.data()[cl.codes + i] == 0) {
            p.k_channel = i;
        }
    }
    if (k.has_mlut && !b.has(k.mlut_off, size_t(cl.gr))) {
        return false;
    }
    if (!k.has_mlut && k.out_type == 0 && !mono.on) {
        return false;
    }
    p.want_gray = k.has_cgry && mode == 2 && p.colour == 1 &&
                  cm->cmm_info.word[kCmmColourSubMode] == 0;
    if (p.want_gray && !b.has(k.cgry_off, size_t(cl.gr) * cl.outputs)) {
        return false;
    }
    if (!k.has_cgry && mode == 2 && p.colour == 1) {
        return false;
    }
    p.neutral = k.has_mlut && p.colour == 0 && p.k_channel > 0;
    // The neutral nodes (i, i, i) of a three-input table exist only on equal axes; with unequal
    // grid counts they would lie outside the grid.
    if (p.neutral && cl.inputs == 3 && (cl.gg != cl.gr || cl.gb != cl.gr)) {
        return false;
    }
    p.encode_black = p.neutral && cl.inputs == 3 && k.enc[0] == 0 && k.enc[1] == 1 &&
                     k.out_type != 0;
    return !((p.encode_black || (p.neutral && cl.inputs == 4)) && !gainsUsable(k.ga, k.gb));
}

// The adjustments the blocks carry, into the colour state.
void applyLut2Adjustments(CM_STRUCT* cm, const Lut2Blocks& k) {
    LUT_STRUCT* lut = cm->lut;
    if (k.set_cmy) {
        for (int i = 0; i < 4; ++i) {
            cm->cmy_reduce[i] = k.cmy[i];
        }
    }
    if (k.set_hue) {
        for (int i = 0; i < 3; ++i) {
            cm->hue_shift[i] = k.hue[i];
        }
    }
    if (k.set_chroma) {
        cm->chroma = k.chroma;
    }
    if (k.set_gain) {
        lut->gamma_a = k.ga, lut->gamma_b = k.gb;
    }
    if (k.set_space) {
        std::memcpy(cm->space_matrix, k.space, sizeof k.space);
    }
    if (k.set_gama) {
        cm->preview_gamma = k.gama;
    }
}

// The table's shape, axes and encoding into the LUT.
void applyLut2Shape(CM_STRUCT* cm, const uint8_t* res, const Lut2Blocks& k, const MonoLut& mono,
                    const Lut2Plan& p) {
    LUT_STRUCT* lut = cm->lut;
    const Lut2Blocks::Clut& cl = k.cl;
    lut->encode = cl.encode;
    lut->outputs = cl.outputs;
    lut->grid_r = cl.gr;
    lut->grid_g = cl.gg;
    lut->grid_b = cl.gb;
    lut->grid_k = cl.gk;
    std::memset(lut->ink_codes, 255, sizeof lut->ink_codes);
    if (mono.on) {
        lut->ink_codes[0] = 0;
    } else {
        std::memcpy(lut->ink_codes, res + cl.codes, size_t(cl.outputs));
    }
    cm->k_channel = static_cast<int16_t>(p.k_channel);
    const uint8_t* a = res + cl.axes;
    std::memcpy(lut->axis_r, mono.on ? mono.levels : a, size_t(cl.gr));
    std::memcpy(lut->axis_g, mono.on ? mono.levels : a + cl.gr, size_t(cl.gg));
    std::memcpy(lut->axis_b, mono.on ? mono.levels : a + cl.gr + cl.gg, size_t(cl.gb));
    if (cl.inputs == 4) {
        std::memcpy(lut->axis_k, a + cl.gr + cl.gg + cl.gb, size_t(cl.gk));
    }
    cmBuildAxisCells(lut);
    lut->encode_info[0] = k.enc[0];
    lut->encode_info[1] = k.enc[1];
    lut->encode_info[2] = k.enc[2];
}

// The grey record of an "egry" block (replacing the one held), or none.
int applyLut2GrayRecord(LUT_STRUCT* lut, const ByteView& b, const Lut2Blocks& k) {
    if (!k.has_egry || lut->gray16 == nullptr) {
        return releaseGrayRecord(lut);
    }
    GRAY16_REC* g = lut->gray16;
    const Lut2Blocks::Egry& eg = k.eg;
    int r = releaseBlock(&g->table_handle, &g->table);
    if (r != 0) {
        return r;
    }
    if ((r = allocBlock(&g->table_handle, &g->table, size_t(eg.p) * eg.n * 2)) != 0) {
        return r;
    }
    g->kind = eg.kind;
    g->points = eg.p;
    g->channels = eg.n;
    g->param = eg.param;
    g->enc_flag = k.gray_flag;
    std::memset(g->axis, 0, sizeof g->axis);
    std::memcpy(g->axis, b.data() + eg.axis, size_t(eg.p));
    for (int32_t i = 0; i < eg.p * eg.n; ++i) {
        g->table[i] = b.le16(eg.values + 2 * size_t(i));
    }
    return 0;
}

// The blocks the LUT owns (grid, grey record, gray nodes) reallocated and filled.
int applyLut2Data(CM_STRUCT* cm, const ByteView& b, const Lut2Blocks& k, const MonoLut& mono,
                  const Lut2Plan& p) {
    LUT_STRUCT* lut = cm->lut;
    const uint8_t* res = b.data();
    const Lut2Blocks::Clut& cl = k.cl;
    const int32_t mode = cm->cmm_info.word[kCmmColourMode];
    int r = releaseBlock(&lut->extra_handle, &lut->extra_data);
    if (r != 0) {
        return r;
    }
    lut->colour = p.colour;
    if ((r = releaseBlock(&lut->data_handle, &lut->data)) != 0 ||
        (r = releaseBlock(&cm->gray_nodes_handle, &cm->gray_nodes)) != 0) {
        return r;
    }
    const size_t bytes = gridBytes(lut);
    if ((r = allocBlock(&lut->data_handle, &lut->data, bytes, false)) != 0) {
        return r;
    }
    if ((r = applyLut2GrayRecord(lut, b, k)) != 0) {
        return r;
    }
    if ((r = allocBlock(&cm->gray_nodes_handle, &cm->gray_nodes, size_t(cl.outputs) * cl.gr)) !=
        0) {
        return r;
    }
    if (mono.on) {
        // The zero-filled cube carries the block's values on its diagonal only.
        std::memset(lut->data, 0, bytes);
        for (int32_t i = 0; i < cl.gr; ++i) {
            lut->data[(size_t(i) * cl.gr + size_t(i)) * cl.gr + size_t(i)] = mono.values[i];
        }
    } else {
        std::memcpy(lut->data, res + cl.data, bytes);
    }
    if (p.neutral) {
        if (cl.inputs == 3) {
            setNeutralBlack(lut, p.k_channel, res + k.mlut_off, p.encode_black);
        } else if ((r = lut4d_k_dbg_encode(lut->data, lut->gamma_a, lut->gamma_b, cl.gk,
                                           cl.outputs)) != 0) {
            return r;
        }
    }
    cm->gray_nodes_loaded = 0;
    if (p.want_gray) {
        std::memcpy(cm->gray_nodes, res + k.cgry_off, size_t(cl.gr) * cl.outputs);
        cm->gray_nodes_loaded = 1;
    }
    cm->graph_gamma[0] = 255;
    if (k.has_gmcn && mode == 2) {
        std::memcpy(cm->graph_gamma, res + k.gmcn_off, 256);
    }
    return 0;
}

} // namespace

// The tagged LUT in its steps: read the blocks, the generation's monochrome-LUT rule, the
// encoding, the checks against the job, then apply.
int cmSetLut2(CM_STRUCT* cm, const uint8_t* res, size_t len) {
    const ByteView b(res, len);
    if (cm == nullptr || cm->lut == nullptr || !b.has(0, 24)) {
        return kStatusBadResource;
    }
    Lut2Blocks k;
    k.out_type = cm->ht_info.word[kHtOutputType];
    k.ga = cm->lut->gamma_a;
    k.gb = cm->lut->gamma_b;
    k.gama = cm->preview_gamma;
    MonoLut mono;
    if (!readLut2Blocks(b, k) || !takeMonoLut(cm->rules, b, k, mono) || !k.has_clut) {
        return kStatusBadResource;
    }
    if (!k.has_encd && (cm->rules.encd_required || !encodingOfKind(k))) {
        return kStatusBadResource;
    }
    Lut2Plan p;
    if (!planLut2(cm, b, k, mono, p)) {
        return kStatusBadResource;
    }
    applyLut2Adjustments(cm, k);
    applyLut2Shape(cm, res, k, mono, p);
    return applyLut2Data(cm, b, k, mono, p);
}

int cmSetAddLut(CM_STRUCT* /*cm*/, const uint8_t* res, size_t len, Add_Rc* rc) {
    const ByteView b(res, len);
    if (rc == nullptr || !b.has(0, 24)) {
        return kStatusBadResource;
    }
    int r = releaseBlock(&rc->data_handle, &rc->data);
    if (r != 0) {
        return r;
    }
    bool found = false;
    int status = 0;
    const bool walked = walkTags(b, [&](const char* name, size_t t) {
        if (std::strcmp(name, lut2::kTagClut) != 0) {
            return true;
        }
        if (!b.has(t, 10)) {
            return false;
        }
        const int32_t outputs = b.u8(t + lut2::kClutOutputs);
        const int32_t gr = b.u8(t + lut2::kClutGridR), gg = b.u8(t + lut2::kClutGridG),
                      gb = b.u8(t + lut2::kClutGridB);
        if (outputs < 3 || gr < 2 || gr > 64 || gg < 2 || gg > 64 || gb < 2 || gb > 64) {
            return false;
        }
        const size_t axes = t + lut2::kClutCodes3 + size_t(outputs);
        const size_t points = size_t(gr) * gg * gb;
        const size_t bytes = size_t(outputs) * points;
        if (!b.has(axes, size_t(gr + gg + gb) + bytes)) {
            return false;
        }
        const uint8_t* a = res + axes;
        if (!axisUsable(a, gr, 255) || !axisUsable(a + gr, gg, 255) ||
            !axisUsable(a + gr + gg, gb, 255)) {
            return false;
        }
        // A second table replaces the first.
        if ((status = releaseBlock(&rc->data_handle, &rc->data)) != 0) {
            return false;
        }
        if ((status = allocBlock(&rc->data_handle, &rc->data, bytes, false)) != 0) {
            return false;
        }
        rc->outputs = static_cast<uint8_t>(outputs);
        rc->grid_r = gr;
        rc->grid_g = gg;
        rc->grid_b = gb;
        for (int i = 0; i < 64; ++i) {
            rc->axis_r[i] = i < gr ? a[i] : 0;
            rc->axis_g[i] = i < gg ? a[gr + i] : 0;
            rc->axis_b[i] = i < gb ? a[gr + gg + i] : 0;
        }
        cmBuildAxisCells(rc);
        std::memcpy(rc->data, a + gr + gg + gb, bytes);
        found = true;
        return true;
    });
    if (status != 0) {
        return status;
    }
    if (!walked || !found) {
        releaseBlock(&rc->data_handle, &rc->data);
        return kStatusBadResource;
    }
    return 0;
}

int cmSetMatrix(CM_STRUCT* cm, const uint8_t* res, size_t len) {
    const ByteView b(res, len);
    if (cm == nullptr || !b.has(0, 24)) {
        return kStatusBadResource;
    }
    bool clut = false, gama = false;
    int32_t m[9] = {};
    int32_t g = 0;
    const bool walked = walkTags(b, [&](const char* name, size_t t) {
        if (std::strcmp(name, lut2::kTagClut) == 0) {
            if (!b.has(t, 4 + 18)) {
                return false;
            }
            for (int i = 0; i < 9; ++i) {
                m[i] = b.le16s(t + lut2::kTagData + 2 * i);
            }
            clut = true;
        } else if (std::strcmp(name, lut2::kTagGama) == 0) {
            if (!b.has(t, 5)) {
                return false;
            }
            g = b.u8(t + lut2::kTagData);
            gama = true;
        }
        return true;
    });
    // A zero gamma would divide by zero when the gamma tables are built.
    if (!walked || !clut || !gama || g == 0) {
        return kStatusBadResource;
    }
    std::memcpy(cm->user_matrix, m, sizeof m);
    cm->matrix_gamma = g;
    return 0;
}

int32_t cmCustomLutNew(CM_STRUCT* cm) {
    const auto* on =
        static_cast<const uint8_t*>(getColorControlTagPointer(&cm->cmm_info, kTagCustomLutSwitch));
    if (on != nullptr && on[0] != 0) {
        const auto* kind = static_cast<const uint8_t*>(
            getColorControlTagPointer(&cm->cmm_info, kTagCustomLutKind));
        if (kind != nullptr) {
            const int idx = kind[0] == 2 ? 1 : (kind[0] == 3 ? 2 : 0);
            return cm->custom_offset[idx] + cm->custom_lut_res;
        }
    }
    cm->custom_lut_res = -1;
    return 0;
}

} // namespace hl::genB
