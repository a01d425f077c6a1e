// The authored microweave resources of the second format (tag 4): a directory (resource 256), a
// colour map and one unit resource per weave (see resources/README.md, "Raster command generator
// weaves, second format"). The generator's tests print each weave and read it back.
#pragma once

#include "mwgen/RcgWeaves.h"
#include "reswriter/RcgResourceWriter.h"

#include <cstdint>
#include <vector>

namespace hl::res {

// The print-mode keys of the second format's directory.
enum class RcgWeaveE : uint8_t {
    SingleRow = 1,     // unit version 0: every line by one pass, 8 nozzles at pitch 1, feed 8
    PolInterleave = 2, // unit version 1: every line by two passes, feed 4, thinned by a POL mask
                       // and its complement by turns (mask entry 0: flags bit 4, value 0xCC)
    // Not in the sample set (RcgWeaveResourcesE); a job that prints it adds its entry
    // (RcgWeaveDirectoryEWith). Unit version 0: a pitch-2 head of 8 nozzles, even and odd lines
    // by turns (feeds 9, 7). The page starts with that weave over the whole page (mode 0);
    // logic 3 (the automatic bottom) takes mode 1, which hands over 33 lines before the page end
    // to footer passes one line apart (gap filler and lower band).
    Footer = 3,
    // Not in the sample set either. Unit version 0 with colour/mono switching: the colour weave
    // prints every line once with 4 nozzles at pitch 1 (feed 4; slots 0, 2, 3), the monochrome
    // weave (slot 1) with 8 nozzles at pitch 1 (feed 8), black printed by two head rows: mono
    // row codes 0x00 (nozzles 0-3) and 0x20 (nozzles 4-7, the row 4 lines below); switch flag
    // bit 2, a monochrome threshold of 8 lines (lead 8, search offset 0), skip window 0-3.
    MonoRows = 4,
    // Not in the sample set either; both on the single-row weave's head and feed.
    // Unit version 0 with a row-colour record: black (code 0x00) takes the record's codes 0x08 and
    // 255, so it prints as code 0x08 and the place of 255 prints nothing.
    RowColour = 5,
    // Unit version 1 with a special-row record: the special code 0x02 (cyan) is followed by the
    // special row's code 0x0A, and the pair shares cyan's dots by the special mask entry (entry
    // 0: flags bit 5, values 0xF0 and 0xCC by turns from the first nozzle of the weave's upper
    // POL layer, nozzles 0-3 standing on the normal layer and printing every dot; the special row
    // takes a value's dots, code 0x02 the rest, and all of a nozzle's dots outside 0-3).
    SpecialRow = 6,
};

constexpr uint32_t RcgUnitNumberE(RcgWeaveE w) { return 0x300 + static_cast<uint32_t>(w); }

RcgDirectory RcgWeaveDirectoryE();
// The directory with the entry of a weave outside the sample set added.
RcgDirectory RcgWeaveDirectoryEWith(RcgWeaveE w);
RcgColourMap RcgWeaveColourMapE();
RcgUnitE RcgWeaveUnitE(RcgWeaveE w);
// The whole set as (number, bytes), the directory first.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> RcgWeaveResourcesE();

} // namespace hl::res
