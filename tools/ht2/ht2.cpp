// The halftone tool on the command line: the same main function the print-data plug-ins run,
// with the process's arguments (after the program name) and an optional microweave resource
// folder from HT2_MW_FOLDER. Exits with the tool's result code (kept to 0..255). The build names
// the variant (HL_TOOL_VARIANT: kToolB1 by default, kToolB2 for "ht2b2").
#include "halftone-tool/tool/ToolMain.h"

#include <cstdlib>

#ifndef HL_TOOL_VARIANT
#define HL_TOOL_VARIANT kToolB1
#endif

int main(int argc, char** argv) {
    const char* mwFolder = std::getenv("HT2_MW_FOLDER");
    const int32_t result = hl::genB::exemain(argc - 1, argv + 1, mwFolder ? mwFolder : "",
                                             hl::genB::HL_TOOL_VARIANT, hl::pd::kNoJobFile);
    return result >= 0 && result <= 255 ? result : 255;
}
