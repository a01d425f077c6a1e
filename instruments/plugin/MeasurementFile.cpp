/*
 * Turns the text export of a measured chart into L*a*b* triples, in two stages with a description
 * in between. ReadMeasurementFile loads the bytes, and DescribeMeasurement decodes them, makes the
 * line ends uniform and hands the text to MakeTargetDic. MeasuredLab then takes that description
 * with the number of patches the caller expects and writes three doubles per row. No state is kept
 * between calls. Both stages append what they find wrong to the caller's optional fault vector,
 * each through a FaultList of its own.
 */
#include "instruments/plugin/MeasurementFile.h"

#include "foundation/IniText.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"
#include "instruments/common/ChartFiles.h"
#include "instruments/common/InstrumentCodes.h"
#include "instruments/common/TargetParam.h"
#include "instruments/plugin/EntryCore.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <set>

namespace hl::instr {

namespace {

// LF and lone CR line ends as CR LF; CR LF stays as it is.
std::string WithCrLf(std::string_view text) {
    std::string out;
    // A sixteenth more leaves room for one added CR in every 16 characters; text with shorter
    // lines just makes the string grow.
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // The LF of a pair is skipped here, or the next turn would write a second line end.
            // "a\r\nb" keeps one line end, while "a\r\r\nb" gets two.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Collects fault lines: the first kMaxFaultLines as they come, the rest counted.
class FaultList {
public:
    explicit FaultList(std::vector<MeasurementFault>* out) : m_out(out) {}
    // The counting line is written on destruction, so every return path of the owning function
    // gets it. With 11 faults the vector receives 8 lines and then "MeasFile_More" with "3". The
    // vector must outlive the list.
    ~FaultList() {
        if (m_out != nullptr && m_more > 0) {
            m_out->push_back({"MeasFile_More", std::to_string(m_more), {}});
        }
    }
    FaultList(const FaultList&) = delete;
    FaultList& operator=(const FaultList&) = delete;

    void add(std::string key, std::string first = {}, std::string second = {}) {
        // Without a vector nothing is stored or counted, so callers may add faults without asking
        // whether anyone wants them.
        if (m_out == nullptr) {
            return;
        }
        if (m_listed < kMaxFaultLines) {
            m_out->push_back({std::move(key), std::move(first), std::move(second)});
            ++m_listed;
        } else {
            ++m_more;
        }
    }

private:
    std::vector<MeasurementFault>* m_out;
    std::size_t m_listed = 0;
    std::size_t m_more = 0;
};

// Gives the column index by name, letter case ignored, or nothing when the row has no such name.
std::optional<std::size_t> ColumnNamed(const Value& formatRow, std::string_view name) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < formatRow.size(); ++i) {
        const Value* field = formatRow.at(i);
        if (field != nullptr && CompareNoCase(field->toText(), name) == 0) {
            found = i; // the last of a name given twice, as for the L*a*b* columns
        }
    }
    return found;
}

// A measured value no instrument gives: L* far outside 0 to 100, a* or b* beyond the largest.
bool Measurable(std::size_t component, double value) {
    // Component 0 is L*, accepted from -5 to 105; components 1 and 2 are a* and b*, accepted from
    // -200 to 200, limits included. A NaN fails these comparisons and so counts as not measurable.
    if (component == 0) {
        return value >= -kLightnessTolerance && value <= 100.0 + kLightnessTolerance;
    }
    return std::fabs(value) <= kMaxChroma;
}

// The lines of what the target reader's flags say is wrong with the text: the keywords, and for
// the sections whether they are missing or which of their rows are at fault.
void TextFaults(const std::optional<std::string>& decoded, int32_t detail,
                std::vector<MeasurementFault>& out) {
    // Only a view of the caller's string, which the section and keyword lookups below share; it
    // stays empty when the bytes could not be decoded.
    const std::optional<std::string_view> text =
        decoded ? std::optional<std::string_view>(*decoded) : std::nullopt;
    FaultList list(&out);
    const auto keyword = [&](int32_t bit, const char* name) {
        if ((detail & bit) != 0) {
            list.add("MeasFile_Keyword", name);
        }
    };
    keyword(kErrNumberOfSets, "NUMBER_OF_SETS");
    keyword(kErrRowLength, "LGOROWLENGTH");
    if ((detail & kErrInstrumentation) != 0) {
        list.add("MeasFile_Instrument", "INSTRUMENTATION",
                 "Spectrolino, SpectroScan, SpectroScanT");
    }
    // The group flag opens the look at the single items: an item bit without it gives no line.
    // When the group flag stands alone, the keyword itself is named, so the fault doesn't go
    // unsaid.
    if ((detail & kErrMeasurementSource) != 0) {
        const struct {
            int32_t bit;
            const char* item;
            const char* values;
        } items[] = {{kErrIllumination, "Illumination", "D50"},
                     {kErrObserverAngle, "ObserverAngle", "2"},
                     {kErrWhiteBase, "WhiteBase", "Abs, Automatic"},
                     {kErrFilter, "Filter", "UV…, No…, Unknown"}};
        bool any = false;
        for (const auto& i : items) {
            if ((detail & i.bit) != 0) {
                list.add("MeasFile_SourceItem", i.item, i.values);
                any = true;
            }
        }
        if (!any) {
            list.add("MeasFile_Keyword", "MEASUREMENT_SOURCE");
        }
    }
    // The sections as the target reader finds them.
    const auto section = [&](std::string_view name) -> std::optional<std::vector<StringList>> {
        // The markers carry their CR LF, so the text has to have been through WithCrLf first. The
        // line end also keeps "BEGIN_DATA" from matching the start of "BEGIN_DATA_FORMAT".
        const std::string begin = "BEGIN_" + std::string(name) + "\r\n";
        const std::string end = "END_" + std::string(name) + "\r\n";
        const auto body = GetSectionString(text, begin, end, MarkerCase::Ignore);
        if (!body) {
            return std::nullopt;
        }
        return GetLineArrayFromCSV(*body, " \t");
    };
    // Looked up even when only the data flag is set, because the row check further down needs the
    // number of columns.
    const auto format = section("DATA_FORMAT");
    if ((detail & kErrDataFormat) != 0) {
        // A section that can be found leaves its column names as the fault; otherwise the missing
        // markers are named.
        if (format) {
            list.add("MeasFile_Columns", "LAB_L, LAB_A, LAB_B");
        } else {
            list.add("MeasFile_Section", "BEGIN_DATA_FORMAT", "END_DATA_FORMAT");
        }
    }
    if ((detail & kErrData) != 0) {
        const auto rows = section("DATA");
        if (!rows) {
            list.add("MeasFile_Section", "BEGIN_DATA", "END_DATA");
            // Without rows there is nothing to count or compare. The list's destructor still adds
            // its counting line on this way out.
            return;
        }
        if (const auto sets = KeywordValue(text, "NUMBER_OF_SETS")) {
            const int64_t count = LeadingInt(*sets);
            // A count of 0 is not compared, so only a stated number that differs from the rows
            // found gives a line.
            if (count != 0 && count != static_cast<int64_t>(rows->size())) {
                list.add("MeasFile_SetsRows", std::to_string(rows->size()),
                         "NUMBER_OF_SETS " + std::to_string(count));
            }
        }
        // The first format row sets the number of fields each data row must have. A missing or
        // empty format gives 0, which skips the loop instead of faulting every row. With 9
        // columns, a third row of 8 fields is listed as "3" and "9".
        const std::size_t width = format && !format->empty() ? format->front().size() : 0;
        for (std::size_t r = 0; width > 0 && r < rows->size(); ++r) {
            if ((*rows)[r].size() != width) {
                list.add("MeasFile_Fields", std::to_string(r + 1), std::to_string(width));
            }
        }
    }
}

} // namespace

const StringList& MeasurementInstruments() {
    // Built on the first call and kept to the end of the program, so the returned reference stays
    // valid.
    static const StringList names{"Spectrolino", "SpectroScan", "SpectroScanT"};
    return names;
}

// Bytes that cannot be decoded still go to the target reader, as an empty optional, so a
// description comes back in that case too. Fault lines are appended; the vector is not cleared
// first.
Value DescribeMeasurement(std::span<const uint8_t> bytes, std::vector<MeasurementFault>* faults) {
    const auto decoded = DecodeResourceText(bytes);
    const std::optional<std::string> text =
        decoded ? std::optional<std::string>(WithCrLf(*decoded)) : std::nullopt;
    Value description = MakeTargetDic(text, MeasurementInstruments(), kMeasurementDisplayName);
    if (faults != nullptr) {
        if (const DescriptionResult r = DescriptionError(description); !r.ok()) {
            TextFaults(text, r.detail, *faults);
        }
    }
    return description;
}

std::optional<Value> ReadMeasurementFile(const std::filesystem::path& path,
                                         InstrumentCode& result,
                                         std::vector<MeasurementFault>* faults) {
    const auto bytes = ReadRegularFile(path, kMaxMeasurementFile);
    if (!bytes) {
        result = kInstrFileRead;
        return std::nullopt;
    }
    // Success here means only that the bytes were read. Faults of the content are in the returned
    // description, so the caller has to look there as well.
    result = kInstrOk;
    return DescribeMeasurement(*bytes, faults);
}

bool MeasuredWithUV(const Value& description) {
    return description.textAt("Filter") == "UV";
}

std::size_t MeasurementRows(const Value& description) {
    const Array* rows = description.arrayAt("DATA");
    return rows != nullptr ? rows->size() : 0;
}

// With a rowLength of 21, "A21" gives 20 and "B1" gives 1 * 21 + 1 - 1 = 21. With a rowLength of
// 0, "P12" gives 11, the letter being dropped.
std::optional<std::size_t> NamedPosition(std::string_view name, int64_t rowLength) {
    std::string_view digits = name;
    std::optional<std::size_t> line;
    if (!name.empty() && std::isalpha(static_cast<unsigned char>(name.front())) != 0) {
        // Line stays empty for a row length below 1, which later selects the plain patch number
        // and keeps a negative length from being cast.
        if (rowLength >= 1) {
            line = static_cast<std::size_t>(
                std::toupper(static_cast<unsigned char>(name.front())) - 'A');
        }
        digits = name.substr(1);
    }
    std::size_t number = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, number);
    // The number must fill the rest of the name: "12a", "AA1" and a lone "A" give nothing, as does
    // a number too large for size_t. Refusing 0 keeps the subtraction below from wrapping around.
    if (digits.empty() || ec != std::errc() || ptr != end || number < 1) {
        return std::nullopt;
    }
    if (!line) {
        return number - 1;
    }
    const auto length = static_cast<std::size_t>(rowLength);
    // A place past the end of its line would otherwise run into the next one: with 21 patches per
    // line, "A22" would pass for "B1".
    if (number > length) {
        return std::nullopt;
    }
    return *line * length + number - 1;
}

// Rows are checked to the end even after a fault, so the operator sees several at once. Values
// that passed are already in out by then, so its content counts only when the result is kInstrOk.
DescriptionResult MeasuredLab(const Value& description, int32_t patches, std::span<double> out,
                              std::vector<MeasurementFault>* faults) {
    FaultList list(faults);
    const Array* rows = description.arrayAt("DATA");
    // The sign is tested before the cast, which would turn a negative count into a huge one. The
    // room in out is checked here once, and the writes below rely on it.
    if (patches < 0 || rows == nullptr || rows->size() != static_cast<std::size_t>(patches) ||
        out.size() < rows->size() * 3) {
        list.add("MeasFile_Rows", std::to_string(MeasurementRows(description)),
                 std::to_string(std::max(patches, 0)));
        return {kInstrChartFault, kErrNumberOfSets};
    }
    const Value* format = description.find("DATA_FORMAT");
    const Value* formatRow = format && format->asArray() ? format->at(0) : nullptr;
    const auto columns = formatRow ? FindLabColumns(*formatRow) : std::nullopt;
    if (!columns) {
        list.add("MeasFile_Columns", "LAB_L, LAB_A, LAB_B");
        return {kInstrChartFault, kErrDataFormat};
    }
    static constexpr const char* kComponents[3] = {"L*", "a*", "b*"};
    const std::size_t at[3] = {columns->l, columns->a, columns->b};
    const int64_t rowLength = IntOfField(description.find("LGOROWLENGTH"));
    // Each naming column is judged by itself, with its own set of names, so a row may carry the
    // same text as its ID and its name.
    struct Naming {
        std::optional<std::size_t> column;
        std::set<std::string, std::less<>> seen;
        bool lines = false; // the letters name lines
    } namings[2] = {{ColumnNamed(*formatRow, "SAMPLE_ID"), {}, false},
                    {ColumnNamed(*formatRow, "SAMPLE_NAME"), {}, false}};
    // Names that all begin with the same letter number the patches ("P1", "P2", ...); names whose
    // letter changes name lines and places in them ("A1" ... "A21", "B1" ...).
    for (Naming& naming : namings) {
        // The whole column is read before any row is checked, since one name can't tell which
        // scheme is used: after "A1" to "A21", only the "B1" that follows shows that letters stand
        // for lines. Case is ignored, and names without a leading letter don't take part.
        std::optional<char> letter;
        for (const Value& row : *rows) {
            const Value* field = naming.column ? row.at(*naming.column) : nullptr;
            const std::string_view name = field ? field->toText() : std::string_view();
            if (!name.empty() && std::isalpha(static_cast<unsigned char>(name.front())) != 0) {
                const char first =
                    static_cast<char>(std::toupper(static_cast<unsigned char>(name.front())));
                naming.lines = naming.lines || (letter && *letter != first);
                letter = first;
            }
        }
    }
    bool faulty = false;
    for (std::size_t r = 0; r < rows->size(); ++r) {
        const Value& row = (*rows)[r];
        const std::string place = std::to_string(r + 1);
        for (Naming& naming : namings) {
            const Value* field = naming.column ? row.at(*naming.column) : nullptr;
            if (field == nullptr) {
                continue;
            }
            const std::string name(field->toText());
            // A repeated name gets this line only and is not checked for its place as well. Names
            // that give no position, such as "white", need only be unique.
            if (!naming.seen.insert(name).second) {
                list.add("MeasFile_Twice", place, name);
                faulty = true;
            } else if (const auto named = NamedPosition(name, naming.lines ? rowLength : 0);
                       named && *named != r) {
                list.add("MeasFile_Position", place, name);
                faulty = true;
            }
        }
        for (std::size_t k = 0; k < 3; ++k) {
            const Value* field = row.at(at[k]);
            const auto value = field ? WholeNumber(field->toText()) : std::nullopt;
            // A row too short to reach the column and a field without a number end in the same
            // fault line.
            if (!value) {
                list.add("MeasFile_Value", place, kComponents[k]);
                faulty = true;
            } else if (!Measurable(k, *value)) {
                list.add("MeasFile_Impossible", place,
                         std::string(kComponents[k]) + " " + std::string(field->toText()));
                faulty = true;
            } else {
                // Row r fills out[3r] to out[3r + 2]: the a* of the third row goes to out[7].
                out[r * 3 + k] = *value;
            }
        }
    }
    if (faulty) {
        return {kInstrChartFault, kErrData};
    }
    return {kInstrOk};
}

} // namespace hl::instr
