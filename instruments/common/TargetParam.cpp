#include "TargetParam.h"

#include "foundation/IniText.h"
#include "foundation/StringUtil.h"

#include <cstdio>

namespace hl::instr {
namespace {

// The rows of a table entry, or null.
const Array* Rows(const Value* description, std::string_view key) {
    if (description == nullptr) {
        return nullptr;
    }
    const Value* table = description->find(key);
    return table != nullptr ? table->asArray() : nullptr;
}

std::string_view TextAt(const Value& row, std::size_t column) {
    const Value* cell = row.at(column);
    return cell != nullptr ? cell->toText() : std::string_view();
}

// Appends the integer parts of the L*a*b* texts, as doubles, while room remains; answers the
// number of patches written.
std::size_t AppendTruncated(const Value& texts, std::span<double> out, std::size_t& at) {
    std::size_t written = 0;
    for (std::size_t i = 0; i + 3 <= texts.size() && at + 3 <= out.size(); i += 3) {
        for (std::size_t c = 0; c < 3; ++c) {
            out[at++] = LeadingInt(texts.at(i + c)->toText());
        }
        ++written;
    }
    return written;
}

const Value* Field(const Value* target, std::string_view key) {
    return target != nullptr ? target->find(key) : nullptr;
}

} // namespace

std::optional<LabColumns> FindLabColumns(const Value& formatRow) {
    static constexpr std::string_view kNames[3] = {"lab_l", "lab_a", "lab_b"};
    std::optional<std::size_t> found[3];
    for (std::size_t i = 0; i < formatRow.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            if (CompareNoCase(TextAt(formatRow, i), kNames[c]) == 0) {
                found[c] = i;
            }
        }
    }
    if (!found[0] || !found[1] || !found[2]) {
        return std::nullopt;
    }
    return LabColumns{*found[0], *found[1], *found[2]};
}

InstrumentCode GetGradationParam(const Value* description, std::span<int32_t> out) {
    const Array* rows = Rows(description, "DATA");
    if (rows == nullptr) {
        return kInstrParameter;
    }
    std::size_t at = 0;
    for (const Value& row : *rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (at >= out.size()) {
                return kInstrParameter;
            }
            out[at++] = LeadingInt(TextAt(row, i));
        }
    }
    return kInstrOk;
}

std::optional<Value> SetGradationParam(int32_t rows, int32_t perRow,
                                       std::span<const int32_t> values) {
    if (rows < 1 || perRow < 1 ||
        values.size() < static_cast<std::size_t>(rows) * static_cast<std::size_t>(perRow)) {
        return std::nullopt;
    }
    Value table = Value::array();
    std::size_t at = 0;
    for (int32_t r = 0; r < rows; ++r) {
        Value row = Value::array();
        for (int32_t i = 0; i < perRow; ++i) {
            row.append(std::to_string(values[at++]));
        }
        table.append(std::move(row));
    }
    return table;
}

InstrumentCode GetTargetParam(const Value* target, std::span<double> out) {
    const Array* format = Rows(target, "DATA_FORMAT");
    const Array* rows = Rows(target, "DATA");
    if (format == nullptr || format->empty() || rows == nullptr) {
        return kInstrParameter;
    }
    const auto columns = FindLabColumns(format->front());
    if (!columns) {
        return kInstrParameter;
    }
    std::size_t at = 0;
    for (const Value& row : *rows) {
        if (at + 3 > out.size()) {
            return kInstrParameter;
        }
        for (const std::size_t column : {columns->l, columns->a, columns->b}) {
            if (column >= row.size()) {
                return kInstrParameter;
            }
            out[at++] = LeadingDouble(TextAt(row, column));
        }
    }
    return kInstrOk;
}

std::optional<Value> SetTargetParam(const Value* target, int32_t rows,
                                    std::span<const double> lab) {
    const Array* format = Rows(target, "DATA_FORMAT");
    if (format == nullptr || format->empty() || rows < 1 ||
        lab.size() < static_cast<std::size_t>(rows) * 3) {
        return std::nullopt;
    }
    const Value& names = format->front();
    const auto columns = FindLabColumns(names);
    if (!columns) {
        return std::nullopt;
    }
    const auto text = [](double v) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.2f", v);
        return std::string(buffer);
    };
    Value table = Value::array();
    for (int32_t r = 0; r < rows; ++r) {
        const double* values = lab.data() + static_cast<std::size_t>(r) * 3;
        Value row = Value::array();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i == columns->l) {
                row.append(text(values[0]));
            } else if (i == columns->a) {
                row.append(text(values[1]));
            } else if (i == columns->b) {
                row.append(text(values[2]));
            } else {
                row.append(text(0.0));
            }
        }
        table.append(std::move(row));
    }
    return table;
}

Value Get_Lab_Param(const Value* target, std::string_view digits) {
    Value out = Value::array();
    const Array* colors = Rows(target, "COLOR_ID");
    if (colors == nullptr) {
        return out;
    }
    for (const char ch : digits) {
        const std::size_t index = (ch >= '0' && ch <= '9') ? static_cast<std::size_t>(ch - '0') : 0;
        if (index >= colors->size()) {
            continue;
        }
        const Value& row = (*colors)[index];
        for (std::size_t i = 1; i < row.size(); ++i) {
            out.append(std::string(TextAt(row, i)));
        }
    }
    return out;
}

std::string Get_LID_String(int32_t line) {
    return std::to_string(line % 8) + std::to_string(line / 8) + "0";
}

InstrumentCode GetLIDLabParam(const Value* target, std::span<double> out) {
    if (target == nullptr || out.data() == nullptr) {
        return kInstrParameter;
    }
    std::size_t at = 0;
    for (int32_t line = 1; line <= 12 && at + 9 <= out.size(); ++line) {
        AppendTruncated(Get_Lab_Param(target, Get_LID_String(line)), out, at);
    }
    return kInstrOk;
}

InstrumentCode GetTIDLabParam(const Value* target, std::span<double> out) {
    if (target == nullptr || out.data() == nullptr) {
        return kInstrParameter;
    }
    constexpr std::size_t kStripPatches = 23;
    const std::span<double> strip = out.first(std::min(out.size(), kStripPatches * 3));
    std::size_t at = 0;
    const Value white = Get_White_Lab_Param();
    AppendTruncated(white, strip, at);
    for (const char* key :
         {"Start", "LineNo", "NoOfPatch", "PatchSize", "Gap", "UserDefine", "Quality", "Stop"}) {
        const Value* digits = target->find(key);
        AppendTruncated(Get_Lab_Param(target, digits != nullptr ? digits->toText() : ""), strip,
                        at);
    }
    AppendTruncated(white, strip, at);
    return kInstrOk;
}

Value Get_White_Lab_Param() {
    Value v = Value::array();
    v.append("100");
    v.append("0");
    v.append("0");
    return v;
}

const Value* Get_TID_Start(const Value* target) {
    return Field(target, "Start");
}
const Value* Get_TID_LineNo(const Value* target) {
    return Field(target, "LineNo");
}
const Value* Get_TID_NoOfPatch(const Value* target) {
    return Field(target, "NoOfPatch");
}
const Value* Get_TID_PatchSize(const Value* target) {
    return Field(target, "PatchSize");
}
const Value* Get_TID_Gap(const Value* target) {
    return Field(target, "Gap");
}
const Value* Get_TID_UserDefine(const Value* target) {
    return Field(target, "UserDefine");
}
const Value* Get_TID_Quality(const Value* target) {
    return Field(target, "Quality");
}
const Value* Get_TID_Stop(const Value* target) {
    return Field(target, "Stop");
}
const Value* Get_SkipPatches_Top(const Value* target) {
    return Field(target, "Top");
}
const Value* Get_SkipPatches_Left(const Value* target) {
    return Field(target, "Left");
}
const Value* Get_LGOROWLENGTH(const Value* target) {
    return Field(target, "LGOROWLENGTH");
}

} // namespace hl::instr
