#pragma once

// The application core's one error type.
//
// Inside the core, an operation that can fail answers a CoreCode. The enumerators keep the
// values the same results have always had where a function of the core reports them itself
// (generate_Table, GetDeltaE), so static_cast<int32_t> gives that integer. Where the rest of the
// application reads a result as an integer of its own, one table turns the CoreCode into it:
// CGencal::ConvertErrorCode for the generator's results (CGencal::kOk, kNoMemory, kFailed).
//
// Covered today: the calibration numerics (app/core/calib). The chart road keeps its ChartCode
// (chart/ChartCode.h) and its table ChartCodeToJobCode until it moves onto this type.

#include <cstdint>
#include <string>
#include <system_error>
#include <type_traits>

namespace hl {

enum class CoreCode : int32_t {
    kCoreOK = 0,
    // ---- Calibration table generation (generate_Table and its steps) ----
    kGencalWorkArea = 1, // work area could not be laid out
    kGencalNoMemory = 2,
    kGencalNoPaperWhite = 3,  // no paper-white patch on a side
    kGencalTooManyPoints = 4, // point lists inconsistent
    kGencalBadParameter = 5,  // parameters could not be set up
    kGencalBadThresholds = 6,
    kGencalTooFewLevels = 7, // fewer distinct levels than the fit needs
    kGencalNoInk = 8,        // no ink has measured patches
    kGencalBadLevel = 9,     // a level outside 0..255
    kGencalNotFinite = 10,   // a curve is not a number somewhere
    // An ink whose colour does not follow its levels: on a side its measured colours all lie
    // within kMinInkColourChange of the paper white (an ink that printed nothing, or a flat
    // reference), or its table read out and repaired as the record stores it still falls by
    // more than one level (a response that runs backwards).
    kGencalNoResponse = 11,
    // ---- Colour differences (GetDeltaE) ----
    kDeltaENoMemory = -1,
    kDeltaEInvalid = -2, // a null pointer, no pairs, an unknown formula or a negative difference
};
using enum CoreCode;

namespace detail {
class CoreCategoryImpl final : public std::error_category {
public:
    const char* name() const noexcept override { return "core"; }
    std::string message(int value) const override {
        switch (static_cast<CoreCode>(value)) {
        case kCoreOK:
            return "success";
        case kGencalWorkArea:
            return "the generation's work area could not be laid out";
        case kGencalNoMemory:
            return "out of memory";
        case kGencalNoPaperWhite:
            return "no paper-white patch";
        case kGencalTooManyPoints:
            return "the point lists are inconsistent";
        case kGencalBadParameter:
            return "the generation's parameters are invalid";
        case kGencalBadThresholds:
            return "the paper-white thresholds are invalid";
        case kGencalTooFewLevels:
            return "too few distinct levels";
        case kGencalNoInk:
            return "no ink has measured patches";
        case kGencalBadLevel:
            return "a level outside 0 to 255";
        case kGencalNotFinite:
            return "a curve is not a number";
        case kGencalNoResponse:
            return "an ink's colour does not follow its levels";
        case kDeltaENoMemory:
            return "out of memory for the colour differences";
        case kDeltaEInvalid:
            return "invalid colour-difference request";
        }
        return "unknown core result";
    }
};
} // namespace detail

// The category of CoreCode ("core"); one object per module.
inline const std::error_category& CoreCategory() noexcept {
    static const detail::CoreCategoryImpl category;
    return category;
}
inline std::error_code make_error_code(CoreCode code) noexcept {
    return {static_cast<int>(code), CoreCategory()};
}

} // namespace hl

template <>
struct std::is_error_code_enum<hl::CoreCode> : std::true_type {};
