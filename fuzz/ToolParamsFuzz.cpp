// The halftone tool's keyword and resource readers: a parameter file (one keyword and its value
// per line, comments, quoted words) applied to the settings records, and the ink-limit table in
// the text of resource 0. The first byte picks the reader (0 parameter file, 1 resource 0) and
// the settings the lookup matches; whatever the rest holds, neither may crash or read outside
// the text.
#include "FuzzScratch.h"
#include "halftone-tool/tool/Ht2Para.h"
#include "halftone-tool/tool/HtParams.h"

#include <cstdint>
#include <cstdio>
#include <span>

namespace {

std::filesystem::path g_folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = hl::fuzz::MakeScratchFolder("fuzz-toolparams");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hl::genB;
    if (size == 0) {
        return 0;
    }
    const uint8_t pick = data[0];
    const std::span<const uint8_t> body(data + 1, size - 1);
    ToolRecords r;
    if ((pick & 1) == 0) {
        const std::filesystem::path file = g_folder / "params.txt";
        hl::fuzz::WriteScratchFile(file, body);
        std::FILE* stream = std::fopen(file.c_str(), "r");
        if (stream == nullptr) {
            return 0;
        }
        ParaInit(r.ip);
        ParaFileCL source(stream);
        ChgPara(source, r.cmm, r.ht, r.ip);
        (void)HtGetParaStr(r.ip, Ht2ParaEN::out);
        ParaDelete(r.ip);
        std::fclose(stream);
        return 0;
    }
    hl::fuzz::WriteScratchFile(g_folder / "qzvc000.hrc", body);
    r.ip.SetRcDirectry(g_folder.string());
    r.ht.ht_type = (pick >> 1) & 3;
    r.cmm.media_type = (pick >> 3) % 6;
    r.cmm.auto_black = (pick >> 6) & 2;
    r.ip.output_bits = 2;
    int32_t a = 0;
    int32_t b = 0;
    ReadGammaFromRc000(r.ip, r.ht, r.cmm, a, b);
    return 0;
}
