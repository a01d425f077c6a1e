// The per-model data of the QM06, QM07 and QM08 plug-ins: the road's row of the model (its
// bundle, principal class, handed path and job-size table) with the compiled print-mode table,
// the folder and base name of the numbered halftone resources by black ink, and the job writer's
// form. The three run the same code; QM08 is QM07 under its own bundle.
#pragma once

#include "frontend-b2/job/CCreatePrnB2.h"
#include "road/ModelTable.h"

#include <cstdint>
#include <span>

namespace hl::genB2 {

// One row of the print-mode table: keys media id and resolutions; the values of "media",
// "o_type", "output_bit_per_color" and "micro_dot".
struct PrintModeB2 {
    int16_t media_id;
    int16_t media_code;
    int16_t h_res;
    int16_t v_res;
    int16_t output_type;
    int16_t output_bits; // 1 or 2 ("mw_mode" 213 for 1, else 233)
    const char* micro_dot;
};

// Where the tool finds its numbered resources: rc_dir = resource folder + folder, rc_fname =
// baseName (files baseName + three digits + ".bin").
struct ResourceSet {
    const char* folder;
    const char* baseName;
};

struct B2Model : road::ModelEntry {
    B2Form form;
    std::span<const PrintModeB2> print_defo; // the rows searched, in order
    ResourceSet photoBlack;                  // ink mode 0
    ResourceSet matteBlack;                  // ink mode 1
};

extern const B2Model kQM06Model;
extern const B2Model kQM07Model;
extern const B2Model kQM08Model;

} // namespace hl::genB2
