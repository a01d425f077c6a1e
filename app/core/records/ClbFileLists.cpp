// The record lists of the screens: the filter per screen mode, the frozen list
// of a running wizard, the row lookups, cell and detail values, the remaining
// drying time and the sort by column. Nothing here writes a file.
#include "foundation/DateTime.h"
#include "records/ClbFileModel.h"
#include "records/ClbStoreUtil.h"
#include "settings/DateStyle.h"
#include "settings/Localize.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace hl {

using namespace clbstore;
namespace fs = std::filesystem;

namespace {

// The confirmation status takes the place of the main one only for a measured record that has a
// confirmation status. Measured with confirmation 0 shows as measured; measured with confirmation
// 5 shows as 5; any other main status shows unchanged, whatever the confirmation field holds.
int64_t DisplayStatus(const Value& record) {
    const int64_t status = NumberAt(record, clb::kStatus);
    const int64_t confirm = NumberAt(record, clb::kConfirmStatus);
    return status == clb::kStatusMeasured && confirm != 0 ? confirm : status;
}

// Has the same two members as a filtered entry, so that code reading rows or counts needs no
// special case for a printer without a list.
Value EmptyList() {
    Value entry = Value::dictionary();
    entry[kClbList] = Value::dictionary();
    entry[kFilterIndex] = Value::array();
    return entry;
}

// An empty string stands for "no such row", and callers test for it. With three index entries,
// rows 0 to 2 give a key, while -1 and 3 give the empty string.
std::string KeyAt(const Value& list, int32_t row) {
    const Value* index = list.find(kFilterIndex);
    if (row < 0 || index == nullptr || static_cast<size_t>(row) >= index->size()) {
        return {};
    }
    return std::string(index->at(static_cast<size_t>(row))->toText());
}

// The entry is looked up inside the list passed in, so callers keep that list in a named local for
// as long as they use the pointer.
const Value* RecordIn(const Value& list, std::string_view clbKey) {
    const Value* records = list.find(kClbList);
    const Value* entry = records != nullptr ? records->find(clbKey) : nullptr;
    return entry != nullptr ? RecordOf(*entry) : nullptr;
}

std::string Localized(std::string_view key) {
    return GetLocalizeStringFromDic(key, GetLocalizeIniDic().get());
}

// Only the sign of the result matters. Digits are compared as characters, so "10" comes before
// "9".
int CompareNoCase(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str());
}

// The value a record shows in a column, as text; none for other columns.
std::optional<std::string> SortValue(const Value& record, std::string_view column,
                                     std::string_view model) {
    const auto index = static_cast<int32_t>(NumberAt(record, clb::kCalibIndex));
    if (column == kListPaper || column == kListQuality) {
        const Value description = GetCalibIndexDicFromPrinterNameAndCalibIndex(model, index);
        return TextAt(description, column == kListPaper ? "media_name" : "quality");
    }
    if (column == kListApply) {
        return std::to_string(NumberAt(record, clb::kApply));
    }
    if (column == kListStatus) {
        // Uses the same merged status as the list cell, so that the sort order agrees with what
        // the user sees in the column.
        return std::to_string(DisplayStatus(record));
    }
    if (column == kListComment) {
        return TextAt(record, clb::kComment);
    }
    // No value means the column cannot be sorted by; clbDicSort then leaves the rows in path
    // order.
    return std::nullopt;
}

} // namespace

// Dropping the frozen list makes shownList filter live again under the new mode. Entering mode 2
// also raises the start flag, so the next filteredEntry call picks the confirmation rows afresh;
// the old remembered keys need no clearing because that call replaces them.
void ClbFileModel::setCurrentMode(int32_t mode) {
    m_lockedClbDic = Value::dictionary();
    m_currentMode = mode;
    m_filteringWizardConfirmStart = mode == 2 ? 1 : 0;
}

// A nonzero start in mode 2 makes the next filteredEntry call choose the rows anew. In other modes
// the flag is kept at 0.
void ClbFileModel::setFilteringWizardConfirmStart(uint16_t start) {
    m_filteringWizardConfirmStart = m_currentMode == 2 ? start : 0;
}

// Builds a copy of one printer's entry with only the rows the mode lets through: none in mode 0,
// measured records without confirmation at the start of mode 2, the remembered rows later in mode
// 2, measured records with a confirmation status in mode 3, and all records in other modes. It is
// not a pure query: the first call after a mode 2 start fixes the remembered rows. An unknown
// printer gives an empty list.
Value ClbFileModel::filteredEntry(std::string_view printerKey) {
    const Value* source = printerEntry(printerKey);
    Value out = Value::dictionary();
    if (source != nullptr) {
        for (const char* key : {kPrinterName, kSerialNo, kInkSet}) {
            if (const Value* v = source->find(key)) {
                out[key] = *v;
            }
        }
    }
    Value list = Value::dictionary();
    Value index = Value::array();
    // The record and its key are added together, so every key in the index can be found in the
    // list. The index carries the row order.
    auto pass = [&](const std::string& key, const Value& entry) {
        list[key] = entry;
        index.append(key);
    };
    const Value* records = source != nullptr ? source->find(kClbList) : nullptr;
    const auto count = records != nullptr ? static_cast<int64_t>(records->size()) : 0;
    const bool confirmStart = m_currentMode == 2 && m_filteringWizardConfirmStart != 0;
    size_t remembered = 0;
    // Walks the records by number and not by dictionary order. Keys must therefore run from 0 to
    // count - 1: with three records only numbers 0, 1 and 2 are tried, and a number without a
    // record is skipped.
    for (int64_t n = 0; n < count; ++n) {
        const std::string key = ClbKey(printerKey, n);
        const Value* entry = records->find(key);
        const Value* record = entry != nullptr ? RecordOf(*entry) : nullptr;
        if (record == nullptr) {
            continue;
        }
        const int64_t status = NumberAt(*record, clb::kStatus);
        const int64_t confirm = NumberAt(*record, clb::kConfirmStatus);
        if (m_currentMode == 0) {
            break;
        }
        if (m_currentMode == 2 && confirmStart) {
            if (status == clb::kStatusMeasured && confirm == 0) {
                pass(key, *entry);
            }
        } else if (m_currentMode == 2) {
            // The rows of a running confirmation stay those fixed at its start.
            if (status != clb::kStatusMeasured) {
                continue;
            }
            if (remembered >= m_newIndexArr.size()) {
                break;
            }
            // Here record n only serves to take the next remembered key; the row added is the
            // remembered one. With records 0, 1 and 3 measured and the keys of 1 and 3 remembered,
            // n = 0 adds 1, n = 1 adds 3 and n = 3 ends the loop. Rows thus stay visible after
            // their confirmation status has changed.
            const std::string kept(m_newIndexArr.at(remembered++)->toText());
            // A remembered key that this printer's records do not hold adds no row. There is one
            // remembered array, not one per printer.
            if (const Value* keptEntry = records->find(kept)) {
                pass(kept, *keptEntry);
            }
        } else if (m_currentMode == 3) {
            if (status == clb::kStatusMeasured && confirm != 0) {
                pass(key, *entry);
            }
        } else {
            pass(key, *entry);
        }
    }
    // The keys must be remembered before index is moved into the result below. Clearing the flag
    // makes later calls show these same rows; a call for an unknown printer uses up the flag too
    // and remembers no rows.
    if (confirmStart) {
        m_newIndexArr = index;
        m_filteringWizardConfirmStart = 0;
    }
    out[kClbList] = std::move(list);
    out[kFilterIndex] = std::move(index);
    return out;
}

// Only the named printer's entry is filtered; the others stay complete in the copy. The filter is
// applied live, even while a list is frozen.
Value ClbFileModel::getFilteredClbDic(std::string_view printerKey) {
    Value copy = m_commonClbDic;
    copy[printerKey] = filteredEntry(printerKey);
    return copy;
}

// Selects by status alone: neither the screen mode nor the remembered or frozen rows play a part,
// and none of them is changed.
Value ClbFileModel::getFilteredClbDicWithStatus(std::string_view printerKey, int32_t status) const {
    Value copy = m_commonClbDic;
    const Value* source = printerEntry(printerKey);
    Value out = Value::dictionary();
    Value list = Value::dictionary();
    Value index = Value::array();
    if (source != nullptr) {
        for (const char* key : {kPrinterName, kSerialNo, kInkSet}) {
            if (const Value* v = source->find(key)) {
                out[key] = *v;
            }
        }
        const Value* records = source->find(kClbList);
        const auto count = records != nullptr ? static_cast<int64_t>(records->size()) : 0;
        for (int64_t n = 0; n < count; ++n) {
            const std::string key = ClbKey(printerKey, n);
            const Value* entry = records->find(key);
            const Value* record = entry != nullptr ? RecordOf(*entry) : nullptr;
            if (record == nullptr) {
                continue;
            }
            const int64_t confirm = NumberAt(*record, clb::kConfirmStatus);
            // Either status may match. The test for a nonzero confirmation keeps a query for
            // status 0 from matching every record that merely has no confirmation.
            if (NumberAt(*record, clb::kStatus) == status || (confirm != 0 && confirm == status)) {
                list[key] = *entry;
                index.append(key);
            }
        }
    }
    out[kClbList] = std::move(list);
    out[kFilterIndex] = std::move(index);
    copy[printerKey] = std::move(out);
    return copy;
}

// As soon as any list is frozen, the live filter is out of use for all printers: one that is
// missing from the frozen dictionary shows no rows. The result is a copy, so callers take it once
// and do all lookups of a query on it.
Value ClbFileModel::shownList(std::string_view printerKey) {
    if (m_lockedClbDic.size() > 0) {
        const Value* frozen = m_lockedClbDic.find(printerKey);
        return frozen != nullptr ? *frozen : EmptyList();
    }
    return filteredEntry(printerKey);
}

// With nothing frozen this runs the filter, so in mode 2 merely counting can be the call that
// fixes the rows.
int32_t ClbFileModel::getFilteredClbListCount(std::string_view printerKey) {
    const Value list = shownList(printerKey);
    const Value* records = list.find(kClbList);
    return records != nullptr ? static_cast<int32_t>(records->size()) : 0;
}

std::string ClbFileModel::getClbKeyFromListIndex(std::string_view printerKey, int32_t row) {
    return KeyAt(shownList(printerKey), row);
}

// A list without rows gives -1, but a key that is not among existing rows gives 0, the first row.
// A result of 0 is thus no proof that the key was found.
int32_t ClbFileModel::getListIndexFromClbKey(std::string_view printerKey, std::string_view clbKey) {
    const Value list = shownList(printerKey);
    const Value* index = list.find(kFilterIndex);
    if (index == nullptr || index->size() == 0) {
        return -1;
    }
    for (size_t i = 0; i < index->size(); ++i) {
        if (index->at(i)->toText() == clbKey) {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}

// Searches the live filter and not a frozen list, and compares the path text exactly. Both an
// empty list and an unmatched path give 0.
int32_t ClbFileModel::getListIndexFromFilePath(std::string_view printerKey,
                                               const fs::path& filePath) {
    const Value list = filteredEntry(printerKey);
    const Value* index = list.find(kFilterIndex);
    const Value* records = list.find(kClbList);
    const std::string wanted = filePath.string();
    for (size_t i = 0; index != nullptr && i < index->size(); ++i) {
        const Value* entry = records->find(index->at(i)->toText());
        if (entry != nullptr && TextAt(*entry, kClbPath) == wanted) {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}

// Takes the printer's name, where the key lookups above take its key. A null Value is returned for
// a row that does not exist and for an unknown column. Apply and status come back as numbers, not
// as the text that sorting uses.
Value ClbFileModel::getCompensationListItem(std::string_view printerName,
                                            std::string_view identifier, int32_t row) {
    const Value list = shownList(getPrinterKeyFromName(printerName));
    const std::string key = KeyAt(list, row);
    const Value* record = key.empty() ? nullptr : RecordIn(list, key);
    if (record == nullptr) {
        return Value();
    }
    if (identifier == kListApply) {
        return NumberAt(*record, clb::kApply);
    }
    if (identifier == kListStatus) {
        return DisplayStatus(*record);
    }
    if (identifier == kListComment) {
        return TextAt(*record, clb::kComment);
    }
    if (identifier == kListPaper || identifier == kListQuality) {
        const Value description = GetCalibIndexDicFromPrinterNameAndCalibIndex(
            printerName, static_cast<int32_t>(NumberAt(*record, clb::kCalibIndex)));
        const Value* v = description.find(identifier == kListPaper ? "media_name" : "quality");
        return v != nullptr ? *v : Value();
    }
    return Value();
}

namespace {

// Gives the minutes left as ":" and a whole number, worked out from the entry's full drying time
// and the print date found at dateOffset. The dry key and the date offset must belong to the same
// print, plain or confirmation.
std::string DryText(const Value& list, std::string_view key, const char* dryKey, size_t dateOffset,
                    Date now) {
    const Value* records = list.find(kClbList);
    const Value* entry = records != nullptr && !key.empty() ? records->find(key) : nullptr;
    const Value* dry = entry != nullptr ? entry->find(dryKey) : nullptr;
    const Value* record = entry != nullptr ? RecordOf(*entry) : nullptr;
    // Without a drying time or a record the text is empty, which differs from ":0", the text for
    // drying that is over.
    if (dry == nullptr || record == nullptr) {
        return {};
    }
    const int64_t minutes = dry->toInt();
    const DateNumbers d = DateAt(*record, dateOffset);
    const auto printed = CombinationDate(d[0], d[1], d[2], d[3], d[4], d[5]);
    // A date that cannot be put together counts as no time elapsed, so the full drying time is
    // shown.
    const double elapsed = printed ? now.secondsSince1970 - printed->secondsSince1970 : 0.0;
    // Rounds up, so a begun minute still counts. With 30 minutes and 620 seconds elapsed, (1800 -
    // 620) / 60 is 19.67 and ":20" is shown.
    const double left = std::ceil((static_cast<double>(minutes) * 60.0 - elapsed) / 60.0);
    // The full time stays in place when more than that seems to be left, which happens when the
    // print date lies ahead of the clock. Past the end the value is held at 0.
    int64_t shown = minutes;
    if (left < 0) {
        shown = 0;
    } else if (left <= static_cast<double>(minutes)) {
        shown = static_cast<int64_t>(left);
    }
    return ":" + std::to_string(shown);
}

} // namespace

std::string ClbFileModel::getPrintedDryTime(std::string_view printerKey, int32_t row) {
    // One copy serves both the row lookup and the text, so the key and the entry come from the
    // same list.
    const Value list = shownList(printerKey);
    return DryText(list, KeyAt(list, row), kDryTime, clb::kPrintDate, now());
}

std::string ClbFileModel::getPrintedDryTime_confirm(std::string_view printerKey, int32_t row) {
    const Value list = shownList(printerKey);
    return DryText(list, KeyAt(list, row), kDryTimeConfirm, clb::kConfirmPrintDate, now());
}

// Starts from the description of the record's chart and lays the record's own values over it, so a
// name present in both ends up with the record's value. A row that does not exist gives a null
// Value.
Value ClbFileModel::getInformationListItemDic(std::string_view printerName, int32_t row) {
    const std::string printerKey = getPrinterKeyFromName(printerName);
    const Value list = shownList(printerKey);
    const std::string key = KeyAt(list, row);
    const Value* record = key.empty() ? nullptr : RecordIn(list, key);
    if (record == nullptr) {
        return Value();
    }
    const std::string model = getPrinterNameFromKey(printerKey).value_or(std::string());
    Value out = GetCalibIndexDicFromPrinterNameAndCalibIndex(
        model, static_cast<int32_t>(NumberAt(*record, clb::kCalibIndex)));
    // The assignments below need a dictionary even when no description was found for the chart.
    if (!out.isDictionary()) {
        out = Value::dictionary();
    }
    // Passes the stored value on in its own type; a missing field becomes 0.
    auto number = [&](size_t offset) {
        const Value* v = record->find(Field(offset));
        return v != nullptr ? *v : Value(0);
    };
    out[kPrinterName] = model;
    out[kSerialNo] = TextAt(*record, clb::kSerialNo);
    out["print_date"] = ShownDateTime(DateAt(*record, clb::kPrintDate));
    out["mes_date"] = ShownDateTime(DateAt(*record, clb::kMeasureDate));
    out["comment"] = TextAt(*record, clb::kComment);
    out["mes_machine"] = TextAt(*record, clb::kInstrument);
    out["temperature"] = number(clb::kTemperature);
    out["humidity"] = number(clb::kHumidity);
    out["apply"] = number(clb::kApply);
    // The raw main status, with the confirmation status given separately below, unlike the list
    // cell, which merges the two.
    out["status"] = number(clb::kStatus);
    out["print_date_confirm"] = ShownDateTime(DateAt(*record, clb::kConfirmPrintDate));
    out["mes_date_confirm"] = ShownDateTime(DateAt(*record, clb::kConfirmMeasureDate));
    out["status_confirm"] = number(clb::kConfirmStatus);
    out["precision"] = number(clb::kConfirmPrecision);
    return out;
}

// Built from the chart description and the arguments alone; no record, mode or list is consulted.
Value ClbFileModel::getApplyPanelItemDic(std::string_view modelName, int32_t calibIndex,
                                         int32_t apply) const {
    const Value description = GetCalibIndexDicFromPrinterNameAndCalibIndex(modelName, calibIndex);
    Value out = Value::dictionary();
    out["media_name"] = TextAt(description, "media_name");
    out["quality"] = TextAt(description, "quality");
    out["ink_info"] = Localized(NumberAt(description, "ink_info") != 0 ? "BInk_Mat" : "BInk_Photo");
    out["mike_weeb"] =
        Localized(NumberAt(description, "mike_weeb") == 1 ? "Apply_info_On" : "Apply_info_Off");
    // There are three outcomes: a value other than 1 reads as off, 1 reads as on, and 1 for a
    // chart that can also be applied to another chart index reads as "on / off", since both then
    // apply.
    if (NumberAt(description, "super") != 1) {
        out["super"] = Localized("Apply_info_Off");
    } else if (GetApplyOtherCalibIndexFromPrinterNameCalibIndex(modelName, calibIndex)) {
        out["super"] = Localized("Apply_info_On") + " / " + Localized("Apply_info_Off");
    } else {
        out["super"] = Localized("Apply_info_On");
    }
    out["both"] = Localized("Apply_info_Off");
    out["apply"] = apply;
    return out;
}

// Sorts the visible records in memory by handing them out anew among the keys they already occupy.
// A record key therefore names a place and not a lasting record: keys obtained before a sort may
// lead to other records afterwards. Records hidden by the filter keep their keys.
int32_t ClbFileModel::clbDicSort(std::string_view printerName, bool ascending,
                                 std::string_view sortKind, int32_t row) {
    const std::string printerKey = getPrinterKeyFromName(printerName);
    // A frozen list keeps its rows by record key: re-keying the records under
    // it would make its rows (and every write through them) lead to other
    // records. Its order is fixed anyway, so the sort waits until it thaws.
    if (m_lockedClbDic.find(printerKey) != nullptr) {
        return row;
    }
    const Value filtered = filteredEntry(printerKey);
    Value* target = printerEntry(printerKey);
    if (target == nullptr) {
        return 0;
    }
    const Value* index = filtered.find(kFilterIndex);
    const Value* records = filtered.find(kClbList);
    std::vector<Value> rows;
    // The rows are copies, so writing them back below cannot overwrite one that is still to be
    // placed.
    for (size_t i = 0; i < index->size(); ++i) {
        rows.push_back(*records->find(index->at(i)->toText()));
    }
    // The selection is remembered by file path because the keys change hands. A row out of range
    // leaves it empty, meaning no selection.
    const std::string selected =
        row >= 0 && static_cast<size_t>(row) < rows.size() ? TextAt(rows[row], kClbPath) : "";

    // By path first, so that rows equal in the column keep their path order.
    std::stable_sort(rows.begin(), rows.end(), [](const Value& a, const Value& b) {
        return CompareNoCase(TextAt(a, kClbPath), TextAt(b, kClbPath)) < 0;
    });
    const std::string model = TextAt(*target, kPrinterName);
    std::stable_sort(rows.begin(), rows.end(), [&](const Value& a, const Value& b) {
        const Value* ra = RecordOf(a);
        const Value* rb = RecordOf(b);
        const auto va = SortValue(ra ? *ra : Value(), sortKind, model);
        const auto vb = SortValue(rb ? *rb : Value(), sortKind, model);
        // Whether there is a value depends on the column alone, so it is missing for all rows or
        // for none. Returning false then treats all rows as equal and keeps the path order.
        if (!va || !vb) {
            return false;
        }
        // Descending swaps the operands instead of reversing the result, so that equal rows keep
        // their ascending path order in both directions.
        return ascending ? CompareNoCase(*va, *vb) < 0 : CompareNoCase(*vb, *va) < 0;
    });

    Value& list = (*target)[kClbList];
    // Without a selection to follow, the caller gets its own row number back.
    int32_t result = row;
    bool found = false;
    for (size_t j = 0; j < rows.size(); ++j) {
        if (!found && !selected.empty() && TextAt(rows[j], kClbPath) == selected) {
            result = static_cast<int32_t>(j);
            found = true;
        }
        // The j-th sorted record goes to the j-th visible key. If K0 holds b.x, K2 holds a.x and
        // K1 is hidden, an ascending sort by path order puts a.x in K0 and b.x in K2; a selection
        // on row 0 returns 1. The move empties rows[j], so the path comparison has to come first.
        list[index->at(j)->toText()] = std::move(rows[j]);
    }
    return result;
}

} // namespace hl
