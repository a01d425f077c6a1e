// The list of the remote-measurement screen: the record files of a folder
// that the operator chose, apart from the printers' records; and the writing
// of a remote measurement as a new record file.
#include "foundation/DateTime.h"
#include "foundation/StringUtil.h"
#include "records/ClbFileModel.h"
#include "records/ClbStoreUtil.h"
#include "settings/DateStyle.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cctype>
#include <strings.h>
#include <sys/stat.h>

namespace hl {

using namespace clbstore;
namespace fs = std::filesystem;

namespace {

// An entry holds the decoded record under kClbData and these two beside it. The name is the last
// path component only, so the folder is not kept in the entry.
constexpr char kFileName[] = "clb_filename";
constexpr char kFileDate[] = "clb_filedate";

// Plain decimal without padding, so the text order of keys is not the row order ("10" sorts before
// "2"); walk the rows by number. Row -1 gives "-1", a key no entry has, so a lookup without a
// selection finds nothing.
std::string RowKey(int64_t n) {
    return std::to_string(n);
}

// The modification date of the file, following a symbolic link.
std::optional<Date> ModificationDate(const fs::path& file) {
    // stat, not lstat, is what follows the link. Seconds and nanoseconds are joined into one
    // fraction: 12 s and 500000000 ns give 12.5.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return Date{static_cast<double>(st.st_mtim.tv_sec) +
                static_cast<double>(st.st_mtim.tv_nsec) / 1e9};
}

} // namespace

// Replaces the whole list, so row numbers and entry pointers from an earlier call no longer hold.
// Subfolders are not entered. A folder that cannot be opened leaves the list empty, and the result
// is still true.
bool ClbFileModel::readClb2File(const fs::path& folder) {
    m_centerClbDic = Value::dictionary();
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string ext = AsciiLower(it->path().extension().string());
        if (ext == ".clb") {
            files.push_back(it->path());
        }
    }
    // Directory iteration has no defined order; sorting by path gives the same rows for the same
    // files on each call.
    std::sort(files.begin(), files.end());
    int64_t n = 0;
    for (const fs::path& file : files) {
        // Decoded in memory only: the operator's folder is not written to.
        auto read = ClbCodec::readClbFile(file);
        if (!read) {
            // A file that does not decode uses up no number. With a.clb, b.clb and c.clb where
            // b.clb fails, a.clb is row 0 and c.clb row 1. The sort depends on keys running from 0
            // to count - 1 without gaps.
            continue;
        }
        Value entry = Value::dictionary();
        entry[kClbData] = std::move(read->record);
        entry[kFileName] = file.filename().string();
        // Without a readable date the field is left out, and its readers handle the absence.
        if (const auto date = ModificationDate(file)) {
            entry[kFileDate] = *date;
        }
        m_centerClbDic[RowKey(n++)] = std::move(entry);
    }
    return true;
}

std::optional<Value> ClbFileModel::getClb2DicFromListIndex(int32_t row) const {
    const Value* entry = m_centerClbDic.find(RowKey(row));
    return entry != nullptr ? std::optional<Value>(*entry) : std::nullopt;
}

int32_t ClbFileModel::getClb2ListCount() const {
    return static_cast<int32_t>(m_centerClbDic.size());
}

Value ClbFileModel::getCompensationList2Item(std::string_view identifier, int32_t row) const {
    const Value* entry = m_centerClbDic.find(RowKey(row));
    if (entry == nullptr) {
        return Value();
    }
    if (identifier == kListFileName) {
        return TextAt(*entry, kFileName);
    }
    if (identifier == kListFileDate) {
        const Value* date = entry->find(kFileDate);
        return ShownDateTime(date != nullptr && date->asDate() != nullptr
                                 ? std::optional<Date>(*date->asDate())
                                 : std::nullopt);
    }
    // An unknown column gives the same null value as an unknown row.
    return Value();
}

// Builds a fresh record from the measurement fields and writes it to the path the caller chose.
// The remote list in memory is not touched; readClb2File has to run again to show a new file.
bool ClbFileModel::writeClb2Dic(const Value& measurement, const fs::path& filePath) {
    const std::string model = TextAt(measurement, kPrinterName);
    const auto index =
        GetCalibIndex(model, TextAt(measurement, "media_name"), TextAt(measurement, "quality"),
                      static_cast<int32_t>(NumberAt(measurement, "ink_info")));
    // A record without a calibration index of the model could never be used.
    if (!index) {
        return false;
    }
    Value record = Value::dictionary();
    record[Field(clb::kModelName)] = model;
    record[Field(clb::kSerialNo)] = TextAt(measurement, kSerialNo);
    // The record starts as measured and not applied, as its chart was already measured elsewhere.
    // The measurement results themselves are added by the write mode below.
    record[Field(clb::kStatus)] = clb::kStatusMeasured;
    record[Field(clb::kApply)] = 0;
    record[Field(clb::kInstrument)] = TextAt(measurement, "mes_machine");
    SetDate(record, clb::kPrintDate, LocalNumbers(measurement.find("print_date")));
    SetDate(record, clb::kMeasureDate, LocalNumbers(measurement.find("mes_date")));
    record[Field(clb::kCalibIndex)] = *index;
    record[Field(clb::kTemperature)] = NumberAt(measurement, "temperature");
    record[Field(clb::kHumidity)] = NumberAt(measurement, "humidity");
    record[Field(clb::kComment)] = TextAt(measurement, "comment");
    return writeClbFile(record, filePath, kWriteMeasurement);
}

// Sorts copies of the rows, renumbers them from 0 and returns the new row of the selected entry.
// With b, c, a and row 0 selected, an ascending name sort gives a, b, c and returns 1.
int32_t ClbFileModel::clb2DicSort(bool ascending, std::string_view sortKind, int32_t row) {
    std::vector<Value> rows;
    for (int32_t n = 0; n < getClb2ListCount(); ++n) {
        if (const Value* e = m_centerClbDic.find(RowKey(n))) {
            rows.push_back(*e);
        }
    }
    // No row selected (-1), or a row without an entry: the list is sorted all
    // the same, and the row is answered back.
    const Value* selectedEntry = m_centerClbDic.find(RowKey(row));
    // The name is copied because the entry pointer does not outlive the rebuild of the dictionary
    // below. It identifies the row, as names within one folder are unique.
    const std::optional<std::string> selected =
        selectedEntry != nullptr ? std::optional(TextAt(*selectedEntry, kFileName)) : std::nullopt;
    auto less = [&](const Value& a, const Value& b) {
        if (sortKind == kListFileName) {
            const std::string na = TextAt(a, kFileName);
            const std::string nb = TextAt(b, kFileName);
            // Descending swaps the operands instead of negating the result, so equal names still
            // compare as not less, as std::stable_sort requires.
            return ascending ? strcasecmp(na.c_str(), nb.c_str()) < 0
                             : strcasecmp(nb.c_str(), na.c_str()) < 0;
        }
        if (sortKind == kListFileDate) {
            const Value* da = a.find(kFileDate);
            const Value* db = b.find(kFileDate);
            // A missing date counts as 0, so such rows come first in ascending order.
            const double ta = da && da->asDate() ? da->asDate()->secondsSince1970 : 0.0;
            const double tb = db && db->asDate() ? db->asDate()->secondsSince1970 : 0.0;
            return ascending ? ta < tb : tb < ta;
        }
        // An unknown sort kind makes all rows equal, and the stable sort then keeps their order.
        return false;
    };
    std::stable_sort(rows.begin(), rows.end(), less);
    int32_t result = row;
    m_centerClbDic = Value::dictionary();
    for (size_t j = 0; j < rows.size(); ++j) {
        // The name must be compared before the row is moved into the dictionary.
        if (selected && TextAt(rows[j], kFileName) == *selected) {
            result = static_cast<int32_t>(j);
        }
        m_centerClbDic[RowKey(static_cast<int64_t>(j))] = std::move(rows[j]);
    }
    return result;
}

} // namespace hl
