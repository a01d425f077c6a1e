// The authored microweave resources of the raster command generator (see resources/README.md,
// "Raster command generator weaves"): one directory (resource 256), one colour translation and
// four print modes, each a weave the generator's tests print and read back.
#pragma once

#include "reswriter/RcgResourceWriter.h"

#include <cstdint>
#include <vector>

namespace hl::res {

// The print-mode keys of the directory (the low byte of a job's print-mode id).
enum class RcgWeave : uint8_t {
    SingleRow = 1,   // every line by one pass, head of 8 nozzles at pitch 1, feed 8
    Interleave2 = 2, // every line by two passes with complementary masks, feed 4
    Pitch2Footer = 3, // nozzles 2 lines apart, interleaved feeds 9 and 7, footer passes of feed 1
    ColourMono = 4,  // switches between the colour rows and a monochrome row
    // Four colours over a head of eight rows of 4 nozzles (the halves of an 8-nozzle weave),
    // feed 8. Not listed in the sample directory (whose bytes the fuzz seeds carry): a job that
    // prints it adds its entry (RcgWeaveDirectoryWith).
    FourColour = 5,
};

// The four-colour weave's colour pairs, by the head row's colour code (rows K, C, M, Y): the
// codes of the streams of the even and the odd nozzles. Black's first code is 0, so its odd
// nozzles have no stream of their own and go out merged into the odd streams of C and M and into
// Y's stream; Y has one code for both halves (one stream of the even nozzles, each merging its
// raster with the next nozzle's).
inline constexpr uint8_t kRcgFourColourRows[4] = {0x00, 0x02, 0x01, 0x04};
inline constexpr uint8_t kRcgFourColourPairs[8] = {0x00, 0x20, 0x02, 0x22, 0x01, 0x21, 0x04, 0x04};

inline constexpr uint32_t kRcgColourMap = 0x101;
constexpr uint32_t RcgPrintModeNumber(RcgWeave w) { return 0x200 + static_cast<uint32_t>(w); }

// The page colours the generation-D writer hands over, in plane order, and the printer codes
// they translate to.
inline constexpr uint8_t kRcgPageColours[8] = {1, 2, 3, 0, 4, 5, 7, 11};
inline constexpr uint8_t kRcgPrinterCodes[8] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30};

RcgDirectory RcgWeaveDirectory();
// The sample directory with the entry of one more weave.
RcgDirectory RcgWeaveDirectoryWith(RcgWeave w);
RcgColourMap RcgWeaveColourMap();
RcgPrintMode RcgWeavePrintMode(RcgWeave w);
// The whole set as (number, bytes), the directory first.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> RcgWeaveResources();

} // namespace hl::res
