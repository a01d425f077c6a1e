// The checks that a record file picked by the operator passes before it joins
// the records of the selected printer.
//
// The facts about the selected printer and its model come from the printer
// host, the instrument host and the printer definitions; they reach the checks
// through ClbImportTarget so that the checks need none of those services.
#pragma once

#include "foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

// Message keys of the import.
inline constexpr char kErrImportUnreadable[] = "ERR0031";
inline constexpr char kErrImportNotRecord[] = "ERR0019";
inline constexpr char kErrImportModel[] = "ERR0008";
inline constexpr char kErrImportSerial[] = "ERR0011";
inline constexpr char kErrImportInkSet[] = "ERR0023";

struct ClbImportTarget {
    std::string modelName;     // the selected printer's model name
    std::string serialNo;      // its serial number
    int32_t inkSet = 0;        // its black-ink set, 0 or 1
    bool allPaperDisp = false; // the model shows the papers of both black inks
    // The instrument named in a record is loaded and accepts the model.
    std::function<bool(std::string_view instrument, std::string_view model)> instrumentAccepts;
    // The model's printer definition lists the calibration index.
    std::function<bool(std::string_view model, int32_t calibIndex)> calibIndexDefined;
    // The black-ink set the model's definition gives the index (0, 1; -1 none).
    std::function<int32_t(std::string_view model, int32_t calibIndex)> calibIndexInkSet;
};

// A record that passed: its dictionary, and the bytes to store unchanged
// (the file as read, never applied).
struct ClbImportedRecord {
    Value record;
    std::vector<uint8_t> bytes;
};

// Reads and checks the file. Answers none when it passes (and fills
// `imported`), else the message key of the first check that failed:
//   "ERR0031" unreadable;
//   "ERR0019" 351 bytes or fewer, larger than the largest record (read not at
//             all), not measured, header version not 400, or
//             shorter than its header says;
//   "ERR0008" another model; "ERR0011" another serial number;
//   "ERR0019" instrument not loaded or refusing the model, or calibration
//             index unknown to the model;
//   "ERR0023" the index's black ink differs from the printer's (unless the
//             model shows all papers).
// When a decoded record fails, errDic receives "printer_name", "serial_no",
// "ink_info" and "comment" of the record.
std::optional<std::string> updateClbDicOfReadData(const ClbImportTarget& target,
                                                  const std::filesystem::path& filePath,
                                                  Value& errDic, ClbImportedRecord* imported);

} // namespace hl
