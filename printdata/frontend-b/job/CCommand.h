// The halftone tool's argument vector for one job: the chart image, the keyword pairs taken
// from the print-job request and the model's print-mode row, "out" with the job path, the
// model's fixed keyword pairs and, for a calibrated job, the calibration keyword and file.
#pragma once

#include "frontend-b/job/JobRequest.h"
#include "frontend-b/job/ModelTables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hl::genB {

// The options both generations' vectors begin with, in slot order (the B1 vector adds "p_path"
// and "extension_param"); both end with "out", which takes the job path.
enum ToolOption : std::size_t {
    kHRes,
    kVRes,
    kMedia,
    kExpand,
    kOType,
    kOutputBits,
    kMicroDot,
    kHConversion,
    kTopMargin,
    kLeftMargin,
    kRcDir,
    kRcFname,
    kRcExt,
    kBiD,
    kMwMode,
    kCommonOptions
};
inline constexpr const char* kCommonOptionNames[kCommonOptions] = {
    "h_res",      "v_res",       "media",  "expand",   "o_type", "output_bit_per_color",
    "micro_dot",  "h_conversion", "top_margin", "left_margin", "rc_dir", "rc_fname",
    "rc_ext",     "bi_d",        "mw_mode"};
// The values of "mw_mode" for one and for two bits a dot, and of "rc_ext".
inline constexpr const char* kDotVOFF = "213";
inline constexpr const char* kDotVON = "233";
inline constexpr const char* kResourceExt = "bin";
// A record word as the tool's signed decimal text.
std::string SignedText(uint32_t value);

// The end of an argument vector both generations build: the calibration pair of the request
// at `calibAt` of `entries` (the keyword of `calibKeywords` for its kind, the record first, then
// the file; without calibration data the two entries stay none), then every entry copied into
// `store` with its pointer in `argv` (none: null). Answers the entry count. `argv` has room
// for every entry and stays null after them; `store` is cleared first.
int32_t StoreArguments(std::vector<std::optional<std::string>>& entries, std::size_t calibAt,
                       std::span<const KeywordPair, 2> calibKeywords, const JobRequest& request,
                       std::vector<std::string>& store, std::span<char*> argv);

class CCommand {
public:
    explicit CCommand(const FrontendBModel& model = kQM04Model);
    virtual ~CCommand() = default;
    CCommand(const CCommand&) = delete;
    CCommand& operator=(const CCommand&) = delete;

    // Builds the vector: kPdOk, or kPdInvalid (null folder, a resource path too long for the
    // tool's field, no print-mode row, a print mode the output cannot print, a paper path not
    // accepted), kPdNoMemory, kPdFailure (anything else). A failure leaves the vector empty.
    PdCode SetArgv(const JobRequest& request, const char* resourceFolder);
    // Writes the seventeen option values of a row: kPdOk, kPdFailure (a null argument) or
    // kPdInvalid.
    PdCode SetCommandParam(const PRINT_MODE* row, const JobRequest& request,
                           const char* resourceFolder);
    // Index of the first print_defo row for the request's media and resolutions, or none.
    std::optional<std::size_t> GetPrintMode(const JobRequest& request) const;
    // Whether the request asks for the driver print mode.
    bool GetPrintModeEx(const JobRequest& request) const;
    void CleanMemory();

    // The tool's argument count and vector (null after the last entry; an entry may be null
    // earlier, which ends the keyword list).
    int32_t Count() const { return m_count; }
    char** Argv() { return m_argv.data(); }
    const char* Entry(std::size_t index) const { return m_argv.at(index); }

    // Option block: slot 2k names option k, slot 2k + 1 holds its value.
    static constexpr std::size_t kOptionSlots = 35;
    const std::string& OptionSlot(std::size_t slot) const { return m_options.at(slot); }

private:
    static constexpr std::size_t kVectorSlots = 80;

    const FrontendBModel& m_model;
    int32_t m_count = 0;
    std::vector<std::string> m_entries; // owned copies behind m_argv
    std::array<char*, kVectorSlots + 1> m_argv{};
    std::array<std::string, kOptionSlots> m_options;
};

} // namespace hl::genB
