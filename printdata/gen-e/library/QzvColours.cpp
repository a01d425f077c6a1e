/*
 * Turns an output type into the ordered list of colour codes to print, and matches that list to
 * input channels. QZVOutputColorCreate picks a table row, puts the black-ink code in its slot and
 * fills a QzvColorInfo; the query functions read that set, so it has to be filled before they are
 * called. The tables are constant and no state is kept between calls. The text and number readers
 * at the end do not depend on the colour part and report no errors, so their callers must supply
 * enough readable bytes.
 */
#include "gen-e/library/QzvColours.h"

#include "gen-e/library/QzvCodes.h"

#include "engine-b/halftone/DotSize.h"
#include "foundation/ByteOrder.h"

namespace hl::genE {

namespace {

// Output types 0 to 16 are imaging core B's (its table's rows hold the same count and codes);
// generation E adds types 17 to 28.
struct ColourTable {
    OutputColorRow rows[kOutputTypes];
};

constexpr ColourTable MakeColourTable() {
    ColourTable t{};
    for (int32_t type = 0; type < genB::kSmbOutputTypes; ++type) {
        for (int32_t i = 0; i < 11; ++i) {
            t.rows[type][i] = genB::OutputType2ColorInfoGV[type][i];
        }
    }
    constexpr OutputColorRow kOwnRows[] = {
        {7, 1, 2, 3, 0, 15, 14, 10},
        {5, 1, 2, 3, 12, 13},
        {8, 1, 2, 3, 12, 15, 14, 10, 13},
        {9, 1, 2, 3, 0, 4, 5, 14, 15, 16},
        {9, 129, 130, 131, 128, 132, 133, 142, 143, 144},
        {5, 132, 133, 131, 128, 144},
        {1, 16},
        {5, 1, 2, 3, 0, 17},
        {5, 1, 2, 3, 0, 17},
        {4, 1, 2, 3, 0},
        {8, 1, 2, 3, 0, 8, 14, 9, 10},
        {5, 1, 2, 3, 12, 13},
    };
    // The loop count comes from the two constants, not from the length of kOwnRows. A missing row
    // stops the compile-time evaluation, while a surplus row would be ignored without a message.
    for (int32_t k = 0; k < kOutputTypes - genB::kSmbOutputTypes; ++k) {
        for (int32_t i = 0; i < 11; ++i) {
            t.rows[genB::kSmbOutputTypes + k][i] = kOwnRows[k][i];
        }
    }
    return t;
}

constexpr ColourTable kColourTable = MakeColourTable();

} // namespace

const OutputColorRow (&OutputColorTable)[kOutputTypes] = kColourTable.rows;

// The searches stop at the row of type -1, so a new row has to go before it.
const int32_t SpecialOutputColorTable[][12] = {
    {11, 6, 1, 2, 3, 0, 4, 5},
    {25, 7, 1, 2, 3, 0, 4, 5, 17},
    {26, 5, 1, 2, 3, 0, 18},
    {28, 7, 1, 2, 3, 12, 4, 5, 13},
    {-1},
};

const int32_t Mode2color_sp[][12] = {
    {11, 34, 3, 5, 5, 3},    {11, 66, 3, 6, 6, 3},    {25, 34, 3, 5, 5, 3, 3},
    {25, 66, 3, 6, 6, 3, 3}, {28, 34, 3, 5, 5, 3, 3}, {28, 66, 3, 6, 6, 3, 3},
    {-1, -1},
};

const int32_t* QZVGetOutputTable(int32_t output_type) {
    if (output_type < 0 || output_type >= kOutputTypes) {
        return nullptr;
    }
    return OutputColorTable[output_type];
}

const int32_t* QZVGetSpecialOutputTable(int32_t output_type) {
    for (const auto& row : SpecialOutputColorTable) {
        if (row[0] == -1) {
            break;
        }
        if (row[0] == output_type) {
            return &row[1];
        }
    }
    return nullptr;
}

const int32_t* QZVGetSpecialColInfo(int32_t output_type, int32_t bit_mode) {
    for (const auto& row : Mode2color_sp) {
        if (row[0] == -1 && row[1] == -1) {
            break;
        }
        if (row[0] == output_type && row[1] == bit_mode) {
            return row;
        }
    }
    return nullptr;
}

// The row must not be null, because its type is read before the checks. The number of levels comes
// from the ordinary row of OutputColorTable, not from the special one: type 25 has 5 colours
// there, so bit mode 34 writes 3, 5, 5, 3, 3.
void QZVGetSpecialColDotSizeNum(int32_t* out, const int32_t* row) {
    const int32_t* table = QZVGetOutputTable(row[0]);
    if (out == nullptr || table == nullptr) {
        return;
    }
    for (int32_t i = 0; i < table[0]; ++i) {
        out[i] = row[2 + i];
    }
}

int32_t QZVOutputColorCreate(QzvColorInfo* info, int32_t output_type, int32_t black_ink_code,
                             int32_t special) {
    if (info == nullptr || black_ink_code < 0) {
        return kQzvBadArgument;
    }
    const int32_t* row = QZVGetOutputTable(output_type);
    if (row == nullptr) {
        return kQzvBadParameter;
    }
    if (special == 1) {
        // A type without a special row keeps its ordinary one; that is not an error.
        if (const int32_t* alternative = QZVGetSpecialOutputTable(output_type)) {
            row = alternative;
        }
    }
    info->black_place = -1;
    info->count = row[0];
    for (int32_t i = 0; i < kMaxOutputColours; ++i) {
        if (i >= info->count) {
            info->codes[i] = kColourNone;
        } else if (row[1 + i] == kColourBlackSlot) {
            // Code 0 marks a slot here, not a finished colour. Type 26 with black-ink code 12
            // turns 1, 2, 3, 0 into 1, 2, 3, 12 with black_place 3. The place is stored because
            // the replaced code no longer shows where the slot was.
            info->black_place = i;
            info->codes[i] = black_ink_code;
        } else {
            info->codes[i] = row[1 + i];
        }
    }
    return kQzvOk;
}

int32_t QZVOutputColorNum(const QzvColorInfo* info) {
    return info == nullptr ? 0 : info->count;
}

LutColorCode QZVOutputColorCode(const QzvColorInfo* info, int32_t place) {
    if (info == nullptr || place < 0 || place >= info->count || place >= kMaxOutputColours) {
        return kColourNone;
    }
    return info->codes[place];
}

int32_t QZVOutputColorOrder(const QzvColorInfo* info, LutColorCode code) {
    if (info == nullptr) {
        return -1;
    }
    for (int32_t i = 0; i < info->count && i < kMaxOutputColours; ++i) {
        if (info->codes[i] == code) {
            return i;
        }
    }
    return -1;
}

const LutColorCode* QZVGetAllOutColorCode(const QzvColorInfo* info) {
    return info == nullptr ? nullptr : info->codes;
}

// `out` needs room for kMaxOutputColours entries whatever the count is, since all of them are
// first set to -1. Type 26 with black-ink code 12 and inputs 1, 2, 3, 0 gives 0, 1, 2, 3: code 12
// has no input of its own and falls back to the input of code 0.
void QZVOutputColorIdexArray(int32_t* out, const QzvColorInfo* info, const LutColorCode* inputs,
                             int32_t input_count) {
    for (int32_t i = 0; i < kMaxOutputColours; ++i) {
        out[i] = -1;
    }
    if (info == nullptr) {
        return;
    }
    int32_t k0 = -1;
    int32_t k254 = -1;
    for (int32_t j = 0; j < input_count; ++j) {
        if (inputs[j] == 0) {
            k0 = j;
        }
        if (inputs[j] == kColourUnknown) {
            k254 = j;
        }
    }
    for (int32_t i = 0; i < info->count && i < kMaxOutputColours; ++i) {
        const LutColorCode code = info->codes[i];
        // The first input with the same code wins, whereas the two fallbacks above keep the last
        // one.
        for (int32_t j = 0; j < input_count; ++j) {
            if (inputs[j] == code) {
                out[i] = j;
                break;
            }
        }
        if (out[i] == -1 && info->black_place != -1 && (code == 12 || code == 13)) {
            out[i] = k0;
        }
        if (out[i] == -1) {
            out[i] = k254;
        }
    }
}

void qzv_strcpy(char* destination, const char* source) {
    while ((*destination++ = *source++) != '\0') {
    }
}

int32_t qzv_strcmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (*a != *b) {
            return 1;
        }
        if (*a == '\0') {
            return 0;
        }
    }
}

// Compares exactly n bytes and does not stop at a NUL, so both sides need n readable bytes.
int32_t qzv_strncmp(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return 1;
        }
    }
    return 0;
}

// Leading blanks are not skipped: " 5" stops at the first byte and reads 0, as does n = 0.
int32_t qzv_a2i(const char* text, size_t n) {
    uint32_t value = 0; // modulo 2^32, so an overlong number cannot overflow
    bool negative = false;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            value = value * 10u + static_cast<uint32_t>(c - '0');
        } else if (c == '-') {
            negative = true;
        } else {
            break;
        }
    }
    // The negation stays unsigned so that it wraps too: for "-5", 0 - 5 is 4294967291, which
    // converts to -5.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

uint16_t qzv_read_le_16bit(const uint8_t* p) {
    return hl::LoadLE16(p);
}
int16_t qzv_read_le_signed_16bit(const uint8_t* p) {
    return hl::LoadLEI16(p);
}
int32_t qzv_le_to_int32(const uint8_t* p) {
    return static_cast<int32_t>(hl::LoadLE32(p));
}
uint32_t qzv_le_to_uint32(const uint8_t* p) {
    return hl::LoadLE32(p);
}

} // namespace hl::genE
