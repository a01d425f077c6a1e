#include "gen-d/engine/ImagingEngine.h"

#include "common/Decompress.h"
#include "common/MemoryManager.h"
#include "engine-b/EngineHandles.h"
#include "engine-b/colour/Preview.h"
#include "engine-b/kernels/BandJobs.h"
#include "gen-d/colour/ColourManagement.h"
#include "road/ResourceAccess.h"
#include "road/SplitBands.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace hl::genD {

namespace {

// ---- Colour management behind the road's record ---------------------------------------------

struct CmHandle {
    CM_STRUCT* cm;
    CmLutRef ref;
    void* own;
};

int32_t cmCreate(const pd::CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
                 void** handle) {
    if (handle == nullptr) {
        return kStatusBadArgument;
    }
    *handle = nullptr;
    void* own = nullptr;
    int32_t rc = kStatusOk;
    auto* h = static_cast<CmHandle*>(HhtLocalAlloc(&own, &rc, sizeof(CmHandle), 1));
    if (h == nullptr) {
        return rc;
    }
    h->own = own;
    h->ref.kind = pd::kCmKindStandard;
    rc = genD::OrgCmNew(cmm, ht, reserved, next, &h->cm);
    if (rc != kStatusOk) {
        HhtLocalFree(own);
        return rc;
    }
    *handle = h;
    return kStatusOk;
}

int32_t cmSetResource(void* handle, const uint8_t* resource, size_t length, int32_t* next) {
    auto* h = static_cast<CmHandle*>(handle);
    if (h == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    return pullExpandedResource(resource, length, [&](const uint8_t* data, size_t n) {
        return genD::OrgCmSetResource(h->cm, data, n, next);
    });
}

CmLutRef* cmGetLut(void* handle) {
    auto* h = static_cast<CmHandle*>(handle);
    if (h == nullptr) {
        return nullptr;
    }
    h->ref.lut = genD::OrgCmGetLut(h->cm);
    return &h->ref;
}

int32_t cmDestroy(void* handle) {
    auto* h = static_cast<CmHandle*>(handle);
    if (h == nullptr) {
        return kStatusOk;
    }
    const int32_t rc = genD::OrgCmDelete(h->cm);
    const int32_t freed = HhtLocalFree(h->own);
    return rc != kStatusOk ? rc : freed;
}

int32_t cmWorkSize(void* handle) {
    auto* h = static_cast<CmHandle*>(handle);
    return h == nullptr ? 0 : genD::OrgCmWorkSize(h->cm);
}

// ---- The colour halftone object's remaining selector entries ---------------------------------

HT_STRUCT_tag* asObject(void* handle) {
    return static_cast<HT_STRUCT_tag*>(handle);
}


int32_t workSize(void* handle) {
    HT_STRUCT_tag* ht = asObject(handle);
    return ht == nullptr ? 0 : int32_t(work_mem_size(ht->work));
}

const void* noHtData(void*, uint32_t*) {
    return nullptr;
}

int32_t noImport(void** handle, const uint8_t*, size_t) {
    if (handle != nullptr) {
        *handle = nullptr;
    }
    return kStatusBadResource;
}

int32_t noPageSetUp(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    return kStatusOk;
}

int32_t setGmdParams(void* handle, void* param1, void* param2) {
    return set_gmd_params_to_ht_handle(asObject(handle), param1, param2);
}

// Dots the first dot and the width of a band must be multiples of, by input-step kind; 0 for a
// kind without a row.
int32_t alignmentOf(int32_t kind) {
    switch (kind) {
    case -1:
    case 0:
    case 1:
    case 3:
    case 1027:
        return 4;
    case 7:
    case 2051:
        return 8;
    case 15:
        return 16;
    default:
        return 0;
    }
}

using Kernel = int32_t (*)(ubec::UbecBand*);

Kernel kernelOf(int32_t ink_num) {
    switch (ink_num) {
    case 1:
        return ubec::ubec_halftone_mono;
    case 4:
        return ubec::ubec_halftone_4ink;
    case 6:
        return ubec::ubec_halftone_6ink;
    case 7:
        return ubec::ubec_halftone_7ink;
    case 8:
        return ubec::ubec_halftone_8ink;
    default:
        return nullptr;
    }
}

// The number that leads the ink-set text of the LUT-ID row the job selects (its low byte), read
// with a temporary colour management from resource 0; 0 whenever the row cannot be had.
uint8_t blackCode(const MRHT_INIT_INFO& init) {
    if (init.cmm_info1 == nullptr) {
        return 0;
    }
    CM_STRUCT* cm = nullptr;
    int32_t next = -1;
    if (genD::OrgCmNew(init.cmm_info1, init.ht_info, nullptr, &next, &cm) != kStatusOk) {
        return 0;
    }
    const road::MrhtResource table = road::MrhtGetResource(init.resource_access, 0);
    bool selected = false;
    if (table) {
        const int32_t rc =
            pullExpandedResource(table.data, table.length, [&](const uint8_t* text, size_t n) {
                int err = kStatusOk;
                const int32_t lut = genB::cmGetLutID(cm, text, n, &err);
                return err != kStatusOk ? err : lut != 0 ? kStatusOk : kStatusBadResource;
            });
        selected = rc == kStatusOk;
    }
    road::MrhtFreeResource(init.resource_access, table);
    // Unsigned, so that the low byte (all a colour code keeps) survives any run of digits.
    uint32_t code = 0;
    for (size_t i = 0; selected && i < sizeof cm->ink_set &&
                       std::isdigit(static_cast<unsigned char>(cm->ink_set[i]));
         ++i) {
        code = code * 10 + uint32_t(cm->ink_set[i] - '0');
    }
    const int32_t deleted = genD::OrgCmDelete(cm);
    return selected && deleted == kStatusOk ? uint8_t(code & 0xFF) : 0;
}

// The shape of an ink-direct band: its channels and its input-step row (null: four pixels a
// cell, the first and the fourth).
struct InkDirectShape {
    size_t channels = 0;
    const ubec::UbecStepRow* row = nullptr;
};

// The shape of a band of ink-direct input kind 4, 6, 8 or 9 (no channels for another kind).
InkDirectShape inkDirectShapeOf(const ubec::UbecBand& b) {
    InkDirectShape shape;
    switch (b.input_kind) {
    case 4:
    case 6:
    case 8:
        shape.channels = size_t(b.input_kind);
        break;
    case 9:
        shape.channels = 8;
        break;
    default:
        break;
    }
    shape.row = ubec::ubec_input_step_row(b.input_step_kind);
    return shape;
}

// input_ink_direct's checks, then every edge flag of the band set: kStatusOk with the band's
// shape, or kStatusBadResource.
int32_t inkDirectEdges(ubec::UbecBand& b, InkDirectShape& shape) {
    shape = inkDirectShapeOf(b);
    if (shape.channels == 0) {
        return kStatusBadResource;
    }
    if (b.x_start != 0 || (shape.row == nullptr && b.input_step_kind != ubec::kUbecStepFourPixels) ||
        b.in_image[0] == nullptr || b.in_image[1] == nullptr || b.edge_buf == nullptr) {
        return kStatusBadResource;
    }
    const int32_t end = b.x_start + b.width;
    const size_t flagBytes = size_t(((end / 8) + 1) & ~3) + 4;
    std::memset(b.edge_buf, 0xFF, flagBytes);
    return kStatusOk;
}

// Channel s's values through its ink's level curve (the ink slot's row of the band's
// ink_level_tbl, as the RGB path takes its ink amounts), so that a dot-size calibration of the
// colour management reaches ink-direct charts too; identity curves leave them as they are.
void inkDirectLevels(const ubec::UbecBand& b, size_t s, uint8_t (&level)[256]) {
    const auto* slot = std::find(std::begin(ubec::kUbecSlotBuffer), std::end(ubec::kUbecSlotBuffer),
                                 int32_t(s));
    const uint32_t* curve =
        b.ink_level_tbl != nullptr ? b.ink_level_tbl[slot - std::begin(ubec::kUbecSlotBuffer)]
                                   : nullptr;
    for (uint32_t a = 0; a < 256; ++a) {
        const uint32_t v = curve != nullptr ? curve[a] : a << 8;
        level[a] = v > 0xFEFF ? uint8_t(255) : uint8_t((v + 128) >> 8);
    }
}

// The cells of an ink-direct band in order: each cell's first input pixel, the distance to its
// second and whether it takes two (else the first pixel's value fills the cell).
template <class Cell>
void forEachInkDirectCell(const ubec::UbecBand& b, const InkDirectShape& shape, Cell&& cell) {
    const int32_t end = b.x_start + b.width;
    int32_t at = 0;
    size_t pixel = 0;
    size_t k = 0;
    for (int32_t x = b.x_start; x < end; x += 2, ++k) {
        int32_t step = 0;
        size_t second = 1;
        bool pair = true;
        if (shape.row == nullptr) {
            step = 4;
            second = 3;
        } else {
            const int32_t e = shape.row->steps[at];
            at = at + 1 == shape.row->count ? 0 : at + 1;
            pair = e >= 2;
            step = e == 3 ? 1 : e;
        }
        cell(k, pixel, second, pair);
        pixel += size_t(step);
    }
}

// The pixel word of a cell of one channel from its first pixel's sample in the upper and the
// lower line (`second` bytes on to its second pixel): the four amounts of a cell of two pixels,
// or the upper first pixel's amount four times.
inline uint32_t cellWord(const uint8_t (&level)[256], const uint8_t* up, const uint8_t* low,
                         size_t second, bool pair) {
    const uint32_t ul = level[*up];
    return pair ? ul << 24 | uint32_t(level[up[second]]) << 16 | uint32_t(level[*low]) << 8 |
                      level[low[second]]
                : ul * 0x01010101u;
}

// The cells of a band as its planes' workers read them: each cell's first pixel's byte offset in
// a line, with kPairCell set when the cell takes two pixels; kept while the band's shape stays.
inline constexpr uint32_t kPairCell = 1u << 31;
// The cells go in groups of kGroupCells: a group whose cells all take one pixel or all two, and
// whose input bytes in both lines are each one pixel repeated (a chart's flat patch), has one word
// for all its cells.
inline constexpr size_t kGroupCells = 8;
struct InkDirectCells {
    std::vector<uint32_t> cells;
    size_t secondBytes = 0; // from a cell's first pixel to its second
    size_t lineBytes = 0;   // of each input line the cells read
    // Per group: the bytes [lo, hi) its cells read; hi 0 for a group that mixes the two kinds.
    std::vector<uint32_t> groupLo, groupHi;
    // What they were made for.
    const ubec::UbecStepRow* row = nullptr;
    int32_t width = -1;
    size_t channels = 0;
};

// The band's cells, made again only when its shape differs from the one they were made for.
void keepCells(InkDirectCells& c, const ubec::UbecBand& b, const InkDirectShape& shape) {
    if (c.row == shape.row && c.width == b.width && c.channels == shape.channels &&
        !c.cells.empty()) {
        return;
    }
    c.cells.clear();
    size_t pixels = 0;
    size_t second = 1;
    forEachInkDirectCell(b, shape, [&](size_t, size_t pixel, size_t s, bool pair) {
        c.cells.push_back(uint32_t(pixel * shape.channels) | (pair ? kPairCell : 0));
        pixels = std::max(pixels, pixel + (pair ? s : 0) + 1);
        second = s;
    });
    c.secondBytes = second * shape.channels;
    c.lineBytes = pixels * shape.channels;
    const size_t groups = (c.cells.size() + kGroupCells - 1) / kGroupCells;
    c.groupLo.assign(groups, 0);
    c.groupHi.assign(groups, 0);
    for (size_t g = 0; g < groups; ++g) {
        const size_t end = std::min(c.cells.size(), (g + 1) * kGroupCells);
        const uint32_t kind = c.cells[g * kGroupCells] & kPairCell;
        size_t hi = 0;
        bool mixed = false;
        for (size_t k = g * kGroupCells; k < end; ++k) {
            const uint32_t cell = c.cells[k];
            mixed = mixed || (cell & kPairCell) != kind;
            hi = std::max(hi,
                          (cell & ~kPairCell) + (kind != 0 ? c.secondBytes : 0) + shape.channels);
        }
        c.groupLo[g] = c.cells[g * kGroupCells] & ~kPairCell;
        c.groupHi[g] = mixed ? 0 : uint32_t(hi);
    }
    c.row = shape.row;
    c.width = b.width;
    c.channels = shape.channels;
}

// Whether bytes [lo, hi) of a line of `channels`-byte pixels are one pixel repeated.
inline bool onePixel(const uint8_t* line, size_t lo, size_t hi, size_t channels) {
    return hi <= lo + channels ||
           std::memcmp(line + lo, line + lo + channels, hi - lo - channels) == 0;
}

// For every group of the band's cells, whether all its cells have one word (in every channel):
// kFlatGroup, or kSameAsBefore when that word is also the previous group's, a flat group of the
// same kind of cells over the same pixels; else 0.
inline constexpr uint8_t kFlatGroup = 1;
inline constexpr uint8_t kSameAsBefore = 2;
// Groups are tried kGroupSpan at a time first: a chart's patch usually covers them all.
inline constexpr size_t kGroupSpan = 8;
void flatGroups(const InkDirectCells& c, const uint8_t* up, const uint8_t* low,
                std::vector<uint8_t>& flat) {
    const size_t groups = c.groupLo.size();
    flat.resize(groups);
    auto kindOf = [&](size_t g) { return c.cells[g * kGroupCells] & kPairCell; };
    auto onePixelBoth = [&](size_t lo, size_t hi) {
        return onePixel(up, lo, hi, c.channels) && (low == up || onePixel(low, lo, hi, c.channels));
    };
    // Whether flat group g's word is the previous group's.
    auto sameAsBefore = [&](size_t g) {
        const size_t lo = c.groupLo[g], before = c.groupLo[g - 1];
        return flat[g - 1] != 0 && kindOf(g) == kindOf(g - 1) &&
               std::memcmp(up + lo, up + before, c.channels) == 0 &&
               (low == up || std::memcmp(low + lo, low + before, c.channels) == 0);
    };
    auto flagOf = [&](size_t g) {
        return g > 0 && sameAsBefore(g) ? kSameAsBefore : kFlatGroup;
    };
    for (size_t g = 0; g < groups;) {
        const size_t end = std::min(groups, g + kGroupSpan);
        bool span = end - g > 1;
        for (size_t k = g; span && k < end; ++k) {
            span = c.groupHi[k] != 0 && kindOf(k) == kindOf(g);
        }
        // One pixel over the whole span: every group flat, each after the first over the same
        // pixels as the one before it.
        if (span && onePixelBoth(c.groupLo[g], c.groupHi[end - 1])) {
            flat[g] = flagOf(g);
            std::fill(flat.begin() + ptrdiff_t(g) + 1, flat.begin() + ptrdiff_t(end),
                      kSameAsBefore);
            g = end;
            continue;
        }
        for (; g < end; ++g) {
            const size_t hi = c.groupHi[g];
            flat[g] = hi != 0 && onePixelBoth(c.groupLo[g], hi) ? flagOf(g) : uint8_t{0};
        }
    }
}

// Channel s's pixel words into `pix` over the band's cells; a flat group's word made once.
void inkDirectChannel(const InkDirectCells& c, const std::vector<uint8_t>& flat, size_t s,
                      const uint8_t (&level)[256], const uint8_t* up, const uint8_t* low,
                      uint32_t* pix) {
    const size_t n = c.cells.size();
    uint32_t word = 0; // the last flat group's
    for (size_t g = 0, k0 = 0; k0 < n; ++g, k0 += kGroupCells) {
        const size_t k1 = std::min(n, k0 + kGroupCells);
        if (flat[g] != 0) {
            if (flat[g] != kSameAsBefore) {
                const uint32_t cell = c.cells[k0];
                const size_t first = (cell & ~kPairCell) + s;
                word = cellWord(level, up + first, low + first, c.secondBytes,
                                (cell & kPairCell) != 0);
            }
            if (k1 - k0 == kGroupCells) {
                // A whole group: a fixed count, stored a vector at a time.
                for (size_t k = 0; k < kGroupCells; ++k) {
                    pix[k0 + k] = word;
                }
            } else {
                std::fill(pix + k0, pix + k1, word);
            }
            continue;
        }
        for (size_t k = k0; k < k1; ++k) {
            const uint32_t cell = c.cells[k];
            const size_t first = (cell & ~kPairCell) + s;
            pix[k] =
                cellWord(level, up + first, low + first, c.secondBytes, (cell & kPairCell) != 0);
        }
    }
}

// The pixels' step of a split ink-direct band: the checks and the edge flags; each channel's
// pixel words are made by its plane's worker (runInkDirectPlane).
int32_t inkDirectChecks(ubec::UbecBand* b) {
    InkDirectShape shape;
    return inkDirectEdges(*b, shape);
}

// A split band: a copy of the band's record whose pixel words and edge flags are buffers of its
// own, which its ordered step fills and its ink planes read after later bands' steps have run.
struct SplitBand final : genB::kern::BandWork {
    ubec::UbecBand band{};
    int32_t inks = 0;
    int32_t width = -1; // the page width the buffers are sized for
    int32_t used = 0;   // bit k: pix_buf k has a buffer
    std::vector<uint32_t> edges;
    std::vector<uint32_t> pixels[8];
    // Ink-direct input: the band's input lines (the lower one only when it differs from the
    // upper) and its channels' level curves, from which each plane's worker makes its pixel
    // words; no channels: the step made them.
    InkDirectShape direct;
    InkDirectCells cells;
    std::vector<uint8_t> flat; // flatGroups of the input
    std::vector<uint8_t> input[2];
    bool oneLine = true;
    uint8_t levels[8][256]{};
};

// The pixel buffers a kernel of `inks` inks uses (UbecKernels.h: slot k's is kUbecSlotBuffer[k];
// ink-direct input's channel k is buffer k).
int32_t usedBuffers(int32_t inks) {
    int32_t used = 0;
    for (int32_t k = 0; k < inks; ++k) {
        used |= 1 << ubec::kUbecSlotBuffer[k];
    }
    return used;
}

// The split band of `jobs` with buffers for a page of `width` dots, laid out as the state's
// (ColourHalftone.cpp: the edge flags' bytes, then each pixel buffer's).
SplitBand& splitBandOf(genB::kern::BandJobs& jobs, int32_t width, int32_t inks) {
    SplitBand* band = &road::SplitWorkOf<SplitBand>(jobs);
    const int32_t used = usedBuffers(inks);
    if (band->width != width || band->used != used) {
        const int64_t W = width;
        const size_t edgeBytes = size_t(((W / 8) + 1) & ~int64_t{3}) + 4;
        const size_t pixelBytes = size_t((2 * W) & ~int64_t{3}) + 4;
        band->edges.assign(edgeBytes / 4, 0);
        for (int32_t k = 0; k < 8; ++k) {
            if ((used & (1 << k)) != 0) {
                band->pixels[k].assign(pixelBytes / 4, 0);
            } else {
                band->pixels[k] = {};
            }
        }
        band->width = width;
        band->used = used;
    }
    return *band;
}

void runSplitPlane(const genB::kern::BandJobs& jobs, int32_t job, genB::kern::EdWave* /*wave*/) {
    const auto& band = static_cast<const SplitBand&>(*jobs.work);
    ubec::ubec_band_plane(band.inks, &band.band, job);
}

// A plane of ink-direct input: the pixel words of the channel its buffer holds, then the plane.
// The words go to the worker's own buffer, which the plane reads at once while the core still
// holds it: the band's buffer for them would be cold memory on that core, one of many bands'.
void runInkDirectPlane(const genB::kern::BandJobs& jobs, int32_t job, genB::kern::EdWave* wave) {
    const auto& band = static_cast<const SplitBand&>(*jobs.work);
    const int32_t s = ubec::ubec_plane_pixels(band.inks, job);
    if (s < 0 || size_t(s) >= band.direct.channels || band.band.pix_buf[s] == nullptr) {
        runSplitPlane(jobs, job, wave);
        return;
    }
    thread_local std::vector<uint32_t> words;
    words.resize(band.pixels[s].size());
    const uint8_t* up = band.input[0].data();
    inkDirectChannel(band.cells, band.flat, size_t(s), band.levels[s], up,
                     band.oneLine ? up : band.input[1].data(), words.data());
    ubec::UbecBand own = band.band;
    own.pix_buf[s] = words.data();
    ubec::ubec_band_plane(band.inks, &own, job);
}

// What a split ink-direct band keeps for its planes: its input lines and level curves.
void keepInkDirectInput(SplitBand& split) {
    const ubec::UbecBand& b = split.band;
    const InkDirectShape shape = inkDirectShapeOf(b);
    keepCells(split.cells, b, shape);
    const size_t bytes = split.cells.lineBytes;
    split.input[0].assign(b.in_image[0], b.in_image[0] + bytes);
    split.oneLine = b.in_image[1] == b.in_image[0];
    if (!split.oneLine) {
        split.input[1].assign(b.in_image[1], b.in_image[1] + bytes);
    }
    const uint8_t* up = split.input[0].data();
    flatGroups(split.cells, up, split.oneLine ? up : split.input[1].data(), split.flat);
    for (size_t s = 0; s < shape.channels; ++s) {
        inkDirectLevels(b, s, split.levels[s]);
    }
    split.direct = shape;
}

// Checks a band and fills the object's band record for it (Refine_Halftone's rules); *kernel
// null and 0 for engine types that make no output.
int32_t prepareBand(HT_STRUCT_tag* ht, const uint8_t* const* src, uint8_t* const* dst,
                    uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                    uint32_t start_x, uint32_t lines, uint32_t line_no, Kernel* kernel);

int32_t halftoneSplit(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                      uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                      uint32_t start_x, uint32_t lines, uint32_t line_no, bool /*idle*/,
                      genB::HtBandPlanes& planes) {
    planes.Clear();
    HT_STRUCT_tag* ht = asObject(handle);
    Kernel kernel = nullptr;
    const int32_t rc = prepareBand(ht, src, dst, out_line_bytes, bit_offset, pixels, start_x,
                                   lines, line_no, &kernel);
    if (rc != kStatusOk || kernel == nullptr) {
        return rc;
    }
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    genB::kern::BandJobs& jobs = planes.Jobs();
    SplitBand& split = splitBandOf(jobs, st->page_width, st->ink_num);
    split.band = st->band;
    split.inks = st->ink_num;
    split.band.edge_buf = split.edges.data();
    for (int32_t k = 0; k < 8; ++k) {
        split.band.pix_buf[k] = split.pixels[k].empty() ? nullptr : split.pixels[k].data();
    }
    // Ink-direct input: the step checks the band and sets its edge flags; the planes' workers
    // make each channel's pixel words.
    const bool direct = split.band.ink_direct != nullptr &&
                        ubec::ubec_ink_direct_input(split.inks, split.band.input_kind);
    split.direct = {};
    if (direct) {
        split.band.ink_direct = inkDirectChecks;
    }
    const int32_t built = ubec::ubec_band_pixels(split.inks, &split.band);
    if (built != kStatusOk) {
        return built;
    }
    if (direct) {
        keepInkDirectInput(split);
    }
    // The planes read neither the line's tone tables, which the next band's step rewrites, nor
    // the input (an ink-direct band's planes read the band's copies).
    split.band.ink_level_tbl = nullptr;
    split.band.in_image[0] = split.band.in_image[1] = nullptr;
    split.band.in_tag[0] = split.band.in_tag[1] = nullptr;
    road::LeaveSplitPlanes(jobs, split.inks, direct ? runInkDirectPlane : runSplitPlane);
    return kStatusOk;
}

} // namespace

const road::CmLayer kCmLayer = {cmCreate, cmSetResource, cmGetLut, cmDestroy, cmWorkSize};

const EngineSelector kEngineSelector = {
    Refine_HalftoneNew,
    Refine_HalftoneSetResource,
    Refine_Halftone,
    halftoneSplit,
    Refine_HalftonePageEnd,
    Refine_HalftoneDelete,
    workSize,
    noHtData,
    noImport,
    noPageSetUp,
    setGmdParams,
    static_cast<int32_t>(sizeof(HT_STRUCT_tag)),
    &kCmLayer,
    kRecordAllowance,
    kCmAllowance,
};

int32_t MrhtInit(MrhtCommonHandle** handle, int32_t version, const MRHT_INIT_INFO* info) {
    return road::MrhtInitWith(kEngineSelector, handle, version, info);
}

int32_t MrhtIPower(int32_t a, int32_t b) {
    return genB::IPower(a, b);
}

int32_t MrhtWorkSize(const MrhtCommonHandle* handle) {
    return road::MrhtWorkSize(handle);
}

int32_t HalftoneOutColorNum(uint32_t output_type) {
    return output_type_colours(output_type, nullptr);
}

int32_t HalftoneOutColorOrder(uint8_t* buffer, int32_t length, int32_t count,
                              const MRHT_INIT_INFO* init) {
    if (count != 1 || init == nullptr || init->ht_info == nullptr) {
        return kStatusBadArgument;
    }
    int32_t codes[8] = {};
    const int32_t planes =
        output_type_colours(uint32_t(init->ht_info->word[pd::kHtOutputType]), codes);
    if (planes == 0 || buffer == nullptr || length < planes) {
        return -1;
    }
    const uint8_t black = blackCode(*init);
    for (int32_t i = 0; i < planes; ++i) {
        buffer[i] = codes[i] != 0 ? uint8_t(codes[i]) : black;
    }
    return planes;
}

int32_t Refine_HalftoneNew(const HT_INFO* info, CmLutRef* const* luts, const void* /*reserved*/,
                           int32_t* next, void** handle) {
    if (handle == nullptr || luts == nullptr || luts[0] == nullptr) {
        return kStatusBadArgument;
    }
    *handle = nullptr;
    // The monochrome-photo object is another kind, which this engine does not carry.
    if (luts[0]->kind != pd::kCmKindStandard ||
        (luts[1] != nullptr && luts[1]->kind != pd::kCmKindStandard)) {
        return kStatusBadResource;
    }
    LUT_STRUCT* records[2] = {static_cast<LUT_STRUCT*>(luts[0]->lut),
                              luts[1] != nullptr ? static_cast<LUT_STRUCT*>(luts[1]->lut)
                                                 : nullptr};
    if (records[0] == nullptr) {
        return kStatusBadArgument;
    }
    HT_STRUCT_tag* ht = nullptr;
    const int32_t rc = color_halftone_new(info, records, next, &ht);
    *handle = ht;
    return rc;
}

int32_t Refine_HalftoneSetResource(void* handle, const uint8_t* resource, size_t length,
                                   int32_t* next) {
    HT_STRUCT_tag* ht = asObject(handle);
    if (ht == nullptr || next == nullptr) {
        return kStatusBadArgument;
    }
    if (ht->engine_type != kEngineTwoBit && ht->engine_type != kEngineOneBit) {
        return kStatusOk;
    }
    return pullExpandedResource(resource, length, [&](const uint8_t* data, size_t n) {
        return color_halftone_set_resouce(ht, data, n, next);
    });
}

namespace {

int32_t prepareBand(HT_STRUCT_tag* ht, const uint8_t* const* src, uint8_t* const* dst,
                    uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                    uint32_t start_x, uint32_t lines, uint32_t line_no, Kernel* kernelOut) {
    *kernelOut = nullptr;
    if (ht == nullptr || ht->color_ht == nullptr) {
        return kStatusBadArgument;
    }
    const int32_t type = ht->engine_type;
    if (type < 7 || type == 9 || type > 11) {
        return kStatusBadResource;
    }
    if (type == 10 || type == 11) {
        return kStatusOk;
    }
    COLOR_HT_STRUCT_tag* st = ht->color_ht;
    const int32_t* w = ht->info.word;
    ubec::UbecBand& b = st->band;
    b.input_kind = w[pd::kHtInputType];
    st->page_width = w[pd::kHtMaxWidth];
    b.output_kind = w[pd::kHtBitsPerDot];
    b.input_step_kind = w[pd::kHtExpansion];
    st->line_pairing = w[pd::kHtTwoLines];
    st->method = w[pd::kHtMethod];
    b.out_stride = int32_t(out_line_bytes);
    b.out_phase = bit_offset;
    b.width = int32_t(pixels);
    b.x_start = int32_t(start_x);
    b.lines = int32_t(lines);
    b.line_no = int32_t(line_no);

    const bool phaseFits =
        b.output_kind == ubec::kUbecOutTwoBit || b.output_kind == ubec::kUbecOutFiveSizes
            ? bit_offset == 0
        : b.output_kind == ubec::kUbecOutOneBit ? bit_offset == 0 || bit_offset == 4
                                                : false;
    const int32_t align = alignmentOf(b.input_step_kind);
    const bool fits = phaseFits && align != 0 && pixels <= uint32_t(INT32_MAX) &&
                      start_x <= uint32_t(INT32_MAX) && b.x_start % align == 0 &&
                      b.width % align == 0 && (lines == 1 || lines == 2) && st->line_pairing == 0 &&
                      int64_t{st->page_width} >= int64_t{b.x_start} + b.width && src != nullptr &&
                      dst != nullptr && src[0] != nullptr && dst[0] != nullptr &&
                      (lines == 1 || (src[1] != nullptr && dst[1] != nullptr));
    if (!fits) {
        return kStatusBadArgument;
    }
    if (ht->lut_count == 1) {
        const uint8_t* lower = lines == 2 ? src[1] : src[0];
        st->in_lines[0] = st->in_lines[2] = src[0];
        st->in_lines[1] = st->in_lines[3] = lower;
    } else if (ht->lut_count == 2) {
        if (src[2] == nullptr || (lines == 2 && src[3] == nullptr)) {
            return kStatusBadArgument;
        }
        st->in_lines[0] = src[0];
        st->in_lines[1] = lines == 2 ? src[1] : src[0];
        st->in_lines[2] = src[2];
        st->in_lines[3] = lines == 2 ? src[3] : src[2];
    } else {
        return kStatusBadResource;
    }
    if (genB::BrsInfGetModifyData(st->brs_inf, st->ink_level_tbl, b.line_no) == 0) {
        return kStatusBadArgument;
    }
    const Kernel kernel = kernelOf(st->ink_num);
    if (kernel == nullptr) {
        return kStatusBadArgument;
    }
    b.in_image[0] = st->in_lines[0];
    b.in_image[1] = st->in_lines[1];
    b.in_tag[0] = st->in_lines[2];
    b.in_tag[1] = st->in_lines[3];
    b.out_upper = dst[0];
    b.out_lower = lines == 2 ? dst[1] : dst[0];
    b.lut_1d = st->lut_1d[0];
    b.lut_3d[0] = st->lut_3d[0];
    b.lut_3d[1] = st->lut_3d[1];
    b.grid_num = st->grid_num;
    b.level_to_grid = st->level_to_grid;
    // Signed and unsigned words of the same width may alias; the curves' values are 0..65535.
    b.ink_level_tbl = reinterpret_cast<const uint32_t(*)[256]>(st->ink_level_tbl);
    b.rand = &st->rand;
    b.edge_buf = st->edge_buf;
    std::copy_n(st->pix_buf, 8, b.pix_buf);
    b.ubec = &st->ubec;
    b.ink_direct = input_ink_direct;
    *kernelOut = kernel;
    return kStatusOk;
}

} // namespace

int32_t Refine_Halftone(void* handle, const uint8_t* const* src, uint8_t* const* dst,
                        uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                        uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t /*reserved*/,
                        void* /*reserved_ptr*/) {
    HT_STRUCT_tag* ht = asObject(handle);
    Kernel kernel = nullptr;
    const int32_t rc = prepareBand(ht, src, dst, out_line_bytes, bit_offset, pixels, start_x,
                                   lines, line_no, &kernel);
    return rc != kStatusOk || kernel == nullptr ? rc : kernel(&ht->color_ht->band);
}

int32_t Refine_HalftonePageEnd(void* handle) {
    HT_STRUCT_tag* ht = asObject(handle);
    if (ht == nullptr || ht->color_ht == nullptr) {
        return kStatusBadArgument;
    }
    return init_halftone_rand(ht->color_ht);
}

int32_t Refine_HalftoneDelete(void* handle) {
    HT_STRUCT_tag* ht = asObject(handle);
    if (ht == nullptr) {
        return kStatusOk;
    }
    int32_t rc = kStatusOk;
    if (ht->color_ht != nullptr) {
        rc = genB::BrsInfFree(ht->color_ht->brs_inf);
        ht->color_ht->brs_inf = nullptr;
    }
    const int32_t work = free_all_work_mem(ht->work);
    rc = rc != kStatusOk ? rc : work;
    void* own = ht->own_handle;
    if (MemUnlock(own) != kStatusOk) {
        return rc != kStatusOk ? rc : kStatusUnlockFailed;
    }
    if (MemFree(own) != kStatusOk) {
        return rc != kStatusOk ? rc : kStatusFreeFailed;
    }
    return rc;
}

int32_t input_ink_direct(ubec::UbecBand* b) {
    InkDirectShape shape;
    if (const int32_t rc = inkDirectEdges(*b, shape); rc != kStatusOk) {
        return rc;
    }
    // The cells' table is kept while the bands' shape stays, as a split band keeps its own: the
    // bands of a page share one shape, so each thread builds it once a page.
    thread_local InkDirectCells cells;
    thread_local std::vector<uint8_t> flat;
    keepCells(cells, *b, shape);
    flatGroups(cells, b->in_image[0], b->in_image[1], flat);
    for (size_t s = 0; s < shape.channels; ++s) {
        // Channel s is plane s's ink: its buffer is plane s's, whose slot prints there.
        if (b->pix_buf[s] != nullptr) {
            uint8_t level[256];
            inkDirectLevels(*b, s, level);
            inkDirectChannel(cells, flat, s, level, b->in_image[0], b->in_image[1], b->pix_buf[s]);
        }
    }
    return kStatusOk;
}

uint32_t init_rand_num(pd::MT_STRUCT_tag* mt) {
    return ubec::init_rand_num(mt);
}

} // namespace hl::genD
