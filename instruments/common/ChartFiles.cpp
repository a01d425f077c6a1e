/*
 * Turns chart description text into keyed dictionaries and gathers faults as bit flags under
 * "ERR", so that one pass can report several of them together. Bytes from a file are decoded to
 * UTF-8 and parsed, and the "ERR" of the finished dictionary decides whether the caller gets it.
 * The readers look up keyword lines, then take the column count from DATA_FORMAT and hold the DATA
 * rows against it, so the format has to be read before the data. The strip-reader part rebuilds
 * target-ID items from reported text and compares them with those of a target description. No
 * state is kept between calls.
 */
#include "ChartFiles.h"

#include "InstrumentCodes.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace hl::instr {
namespace {

constexpr std::string_view kBlanks = " \t";

// Converts the whole input from `encoding` to UTF-8; nothing when any byte sequence is invalid
// or incomplete in that encoding.
std::optional<std::string> ConvertToUtf8(std::span<const uint8_t> bytes, const char* encoding) {
    // iconv_open takes the target encoding first. The descriptor has to be closed on success and
    // on failure, which is why the loop below leaves by break and not by return.
    iconv_t cd = ::iconv_open("UTF-8", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out;
    std::string input(bytes.begin(), bytes.end());
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::array<char, 4096> buffer{};
    bool ok = true;
    // One pass drains the 4096-byte buffer and the next goes on where iconv stopped, since iconv
    // itself advances `in` and lowers inLeft. Empty input skips the loop and gives an empty
    // string, not a failure.
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t r = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        // E2BIG means just that the buffer is full, so the loop goes on. Other errors, a bad
        // sequence or input that ends inside a character, must leave the loop, as the same bytes
        // would otherwise be tried again without end.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    ::iconv_close(cd);
    if (!ok) {
        return std::nullopt;
    }
    return out;
}

// Nothing means that the keyword has no value, which is not the same as a 0 in the file. Readers
// that refuse 0 therefore test both.
std::optional<int32_t> KeywordInt(std::optional<std::string_view> text, std::string_view key) {
    const auto value = KeywordValue(text, key);
    if (!value) {
        return std::nullopt;
    }
    return LeadingInt(*value);
}

// The rows of the section "BEGIN_<name>" ... "END_<name>", markers followed by CR LF.
std::optional<std::vector<StringList>> SectionRows(std::optional<std::string_view> text,
                                                   std::string_view name) {
    // The line end is part of the marker. Without it "BEGIN_DATA" would also match the start of
    // "BEGIN_DATA_FORMAT".
    const std::string begin = "BEGIN_" + std::string(name) + "\r\n";
    const std::string end = "END_" + std::string(name) + "\r\n";
    const auto body = GetSectionString(text, begin, end, MarkerCase::Ignore);
    if (!body) {
        return std::nullopt;
    }
    return GetLineArrayFromCSV(*body, kBlanks);
}

std::size_t FirstRowWidth(const std::vector<StringList>& rows) {
    return rows.empty() ? 0 : rows.front().size();
}

// A data section: kept when it has `count` rows (when count is given) of `width` tokens each.
bool DataRowsFit(const std::vector<StringList>& rows, std::optional<int64_t> count,
                 std::size_t width) {
    // With a count of 120 and a width of 4, 119 rows or a single row of 3 tokens reject the whole
    // table. No rows with a count of 0 pass, so a missing count has to be flagged by the caller.
    if (count && static_cast<int64_t>(rows.size()) != *count) {
        return false;
    }
    for (const StringList& row : rows) {
        if (row.size() != width) {
            return false;
        }
    }
    return true;
}

// A quoted list value: every double quote removed.
std::string Unquoted(std::string_view value) {
    return ReplaceString(value, 0, "\"", "");
}

std::optional<std::string> ListItem(std::string_view list, std::string_view name) {
    return GetTargetStringFromCSV(list, name, "=", kBlanks);
}

// Reads the data-format and data sections shared by the gradation, drawing-object and chart-ID
// readers; answers the first format row's width.
std::size_t ReadFormat(std::optional<std::string_view> text, Value& dic, int32_t& flags,
                       bool storeInkCount) {
    const auto format = SectionRows(text, "DATA_FORMAT");
    if (!format) {
        // Width 0 makes DATA rows that hold tokens fail too, so a missing format usually sets both
        // flags.
        flags |= kErrDataFormat;
        return 0;
    }
    dic["DATA_FORMAT"] = TableValue(*format);
    if (storeInkCount) {
        dic["NUMBER_OF_INK"] = static_cast<int64_t>(FirstRowWidth(*format));
    }
    return FirstRowWidth(*format);
}

void ReadData(std::optional<std::string_view> text, Value& dic, int32_t& flags,
              std::optional<int64_t> count, std::size_t width) {
    const auto data = SectionRows(text, "DATA");
    // A table that does not fit is left out as a whole, so a "DATA" entry has passed the shape
    // check.
    if (data && DataRowsFit(*data, count, width)) {
        dic["DATA"] = TableValue(*data);
    } else {
        flags |= kErrData;
    }
}

// Common path of the file readers: read, decode, parse, judge. `parse` must return a dictionary
// with an integer "ERR". `result` is set on each way out; when the dictionary is withheld for a
// chart fault, the flags are still there in result.detail.
std::optional<Value> ReadDescriptionFile(const std::filesystem::path& path,
                                         DescriptionResult& result, const auto& parse) {
    std::error_code ec;
    const auto bytes = ReadRegularFile(path, kAnyFileSize, ec);
    if (!bytes) {
        result = {ec == std::errc::no_such_file_or_directory ? kInstrNoInstrument
                                                             : kInstrParameter};
        return std::nullopt;
    }
    const auto text = DecodeResourceText(*bytes);
    if (!text) {
        result = {kInstrParameter};
        return std::nullopt;
    }
    Value dic = parse(*text);
    result = DescriptionError(dic);
    if (!result.ok()) {
        return std::nullopt;
    }
    return dic;
}

} // namespace

std::optional<std::string> DecodeResourceText(std::span<const uint8_t> bytes) {
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The order runs from strict to lax. Mac Roman gives each byte a character, so if it were
    // tried before Shift-JIS it would accept Japanese text and turn it into wrong letters. Plain
    // ASCII already ends at this first test.
    if (IsValidUtf8(view)) {
        return std::string(view);
    }
    if (auto text = ConvertToUtf8(bytes, "SHIFT_JIS")) {
        return text;
    }
    return ConvertToUtf8(bytes, "MACINTOSH");
}

std::optional<std::string> StringWithoutEncodingFromFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto bytes = ReadRegularFile(path, kAnyFileSize, ec);
    // The error code is dropped here: unlike ReadDescriptionFile, this does not tell a missing
    // file from an unreadable one.
    if (!bytes) {
        return std::nullopt;
    }
    return DecodeResourceText(*bytes);
}

DescriptionResult DescriptionError(const Value& description) {
    const Value* err = description.find("ERR");
    if (err == nullptr || !err->isInteger()) {
        return {kInstrParameter};
    }
    // The sign picks the meaning, so flag sets have to stay positive: a flag in bit 31 would make
    // the number negative and have it read as a result code.
    const auto value = static_cast<int32_t>(err->toInt());
    if (value > 0) {
        return {kInstrChartFault, value};
    }
    return {value == 0 ? kInstrOk : InstrumentCodeOf(value)};
}

int32_t ErrValue(const DescriptionResult& result) {
    // Undoes DescriptionError, so that a result can be stored under "ERR" again with the same sign
    // rule.
    return result.code == kInstrChartFault ? result.detail : ToMRDResult(result.code);
}

std::int64_t IntOfField(const Value* v) {
    if (v == nullptr) {
        return 0;
    }
    // Table cells are stored as text (TableValue), so a number from a table arrives here as text
    // and has to be parsed.
    return v->isText() ? LeadingInt(v->toText()) : v->toInt();
}

std::optional<std::string> KeywordValue(std::optional<std::string_view> text,
                                        std::string_view key) {
    return GetTargetString(text, key, kBlanks);
}

Value TableValue(const std::vector<StringList>& rows) {
    Value table = Value::array();
    for (const StringList& row : rows) {
        Value r = Value::array();
        for (const std::string& token : row) {
            r.append(token);
        }
        table.append(std::move(r));
    }
    return table;
}

Value MakeGradationDic(std::optional<std::string_view> text) {
    Value dic = Value::dictionary();
    // The flag starts set and is cleared on success, so an absent keyword and a 0 end alike.
    int32_t flags = kErrNumberOfSets;
    const auto sets = KeywordInt(text, "NUMBER_OF_SETS");
    if (sets && *sets != 0) {
        dic["NUMBER_OF_SETS"] = *sets;
        flags &= ~kErrNumberOfSets;
    }
    const auto grad = KeywordInt(text, "NUMBER_OF_GRAD");
    // Ink type, format and data are not looked at after this return, so their flags being unset
    // says nothing about them. With no text at all "ERR" is kErrNumberOfSets | kErrNumberOfGrad.
    if (!grad || *grad == 0) {
        dic["ERR"] = flags | kErrNumberOfGrad;
        return dic;
    }
    dic["NUMBER_OF_GRAD"] = *grad;
    if (const auto inkType = KeywordInt(text, "INK_TYPE"); inkType && *inkType != 0) {
        dic["INK_TYPE"] = *inkType;
    } else {
        flags |= kErrInkType;
    }
    const std::size_t width = ReadFormat(text, dic, flags, true);
    // A missing NUMBER_OF_SETS counts as 0 rows, so a DATA section that has rows is flagged as
    // well.
    ReadData(text, dic, flags, int64_t{sets.value_or(0)}, width);
    dic["ERR"] = flags;
    return dic;
}

Value MakeTargetDic(std::optional<std::string_view> text, const StringList& instruments,
                    std::string_view displayName) {
    Value dic = Value::dictionary();
    int32_t flags = kErrNumberOfSets;
    const auto sets = KeywordInt(text, "NUMBER_OF_SETS");
    if (sets && *sets != 0) {
        dic["NUMBER_OF_SETS"] = *sets;
        flags &= ~kErrNumberOfSets;
    }
    if (const auto rowLength = KeywordInt(text, "LGOROWLENGTH"); rowLength && *rowLength != 0) {
        dic["LGOROWLENGTH"] = *rowLength;
    } else {
        flags |= kErrRowLength;
    }

    const auto instrumentation = KeywordValue(text, "INSTRUMENTATION");
    bool known = false;
    if (instrumentation) {
        for (const std::string& name : instruments) {
            // A substring is enough, so one value may list several instruments. An empty name is
            // skipped because find("") succeeds at position 0 and would accept whatever the file
            // says. The file's own text is stored, not the name that matched.
            if (!name.empty() && instrumentation->find(name) != std::string::npos) {
                known = true;
                break;
            }
        }
    }
    if (known) {
        dic["INSTRUMENTATION"] = *instrumentation;
    } else {
        flags |= kErrInstrumentation;
    }

    if (const auto source = KeywordValue(text, "MEASUREMENT_SOURCE")) {
        // Without its quotes the value is a list of name=value items. A faulty item sets its own
        // flag together with kErrMeasurementSource, while a missing keyword sets the latter alone,
        // so the two cases can be told apart.
        const std::string list = Unquoted(*source);
        const auto illumination = ListItem(list, "Illumination");
        if (illumination && illumination->find("D50") != std::string::npos) {
            dic["Illumination"] = *illumination;
        } else {
            flags |= kErrMeasurementSource | kErrIllumination;
        }
        const auto angle = ListItem(list, "ObserverAngle");
        if (angle && angle->find('2') != std::string::npos) {
            dic["ObserverAngle"] = *angle;
        } else {
            flags |= kErrMeasurementSource | kErrObserverAngle;
        }
        const auto whiteBase = ListItem(list, "WhiteBase");
        // WhiteBase is the one item of this list that may be absent: "Abs" is then assumed and no
        // flag is set.
        if (!whiteBase) {
            dic["WhiteBase"] = "Abs";
        } else if (whiteBase->find("Abs") != std::string::npos ||
                   whiteBase->find("Automatic") != std::string::npos) {
            dic["WhiteBase"] = *whiteBase;
        } else {
            flags |= kErrMeasurementSource | kErrWhiteBase;
        }
        const auto filter = ListItem(list, "Filter");
        // The filter is stored in one of two spellings: "UV" or "UVCut" becomes "UV", "No" or
        // "None" becomes "NoFilter". "Unknown" counts as "UV" and needs its own test, as it does
        // not begin with those letters.
        if (filter && (*filter == "Unknown" || filter->starts_with("UV"))) {
            dic["Filter"] = "UV";
        } else if (filter && filter->starts_with("No")) {
            dic["Filter"] = "NoFilter";
        } else {
            flags |= kErrMeasurementSource | kErrFilter;
        }
    } else {
        flags |= kErrMeasurementSource;
    }

    const bool stripReader = displayName == kDisplayNameDTP20;
    if (stripReader) {
        const auto colorId = SectionRows(text, "COLOR_ID");
        if (colorId && DataRowsFit(*colorId, 8, 4)) {
            dic["COLOR_ID"] = TableValue(*colorId);
        } else {
            flags |= kErrColorId;
        }
        const auto format = KeywordValue(text, "TARGET_ID_FORMAT");
        const std::string list = format ? Unquoted(*format) : std::string();
        // Items that are found are stored even when others are missing, and the gaps share one
        // flag.
        bool complete = format.has_value();
        for (const char* item : {"Start", "LineNo", "NoOfPatch", "PatchSize", "Gap", "UserDefine",
                                 "Quality", "Stop"}) {
            if (const auto value = format ? ListItem(list, item) : std::nullopt) {
                dic[item] = *value;
            } else {
                complete = false;
            }
        }
        if (!complete) {
            flags |= kErrTargetId;
        }
    }
    if (stripReader || displayName == kDisplayNameDTP70) {
        const auto skip = KeywordValue(text, "SKIP_PATCHS");
        const std::string list = skip ? Unquoted(*skip) : std::string();
        const auto top = skip ? ListItem(list, "Top") : std::nullopt;
        const auto left = skip ? ListItem(list, "Left") : std::nullopt;
        if (top) {
            dic["Top"] = *top;
        }
        if (left) {
            dic["Left"] = *left;
        }
        // Top or Left alone is stored but still sets the flag; both are required.
        if (!top || !left) {
            flags |= kErrSkipPatches;
        }
    }

    std::size_t width = 0;
    // A target needs Lab columns, which ReadFormat does not test. lab_l, lab_a and lab_b may stand
    // in any order and letter case among other columns of the first row. The width is taken before
    // that test, so a format without them sets kErrDataFormat while DATA is still judged by its
    // own shape.
    if (const auto format = SectionRows(text, "DATA_FORMAT")) {
        width = FirstRowWidth(*format);
        bool hasLab[3] = {false, false, false};
        if (!format->empty()) {
            for (const std::string& field : format->front()) {
                for (int c = 0; c < 3; ++c) {
                    static constexpr std::string_view kLab[3] = {"lab_l", "lab_a", "lab_b"};
                    hasLab[c] = hasLab[c] || CompareNoCase(field, kLab[c]) == 0;
                }
            }
        }
        if (hasLab[0] && hasLab[1] && hasLab[2]) {
            dic["DATA_FORMAT"] = TableValue(*format);
        } else {
            flags |= kErrDataFormat;
        }
    } else {
        flags |= kErrDataFormat;
    }
    ReadData(text, dic, flags, int64_t{sets.value_or(0)}, width);
    dic["ERR"] = flags;
    return dic;
}

std::optional<Value> MakeTargetDicFromFile(const std::filesystem::path& path,
                                           const StringList* instruments,
                                           std::string_view displayName,
                                           DescriptionResult& result) {
    if (path.empty() || instruments == nullptr) {
        result = {kInstrParameter};
        return std::nullopt;
    }
    // The lambda holds references to this call's arguments, which works because
    // ReadDescriptionFile runs it before returning.
    return ReadDescriptionFile(path, result, [&](const std::string& text) {
        return MakeTargetDic(text, *instruments, displayName);
    });
}

Value MakeTiffGradationDicFromData(std::optional<std::string_view> text) {
    Value dic = Value::dictionary();
    if (!text) {
        dic["ERR"] = ToMRDResult(kInstrParameter);
        return dic;
    }
    int32_t flags = kErrNumberOfObjects;
    const auto objects = KeywordInt(text, "NUMBER_OF_OBJECTS");
    if (objects && *objects != 0) {
        dic["NUMBER_OF_OBJECTS"] = *objects;
        flags &= ~kErrNumberOfObjects;
    }
    const std::size_t width = ReadFormat(text, dic, flags, true);

    int64_t blocks = 0;
    TextRange range;
    // Keywords and DATA are looked up inside the block, so a keyword missing from one object is
    // not filled from the next. The width of the one DATA_FORMAT applies to each block.
    while (const auto block = GetStringRange(text, range, "OBJECT_INFO", "END_DATA", kBlanks)) {
        Value entry = Value::dictionary();
        const auto info = KeywordInt(*block, "OBJECT_INFO");
        if (info && *info != 0) {
            entry["OBJECT_INFO"] = *info;
        } else {
            flags |= kErrObjectInfo;
        }
        if (const auto colors = KeywordInt(*block, "COLOR_NUM"); colors && *colors != 0) {
            entry["COLOR_NUM"] = *colors;
        } else {
            flags |= kErrColorNum;
        }
        // A block declares no row count, so just the row widths are checked.
        ReadData(*block, entry, flags, std::nullopt, width);
        // OBJECT_INFO 3 gives the key OBJSET_DIC3, a missing one OBJSET_DIC0. Blocks with the same
        // number share a key: the later replaces the earlier, yet both are counted.
        dic["OBJSET_DIC" + std::to_string(info.value_or(0))] = std::move(entry);
        ++blocks;
        // Moves the search start past the block just read; otherwise the next pass would find the
        // same block again and the loop would not end.
        range.location += range.length;
        range.length = 0;
    }
    // 3 objects declared with 2 blocks present sets the flag again, although the keyword itself
    // was valid.
    if (!objects || blocks != *objects) {
        flags |= kErrNumberOfObjects;
    }
    dic["ERR"] = flags;
    return dic;
}

std::optional<Value> MakeTiffGradationDicFromFile(const std::filesystem::path& path,
                                                  DescriptionResult& result) {
    if (path.empty()) {
        result = {kInstrParameter};
        return std::nullopt;
    }
    return ReadDescriptionFile(
        path, result, [](const std::string& text) { return MakeTiffGradationDicFromData(text); });
}

Value MakeChartIdDefDic(std::optional<std::string_view> text) {
    Value dic = Value::dictionary();
    if (!text) {
        dic["ERR"] = ToMRDResult(kInstrParameter);
        return dic;
    }
    int32_t flags = kErrNumberOfGrad;
    const auto grad = KeywordInt(text, "NUMBER_OF_GRAD");
    if (grad && *grad > 0) {
        dic["NUMBER_OF_GRAD"] = *grad;
        flags &= ~kErrNumberOfGrad;
    }
    // One keyword, the flag for a missing or refused value, and whether a negative value is
    // refused. Zero is accepted for these keywords. The positions may be negative because a
    // negative ID_ROW_POS makes the ID line a column (CIdentifyChartID::MakeLayout).
    struct Field {
        const char* key;
        int32_t flag;
        bool nonNegative;
    };
    static constexpr Field kFields[] = {
        {"ADD_LGOROWLENGTH", kErrRowLength, true}, {"ADD_ROW_NUM", kErrAddRowNum, true},
        {"ID_ROW_POS", kErrIdRowPos, false},       {"ID_COL_POS", kErrIdColPos, false},
        {"ID_THRESHOLD", kErrIdThreshold, true},   {"ID_INTERPOLATION", kErrIdInterpolation, true},
    };
    for (const Field& field : kFields) {
        const auto value = KeywordInt(text, field.key);
        if (value && (!field.nonNegative || *value >= 0)) {
            dic[field.key] = *value;
        } else {
            flags |= field.flag;
        }
    }
    const std::size_t width = ReadFormat(text, dic, flags, false);
    // DATA has one row per gradation: NUMBER_OF_GRAD 8 requires 8 rows.
    const int64_t rows = (grad && *grad > 0) ? *grad : 0;
    ReadData(text, dic, flags, rows, width);
    dic["ERR"] = flags;
    return dic;
}

Value MakeTIDDic(std::string_view reported) {
    // With the spaces gone, a name reported as "Strip Length" matches the key StripLength.
    const std::string text = ReplaceString(reported, 0, " ", "");
    Value dic = Value::dictionary();
    const auto line = [&](std::string_view name) { return GetTargetString(text, name, ":"); };
    const auto format = [](const char* pattern, uint32_t value) {
        // 32 characters are enough, as a 32-bit value has at most 11 octal digits.
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, pattern, value);
        return std::string(buffer);
    };
    // A StripLength of 24 becomes "30" and a TotalPatches of 240 becomes "0360". The widths are
    // minimums, so larger numbers come out longer.
    if (const auto strip = line("StripLength")) {
        dic["LineNo"] = format("%02o", static_cast<uint32_t>(LeadingInt(*strip)));
    }
    if (const auto total = line("TotalPatches")) {
        dic["NoOfPatch"] = format("%04o", static_cast<uint32_t>(LeadingInt(*total)));
    }
    if (const auto width = line("PatchWidth")) {
        const std::string value = ReplaceString(*width, 0, "mm", "");
        struct Code {
            double millimetres;
            const char* code;
        };
        static constexpr Code kCodes[] = {
            {6.5, "0"}, {7.0, "1"}, {10.0, "4"}, {12.5, "6"}, {13.0, "7"}};
        std::string code = value;
        const double mm = LeadingDouble(value);
        for (const Code& c : kCodes) {
            // Exact comparison works because the five widths have exact binary values. "7.0mm"
            // gives the code "1"; a width outside the table keeps its text without the unit, so
            // "9.0mm" is stored as "9.0".
            if (mm == c.millimetres) {
                code = c.code;
            }
        }
        dic["PatchSize"] = code;
    }
    if (const auto gap = line("GapWidth")) {
        dic["Gap"] = std::to_string(LeadingInt(ReplaceString(*gap, 0, "mm", "")));
    }
    // The parts are joined without a separator and missing ones are skipped. The key is set even
    // when the result is empty.
    std::string user;
    for (int i = 1; i <= 10; ++i) {
        if (const auto part = line("User" + std::to_string(i))) {
            user += *part;
        }
    }
    dic["UserDefine"] = user;
    return dic;
}

bool CheckTIDFormat(const Value& target, std::string_view reported) {
    // The target's items are compared as text with the coded form, so for a strip length of 24 the
    // file must say "30". Start, Quality and Stop take no part, as MakeTIDDic does not produce
    // them. A target read for a display name other than kDisplayNameDTP20 has no LineNo and gives
    // false.
    const Value reportedDic = MakeTIDDic(reported);
    for (const char* key : {"LineNo", "NoOfPatch", "PatchSize", "Gap", "UserDefine"}) {
        const Value* a = target.find(key);
        const Value* b = reportedDic.find(key);
        if (a == nullptr || b == nullptr || !a->isText() || !b->isText() ||
            *a->asText() != *b->asText()) {
            return false;
        }
    }
    return true;
}

} // namespace hl::instr
