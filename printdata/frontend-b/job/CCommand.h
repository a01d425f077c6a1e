// The halftone tool's argument vector for one job: the chart image, the keyword pairs taken
// from the print-job request and the model's print-mode row, "out" with the job path, the
// model's fixed keyword pairs and, for a calibrated job, the calibration keyword and file.
#pragma once

#include "road/JobRequest.h"
#include "frontend-b/job/ModelTables.h"
#include "halftone-tool/tool/ToolArguments.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hl::genB {

// This layer is written on the shared job road.
using namespace road;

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
