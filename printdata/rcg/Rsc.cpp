/*
 * Parses the directory resource, and the colour-map and print-mode resources whose numbers it
 * yields, into one RSC_OBJ with separate ICM, MLE and ESC parts. RSC_Constructor allocates the
 * object and runs construct, which fetches the three in turn, because the directory decides the
 * format and supplies the other two numbers. A Reader tracks position and failure over the bytes,
 * and readArray copies counted lists into memory taken from the host. Arrays hang on the object as
 * soon as they are allocated, so after a failure RSC_Destructor can free whatever exists so far.
 * The order of the sequential reads is the layout of the resource itself and cannot be changed on
 * its own.
 */
#include "rcg/Rsc.h"

#include "common/ByteView.h"
#include "rcg/RcgTry.h"

#include <climits>

namespace hl::rcg {

namespace L = layout;

namespace {

// A head row of more nozzles than any print head has is refused: the per-pass work grows with it.
constexpr int16_t kMaxNozzlesPerRow = 1024;

// The limit applies to both signs, so a caller that cannot take a negative offset has to test for
// that separately, as readPrintModeTail does for the two skips.
bool lineOffset(int32_t v) { return v >= -kMaxLineOffset && v <= kMaxLineOffset; }

// A running position over one resource. Every read first checks that the bytes are there; a
// read past the end marks the reader failed and yields 0, so a caller checks ok() once after a
// group of fixed fields and need() before it allocates an array.
class Reader {
public:
    Reader(const uint8_t* data, size_t len) : m_view(data, len) {}

    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }
    size_t size() const { return m_view.size(); }
    // Raw pointer at the current position, with no check of its own. Call need() for the length
    // first, as readColourMap and readTables do.
    const uint8_t* here() const { return m_view.data() + m_pos; }
    // A refused seek leaves the position where it was. A successful one does not clear an earlier
    // failure, so ok() still reports it.
    bool seek(size_t off) {
        if (!m_view.has(off, 0)) {
            m_ok = false;
            return false;
        }
        m_pos = off;
        return true;
    }
    // Checks without moving. Failure is sticky: after one failed read, need() refuses even bytes
    // that are present, so a sequence of reads cannot resume at a wrong position.
    bool need(size_t n) {
        if (!m_ok || !m_view.has(m_pos, n)) {
            m_ok = false;
        }
        return m_ok;
    }
    bool skip(size_t n) {
        if (!need(n)) {
            return false;
        }
        m_pos += n;
        return true;
    }
    // The position advances only when the byte exists; after a failure it stays still and the
    // result is 0, which looks like valid data until ok() is asked.
    uint8_t u8() { return need(1) ? m_view.u8(m_pos++) : 0; }
    int16_t s16() {
        if (!need(2)) {
            return 0;
        }
        int16_t v = m_view.le16s(m_pos);
        m_pos += 2;
        return v;
    }
    uint32_t u32() {
        if (!need(4)) {
            return 0;
        }
        uint32_t v = m_view.le32(m_pos);
        m_pos += 4;
        return v;
    }
    // Reinterprets the same four bytes, so 0xFFFFFFFF reads as -1; failure is recorded by u32.
    int32_t s32() { return static_cast<int32_t>(u32()); }
    // Fixed fields at absolute offsets (the reader's position does not move).
    uint8_t u8At(size_t off) { return at(off, 1) ? m_view.u8(off) : 0; }
    int8_t s8At(size_t off) { return at(off, 1) ? m_view.s8(off) : 0; }
    int16_t s16At(size_t off) { return at(off, 2) ? m_view.le16s(off) : 0; }
    uint16_t u16At(size_t off) { return at(off, 2) ? m_view.le16(off) : 0; }
    uint32_t u32At(size_t off) { return at(off, 4) ? m_view.le32(off) : 0; }
    int32_t s32At(size_t off) { return static_cast<int32_t>(u32At(off)); }

private:
    // Unlike need(), this ignores an earlier failure: an absolute field that lies inside the
    // resource is still returned, while the failure flag stays set for the later ok() check.
    bool at(size_t off, size_t n) {
        if (!m_view.has(off, n)) {
            m_ok = false;
            return false;
        }
        return true;
    }

    hl::pd::ByteView m_view;
    size_t m_pos = 0;
    bool m_ok = true;
};

// These overloads let readArray choose the decoder from the element type. Each consumes exactly
// sizeof its element, which the single size check in readArray depends on; a new element type
// needs an overload that does the same.
void loadElement(Reader& r, uint8_t& v) { v = r.u8(); }
void loadElement(Reader& r, int16_t& v) { v = r.s16(); }
void loadElement(Reader& r, uint32_t& v) { v = r.u32(); }
void loadElement(Reader& r, int32_t& v) { v = r.s32(); }

// One array of `count` elements at the reader's position: a negative count or one the resource
// cannot hold is `malformed`; a count of 0 leaves the array null; a failed allocation is noMemory.
template <class T>
RcgCode readArray(Reader& r, const Host& host, int32_t count, T*& out, RcgCode noMemory,
                  RcgCode malformed) {
    // The sign is tested first because a negative count cast to size_t would become huge. Three
    // int16_t elements need 6 bytes here. A reader that has already failed is refused too, even
    // for a count of 0.
    if (count < 0 || !r.need(static_cast<size_t>(count) * sizeof(T))) {
        return malformed;
    }
    // The output is left untouched, so it is null only because the owning structures come
    // zero-filled from Host::alloc.
    if (count == 0) {
        return RcgCode::Ok;
    }
    // The array goes straight into the caller's field, so the object owns it before the first
    // element is loaded.
    out = host.alloc<T>(static_cast<size_t>(count));
    if (out == nullptr) {
        return noMemory;
    }
    for (int32_t i = 0; i < count; ++i) {
        loadElement(r, out[i]);
    }
    return RcgCode::Ok;
}

// Compares the tag and version with one given format. The reads are absolute, so the position of
// the caller's reader does not change, but a short resource sets its failure flag.
bool headOk(Reader& r, RscFormat format) {
    uint16_t tag = r.u16At(L::kTag);
    uint16_t version = r.u16At(L::kVersion);
    if (!r.ok() || r.size() < L::kHeadSize) {
        return false;
    }
    // The two formats number their versions differently: format D accepts 1 and 2, format E
    // accepts 0 and 1. Version 2 under the tag of E is therefore refused.
    return format == RscFormat::D ? tag == L::kFormatTag && (version == 1 || version == 2)
                                  : tag == L::e::kFormatTag && version <= 1;
}

// The format of the directory: its tag, when the head is one the parser reads.
bool directoryFormat(Reader r, RscFormat& format) {
    // Every tag other than that of E is provisionally taken as D; headOk then refuses it unless it
    // really is the tag of D.
    format = r.u16At(L::kTag) == L::e::kFormatTag ? RscFormat::E : RscFormat::D;
    return headOk(r, format);
}

// The resource fetched from the host, released on every path.
class HeldResource {
public:
    // Copying is disabled because two holders of one pointer would both hand it back to the host.
    explicit HeldResource(const IRACS_CALLBACK* cb) : m_cb(cb) {}
    HeldResource(const HeldResource&) = delete;
    HeldResource& operator=(const HeldResource&) = delete;
    ~HeldResource() { release(); }
    // Gives back the resource held before, so one object can serve several fetches in turn and
    // holds at most one resource at a time. The length is reset first, in case the host returns
    // null without setting it.
    bool fetch(uint32_t number) {
        release();
        m_len = 0;
        m_data = m_cb->GetResource(m_cb->resource_context, number, &m_len);
        return m_data != nullptr;
    }
    void release() {
        if (m_data != nullptr && m_cb->resource_context != nullptr) {
            m_cb->FreeResource(m_cb->resource_context, m_data);
        }
        m_data = nullptr;
    }
    // Each call gives a new reader at position 0 with its failure flag clear. Finish with it
    // before the next fetch or release.
    Reader reader() const { return Reader(m_data, m_len); }

private:
    const IRACS_CALLBACK* m_cb;
    const uint8_t* m_data = nullptr;
    size_t m_len = 0;
};

// Fills the counts from fixed offsets first, then reads the arrays they describe one after
// another, and last looks up the print-mode number. The reader is a copy, so the caller's position
// is not affected.
RcgCode readDirectory(Reader r, const Host& host, const IRACS_MODE& mode, RSC_OBJ& obj,
                      uint32_t& colourMapNumber, uint32_t& printModeNumber) {
    constexpr RcgCode bad = RcgCode::MalformedA;
    RSC_ICM_DATA& icm = *obj.icm;
    RSC_MLE_DATA& mle = *obj.mle;
    RSC_HEAD& head = mle.head;
    // The ICM and MLE parts each keep their own copy of the value, so both have to be set
    // together.
    icm.base_resolution = mle.base_resolution = r.s16At(L::kBaseResolution);
    mle.head_param = r.u32At(L::kHeadParam);
    head.row_pos_count = r.s16At(L::kRowPosCount);
    head.nozzles_per_row = r.s16At(L::kNozzlesPerRow);
    head.head_param2 = r.s16At(L::kHeadParam2);
    head.head_top_offset = r.s16At(L::kHeadTopOffset);
    head.head_bottom_offset = r.s16At(L::kHeadBottomOffset);
    icm.grad_pattern_count = r.s16At(L::kGradPatternCount);
    icm.dispol1_count = r.s16At(L::kDispol1Count);
    icm.dispol2_count = r.s16At(L::kDispol2Count);
    icm.shift1_len = r.s16At(L::kShift1Len);
    icm.shift2_len = r.s16At(L::kShift2Len);
    icm.color_shift_len = r.s16At(L::kColorShiftLen);
    icm.dispol_read_seq_len = r.s16At(L::kDispolReadSeqLen);
    icm.dispol_read_start_len = r.s16At(L::kDispolReadStartLen);
    int16_t modeEntries = r.s16At(L::kModeEntryCount);
    colourMapNumber = r.u32At(L::kColourMapNumber);
    // The base resolution divides every head distance; nozzles_per_row spans the head.
    if (!r.ok() || !r.seek(L::kRowPositions) || icm.base_resolution <= 0 ||
        head.nozzles_per_row < 1 || head.nozzles_per_row > kMaxNozzlesPerRow || modeEntries < 0) {
        return bad;
    }
    // From here on, each array starts where the previous one ended. Swapping two calls, or leaving
    // one out, would make the later arrays and the mode entries read the wrong bytes.
    RCG_TRY(readArray(r, host, head.row_pos_count, head.row_positions,
                      RcgCode::NoMemoryRowPositions, bad));
    constexpr RcgCode noMem = RcgCode::NoMemoryArrayA;
    RCG_TRY(readArray(r, host, icm.grad_pattern_count, icm.grad_patterns, noMem, bad));
    RCG_TRY(readArray(r, host, icm.dispol1_count, icm.dispol1_pattern, noMem, bad));
    RCG_TRY(readArray(r, host, icm.dispol2_count, icm.dispol2_pattern, noMem, bad));
    RCG_TRY(readArray(r, host, icm.shift1_len, icm.shift1_seq, noMem, bad));
    RCG_TRY(readArray(r, host, icm.shift2_len, icm.shift2_seq, noMem, bad));
    RCG_TRY(readArray(r, host, icm.color_shift_len, icm.color_shift, noMem, bad));
    RCG_TRY(readArray(r, host, icm.dispol_read_seq_len, icm.dispol_read_seq, noMem, bad));
    RCG_TRY(readArray(r, host, icm.dispol_read_start_len, icm.dispol_read_start, noMem, bad));
    // The whole entry list must be present before the search starts, so a truncated list is
    // refused even if its first entry would have matched.
    if (!r.need(static_cast<size_t>(modeEntries) * L::kModeEntrySize)) {
        return bad;
    }
    // Entries are keyed by one byte, so only the low byte of the mode id takes part: an id of
    // 0x0105 looks for the key 0x05.
    const uint8_t key = static_cast<uint8_t>(mode.print_mode_id & 0xFF);
    for (int16_t i = 0; i < modeEntries; ++i) {
        uint8_t entryKey = r.u8();
        uint32_t number = r.u32();
        // The first match wins; a later entry with the same key is not reached.
        if (entryKey == key) {
            printModeNumber = number;
            return RcgCode::Ok;
        }
    }
    // A well-formed directory that lacks the wanted mode gets its own code, which lets the caller
    // tell it from a damaged one.
    return RcgCode::NoModeEntry;
}

// The map is two parallel byte lists, all the source values followed by all the replacements. With
// a length of 16, 32 bytes must be present and the second list starts 16 bytes after the first.
RcgCode readColourMap(Reader r, const Host& host, RSC_ICM_DATA& icm) {
    constexpr RcgCode bad = RcgCode::MalformedB;
    int16_t len = r.s16At(L::kColorMapLen);
    if (!r.ok() || len < 0 || !r.seek(L::kColorMapFrom) ||
        !r.need(2 * static_cast<size_t>(len))) {
        return bad;
    }
    icm.color_map_len = len;
    if (len == 0) {
        return RcgCode::Ok;
    }
    icm.color_map_from = host.alloc<uint8_t>(static_cast<size_t>(len));
    icm.color_map_to = host.alloc<uint8_t>(static_cast<size_t>(len));
    // One allocation may have succeeded when the other failed. It already belongs to icm, so
    // RSC_Destructor frees it.
    if (icm.color_map_from == nullptr || icm.color_map_to == nullptr) {
        return RcgCode::NoMemoryColourMap;
    }
    host.copy(icm.color_map_from, r.here(), static_cast<size_t>(len));
    host.copy(icm.color_map_to, r.here() + len, static_cast<size_t>(len));
    return RcgCode::Ok;
}

// The fixed part of resource C, keeping of each five-value field the value at mode_index.
// The second format's block between X + 10 and Y: the mask entries' count, the jump table's
// phases and divisor and the flags of the optional sections.
void readPrintModeFlagsE(Reader& r, uint16_t version, RSC_OBJ& obj) {
    namespace E = L::e;
    RSC_ICM_DATA& icm = *obj.icm;
    RSC_ICM_EXTRA& ex = *obj.extra;
    ex.mask_entry_count = r.s16At(E::kMaskEntryCount);
    icm.jt_phases = r.s16At(E::kPhaseCount);
    icm.jt_mask_resolution = r.s16At(E::kOutputDivisor);
    icm.hshift = r.u8At(E::kShiftTable);
    icm.hshift_resolution = r.s16At(E::kShiftResolution);
    icm.hshift_rows = r.s16At(E::kShiftCycleCount);
    icm.color_mono = r.u8At(E::kColourMono);
    icm.multi_code = r.u8At(E::kRowsPerColour);
    icm.arc = r.u8At(E::kAdvance);
    ex.row_colour = r.u8At(E::kRowColour);
    // Version 0 has no such field, so the option is switched off instead of being read from bytes
    // that mean something else.
    ex.special_row = version == 1 ? r.u8At(E::kSpecialRow) : 0;
    // The offset of this flag depends on the version, unlike the offsets of the fields above it.
    ex.frequency = r.u8At(E::FrequencyFlag(version));
    // The jump tables are made per page: n x phases tables of 256 entries.
    if (icm.jt_mask_resolution > 0 && icm.jt_phases > 0) {
        // With a horizontal resolution of 600, a divisor of 300 and 4 phases this gives 2 x 4 x
        // 256 x 2 = 4096 bytes. The size is derived so that the checks in readPrintModeTail hold
        // for both formats. If the divisor or the phase count is not positive, the size stays 0
        // and the tail refuses the resource.
        icm.jt_table_bytes = static_cast<uint32_t>(icm.h_resolution / icm.jt_mask_resolution) *
                             static_cast<uint32_t>(icm.jt_phases) * 256u * 2u;
    }
}

void readPrintModeFlagsD(Reader& r, uint16_t version, size_t x, RSC_ICM_DATA& icm) {
    // One byte carries two values: 0x21 gives mask_option 2 and mask_kind 1. The kind can be up to
    // 15 here and is limited to 3 in readPrintModeTail.
    uint8_t mask = r.u8At(x + L::kXMask);
    icm.mask_option = static_cast<uint8_t>(mask >> 4);
    icm.mask_kind = static_cast<uint8_t>(mask & 0x0F);
    icm.grad1_count = r.s16At(x + L::kXGrad1Count);
    icm.mwsw = r.u8At(x + L::kXMwsw);
    icm.grad2_count = r.s16At(x + L::kXGrad2Count);
    icm.jt_phases = r.s16At(x + L::kXJtPhases);
    // Format D states the table size itself, so readPrintModeTail has to compare it with the
    // phases and the repeat before the table is used.
    icm.jt_table_bytes = r.u32At(x + L::kXJtTableBytes);
    icm.jt_param = r.s16At(x + L::kXJtParam);
    icm.jt_ext_count = r.s16At(x + L::kXJtExtCount);
    icm.jt_mask_resolution = r.s16At(x + L::kXJtMaskResolution);
    icm.hshift = r.u8At(x + L::kXHshift);
    icm.hshift_resolution = r.s16At(x + L::kXHshiftResolution);
    icm.hshift_rows = r.s16At(x + L::kXHshiftRows);
    icm.color_mono = r.u8At(x + L::kXColorMono);
    icm.multi_code = r.u8At(x + L::kXMultiCode);
    // Version 1 has no such field; 0 keeps readPrintModeBlocks from expecting an arc table.
    icm.arc = version == 2 ? r.u8At(x + L::kXArc) : 0;
}

// Reads the block at y, then validates it together with values stored by readPrintModeFixed and
// the flag readers. It must therefore run after them and before anything that sizes an array from
// those values.
RcgCode readPrintModeTail(Reader& r, size_t y, int32_t m, uint32_t ringDepth, RSC_OBJ& obj) {
    RSC_ICM_DATA& icm = *obj.icm;
    RSC_MLE_DATA& mle = *obj.mle;
    RSC_ESC_DATA& esc = *obj.esc;
    const size_t mi = static_cast<size_t>(m);
    esc.dot_size = r.u8At(y + L::kYDotSize);
    esc.m_param = r.u8At(y + L::kYMParam);
    esc.compression = r.s8At(y + L::kYCompression);
    esc.f_block_len = r.s16At(y + L::kYFBlockLen);
    // The full field is copied whatever f_block_len says; the length is checked against the field
    // size further down.
    for (size_t i = 0; i < L::kFBlockSize; ++i) {
        esc.f_block[i] = r.u8At(y + L::kYFBlock + i);
    }
    esc.base_unit = r.s16At(y + L::kYBaseUnit);
    esc.h_resolution = r.s16At(y + L::kYHResolution);
    esc.v_resolution = r.s16At(y + L::kYVResolution);
    // multi_rows repeats row_count so that the ICM part can size its own tables, and
    // RSC_SumAllocateMemorySize relies on the two being equal.
    mle.row_count = icm.multi_rows = r.s16At(y + L::kYRowCount);
    for (size_t i = 0; i < L::kLogicCount; ++i) {
        // The selections form a grid of two-byte values with one row per mode: element i of mode m
        // is at index kLogicCount x m + i.
        mle.table_select[i] = r.s16At(y + L::kYTableSelect + 2 * (L::kLogicCount * mi + i));
    }
    mle.table_count = r.s16At(y + L::kYTableCount);
    mle.top_adjust = r.s32At(y + L::kYTopAdjust + 4 * mi);
    // The ok() test covers every fixed field read so far, including those read by the callers,
    // because the failure flag is never cleared.
    if (!r.ok() || !r.seek(y + L::kYVariable)) {
        return RcgCode::MalformedC;
    }
    // Values that the generator divides by, shifts with or sizes its tables from.
    const bool sound = icm.h_resolution > 0 && icm.v_resolution > 0 &&
                       (icm.bits_per_dot == 1 || icm.bits_per_dot == 2) && icm.pass_cycle > 0 &&
                       ringDepth >= 1 && ringDepth <= INT32_MAX && icm.jt_phases >= 1 &&
                       icm.jt_mask_resolution > 0 && icm.h_resolution >= icm.jt_mask_resolution &&
                       esc.f_block_len >= 0 && static_cast<size_t>(esc.f_block_len) <= L::kFBlockSize &&
                       mle.row_count >= 1 && mle.table_count >= 0 && icm.jt_ext_count >= 0 &&
                       icm.mask_kind <= 3 && esc.base_unit > 0 && esc.h_resolution > 0 &&
                       esc.v_resolution > 0;
    if (!sound) {
        return RcgCode::MalformedC;
    }
    // Dropped rasters are counted from the page's edges.
    if (icm.top_skip < 0 || icm.bottom_skip < 0 || !lineOffset(icm.top_skip) ||
        !lineOffset(icm.bottom_skip)) {
        return RcgCode::MalformedC;
    }
    // These three may be negative, so only their size is limited, whereas the skips above must
    // also be 0 or more.
    if (!lineOffset(mle.top_adjust) || !lineOffset(icm.search_from) || !lineOffset(icm.search_to)) {
        return RcgCode::MalformedC;
    }
    // The depth was kept as an unsigned parameter until the range check above, so this cast cannot
    // change its value.
    icm.ring_depth = static_cast<int32_t>(ringDepth);
    // Every mask row holds repeat blocks of 256 entries; the masking has routines for repeats
    // 1, 2, 4, 8 and 16 only.
    const uint64_t repeat = static_cast<uint64_t>(icm.h_resolution / icm.jt_mask_resolution);
    // The repeat is a whole-number quotient: 600 / 300 gives 2 and passes, while 900 / 300 gives 3
    // and is refused. The check above has already ensured that the divisor is positive and not
    // larger than the resolution, so the repeat is at least 1.
    if (repeat != 1 && repeat != 2 && repeat != 4 && repeat != 8 && repeat != 16) {
        return RcgCode::MalformedC;
    }
    // The comparison is in 16-bit entries and 64-bit arithmetic. Two phases with a repeat of 2
    // need 2 x 2 x 256 = 1024 entries, so jt_table_bytes must be at least 2048. A larger table is
    // accepted.
    if (icm.jt_table_bytes / 2 < static_cast<uint64_t>(icm.jt_phases) * repeat * 256) {
        return RcgCode::MalformedC;
    }
    // The first format's mask rows are the column phases of the repeat: a page whose left edge
    // lies inside a byte takes row (i + phase) mod the row count for row i, with the dots moved
    // by whole output dots. With another row count that reading puts dots into other columns
    // than the page's, or into no pass at all.
    if (obj.format != RscFormat::E && static_cast<uint64_t>(icm.jt_phases) != repeat) {
        return RcgCode::MalformedC;
    }
    // A selection of -1 means no table. With three stored tables, -1 to 2 pass; readTables later
    // replaces these numbers with positions in the loaded array.
    for (int16_t sel : mle.table_select) {
        if (sel < -1 || sel >= mle.table_count) {
            return RcgCode::MalformedC;
        }
    }
    // Leaves the reader at the start of the variable part, where readPrintModeBlocks continues
    // with sequential reads.
    r.seek(y + L::kYVariable);
    return RcgCode::Ok;
}

// Gathers the fields at fixed offsets for one mode. Format and version decide where the x and y
// blocks lie, and the array indexed by m must already be bounded, which RSC_Constructor does.
RcgCode readPrintModeFixed(Reader& r, uint16_t version, int32_t m, RSC_OBJ& obj) {
    RSC_ICM_DATA& icm = *obj.icm;
    RSC_MLE_DATA& mle = *obj.mle;
    RSC_ESC_DATA& esc = *obj.esc;
    const bool e = obj.format == RscFormat::E;
    const size_t x = e ? L::e::kBaseX : L::BaseX(version);
    const size_t y = e ? L::e::BaseY(version) : L::BaseY(version);
    const size_t mi = static_cast<size_t>(m);
    icm.h_resolution = r.s16At(L::kHResolution);
    icm.v_resolution = mle.v_resolution = static_cast<int16_t>(r.u16At(L::kVResolution));
    icm.bits_per_dot = r.s16At(L::kBitsPerDot);
    esc.bits_per_dot = static_cast<uint8_t>(r.u16At(L::kBitsPerDot) & 0xFF);
    icm.pass_cycle = mle.pass_cycle = r.s16At(L::kPassCycle);
    // The skips are stored as one four-byte value per mode, so mode 2 reads 8 bytes after the
    // start of the list.
    icm.top_skip = r.s32At(L::kTopSkip + 4 * mi);
    icm.bottom_skip = r.s32At(L::kBottomSkip + 4 * mi);
    const size_t rec = L::kModeRecords + L::kModeRecordSize * mi;
    icm.head_top = r.u8At(rec + L::kRecHeadTop);
    icm.mode_flag = r.u8At(rec + L::kRecModeFlag);
    icm.auto_bottom = r.u8At(rec + L::kRecAutoBottom);
    icm.first_tc = r.u8At(rec + L::kRecFirstTc);
    // Held in a local because it is not yet known to fit the signed field; readPrintModeTail
    // stores it after the range check.
    uint32_t ringDepth = r.u32At(rec + L::kRecRingDepth);
    mle.mode_param = r.u32At(rec + L::kRecModeParam);
    icm.search_from = r.s32At(L::kSearchFrom);
    icm.search_to = r.s32At(L::kSearchTo);
    icm.search_spare = r.s32At(L::kSearchSpare);
    // Version 1 of format D does not have this field, so it gets 0.
    mle.mode_param2 = e || version == 2 ? r.u32At(L::kModeParam2) : 0;
    mle.tilt_enable = r.u8At(x + L::kXTiltEnable);
    icm.four_color = mle.four_color = r.u8At(x + L::kXFourColor);
    for (size_t i = 0; i < sizeof icm.four_color_pairs; ++i) {
        icm.four_color_pairs[i] = r.u8At(x + L::kXFourColorPairs + i);
    }
    if (e) {
        readPrintModeFlagsE(r, version, obj);
    } else {
        readPrintModeFlagsD(r, version, x, icm);
    }
    // Comes last because it checks the resolutions, counts and flags stored above.
    RCG_TRY(readPrintModeTail(r, y, m, ringDepth, obj));
    return RcgCode::Ok;
}

size_t baseY(const RSC_OBJ& obj, uint16_t version) {
    return obj.format == RscFormat::E ? L::e::BaseY(version) : L::BaseY(version);
}

// The raster-header colour map, then the head's colour codes (twice) and nozzle offsets.
RcgCode readPrintModeRows(Reader& r, const Host& host, uint16_t version, RSC_OBJ& obj) {
    constexpr RcgCode bad = RcgCode::MalformedC;
    RSC_ICM_DATA& icm = *obj.icm;
    RSC_MLE_DATA& mle = *obj.mle;
    RSC_ESC_DATA& esc = *obj.esc;
    // The count and both lists exist in the stream only when this flag is set. Otherwise remap_len
    // stays 0, the arrays stay null and the row codes start right here.
    if (r.u8At(baseY(obj, version) + L::kYRemap) != 0) {
        esc.remap_len = r.s16();
        if (!r.ok()) {
            return bad;
        }
        RCG_TRY(readArray(r, host, esc.remap_len, esc.remap_from, RcgCode::NoMemoryRemap, bad));
        RCG_TRY(readArray(r, host, esc.remap_len, esc.remap_to, RcgCode::NoMemoryRemap, bad));
    }
    if (!r.need(static_cast<size_t>(mle.row_count))) {
        return bad;
    }
    // The codes are stored once but needed by two parts. Rewinding to this position reads them
    // again, so mle and icm each own an array and RSC_Destructor can release both without freeing
    // one twice.
    const size_t rowStart = r.pos();
    RCG_TRY(readArray(r, host, mle.row_count, mle.row_codes, RcgCode::NoMemoryRowCodes, bad));
    r.seek(rowStart);
    RCG_TRY(readArray(r, host, mle.row_count, icm.row_codes, RcgCode::NoMemoryRowCodes, bad));
    // The offsets follow the codes directly, which is where the second reading of the codes has
    // left the position.
    RCG_TRY(readArray(r, host, mle.row_count, mle.row_offsets, RcgCode::NoMemoryRowOffsets, bad));
    return RcgCode::Ok;
}

// The second format's optional sections, each present when its flag is set, in file order.
// The horizontal-shift rows (when the unit has them): both formats hold the same block.
RcgCode readHshift(Reader& r, const Host& host, RSC_ICM_DATA& icm, RcgCode bad) {
    if (icm.hshift == 0) {
        return RcgCode::Ok;
    }
    // The block exists but could not be used: the values that count its rows and give its
    // resolution must both be positive.
    if (icm.hshift_rows < 1 || icm.hshift_resolution <= 0) {
        return bad;
    }
    RCG_TRY(readArray(r, host, icm.hshift_rows, icm.hshift_passes, RcgCode::NoMemoryHshift, bad));
    // One offset for each pair of phase and row: 4 phases and 3 rows give 12 offsets, stored after
    // the 3 pass values. The product of two 16-bit values fits int32_t.
    return readArray(r, host, int32_t{icm.jt_phases} * icm.hshift_rows, icm.hshift_offsets,
                     RcgCode::NoMemoryHshift, bad);
}

// The colour/mono switch's gaps, cycle and mono codes: both formats hold the same block.
RcgCode readColourMonoGaps(Reader& r, const Host& host, RSC_ICM_DATA& icm, RcgCode bad) {
    // Reads sixteen fixed bytes in stream order, then mono_codes_len codes. A negative length is
    // refused by readArray.
    icm.cm_color_gap = r.s32();
    icm.cm_mono_gap = r.s32();
    icm.cm_row_shift = r.s32();
    icm.cm_cycle = r.s16();
    icm.mono_codes_len = r.s16();
    // The switching takes pass counts modulo cm_cycle.
    if (!r.ok() || icm.cm_cycle < 1 || !lineOffset(icm.cm_color_gap) || !lineOffset(icm.cm_mono_gap) ||
        !lineOffset(icm.cm_row_shift)) {
        return bad;
    }
    return readArray(r, host, icm.mono_codes_len, icm.mono_codes, RcgCode::NoMemoryMonoCodes,
                     bad);
}

// The codes of the row-colour record that print (255 is an empty place). Each prints every dot
// of the colour's head rows, so a second one would print every line of the colour twice; the
// special code in the first place counts once with the special row's code that the page start
// puts in the second (the two share the dots).
int32_t rowColourCodesPrinting(const RSC_ICM_EXTRA& ex) {
    // The first two places count as one only if the special row is on and the first place holds
    // its code. With special code 9, the codes 9, 255, 4 give 1 for the pair and 1 for the 4, so
    // 2. The row-colour codes and the special code must both have been read before the call.
    const bool pair = ex.special_row != 0 && ex.row_colour_len > 1 &&
                      ex.row_colour_codes[0] == ex.special_code;
    int32_t printing = pair ? 1 : 0;
    for (int32_t i = pair ? 2 : 0; i < ex.row_colour_len; ++i) {
        printing += ex.row_colour_codes[i] != 255 ? 1 : 0;
    }
    return printing;
}

// Each section starts where the last one present ended, and an absent section takes no bytes. A
// flag that is read wrongly would therefore shift everything after it, including the row codes and
// the scheduling tables.
RcgCode readPrintModeSectionsE(Reader& r, const Host& host, RSC_OBJ& obj) {
    constexpr RcgCode bad = RcgCode::MalformedC;
    RSC_ICM_DATA& icm = *obj.icm;
    RSC_MLE_DATA& mle = *obj.mle;
    RSC_ICM_EXTRA& ex = *obj.extra;
    if (ex.mask_entry_count < 0) {
        return bad;
    }
    if (ex.mask_entry_count > 0) {
        // The entries come zero-filled, so if a later one cannot be read, those not yet reached
        // have null patterns and RSC_Destructor can still walk the whole array.
        ex.mask_entries = host.alloc<RSC_ICM_MASKENTRY>(static_cast<size_t>(ex.mask_entry_count));
        if (ex.mask_entries == nullptr) {
            return RcgCode::NoMemoryMaskEntries;
        }
        for (int16_t i = 0; i < ex.mask_entry_count; ++i) {
            RSC_ICM_MASKENTRY& m = ex.mask_entries[i];
            // Flags and count are present for every entry; the pattern list follows only for some,
            // so entries differ in length and cannot be indexed in the resource.
            m.flags = static_cast<uint16_t>(r.s16());
            m.count = r.s16();
            if (!r.ok()) {
                return bad;
            }
            // Half-pass entries name no patterns: their count is a pattern height.
            if ((m.flags & 0x0C) == 0 && m.count > 0) {
                // Entries that do not get here keep patterns null while their count may be
                // non-zero. RSC_SumAllocateMemorySize therefore tests the pointer before it counts
                // patterns.
                RCG_TRY(readArray(r, host, m.count, m.patterns, RcgCode::NoMemoryMaskEntries, bad));
            }
        }
    }
    RCG_TRY(readHshift(r, host, icm, bad));
    if (icm.color_mono != 0) {
        // This format puts one flag byte before the shared block and a separate list of row codes
        // after it; format D has neither.
        ex.switch_flags = r.u8();
        RCG_TRY(readColourMonoGaps(r, host, icm, bad));
        ex.mono_row_codes_len = r.s16();
        if (!r.ok()) {
            return bad;
        }
        // A length of 0 or less means no list here, whereas readArray would refuse a negative one.
        // The stored length can thus be negative, and RSC_SumAllocateMemorySize counts it as 0.
        if (ex.mono_row_codes_len > 0) {
            RCG_TRY(readArray(r, host, ex.mono_row_codes_len, ex.mono_row_codes,
                              RcgCode::NoMemoryMonoCodes, bad));
        }
    }
    if (icm.multi_code != 0) {
        icm.multi_width = r.s16();
        if (!r.ok() || icm.multi_width < 1) {
            return bad;
        }
        // One code for each head row and place: 6 rows with a width of 4 take 24 bytes. row_count
        // was checked to be at least 1 in readPrintModeTail.
        RCG_TRY(readArray(r, host, int32_t{mle.row_count} * icm.multi_width, icm.multi_codes,
                          RcgCode::NoMemoryMultiCodes, bad));
    }
    if (icm.arc != 0) {
        icm.arc_resolution = r.s16();
        icm.arc_count = r.s16();
        // Both values must be positive; an enabled section with an empty table is refused.
        if (!r.ok() || icm.arc_count < 1 || icm.arc_resolution <= 0) {
            return bad;
        }
        RCG_TRY(readArray(r, host, icm.arc_count, icm.arc_table, RcgCode::NoMemoryArcTable, bad));
    }
    if (ex.row_colour != 0) {
        ex.row_colour_code = r.u8();
        ex.row_colour_len = r.s16();
        if (!r.ok()) {
            return bad;
        }
        // A negative length is refused here, which lets row_colour_len serve as the row count of
        // the frequency record below.
        RCG_TRY(readArray(r, host, ex.row_colour_len, ex.row_colour_codes,
                          RcgCode::NoMemoryRowColour, bad));
    }
    if (ex.special_row != 0) {
        ex.special_code = r.u8();
        ex.special_fill = r.u8();
        ex.special_entry = r.s16();
        if (!r.ok()) {
            return bad;
        }
    }
    // Can only be checked after the special-row section, because that supplies the code which may
    // join the first two places into one.
    if (ex.row_colour != 0 && rowColourCodesPrinting(ex) > 1) {
        return bad;
    }
    if (ex.frequency != 0) {
        // The record does not store its own number of rows. It takes the multi-code width, or the
        // row-colour length if there are no multi-codes; when both are present the width wins.
        if (icm.multi_code != 0) {
            ex.frequency_rows = icm.multi_width;
        } else if (ex.row_colour != 0) {
            ex.frequency_rows = ex.row_colour_len;
        } else {
            return RcgCode::FrequencyWithoutRows;
        }
        for (uint8_t& w : ex.weights) {
            w = r.u8();
        }
        ex.low_count = r.s32();
        ex.high_count = r.s32();
        ex.high_run = r.s16();
        ex.gap_limit = r.s16();
        ex.pass_count = r.s16();
        ex.frequency_colour_count = r.u8();
        if (!r.ok() || ex.pass_count < 1) {
            return bad;
        }
        RCG_TRY(readArray(r, host, ex.frequency_colour_count, ex.frequency_codes,
                          RcgCode::NoMemoryFrequency, bad));
        // One position for each pair of colour and row: 4 colours with 8 rows give 32 four-byte
        // values. The colour count is a single byte, so the product stays within int32_t.
        RCG_TRY(readArray(r, host, int32_t{ex.frequency_colour_count} * ex.frequency_rows,
                          ex.frequency_positions, RcgCode::NoMemoryFrequency, bad));
    }
    return RcgCode::Ok;
}

// Reads the variable part in stream order and leaves the reader at the table size list, where
// readTables goes on. For format E the sections and rows have their own readers; the rest of this
// function handles format D.
RcgCode readPrintModeBlocks(Reader& r, const Host& host, uint16_t version, RSC_OBJ& obj) {
    constexpr RcgCode bad = RcgCode::MalformedC;
    RSC_ICM_DATA& icm = *obj.icm;
    RSC_MLE_DATA& mle = *obj.mle;
    if (obj.format == RscFormat::E) {
        RCG_TRY(readPrintModeSectionsE(r, host, obj));
        return readPrintModeRows(r, host, version, obj);
    }
    // Only mask kinds 1 and 2 have this list in the stream. RSC_SumAllocateMemorySize repeats the
    // condition, so a change here is needed there as well.
    if (icm.mask_kind == 1 || icm.mask_kind == 2) {
        RCG_TRY(readArray(r, host, icm.grad1_count, icm.grad1_values, RcgCode::NoMemoryGrad1, bad));
    }
    if (icm.mwsw != 0) {
        RCG_TRY(readArray(r, host, icm.grad2_count, icm.grad2_values, RcgCode::NoMemoryGrad2, bad));
    }
    if (icm.jt_table_bytes / 2 > INT32_MAX) {
        return bad;
    }
    // Format D stores the finished jump table as 16-bit entries, so the element count is half the
    // byte size: 4096 bytes give 2048 entries.
    RCG_TRY(readArray(r, host, static_cast<int32_t>(icm.jt_table_bytes / 2), icm.jt_table,
                      RcgCode::NoMemoryJtTable, bad));
    if (icm.jt_ext_count != 0) {
        RCG_TRY(readArray(r, host, icm.jt_ext_count, icm.jt_ext_table, RcgCode::NoMemoryJtExtTable,
                          bad));
    }
    RCG_TRY(readHshift(r, host, icm, bad));
    if (icm.color_mono != 0) {
        RCG_TRY(readColourMonoGaps(r, host, icm, bad));
    }
    if (icm.multi_code != 0) {
        icm.multi_width = r.s16();
        if (!r.ok() || icm.multi_width < 1) {
            return bad;
        }
        RCG_TRY(readArray(r, host, int32_t{mle.row_count} * icm.multi_width, icm.multi_codes,
                          RcgCode::NoMemoryMultiCodes, bad));
    }
    if (version == 2 && icm.arc != 0) {
        icm.arc_resolution = r.s16();
        icm.arc_count = r.s16();
        if (!r.ok() || icm.arc_count < 1) {
            return bad;
        }
        RCG_TRY(readArray(r, host, icm.arc_count, icm.arc_table, RcgCode::NoMemoryArcTable, bad));
    }
    return readPrintModeRows(r, host, version, obj);
}

// How a layer is stored: the first format's versions 1 and 2, or the second format.
enum class LayerForm { D1, D2, E };

// Gives the smallest number of bytes a stored layer can take. readTable uses it to bound the layer
// count, so it must not exceed what readLayer really reads as fixed fields.
size_t layerFixedSize(LayerForm form) {
    return form == LayerForm::E ? L::e::kLayerFixedSize
                                : L::LayerFixedSize(form == LayerForm::D2 ? 2 : 1);
}

// Reads one layer and leaves the reader at the next. Layers vary in length with their counts, so
// they can only be read in order.
RcgCode readLayer(Reader& r, const Host& host, LayerForm form, int16_t jtPhases,
                  RSC_MLE_LAYER& layer) {
    constexpr RcgCode bad = RcgCode::MalformedC;
    constexpr RcgCode noMem = RcgCode::NoMemoryLayerArrays;
    layer.kind = r.s16();
    layer.start = r.s32();
    layer.end = r.s32();
    layer.feed_count = r.s16();
    layer.mask_count = r.s16();
    layer.overlap_count = r.s16();
    // Only format E stores this field. With 0 the layer has no value list and values stays null.
    layer.has_values = form == LayerForm::E ? r.s16() : 0;
    layer.feed_phase = r.s16();
    layer.mask_phase = r.s16();
    // The first version of format D has no such field, so the phase starts at 0. Reading it anyway
    // would take feed_sum in its place.
    layer.overlap_phase = form != LayerForm::D1 ? r.s16() : 0;
    layer.feed_sum = r.s16();
    if (!r.ok() || !lineOffset(layer.start) || !lineOffset(layer.end)) {
        return bad;
    }
    RCG_TRY(readArray(r, host, layer.feed_count, layer.feeds, noMem, bad));
    // Two numbers belong to each feed, so 3 feeds bring 6 range values. The count is widened
    // first, because twice a 16-bit count may not fit 16 bits.
    RCG_TRY(readArray(r, host, 2 * int32_t{layer.feed_count}, layer.nozzle_ranges, noMem, bad));
    RCG_TRY(readArray(r, host, layer.mask_count, layer.mask_numbers, noMem, bad));
    RCG_TRY(readArray(r, host, layer.overlap_count, layer.overlap_numbers, noMem, bad));
    if (layer.has_values != 0) {
        RCG_TRY(readArray(r, host, layer.feed_count, layer.values, noMem, bad));
    }
    // A mask number selects a mask row of the jump table.
    for (int16_t i = 0; i < layer.mask_count; ++i) {
        // The numbers start at 1: with 4 phases, 1 to 4 are accepted and 0 is refused.
        if (layer.mask_numbers[i] < 1 || layer.mask_numbers[i] > jtPhases) {
            return bad;
        }
    }
    return RcgCode::Ok;
}

// One selected scheduling table, read within its stored size.
RcgCode readTable(Reader r, const Host& host, LayerForm form, int16_t jtPhases,
                  RSC_MLE_TABLE& t) {
    constexpr RcgCode bad = RcgCode::MalformedC;
    constexpr RcgCode noMem = RcgCode::NoMemoryTableArrays;
    // The reader covers this table alone, so offsets count from the start of the table and an
    // oversized count cannot reach into the next one.
    t.nozzle_pitch = r.s16At(L::kTabNozzlePitch);
    t.position_base = r.s16At(L::kTabPositionBase);
    uint32_t layers = r.u32At(L::kTabLayerCount);
    t.reach_count = r.s16At(L::kTabReachCount);
    t.brs_positioning = r.u8At(L::kTabBrsPositioning);
    t.brs = r.u8At(L::kTabBrs);
    t.brs_flags = r.s16At(L::kTabBrsFlags);
    t.footer_cycle_count = r.s16At(L::kTabFooterCycleCount);
    t.switch_cycle_count = r.s16At(L::kTabSwitchCycleCount);
    // No layer is shorter than its fixed part: a count the table cannot hold is refused before
    // the layer array is allocated.
    if (!r.ok() || !r.seek(L::kTabLayers) || layers > INT32_MAX ||
        !r.need(static_cast<size_t>(layers) * layerFixedSize(form))) {
        return bad;
    }
    t.layer_count = static_cast<int32_t>(layers);
    if (t.layer_count > 0) {
        // Zero-filled layers let releaseTable walk all layer_count entries even if readLayer fails
        // part of the way through.
        t.layers = host.alloc<RSC_MLE_LAYER>(static_cast<size_t>(t.layer_count));
        if (t.layers == nullptr) {
            return RcgCode::NoMemoryLayers;
        }
    }
    for (int32_t i = 0; i < t.layer_count; ++i) {
        RCG_TRY(readLayer(r, host, form, jtPhases, t.layers[i]));
    }
    RCG_TRY(readArray(r, host, t.reach_count, t.reach_extra, noMem, bad));
    // The four footer lists share one length, as do the three switch lists below, so the same
    // index addresses matching entries in each group.
    RCG_TRY(readArray(r, host, t.footer_cycle_count, t.footer_cycle, noMem, bad));
    RCG_TRY(readArray(r, host, t.footer_cycle_count, t.footer_follow, noMem, bad));
    RCG_TRY(readArray(r, host, t.footer_cycle_count, t.footer_offset, noMem, bad));
    RCG_TRY(readArray(r, host, t.footer_cycle_count, t.footer_phase, noMem, bad));
    RCG_TRY(readArray(r, host, t.switch_cycle_count, t.switch_cycle, noMem, bad));
    RCG_TRY(readArray(r, host, t.switch_cycle_count, t.switch_shift, noMem, bad));
    RCG_TRY(readArray(r, host, t.switch_cycle_count, t.switch_phase, noMem, bad));
    return RcgCode::Ok;
}

RcgCode readTables(Reader& r, const Host& host, LayerForm form, int16_t jtPhases,
                   RSC_MLE_DATA& mle) {
    constexpr RcgCode bad = RcgCode::MalformedC;
    const int16_t total = mle.table_count;
    // The stored total moves to a local and the field is cleared, because from here on table_count
    // means the number of tables loaded, which may be smaller.
    mle.table_count = 0;
    if (!r.need(4 * static_cast<size_t>(total))) {
        return bad;
    }
    // This list is the only allocation here that the object does not own, so RSC_Destructor cannot
    // free it. After it has been read, every return has to go through done.
    uint32_t* sizes = nullptr;
    RCG_TRY(readArray(r, host, total, sizes, RcgCode::NoMemorySizeList, bad));
    auto done = [&](RcgCode code) {
        host.release(sizes);
        return code;
    };
    // The selected table numbers in ascending order; each selection becomes its position.
    int16_t chosen[L::kLogicCount];
    int16_t chosenCount = 0;
    for (int16_t n = 0; n < total; ++n) {
        // Testing each table number against all selections lists a table once even when several
        // selections name it. Selections 5, 2 and 5 load tables 2 and 5.
        bool named = false;
        for (int16_t sel : mle.table_select) {
            named = named || sel == n;
        }
        if (named) {
            chosen[chosenCount++] = n;
        }
    }
    // Rewrites stored table numbers as positions in mle.tables: with tables 2 and 5 chosen, the
    // selections 5, 2 and 5 become 1, 0 and 1. A selection of -1 stays as it is.
    for (int16_t& sel : mle.table_select) {
        for (int16_t k = 0; sel >= 0 && k < chosenCount; ++k) {
            if (chosen[k] == sel) {
                sel = k;
                break;
            }
        }
    }
    // Having no table selected is not an error: tables stays null and table_count stays 0.
    if (chosenCount == 0) {
        return done(RcgCode::Ok);
    }
    mle.tables = host.alloc<RSC_MLE_TABLE>(static_cast<size_t>(chosenCount));
    if (mle.tables == nullptr) {
        return done(RcgCode::NoMemoryTables);
    }
    // Set once the zero-filled array exists and before any table is read, so a failure part of the
    // way through still has its tables released.
    mle.table_count = chosenCount;
    int16_t next = 0;
    // Passes over unselected tables too, since the start of a table is known only from the sizes
    // of those before it.
    for (int16_t n = 0; n < total; ++n) {
        const size_t size = sizes[n];
        if (!r.need(size)) {
            return done(bad);
        }
        // One cursor is enough because chosen is in ascending order, the same order in which the
        // tables are stored.
        if (next < chosenCount && chosen[next] == n) {
            RcgCode code =
                readTable(Reader(r.here(), size), host, form, jtPhases, mle.tables[next]);
            if (code != RcgCode::Ok) {
                return done(code);
            }
            ++next;
        }
        // Moves on by the stored size, not by what readTable consumed; that function works on a
        // reader of its own, so this position has not moved yet.
        r.skip(size);
    }
    return done(RcgCode::Ok);
}

// The three steps share one reader and must keep this order: the fixed part sets the flags and
// counts that steer the blocks, and the blocks end where the tables begin.
RcgCode readPrintMode(Reader r, const Host& host, int32_t modeIndex, RSC_OBJ& obj) {
    const uint16_t version = r.u16At(L::kVersion);
    RCG_TRY(readPrintModeFixed(r, version, modeIndex, obj));
    RCG_TRY(readPrintModeBlocks(r, host, version, obj));
    const LayerForm form = obj.format == RscFormat::E ? LayerForm::E
                           : version == 2                ? LayerForm::D2
                                                         : LayerForm::D1;
    return readTables(r, host, form, obj.icm->jt_phases, *obj.mle);
}

// Fills a zeroed object and frees nothing on failure; RSC_Constructor then passes the partly built
// object to RSC_Destructor.
RcgCode construct(RSC_OBJ& obj, const Host& host, const IRACS_MODE& mode) {
    const IRACS_CALLBACK* cb = obj.callbacks;
    obj.icm = host.alloc<RSC_ICM_DATA>();
    obj.mle = host.alloc<RSC_MLE_DATA>();
    obj.esc = host.alloc<RSC_ESC_DATA>();
    if (obj.icm == nullptr || obj.mle == nullptr || obj.esc == nullptr) {
        return RcgCode::NoMemoryRscPart;
    }
    HeldResource res(cb);
    if (!res.fetch(L::kDirectoryNumber)) {
        return RcgCode::NoResourceA;
    }
    // The directory alone decides the format; the other two resources are then held to it, so a
    // mixed set is refused.
    if (!directoryFormat(res.reader(), obj.format)) {
        return RcgCode::BadHeadA;
    }
    // Only format E gets the extra part and the two scheduler settings. For format D extra stays
    // null, so code for both formats has to test the format or the pointer before using it.
    if (obj.format == RscFormat::E) {
        obj.mle->pol_from_group = 1;
        obj.mle->cyclic_footer_walk = 1;
        obj.extra = host.alloc<RSC_ICM_EXTRA>();
        if (obj.extra == nullptr) {
            return RcgCode::NoMemoryRscPart;
        }
    }
    uint32_t colourMap = 0;
    uint32_t printMode = 0;
    RCG_TRY(readDirectory(res.reader(), host, mode, obj, colourMap, printMode));
    // Everything needed has been copied out by now, so the directory goes back before the next
    // resource is fetched.
    res.release();
    // Borrowed pointer into the MLE part, valid as long as that part lives. RSC_Destructor does
    // not release it through icm.
    obj.icm->head = &obj.mle->head;

    if (!res.fetch(colourMap)) {
        return RcgCode::NoResourceB;
    }
    // headOk needs a reader it can modify, so a named one is made just for the check;
    // readColourMap then starts with a new one.
    if (Reader r = res.reader(); !headOk(r, obj.format)) {
        return RcgCode::BadHeadB;
    }
    RCG_TRY(readColourMap(res.reader(), host, *obj.icm));
    res.release();

    if (!res.fetch(printMode)) {
        return RcgCode::NoResourceC;
    }
    if (Reader r = res.reader(); !headOk(r, obj.format)) {
        return RcgCode::BadHeadC;
    }
    return readPrintMode(res.reader(), host, mode.mode_index, obj);
}

void releaseLayer(const Host& host, RSC_MLE_LAYER& l) {
    host.release(l.feeds);
    host.release(l.nozzle_ranges);
    host.release(l.mask_numbers);
    host.release(l.overlap_numbers);
    host.release(l.values);
}

// The arrays inside the layers are released before the layer array that holds their pointers.
// Layers not yet read contain only nulls, which release ignores.
void releaseTable(const Host& host, RSC_MLE_TABLE& t) {
    if (t.layers != nullptr) {
        for (int32_t i = 0; i < t.layer_count; ++i) {
            releaseLayer(host, t.layers[i]);
        }
    }
    host.release(t.layers);
    for (int16_t** a : {&t.reach_extra, &t.footer_cycle, &t.footer_follow, &t.footer_offset,
                        &t.footer_phase, &t.switch_cycle, &t.switch_shift, &t.switch_phase}) {
        host.release(*a);
    }
}

} // namespace

// Builds the object completely or not at all. On success the caller owns it and ends it with
// RSC_Destructor; the callback table must outlive it, because the object keeps the pointer for its
// own release.
RcgCode RSC_Constructor(RSC_OBJ** out, const IRACS_MODE* mode, const IRACS_CALLBACK* callbacks) {
    if (out == nullptr || mode == nullptr || callbacks == nullptr) {
        return RcgCode::BadArgument;
    }
    *out = nullptr;
    // The mode index is multiplied into the offsets of the per-mode fields, so it has to be
    // bounded before any resource is read.
    if (mode->mode_index < 0 || mode->mode_index >= L::kModeCount) {
        return RcgCode::BadArgument;
    }
    Host host(callbacks);
    RSC_OBJ* obj = host.alloc<RSC_OBJ>();
    if (obj == nullptr) {
        return RcgCode::NoMemoryRscObject;
    }
    // Has to be set before construct runs, since both construct and RSC_Destructor reach the host
    // through it.
    obj->callbacks = callbacks;
    RcgCode code = construct(*obj, host, *mode);
    if (code != RcgCode::Ok) {
        RSC_Destructor(obj);
        return code;
    }
    *out = obj;
    return RcgCode::Ok;
}

// This getter and the two after it lend a part of the object. The part stays owned by the object
// and becomes invalid with RSC_Destructor; obj and out must not be null.
RcgCode RSC_GetICMResourceData(RSC_OBJ* obj, RSC_ICM_DATA** out) {
    *out = obj->icm;
    return RcgCode::Ok;
}

RcgCode RSC_GetMLEResourceData(RSC_OBJ* obj, RSC_MLE_DATA** out) {
    *out = obj->mle;
    return RcgCode::Ok;
}

RcgCode RSC_GetESCResourceData(RSC_OBJ* obj, RSC_ESC_DATA** out) {
    *out = obj->esc;
    return RcgCode::Ok;
}

// Works the total out from the stored counts instead of tracking allocations, so a new array in
// the parser needs a term here. It expects a fully constructed object, and sums in 64 bits.
uint32_t RSC_SumAllocateMemorySize(const RSC_OBJ* obj) {
    const RSC_ICM_DATA& icm = *obj->icm;
    const RSC_MLE_DATA& mle = *obj->mle;
    const RSC_ESC_DATA& esc = *obj->esc;
    uint64_t sum = sizeof(RSC_OBJ) + sizeof(RSC_ICM_DATA) + sizeof(RSC_MLE_DATA) +
                   sizeof(RSC_ESC_DATA);
    sum += 4ull * (uint64_t(icm.grad_pattern_count) + icm.dispol1_count + icm.dispol2_count);
    sum += uint64_t(icm.shift1_len) + icm.shift2_len + icm.color_shift_len;
    if (icm.color_mono != 0) {
        sum += icm.mono_codes_len;
    }
    sum += 2ull * uint64_t(mle.row_count); // both row_codes copies
    uint64_t halfwords = uint64_t(icm.mask_kind == 1 || icm.mask_kind == 2 ? icm.grad1_count : 0) +
                         (icm.mwsw != 0 ? icm.grad2_count : 0) + icm.jt_ext_count +
                         mle.row_count + mle.head.row_pos_count + 2ull * icm.color_map_len;
    // Matches readHshift: one pass value for each row, plus one offset for each phase and row.
    // With 3 rows and 4 phases that is 3 + 12 = 15 halfwords.
    if (icm.hshift != 0) {
        halfwords += icm.hshift_rows + uint64_t(icm.jt_phases) * icm.hshift_rows;
    }
    if (icm.arc != 0) {
        halfwords += icm.arc_count;
    }
    sum += 2 * halfwords;
    if (obj->format == RscFormat::D) {
        sum += icm.jt_table_bytes; // the second format makes its tables per page, in the job
    }
    if (icm.multi_code != 0) {
        sum += uint64_t(icm.multi_rows) * icm.multi_width;
    }
    sum += 2ull * uint64_t(esc.remap_len);
    // The extra part exists only for format E, so its pointer doubles as the format test here.
    if (const RSC_ICM_EXTRA* ex = obj->extra) {
        sum += sizeof(RSC_ICM_EXTRA) + uint64_t(ex->mask_entry_count) * sizeof(RSC_ICM_MASKENTRY);
        for (int16_t i = 0; ex->mask_entries != nullptr && i < ex->mask_entry_count; ++i) {
            if (ex->mask_entries[i].patterns != nullptr) {
                sum += 2ull * uint64_t(ex->mask_entries[i].count);
            }
        }
        sum += uint64_t(ex->mono_row_codes_len > 0 ? ex->mono_row_codes_len : 0) +
               uint64_t(ex->row_colour_len) + ex->frequency_colour_count +
               4ull * ex->frequency_colour_count * uint64_t(ex->frequency_rows);
    }
    for (int16_t i = 0; i < mle.table_count; ++i) {
        const RSC_MLE_TABLE& t = mle.tables[i];
        sum += sizeof(RSC_MLE_TABLE) + uint64_t(t.layer_count) * sizeof(RSC_MLE_LAYER);
        // The factors are bytes per entry across parallel 16-bit lists: one list for reach, four
        // for the footer and three for the switch.
        sum += 2ull * t.reach_count + 8ull * t.footer_cycle_count + 6ull * t.switch_cycle_count;
        for (int32_t k = 0; k < t.layer_count; ++k) {
            const RSC_MLE_LAYER& l = t.layers[k];
            // A feed takes 2 bytes in feeds and 4 in nozzle_ranges, so 3 feeds add 18 bytes; the
            // optional values add 2 more for each feed.
            sum += 6ull * l.feed_count + 2ull * l.mask_count + 2ull * l.overlap_count;
            if (l.values != nullptr) {
                sum += 2ull * l.feed_count;
            }
        }
    }
    // A total that does not fit is reported as the largest 32-bit value instead of wrapping to a
    // small one.
    return sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum);
}

// Accepts null and any partly built object: each part is tested before it is entered, and release
// ignores arrays that were never allocated.
void RSC_Destructor(RSC_OBJ* obj) {
    if (obj == nullptr) {
        return;
    }
    // The helper takes its own copy of the table pointer, so it still works for the last call,
    // which releases the object itself.
    Host host(obj->callbacks);
    if (RSC_ICM_DATA* icm = obj->icm) {
        host.release(icm->grad_patterns);
        host.release(icm->dispol1_pattern);
        host.release(icm->dispol2_pattern);
        for (uint8_t** a : {&icm->shift1_seq, &icm->shift2_seq, &icm->color_shift,
                            &icm->dispol_read_seq, &icm->dispol_read_start, &icm->mono_codes,
                            &icm->multi_codes, &icm->row_codes, &icm->color_map_from,
                            &icm->color_map_to}) {
            host.release(*a);
        }
        for (int16_t** a : {&icm->grad1_values, &icm->grad2_values, &icm->jt_table,
                            &icm->jt_ext_table, &icm->hshift_passes, &icm->hshift_offsets,
                            &icm->arc_table}) {
            host.release(*a);
        }
    }
    if (RSC_MLE_DATA* mle = obj->mle) {
        host.release(mle->head.row_positions);
        host.release(mle->row_codes);
        host.release(mle->row_offsets);
        // The count alone is not enough: table_count may hold the number read from the resource
        // while the array does not exist yet, if reading failed before readTables.
        if (mle->tables != nullptr) {
            for (int16_t i = 0; i < mle->table_count; ++i) {
                releaseTable(host, mle->tables[i]);
            }
        }
        host.release(mle->tables);
    }
    if (RSC_ESC_DATA* esc = obj->esc) {
        host.release(esc->remap_from);
        host.release(esc->remap_to);
    }
    if (RSC_ICM_EXTRA* ex = obj->extra) {
        // mask_entry_count is set from the flags long before the array is allocated, so the
        // pointer has to be tested before the walk.
        if (ex->mask_entries != nullptr) {
            for (int16_t i = 0; i < ex->mask_entry_count; ++i) {
                host.release(ex->mask_entries[i].patterns);
            }
        }
        host.release(ex->mask_entries);
        for (uint8_t** a : {&ex->mono_row_codes, &ex->row_colour_codes, &ex->frequency_codes}) {
            host.release(*a);
        }
        host.release(ex->frequency_positions);
    }
    // The parts go only after the arrays they point to, and the object goes last because it holds
    // the pointers to the parts.
    host.release(obj->extra);
    host.release(obj->icm);
    host.release(obj->mle);
    host.release(obj->esc);
    host.release(obj);
}

} // namespace hl::rcg
