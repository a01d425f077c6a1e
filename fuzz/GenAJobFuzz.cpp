// The generation-A job (QM01HT to QM03HT) reads three kinds of outside input: the job record a
// host hands its entry, the bundle's "PrintSettings.ini", and the numbered halftone resources the
// engine pulls as it sets itself up. Whatever they hold, a whole job over the real engine must
// neither crash, leak nor hang, and must leave exactly the job file when it succeeds and nothing
// named after the job when it fails.
//
// The job prints a small flat ten-channel chart into a scratch folder, from a copy of the
// generated QM01HT pack made once. Input:
//   byte 0  the print-mode row whose keys fill the record (the pack's settings, modulo its rows);
//   byte 1  bits 0-1 the paper path (0 and 3 manual feed, 1 sheet, 2 roll), bit 2 the print-mode
//           selector flag, bit 3 the calibration record flag (data_path names the option file);
//   then    the pack file patch ("PrintSettings.ini" among the files) and the record's words of
//           FuzzJobPack.h.
#include "FuzzCheck.h"
#include "FuzzJobPack.h"
#include "FuzzScratch.h"
#include "FuzzTiff.h"
#include "gen-a/engine/EngineEntry.h"
#include "gen-a/job/CHTMW.h"
#include "gen-a/job/Models.h"
#include "gen-a/job/PrintSettings.h"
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
std::vector<hl::genA::PRINT_MODE> g_rows;

constexpr uint32_t kPaperPaths[4] = {3, 1, 2, 3};

fs::path ResourceFolder() { return g_folder / "Resources"; }
fs::path Chart() { return g_folder / "chart.tif"; }
fs::path Job() { return g_folder / "Chart.prn"; }
fs::path OptionFile() { return g_folder / "option.bin"; }

hl::HTMW_INFO_EX RecordOf(const hl::genA::PRINT_MODE& row, uint8_t options) {
    hl::HTMW_INFO_EX r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.tiff_path, Chart().c_str());
    std::strcpy(r.prn_path, Job().c_str());
    std::strcpy(r.data_path, OptionFile().c_str());
    std::strcpy(r.app_name, "HueLedger");
    r.h_res = row.h_res;
    r.v_res = row.v_res;
    r.media = row.paper_id;
    r.ink_mode = row.ink_info;
    r.expand = std::min<uint32_t>(row.h_res, row.v_res) / 180;
    r.h_conversion = row.h_res != row.v_res ? 1 : 0;
    r.p_path = kPaperPaths[options & 3];
    r.top_margin = 3;
    r.left_margin = 3;
    r.extension_param = ((options & 4) != 0 ? hl::kHTMWSuperMode : 0) |
                        ((options & 8) != 0 ? hl::kHTMWCalibRecordPath : 0);
    r.version = hl::kHTMWInfoVersion;
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = hl::fuzz::MakeScratchFolder("fuzz-genajob");
    // 8 x 8 pixels at 360 dpi, ten channels: every row's resolutions are whole multiples of it.
    hl::fuzz::WriteFlatTiff(Chart(), {8, PHOTOMETRIC_SEPARATED, 10, 360.0F, 0x60, 6});
    g_pack.CopyFrom(HL_GENA_PACK, ResourceFolder());
    hl::fuzz::Check(hl::genA::CreatePrintModeTable(ResourceFolder() / "PrintSettings.ini",
                                                   g_rows) == hl::pd::kPdOk);
    hl::fuzz::Check(!g_rows.empty());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    hl::HTMW_INFO_EX record = RecordOf(g_rows[data[0] % g_rows.size()], data[1]);
    const std::span<const uint8_t> rest = g_pack.Apply(data, size, record);
    hl::fuzz::WriteScratchFile(OptionFile(), rest);

    hl::genA::JobSetup setup;
    setup.freeSpace = [](const fs::path&) { return std::optional<uint64_t>(uint64_t{1} << 40); };
    setup.makeLink = hl::genA::MakeEngineLink;
    const hl::genA::GenAModel* model = hl::genA::FindGenAModel("QM01");
    hl::fuzz::Check(model != nullptr);
    const hl::pd::PdCode code = hl::genA::RunGenAJob(*model, &record, ResourceFolder(), &setup);
    // A finished job leaves its file alone; a failed one leaves nothing named after it.
    hl::fuzz::Check(hl::fuzz::FilesStartingWith(g_folder, "Chart.prn") ==
                    (code == hl::pd::kPdOk ? 1U : 0U));
    ::unlink(Job().c_str());
    g_pack.Restore();
    return 0;
}
