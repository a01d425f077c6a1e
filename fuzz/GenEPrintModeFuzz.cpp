// Resource 0 of the generation-E halftone library comes from the print-data plug-in's resource
// folder, stored as it is or packed; arbitrary bytes must never make the container decoder or
// the print-mode text reader read past the resource's end, hand out a row with an unterminated
// name, or leave a block behind. The first byte picks the search key (halftone method, media
// value, mode, output type), the rest is the resource file.
#include "FuzzCheck.h"
#include "common/MemoryManager.h"
#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvMemory.h"
#include "gen-e/library/QzvPrintMode.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace hl::genE;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t pick = data[0];
    // The rest in a buffer of its own size, so that any read past it is caught.
    const std::vector<uint8_t> file(data + 1, data + size);

    hl::pd::Ht2MemchkCL handles;
    int32_t error = -1;
    MemManageBlock* memory = QZVCreateMemMgr(&error);
    hl::fuzz::Check(memory != nullptr);
    QzvDecompInfo* decompressor = nullptr;
    hl::fuzz::Check(QZVDeCompNew(&decompressor, memory) == kQzvOk);
    const uint8_t* text = nullptr;
    size_t length = 0;
    const int32_t rc = QZVDeComp(decompressor, file.data(), file.size(), &text, &length, memory);
    hl::fuzz::Check(rc == kQzvOk || rc == kQzvBadContainer || rc == kQzvBadLutLayout ||
                    rc == kQzvAllocFailed);
    if (rc == kQzvOk) {
        hl::fuzz::Check(decompressor->decoded == 0 || length == decompressor->size);
        const SEARCH_PRINT_MODE_INFO key{0,          (pick >> 2) & 3, (pick >> 4) & 7, pick & 3,
                                         pick >> 7 ? 0 : 9, 720,        720,            2};
        PRINT_MODE_STRUCT row{};
        const int32_t found = QZVPMParse(text, length, key, &row);
        hl::fuzz::Check(found == kQzvOk || found == kQzvBadPrintModeText ||
                        found == kQzvNoPrintMode);
        if (found == kQzvOk) {
            hl::fuzz::Check(std::memchr(row.first_name, 0, sizeof row.first_name) != nullptr);
            hl::fuzz::Check(std::memchr(row.second_name, 0, sizeof row.second_name) != nullptr);
            hl::fuzz::Check(row.lut != 0 && row.unsupported == -1 && row.src_prof == -1);
        }
    }
    hl::fuzz::Check(QZVDeCompDelete(decompressor, memory) == kQzvOk);
    hl::fuzz::Check(QZVDeleteMemMgr(memory) == kQzvOk);
    return 0;
}
