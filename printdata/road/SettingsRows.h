// The table rows of a plug-in's print-settings file ("PrintSettings.ini"), as every front end
// that keeps its print modes there reads them: a section with the key "Num" (the row count,
// taken modulo 65,536) and the keys "Table1", "Table2", ... each a row of integers. The file is
// read with the line-by-line grammar of foundation/IniText.h ("Settings files read line by
// line"); a value's backslash-n is a line feed. A row's integers are separated by blanks,
// commas, tabs or line feeds; a token made only of digits, "-" and "+" is an integer (read as
// atoi does), any other token is skipped. A front end turns the rows into its own records.
#pragma once

#include "common/PdError.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hl::road {

// One section of a print-settings file to write: its name and its rows, each the text after
// its "TableN=".
struct SettingsSection {
    std::string_view name;
    std::span<const std::string> rows;
};

// The text of a print-settings file the reader below reads back: each section its "[name]"
// line, "Num=" its row count and "Table1=", "Table2=", ... its rows, every line ended by CR LF.
std::string SettingsRowsText(std::initializer_list<SettingsSection> sections);

// Splits `text` into `list` (cleared first) by the rule above: false when the text holds no
// token at all (list then empty), true otherwise (also when every token was skipped).
bool SplitSettingsNumbers(std::string_view text, std::vector<int32_t>& list);

// Whether every character of `text` is a digit, "-" or "+" (the empty text passes).
bool IsSettingsInteger(std::string_view text);

// The rows of section `section` of `settings`, each of at least `numbers` integers (the integers
// past them are kept): kPdOk; kPdMissingResource when the file does not exist or names a folder;
// kPdInvalid when "Num" is missing, not a number or 0, or a row is missing, holds no token or
// fewer than `numbers` integers; kPdNoMemory; kPdFailure for any other failure. `rows` is empty
// after a refusal.
pd::PdCode ReadSettingsRows(const std::filesystem::path& settings, const char* section,
                            size_t numbers, std::vector<std::vector<int32_t>>& rows);

// The same rows turned into a front end's records: `fill`(record, integers) for each row, in
// file order. ReadSettingsRows' codes; `table` is empty after a refusal.
template <typename Row, typename Fill>
pd::PdCode ReadSettingsTable(const std::filesystem::path& settings, const char* section,
                             size_t numbers, std::vector<Row>& table, Fill fill) {
    table.clear();
    try {
        std::vector<std::vector<int32_t>> rows;
        if (const pd::PdCode code = ReadSettingsRows(settings, section, numbers, rows);
            code != pd::PdCode::kPdOk) {
            return code;
        }
        std::vector<Row> records(rows.size());
        for (size_t n = 0; n < rows.size(); ++n) {
            fill(records[n], rows[n]);
        }
        table = std::move(records);
        return pd::PdCode::kPdOk;
    } catch (const std::bad_alloc&) {
        return pd::PdCode::kPdNoMemory;
    }
}

} // namespace hl::road
