/*
 * Serialises the dither-mask and dither-offset resources and the halftone-data block into
 * little-endian byte vectors. The mask writer optionally passes its rows through the interleaving
 * step, then lays out header, start lists and values. The halftone block is made in two stages:
 * the record builders each return a kind with its finished payload, and the block writer puts a
 * head before each payload and closes with an end head. Buffers start zero-filled, and their sizes
 * come from the data passed in, not from the stated dimensions, so the caller must keep the two in
 * agreement.
 */
#include "reswriter/HalftoneWriter.h"

#include "foundation/ByteOrder.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace hl::res {

namespace {

namespace dm = genB::dithermask;
namespace ht = genB::htdata;

void put16(Bytes& b, size_t at, uint32_t v) {
    hl::StoreLE16(b.data() + at, static_cast<uint16_t>(v));
}

void put32(Bytes& b, size_t at, uint32_t v) {
    hl::StoreLE32(b.data() + at, v);
}

// Negative starts are stored in two's complement, so -1 becomes 0xFFFF. The list's own length
// decides how much is written: an empty list leaves zeros, while one longer than its slot would
// run into whatever follows it.
void putStarts(Bytes& b, size_t at, const StartList& list) {
    for (size_t k = 0; k < list.size(); ++k) {
        put16(b, at + dm::kStartBytes * k, static_cast<uint16_t>(list[k].first));
        put16(b, at + dm::kStartBytes * k + 2, static_cast<uint16_t>(list[k].second));
    }
}

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
size_t align4(size_t n) {
    return (n + 3) & ~size_t{3};
}

} // namespace

// Two neighbouring rows are merged so that the even row takes the even slots and the odd row the
// odd ones. With width 4, row 1, column 2 goes to slot 0 + 4 + 1 = 5. The height must be even,
// since an unpaired last row would spread over twice its length, and the input must hold width x
// height values.
std::vector<int16_t> InterleaveMask(const std::vector<int16_t>& rows, int32_t width,
                                    int32_t height) {
    const size_t w = static_cast<size_t>(width);
    const size_t cells = w * static_cast<size_t>(height);
    std::vector<int16_t> out(cells + 2, 0);
    for (size_t r = 0; r < static_cast<size_t>(height); ++r) {
        for (size_t c = 0; c < w; ++c) {
            out[(r - r % 2) * w + 2 * c + r % 2] = rows[r * w + c];
        }
    }
    // With fewer than two cells there is no pair to repeat, and the two extra entries stay zero.
    if (cells >= 2) {
        out[cells] = out[0];
        out[cells + 1] = out[1];
    }
    return out;
}

Bytes WriteDitherOffset(const DitherOffsetRes& r) {
    namespace doff = genB::ditheroffset;
    Bytes b(doff::kHeaderBytes + doff::kRecordBytes * r.records.size(), 0);
    std::copy(r.tag.begin(), r.tag.end(), b.begin() + doff::kTag);
    put32(b, doff::kVersion, r.version);
    put32(b, doff::kRecords, uint32_t(doff::kHeaderBytes));
    // An explicit count changes only this header field; the buffer still holds exactly the records
    // supplied, so a test can make the two disagree.
    put32(b, doff::kCount, uint32_t(r.count >= 0 ? size_t(r.count) : r.records.size()));
    for (size_t k = 0; k < r.records.size(); ++k) {
        uint8_t* e = b.data() + doff::kHeaderBytes + doff::kRecordBytes * k;
        const DitherOffsetRecord& d = r.records[k];
        e[doff::kHNum] = d.h_num;
        e[doff::kHDen] = d.h_den;
        e[doff::kHBase] = d.h_base;
        e[doff::kVNum] = d.v_num;
        e[doff::kVDen] = d.v_den;
        e[doff::kVBase] = d.v_base;
    }
    return b;
}

Bytes WriteDitherMask(const DitherMaskRes& m) {
    const bool v2 = m.version == 2;
    const size_t lists_end = v2 ? dm::kV2ListsEnd : dm::kV1ListsEnd;
    // An explicit offset moves the values as well as the header field, so a larger one leaves a
    // zero gap after the start lists.
    const size_t offset = m.data_offset >= 0 ? static_cast<size_t>(m.data_offset) : lists_end;
    const std::vector<int16_t> values =
        m.interleaved ? InterleaveMask(m.rows, m.width, m.height) : m.rows;
    // Taking the larger of the two positions keeps the header and start lists inside the buffer
    // even when the chosen offset is smaller than their end. The values are written last, so in
    // that case they overwrite the bytes they overlap.
    Bytes b(std::max(offset, lists_end) + 2 * values.size(), 0);
    for (size_t i = 0; i < 4; ++i) {
        b[dm::kTag + i] = m.tag[i];
    }
    b[dm::kFormat] = m.format;
    b[dm::kVersion] = static_cast<uint8_t>(m.version);
    put16(b, dm::kDataOffset, static_cast<uint32_t>(offset));
    put16(b, dm::kWidth, static_cast<uint32_t>(m.width));
    put16(b, dm::kHeight, static_cast<uint32_t>(m.height));
    // Only the header byte follows value_size; the values themselves always take two bytes each.
    b[dm::kValueSize] = m.value_size;
    b[dm::kByte23] = m.byte23;
    if (v2) {
        b[dm::kV2FlagB] = m.flag_b;
        b[dm::kLayout] = m.byte25_v2;
    } else {
        // Version 1 has one byte for both purposes: interleaved data forces it to 1, and otherwise
        // flag_b supplies it. Version 2 stores flag_b in a byte of its own.
        b[dm::kLayout] = m.interleaved ? 1 : m.flag_b;
    }
    b[dm::kFlagA] = m.flag_a;
    putStarts(b, v2 ? dm::kV2Starts4 : dm::kV1Starts4, m.starts4);
    putStarts(b, v2 ? dm::kV2Starts6 : dm::kV1Starts6, m.starts6);
    putStarts(b, v2 ? dm::kV2Starts7 : dm::kV1Starts7, m.starts7);
    if (v2) {
        putStarts(b, dm::kV2Starts8, m.starts8);
    }
    for (size_t i = 0; i < values.size(); ++i) {
        put16(b, offset + 2 * i, static_cast<uint16_t>(values[i]));
    }
    return b;
}

HtRecord HtDotRateRecord(int32_t itf_colour_index, int32_t size_num,
                         const std::vector<uint16_t>& rates, int32_t rows, int32_t full_scale) {
    HtRecord r;
    // The colour has no field in the payload; it is carried by the kind, as an offset from the
    // base kind. Start records do the same.
    r.kind = ht::kKindDotRate + static_cast<uint32_t>(itf_colour_index);
    // The length follows the rates passed in, so they must number rows x size_num: 256 rows of 3
    // sizes need 768 rates, or 1536 bytes after the fixed part.
    r.data.assign(ht::kRateValues + 2 * rates.size(), 0);
    put32(r.data, ht::kRecordVersion, ht::kRecordVersionValue);
    r.data[ht::kRateSizeNum] = static_cast<uint8_t>(size_num);
    r.data[ht::kRateBytes] = 2;
    put16(r.data, ht::kRateFullScale, static_cast<uint32_t>(full_scale));
    put16(r.data, ht::kRateRows, static_cast<uint32_t>(rows));
    for (size_t i = 0; i < rates.size(); ++i) {
        put16(r.data, ht::kRateValues + 2 * i, rates[i]);
    }
    return r;
}

HtRecord HtGridRecord(const std::vector<uint8_t>& levels) {
    HtRecord r;
    r.kind = ht::kKindGrid;
    // The payload is padded with zeros to a multiple of four, so its length can exceed the levels
    // present; the count field holds the real number.
    r.data.assign(align4(ht::kGridLevels + levels.size()), 0);
    put32(r.data, ht::kRecordVersion, ht::kRecordVersionValue);
    put16(r.data, ht::kGridCount, static_cast<uint32_t>(levels.size()));
    for (size_t i = 0; i < levels.size(); ++i) {
        r.data[ht::kGridLevels + i] = levels[i];
    }
    return r;
}

HtRecord HtMaskRecord(int32_t width, int32_t height, const std::vector<int16_t>& stored,
                      uint8_t layout_byte, uint16_t word10) {
    HtRecord r;
    r.kind = ht::kKindMask;
    // The values are copied in the order given. Output of InterleaveMask has two repeated entries
    // at its end, which must be dropped before it is passed here.
    r.data.assign(align4(ht::kMaskValues + 2 * stored.size()), 0);
    put32(r.data, ht::kRecordVersion, ht::kRecordVersionValue);
    put16(r.data, ht::kMaskWidth, static_cast<uint32_t>(width));
    put16(r.data, ht::kMaskHeight, static_cast<uint32_t>(height));
    r.data[ht::kMaskByte8] = 1;
    r.data[ht::kMaskLayout] = layout_byte;
    put16(r.data, ht::kMaskWord10, word10);
    for (size_t i = 0; i < stored.size(); ++i) {
        put16(r.data, ht::kMaskValues + 2 * i, static_cast<uint16_t>(stored[i]));
    }
    return r;
}

HtRecord HtStartRecord(int32_t itf_colour_index, uint16_t h, uint16_t v) {
    HtRecord r;
    r.kind = ht::kKindStart + static_cast<uint32_t>(itf_colour_index);
    r.data.assign(ht::kStartBytes, 0);
    put32(r.data, ht::kRecordVersion, ht::kRecordVersionValue);
    put16(r.data, ht::kStartH, h);
    put16(r.data, ht::kStartV, v);
    return r;
}

// Entries are eight bytes each, so inks8 must hold g x g x g x 8 bytes: a grid of 17 needs 4913 x
// 8 = 39304. The size is not checked against g.
HtRecord HtColourTableRecord(int32_t g, uint8_t output_type, const std::vector<uint8_t>& inks8,
                             uint32_t kind) {
    HtRecord r;
    r.kind = kind;
    r.data.assign(ht::kTableEntries + inks8.size(), 0);
    put32(r.data, ht::kRecordVersion, ht::kRecordVersionValue);
    r.data[ht::kTableEntryBytes] = 8;
    r.data[ht::kTableOutputType] = output_type;
    put16(r.data, ht::kTableGrid, static_cast<uint32_t>(g));
    for (size_t i = 0; i < inks8.size(); ++i) {
        r.data[ht::kTableEntries + i] = inks8[i];
    }
    return r;
}

Bytes WriteHtData(const std::vector<HtRecord>& records) {
    Bytes out;
    for (const HtRecord& r : records) {
        const size_t at = out.size();
        // Growing the vector may move its storage, so the position is kept as an index and not as
        // a pointer.
        out.resize(at + ht::kHeadBytes + r.data.size(), 0);
        put32(out, at + ht::kHeadKind, r.kind);
        // The length counts the payload without its head, so the next head lies kHeadBytes plus
        // this length further on. No padding is added between records; any alignment must already
        // be in the payload.
        put32(out, at + ht::kHeadLength, static_cast<uint32_t>(r.data.size()));
        std::copy(r.data.begin(), r.data.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(at + ht::kHeadBytes));
    }
    // The added bytes are zero, giving a head with kind 0 and length 0. An empty record list
    // yields just this head.
    out.resize(out.size() + ht::kHeadBytes, 0); // the kKindEnd head
    return out;
}

} // namespace hl::res
