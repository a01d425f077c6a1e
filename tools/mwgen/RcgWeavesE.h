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
    // Not in the sample set either (RcgWeaveDirectoryEWith). Unit version 0, one weave mode: a
    // normal weave handing over to a two-head band, a gap filler and a lower band near the page
    // end. Head of 8 nozzles at pitch 1, 8 lines above the page at its start; L page lines.
    // All layers have a value 1 and cover nozzles [0, 8):
    //   normal weave   start 0 (line -8), feed 8, b 1, end 21 lines before the two-head anchor
    //   two-head band  start -32 from its anchor, feed 8, b 2, end 18 lines before the page anchor
    //   two-head POL   kind 7 on nozzles [0, 4), kind 8 on [4, 8), otherwise as the band, both
    //                  with mask entry 0
    //   gap filler     as the two-head band (b 1) to the page end: the footer table reads its
    //                  passes after the two-head passes
    //   lower band     start -24 from the page anchor, feed 1, to the page end
    //   footer feeds (switch cycle) {4, 4} with X {4, 0}, W {0, 0}: h = L mod 8; the page
    //                  end falls in the first footer feed for h < 4 (X 4) and in the second
    //                  for h >= 4 (X 0, the first feed's 4 lines passed); either way the
    //                  two-head passes stand at H = L - 28 - h (4 lines off the normal grid)
    //                  and H + 8
    //   phase feeds {4, 4}, not variable, bases {6, 2}: the skip (4 lines for h >= 4, the
    //                  first footer feed's X) picks entry 1 for h >= 4, entry 0 else, and the
    //                  lower band starts at F = H + 10 whatever h
    // The last normal pass stands at H + 4, so lines H .. H + 11 are printed by a normal and a
    // two-head pass together (same a value, other b value: the mask value's dots and the
    // complement's; where the two-head pass's nozzle is one of the kind-7 layer's it takes the
    // value and the other pass the complement, where it is one of the kind-8 layer's the other
    // way round), lines H + 12 .. H + 15 by the second two-head pass, lines from H + 16 (the
    // gap filler's first pass after the band) by the lower band, one line per pass from nozzle 7
    // after the first, which takes H + 16 and H + 17 with nozzles 6 and 7. Two two-head passes
    // are fewer than the pass group (4), so the two-head correction moves the first lower pass's
    // first nozzle up to the line after the last normal pass (H + 12, nozzle 2): lines H + 12 ..
    // H + 15 are then shared by the second two-head pass and the lower band.
    TwoHead = 7,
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
