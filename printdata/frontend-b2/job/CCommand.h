// The B2 halftone tool's argument vector for one job: the chart image, the fifteen options
// taken from the print-job request and the model's print-mode row (name, value, ...), "out"
// with the job path, the 19 fixed keyword pairs and the calibration pair, whose two entries
// stay null (and end the tool's keyword list) when the job has no calibration file. The count
// is 73 in every case.
#pragma once

#include "road/JobRequest.h"
#include "frontend-b2/job/B2Tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hl::genB2 {

// This layer is written on the shared job road.
using namespace road;

using pd::PdCode;
using enum pd::PdCode;
using road::JobRequest;

class CCommand {
public:
    explicit CCommand(const B2Model& model);
    CCommand(const CCommand&) = delete;
    CCommand& operator=(const CCommand&) = delete;

    // Builds the vector: kPdOk; kPdInvalid (null folder, no print-mode row, a resource folder
    // too long for the tool's field, no memory after the first entries); kPdNoMemory (no
    // memory for the chart path or an option text); kPdFailure (anything else). A failure
    // leaves the vector empty (count 0).
    PdCode SetArgv(const JobRequest& request, const char* resourceFolder);
    // Writes the fifteen option values of row `row` of the model's table: kPdOk, kPdFailure
    // (null folder, a row not in the table) or kPdInvalid (the resource folder too long).
    PdCode SetCommandParam(std::size_t row, const JobRequest& request, const char* resourceFolder);
    // Index of the first print-mode row for the request's media and resolutions, or none.
    std::optional<std::size_t> GetPrintMode(const JobRequest& request) const;

    // The tool's argument count and vector (null after the last counted entry; entries 71 and
    // 72 are null without a calibration pair).
    int32_t Count() const { return m_count; }
    char** Argv() { return m_argv.data(); }
    const char* Entry(std::size_t index) const { return m_argv.at(index); }

    // The option names, in slot order ("out" last, which takes the job path instead of a value).
    static constexpr std::size_t kOptions = 16;
    const std::string& OptionName(std::size_t option) const { return m_names.at(option); }
    const std::string& OptionValue(std::size_t option) const { return m_values.at(option); }
    // The bits per dot of the print-mode row the vector was built for (2 before one is built).
    int16_t OutputBits() const { return m_outputBits; }

    static constexpr int32_t kArgumentCount = 73;

private:
    void Clear();

    const B2Model& m_model;
    int32_t m_count = 0;
    std::vector<std::string> m_entries; // owned copies behind m_argv
    std::array<char*, 76> m_argv{};
    std::array<std::string, kOptions> m_names;
    std::array<std::string, kOptions - 1> m_values;
    int16_t m_outputBits = 2;
};

} // namespace hl::genB2
