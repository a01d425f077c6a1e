// The per-model data of a generation-B print-data plug-in: the road's row of the model (its
// bundle, principal class, handed path and job-size table) with the compiled print-mode table and
// the driver print-mode row, the fixed tool keywords, the nozzle-pattern heights, the job name and
// whether the model offers the nozzle check. The job layer reads only this record, so a model
// variant replaces the data, not the code.
#pragma once

#include "halftone-tool/tool/Ht2Para.h"
#include "halftone-tool/tool/ToolArguments.h"
#include "road/JobChecks.h"
#include "road/ModelTable.h"

#include <cstdint>
#include <span>

namespace hl::genB {

// This layer is written on the shared job road.
using namespace road;

// One row of the print-mode table.
struct PRINT_MODE {
    uint16_t media_id;    // key: the record's media id
    uint16_t media_code;  // value of "media" (the microweave output's paper type comes from it)
    uint16_t h_res;       // key (dpi)
    uint16_t v_res;       // key (dpi)
    uint16_t output_type; // value of "o_type"
    uint16_t mw_flag;     // 1: "mw_mode" 213, else 233
};
static_assert(sizeof(PRINT_MODE) == 12);

using road::PrnFileSizeRow;

// Nozzle-check pattern height for a vertical resolution (when not on paper path 259).
struct PatternHeight {
    uint32_t v_res;
    uint32_t height;
};

struct FrontendBModel : road::ModelEntry {
    std::span<const PRINT_MODE> print_defo;
    uint32_t driverModeId; // the driver print-mode id that selects print_defo_driverID
    PRINT_MODE print_defo_driverID;
    // Fixed keyword pairs: the vector takes the first `defoParaInVector`; the calibration
    // keywords are the last two.
    std::span<const KeywordPair> defo_para;
    std::size_t defoParaInVector;
    std::span<const PatternHeight> patternHeights; // other resolutions: 0
    const char* jobName;                           // 16 bytes in the job-start and job-name records
    std::span<const Ht2ParaEntry> keywords;        // the tool's keyword table
    // Whether the model prints the nozzle-check pattern below the page (option flag
    // kHTMWNozzleCheck): its microweave set has the six-phase weaves that leave room for it.
    // A model without it refuses the flag at the plug-in's entry.
    bool nozzleCheck;
};

// The model QM04.
extern const FrontendBModel kQM04Model;
// The model QM05: QM04's tables, its own bundle, a nozzle-check pattern of 640 rasters at 720 dpi
// and 1300 at 1440 dpi.
extern const FrontendBModel kQM05Model;

} // namespace hl::genB
