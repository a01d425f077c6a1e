// Small helpers that the record store's source files share: keys, field
// access on record dictionaries and record entries.
#pragma once

#include "foundation/DateTime.h"
#include "foundation/Value.h"
#include "records/ClbCodec.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace hl::clbstore {

inline constexpr char kPrinterName[] = "printer_name";
inline constexpr char kSerialNo[] = "serial_no";
inline constexpr char kInkSet[] = "inkset";
inline constexpr char kClbList[] = "clb_list";
inline constexpr char kFilterIndex[] = "clb_filter_index";
inline constexpr char kClbData[] = "clb_data";
inline constexpr char kClbPath[] = "clb_path";
inline constexpr char kDryTime[] = "tmp_drytime";
inline constexpr char kDryTimeConfirm[] = "tmp_drytime_confirm";

inline std::string PrinterKey(int64_t n) {
    char key[24];
    std::snprintf(key, sizeof key, "%05lld", static_cast<long long>(n));
    return key;
}

inline std::string ClbKey(std::string_view printerKey, int64_t n) {
    char number[24];
    std::snprintf(number, sizeof number, "_%05lld", static_cast<long long>(n));
    return std::string(printerKey) + number;
}

// The printer key of a record key: everything before the last underscore.
inline std::string_view PrinterKeyOf(std::string_view clbKey) {
    const size_t at = clbKey.rfind('_');
    return at == std::string_view::npos ? std::string_view() : clbKey.substr(0, at);
}

inline std::string Field(size_t offset) {
    return clb::BlockKey(offset);
}

inline int64_t NumberAt(const Value& dic, std::string_view key) {
    const Value* v = dic.find(key);
    return v != nullptr ? v->toInt() : 0;
}

inline int64_t NumberAt(const Value& record, size_t offset) {
    return NumberAt(record, Field(offset));
}

inline std::string TextAt(const Value& dic, std::string_view key) {
    const Value* v = dic.find(key);
    return v != nullptr ? std::string(v->toText()) : std::string();
}

inline std::string TextAt(const Value& record, size_t offset) {
    return TextAt(record, Field(offset));
}

// The six numbers of a date group of a record dictionary.
inline DateNumbers DateAt(const Value& record, size_t offset) {
    DateNumbers d{};
    for (size_t i = 0; i < 6; ++i) {
        d[i] = static_cast<int32_t>(NumberAt(record, offset + 2 * i));
    }
    return d;
}

inline void SetDate(Value& record, size_t offset, const DateNumbers& d) {
    for (size_t i = 0; i < 6; ++i) {
        record[Field(offset + 2 * i)] = d[i];
    }
}

// A date handed in by a screen, split in local time; six zeros for none.
inline DateNumbers LocalNumbers(const Value* date) {
    if (date == nullptr || date->asDate() == nullptr) {
        return DateNumbers{};
    }
    return DividingDate(*date->asDate(), TimeZone::Local());
}

inline const Value* RecordOf(const Value& entry) {
    return entry.find(kClbData);
}

} // namespace hl::clbstore
