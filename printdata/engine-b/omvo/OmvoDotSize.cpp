// Dot-size resources of the monochrome-photo engine (versions 3 and 4, read by the CM side
// unscaled and by the halftone side scaled to 4,080) and the building of the lookup tables the
// kernels index: expansion to 65,535 levels, cumulation, per-gray and 1-bit tables.
#include "engine-b/omvo/OmvoEngine.h"

#include "common/ByteView.h"
#include "engine-b/omvo/OmvoLayout.h"

#include <algorithm>
#include <cstring>

namespace hl::genB {

namespace {

namespace smb = genB::smb;

// Header fields of a dot-size resource.
struct SmbHeader {
    int32_t samples = 0;
    int32_t levels = 0;
    int32_t bits = 0;
    int32_t value_bits = 0;
    int32_t scale = 0;
};

SmbHeader readHeader(const ByteView& b) {
    return {b.le16(smb::kSizeNum), b.le16(smb::kRows), b.le16(smb::kBits), b.le16(smb::kShift),
            b.le16(smb::kForm)};
}

size_t sampleBytes(int32_t bits) {
    return bits == 16 ? 2 : 1;
}

int32_t sampleAt(const ByteView& b, size_t off, int32_t bits) {
    return bits == 16 ? b.le16s(off) : b.u8(off);
}

bool hasTag(const ByteView& b) {
    return b.has(smb::kTag, 4) && std::memcmp(b.data() + smb::kTag, OMVO_SMB_TAG, 4) == 0;
}

// Scales a table read with `h` to the 4,080 full scale; 768 when the scale cannot be made.
int32_t scaleTable(OMVO_SMB_STRUCT_tag* t, const SmbHeader& h) {
    if (h.scale == 0) {
        // Value bits above 4 would shift right by a negative count.
        if (h.value_bits > 4) {
            return kStatusBadResource;
        }
        const int32_t shift = 4 - h.value_bits;
        for (int32_t i = 0; i < 512; ++i) {
            t[i] = {t[i].s << shift, t[i].m << shift, t[i].b << shift};
        }
        return kStatusOk;
    }
    if (h.value_bits > 23) {
        return kStatusBadResource;
    }
    const uint32_t m = (256u << h.value_bits) - 1u;
    if (m == static_cast<uint32_t>(OMVO_FULL_SCALE)) {
        return kStatusOk;
    }
    if (m * 4080u + m / 2u < m) {
        return kStatusBadResource;
    }
    const auto sc = [m](int32_t x) {
        return static_cast<int32_t>((static_cast<int64_t>(x) * 4080 + m / 2) / m);
    };
    for (int32_t i = 0; i < 512; ++i) {
        t[i] = {sc(t[i].s), sc(t[i].m), sc(t[i].b)};
    }
    return kStatusOk;
}

// Reads `levels` x 3 samples at `off` into `t` (256 levels are written twice).
bool readSamples(const ByteView& b, size_t off, int32_t levels, int32_t bits,
                 OMVO_SMB_STRUCT_tag* t) {
    const size_t w = sampleBytes(bits);
    if (!b.has(off, static_cast<size_t>(levels) * 3 * w)) {
        return false;
    }
    for (int32_t i = 0; i < levels; ++i) {
        const size_t o = off + static_cast<size_t>(i) * 3 * w;
        const OMVO_SMB_STRUCT_tag v = {sampleAt(b, o, bits), sampleAt(b, o + w, bits),
                                       sampleAt(b, o + 2 * w, bits)};
        if (levels == 512) {
            t[i] = v;
        } else {
            t[2 * i] = t[2 * i + 1] = v;
        }
    }
    return true;
}

void readWeights(const ByteView& b, size_t off, int32_t* w) {
    for (int32_t k = 0; k < 3; ++k) {
        w[k] = b.has(off + 2 * static_cast<size_t>(k), 2) ? b.le16s(off + 2 * static_cast<size_t>(k))
                                                          : 0;
    }
}

// --- Version 4 ---

constexpr size_t kV4Entries = smb::kV4Colours;
constexpr size_t kV4Planes = smb::kV4BlockBytes;

// The colour record of version-4 entry k.
size_t v4Entry(int32_t k) {
    return kV4Entries + smb::kV4ColourBytes * static_cast<size_t>(k);
}

struct V4Entry {
    int32_t code;
    size_t offset;
};

// The ink codes each output type needs.
bool requiredCodes(int32_t type, const int32_t** codes, int32_t* n) {
    static constexpr int32_t k15[] = {0, 1, 2, 3};
    static constexpr int32_t k3[] = {0, 1, 4, 2, 5, 3};
    static constexpr int32_t k4[] = {0, 1, 4, 2, 5, 3, 6};
    static constexpr int32_t k6[] = {0, 1, 4, 2, 5, 3, 7};
    static constexpr int32_t k7[] = {0, 1, 2, 3, 8, 9, 10};
    static constexpr int32_t k9[] = {0, 1, 4, 2, 5, 3, 7, 11};
    switch (type) {
    case 1:
    case 5:
        *codes = k15, *n = 4;
        return true;
    case 3:
        *codes = k3, *n = 6;
        return true;
    case 4:
        *codes = k4, *n = 7;
        return true;
    case 6:
        *codes = k6, *n = 7;
        return true;
    case 7:
        *codes = k7, *n = 7;
        return true;
    case 9:
        *codes = k9, *n = 8;
        return true;
    default:
        return false;
    }
}

// check_smb_rebuild_struct2: the header, the codes of the output type and every entry's block.
int32_t checkV4(const ByteView& b, int32_t output_type, SmbHeader* h, int32_t* count) {
    if (!b.has(0, kV4Entries)) {
        return kStatusBadResource;
    }
    *h = readHeader(b);
    *count = b.le16(smb::kV4ColourNum);
    if (h->levels != 512 || (h->bits != 0 && h->bits != 8 && h->bits != 16) ||
        !b.has(kV4Entries, smb::kV4ColourBytes * static_cast<size_t>(*count))) {
        return kStatusBadResource;
    }
    const int32_t* need = nullptr;
    int32_t n = 0;
    if (!requiredCodes(output_type, &need, &n)) {
        return kStatusBadResource;
    }
    for (int32_t i = 0; i < n; ++i) {
        bool found = false;
        for (int32_t k = 0; k < *count; ++k) {
            found = found || b.u8(v4Entry(k)) == need[i];
        }
        if (!found) {
            return kStatusBadResource;
        }
    }
    const size_t plane = 512 * sampleBytes(h->bits);
    for (int32_t k = 0; k < *count; ++k) {
        const int32_t code = b.u8(v4Entry(k));
        const size_t off = b.le32(v4Entry(k) + smb::kV4ColourBlock);
        const size_t present = off + smb::kV4BlockPresent;
        if (omvo_color_slot(code) < 0 || !b.has(off, kV4Planes + 3 * plane) ||
            b.le32(off + smb::kV4BlockSizeNum) != 3 || b.u8(present + 1) == 0 ||
            b.u8(present + 2) == 0 || (b.u8(present) == 0 && code != 0)) {
            return kStatusBadResource;
        }
    }
    return kStatusOk;
}

// One entry's planes (absent planes stay 0) and its three weights.
void readV4Entry(const ByteView& b, size_t off, int32_t bits, OMVO_SMB_STRUCT_tag* t,
                 int32_t* weights) {
    const size_t w = sampleBytes(bits);
    const size_t plane = 512 * w;
    std::memset(t, 0, 512 * sizeof(*t));
    for (int32_t p = 0; p < 3; ++p) {
        if (b.u8(off + smb::kV4BlockPresent + static_cast<size_t>(p)) == 0) {
            continue;
        }
        const size_t base = off + kV4Planes + static_cast<size_t>(p) * plane;
        for (int32_t i = 0; i < 512; ++i) {
            const int32_t v = sampleAt(b, base + static_cast<size_t>(i) * w, bits);
            (p == 0 ? t[i].s : p == 1 ? t[i].m : t[i].b) = v;
        }
    }
    for (int32_t k = 0; k < 3; ++k) {
        weights[k] =
            b.le16s(off + smb::kV4BlockDotSizes + smb::kV4BlockDotSizeStride * static_cast<size_t>(k)) /
            10;
    }
}

} // namespace

int32_t omvo_scale_smb_tbl(OMVO_SMB_STRUCT_tag* table, int32_t shift, int32_t scale_flag) {
    SmbHeader h;
    h.value_bits = shift;
    h.scale = scale_flag;
    return scaleTable(table, h);
}

int32_t omvo_color_slot(int32_t code) {
    static constexpr int32_t kSlot[12] = {0, 1, 2, 3, 4, 5, 6, 6, 4, 5, 6, 7};
    return code >= 0 && code < 12 ? kSlot[code] : -1;
}

// --- CM side ---------------------------------------------------------------------------------------

int32_t omvo_read_smb_resource_ic(const uint8_t* res, size_t len, int32_t output_type,
                                  OMVO_SMB_STRUCT_tag (*smb_ic)[512], int32_t* dot_weight) {
    const ByteView b(res, len);
    const uint32_t version = b.has(smb::kVersion, 4) ? b.le32(smb::kVersion) : 0;
    if (version == 4) {
        SmbHeader h;
        int32_t count = 0;
        int32_t rc = checkV4(b, output_type, &h, &count);
        if (rc != kStatusOk) {
            return rc;
        }
        for (int32_t k = 0; k < count; ++k) {
            int32_t unused[3];
            readV4Entry(b, b.le32(v4Entry(k) + smb::kV4ColourBlock), h.bits,
                        smb_ic[omvo_color_slot(b.u8(v4Entry(k)))], unused);
        }
        using omvosmb::kV4CmWeights, omvosmb::kV4CmWeightStride;
        if (!b.has(kV4CmWeights, 2 * kV4CmWeightStride + 2)) {
            return kStatusBadResource;
        }
        for (int32_t k = 0; k < 3; ++k) {
            dot_weight[k] = b.le16s(kV4CmWeights + kV4CmWeightStride * static_cast<size_t>(k)) / 10;
        }
        return kStatusOk;
    }
    SmbHeader h;
    size_t table = smb::kHeaderBytes;
    bool shift = true;
    if (version == 3 && b.has(0, smb::kHeaderBytes) && b.le16(smb::kRows) == 512 &&
        (b.le16(smb::kBits) == 0 || b.le16(smb::kBits) == 8 || b.le16(smb::kBits) == 16)) {
        h = readHeader(b);
        shift = false;
    } else if (hasTag(b) && b.has(0, smb::kForm + 2)) {
        switch (b.le16(smb::kVersion)) {
        case 0:
            h = {b.le16(smb::kSizeNum), b.le16(smb::kRows), 8, 4, 0};
            break;
        case 2:
            h = {b.u8(smb::kSizeNum), b.le16(smb::kRows), b.u8(smb::kBits) * 8, 4, 0};
            break;
        case 3:
            h = readHeader(b);
            break;
        default:
            return kStatusSmbForm;
        }
    } else if (b.has(0, 4) && b.u8(0) == 0 && b.u8(1) == 0 && b.u8(2) == 0 && b.u8(3) <= 20) {
        h = {3, 256, 8, 4, 0};
        table = 0;
    } else {
        return kStatusSmbForm;
    }
    if (h.samples != 3 || (h.bits != 8 && h.bits != 16 && !(h.bits == 0 && !shift))) {
        return kStatusSmbForm;
    }
    if (shift && (h.scale != 0 || h.value_bits > 4)) {
        return kStatusSmbLevels;
    }
    if (h.levels != 256 && h.levels != 512) {
        return kStatusSmbLevels;
    }
    if (!readSamples(b, table, h.levels, h.bits, smb_ic[0])) {
        return kStatusSmbForm;
    }
    if (shift && h.value_bits < 4) {
        const int32_t s = 4 - h.value_bits;
        for (auto& v : smb_ic[0]) {
            v = {v.s << s, v.m << s, v.b << s};
        }
    }
    for (int32_t c = 1; c < 8; ++c) {
        std::memcpy(smb_ic[c], smb_ic[0], sizeof(smb_ic[0]));
    }
    readWeights(b, smb::kHeaderBytes + smb::kV3SizesGap + static_cast<size_t>(h.levels) * 3 * sampleBytes(h.bits),
                dot_weight);
    return kStatusOk;
}

// --- Halftone side -----------------------------------------------------------------------------------

int32_t omvo_set_color_smb_tbl_ver3(const uint8_t* res, size_t len, OMVO_SMB_STRUCT_tag* weights,
                                    OMVO_SMB_STRUCT_tag (*tables)[512]) {
    const ByteView b(res, len);
    if (!b.has(0, smb::kHeaderBytes)) {
        return kStatusBadResource;
    }
    const SmbHeader h = readHeader(b);
    if (h.levels != 512 || (h.bits != 0 && h.bits != 8 && h.bits != 16) ||
        !readSamples(b, smb::kHeaderBytes, 512, h.bits, tables[0])) {
        return kStatusBadResource;
    }
    std::memcpy(tables[1], tables[0], sizeof(tables[0]));
    for (int32_t t = 0; t < 2; ++t) {
        const int32_t rc = scaleTable(tables[t], h);
        if (rc != kStatusOk) {
            return rc;
        }
    }
    int32_t w[3];
    readWeights(b, smb::kHeaderBytes + smb::kV3SizesGap + 512 * 3 * sampleBytes(h.bits), w);
    *weights = {w[0], w[1], w[2]};
    return kStatusOk;
}

int32_t omvo_set_color_smb_tbl_ver4(OMVO_HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                    int32_t output_type, bool scale) {
    const ByteView b(res, len);
    SmbHeader h;
    int32_t count = 0;
    int32_t rc = checkV4(b, output_type, &h, &count);
    if (rc != kStatusOk) {
        return rc;
    }
    for (int32_t k = 0; k < count; ++k) {
        const int32_t code = b.u8(v4Entry(k));
        const size_t off = b.le32(v4Entry(k) + smb::kV4ColourBlock);
        const int32_t slot = omvo_color_slot(code);
        OMVO_SMB_STRUCT_tag* t = ht->smb512[slot][1];
        int32_t w[3];
        readV4Entry(b, off, h.bits, t, w);
        if (scale && (rc = scaleTable(t, h)) != kStatusOk) {
            return rc;
        }
        ht->dot_weight[slot] = {w[0], w[1], w[2]};
        if (code == 0 && b.u8(off + smb::kV4BlockPresent) == 0) {
            ht->smb_rc_flag = 1;
        }
    }
    if (ht->smb_rc_flag == 1) {
        for (int32_t i = 0; i < 512; ++i) {
            const OMVO_SMB_STRUCT_tag& k = ht->smb512[0][1][i];
            ht->smb512[8][1][i] = {k.m, k.b, 0};
        }
    }
    return kStatusOk;
}

// --- Lookup tables -------------------------------------------------------------------------------------

void omvo_expand_smb_tbl(const OMVO_SMB_STRUCT_tag* src, OMVO_SMB_STRUCT_tag* dst) {
    for (int32_t k = 0; k < 511; ++k) {
        const OMVO_SMB_STRUCT_tag& a = src[k];
        const OMVO_SMB_STRUCT_tag& c = src[k + 1];
        for (int32_t j = 0; j < 128; ++j) {
            dst[128 * k + j] = {c.s + (c.s - a.s) * (j - 128) / 128,
                                c.m + (c.m - a.m) * (j - 128) / 128,
                                c.b + (c.b - a.b) * (j - 128) / 128};
        }
    }
}

void omvo_cumulate_smb_tbl(OMVO_SMB_STRUCT_tag* dst) {
    for (int32_t i = 0; i < 65535; ++i) {
        OMVO_SMB_STRUCT_tag& e = dst[i];
        e = {e.s + e.m + e.b, e.m + e.b, e.b};
    }
}

int32_t omvo_optimize_smb_tbl(OMVO_HT_STRUCT_tag* ht) {
    for (int32_t level = 0; level < 256; ++level) {
        const uint16_t* row = ht->tone_lut + 8 * level;
        for (int32_t c = 0; c < 8; ++c) {
            // Amounts from 65,408 on lie past the expanded entries: they take the last one.
            const int32_t v = std::min(OmvoPackedAmount(row, kOmvoSlotCode[c]), kOmvoLastExpanded);
            ht->smb256[c][1][level] = ht->smb65535[c][1][v];
        }
    }
    return kStatusOk;
}

void omvo_mk_smb_1bit_tbl(OMVO_HT_STRUCT_tag* ht) {
    for (int32_t c = 0; c < 9; ++c) {
        for (int32_t p = 0; p < 3; ++p) {
            for (int32_t l = 0; l < 256; ++l) {
                ht->smb1bit[c][p][l] = ht->smb256[c][p][l].b;
            }
        }
    }
}

} // namespace hl::genB
