// The band output of the microweave engine: for every pass its commands and the colour bands,
// trimmed to the columns that carry dots, divided by the nozzle masks and PackBits-coded (in
// spill mode the rows are read back from the spill file first); after the pass the rasters it
// completed are released.
#include "microweave/MwCommand.h"
#include "microweave/MwEngine.h"
#include "microweave/MwHost.h"
#include "microweave/MwInternal.h"
#include "microweave/MwPackBits.h"
#include "microweave/MwRasterRing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace hl::mw {

using detail::anyEntryBusy;
using detail::finished;
using detail::inBand;
using detail::RasterRing;
using detail::ringOf;
using detail::spillMode;

namespace {

// The raster nozzle row `raster` prints for colour c.
int32_t colourRaster(const INIT_REC& ini, int32_t raster, int32_t c) {
    return c < 0 ? raster : raster + ini.color_offset[size_t(c)];
}

// Band rows: the nozzles a band considers, and the rows it sends.
int32_t consideredRows(const UNI_MW_GLOBAL& g) {
    const MW_DATA_REC& d = g.data[size_t(g.status.cur_status)];
    return std::min(d.nzl_main + d.nzl_pol + d.nzl_skip + d.nzl_pol2, g.head->nozzle_count);
}

bool printing(const NOZZLE_REC& n) {
    return (n.flags & kNozzleBlank) == 0;
}

// The entry of row j for colour c when the row counts (prints, buffered, dots not yet done).
RASTERIDX_REC* countedRow(UNI_MW_GLOBAL* g, int32_t j, int32_t c) {
    if (j >= consideredRows(*g) || j < 0) {
        return nullptr;
    }
    const NOZZLE_REC& n = g->head->nozzles[size_t(j)];
    if (!printing(n)) {
        return nullptr;
    }
    RASTERIDX_REC* e = g->raster_index->find(colourRaster(g->init, n.raster, c));
    if (e == nullptr || e->empty[size_t(c)] || e->done[size_t(c)]) {
        return nullptr;
    }
    return e;
}

// Checks that every raster a printing nozzle needs is buffered (else kPdMwWaitData); `hasData`
// when one holds dots.
pd::PdCode checkPass(UNI_MW_GLOBAL* g, bool& hasData) {
    const INIT_REC& ini = g->init;
    HEAD_REC& head = *g->head;
    hasData = false;
    for (int32_t c = 0; c < ini.color_count; ++c) {
        for (NOZZLE_REC& n : head.nozzles) {
            const int32_t raster = colourRaster(ini, n.raster, c);
            if (c == 0) {
                n.buffer = nullptr;
            }
            RASTERIDX_REC* e = g->raster_index->find(raster);
            if (n.buffer == nullptr && raster == n.raster) {
                n.buffer = e;
            }
            if (!printing(n)) {
                continue;
            }
            if (e == nullptr) {
                if (inBand(*g, raster)) {
                    return pd::kPdMwWaitData;
                }
                continue;
            }
            if (!e->empty[size_t(c)] && !e->done[size_t(c)]) {
                hasData = true;
            }
        }
    }
    if (g->status.pass_no == 0 && g->cmd.line_bytes_used != 0) {
        hasData = true;
    }
    return pd::kPdOk;
}

// Horizontal positions are dots of the horizontal resolution: the unit the job's unit command
// sets for ESC \ (1/h_res inch) and, at 1440 dpi, the unit of ESC ( \. (Scaling them by the
// ratio of 720 to the vertical resolution, as a first design had it, misplaced every trimmed
// band at vertical resolutions other than 720.)
int32_t positionUnit(const UNI_MW_GLOBAL& g, int32_t maskCount) {
    return maskCount * g.init.bits_per_dot * 8;
}

int64_t unitsOf(const UNI_MW_GLOBAL& g, int64_t b) {
    return 8 * b / g.init.bits_per_dot;
}

int64_t bytesOf(const UNI_MW_GLOBAL& g, int64_t v) {
    return v * g.init.bits_per_dot / 8;
}

// Bytes [from, to) of a row.
struct Stretch {
    int32_t from = 0;
    int32_t to = 0;
};

// A colour's band of the current pass as it is prepared before it is sent: its extent and
// position, its compression, and each row's bytes as they go out (masked and coded). Preparing
// only reads the engine's state, so the colours of a pass can be prepared at the same time.
struct ColourBand {
    int32_t c = 0;
    pd::PdCode extent = pd::kPdOk;
    int64_t x = 0;
    int32_t band_bytes = 0;
    int32_t left_trim = 0;
    int32_t right_trim = 0;
    uint8_t compress = 0;
    pd::PdCode rows_known = pd::kPdOk; // the row count, or why it is not known
    int32_t rows = 0;
    int32_t density = 0;
    // Per row: its byte count, and its bytes (`direct`) or their offset in `arena`; a row that
    // failed has a count of -1 and the reason of its failure.
    std::vector<int32_t> count;
    std::vector<const uint8_t*> direct;
    std::vector<size_t> offset;
    std::vector<pd::PdCode> error;
    std::vector<uint8_t> arena; // grown once to the largest pass; `used` bytes hold rows
    size_t used = 0;
    std::vector<uint8_t> line; // the masked row before it is coded
    // Per row of the band: its entry when the row counts (countedRow), looked up once a pass.
    std::vector<const RASTERIDX_REC*> counted;
    // Per counted row: the bytes that may hold dots (rowDots), found when the row is fetched.
    std::vector<Stretch> dots;

    // What a row without dots gives in `arena` (the same bytes for every such row of the pass
    // that goes out the same way), once it has been made.
    struct BlankRow {
        bool known = false;
        size_t offset = 0;
        int32_t count = 0;
    };
    // The pass's divisions by mask code, each prepared at its first row.
    struct Division {
        uint16_t code = 0;
        bool ok = false;
        detail::PreparedMask mask;
        BlankRow blank;
    };
    std::vector<Division> divisions;
    BlankRow unmasked;  // a row without dots, coded as it is
    BlankRow unprinted; // a row of a nozzle that does not print
    detail::MaskVectors vectors = detail::MaskVectors::None;

    // The division of the pass by `code`, prepared when it is first asked for.
    Division& division(const UNI_MW_GLOBAL& g, uint16_t code) {
        for (Division& d : divisions) {
            if (d.code == code) {
                return d;
            }
        }
        Division& d = divisions.emplace_back();
        d.code = code;
        d.ok = detail::PrepareBitMask(vectors, code, g.data[size_t(g.status.cur_status)],
                                      g.init.bits_per_dot, d.mask);
        return d;
    }

    const uint8_t* rowBytes(int32_t j) const {
        return direct[size_t(j)] != nullptr ? direct[size_t(j)] : arena.data() + offset[size_t(j)];
    }
};

int32_t bandRows(const UNI_MW_GLOBAL& g);

// The band's counted rows: those the nozzles consider and those the band sends.
void countRows(UNI_MW_GLOBAL* g, ColourBand& band) {
    const int32_t rows = std::max(consideredRows(*g), bandRows(*g));
    band.counted.resize(size_t(std::max(rows, 0)));
    for (int32_t j = 0; j < rows; ++j) {
        band.counted[size_t(j)] = countedRow(g, j, band.c);
    }
}

// Band extent of colour c and its horizontal position (and the band's counted rows): kPdOk, or
// kPdInvalid without a positioning unit.
pd::PdCode bandExtent(UNI_MW_GLOBAL* g, ColourBand& band) {
    const int32_t c = band.c;
    const INIT_REC& ini = g->init;
    const int32_t rb = ini.raster_bytes;
    countRows(g, band);
    int32_t l = rb;
    int32_t r = rb;
    int32_t counted = 0;
    const int32_t considered = consideredRows(*g);
    for (int32_t j = 0; j < considered; ++j) {
        if (const RASTERIDX_REC* e = band.counted[size_t(j)]) {
            l = std::min(l, e->left_blank[size_t(c)]);
            r = std::min(r, e->right_blank[size_t(c)]);
            ++counted;
        }
    }
    band.x = 0;
    if (g->status.pass_no == 0 && c == 0 && g->cmd.line_bytes_used != 0) {
        l = 0;
        r = rb - g->cmd.line_bytes_used;
    } else if (counted == 0 || l >= rb) {
        band.band_bytes = 0;
        band.left_trim = rb;
        band.right_trim = 0;
        return pd::kPdOk;
    }
    const int32_t A = ini.hdata_base;
    const int32_t M = g->data[size_t(g->status.cur_status)].mask_count;
    const int32_t u = positionUnit(*g, M);
    if (A <= 0 || u <= 0) {
        return pd::kPdInvalid;
    }
    int64_t lp = int64_t(A) * (l / A);
    const int64_t rp = int64_t(A) * (std::max(r, 0) / A);
    int64_t x = unitsOf(*g, lp);
    while (x % u != 0) {
        lp = std::max<int64_t>(0, int64_t(A) * ((lp - bytesOf(*g, x % u)) / A));
        x = unitsOf(*g, lp);
    }
    band.x = x;
    band.band_bytes = lp + rp > rb ? 0 : int32_t(rb - lp - rp);
    band.left_trim = int32_t(lp);
    band.right_trim = int32_t(rp);
    return pd::kPdOk;
}

// The spill-file entry of row j for colour c's offset when it holds dots in some colour: its
// whole line is read back, so that the colours with the same offset need no read of their own.
RASTERIDX_REC* fileRow(UNI_MW_GLOBAL* g, int32_t j, int32_t c) {
    if (j >= consideredRows(*g) || j < 0 || !printing(g->head->nozzles[size_t(j)])) {
        return nullptr;
    }
    RASTERIDX_REC* e =
        g->raster_index->find(colourRaster(g->init, g->head->nozzles[size_t(j)].raster, c));
    if (e == nullptr || (e->entry_flags & kEntryInMemory) != 0) {
        return nullptr;
    }
    for (int32_t k = 0; k < g->init.color_count; ++k) {
        if (!e->empty[size_t(k)]) {
            return e;
        }
    }
    return nullptr;
}

// Reads the spill-file rows of colour c's offset into the read-back buffer, whole runs of
// consecutive entries at a time: kPdOk, or kPdMwSpill.
pd::PdCode readBack(UNI_MW_GLOBAL* g, int32_t c) {
    RasterRing& ring = *ringOf(g);
    const int32_t rows = consideredRows(*g);
    const size_t L = size_t(ring.m_lineSize);
    for (int32_t j = 0; j < rows;) {
        RASTERIDX_REC* e = fileRow(g, j, c);
        if (e == nullptr) {
            ++j;
            continue;
        }
        int32_t run = 1;
        const int32_t room = ring.groupEnd(e);
        while (j + run < rows && run < room && fileRow(g, j + run, c) == e + run) {
            ++run;
        }
        if ((size_t(j) + size_t(run)) * L > ring.m_readBack.size() ||
            MW_FileRead(ring.m_file, ring.m_readBack.data() + size_t(j) * L, e->data,
                        uint32_t(size_t(run) * L), 0) == 0) {
            return pd::kPdMwSpill;
        }
        j += run;
    }
    return pd::kPdOk;
}

// Row j's band data of colour c (band_bytes bytes from left_trim).
const uint8_t* rowData(UNI_MW_GLOBAL* g, int32_t j, const ColourBand& band) {
    const int32_t c = band.c;
    const RASTERIDX_REC* e = size_t(j) < band.counted.size() ? band.counted[size_t(j)] : nullptr;
    if (e == nullptr) {
        return g->blank_buffer.data();
    }
    const size_t at = size_t(c) * size_t(g->init.raster_bytes) + size_t(band.left_trim);
    if ((e->entry_flags & kEntryInMemory) != 0) {
        return reinterpret_cast<const uint8_t*>(e->data) + at;
    }
    return ringOf(g)->m_readBack.data() + size_t(j) * size_t(ringOf(g)->m_lineSize) + at;
}

// The bytes of a counted row's band data that may be non-zero, [from, to) within the band: for
// a raster in memory those its colour's store wrote, else the whole band.
Stretch rowDots(UNI_MW_GLOBAL* g, const ColourBand& band, const RASTERIDX_REC& e) {
    if ((e.entry_flags & kEntryInMemory) == 0) {
        return {0, band.band_bytes};
    }
    const detail::RasterDirt& dirt = ringOf(g)->dirtOf(e, band.c);
    const int32_t from = std::clamp(dirt.from - band.left_trim, 0, band.band_bytes);
    return {from, std::clamp(dirt.to - band.left_trim, from, band.band_bytes)};
}

int8_t compressionMode(const UNI_MW_GLOBAL& g) {
    const int32_t k = std::abs(int32_t(int8_t(g.settings.comp_mode)));
    return int8_t(g.settings.comp_top ? -k : k);
}

int32_t bandRows(const UNI_MW_GLOBAL& g) {
    int32_t density = 0;
    int32_t rows = 0;
    return CalcRasterCmmanParam(g, density, rows) == pd::kPdOk ? rows : 0;
}

uint8_t chooseCompression(UNI_MW_GLOBAL* g, const ColourBand& band) {
    const int32_t M = g->data[size_t(g->status.cur_status)].mask_count;
    if (M > 1) {
        return 1;
    }
    const int32_t rows = bandRows(*g);
    const int64_t plain = int64_t(band.band_bytes) * rows;
    int64_t coded = 0;
    for (int32_t j = 0; j < rows && coded < plain; ++j) {
        if (band.counted[size_t(j)] != nullptr) {
            coded += MW_Compress(rowData(g, j, band), nullptr, uint32_t(band.band_bytes), false,
                                 compressionMode(*g));
        } else {
            coded += 2 * ((int64_t(band.band_bytes) + 127) / 128);
        }
    }
    return coded < plain ? 1 : 0;
}

// Dot phase of a pass whose columns are divided.
int32_t dotPhase(const UNI_MW_GLOBAL& g, uint16_t mask) {
    const int32_t overlap = g.data[size_t(g.status.cur_status)].overlap;
    struct Phase {
        uint16_t a, b;
    };
    static constexpr Phase k4[] = {{0x4444, 0x3030}, {0x2222, 0x0C0C}, {0x1111, 0x0303}};
    static constexpr Phase k8[] = {{0x4040, 0x3000}, {0x2020, 0x0C00}, {0x1010, 0x0300},
                                   {0x0808, 0x00C0}, {0x0404, 0x0030}, {0x0202, 0x000C},
                                   {0x0101, 0x0003}};
    static constexpr Phase k2[] = {{0x5555, 0x3333}};
    std::span<const Phase> table;
    if (overlap == 4) {
        table = k4;
    } else if (overlap == 8) {
        table = k8;
    } else if (overlap == 2) {
        table = k2;
    }
    for (size_t i = 0; i < table.size(); ++i) {
        if (mask == table[i].a || mask == table[i].b) {
            return int32_t(i) + 1;
        }
    }
    return 0;
}

// The phase rule of flag 15: the position becomes 2x + the value.
int32_t flag15Phase(const UNI_MW_GLOBAL& g, uint16_t mask) {
    const INIT_REC& ini = g.init;
    const int32_t c = g.data[kStatusMicroweave].overlap;
    uint16_t start = 0xFFFF;
    switch (c) {
    case 2:
        start = ini.bits_per_dot == 1 ? 0xAAAA : 0xCCCC;
        break;
    case 4:
        start = ini.bits_per_dot == 1 ? 0x8888 : 0xC0C0;
        break;
    case 8:
        start = ini.bits_per_dot == 1 ? 0x8080 : 0xC000;
        break;
    default:
        break;
    }
    int32_t i = c;
    for (int32_t step = 0; step < std::max(c, 1); ++step) {
        if (uint16_t(start >> (ini.bits_per_dot * step)) == mask) {
            i = step;
            break;
        }
    }
    const int32_t pass = g.status.pass_no;
    const int32_t H = std::max(1, c * ini.nozzle_pitch / 2);
    const bool oddBlock = (pass / H) % 2 == 1;
    switch (ini.flag15) {
    case 1:
        return oddBlock ? 2 * i + 1 : 2 * i;
    case 2:
        return pass % 2 == 1 ? 2 * i + 1 : 2 * i;
    case 3:
        return (pass & 2) ? i + 2 : i;
    case 4:
        return oddBlock ? i + 1 : 3 * i;
    case 5:
        return (pass & 2) ? 2 * i + 1 : 2 * i;
    default:
        return i;
    }
}

// kPdOk, a sender's code, or kPdInvalid for a position the commands cannot carry.
pd::PdCode sendPosition(UNI_MW_GLOBAL* g, int64_t x, uint8_t force) {
    const INIT_REC& ini = g->init;
    const int32_t M = g->data[size_t(g->status.cur_status)].mask_count;
    const int64_t unit = int64_t(M) * ini.bits_per_dot * 8;
    if (unit <= 0 || x % unit != 0) {
        return pd::kPdInvalid;
    }
    if (M > 1) {
        const uint16_t mask = uint16_t(g->head->pass_mask);
        if (ini.flag15) {
            x = 2 * x + flag15Phase(*g, mask);
        } else {
            x += dotPhase(*g, mask) % M;
        }
    }
    if (x > std::numeric_limits<uint32_t>::max()) {
        return pd::kPdInvalid;
    }
    return g->cmd.cmd_sw2 ? SendDotControlCommand(g, uint16_t(x))
                          : SendHPosCommand(g, uint32_t(x), force);
}

// Row j of a band as it goes out: masked by its nozzle's mask when the pass divides dots, coded
// when asked. A row without dots reads the blank line, so what it gives in the arena is made
// once a pass for each way it goes out and shared by the rows that go out the same way.
void prepareRow(UNI_MW_GLOBAL* g, ColourBand& band, int32_t j) {
    HEAD_REC& head = *g->head;
    const MW_DATA_REC& d = g->data[size_t(g->status.cur_status)];
    const bool noDots = size_t(j) >= band.counted.size() || band.counted[size_t(j)] == nullptr;
    const uint8_t* data = rowData(g, j, band);
    int32_t count = band.band_bytes;
    auto failed = [&](pd::PdCode error) {
        band.count[size_t(j)] = -1;
        band.error[size_t(j)] = error;
    };
    const NOZZLE_REC* n = j < head.nozzle_count ? &head.nozzles[size_t(j)] : nullptr;
    bool masked = false;
    ColourBand::BlankRow* blank = noDots ? &band.unmasked : nullptr;
    ColourBand::Division* division = nullptr;
    if (uint16_t(head.pass_mask) != 0xFFFF || (n != nullptr && n->mask != 0xFFFF)) {
        if (n == nullptr || !printing(*n)) {
            if (d.mask_count == 0 || d.overlap / d.mask_count == 0) {
                return failed(pd::kPdInvalid);
            }
            const int32_t divisor = d.overlap / (d.overlap / d.mask_count);
            if (divisor == 0) {
                return failed(pd::kPdInvalid);
            }
            count = (count + divisor - 1) / divisor;
            data = g->blank_buffer.data();
            blank = &band.unprinted;
        } else {
            division = &band.division(*g, n->mask);
            if (!division->ok) {
                return failed(pd::kPdMwFeed);
            }
            blank = noDots ? &division->blank : nullptr;
            masked = true;
        }
    }
    if (blank != nullptr && blank->known) {
        band.offset[size_t(j)] = blank->offset;
        band.count[size_t(j)] = blank->count;
        return;
    }
    if (masked) {
        // Only the bytes that may hold dots are divided (the others are zero).
        if (noDots) {
            count = detail::ApplyBitMask(division->mask, data, band.line.data(), count);
        } else {
            const Stretch dots = band.dots[size_t(j)];
            count = detail::ApplyBitMaskWithin(division->mask, data, band.line.data(), count,
                                               dots.from, dots.to);
        }
        data = band.line.data();
    }
    if (band.compress) {
        const size_t at = band.used;
        count = int32_t(
            MW_Compress(data, band.arena.data() + at, uint32_t(count), true, compressionMode(*g)));
        band.used += size_t(count);
        band.offset[size_t(j)] = at;
    } else if (masked) {
        band.offset[size_t(j)] = band.used;
        std::memcpy(band.arena.data() + band.used, data, size_t(count));
        band.used += size_t(count);
    } else {
        band.direct[size_t(j)] = data;
        blank = nullptr; // nothing in the arena to share
    }
    band.count[size_t(j)] = count;
    if (blank != nullptr) {
        *blank = {true, band.offset[size_t(j)], count};
    }
}

// Colour c's band of the current pass, ready to be sent (spill mode reads its rows back first);
// what fails is kept in the band for the send.
void prepareColour(UNI_MW_GLOBAL* g, ColourBand& band, int32_t c) {
    band.c = c;
    band.band_bytes = band.left_trim = band.right_trim = 0;
    band.extent = bandExtent(g, band);
    if (band.extent != pd::kPdOk || band.band_bytes == 0) {
        return;
    }
    band.compress = chooseCompression(g, band);
    band.rows_known = CalcRasterCmmanParam(*g, band.density, band.rows);
    if (band.rows_known != pd::kPdOk) {
        return;
    }
    const size_t rows = size_t(std::max(band.rows, 0));
    band.count.assign(rows, 0);
    band.direct.assign(rows, nullptr);
    band.offset.assign(rows, 0);
    band.error.assign(rows, pd::kPdOk);
    // Room for every row coded at its worst.
    const size_t room =
        rows * std::max(size_t(band.band_bytes) + size_t(band.band_bytes) / 64 + 8,
                        MW_CompressRoom(size_t(band.band_bytes), compressionMode(*g)));
    if (band.arena.size() < room) {
        band.arena.resize(room);
    }
    band.used = 0;
    band.line.resize(size_t(band.band_bytes) + 8);
    band.divisions.clear();
    band.unmasked = band.unprinted = {};
    band.vectors = detail::WidestMaskVectors();
    band.dots.resize(band.counted.size());
    // The rows lie apart in the ring and mostly out of the caches: the bytes of each row that
    // may hold dots are asked for two rows before it is masked and coded, so that they are in
    // when its turn comes.
    constexpr int32_t kRowsAhead = 2;
    for (int32_t j = -kRowsAhead; j < band.rows; ++j) {
        const int32_t ahead = j + kRowsAhead;
        if (size_t(ahead) < band.counted.size() && band.counted[size_t(ahead)] != nullptr) {
            const uint8_t* row = rowData(g, ahead, band);
            const Stretch dots = band.dots[size_t(ahead)] =
                rowDots(g, band, *band.counted[size_t(ahead)]);
            for (int32_t at = dots.from; at < dots.to; at += 64) {
                __builtin_prefetch(row + at);
            }
            if (dots.to > dots.from) {
                __builtin_prefetch(row + dots.to - 1); // the last line when they start within one
            }
        }
        if (j < 0) {
            continue;
        }
        prepareRow(g, band, j);
    }
}

pd::PdCode sendRow(UNI_MW_GLOBAL* g, const ColourBand& band, int32_t j) {
    if (band.count[size_t(j)] < 0) {
        return band.error[size_t(j)];
    }
    return SendRasterCommandData(g, g->head.get(), band.count[size_t(j)], band.rowBytes(j), j);
}

// Each of these answers kPdOk, a sender's code, or the failure of the part it stops at.
pd::PdCode sendBand(UNI_MW_GLOBAL* g, const ColourBand& band) {
    HEAD_REC& head = *g->head;
    if (band.rows_known != pd::kPdOk) {
        return band.rows_known;
    }
    const int32_t c = band.c;
    const int32_t density = band.density;
    const int32_t rows = band.rows;
    const bool split = g->cmd.cmd_val11 == 2 || g->init.range_d;
    // Rows first, first + 2, ... below `rows`.
    auto sendRows = [&](int32_t first, int32_t step) {
        for (int32_t j = first; j < rows; j += step) {
            if (const pd::PdCode code = sendRow(g, band, j); code != pd::kPdOk) {
                return code;
            }
        }
        return pd::kPdOk;
    };
    const pd::PdCode code =
        !split ? detail::FirstFailure(
                     [&] {
                         return SendRasterCommandHead(g, head.band_bytes, density, rows, c,
                                                      head.compress);
                     },
                     [&] { return sendRows(0, 1); })
               : detail::FirstFailure(
                     [&] {
                         return SendRasterCommandHead(g, head.band_bytes, density, (rows + 1) / 2,
                                                      c, head.compress);
                     },
                     [&] { return sendRows(0, 2); }, [&] { return sendPosition(g, band.x, 1); },
                     [&] {
                         return SendRasterCommandHead(g, head.band_bytes, density, rows / 2, c | 4,
                                                      head.compress);
                     },
                     [&] { return sendRows(1, 2); });
    if (code != pd::kPdOk) {
        return code;
    }
    g->status.pass_printed = 1;
    return pd::kPdOk;
}

// The colour bands of the pass: each prepared (all at once through the engine's `parallel`
// when the rasters are in memory; in spill mode one after the other, each after its read-back),
// then sent in the colour order.
pd::PdCode sendColourBands(UNI_MW_GLOBAL* g) {
    const INIT_REC& ini = g->init;
    HEAD_REC& head = *g->head;
    RasterRing& ring = *ringOf(g);
    if (!g->colour_work) {
        g->colour_work = std::make_shared<std::vector<ColourBand>>(size_t(kMaxColors));
    }
    auto& bands = *static_cast<std::vector<ColourBand>*>(g->colour_work.get());
    const int32_t colours = std::min<int32_t>(ini.color_count, kMaxColors);
    const bool spill = spillMode(ring);
    if (!spill) {
        auto prepare = [&](int32_t k) {
            prepareColour(g, bands[size_t(k)], ini.color_order[size_t(k)]);
        };
        if (g->parallel) {
            g->parallel(colours, prepare);
        } else {
            for (int32_t k = 0; k < colours; ++k) {
                prepare(k);
            }
        }
    }
    bool positionSent = false;
    bool readAny = false;
    int32_t lastOffset = 0;
    for (int32_t k = 0; k < colours; ++k) {
        const int32_t c = ini.color_order[size_t(k)];
        ColourBand& band = bands[size_t(k)];
        head.left_trim = head.right_trim = head.band_bytes = 0;
        if (spill) {
            band.c = c;
            band.band_bytes = band.left_trim = band.right_trim = 0;
            band.extent = bandExtent(g, band);
        }
        if (band.extent != pd::kPdOk) {
            return band.extent;
        }
        head.band_bytes = band.band_bytes;
        head.left_trim = band.left_trim;
        head.right_trim = band.right_trim;
        if (head.band_bytes == 0) {
            continue;
        }
        // Read back before the compression choice, so that it sees the same data in memory
        // and in spill mode and both give the same job.
        if (spill) {
            if (!readAny || lastOffset != ini.color_offset[size_t(c)]) {
                if (const pd::PdCode code = readBack(g, c); code != pd::kPdOk) {
                    return code;
                }
                readAny = true;
                lastOffset = ini.color_offset[size_t(c)];
            }
            prepareColour(g, band, c);
        }
        head.compress = band.compress;
        const int64_t x = band.x;
        auto colour = [&] { return g->cmd.cmd_sw3 ? pd::kPdOk : SendColorCommand(g, c); };
        pd::PdCode code = pd::kPdOk;
        if (!g->cmd.cmd_sw2) {
            code = detail::FirstFailure(colour, [&] { return sendPosition(g, x, 0); });
        } else {
            code = detail::FirstFailure(
                [&] { return positionSent ? pd::kPdOk : sendPosition(g, x, 0); },
                [&] {
                    positionSent = true;
                    return colour();
                });
        }
        if (code == pd::kPdOk) {
            code = detail::FirstFailure([&] { return sendBand(g, band); },
                                        [&] { return SendCRCommand(g); });
        }
        if (code != pd::kPdOk) {
            return code;
        }
    }
    return pd::kPdOk;
}

// The extended mono flag: 1 when the next `pitch` passes print only colour 0. kPdOk, the
// planner's code, or kPdInvalid when a raster it looks at is not buffered.
pd::PdCode extendedMono(UNI_MW_GLOBAL* g, uint8_t& mono) {
    const INIT_REC& ini = g->init;
    const STATUS_REC& st = g->status;
    const int32_t span = consideredRows(*g);
    mono = 1;
    for (int32_t k = 0; k < ini.nozzle_pitch; ++k) {
        int32_t sum = 0;
        if (const pd::PdCode code = detail::FeedSum(*g, st.cur_status, st.pass_in_status + 1,
                                                    st.pass_in_status + 1 + k, sum);
            code != pd::kPdOk) {
            return code;
        }
        const int64_t base = int64_t(g->head->position) + sum;
        for (int32_t j = 0; j < span; ++j) {
            const int64_t r = base + int64_t(j) * ini.nozzle_pitch;
            if (r >= ini.page_rasters || (g->settings.page_end && r > st.last_raster)) {
                break;
            }
            const RASTERIDX_REC* e = g->raster_index->find(int32_t(r));
            if (e == nullptr) {
                return pd::kPdInvalid;
            }
            for (int32_t c = 1; c < ini.color_count; ++c) {
                if (!e->empty[size_t(c)]) {
                    mono = 0;
                }
            }
        }
    }
    return pd::kPdOk;
}

// The page's commands before its first pass (once), then the pass: its feed, direction and
// colour bands.
pd::PdCode sendPageCommands(UNI_MW_GLOBAL* g) {
    const CMD_SETTING_REC& cmd = g->cmd;
    pd::PdCode code = pd::kPdOk;
    switch (cmd.cmd_val8) {
    case 0:
        break;
    case 1:
        code = SendMWPrintModeCommand(g);
        break;
    case 2:
        code = SendMWPrintModeCommand2(g);
        break;
    default:
        return pd::kPdInvalid;
    }
    return detail::FirstFailure(
        [&] { return code; }, [&] { return cmd.cmd_sw9 ? SendDotControlCommand(g, 0) : pd::kPdOk; },
        [&] { return cmd.cmd_sw3 ? SendRaster2HeadCommand(g) : pd::kPdOk; },
        [&] { return uint16_t(cmd.cmd_extra) != 0xFFFF ? SendUnitNumber(g) : pd::kPdOk; },
        [&] { return cmd.firm_mask.id != -1 ? SendFirmMask(g) : pd::kPdOk; });
}

pd::PdCode sendPass(UNI_MW_GLOBAL* g) {
    STATUS_REC& st = g->status;
    const INIT_REC& ini = g->init;
    const CMD_SETTING_REC& cmd = g->cmd;
    if (!st.page_cmds_sent) {
        if (const pd::PdCode code = sendPageCommands(g); code != pd::kPdOk) {
            return code;
        }
        st.page_cmds_sent = 1;
    }
    if (g->settings.cmd_code_b != -1 && ini.color_count > 1 &&
        st.pass_in_status % ini.nozzle_pitch == 0) {
        uint8_t mono = 0;
        if (const pd::PdCode code = detail::FirstFailure(
                [&] { return extendedMono(g, mono); },
                [&] { return SendExtMonoModeCommand(g, mono, uint8_t(g->settings.cmd_code_b)); });
            code != pd::kPdOk) {
            return code;
        }
    }
    const int64_t target =
        int64_t(ini.appended_a > 0 ? ini.appended_a : ini.top_offset) + g->head->position;
    const int64_t feed = target - st.status_word3;
    if (feed < 0 || feed > std::numeric_limits<int32_t>::max()) {
        return pd::kPdInvalid;
    }
    if (feed == 0) {
        if (cmd.cmd_val7 == 2 && st.pass_printed) {
            if (const pd::PdCode code = SendACKCommand(g); code != pd::kPdOk) {
                return code;
            }
            st.pass_printed = 0;
        }
    } else if (const pd::PdCode code = SendVPosCommand(g, int32_t(feed)); code != pd::kPdOk) {
        return code;
    }
    return detail::FirstFailure(
        [&] { return SendDirectionCommand(g, st.pass_no % 2 == 0 ? 1 : 0); },
        [&] { return sendColourBands(g); },
        [&] { return cmd.cmd_val7 == 1 ? SendACKCommand(g) : pd::kPdOk; });
}

void releasePass(UNI_MW_GLOBAL* g) {
    const INIT_REC& ini = g->init;
    STATUS_REC& st = g->status;
    HEAD_REC& head = *g->head;
    const bool skipping = g->settings.skip_blank == 1 && spillMode(*ringOf(g));
    for (NOZZLE_REC& n : head.nozzles) {
        RASTERIDX_REC* own = g->raster_index->find(n.raster);
        if (own != nullptr && printing(n)) {
            own->mask_fill |= n.mask;
        }
        if ((n.flags & kNozzleComplete) != 0) {
            for (int32_t c = 0; c < ini.color_count; ++c) {
                if (RASTERIDX_REC* e = g->raster_index->find(colourRaster(ini, n.raster, c))) {
                    e->done[size_t(c)] = 1;
                }
            }
            if (own != nullptr && finished(*g, *own)) {
                own->entry_flags |= kEntryFree;
            }
        }
        n.buffer = nullptr;
        if (skipping) {
            st.next_pos = n.raster + ini.nozzle_pitch;
        }
    }
    if (skipping) {
        while (inBand(*g, st.next_pos)) {
            RASTERIDX_REC* e = g->raster_index->find(st.next_pos);
            if (e == nullptr) {
                break;
            }
            bool dots = false;
            for (int32_t c = 0; c < ini.color_count; ++c) {
                dots = dots || !e->empty[size_t(c)];
            }
            if (dots) {
                break;
            }
            e->entry_flags |= kEntryFree;
            st.next_pos += ini.nozzle_pitch;
        }
    }
}

// The pass MwRead prints: kPdOk, kPdMwNoPass at the page end, kPdMwWaitData, or the reason
// of the planner or the output.
pd::PdCode readPass(UNI_MW_GLOBAL* g) {
    STATUS_REC& st = g->status;
    if (g->settings.page_end && !anyEntryBusy(g)) {
        return pd::kPdMwNoPass;
    }
    if (st.advance_pending) {
        if (const pd::PdCode code = detail::NextPass(*g); code != pd::kPdOk) {
            return code;
        }
        st.advance_pending = 0;
    }
    bool hasData = false;
    if (const pd::PdCode code = detail::FirstFailure([&] { return detail::PlaceHead(*g); },
                                                     [&] { return checkPass(g, hasData); });
        code != pd::kPdOk) {
        return code;
    }
    st.status_word6 = PositionPhase(g->head->position, g->init.nozzle_pitch);
    if (hasData) {
        if (const pd::PdCode code = sendPass(g); code != pd::kPdOk) {
            return code;
        }
    }
    releasePass(g);
    st.advance_pending = 1;
    return pd::kPdOk;
}

} // namespace

int32_t MwRead(UNI_MW_GLOBAL* g) {
    if (g == nullptr || !g->head || g->raster_index == nullptr) {
        return 0;
    }
    // Each pass starts from a clear word: a pass that fails without a word of its own leaves
    // it clear.
    g->status.error = pd::kMwErrNone;
    return detail::Answer(*g, readPass(g));
}

int32_t MwFlash(UNI_MW_GLOBAL* g, uint8_t wait) {
    if (g == nullptr) {
        return 0;
    }
    g->settings.page_end = 1;
    if (!wait) {
        return 1;
    }
    while (MwRead(g) != 0) {
    }
    // The page ended normally when the last pass found none left.
    if (g->status.error != pd::ToMwStatus(pd::kPdMwNoPass)) {
        return 0;
    }
    return detail::Answer(
        *g, detail::FirstFailure(
                [&] { return g->settings.hot_continue ? MwStartPage(g) : pd::kPdOk; },
                [&] { return g->settings.send_page_end ? SendPageEndCommand(g) : pd::kPdOk; }));
}

} // namespace hl::mw
