/*
 * Turns a tagged colour table resource into the halftoning object that prints bands. Setup runs
 * from QZVInitColor3d through QZVCmm, once or twice, to QZVLUTCreate, whose directory walk fills a
 * LutInfo and collects pointers into the resource bytes; what they point at is copied before the
 * resource is released. The table is then adjusted, dot-size tables are built and corrected, and
 * both go to QZVHtInit, with a CMYK table put in afterwards where the input needs one. Setup
 * functions return null and leave a code in the error argument, and their memory comes from the
 * shared memory manager. The band and page-end calls only forward to the finished halftone object.
 */
#include "gen-e/setup/QzvColourSetup.h"

#include "gen-e/colour/QzvHtCore.h"
#include "gen-e/setup/QzvCmykPath.h"
#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvLutAdjust.h"

#include "common/ByteView.h"
#include "engine-b/colour/LutLayout.h"

#include <algorithm>
#include <cstring>

namespace hl::genE {

namespace {

using pd::ByteView;
namespace lut2 = hl::genB::lut2;

constexpr uint8_t kLutVersion = '5';
constexpr uint8_t kNoGammaTable = 255;
constexpr int32_t kInputInkDirect = 6; // an ink-direct input kind of HT_INFO word 2

// Tag codes of the LUT resource's directory.
enum class LutTag { Encd, Egry, Dncn, Chcn, Hucn, Gmcn, Cgry, Mlut, Clut, Gama, Mdbg, Cdbg, Other };

// Compares exactly four bytes, with no terminator needed, so the caller must have checked that the
// directory entry lies inside the resource. An unknown tag gives Other, which the directory walk
// skips, so extra tags in a resource do no harm.
LutTag tagOf(const uint8_t* code) {
    static constexpr struct {
        const char* name;
        LutTag tag;
    } kTags[] = {{lut2::kTagEncd, LutTag::Encd}, {lut2::kTagEgry, LutTag::Egry},
                 {lut2::kTagDncn, LutTag::Dncn}, {lut2::kTagChcn, LutTag::Chcn},
                 {lut2::kTagHucn, LutTag::Hucn}, {lut2::kTagGmcn, LutTag::Gmcn},
                 {lut2::kTagCgry, LutTag::Cgry}, {lut2::kTagMlut, LutTag::Mlut},
                 {lut2::kTagClut, LutTag::Clut}, {lut2::kTagGama, LutTag::Gama},
                 {lut2::kTagMdbg, LutTag::Mdbg}, {lut2::kTagCdbg, LutTag::Cdbg}};
    for (const auto& t : kTags) {
        if (std::memcmp(code, t.name, 4) == 0) {
            return t.tag;
        }
    }
    return LutTag::Other;
}

// The type cannot be deduced from the arguments, so each call names it. The error pointer is
// written without a test; callers check it for null first.
template <class T>
T* fail(int32_t* error, int32_t code) {
    *error = code;
    return nullptr;
}

// The "clut" body: kind, channels, grids, colour codes, grid positions, then the cells.
int32_t readClut(LutInfo* lut, const TagInfo* tags, ByteView r, size_t body) {
    // The fixed part must be present before the kind and counts below can be read; the longer
    // header of a four-axis table is checked once the kind is known.
    if (!r.has(body, lut2::kClutCodes3)) {
        return kQzvBadLut;
    }
    // Every kind byte other than the three-axis one is read as four axes.
    const bool three = r.u8(body + lut2::kClutInputs) == kLutKind3d;
    const int32_t channels = r.u8(body + lut2::kClutOutputs);
    if (channels > kLutMaxChannels) {
        return kQzvBadLut;
    }
    // The fourth entry of 1 is a filler for three axes: it passes the size check below and is left
    // out of the position count. A four-axis body replaces it.
    int32_t grids[4] = {r.u8(body + lut2::kClutGridR), r.u8(body + lut2::kClutGridG),
                        r.u8(body + lut2::kClutGridB), 1};
    size_t at = body + lut2::kClutCodes3;
    if (!three) {
        if (!r.has(body, lut2::kClutCodes4)) {
            return kQzvBadLut;
        }
        grids[3] = r.u8(body + lut2::kClutGridK);
        at = body + lut2::kClutCodes4;
    }
    // The grid sizes must be within the limit before the copies into the grid arrays further down,
    // and the limit also bounds the cell product.
    for (int32_t g : grids) {
        if (g > kLutMaxGrid) {
            return kQzvBadLut;
        }
    }
    if (!r.has(at, size_t(channels))) {
        return kQzvBadLut;
    }
    *tags->code0_channel = -1;
    // The index of the black channel is recorded on the way. If the code occurs twice the last
    // channel wins, and without it the index stays at -1.
    for (int32_t k = 0; k < channels; ++k) {
        lut->channel_codes[k] = r.u8(at + size_t(k));
        if (lut->channel_codes[k] == kColourBlackSlot) {
            *tags->code0_channel = k;
        }
    }
    at += size_t(channels);
    const int32_t axes = three ? 3 : 4;
    size_t positions = 0;
    // Each axis stores its own run of grid positions, one byte per node. For three axes of 9 nodes
    // and 4 channels that is 27 position bytes, followed by 9 * 9 * 9 * 4 = 2916 cell bytes.
    for (int32_t a = 0; a < axes; ++a) {
        positions += size_t(grids[a]);
    }
    // A four-axis table holds N1^4 cells (its axes share the first grid).
    const size_t cells = three ? size_t(grids[0]) * size_t(grids[1]) * size_t(grids[2])
                               : size_t(grids[0]) * grids[0] * grids[0] * grids[0];
    // Both extents are tested before anything is copied, so the copies and the cell pointer handed
    // out below stay inside the resource.
    if (!r.has(at, positions) || !r.has(at + positions, cells * size_t(channels))) {
        return kQzvBadLut;
    }
    // Only three grids are kept, also for four axes, where the first one serves all. The fourth
    // run must still be stepped over below, or the cell pointer would start on grid positions.
    for (int32_t a = 0; a < 3; ++a) {
        lut->grid_count[a] = grids[a];
        std::memcpy(lut->grid[a], r.data() + at, size_t(grids[a]));
        at += size_t(grids[a]);
    }
    if (!three) {
        at += size_t(grids[3]);
    }
    lut->kind = three ? kLutKind3d : kLutKind4d;
    lut->channels = channels;
    *tags->colour_lut = r.data() + at;
    return kQzvOk;
}

// The "egry" body: the extended gray table record with its values.
int32_t readEgry(const TagInfo* tags, ByteView r, size_t body, MemManageBlock* memory) {
    // Covers the fixed fields, including the two counts from which the remaining offsets are
    // worked out.
    if (!r.has(body, lut2::kEgryAxis)) {
        return kQzvBadLut;
    }
    const int32_t channels = r.u8(body + lut2::kEgryChannels);
    const int32_t points = r.u8(body + lut2::kEgryPoints);
    // One byte per channel sits between the fixed part and the grid and is stepped over unread.
    // With 4 channels and 9 points the grid starts 4 bytes after the fixed part, the values 9
    // bytes later, and the values take 2 * 9 * 4 = 72 bytes.
    const size_t axis = body + lut2::kEgryAxis + size_t(channels);
    const size_t values = axis + size_t(points);
    if (channels > kLutMaxChannels || !r.has(axis, size_t(points)) ||
        !r.has(values, 2 * size_t(points) * size_t(channels))) {
        return kQzvBadLut;
    }
    int32_t error = kQzvOk;
    auto* table =
        static_cast<ExtGrayTable*>(QZVMemAlloc(memory, sizeof(ExtGrayTable), 1, &error));
    if (table == nullptr) {
        return error;
    }
    table->kind = r.u8(body + lut2::kEgryKind);
    table->grid_count = points;
    table->channels = channels;
    table->target_gamma = r.le16(body + lut2::kEgryParam);
    std::memcpy(table->grid, r.data() + axis, size_t(points));
    const size_t count = size_t(points) * size_t(channels);
    // A table without points or channels needs no value block. The record is handed to the caller
    // only after this step has succeeded, so a half-filled one is never seen through the tag
    // pointers.
    if (count > 0) {
        table->values = static_cast<uint32_t*>(
            QZVMemAlloc(memory, static_cast<uint32_t>(count * sizeof(uint32_t)), 1, &error));
        if (table->values == nullptr) {
            return error;
        }
        // The 16-bit little-endian values are widened to 32 bits one at a time, which also avoids
        // any alignment demand on the resource bytes.
        for (size_t i = 0; i < count; ++i) {
            table->values[i] = r.le16(values + 2 * i);
        }
    }
    *tags->ext_gray = table;
    return kQzvOk;
}

// The CMYK members of an ink count: expand and reduce.
struct CmykMembers {
    int32_t inks;
    QzvLineKernel expand;
    QzvLineKernel reduce;
};
// An ink count without a row here, such as 9, is refused by useCmykPath. A new row needs both
// kernels, and QZVSetLut4d and the one-pixel function must handle the same count.
constexpr CmykMembers kCmykMembers[] = {
    {4, qzv_cmyk2_cmyk_pre_quad_c4_expand, qzv_cmyk2_cmyk_pre_quad_c4_reduce},
    {5, qzv_cmyk2_cmyk_pre_quad_c5_expand, qzv_cmyk2_cmyk_pre_quad_c5_reduce},
    {6, qzv_cmyk2_cmyk_pre_quad_c6_expand, qzv_cmyk2_cmyk_pre_quad_c6_reduce},
    {7, qzv_cmyk2_cmyk_pre_quad_c7_expand, qzv_cmyk2_cmyk_pre_quad_c7_reduce},
    {8, qzv_cmyk2_cmyk_pre_quad_c8_expand, qzv_cmyk2_cmyk_pre_quad_c8_reduce},
    {10, qzv_cmyk2_cmyk_pre_quad_c10_expand, qzv_cmyk2_cmyk_pre_quad_c10_reduce},
};

// Gives a colour change set up for ink-direct input (which builds no table) the CMYK path:
// the 32^4 table of the four-axis LUT and the members of the ink count. kQzvUnsupported for an
// ink count without members or a LUT of three axes; QZVSetLut4d's codes.
int32_t useCmykPath(COLOR_CHANGE_STRUCT* cc, const LutInfo* lut, const QzvColorInfo* colours,
                    MemManageBlock* memory) {
    const int32_t inks = QZVOutputColorNum(colours);
    const auto* members = std::find_if(std::begin(kCmykMembers), std::end(kCmykMembers),
                                       [&](const CmykMembers& m) { return m.inks == inks; });
    // The end test has to come first because the found row is used below. A three-axis table is
    // refused here, since the resampling needs one axis per input byte.
    if (members == std::end(kCmykMembers) || lut->kind != kLutKind4d) {
        return kQzvUnsupported;
    }
    if (const int32_t rc = QZVSetLut4d(&cc->lut, lut, inks, QZVGetAllOutColorCode(colours),
                                       kCmykGrid, memory);
        rc != kQzvOk) {
        return rc;
    }
    // The conversion code was set when the colour change was built, so this must run after that
    // setup. Halving takes the reduce kernel, and every other code takes expand. If the table
    // build failed, the function pointers have not been touched.
    cc->func.line = cc->conv.code == kHConvHalve ? members->reduce : members->expand;
    cc->func.one_pixel = qzv_cmyk2_cmyk_1pix;
    return kQzvOk;
}

} // namespace

// Walks the directory once, in stored order. A nonzero colour selects the colour tags and zero the
// mono ones; tags of the other kind are ignored. Most null destinations just skip their tag, but
// the main table of the selected kind requires its destinations. Pointers handed back refer into
// bytes, so they last only as long as the resource does. On failure the outputs may be partly
// filled.
int32_t read_all_tag(LutInfo* lut, GRAPH_STRUCT* graph, TagInfo* tags, int32_t colour,
                     const uint8_t* bytes, size_t length, MemManageBlock* memory) {
    const ByteView r(bytes, length);
    if (tags == nullptr || memory == nullptr || !r.has(0, lut2::kDirectory)) {
        return tags == nullptr || memory == nullptr ? kQzvBadArgument : kQzvBadLut;
    }
    const uint32_t count = r.le32(lut2::kTagCount);
    // The whole directory is checked at once, so the loop can read entries without further tests.
    // The product is formed in size_t rather than in 32 bits.
    if (!r.has(lut2::kDirectory, size_t(count) * lut2::kEntryBytes)) {
        return kQzvBadLut;
    }
    bool encd = false;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = lut2::kDirectory + size_t(i) * lut2::kEntryBytes;
        // The offset counts from the start of the resource, not from the directory entry. It is
        // not tested here; each case that reads the body checks its extent first.
        const size_t body = r.le32(entry + lut2::kEntryOffset);
        const LutTag tag = tagOf(r.data() + entry);
        // Every tag this walk reads has its data from byte 4 on; at least 8 bytes are needed
        // by the shortest of them.
        auto has = [&](size_t n) { return r.has(body, n); };
        int32_t rc = kQzvOk;
        switch (tag) {
        case LutTag::Encd:
            // Bytes 4, 6 and 7 are read, which is why 8 bytes are needed; byte 5 is passed over.
            if (!has(8)) {
                return kQzvBadLut;
            }
            if (lut != nullptr) {
                lut->encoding = r.u8(body + 4);
            }
            if (tags->ext_gray_encoding != nullptr) {
                *tags->ext_gray_encoding = r.u8(body + 6);
            }
            if (tags->encd_spare != nullptr) {
                *tags->encd_spare = r.u8(body + 7);
            }
            encd = true;
            break;
        case LutTag::Dncn:
        case LutTag::Hucn:
            if (graph != nullptr) {
                if (!has(7)) {
                    return kQzvBadLut;
                }
                // Both tags have the same body of three signed bytes and differ only in their
                // destination.
                int32_t* to = tag == LutTag::Dncn ? graph->density : graph->hue;
                for (int32_t k = 0; k < 3; ++k) {
                    // The cast through int8_t restores the sign: a stored 0xF6 is 246 unsigned and
                    // becomes -10.
                    to[k] = static_cast<int8_t>(r.u8(body + 4 + size_t(k)));
                }
            }
            break;
        case LutTag::Chcn:
            if (graph != nullptr) {
                if (!has(5)) {
                    return kQzvBadLut;
                }
                graph->chroma = static_cast<int8_t>(r.u8(body + 4));
            }
            break;
        case LutTag::Cdbg:
        case LutTag::Mdbg:
            // Comparing the two truth values accepts the colour tag only for colour output and the
            // mono tag only for mono output. The mismatched one is skipped without an error, so
            // one resource can carry both.
            if ((tag == LutTag::Cdbg) == (colour != 0) && lut != nullptr) {
                if (!has(8)) {
                    return kQzvBadLut;
                }
                lut->double_gamma[0] = r.le16(body + 4);
                lut->double_gamma[1] = r.le16(body + 6);
            }
            break;
        case LutTag::Clut:
            if (colour != 0) {
                if (lut == nullptr || tags->colour_lut == nullptr || tags->code0_channel == nullptr) {
                    return kQzvBadArgument;
                }
                rc = readClut(lut, tags, r, body);
            }
            break;
        case LutTag::Mlut:
            if (colour == 0) {
                if (lut == nullptr || tags->mono_lut == nullptr || tags->code0_channel == nullptr) {
                    return kQzvBadArgument;
                }
                if (!has(lut2::kValues8)) {
                    return kQzvBadLut;
                }
                const int32_t n = r.u8(body + lut2::kCount7);
                // The body holds n grid positions followed by n curve values, hence 2 * n bytes.
                if (n > kLutMaxGrid || !r.has(body + lut2::kValues8, 2 * size_t(n))) {
                    return kQzvBadLut;
                }
                // The same positions go to all three axes, so the curve can be spread over a cube.
                // The table kind is not set here; QZVLUTCreate does that for mono output.
                for (int32_t a = 0; a < 3; ++a) {
                    lut->grid_count[a] = n;
                    std::memcpy(lut->grid[a], r.data() + body + lut2::kValues8, size_t(n));
                }
                lut->channel_codes[0] = kColourBlackSlot;
                lut->channels = 1;
                *tags->code0_channel = 0;
                *tags->mono_lut = r.data() + body + lut2::kValues8 + size_t(n);
            }
            break;
        case LutTag::Cgry:
            if (tags->gray_table != nullptr) {
                if (!has(lut2::kValues8)) {
                    return kQzvBadLut;
                }
                // Two runs of bytes, whose lengths are the two counts, lie before the table. With
                // counts of 4 and 9 it starts 13 bytes after the fixed part.
                const size_t at = body + lut2::kValues8 + r.u8(body + lut2::kCount5) +
                                  r.u8(body + lut2::kCount7);
                // Only the start is tested. The table's length depends on the channel and grid
                // counts of the main table, whose tag may come later in the directory, so
                // QZVLUTCreate checks the end after the walk.
                if (!r.has(at, 0)) {
                    return kQzvBadLut;
                }
                *tags->gray_table = r.data() + at;
            }
            break;
        case LutTag::Gmcn:
            if (tags->gamma_table != nullptr) {
                if (!has(lut2::kGmcnValues + 256)) {
                    return kQzvBadLut;
                }
                *tags->gamma_table = r.data() + body + lut2::kGmcnValues;
            }
            break;
        case LutTag::Gama:
            if (lut != nullptr) {
                if (!has(6)) {
                    return kQzvBadLut;
                }
                lut->target_gamma = r.le16(body + 4);
            }
            break;
        case LutTag::Egry:
            // Null is a valid way to leave the extended gray table out, and mono output passes
            // over it.
            if (colour != 0 && tags->ext_gray != nullptr) {
                rc = readEgry(tags, r, body, memory);
            }
            break;
        case LutTag::Other:
            break;
        }
        // Only the two body readers report through rc; the other cases return their codes
        // directly.
        if (rc != kQzvOk) {
            return rc;
        }
    }
    // The encoding tag is mandatory: a resource without it is rejected even when all its other
    // tags were read.
    return encd ? kQzvOk : kQzvBadLut;
}

// Returns null with a code in error, except when error itself is null. It also writes to adjust:
// the graph record is created here for colour intent 2, so the caller must set the intent and the
// graph switch beforehand and null the graph pointer.
LutInfo* QZVLUTCreate(ADJUST_INFO* adjust, int32_t number, int32_t output_type,
                      MemManageBlock* memory, ResManageInfo* resources, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (adjust == nullptr || memory == nullptr || resources == nullptr) {
        return fail<LutInfo>(error, kQzvBadArgument);
    }
    auto* lut = static_cast<LutInfo*>(QZVMemAlloc(memory, sizeof(LutInfo), 1, error));
    if (lut == nullptr) {
        return nullptr;
    }
    // The record has to exist before the walk, because the density, hue, chroma and gray handling
    // is skipped while the graph pointer is null.
    if (adjust->colour_intent == 2) {
        adjust->graph =
            static_cast<GRAPH_STRUCT*>(QZVMemAlloc(memory, sizeof(GRAPH_STRUCT), 1, error));
        if (adjust->graph == nullptr) {
            return nullptr;
        }
    }
    size_t length = 0;
    const uint8_t* bytes = QZVGetResource(resources, number, error, &length);
    if (bytes == nullptr) {
        return nullptr;
    }
    const ByteView r(bytes, length);
    // The length test runs first so that the format byte can be read from a short resource without
    // overrunning it.
    if (!r.has(0, genB::kLutFormat + 1) || r.u8(genB::kLutFormat) != kLutVersion) {
        return fail<LutInfo>(error, kQzvBadLut);
    }
    const bool colour = output_type != 0;
    // The -1 values mean not found. The gray encoding is always replaced on success, since the
    // walk fails without the encoding tag.
    int32_t grayEncoding = -1, spare = 0, code0 = -1;
    const uint8_t* colourLut = nullptr;
    const uint8_t* monoLut = nullptr;
    const uint8_t* grayTable = nullptr;
    const uint8_t* gammaTable = nullptr;
    ExtGrayTable* extGray = nullptr;
    TagInfo tags{&grayEncoding, &spare, &code0, &colourLut, &monoLut, &grayTable, &gammaTable,
                 &extGray};
    if (const int32_t rc = read_all_tag(lut, adjust->graph, &tags, colour ? 1 : 0, bytes, length,
                                        memory);
        rc != kQzvOk) {
        return fail<LutInfo>(error, rc);
    }
    // Mono output needs its curve and drops the gray and gamma tables even if the resource has
    // them, so a graph record is later marked as having no gamma table. The kind is set here
    // because the mono tag does not set it.
    if (!colour) {
        if (monoLut == nullptr) {
            return fail<LutInfo>(error, kQzvBadLut);
        }
        colourLut = grayTable = gammaTable = nullptr;
        lut->kind = kLutKind3d;
    } else if (colourLut == nullptr) {
        return fail<LutInfo>(error, kQzvBadLut);
    }
    const size_t n1 = size_t(lut->grid_count[0]);
    const size_t channels = size_t(lut->channels);
    // This must give the same cell count as readClut, which checked that many bytes in the
    // resource; otherwise the copy below would run past them. Four axes of 9 nodes give 9^4 = 6561
    // cells.
    const size_t cells = lut->kind == kLutKind3d
                             ? n1 * size_t(lut->grid_count[1]) * size_t(lut->grid_count[2])
                             : n1 * n1 * n1 * n1;
    // At least one byte is requested, so an empty table still gets a block and null keeps meaning
    // failure.
    lut->data = static_cast<uint8_t*>(
        QZVMemAlloc(memory, static_cast<uint32_t>(std::max<size_t>(cells * channels, 1)), 1, error));
    if (lut->data == nullptr) {
        return nullptr;
    }
    if (colour) {
        std::memcpy(lut->data, colourLut, cells * channels);
    } else {
        // One channel, zero but on the diagonal, where cell (i, i, i) takes value i of the curve.
        if (code0 != 0 || lut->channels != 1) {
            return fail<LutInfo>(error, kQzvBadArgument);
        }
        for (size_t i = 0; i < n1; ++i) {
            // Equal indices on all axes pick the diagonal. With 3 nodes the 27 cells take their
            // values at 0, (1 * 3 + 1) * 3 + 1 = 13 and (2 * 3 + 2) * 3 + 2 = 26.
            lut->data[(i * n1 + i) * n1 + i] = monoLut[i];
        }
    }
    // The encoding is joined to the table only now because its tag may follow the gray table's in
    // the directory.
    if (extGray != nullptr) {
        extGray->value_encoding = grayEncoding;
        lut->ext_gray = extGray;
    }
    // Colour intent 2 cannot work without the gray table, so its absence is an error here rather
    // than a skipped step.
    if (colour && adjust->colour_intent == 2 && grayTable == nullptr) {
        return fail<LutInfo>(error, kQzvBadLut);
    }
    if (GRAPH_STRUCT* graph = adjust->graph; graph != nullptr) {
        if (colour && grayTable != nullptr) {
            // A resource with a gray table cannot be combined with a nonzero graph switch; the
            // request is turned down with its own code.
            if (adjust->graph_switch != 0) {
                return fail<LutInfo>(error, kQzvNoPrintMode);
            }
            // One byte per channel and first-axis node: 4 channels and 9 nodes need 36 bytes. This
            // completes the extent check that the walk could only begin.
            const size_t bytesNeeded = channels * n1;
            if (size_t(grayTable - bytes) + bytesNeeded > length) {
                return fail<LutInfo>(error, kQzvBadLut);
            }
            graph->gray_table = static_cast<uint8_t*>(QZVMemAlloc(
                memory, static_cast<uint32_t>(std::max<size_t>(bytesNeeded, 1)), 1, error));
            if (graph->gray_table == nullptr) {
                return nullptr;
            }
            std::memcpy(graph->gray_table, grayTable, bytesNeeded);
        }
        if (gammaTable != nullptr) {
            std::memcpy(graph->gamma_table, gammaTable, sizeof graph->gamma_table);
        } else {
            // The mark in the first entry stands for the whole table; the other entries are not
            // written.
            graph->gamma_table[0] = kNoGammaTable;
        }
        graph->colour = colour ? 1 : 0;
    }
    *error = QZVFreeResource(resources);
    // By now the cells, gray, gamma and extended gray values are all copies, so nothing returned
    // points into the resource. If the release fails, its code is reported and the finished table
    // is withheld.
    return *error == kQzvOk ? lut : nullptr;
}

// Builds one colour record in a fixed order: adjustment settings, table, adjustment of the table,
// dot-size tables, correction of those. Each step uses results of earlier ones. A null result has
// its code in error unless error was null.
CmStruct* QZVCmm(MemManageBlock* memory, ResManageInfo* resources, const CmmResNo* numbers,
                 const pd::CMM_INFO* cmm, const pd::HT_INFO* ht, int32_t clear_ink,
                 const QzvColorInfo* colours, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (memory == nullptr || resources == nullptr || cmm == nullptr || ht == nullptr ||
        numbers == nullptr || colours == nullptr) {
        return fail<CmStruct>(error, kQzvBadArgument);
    }
    // Both words must be zero before any memory is taken; anything else is a parameter error.
    if (cmm->word[0] != 0 || cmm->word[pd::kCmmNotColour] != 0) {
        return fail<CmStruct>(error, kQzvBadParameter);
    }
    auto* cm = static_cast<CmStruct*>(QZVMemAlloc(memory, sizeof(CmStruct), 1, error));
    if (cm == nullptr) {
        return nullptr;
    }
    const int32_t outputType = ht->word[pd::kHtOutputType];
    // A reference into the new record, so the settings stay with it. They must be complete before
    // the table is created, which reads the intent and the switch and stores the graph pointer
    // back.
    ADJUST_INFO& a = cm->adjust;
    a.brightness = cmm->word[pd::kCmmBrightness];
    a.contrast = cmm->word[pd::kCmmContrast];
    a.saturation = cmm->word[pd::kCmmSaturation];
    a.red = cmm->word[pd::kCmmRedBalance];
    a.green = cmm->word[pd::kCmmGreenBalance];
    a.blue = cmm->word[pd::kCmmBlueBalance];
    a.gamma = qzv_option_gamma(cmm->options);
    // Has to be set before the intent, which is derived from it on the next statement.
    a.graph_switch = cmm->word[pd::kCmmColourSubMode];
    a.colour_intent =
        QZVGetAdjustColorIntent(cmm->word[pd::kCmmColourMode], a.graph_switch, outputType);
    a.graph = nullptr;
    a.clear_ink = clear_ink;
    qzv_init_duty_factor(&a.duty_factor, cmm->options);
    qzv_init_smb_correct_data(&a.correct, cmm->options);

    cm->lut = QZVLUTCreate(&a, numbers->lut, outputType, memory, resources, error);
    if (cm->lut == nullptr) {
        return nullptr;
    }
    // Changes the table in place, so it must come after creation and before anyone takes the table
    // with QZVGetLutStruct.
    if (const int32_t rc = QZVCmAdjustLut(cm->lut, &a, a.duty_factor, a.clear_ink, memory);
        rc != kQzvOk) {
        return fail<CmStruct>(error, rc);
    }
    const int32_t bits = ht->word[pd::kHtBitsPerDot];
    cm->smb = QZVSMBCreate(numbers->smb, colours, bits, memory, resources, error);
    if (cm->smb == nullptr) {
        return nullptr;
    }
    // The option entries carry their byte counts; the correction reads within them.
    const pd::CMM_OPTION_ENTRY* id = qzv_find_option(cmm->options, kOptionColourId);
    // A missing option entry gives a null pointer here and a length of 0 in the parameters, so the
    // correction is told there are no bytes to read.
    const pd::CMM_OPTION_ENTRY* record = qzv_find_option(cmm->options, kOptionCalibration);
    const SMB_CORRECT_PARAM param{numbers->rate,
                                  static_cast<const uint8_t*>(a.correct.colour_id),
                                  id != nullptr ? id->length : 0,
                                  static_cast<const uint8_t*>(a.correct.calibration),
                                  record != nullptr ? record->length : 0,
                                  numbers->first_name,
                                  numbers->second_name,
                                  colours,
                                  outputType,
                                  bits};
    if (const int32_t rc = QZVCmCorrectSMB(cm->smb, &param, memory, resources); rc != kQzvOk) {
        return fail<CmStruct>(error, rc);
    }
    *error = kQzvOk;
    return cm;
}

// Lends the table out without a copy. The record may be freed afterwards, but the table is a
// separate block and stays with the memory manager.
LutInfo* QZVGetLutStruct(const CmStruct* cm, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (cm == nullptr || cm->lut == nullptr) {
        return fail<LutInfo>(error, kQzvBadArgument);
    }
    *error = kQzvOk;
    return cm->lut;
}

SmbTotalInfo* QZVGetSmbTotalInfo(const CmStruct* cm, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (cm == nullptr || cm->smb == nullptr) {
        return fail<SmbTotalInfo>(error, kQzvBadArgument);
    }
    *error = kQzvOk;
    return cm->smb;
}

// Builds one colour record, or two when second is given, and joins them in a halftone object. Only
// that object is kept in the result; the colour records are scaffolding and are freed before
// returning.
Color3dInfo* QZVInitColor3d(const pd::CMM_INFO* first, const pd::CMM_INFO* second,
                            const pd::HT_INFO* ht, int32_t clear_ink_a, int32_t clear_ink_b,
                            const BrsParam* brs, const PRINT_MODE_STRUCT* row,
                            const QzvColorInfo* colours, MemManageBlock* memory,
                            ResManageInfo* resources, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    CmmResNo cmmNumbers{};
    HtResNo htNumbers{};
    if (QZVPMGetCmmResInfo(&cmmNumbers, row) != kQzvOk ||
        QZVPMGetHtResInfo(&htNumbers, row) != kQzvOk) {
        return fail<Color3dInfo>(error, kQzvBadArgument);
    }
    // Both records use the same resource numbers and halftone settings; they differ in their
    // adjustment record and clear-ink value.
    CmStruct* cm1 = QZVCmm(memory, resources, &cmmNumbers, first, ht, clear_ink_a, colours, error);
    if (cm1 == nullptr) {
        return nullptr;
    }
    const LutInfo* lut1 = QZVGetLutStruct(cm1, error);
    if (lut1 == nullptr) {
        return nullptr;
    }
    CmStruct* cm2 = nullptr;
    const LutInfo* lut2 = nullptr;
    if (second != nullptr) {
        // The second record's own dot-size tables are built and not used.
        cm2 = QZVCmm(memory, resources, &cmmNumbers, second, ht, clear_ink_b, colours, error);
        if (cm2 == nullptr) {
            return nullptr;
        }
        lut2 = QZVGetLutStruct(cm2, error);
        if (lut2 == nullptr) {
            return nullptr;
        }
    }
    // The dot-size tables always come from the first record, also when there are two.
    const SmbTotalInfo* smb = QZVGetSmbTotalInfo(cm1, error);
    if (smb == nullptr) {
        return nullptr;
    }
    // CMYK input (four bytes a pixel, one per axis of a four-axis LUT) has no selector of its own
    // in the band engine: its colour change is set up as for ink-direct input, which builds no
    // table, and then given the CMYK path.
    const bool cmyk = ht != nullptr && QZVIsInputCmyk(ht->word[pd::kHtInputType]) != 0;
    pd::HT_INFO asDirect{};
    if (cmyk) {
        // A copy is changed so that the caller's record keeps its real input kind. All other words
        // stay as given, so the rest of the halftone setup matches the request.
        asDirect = *ht;
        asDirect.word[pd::kHtInputType] = kInputInkDirect;
    }
    HT_STRUCT* halftone = QZVHtInit(memory, resources, &htNumbers, cmyk ? &asDirect : ht, lut1,
                                    lut2, second != nullptr ? 1 : 0, smb, brs, colours, error);
    if (halftone == nullptr) {
        return nullptr;
    }
    // Runs after QZVHtInit, whose colour change it alters, and before the records are freed, as it
    // still reads the first table. A second table takes no part in the CMYK path.
    if (cmyk) {
        if (const int32_t rc = useCmykPath(halftone->colour, lut1, colours, memory); rc != kQzvOk) {
            return fail<Color3dInfo>(error, rc);
        }
    }
    // Frees just the record blocks. The tables and dot-size data they point to are separate blocks
    // and are not passed to the release here.
    for (CmStruct* cm : {cm1, cm2}) {
        if (cm != nullptr) {
            if (const int32_t rc = QZVMemFree(memory, cm); rc != kQzvOk) {
                return fail<Color3dInfo>(error, rc);
            }
        }
    }
    auto* info = static_cast<Color3dInfo*>(QZVMemAlloc(memory, sizeof(Color3dInfo), 1, error));
    if (info == nullptr) {
        return nullptr;
    }
    info->halftone = halftone;
    *error = kQzvOk;
    return info;
}

// Needs a result of QZVInitColor3d; null, or one without a halftone object, gives the band code,
// while the page-end call has a code of its own. The arguments go on unchanged, including the last
// two.
int32_t QZVHtColor3d(Color3dInfo* info, const uint8_t** input, uint8_t** output,
                     uint32_t plane_bytes, int32_t phase, uint32_t count, uint32_t start,
                     uint32_t lines, uint32_t line_number, int32_t unused, const void* unused2) {
    if (info == nullptr || info->halftone == nullptr) {
        return kQzvNoBandObject;
    }
    return QZVHalftone(info->halftone, input, output, plane_bytes, phase, count, start, lines,
                       line_number, unused, unused2);
}

// Passes the end of the page to the halftone object and returns its code. Nothing is freed here,
// and info keeps its pointer.
int32_t QZVHtPageEndColor3d(Color3dInfo* info) {
    if (info == nullptr || info->halftone == nullptr) {
        return kQzvNoPageObject;
    }
    return QZVHalftonePageEnd(info->halftone);
}

} // namespace hl::genE
