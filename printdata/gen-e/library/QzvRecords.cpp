/*
 * Looks up entries in the option list of CMM_INFO and turns them into the values and pointers the
 * colour path works with; it also sorts input kinds into mono, RGB, CMYK and ink-direct. The
 * option readers share one linear search, and the integer ones add a null and length check, so a
 * missing or short entry ends as -1 rather than as an error.
 */
#include "gen-e/library/QzvRecords.h"

#include <cstring>

namespace hl::genE {

namespace {

// The int32 value of an entry, when it has one of at least four bytes (a length of 0 means the
// caller did not say).
bool optionValue(const pd::CMM_OPTION_ENTRY* entry, int32_t* value) {
    if (entry == nullptr || entry->data == nullptr ||
        (entry->length != 0 && entry->length < sizeof(int32_t))) {
        return false;
    }
    // Copied bytewise because the data need not be aligned for an int32_t; a longer entry is
    // accepted and only its first four bytes count.
    std::memcpy(value, entry->data, sizeof *value);
    return true;
}

} // namespace

const pd::CMM_OPTION_ENTRY* qzv_find_option(const pd::CMM_OPTION_LIST* options, int32_t tag) {
    if (options == nullptr || options->entries == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < options->count; ++i) {
        if (options->entries[i].tag == tag) {
            return &options->entries[i];
        }
    }
    return nullptr;
}

void qzv_init_duty_factor(int32_t* out, const pd::CMM_OPTION_LIST* options) {
    if (out == nullptr) {
        return;
    }
    int32_t value;
    *out = optionValue(qzv_find_option(options, kOptionDutyFactor), &value) ? value : -1;
}

int32_t qzv_option_gamma(const pd::CMM_OPTION_LIST* options) {
    int32_t value;
    if (!optionValue(qzv_find_option(options, kOptionGamma), &value) || value == 0) {
        return -1;
    }
    return value;
}

void qzv_init_smb_correct_data(SmbCorrectData* out, const pd::CMM_OPTION_LIST* options) {
    if (out == nullptr) {
        return;
    }
    const pd::CMM_OPTION_ENTRY* id = qzv_find_option(options, kOptionColourId);
    const pd::CMM_OPTION_ENTRY* calibration = qzv_find_option(options, kOptionCalibration);
    // Only the pointers are taken, so the option data must outlive *out.
    out->colour_id = id != nullptr ? id->data : nullptr;
    out->calibration = calibration != nullptr ? calibration->data : nullptr;
}

int32_t QZVIsInputMono(int32_t input_kind) {
    return input_kind == 0 ? 1 : 0;
}
int32_t QZVIsInputRgb(int32_t input_kind) {
    return input_kind == 1 || input_kind == 2 || input_kind == 3 || input_kind == 7 ? 1 : 0;
}
int32_t QZVIsInputCmyk(int32_t input_kind) {
    return input_kind == 4 ? 1 : 0;
}
// Kind 7 interrupts the range 6 to 12 because it counts as RGB; kind 5 satisfies none of the four
// predicates.
int32_t QZVIsInkDirect(int32_t input_kind) {
    return input_kind == 6 || (input_kind >= 8 && input_kind <= 12) ? 1 : 0;
}

} // namespace hl::genE
