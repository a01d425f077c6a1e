/*
 * Supplies fixed keyword defaults and turns a list of optional argument slots into the pointer
 * vector the tool reads. StoreArguments works last, once the slots are filled, and `store` must
 * outlive every use of `argv`.
 */
#include "halftone-tool/tool/ToolArguments.h"

#include <cstring>
#include <iterator>

namespace hl::genB {

namespace {

constexpr KeywordPair kDefoParaRows[] = {
    {"fast720", "0"},        {"ht_type", "1"},      {"bk_ink", "-"},   {"input_cmyk", "0"},
    {"dbl_gamma", "normal"}, {"cnv4n", "15263478"}, {"f_module", "2"}, {"vdotrate", "-"},
    {"mw_prt", "reef"},      {"mw_type", "reef"},   {"disp_tbl", "0"}, {"count_dot_file_out", "0"},
    {"gamma", "180"},        {"bright", "0"},       {"cont", "0"},     {"satu", "0"},
    {"r_st", "0"},           {"g_st", "0"},         {"b_st", "0"},     {"gradmender_data", "0"},
    {"smb_calib", "0"},
};
static_assert(std::size(kDefoParaRows) == 21);

} // namespace

const std::span<const KeywordPair> kDefoPara{kDefoParaRows};

// Reinterprets the word as signed, so 0xFFFFFFFF becomes "-1" and 360 stays "360".
std::string SignedText(uint32_t value) {
    return std::to_string(static_cast<int32_t>(value));
}

int32_t StoreArguments(std::vector<std::optional<std::string>>& entries, std::size_t calibAt,
                       std::span<const KeywordPair, 2> calibKeywords, const JobRequest& request,
                       std::vector<std::string>& store, std::span<char*> argv) {
    // Fills the pair before the copying loop, so it is moved like any other slot; `at` throws if
    // the slots are missing.
    if (request.calibration != CalibrationData::None) {
        const bool record = request.calibration == CalibrationData::CalibrationRecord;
        entries.at(calibAt) = calibKeywords[record ? 0 : 1].keyword;
        entries.at(calibAt + 1) = request.calibrationPath.string();
    }
    store.clear();
    store.reserve(entries.size()); // the pointers below stay valid: no reallocation
    // Moves the strings out, leaving `entries` spent. An empty slot leaves its `argv` element
    // untouched, so the caller passes it in null, and the slot still counts in the answer.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]) {
            store.push_back(std::move(*entries[i]));
            argv[i] = store.back().data();
        }
    }
    return static_cast<int32_t>(entries.size());
}

} // namespace hl::genB
