/*
 * Corrects a job's dot-size tables, either from a calibration record or from identification
 * values, and copies the result for later use. QZVCmCorrectSMB tries the calibration record first
 * and goes on to the identification values when no record was given. Both ways fill an
 * SmbIdxModData with one table of positions per colour, and merge_smb_correction then reads the
 * old table at those positions. The identification way needs two resources in turn: the
 * configuration says which values belong to a colour and dot size, and the rate resource turns
 * them into factors. QZVSetSmlCorrectInfo copies the tables as they stand when it is called.
 */
#include "gen-e/library/QzvCalibration.h"

#include "gen-e/library/QzvCodes.h"

#include "common/ByteView.h"
#include "engine-b/halftone/DotSizeLayout.h"
#include "interfaces/CalibRecordLayout.h"

#include <algorithm>
#include <cstring>

namespace hl::genE {

namespace {

using pd::ByteView;
namespace calibrec = hl::calibrecord;
namespace calibcfg = hl::genB::calibcfg;
namespace rateres = hl::genB::rateres;

constexpr int32_t kCalibMaxInks = 12;
constexpr int32_t kCalibTableBytes = 2 * kSmbLevels;
constexpr uint32_t kCalibMinExtra = 128; // bytes a record holds beyond its tables
// The two shifts are the fraction bits of a correction position: 4 in a calibration record, 8 in
// the positions correctColour works out.
constexpr int32_t kCalibShift = 4;
constexpr int32_t kIdShift = 8;
// Factors are fixed-point numbers with 65536 as 1. The two limits are what (rate + 128) * 256
// gives for the rates 0 and 255: 128 * 256 = 32768 and 383 * 256 = 98048.
constexpr int32_t kUnitFactor = 65536;
constexpr int32_t kMinFactor = 32768;
constexpr int32_t kMaxFactor = 98048;
constexpr int32_t kNoPosition = 255;
constexpr uint32_t kWideStep = 16744449; // steps at least this wide are divided first

// Version-1 record types of the configuration resource.
enum class ConfigRecordType : uint8_t {
    Sizes = 0,
    Order = 1,
    SizeList = 2,
    Inks = 3,
    Modes = 4,
    End = 255,
};

template <class T>
T* take(MemManageBlock* memory, int32_t* error) {
    return static_cast<T*>(QZVMemAlloc(memory, sizeof(T), 1, error));
}

// With every slot at kNoCorrection the merge passes over each colour until a caller has set its
// slot, so a table that was not filled is not read.
void resetSlots(SmbIdxModData* mod, int32_t shift) {
    mod->shift = shift;
    std::fill(std::begin(mod->slots), std::end(mod->slots), kNoCorrection);
}

// What a calibration record is to the correction.
enum class RecordUse {
    Used,     // its curves correct the tables
    Ignored,  // a record of another kind (version, steps, type, ink count, size): no correction
    Damaged,  // the record runs past the bytes given, or a table past the record
};

// The calibration record's checks: the header's kind and counts (a record of another kind is
// ignored, the job printed uncalibrated), then the record within the bytes given and every ink
// table within the record (a record cut short or pointing outside itself is refused, as no
// curve of it can be trusted).
RecordUse calibrationUse(ByteView r, uint32_t* inks) {
    if (!r.has(0, calibrec::kInks)) {
        return RecordUse::Damaged;
    }
    const uint32_t size = r.le32(calibrec::kSize);
    const uint32_t n = r.le32(calibrec::kInkCount);
    // The kind is tested before the length, so a record of another kind is ignored even when it is
    // cut short after the header. The ink limit stands before the size test, which keeps the
    // product in that test small enough not to overflow.
    if (r.le32(calibrec::kVersion) != calibrec::kVersion400 ||
        r.le32(calibrec::kEntries) != calibrec::kTableEntries ||
        r.le32(calibrec::kTableType) != calibrec::kTableType12 || n > kCalibMaxInks ||
        size < n * kCalibTableBytes + kCalibMinExtra) {
        return RecordUse::Ignored;
    }
    if (!r.has(0, size)) {
        return RecordUse::Damaged;
    }
    // The view is cut to the record's own size, so an ink table that lies in the bytes given but
    // beyond the record's end is refused too.
    const ByteView record(r.data(), size);
    if (!record.has(calibrec::kInks, size_t{n} * calibrec::kInkBytes)) {
        return RecordUse::Damaged;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const size_t entry = calibrec::kInks + i * calibrec::kInkBytes;
        if (!record.has(record.le32(entry), kCalibTableBytes)) {
            return RecordUse::Damaged;
        }
    }
    *inks = n;
    return RecordUse::Used;
}

} // namespace

// Replaces each entry k by the old table's value at position tables[c][k], a level with `shift`
// fraction bits. With shift 4 the position 291 is level 18 and fraction 3, which scales to 48 of
// 256; between the entries 4608 and 4864 that gives 4608 + 48 = 4656. Corrections merged one after
// another therefore build on each other. A shift outside 0 to 8 returns -1 with nothing changed,
// as the fraction could not be scaled to 8 bits.
int32_t merge_smb_correction(CC2SmbData* records, SmbIdxModData* mod, int32_t colour_count) {
    const int32_t a = mod->shift;
    if (a > 8 || a < 0) {
        return -1;
    }
    const int32_t colours = std::min(colour_count, kMaxOutputColours);
    for (int32_t c = 0; c < colours; ++c) {
        if (records[c].colour == kNoCorrection || mod->slots[c] == kNoCorrection) {
            continue;
        }
        // The entries are overwritten in place while later levels may still need the old ones, so
        // they are read from this copy.
        std::copy_n(records[c].index, kSmbLevels, mod->scratch);
        const int32_t* s = mod->scratch;
        for (int32_t k = 0; k < kSmbLevels; ++k) {
            const int32_t b = mod->tables[c][k];
            // A position past the table takes the last entry. That entry has no successor, so the
            // interpolation below is left out for it and the fraction is dropped.
            const int32_t i = std::min(b >> a, kSmbLevels - 1);
            const int32_t r = b & ((1 << a) - 1);
            int32_t v = s[i];
            if (i <= kSmbLevels - 2) {
                // Arithmetic shift: the floor of the quotient, also for a falling table.
                v += static_cast<int32_t>((int64_t{s[i + 1] - s[i]} * (r << (8 - a))) >> 8);
            }
            records[c].index[k] = v;
        }
    }
    return 0;
}

// Merges the curves of a calibration record into the tables. Without a record it returns success
// and leaves `applied` alone. With one, `applied` is set before the other checks, so it tells that
// a record was given, not that it changed a table.
int32_t qzv_smb_calibration(SmbTotalInfo* total, int32_t* applied, const uint8_t* record,
                            size_t length, const QzvColorInfo* colours, MemManageBlock* memory) {
    if (record == nullptr) {
        return kQzvOk;
    }
    if (applied != nullptr) {
        *applied = 1;
    }
    if (total == nullptr || colours == nullptr || memory == nullptr) {
        return kQzvBadArgument;
    }
    const ByteView r(record, length);
    uint32_t n = 0;
    switch (calibrationUse(r, &n)) {
    case RecordUse::Used:
        break;
    case RecordUse::Ignored:
        return kQzvOk; // the flag stays set: the id correction does not run in its place
    case RecordUse::Damaged:
        return kQzvBadParameter;
    }
    int32_t error = kQzvOk;
    auto* mod = take<SmbIdxModData>(memory, &error);
    if (mod == nullptr) {
        return error;
    }
    resetSlots(mod, kCalibShift);
    // calibrationUse has limited n to kCalibMaxInks, so the loop stays within this array.
    LutColorCode inks[kCalibMaxInks];
    for (uint32_t i = 0; i < n; ++i) {
        inks[i] = qzv_rc_ink_code_to_color_code(static_cast<int32_t>(
            r.le32(calibrec::kInks + i * calibrec::kInkBytes + calibrec::kInkCode)));
    }
    int32_t inkOf[kMaxOutputColours];
    // Gives, for each output colour, the place of its ink in the record, or a negative number when
    // the record lacks that ink. Such a colour keeps its slot at kNoCorrection and so its table.
    QZVOutputColorIdexArray(inkOf, colours, inks, static_cast<int32_t>(n));
    const int32_t count = std::min(QZVOutputColorNum(colours), kMaxOutputColours);
    for (int32_t c = 0; c < count; ++c) {
        if (inkOf[c] < 0) {
            continue;
        }
        mod->slots[c] = QZVOutputColorCode(colours, c);
        const size_t table = r.le32(calibrec::kInks + size_t(inkOf[c]) * calibrec::kInkBytes);
        for (int32_t k = 0; k < kSmbLevels; ++k) {
            // The record's values are 16-bit little-endian positions with four fraction bits: 2048
            // stands for level 128.
            mod->tables[c][k] = r.le16(table + 2 * size_t(k));
        }
    }
    // The result can be dropped: the one failure is a shift outside 0 to 8, and resetSlots has
    // just set 4.
    merge_smb_correction(total->colours, mod, total->colour_count);
    return QZVMemFree(memory, mod);
}

// The weighted amount at a level with eight fraction bits: the rates are interpolated between two
// rows, scaled by the factor of their size and summed with the size's weight. For level 384 that
// is row 1 and fraction 128; rates of 100 and 200 give 150, the factor 65536 makes it 38400, and a
// weight of 2 adds 76800. Negative levels count as 0.
uint32_t calc_smb_weight(int32_t level, const SmbBasicInfo* table, const int32_t* factors,
                         int32_t rows) {
    int32_t i = std::max(level, 0) >> 8;
    int32_t r = std::max(level, 0) & 255;
    // Beyond the last row the last row is used with no fraction, so the row after it is not read.
    // The outer maximum keeps the index at 0 even when `rows` is 0.
    if (i > rows - 1) {
        i = std::max(rows - 1, 0);
        r = 0;
    }
    uint32_t sum = 0;
    for (int32_t j = 0; j < table->sizes && j < kSmbSizes; ++j) {
        uint32_t rate = table->rates[i][j];
        if (r != 0 && i < kSmbLevels - 1 && i < rows - 1) {
            const int64_t step = int64_t{table->rates[i + 1][j]} - int64_t{table->rates[i][j]};
            // A falling step is negative here and wraps in the cast, and the unsigned addition
            // wraps back: 200 with a step of -100 at fraction 128 becomes 150.
            rate += static_cast<uint32_t>((step * r) >> 8);
        }
        sum += ((rate * static_cast<uint32_t>(factors[j])) >> 8) *
               static_cast<uint32_t>(table->weights[j]);
    }
    return sum;
}

// Finds the number stored with a name. The list is a count byte, then per entry a length byte,
// that many name bytes with the NUL among them, and the number; "AB" thus takes 1 + 3 + 1 = 5
// bytes. A name that is not found, or a list that ends too early, gives 254.
int32_t read_config_rc_ver2_get_no(const uint8_t* list, size_t length, const char* name) {
    const ByteView r(list, length);
    if (!r.has(0, 1) || name == nullptr) {
        return 254;
    }
    const int32_t count = r.u8(0);
    size_t at = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (!r.has(at, 1)) {
            return 254;
        }
        const size_t l = r.u8(at);
        if (!r.has(at + 1, l + 1)) {
            return 254;
        }
        const char* entry = reinterpret_cast<const char*>(list + at + 1);
        // strcmp runs only once a NUL is known to lie within the entry's own bytes, so it cannot
        // read past them.
        if (l > 0 && ::strnlen(entry, l) < l && std::strcmp(entry, name) == 0) {
            return r.u8(at + 1 + l);
        }
        at += l + 2;
    }
    return 254;
}

// 0 for the one accepted order, data bytes 2, 0, 1 in a record of 6 bytes, and 1 for anything
// else. The length is tested first, so the bytes are read only in a record of that size.
int32_t config_rc_chg_order(int32_t length, const uint8_t* data) {
    return length == 6 && data != nullptr && data[0] == 2 && data[1] == 0 && data[2] == 1 ? 0 : 1;
}

namespace {

// Marks every colour as not covered: no sizes, no positions (the id correction leaves it alone).
void clearOffsets(SmbIdCorrectInfo* info) {
    for (PrtIdOffset& o : info->colours) {
        o.sizes = 0;
        o.per_size = 0;
        for (auto& p : o.positions) {
            p[0] = p[1] = kNoPosition;
        }
    }
}

// A NUL-terminated text of at most `max` characters at `at`; its length, or -1.
int32_t textAt(ByteView r, size_t at, size_t end, size_t max) {
    // `max` counts characters without the NUL, hence the <=: with max 14 the NUL may stand at
    // index 14. The caller must keep `end` within the view.
    for (size_t i = 0; at + i < end && i <= max; ++i) {
        if (r.u8(at + i) == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Reads a version-1 configuration: walks its records, collects their numbers, and works out the
// positions once the walk is done. Returns 0 with the offsets set, 1 when the job gets no
// correction, and -1 for a malformed resource. The variables starting at -1 mark records not yet
// met, which the range checks after the loop then refuse.
int32_t configV1(SmbIdCorrectInfo* info, ByteView r, const QzvColorInfo* colours) {
    if (!r.has(calibcfg::kV1RecordNum, 2)) {
        return -1;
    }
    const int32_t records = r.le16(calibcfg::kV1RecordNum);
    int32_t e = -1, f = -1, g = -1, h = -1, o = -1;
    bool noCorrection = false;
    bool matched = false;
    int32_t inkCount = 0, perSize = 0;
    int32_t bases[kCorrectionColours][2] = {};
    size_t at = calibcfg::kV1Records;
    for (int32_t k = 0; k < records; ++k) {
        if (!r.has(at, calibcfg::kV1RecordHead)) {
            return -1;
        }
        const size_t length = r.le16(at);
        const auto type = static_cast<ConfigRecordType>(r.u8(at + 2));
        // A length below the record head is refused, as the end of the record would lie before its
        // data.
        if (length < calibcfg::kV1RecordHead || !r.has(at, length)) {
            return -1;
        }
        const size_t data = at + calibcfg::kV1RecordHead;
        const size_t end = at + length;
        switch (type) {
        case ConfigRecordType::Sizes:
            if (length != 7 || r.u8(data) != 1) {
                return -1;
            }
            e = r.u8(data + 1);
            f = r.u8(data + 2);
            g = r.u8(data + 3);
            break;
        case ConfigRecordType::Order:
            if (config_rc_chg_order(static_cast<int32_t>(length), r.data() + data) != 0) {
                return -1;
            }
            break;
        case ConfigRecordType::SizeList:
            // The size count comes from the Sizes record, so that one has to stand earlier; until
            // then g is -1 and this record is refused.
            if (g < 1 || length != size_t(g) + calibcfg::kV1RecordHead) {
                return -1;
            }
            for (int32_t s = 0; s < g; ++s) {
                if (r.u8(data + size_t(s)) != s) {
                    return -1;
                }
            }
            break;
        case ConfigRecordType::Inks: {
            if (!r.has(data, 1)) {
                return -1;
            }
            const int32_t type3 = r.u8(data);
            const int32_t nameLength = textAt(r, data + 1, end, 14);
            if (nameLength < 0 || !r.has(data + 2 + size_t(nameLength), 2) ||
                data + 4 + size_t(nameLength) > end) {
                return -1;
            }
            const char* name = reinterpret_cast<const char*>(r.data() + data + 1);
            const size_t inks = data + 2 + size_t(nameLength);
            const int32_t n = r.u8(inks);
            const int32_t u = r.u8(inks + 1);
            // An ink takes 1 + u bytes, one that is passed over and then u positions, and the
            // whole list has to end within the record. The comparison with e works only when the
            // Sizes record came first.
            if (n > kCorrectionColours || (e >= 0 && n > e) || (u != 1 && u != 2) ||
                inks + 2 + size_t(n) * size_t(1 + u) > end) {
                return -1;
            }
            // A record with an empty name fits any print mode of its output type. When several
            // records fit, the last one decides the count and the positions per ink.
            if (type3 != info->output_type ||
                (nameLength > 0 && std::strncmp(name, info->first_name, 16) != 0)) {
                break; // another output type or print mode
            }
            for (int32_t c = 0; c < n; ++c) {
                for (int32_t j = 0; j < u; ++j) {
                    const int32_t base = r.u8(inks + 2 + size_t(c) * size_t(1 + u) + 1 + size_t(j));
                    if (base > 11) {
                        return -1;
                    }
                    bases[c][j] = base;
                }
            }
            inkCount = n;
            perSize = u;
            matched = true;
            break;
        }
        case ConfigRecordType::Modes: {
            if (!r.has(data, 2)) {
                return -1;
            }
            const int32_t names = r.le16(data);
            size_t p = data + 2;
            bool found = false;
            for (int32_t i = 0; i < names && !found; ++i) {
                const int32_t l = textAt(r, p, end, end - p);
                if (l < 0 || p + size_t(l) + 2 > end) {
                    return -1;
                }
                // The byte after the name's NUL selects the group: 255 means no correction,
                // otherwise the low four bits go to h and the high four to o. 0x21 gives h = 1 and
                // o = 2.
                const uint8_t select = r.u8(p + size_t(l) + 1);
                if (std::strncmp(reinterpret_cast<const char*>(r.data() + p), info->second_name,
                                 16) == 0) {
                    found = true;
                    if (select == 255) {
                        noCorrection = true;
                    } else {
                        h = select & 0x0F;
                        o = select >> 4;
                    }
                }
                p += size_t(l) + 2;
            }
            if (!found) {
                return -1;
            }
            break;
        }
        case ConfigRecordType::End:
            // An End record has no data and must be the last one counted.
            if (length != 3 || k != records - 1) {
                return -1;
            }
            break;
        default:
            return -1;
        }
        at = end;
    }
    // This answer comes before the range checks, because a mode without correction leaves h and o
    // at -1 and would fail them.
    if (noCorrection) {
        return 1;
    }
    if (e < 1 || e > kCorrectionColours || f < 1 || f > kSmbSizes || g < 1 || g > kSmbSizes ||
        h < 0 || h > kSmbSizes || h >= f) {
        return -1;
    }
    if (!matched) {
        return 1;
    }
    // The identification data must hold exactly one value for each combination of size, group and
    // ink, or the positions worked out below would point at the wrong values.
    if (g * f * e != info->value_count) {
        return -1;
    }
    // With one bit per dot there is a single dot size, and its values are taken from the size
    // group o that the mode's entry selects.
    const bool oneBit = info->output_bits == 1;
    if (oneBit && o >= g) {
        return -1;
    }
    const int32_t colourCount = std::min(QZVOutputColorNum(colours), kMaxOutputColours);
    for (int32_t c = 0; c < std::min(inkCount, colourCount); ++c) {
        PrtIdOffset& out = info->colours[c];
        out.sizes = oneBit ? 1 : g;
        out.per_size = perSize;
        for (int32_t s = 0; s < out.sizes; ++s) {
            const int32_t size = oneBit ? o : s;
            for (int32_t j = 0; j < perSize; ++j) {
                // The values are ordered by size, then group, then ink. With f = 2 and e = 8, size
                // 1, group 1 and base 5 give (1 * 2 + 1) * 8 + 5 = 29.
                out.positions[s][j] = (size * f + h) * e + bases[c][j];
            }
        }
    }
    return 0;
}

// Reads a version-2 configuration: two name lists turn the job's names into numbers, the mode
// table leads from these, the output type and the bit depth to a data block, and the block lists
// positions per ink and dot size. The results are those of configV1.
int32_t configV2(SmbIdCorrectInfo* info, ByteView r, const QzvColorInfo* colours) {
    if (!r.has(0, calibcfg::kV2HeaderBytes)) {
        return -1;
    }
    const size_t listA = r.le32(calibcfg::kV2List1);
    const size_t listB = r.le16(calibcfg::kV2List2);
    const size_t table = r.le16(calibcfg::kV2ModeTable);
    // One byte at each offset has to be there, which also keeps the lengths subtracted below from
    // wrapping.
    if (!r.has(listA, 1) || !r.has(listB, 1) || !r.has(table, 1)) {
        return -1;
    }
    const int32_t a = read_config_rc_ver2_get_no(r.data() + listA, r.size() - listA,
                                                 info->second_name);
    const int32_t b = read_config_rc_ver2_get_no(r.data() + listB, r.size() - listB,
                                                 info->first_name);
    const int32_t entries = r.u8(table);
    if (!r.has(table + 1, size_t(entries) * calibcfg::kV2ModeBytes)) {
        return -1;
    }
    size_t data = 0;
    for (int32_t i = 0; i < entries && data == 0; ++i) {
        const size_t e = table + 1 + size_t(i) * calibcfg::kV2ModeBytes;
        // 255 in an entry fits any number. A name missing from its list has the number 254, so it
        // normally finds only such open entries. The first fitting entry decides, and a block
        // offset of 0 in it means no correction.
        if (r.u8(e) == info->output_type && r.u8(e + 1) == info->output_bits &&
            (r.u8(e + 2) == 255 || r.u8(e + 2) == a) && (r.u8(e + 3) == 255 || r.u8(e + 3) == b)) {
            data = r.le32(e + calibcfg::kV2ModeIndexBlock);
            if (data == 0) {
                return 1;
            }
        }
    }
    if (data == 0) {
        return 1;
    }
    const int32_t* row = QZVGetOutputTable(info->output_type);
    if (row == nullptr || row[0] < 0 || row[0] > kMaxOutputColours) {
        return -1;
    }
    const int32_t n = row[0];
    LutColorCode list[kMaxOutputColours];
    for (int32_t i = 0; i < n; ++i) {
        list[i] = row[1 + i];
    }
    // The data block lists the fourth colour of the output table first, so codes in the order 1,
    // 2, 3, 4 are taken as 4, 1, 2, 3.
    if (n >= 4) {
        const LutColorCode fourth = list[3];
        list[3] = list[2];
        list[2] = list[1];
        list[1] = list[0];
        list[0] = fourth;
    }
    int32_t sizes[kMaxOutputColours];
    const int32_t* special = QZVGetSpecialColInfo(info->output_type, info->output_bits);
    if (special != nullptr) {
        QZVGetSpecialColDotSizeNum(sizes, special);
    } else {
        // Without a special row, two bits per dot give (1 << 2) - 1 = 3 dot sizes and one bit
        // gives 1; other depths count as one size.
        const int32_t perColour = info->output_bits == 1 || info->output_bits == 2
                                      ? (1 << info->output_bits) - 1
                                      : 1;
        std::fill_n(sizes, n, perColour);
    }
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (sizes[i] < 0 || sizes[i] > kSmbSizes) {
            return -1;
        }
        sum += sizes[i];
    }
    // The block's first byte must equal the dot sizes summed over the inks; otherwise the walk
    // below would assign positions to the wrong ink.
    if (!r.has(data, 2) || r.u8(data) != sum) {
        return -1;
    }
    const int32_t u = r.u8(data + 1);
    if ((u != 1 && u != 2) || !r.has(data + 2, size_t(sum) * size_t(u))) {
        return -1;
    }
    const int32_t colourCount = std::min(QZVOutputColorNum(colours), kMaxOutputColours);
    size_t p = data + 2;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t c = 0; c < colourCount; ++c) {
            // The black slot stands for whichever black ink the job uses, so it is matched by its
            // place among the output colours and not by its code.
            const bool same = colours->codes[c] == list[i] ||
                              (list[i] == kColourBlackSlot && c == colours->black_place);
            if (!same) {
                continue;
            }
            PrtIdOffset& out = info->colours[c];
            out.sizes = sizes[i];
            out.per_size = u;
            for (int32_t s = 0; s < sizes[i]; ++s) {
                for (int32_t j = 0; j < u; ++j) {
                    out.positions[s][j] = r.u8(p + size_t(s) * size_t(u) + size_t(j));
                }
            }
        }
        // The step is taken for an ink the job does not use as well, as its positions are still in
        // the block.
        p += size_t(sizes[i]) * size_t(u);
    }
    return 0;
}

} // namespace

// Checks the tag and hands the bytes to the reader of their version. 0 means that offsets were
// set, 1 that the job needs no correction, -1 that the resource is unusable. The offsets are
// cleared first, so colours that a reader leaves out have no sizes.
int32_t set_smb_config(SmbIdCorrectInfo* info, const uint8_t* bytes, size_t length,
                       const QzvColorInfo* colours) {
    const ByteView r(bytes, length);
    if (info == nullptr || colours == nullptr || !r.has(0, calibcfg::kVersion + 2) ||
        std::memcmp(bytes, hl::genB::kCalibConfigTag, sizeof hl::genB::kCalibConfigTag) != 0) {
        return -1;
    }
    clearOffsets(info);
    switch (r.le16(calibcfg::kVersion)) {
    case 1:
        return configV1(info, r, colours);
    case 2:
        return configV2(info, r, colours);
    default:
        return -1;
    }
}

// Copies the rate values of each covered colour and dot size, and returns 0, or 1 for a resource
// that does not fit. An entry is an ink code and one 16-bit offset per size, so 3 sizes take 2 + 2
// * 3 = 8 bytes. Format 0 has a value per level behind each offset, format 1 the two points of a
// line.
int32_t read_rate_resource(RateData* rates, const uint8_t* bytes, size_t length,
                           const QzvColorInfo* colours, const PrtIdOffset* offsets) {
    const ByteView r(bytes, length);
    if (rates == nullptr || colours == nullptr || offsets == nullptr ||
        !r.has(0, rateres::kEntries) ||
        std::memcmp(bytes, hl::genB::kRateTag, sizeof hl::genB::kRateTag) != 0 ||
        r.le16(rateres::kWordA) != 1 || r.le16(rateres::kWordB) != 1 ||
        r.le16(rateres::kWordC) != 2) {
        return 1;
    }
    const int32_t m = r.u8(rateres::kCount);
    const int32_t sizes = r.u8(rateres::kSizeNum);
    const int32_t format = r.u8(rateres::kForm);
    const size_t entryBytes = 2 + 2 * size_t(sizes);
    if (sizes > kSmbSizes || format > 1 || m > kCorrectionColours ||
        !r.has(rateres::kEntries, size_t(m) * entryBytes)) {
        return 1;
    }
    LutColorCode inks[kCorrectionColours];
    for (int32_t i = 0; i < m; ++i) {
        inks[i] = qzv_rc_ink_code_to_color_code(r.le16(rateres::kEntries + size_t(i) * entryBytes));
    }
    int32_t inkOf[kMaxOutputColours];
    QZVOutputColorIdexArray(inkOf, colours, inks, m);
    const int32_t count = std::min(QZVOutputColorNum(colours), kMaxOutputColours);
    for (int32_t c = 0; c < count; ++c) {
        // The configuration may not ask for more dot sizes than the resource has offsets for.
        if (offsets[c].sizes > sizes) {
            return 1;
        }
        int32_t* out = rates->colours[c];
        for (int32_t s = 0; s < offsets[c].sizes; ++s) {
            // An ink missing from the resource gets the neutral rate 128, which factorsOf turns
            // into (128 + 128) * 256 = 65536, a factor of 1. The two points of format 1 have
            // different x values, so they still form a line.
            if (inkOf[c] < 0) {
                if (format == 0) {
                    std::fill_n(out + kSmbLevels * s, kSmbLevels, 128);
                } else {
                    const int32_t unit[4] = {1, 128, 2, 128};
                    std::copy_n(unit, 4, out + 4 * s);
                }
                continue;
            }
            const size_t at = r.le16(rateres::kEntries + size_t(inkOf[c]) * entryBytes + 2 +
                                     2 * size_t(s));
            const int32_t values = format == 0 ? kSmbLevels : 4;
            if (!r.has(at, 2 * size_t(values))) {
                return 1;
            }
            int32_t* to = format == 0 ? out + kSmbLevels * s : out + 4 * s;
            for (int32_t v = 0; v < values; ++v) {
                to[v] = r.le16(at + 2 * size_t(v));
            }
            // The points' x values must differ, as factorsOf divides by their difference.
            if (format == 1 && to[0] == to[2]) {
                return 1;
            }
        }
    }
    rates->format = format;
    return 0;
}

namespace {

// The factor of each dot size of one colour from its identification values; false when a size
// has no positions, a position lies beyond the list or the factor cannot be formed.
bool factorsOf(const SmbIdCorrectInfo* info, int32_t c, int32_t sizes, int32_t* factors) {
    const PrtIdOffset& o = info->colours[c];
    for (int32_t s = 0; s < sizes; ++s) {
        if (s >= o.sizes) {
            return false;
        }
        int32_t sum = 0, n = 0;
        for (int32_t j = 0; j < o.per_size && j < 2; ++j) {
            const int32_t p = o.positions[s][j];
            // An unused position is left out of the average instead of counting as 0.
            if (p == kNoPosition) {
                continue;
            }
            if (p < 0 || p >= info->value_count) {
                return false;
            }
            sum += info->values[p];
            ++n;
        }
        // Rounds to the nearest whole number: 100 and 103 give (203 + 1) / 2 = 102. With no value
        // at all the average is 0.
        const int32_t average = n > 0 ? (sum + n / 2) / n : 0;
        const int32_t* rates = info->rates.colours[c];
        int64_t factor = 0;
        if (info->rates.format == 0) {
            factor = (int64_t{rates[kSmbLevels * s + std::min(average, kSmbLevels - 1)]} + 128) * 256;
        } else {
            const int64_t x0 = rates[4 * s], y0 = rates[4 * s + 1];
            const int64_t x1 = rates[4 * s + 2], y1 = rates[4 * s + 3];
            if (x0 == x1) {
                return false;
            }
            // The straight line through the two points, also continued outside them. With points
            // (100, 128) and (200, 160) an average of 150 gives 65536 + 50 * 8192 / 100 = 69632. A
            // negative result is refused, while other values are brought into the limits.
            factor = (y0 + 128) * 256 + ((average - x0) * ((y1 + 128) * 256 - (y0 + 128) * 256)) /
                                            (x1 - x0);
            if (factor < 0) {
                return false;
            }
            factor = std::clamp<int64_t>(factor, kMinFactor, kMaxFactor);
        }
        if (factor < 0 || factor > INT32_MAX) {
            return false;
        }
        factors[s] = static_cast<int32_t>(factor);
    }
    return true;
}

// The correction values of one colour: for each level the position (8.8) whose nominal amount
// equals the level's corrected amount.
void correctColour(const CC2SmbData& record, const SmbBasicInfo& table, const int32_t* factors,
                   int32_t rows, int32_t* out) {
    const int32_t unit[kSmbSizes] = {kUnitFactor, kUnitFactor, kUnitFactor,
                                     kUnitFactor, kUnitFactor, kUnitFactor};
    // The amount at each level with factors of 1, the scale on which the corrected amounts are
    // looked up.
    uint32_t nominal[kSmbLevels];
    for (int32_t p = 0; p < kSmbLevels; ++p) {
        nominal[p] = calc_smb_weight(record.index[p], &table, unit, rows);
    }
    int32_t p = 0;
    for (int32_t k = 0; k < kSmbLevels; ++k) {
        const uint32_t t = calc_smb_weight(record.index[k], &table, factors, rows);
        // The search goes on from the previous level's position, stepping back when the amount
        // falls and forward when it rises, so a smooth curve needs few steps per level.
        while (p > 0 && t < nominal[p]) {
            --p;
        }
        while (p < kSmbLevels - 1 && t > nominal[p + 1]) {
            ++p;
        }
        // Below the nominal amount of position 0 there is nothing to interpolate: position 0.
        if (t <= nominal[p] || p == kSmbLevels - 1) {
            out[k] = p * 256;
            continue;
        }
        // Here the amount lies above nominal[p] and not above nominal[p + 1], so the step is not
        // 0. With 1000 and 1400 at positions 40 and 41, an amount of 1100 gives (25600 + 200) /
        // 400 = 64, and the result is 40 * 256 + 64 = 10304.
        uint64_t d = nominal[p + 1] - nominal[p];
        uint64_t n = uint64_t{t - nominal[p]} * 256;
        // For a wide step the divisor is reduced by 256 instead of the difference being
        // multiplied, which gives nearly the same fraction: 4194304 of 16777216 is 64 either way.
        if (d >= kWideStep) {
            n = t - nominal[p];
            d /= 256;
        }
        out[k] = p * 256 + static_cast<int32_t>(d != 0 ? (n + d / 2) / d : 0);
    }
}

} // namespace

// Corrects the tables from the identification values. The tables change only in the merge at the
// end, so a failure at an earlier step leaves them as they were. Missing identification data, a
// rate resource of -1, values that are all 0 and a configuration without correction count as
// success with nothing changed.
int32_t qzv_smb_id_correction(SmbTotalInfo* total, const SMB_CORRECT_PARAM* param,
                              MemManageBlock* memory, ResManageInfo* resources, int32_t rows) {
    if (total == nullptr || param == nullptr || memory == nullptr || resources == nullptr) {
        return kQzvBadArgument;
    }
    if (param->rate_resource == -1 || param->colour_id == nullptr) {
        return kQzvOk;
    }
    int32_t error = kQzvOk;
    auto* info = take<SmbIdCorrectInfo>(memory, &error);
    if (info == nullptr) {
        return error;
    }
    // Exits after the allocation go through here, so the work block is freed on success and
    // failure alike. An earlier error takes precedence over the code of the freeing.
    auto finish = [&](int32_t code) {
        const int32_t rc = QZVMemFree(memory, info);
        return code != kQzvOk ? code : rc;
    };
    if (param->second_name == nullptr || param->second_name[0] == '\0' ||
        param->first_name == nullptr) {
        return finish(kQzvBadParameter);
    }
    // The names are C strings of at most 15 characters: copy no byte past their end.
    std::strncpy(info->second_name, param->second_name, sizeof info->second_name - 1);
    std::strncpy(info->first_name, param->first_name, sizeof info->first_name - 1);
    info->second_name[sizeof info->second_name - 1] = '\0';
    info->first_name[sizeof info->first_name - 1] = '\0';
    // Byte 1 holds the value count plus 1; the values follow from byte 3, within the data.
    const ByteView id(param->colour_id, param->colour_id_length);
    // A byte 1 of 49 means 48 values, in bytes 3 to 50. Below 2 there would be no value at all.
    if (!id.has(1, 1) || id.u8(1) < 2 || !id.has(3, size_t(id.u8(1)) - 1)) {
        return finish(kQzvBadParameter);
    }
    info->value_count = id.u8(1) - 1;
    bool any = false;
    for (int32_t i = 0; i < info->value_count; ++i) {
        info->values[i] = id.u8(3 + size_t(i));
        any = any || info->values[i] != 0;
    }
    if (!any) {
        return finish(kQzvOk);
    }
    info->output_type = param->output_type;
    info->output_bits = param->output_bits;
    size_t length = 0;
    const uint8_t* config = QZVGetResource(resources, kIdConfigResource, &error, &length);
    if (config == nullptr) {
        return finish(error);
    }
    const int32_t configured = set_smb_config(info, config, length, param->colours);
    // set_smb_config has copied the positions into `info`, so the configuration can be released
    // before its result is looked at and before the rate resource is fetched.
    if (const int32_t rc = QZVFreeResource(resources); rc != kQzvOk) {
        return finish(rc);
    }
    if (configured < 0) {
        return finish(kQzvBadIdConfig);
    }
    if (configured == 1) {
        return finish(kQzvOk);
    }
    const uint8_t* rate = QZVGetResource(resources, param->rate_resource, &error, &length);
    if (rate == nullptr) {
        return finish(error);
    }
    // Once the rate resource is held, exits must use this instead of `finish`, or the resource
    // would not be released.
    auto release = [&](int32_t code) {
        const int32_t rc = QZVFreeResource(resources);
        return finish(code != kQzvOk ? code : rc);
    };
    if (read_rate_resource(&info->rates, rate, length, param->colours, info->colours) != 0) {
        return release(kQzvBadRateResource);
    }
    SmbIdxModData* mod = &info->corrections;
    resetSlots(mod, kIdShift);
    const int32_t count = std::min(total->colour_count, kMaxOutputColours);
    for (int32_t c = 0; c < count; ++c) {
        const CC2SmbData& record = total->colours[c];
        // A colour the configuration does not cover keeps its tables.
        if (record.colour == kNoCorrection || info->colours[c].sizes == 0) {
            continue;
        }
        if (record.table < 0 || record.table >= kSmbTables ||
            total->tables[record.table].rates == nullptr) {
            return release(kQzvBadArgument);
        }
        const SmbBasicInfo& table = total->tables[record.table];
        int32_t factors[kSmbSizes] = {};
        if (!factorsOf(info, c, table.sizes, factors)) {
            return release(kQzvBadRateResource);
        }
        correctColour(record, table, factors, rows, mod->tables[c]);
        // The slot is set after the colour's table is complete; colours passed over above stay at
        // kNoCorrection and are left out of the merge.
        mod->slots[c] = record.colour;
    }
    merge_smb_correction(total->colours, mod, total->colour_count);
    return release(kQzvOk);
}

int32_t QZVCmCorrectSMB(SmbTotalInfo* total, const SMB_CORRECT_PARAM* param,
                        MemManageBlock* memory, ResManageInfo* resources) {
    if (total == nullptr || param == nullptr) {
        return kQzvBadArgument;
    }
    int32_t applied = 0;
    if (const int32_t rc = qzv_smb_calibration(total, &applied, param->calibration,
                                               param->calibration_length, param->colours, memory);
        rc != kQzvOk) {
        return rc;
    }
    // A calibration record that was given, even one that was ignored, rules out the identification
    // values, so the two corrections do not add up.
    if (applied != 0) {
        return kQzvOk;
    }
    return qzv_smb_id_correction(total, param, memory, resources, kSmbLevels);
}

// Copies each colour's table and code into blocks of the memory manager, so later changes to
// `total` do not reach the copy. Correction therefore has to run before this call if the copy is
// to include it. When an allocation fails, the blocks already taken stay with the memory manager.
// A null `error` returns null without any work.
SML_CORRECT_INFO* QZVSetSmlCorrectInfo(const SmbTotalInfo* total, const BrsParam* param,
                                       MemManageBlock* memory, int32_t* error) {
    if (error == nullptr) {
        return nullptr;
    }
    if (total == nullptr || param == nullptr || memory == nullptr || total->colour_count < 1 ||
        total->colour_count > kMaxOutputColours) {
        *error = kQzvBadArgument;
        return nullptr;
    }
    auto* sml = take<SML_CORRECT_INFO>(memory, error);
    if (sml == nullptr) {
        return nullptr;
    }
    auto* brs = take<BrsInfData>(memory, error);
    if (brs == nullptr) {
        return nullptr;
    }
    sml->brs = brs;
    for (int32_t c = 0; c < total->colour_count; ++c) {
        auto* table = static_cast<int32_t*>(
            QZVMemAlloc(memory, sizeof(int32_t) * kSmbLevels, 1, error));
        if (table == nullptr) {
            return nullptr;
        }
        std::copy_n(total->colours[c].index, kSmbLevels, table);
        brs->tables[c] = table;
        brs->codes[c] = total->colours[c].colour;
    }
    brs->extra = static_cast<int32_t*>(
        QZVMemAlloc(memory, sizeof(int32_t) * static_cast<uint32_t>(total->colour_count), 1,
                    error));
    if (brs->extra == nullptr) {
        return nullptr;
    }
    brs->param = *param;
    brs->count = total->colour_count;
    *error = kQzvOk;
    return sml;
}

// Copies the kept tables out, one row of `out` per colour, so the caller provides a row for each
// colour kept. Null arguments are not an error, and the row of a colour without a table keeps its
// contents.
int32_t QZVGetBrsModifyData(const BrsInfData* brs, int32_t (*out)[kSmbLevels], int32_t) {
    if (brs == nullptr || out == nullptr) {
        return kQzvOk;
    }
    for (int32_t c = 0; c < brs->count && c < kMaxOutputColours; ++c) {
        if (brs->tables[c] != nullptr) {
            std::copy_n(brs->tables[c], kSmbLevels, out[c]);
        }
    }
    return kQzvOk;
}

} // namespace hl::genE
