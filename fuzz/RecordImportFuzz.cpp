// Record files reach the application from outside in two ways: the operator imports a file he
// picked, and the remote-measurement screen lists every record file of a folder he chose.
// Whatever such a file holds, the import checks and the folder reader must neither crash nor
// read past its bytes, and the folder's list must answer and sort whatever it read.
#include "FuzzScratch.h"
#include "records/ClbFileModel.h"
#include "records/ClbImport.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>

namespace {

std::filesystem::path g_folder;
std::filesystem::path g_file;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Dates are converted between local time and GMT; a fixed zone keeps runs repeatable.
    ::setenv("TZ", "UTC", 1);
    g_folder = hl::fuzz::MakeScratchFolder("fuzz-records");
    g_file = g_folder / "picked.clb";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hl::fuzz::WriteScratchFile(g_file, std::span(data, size));

    // The printer the record names, accepting everything else, so that a record passes as far
    // as its bytes allow.
    hl::ClbImportTarget target;
    const hl::Value decoded = hl::ClbCodec::clbBinToXml(std::span(data, size), std::nullopt);
    for (auto [field, text] : {std::pair{hl::clb::kModelName, &target.modelName},
                               std::pair{hl::clb::kSerialNo, &target.serialNo}}) {
        if (const hl::Value* v = decoded.find(hl::clb::BlockKey(field))) {
            *text = std::string(v->toText());
        }
    }
    target.instrumentAccepts = [](std::string_view, std::string_view) { return true; };
    target.calibIndexDefined = [](std::string_view, int32_t) { return true; };
    target.calibIndexInkSet = [](std::string_view, int32_t) { return 0; };
    hl::Value errDic = hl::Value::dictionary();
    hl::ClbImportedRecord imported;
    const auto failure = hl::updateClbDicOfReadData(target, g_file, errDic, &imported);
    if (!failure && (!imported.record.isDictionary() || imported.bytes.size() != size)) {
        std::abort(); // passed without the record or the bytes to store
    }

    hl::ClbFileModel model;
    (void)model.readClb2File(g_folder);
    const int32_t rows = model.getClb2ListCount();
    if (rows > 1) {
        std::abort(); // the folder holds one file
    }
    for (int32_t row = -1; row <= rows; ++row) {
        (void)model.getCompensationList2Item(hl::kListFileName, row);
        (void)model.getCompensationList2Item(hl::kListFileDate, row);
        (void)model.getClb2DicFromListIndex(row);
    }
    (void)model.clb2DicSort(false, hl::kListFileDate, 0);
    (void)model.clb2DicSort(true, hl::kListFileName, -1);
    if (model.getClb2ListCount() != rows) {
        std::abort(); // sorting lost or made rows
    }
    return 0;
}
