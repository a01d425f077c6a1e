// The generation-C job (QM13HT, QM14HT) reads two kinds of outside input: the job record a host
// hands its entry, and the bundle's numbered resource files, which the engine pulls as it sets
// itself up (road/ResourceAccess.h). Whatever either holds, a whole job over the real
// engine must neither crash, leak nor hang, and must leave exactly the job file when it succeeds
// and nothing named after the job when it fails.
//
// The job prints a small flat chart into a scratch folder, from a copy of the generated QM13HT
// pack made once. Input:
//   byte 0  the print-mode row whose keys fill the record (PrintDefo, modulo its rows);
//   byte 1  bits 0-1 the paper path (sheet, roll, manual feed, sheet), bit 2 the calibration
//           record flag, bit 3 the colour-identification flag (data_path names the option file);
//   then    the pack file patch and the record's words of FuzzJobPack.h.
#include "FuzzCheck.h"
#include "FuzzJobPack.h"
#include "FuzzScratch.h"
#include "FuzzTiff.h"
#include "gen-c/engine/ImagingEngine.h"
#include "gen-c/job/CHTMW.h"
#include "gen-c/job/PrintDefo.h"
#include "interfaces/HTMWProtocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path g_folder;
hl::fuzz::JobPack g_pack;

constexpr uint32_t kPaperPaths[4] = {259, 3, 65281, 259};

fs::path ResourceFolder() { return g_folder / "res"; }
fs::path Chart() { return g_folder / "chart.tif"; }
fs::path Job() { return g_folder / "Chart.prn"; }
fs::path OptionFile() { return g_folder / "option.bin"; }

hl::HTMW_INFO_EX RecordOf(const hl::genC::PRINT_MODE& row, uint8_t options) {
    hl::HTMW_INFO_EX r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.tiff_path, Chart().c_str());
    std::strcpy(r.prn_path, Job().c_str());
    std::strcpy(r.data_path, OptionFile().c_str());
    std::strcpy(r.app_name, "HueLedger");
    r.h_res = row.hRes;
    r.v_res = row.vRes;
    r.media = row.media;
    r.ink_mode = row.inkMode;
    r.expand = std::min<uint32_t>(row.hRes, row.vRes) / 180;
    r.h_conversion = row.hRes != row.vRes ? 1 : 0;
    r.bi_d = row.bidirectional;
    r.p_path = kPaperPaths[options & 3];
    r.top_margin = 3;
    r.left_margin = 3;
    r.extension_param = (row.flagBit5 != 0 ? hl::kHTMWSuperMode : 0) |
                        ((options & 4) != 0 ? hl::kHTMWCalibRecordPath : 0) |
                        ((options & 8) != 0 ? hl::kHTMWColorIDPath : 0);
    r.version = hl::kHTMWInfoVersion;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = hl::fuzz::MakeScratchFolder("fuzz-gencjob");
    // 8 x 4 pixels at 360 dpi: every row's resolutions are whole multiples of it.
    hl::fuzz::WriteFlatTiff(Chart(), {8, PHOTOMETRIC_SEPARATED, 8, 360.0F, 0x60, 4});
    g_pack.CopyFrom(fs::path(HL_GENC_PACK) / "Resources", ResourceFolder() / "Resources");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    const auto rows = hl::genC::PrintDefo();
    hl::HTMW_INFO_EX record = RecordOf(rows[data[0] % rows.size()], data[1]);
    const std::span<const uint8_t> rest = g_pack.Apply(data, size, record);
    hl::fuzz::WriteScratchFile(OptionFile(), rest);

    const hl::road::FreeSpaceQuery space = [](const fs::path&) {
        return std::optional<uint64_t>(uint64_t{1} << 40);
    };
    hl::genC::ImagingEngine engine;
    const hl::pd::PdCode code = hl::genC::RunGenCJob(&record, ResourceFolder(), engine, &space);
    // A finished job leaves its file alone; a failed one leaves nothing named after it.
    hl::fuzz::Check(hl::fuzz::FilesStartingWith(g_folder, "Chart.prn") ==
                    (code == hl::pd::kPdOk ? 1U : 0U));
    ::unlink(Job().c_str());
    g_pack.Restore();
    return 0;
}
