// The library's dot stage for the halftone core: the SML correction record of the dot-size
// calibration and the UBEC halftone. Until both are part of the library the entries stay null,
// and the halftone set-up refuses the job (kQzvBadArgument) instead of printing without them.
#include "gen-e/colour/QzvHtCore.h"

namespace hl::genE {

const QzvDotStages kQzvDotStages{nullptr, nullptr, nullptr, nullptr};

} // namespace hl::genE
