/*
 * Loads the ini files of settings, texts and printer models into Value trees and answers queries
 * on them. Loaders read a file without the lock, build a new tree and swap it in under m_mutex; a
 * published tree is not changed afterwards, so a reader works on the snapshot it took. The order
 * of loading matters: the text tables come before the model definitions, whose quality names are
 * looked up while they are built, and the printer list comes before them because it names the
 * files to read. updatePrinterDriverIniDic then adds the media and feed names reported for each
 * model, and the queries that go by name find nothing until it has run.
 */
#include "settings/IniFileModel.h"

#include "foundation/IniText.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"
#include "settings/Language.h"
#include "settings/Localize.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <syslog.h>
#include <unistd.h>
#include <vector>

namespace hl {

namespace {

constexpr std::string_view kEq = "=";
constexpr std::string_view kComma = ",";

std::string Num(std::size_t i) {
    return std::to_string(i);
}

// Elements of a dense list in order: an array, or a dictionary keyed "0", "1", ...
// (the walk stops at the first missing key).
template <typename F>
void ForEach(const Value* list, F&& f) {
    if (!list) {
        return;
    }
    if (const Array* a = list->asArray()) {
        for (const Value& v : *a) {
            f(v);
        }
        return;
    }
    if (list->isDictionary()) {
        for (std::size_t i = 0;; ++i) {
            const Value* v = list->find(Num(i));
            if (!v) {
                return;
            }
            f(*v);
        }
    }
}

// Like ForEach, but the callback answers true to stop.
template <typename F>
const Value* FindFirst(const Value* list, F&& pred) {
    // For a dictionary, size() is only an upper bound: with the keys "0", "1" and "3" the loop
    // sees two elements and breaks at the absent "2", as ForEach would.
    const Value* found = nullptr;
    if (!list) {
        return nullptr;
    }
    std::size_t n = list->size();
    for (std::size_t i = 0; i < n && !found; ++i) {
        const Value* v = list->isArray() ? list->at(i) : list->find(Num(i));
        if (!v) {
            break;
        }
        if (pred(*v)) {
            found = v;
        }
    }
    return found;
}

// Follows the keys downwards and gives null as soon as one step is absent, so callers can chain it
// onto a lookup that may itself have failed.
const Value* Path(const Value* v, std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys) {
        if (!v) {
            return nullptr;
        }
        v = v->find(k);
    }
    return v;
}

// Copies the text out, so the result stays valid after the caller lets go of the snapshot. A value
// that is there but is not text counts as absent.
std::optional<std::string> TextAt(const Value* v, std::initializer_list<std::string_view> keys) {
    const Value* t = Path(v, keys);
    if (t && t->isText()) {
        return *t->asText();
    }
    return std::nullopt;
}

bool TextIs(const Value& v, std::string_view key, std::string_view expected) {
    const Value* t = v.find(key);
    return t && t->isText() && *t->asText() == expected;
}

// The fallback serves both an absent path and a value that toInt cannot turn into a number.
// Callers that must tell an absent key from a stored 0 test find() as well or pass -1.
std::int64_t IntAt(const Value* v, std::initializer_list<std::string_view> keys,
                   std::int64_t fallback = 0) {
    const Value* n = Path(v, keys);
    return n ? n->toInt(fallback) : fallback;
}

// A null list gives an empty array, not a null Value, so the array getters built on it answer an
// empty array for an unknown model.
Value NumberArray(const Value* list) {
    Value out = Value::array();
    ForEach(list, [&](const Value& v) { out.append(v.toInt()); });
    return out;
}

// The lines of a settings text (0 without one). Every entry of a counted list has a line of
// its own, so a count beyond the lines is capped there: a damaged count must not make a loader
// build or look up billions of entries.
std::int32_t LinesOf(std::optional<std::string_view> text) {
    // The 1 added covers a last line without a newline: "a\nb" has one newline and counts 2 lines.
    // The cap at INT32_MAX comes before the cast, so the narrowing cannot overflow.
    return text ? static_cast<std::int32_t>(std::min<std::size_t>(
                      std::count(text->begin(), text->end(), '\n') + 1, INT32_MAX))
                : 0;
}

// ---- Building a definition dictionary from a definition file ----

class DefinitionReader {
public:
    // Keeps only a view of the text and a bare pointer to the table, so both must outlive the
    // reader. setPrinterDriverIniDic holds them until build() has returned.
    DefinitionReader(std::optional<std::string_view> text, const Value* localize)
        : m_text(text), m_localize(localize), m_lines(LinesOf(text)) {}

    std::optional<std::string> text(std::string_view section, std::string_view key) const {
        return GetTargetStringInSection(m_text, section, key, kEq);
    }
    std::optional<StringList> fields(std::string_view section, std::string_view key) const {
        // The temporary string from text() lives until the whole return expression is done, so the
        // view of it is valid throughout the call.
        return GetArrayFromCSV(ViewOf(text(section, key)), kComma);
    }
    // An absent key reads as 0, the same as a written 0. Where the difference matters, build()
    // asks text() or fields() first.
    std::int32_t integer(std::string_view section, std::string_view key) const {
        auto t = text(section, key);
        return t ? LeadingInt(*t) : 0;
    }
    // An entry count ("MediaTypeNum", "ModeNum", ...), capped at the file's lines.
    std::int32_t count(std::string_view section, std::string_view key) const {
        // The cap works from above only. A negative number stays negative, and the loops that
        // start at 1 then do not run.
        return std::min(integer(section, key), m_lines);
    }
    // A list of integers as a dense dictionary; empty when the key is absent.
    Value integerList(std::string_view section, std::string_view key, bool asByte = false) const {
        Value out = Value::dictionary();
        auto f = fields(section, key);
        if (f) {
            for (std::size_t i = 0; i < f->size(); ++i) {
                // With asByte a number is reduced modulo 256 and kept non-negative: 300 becomes 44
                // and -1 becomes 255.
                std::int32_t n = LeadingInt((*f)[i]);
                out[Num(i)] = asByte ? static_cast<std::int64_t>(static_cast<std::uint8_t>(n))
                                     : static_cast<std::int64_t>(n);
            }
        }
        return out;
    }
    std::string localized(std::optional<std::string_view> key) const {
        return key ? GetLocalizeStringFromDic(*key, m_localize) : std::string();
    }

    Value build() const;

private:
    Value media(std::size_t j) const;
    Value paperSource(std::size_t k) const;

    std::optional<std::string_view> m_text;
    const Value* m_localize;
    std::int32_t m_lines;
};

// Reads the file section by section into one dictionary whose key names the queries below rely on;
// a renamed key here must be renamed there too. Each reference into def is finished with before
// the next top-level key is added, so the code does not depend on references surviving an
// insertion.
Value DefinitionReader::build() const {
    Value def = Value::dictionary();

    Value& env = def["environment"];
    env["temperature_1"] = integerList("Environment", "Temparature1");
    env["temperature_2"] = integerList("Environment", "Temparature2");

    def["information"]["code"] = integer("Information", "Code");

    Value& module = def["module"];
    module = Value::dictionary();
    if (auto t = text("Module", "PrnEngName")) {
        module["prneng_name"] = *t;
    }
    if (auto t = text("Module", "HTMWName")) {
        module["htmw_name"] = *t;
    }
    // Stored only when the key is in the file. integerList gives an empty dictionary for an absent
    // key, and storing that would stop getHtmwChartInkArray from falling back to the ink codes.
    if (fields("Module", "HTMWChartInks")) {
        module["htmw_chart_inks"] = integerList("Module", "HTMWChartInks");
    }

    Value& ink = def["ink"];
    ink["ink_code"] = integerList("Ink", "InkCode");
    ink["head_cl"] = integerList("Ink", "HeadCL", true);
    ink["auto_cl"] = integerList("Ink", "AutoCL", true);

    def["margin"]["margin_top"] = integer("Margin", "Top");
    def["margin"]["margin_left"] = integer("Margin", "Left");

    Value& function = def["function"];
    Value& flags = function["func_flag"];
    flags = Value::dictionary();
    static constexpr std::array<std::string_view, 6> kFlagNames{
        "ink_shake", "platen_gap", "head_cleaning", "auto_cleaning", "user_paper", "paper_width"};
    if (auto f = fields("Function", "FuncFlag")) {
        // The position in the list decides the flag's name. Fields beyond the sixth are dropped,
        // and a shorter list leaves the remaining flags out instead of setting them to 0.
        for (std::size_t i = 0; i < f->size() && i < kFlagNames.size(); ++i) {
            flags[kFlagNames[i]] = LeadingInt((*f)[i]);
        }
    }
    function["autocl_errmes"] = localized(ViewOf(text("Function", "AutoCLErrMsg")));
    if (auto t = text("Function", "ShortPrinterName")) {
        function["short_name"] = *t;
    }
    function["bk_ink_change"] = integer("Function", "BkInkChange");
    function["roll_autocutter"] = integer("Function", "AutoCutter");
    function["nozzle_check"] = integer("Function", "NozzleCheck");
    function["JobHistory"] = integer("Function", "JobHistory");
    function["auto_cleaning_button"] = integer("Function", "AutoCleaningButton");
    function["color_id_num"] =
        static_cast<std::int64_t>(static_cast<std::uint8_t>(integer("Function", "ColorIDNum")));
    // Left out when absent, so that getFunctionConfirmRange can apply its own default; a stored 0
    // would be taken as a real range.
    if (auto t = text("Function", "ConfirmRange")) {
        function["confirm_range"] = LeadingDouble(*t);
    }

    Value& mediaList = def["media"];
    mediaList = Value::dictionary();
    std::int32_t m = count("MEDIA TYPE", "MediaTypeNum");
    // The file counts from 1 and the dictionary from 0: with MediaTypeNum 3 the sections Media1 to
    // Media3 land under "0" to "2". A section without content still gets an entry, which keeps the
    // numbering free of gaps.
    for (std::int32_t j = 1; j <= m; ++j) {
        mediaList[Num(j - 1)] = media(j);
    }

    Value& sources = def["papersource"];
    sources = Value::dictionary();
    std::int32_t p = count("PAPER SOURCE", "PaperSourceNum");
    for (std::int32_t k = 1; k <= p; ++k) {
        sources[Num(k - 1)] = paperSource(k);
    }

    Value& calib = def["calibindex"];
    calib = Value::dictionary();
    std::int32_t c = count("CalibIndex", "CalibIndexNum");
    for (std::int32_t n = 1; n <= c; ++n) {
        // An absent line is stored as an empty entry, not skipped. If CalibIndex2 of three were
        // left out, the walk in ForEach would stop at "1" and never reach the third. The queries
        // therefore check that an entry has a "calib_index" before they trust its number.
        Value entry = Value::dictionary();
        if (auto f = fields("CalibIndex", "CalibIndex" + Num(n))) {
            static constexpr std::array<std::string_view, 9> kNames{
                "calib_index", "mrdi_id",  "openapi_id", "resolution_h", "resolution_v",
                "ex_flg",      "ink_info", "mike_weeb",  "super"};
            for (std::size_t i = 0; i < f->size() && i < kNames.size(); ++i) {
                // Fields 1 and 2 are ids and stay text, because they are later compared as text
                // with a medium's ids; the other fields become numbers.
                if (i == 1 || i == 2) {
                    entry[kNames[i]] = (*f)[i];
                } else {
                    entry[kNames[i]] = LeadingInt((*f)[i]);
                }
            }
        }
        calib[Num(n - 1)] = std::move(entry);
    }

    Value& apply = def["apply_calibindex"];
    apply = Value::dictionary();
    std::int32_t a = count("ApplyCalibIndex", "ApplyCalibIndexNum");
    for (std::int32_t n = 1; n <= a; ++n) {
        Value entry = Value::dictionary();
        // A pair maps an index with "super" on to its counterpart with it off. Either half may be
        // absent, and getApplyOtherCalibIndexFromPrinterNameCalibIndex checks both.
        if (auto f = fields("ApplyCalibIndex", "ApplyCalibIndex" + Num(n))) {
            if (f->size() > 0) {
                entry["super_on_calib_index"] = LeadingInt((*f)[0]);
            }
            if (f->size() > 1) {
                entry["super_off_calib_index"] = LeadingInt((*f)[1]);
            }
        }
        apply[Num(n - 1)] = std::move(entry);
    }
    return def;
}

// Reads section "Media<j>", with j counted from 1. The entry has no "media_name" yet: that is
// added by updatePrinterDriverIniDic, which finds the medium through the "openapi_id" stored here.
Value DefinitionReader::media(std::size_t j) const {
    const std::string section = "Media" + Num(j);
    Value entry = Value::dictionary();

    Value& ids = entry["media_id"];
    ids = Value::dictionary();
    static constexpr std::array<std::string_view, 4> kIdNames{"main_id", "roll_id", "mrdi_id",
                                                              "openapi_id"};
    if (auto f = fields(section, "MediaID")) {
        for (std::size_t i = 0; i < f->size() && i < kIdNames.size(); ++i) {
            // Ids stay text, so leading zeros survive and comparisons are exact.
            ids[kIdNames[i]] = (*f)[i];
        }
    }
    entry["support_bk_ink"] = integer(section, "SupportBKInk");
    // The paper sources (their ids as [PAPER SOURCE] gives them, "P1", "P3F1") the medium
    // cannot be printed from; without the key it takes every source of the model.
    if (auto f = fields(section, "NoPaperSource")) {
        Value& refused = entry["no_papersource"];
        refused = Value::array();
        for (const std::string& id : *f) {
            refused.append(id);
        }
    }

    Value& modes = entry["mode"];
    modes = Value::dictionary();
    std::int32_t k = count(section, "ModeNum");
    for (std::int32_t i = 1; i <= k; ++i) {
        Value mode = Value::dictionary();
        auto f = fields(section, "Mode" + Num(i));
        // The first field is a text key, not the name itself. Its localised text is stored, so
        // quality names keep the language of the table that was loaded when the definition was
        // built.
        mode["quality"] =
            localized(f && !f->empty() ? std::optional<std::string_view>((*f)[0]) : std::nullopt);
        static constexpr std::array<std::string_view, 3> kNames{"resolution_h", "resolution_v",
                                                                "ex_flg"};
        for (std::size_t n = 0; n < kNames.size(); ++n) {
            // Numbers start at the second field: with the fields Q, 1200, 600, 1, n = 0 takes 1200
            // as "resolution_h" and n = 2 takes 1 as "ex_flg". A short line gives 0 for the rest,
            // so these three keys exist in each mode.
            mode[kNames[n]] = f && f->size() > n + 1 ? LeadingInt((*f)[n + 1]) : 0;
        }
        modes[Num(i - 1)] = std::move(mode);
    }

    // The order is the reverse of what one may expect: the first field is the mrdi id and the
    // second is "base_id", which BaseEntryOf compares with the "openapi_id" of calibration
    // entries.
    if (auto f = fields(section, "BaseMediaID")) {
        if (f->size() > 0) {
            entry["base_mrdi_id"] = (*f)[0];
        }
        if (f->size() > 1) {
            entry["base_id"] = (*f)[1];
        }
    }

    Value& ct = entry["correct_threshold"];
    ct = Value::dictionary();
    static constexpr std::array<std::string_view, 4> kCt{"ct_paper_a", "ct_paper_b", "ct_stand_a",
                                                         "ct_stand_b"};
    if (auto f = fields(section, "CorrectThreshold")) {
        for (std::size_t i = 0; i < f->size() && i < kCt.size(); ++i) {
            ct[kCt[i]] = LeadingInt((*f)[i]);
        }
    }
    if (auto t = text(section, "PaperDiffColor")) {
        // Kept as text; getPaperDiffColor turns it into a number when asked.
        entry["PaperDiffColor"] = *t;
    }
    return entry;
}

Value DefinitionReader::paperSource(std::size_t k) const {
    Value entry = Value::dictionary();
    auto f = fields("PAPER SOURCE", "PaperSource" + Num(k));
    // An absent line gives an empty entry, so that the numbering of the sources has no gap.
    if (!f) {
        return entry;
    }
    if (f->size() > 0) {
        entry["mrdi_id"] = (*f)[0];
    }
    if (f->size() > 1) {
        // "P<source>" or "P<source>F<feed>": the last "P" and the last "F" split it.
        const std::string& ids = (*f)[1];
        std::size_t p = ids.rfind('P');
        std::size_t fpos = ids.rfind('F');
        if (p != std::string::npos) {
            // For "P3F1", p is 0 and fpos 2, which gives the main id "P3" and the id "F1". "P1"
            // has no "F" and gives only the id "P1". An "F" in front of the "P" is not taken as a
            // feed.
            if (fpos != std::string::npos && fpos > p) {
                entry["openapi_id_main"] = ids.substr(p, fpos - p);
                entry["openapi_id"] = ids.substr(fpos);
            } else {
                entry["openapi_id"] = ids.substr(p);
            }
        }
        // Ids without a "P" give the source no id: it can then never be named
        // by the merge and stays invisible to the queries.
    }
    if (f->size() > 2) {
        entry["roll_flag"] = LeadingInt((*f)[2]);
    }
    if (f->size() > 3) {
        entry["paperpath_id"] = (*f)[3];
    }
    return entry;
}

// A strict "less than", as std::stable_sort requires: names that differ only in case count as
// equal.
bool CaseInsensitiveLess(const std::string& a, const std::string& b) {
    return CompareNoCase(a, b) < 0;
}

void SyslogSink(std::string_view line) {
    // The length is passed explicitly because a string_view need not end in a null byte, and the
    // fixed format keeps a "%" in the line from being read as a directive.
    syslog(LOG_NOTICE, "%.*s", static_cast<int>(line.size()), line.data());
}

// ---- Helpers of the queries ----

std::string MediaTextKey(std::string_view reported) {
    // Keeps letters and digits only, in lower case: "Glossy Paper 250" becomes
    // "Media_glossypaper250". Names that differ only in case, spaces or punctuation thus share one
    // table entry. The casts to unsigned char are needed because the ctype functions are undefined
    // for negative char values.
    std::string key = "Media_";
    for (const char c : reported) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

// Empty until updatePrinterDriverIniDic has matched the medium with a reported one. Such a medium
// is passed over by the name queries and the pop-up lists.
std::optional<std::string> MediaName(const Value& media) {
    return TextAt(&media, {"media_name"});
}

std::optional<std::string> OpenApiId(const Value& media) {
    return TextAt(&media, {"media_id", "openapi_id"});
}

// The first named media of that name.
const Value* NamedMedia(const Value* def, std::string_view name) {
    return FindFirst(Path(def, {"media"}), [&](const Value& m) {
        // Compares optionals, so a medium without a name does not match even when the wanted name
        // is empty.
        return MediaName(m) == std::optional<std::string>(name);
    });
}

// The flags are compared in their lower 16 bits, so -1 and 65535 count as the same value, while
// the resolutions are compared in full.
bool ModeMatches(const Value& mode, std::int64_t h, std::int64_t v, std::int64_t ex) {
    return IntAt(&mode, {"resolution_h"}) == h && IntAt(&mode, {"resolution_v"}) == v &&
           static_cast<std::uint16_t>(IntAt(&mode, {"ex_flg"})) == static_cast<std::uint16_t>(ex);
}

// Joins a calibration entry to a medium's mode: the entry must carry the medium's id and the
// mode's two resolutions and flag. The ink set is left to the caller, since one mode may have an
// entry for each ink.
bool EntryMatchesMode(const Value& entry, std::string_view openApiId, const Value& mode) {
    return TextIs(entry, "openapi_id", openApiId) &&
           ModeMatches(mode, IntAt(&entry, {"resolution_h"}), IntAt(&entry, {"resolution_v"}),
                       IntAt(&entry, {"ex_flg"}));
}

// The calibration index entry a media's first mode and base media select.
const Value* BaseEntryOf(const Value* def, const Value& media) {
    // Only mode "0" is looked at, so the order of the modes in the definition file decides which
    // base entry a medium gets.
    const Value* mode = Path(&media, {"mode", "0"});
    auto baseId = TextAt(&media, {"base_id"});
    if (!mode || !baseId) {
        return nullptr;
    }
    return FindFirst(Path(def, {"calibindex"}),
                     [&](const Value& e) { return EntryMatchesMode(e, *baseId, *mode); });
}

// A split source such as "P3F1" gives "P3"; an unsplit one such as "P1" has no main id of its own
// and gives its plain id.
std::optional<std::string> SourceMainId(const Value& source) {
    if (auto main = TextAt(&source, {"openapi_id_main"})) {
        return main;
    }
    return TextAt(&source, {"openapi_id"});
}

} // namespace

// ---- Files ----

SettingsFileText ReadSettingsFile(const std::filesystem::path& path) {
    // Tells two failures apart. A file that cannot be read leaves exists false, and the loaders
    // that check it report it as missing; a file that is not valid UTF-8 has exists true but no
    // text, so a loader goes on as if it held no keys.
    SettingsFileText out;
    std::optional<std::vector<std::uint8_t>> read = ReadRegularFile(path, kAnyFileSize);
    if (!read) {
        return out;
    }
    out.exists = true;
    std::string bytes(read->begin(), read->end());
    // The UTF-8 byte order mark has to go, or it would become part of the first key or section
    // line and that line would not be found.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.erase(0, 3);
    }
    if (IsValidUtf8(bytes)) {
        out.text = std::move(bytes);
    }
    return out;
}

// ---- The model ----

IniFileModel::IniFileModel()
    : m_resources(DefaultResourcesFolder()), m_logSink(SyslogSink),
      m_sIniDic(std::make_shared<Value>(Value::dictionary())),
      m_defs(std::make_shared<Definitions>()),
      m_lIniDic(std::make_shared<Value>(Value::dictionary())),
      m_mIniDic(std::make_shared<Value>(Value::dictionary())),
      m_mediaPopupDic(std::make_shared<Value>(Value::dictionary())) {}

// The shared instance is built on the first call; C++ makes that initialisation safe when several
// threads arrive at once.
IniFileModel& IniFileModel::defaultIniFileModel() {
    static IniFileModel model;
    return model;
}

std::filesystem::path IniFileModel::DefaultResourcesFolder() {
    std::error_code ec;
    // On Linux this link names the running program. A program at /opt/app/bin/tool gives
    // /opt/app/Resources: one parent_path drops the file name, the other the bin folder. If the
    // link cannot be read, the relative path depends on the working directory.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return "Resources";
    }
    return exe.parent_path().parent_path() / "Resources";
}

// Affects later loads only; tables that are already loaded stay until their loaders run again.
void IniFileModel::setResourcesFolder(std::filesystem::path folder) {
    std::lock_guard lock(m_mutex);
    m_resources = std::move(folder);
}

std::filesystem::path IniFileModel::resourcesFolder() const {
    std::lock_guard lock(m_mutex);
    return m_resources;
}

// The resolver is asked by lookup() for names that are not in the printer list, and it runs
// without m_mutex held.
void IniFileModel::setModelNameResolver(ModelNameResolver resolver) {
    std::lock_guard lock(m_mutex);
    m_modelNameResolver = std::move(resolver);
}

void IniFileModel::setPrinterInkSetProvider(PrinterInkSetProvider provider) {
    std::lock_guard lock(m_mutex);
    m_inkSetProvider = std::move(provider);
}

void IniFileModel::setLogSink(SettingsLogSink sink) {
    std::lock_guard lock(m_mutex);
    // An empty sink is replaced by the syslog one, so getOperationMode can call the sink without
    // testing it.
    m_logSink = sink ? std::move(sink) : SettingsLogSink(SyslogSink);
}

// Reaches m_mutex through resourcesFolder(), which is why the loaders work out the path and read
// the file before they lock.
std::filesystem::path IniFileModel::languageFile(std::string_view name) const {
    return resourcesFolder() / GetCurrentLocale() / "Settings" / (std::string(name) + ".ini");
}

std::filesystem::path IniFileModel::topFile(std::string_view name) const {
    return resourcesFolder() / (std::string(name) + ".ini");
}

// Hands out the current snapshot. Pointers found in it stay valid while the caller keeps this
// shared_ptr, even when a loader swaps in a new one meanwhile.
std::shared_ptr<const IniFileModel::Definitions> IniFileModel::definitions() const {
    std::lock_guard lock(m_mutex);
    return m_defs;
}

ValuePtr IniFileModel::localize() const {
    std::lock_guard lock(m_mutex);
    return m_lIniDic;
}

std::string IniFileModel::localized(std::string_view key) const {
    // Holding the table in a local keeps it alive during the lookup, after the lock is already
    // released.
    ValuePtr table = localize();
    return GetLocalizeStringFromDic(key, table.get());
}

// -- Loaders --

namespace {
// Adds every entry of a key-value file to the table (a later file's keys win).
Value MergedTable(const Value& base, const std::optional<std::string>& text) {
    // Works on a copy, so holders of the old table see no change. Without text, as for a file that
    // is not valid UTF-8, the copy comes back unaltered.
    Value out = base;
    if (auto table = GetDictionary(ViewOf(text), kEq)) {
        for (const auto& [k, v] : *table) {
            out[k] = v;
        }
    }
    return out;
}
} // namespace

// The file is read before the lock is taken, but the merge runs under it, so that this loader and
// setLConstIniDic cannot overwrite each other's additions. Keys of an earlier load that the new
// file lacks stay in the table.
CoreCode IniFileModel::setLocalizeIniDic() {
    SettingsFileText file = ReadSettingsFile(languageFile("Localize"));
    if (!file.exists) {
        return kSettingsMissing;
    }
    std::lock_guard lock(m_mutex);
    m_lIniDic = std::make_shared<Value>(MergedTable(*m_lIniDic, file.text));
    return kCoreOK;
}

// Merges into the same table as setLocalizeIniDic. When both files hold a key, the loader that ran
// last decides its text.
CoreCode IniFileModel::setLConstIniDic() {
    SettingsFileText file = ReadSettingsFile(topFile("L_Const"));
    if (!file.exists) {
        return kSettingsMissing;
    }
    std::lock_guard lock(m_mutex);
    m_lIniDic = std::make_shared<Value>(MergedTable(*m_lIniDic, file.text));
    return kCoreOK;
}

CoreCode IniFileModel::setPrinterIniDic() {
    SettingsFileText file = ReadSettingsFile(topFile("Printer"));
    if (!file.exists) {
        return kSettingsMissing;
    }
    std::optional<std::string_view> text = ViewOf(file.text);
    auto num = GetTargetString(text, "PRINTER_NUM", kEq);
    // The count is capped at the number of lines in the file, so PRINTER_NUM = 2000000000 in a
    // ten-line file makes ten lookups at most.
    const std::int32_t n = num ? std::min(LeadingInt(*num), LinesOf(text)) : 0;
    std::vector<std::string> names;
    for (std::int32_t k = 1; k <= n; ++k) {
        // A missing "PRINTER<k>" is left out, so the list stays dense.
        if (auto name = GetTargetString(text, "PRINTER" + Num(k), kEq)) {
            names.push_back(std::move(*name));
        }
    }
    // The sort fixes the order in which models are listed and walked later. Being stable, it keeps
    // names that differ only in case in file order.
    std::stable_sort(names.begin(), names.end(), CaseInsensitiveLess);
    Value list = Value::dictionary();
    for (std::size_t i = 0; i < names.size(); ++i) {
        list[Num(i)] = names[i];
    }
    std::lock_guard lock(m_mutex);
    // The copy carries over the definitions loaded so far; only the list changes. The new names
    // get their definitions when setPrinterDriverIniDic runs.
    auto defs = std::make_shared<Definitions>(*m_defs);
    defs->printerList = std::move(list);
    m_defs = std::move(defs);
    return kCoreOK;
}

CoreCode IniFileModel::setSettingsIniDic() {
    SettingsFileText file = ReadSettingsFile(languageFile("Settings"));
    if (!file.exists) {
        return kSettingsMissing;
    }
    auto t = GetTargetString(ViewOf(file.text), "Temparature", kEq);
    {
        // The inner block releases the lock before setOperationIni is called, which takes it
        // itself. The temperature is therefore visible a moment before the new "ope" value.
        std::lock_guard lock(m_mutex);
        Value s = *m_sIniDic;
        s["temperature"] = t ? LeadingInt(*t) : 0;
        m_sIniDic = std::make_shared<Value>(std::move(s));
    }
    return setOperationIni();
}

// An absent file is no error here: "ope" becomes "0", which matches no code in getOperationMode
// and so means mode 0. The answer is kCoreOK in either case.
CoreCode IniFileModel::setOperationIni() {
    SettingsFileText file = ReadSettingsFile(topFile("Operation"));
    auto ope = GetTargetString(ViewOf(file.text), "OPE", kEq);
    std::lock_guard lock(m_mutex);
    Value s = *m_sIniDic;
    s["ope"] = ope ? *ope : std::string("0");
    m_sIniDic = std::make_shared<Value>(std::move(s));
    return kCoreOK;
}

CoreCode IniFileModel::setManualIniDic() {
    SettingsFileText file = ReadSettingsFile(topFile("Manual"));
    if (!file.exists) {
        return kSettingsMissing;
    }
    // Starts from an empty dictionary, unlike the text table, so a reload drops the keys that the
    // file no longer has.
    Value table = MergedTable(Value::dictionary(), file.text);
    std::lock_guard lock(m_mutex);
    m_mIniDic = std::make_shared<Value>(std::move(table));
    return kCoreOK;
}

// Reads one definition file for each name in the printer list. Names without a file are appended
// to missing, one per line; the string is not cleared first, so the caller decides what it starts
// with. Needs the printer list and the text table to be loaded already.
CoreCode IniFileModel::setPrinterDriverIniDic(std::string& missing) {
    std::shared_ptr<const Definitions> current = definitions();
    ValuePtr table = localize();
    std::vector<std::string> read;
    // Starts from the definitions already held, so a model whose file is gone this time keeps its
    // earlier definition, although it drops out of the list.
    Value built = current->definitions;
    std::size_t listed = 0;
    ForEach(&current->printerList, [&](const Value& nameValue) {
        ++listed;
        std::string name(nameValue.toText());
        SettingsFileText file = ReadSettingsFile(topFile(name));
        if (!file.exists) {
            missing.append(name).append("\n");
            return;
        }
        // Replaces the model's whole entry, including media and feed names merged earlier;
        // updatePrinterDriverIniDic has to run again after a reload.
        built[name] = DefinitionReader(ViewOf(file.text), table.get()).build();
        read.push_back(std::move(name));
    });
    // When nothing could be read, the function leaves before the swap and the previous list and
    // definitions stay in force.
    if (read.empty()) {
        return kSettingsMissing;
    }
    auto defs = std::make_shared<Definitions>();
    defs->definitions = std::move(built);
    defs->printerList = current->printerList;
    CoreCode result = kCoreOK;
    // With some files absent, the list is rebuilt from the names that were read and numbered
    // afresh: if "1" of "0", "1", "2" is absent, the old "2" becomes "1". Removing the entry alone
    // would leave a gap at which ForEach stops.
    if (read.size() != listed) {
        Value list = Value::dictionary();
        for (std::size_t i = 0; i < read.size(); ++i) {
            list[Num(i)] = read[i];
        }
        defs->printerList = std::move(list);
        result = kSettingsSomeMissing;
    }
    std::lock_guard lock(m_mutex);
    m_defs = std::move(defs);
    return result;
}

// Takes a dictionary from model name to reported lists and writes the reported names into the
// matching media and paper sources. It edits a copy and swaps it in at the end, so readers see
// either none or all of the new names. Models without a definition are skipped.
void IniFileModel::updatePrinterDriverIniDic(const Value& input) {
    const Dictionary* models = input.asDictionary();
    if (!models) {
        return;
    }
    // Merges are made on the main thread only; the lock is held throughout so two
    // merges never lose each other's names, while readers keep their snapshots.
    const ValuePtr table = localize();
    auto operatorName = [&](const std::string& reported) {
        // Prefers the table's text for a reported name, found under the key from MediaTextKey, and
        // otherwise keeps the name as reported.
        const Value* entry = table ? table->find(MediaTextKey(reported)) : nullptr;
        return entry && entry->isText() ? *entry->asText() : reported;
    };
    std::lock_guard lock(m_mutex);
    auto defs = std::make_shared<Definitions>(*m_defs);
    for (const auto& [model, lists] : *models) {
        Value* def = defs->definitions.find(model);
        if (!def) {
            continue;
        }
        if (Value* mediaList = def->find("media"); mediaList && mediaList->isDictionary()) {
            // The loop ends at the first absent number, so it relies on the gap-free numbering
            // that build() makes.
            for (std::size_t i = 0; Value* media = mediaList->find(Num(i)); ++i) {
                auto openApi = OpenApiId(*media);
                if (!openApi) {
                    continue;
                }
                ForEach(lists.find("media"), [&](const Value& reported) {
                    const Value* id = reported.find("MediaID");
                    const Value* name = reported.find("MediaName");
                    if (id && id->isNumber() && name && name->isText() &&
                        std::to_string(id->toInt()) == *openApi) {
                        (*media)["media_name"] = operatorName(*name->asText());
                    }
                });
            }
        }
        if (Value* sources = def->find("papersource"); sources && sources->isDictionary()) {
            for (std::size_t i = 0; Value* source = sources->find(Num(i)); ++i) {
                auto openApi = TextAt(source, {"openapi_id"});
                if (!openApi || openApi->empty()) {
                    continue;
                }
                const char letter = openApi->front();
                const std::string rest = openApi->substr(1);
                // The first letter of the id selects the list and the rest is the number: "P1"
                // looks for id 1 in "papersource", "F1" for id 1 in "feedsource". The odd key
                // spellings are those the lookup uses and have to stay the same as in the input.
                const char* listKey = letter == 'P' ? "papersource" : "feedsource";
                const char* idKey = letter == 'P' ? "abs_papaersource_id" : "FeedSourceID";
                const char* nameKey = letter == 'P' ? "papaersource_name" : "FeedSourceName";
                if (letter != 'P' && letter != 'F') {
                    continue;
                }
                const Value* hit = FindFirst(lists.find(listKey), [&](const Value& reported) {
                    const Value* id = reported.find(idKey);
                    return id && id->isNumber() && std::to_string(id->toInt()) == rest;
                });
                // A source with no reported match keeps what it had. One that never got a
                // "feed_name" stays out of getPaperSourcePopupArray.
                if (hit) {
                    if (const Value* name = hit->find(nameKey); name && name->isText()) {
                        (*source)["feed_name"] = operatorName(*name->asText());
                    }
                }
            }
        }
    }
    m_defs = std::move(defs);
}

// -- Getters --

ValuePtr IniFileModel::getSettingsIniDic() const {
    std::lock_guard lock(m_mutex);
    return m_sIniDic;
}

ValuePtr IniFileModel::getPrinterIniDic() const {
    auto defs = definitions();
    // The pointer returned refers to the list but shares ownership of the whole snapshot, so the
    // list lives as long as the caller holds it and nothing is copied.
    return ValuePtr(defs, &defs->printerList);
}

ValuePtr IniFileModel::getLocalizeIniDic() const {
    return localize();
}

ValuePtr IniFileModel::getManualIniDic() const {
    std::lock_guard lock(m_mutex);
    return m_mIniDic;
}

// Finds a model's definition in the given snapshot. A listed name is looked up directly, and when
// it has no definition the answer is null without asking the resolver. An unlisted name goes
// through the resolver once. The result points into defs and is valid only while the caller keeps
// defs alive.
const Value* IniFileModel::lookup(const Definitions& defs, std::string_view model) const {
    bool listed = false;
    ForEach(&defs.printerList, [&](const Value& name) {
        listed = listed || (name.isText() && *name.asText() == model);
    });
    if (listed) {
        return defs.definitions.find(model);
    }
    ModelNameResolver resolver;
    {
        // The resolver is copied out and called after the lock is released, so it may call back
        // into the model and may take its time.
        std::lock_guard lock(m_mutex);
        resolver = m_modelNameResolver;
    }
    if (!resolver) {
        return nullptr;
    }
    std::optional<std::string> name = resolver(model);
    return name ? defs.definitions.find(*name) : nullptr;
}

// The caller passes keep to hold the snapshot; the pointer returned must not be used after keep is
// gone. This is why the queries declare keep first and copy their results out.
const Value* IniFileModel::definition(std::string_view model,
                                      std::shared_ptr<const Definitions>& keep) const {
    keep = definitions();
    return lookup(*keep, model);
}

ValuePtr IniFileModel::getPrinterDriverIniDic(std::optional<std::string_view> model) const {
    auto defs = definitions();
    // Without a model name the whole table of definitions is returned; an unknown name gives null.
    if (!model) {
        return ValuePtr(defs, &defs->definitions);
    }
    const Value* def = lookup(*defs, *model);
    return def ? ValuePtr(defs, def) : nullptr;
}

// -- Operation mode --

std::int32_t IniFileModel::getOperationMode() const {
    ValuePtr settings = getSettingsIniDic();
    // The view points into settings, which stays in scope to the end of the function. Without an
    // "ope" key the code is "0".
    std::string_view ope = settings->find("ope") ? settings->find("ope")->toText("0") : "0";
    struct Mode {
        std::string_view code;
        std::int32_t mode;
        std::string_view banner;
    };
    static constexpr std::array<Mode, 6> kModes{{
        {"U", 1, "*** UI Demo Mode ***"},
        {"T", 3, "*** Output Tiff Mode ***"},
        {"M", 4, "*** Output Measure Mode ***"},
        {"U2", 2, "*** UI Demo Mode 2 ***"},
        {"C", 5, "*** CID Mode ***"},
        {"D", 6, "*** Design Mode ***"},
    }};
    for (const Mode& m : kModes) {
        // The whole code is compared, so "U" and "U2" do not get mixed up and the order of the
        // table does not matter.
        if (ope == m.code) {
            SettingsLogSink sink;
            {
                std::lock_guard lock(m_mutex);
                sink = m_logSink;
            }
            // The banner is written on each call that finds a mode, not just the first, and
            // outside the lock so that a sink may use the model.
            sink(m.banner);
            return m.mode;
        }
    }
    return 0;
}

std::string IniFileModel::getOperationModeString() const {
    static constexpr std::array<std::string_view, 4> kSuffixKeys{"Ope_OutputTiff", "Ope_OutputMeas",
                                                                 "Ope_CID", "Ope_Design"};
    std::int32_t mode = getOperationMode();
    // Modes 1 and 2 have no suffix and mode 0 is normal operation. For the rest, mode - 3 is the
    // index: mode 5 gives 2, "Ope_CID".
    if (mode < 3 || mode > 6) {
        return {};
    }
    return "(" + localized(kSuffixKeys[static_cast<std::size_t>(mode - 3)]) + ")";
}

// -- Pop-up cache --

void IniFileModel::setSupportMediaPopupArray(std::optional<std::string_view> model,
                                             std::optional<std::string_view> measName,
                                             const Value* array) {
    // A call without a model, a measurement name or a real array is ignored, so it cannot
    // overwrite a cached list with nothing; removal has its own method.
    if (!model || !measName || !array || array->isNull()) {
        return;
    }
    std::string key = std::string(*model) + "_" + std::string(*measName);
    std::lock_guard lock(m_mutex);
    // Copies the cache, changes the copy and swaps it in, like the other tables. The copy, the
    // change and the swap share one lock, so no concurrent entry is lost.
    Value cache = *m_mediaPopupDic;
    cache[key] = *array;
    m_mediaPopupDic = std::make_shared<Value>(std::move(cache));
}

Value IniFileModel::getSupportMediaPopupArray(std::string_view model,
                                              std::string_view measName) const {
    std::string key = std::string(model) + "_" + std::string(measName);
    std::lock_guard lock(m_mutex);
    const Value* v = m_mediaPopupDic->find(key);
    // Returns a copy, or a null Value when nothing is cached for the pair, which differs from a
    // cached empty array.
    return v ? *v : Value();
}

void IniFileModel::removeSupportMediaPopupArray(std::string_view model, std::string_view measName) {
    std::string key = std::string(model) + "_" + std::string(measName);
    std::lock_guard lock(m_mutex);
    Value cache = *m_mediaPopupDic;
    cache.erase(key);
    m_mediaPopupDic = std::make_shared<Value>(std::move(cache));
}

// -- Model-level queries --

std::optional<std::string> IniFileModel::getHtmwName(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    // TextAt copies the string out before keep releases the snapshot; the other one-line getters
    // follow the same pattern.
    return TextAt(definition(model, keep), {"module", "htmw_name"});
}

std::optional<std::string> IniFileModel::getPrnEngName(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    return TextAt(definition(model, keep), {"module", "prneng_name"});
}

// Groups the listed models by engine name. Two models with the same "prneng_name" end up in one
// array, in the order of the printer list; models without an engine name are left out.
Value IniFileModel::getPrnEngDic() const {
    auto defs = definitions();
    Value out = Value::dictionary();
    ForEach(&defs->printerList, [&](const Value& name) {
        auto engine = TextAt(defs->definitions.find(name.toText()), {"module", "prneng_name"});
        if (engine) {
            out[*engine].append(name);
        }
    });
    return out;
}

Value IniFileModel::getPaperPathDic() const {
    auto defs = definitions();
    Value out = Value::dictionary();
    ForEach(&defs->printerList, [&](const Value& name) {
        const Value* def = defs->definitions.find(name.toText());
        if (!def) {
            return;
        }
        Value ids = Value::array();
        // Sources that share a main id are not merged: "P3F1" and "P3F2" put "P3" into the array
        // twice. A source without any id adds nothing.
        ForEach(def->find("papersource"), [&](const Value& source) {
            if (auto id = SourceMainId(source)) {
                ids.append(*id);
            }
        });
        out[name.toText()] = std::move(ids);
    });
    return out;
}

std::uint16_t IniFileModel::getRCode(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    // Narrowed to 16 bits, and 0 for an unknown model as well as for a file without the code.
    return static_cast<std::uint16_t>(IntAt(definition(model, keep), {"information", "code"}));
}

Value IniFileModel::getHeadCleaningArray(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    // The numbers were already reduced to 0..255 when the definition was built, as were those of
    // getAutoCleaningArray.
    return NumberArray(Path(definition(model, keep), {"ink", "head_cl"}));
}

Value IniFileModel::getAutoCleaningArray(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    return NumberArray(Path(definition(model, keep), {"ink", "auto_cl"}));
}

Value IniFileModel::getInkCodeArray(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    return NumberArray(Path(definition(model, keep), {"ink", "ink_code"}));
}

Value IniFileModel::getHtmwChartInkArray(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    const Value* def = definition(model, keep);
    // The presence of the key decides, not its content: a model whose chart ink list is empty gets
    // an empty array and not its ink codes.
    if (const Value* reads = Path(def, {"module", "htmw_chart_inks"})) {
        return NumberArray(reads);
    }
    return NumberArray(Path(def, {"ink", "ink_code"}));
}

std::optional<std::string> IniFileModel::getAutoCleaningErrMessage(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    return TextAt(definition(model, keep), {"function", "autocl_errmes"});
}

Value IniFileModel::getFunctionFlagDic(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    const Value* flags = Path(definition(model, keep), {"function", "func_flag"});
    // Returns a null Value for an unknown model, but an empty dictionary for a known one whose
    // file has no flags.
    return flags ? *flags : Value();
}

std::optional<std::string> IniFileModel::getPrinterShortName(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    return TextAt(definition(model, keep), {"function", "short_name"});
}

std::int32_t IniFileModel::getFunctionBkInkChange(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    return static_cast<std::int32_t>(IntAt(definition(model, keep), {"function", "bk_ink_change"}));
}

std::int32_t IniFileModel::getFunctionColorIDNum(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    return static_cast<std::int32_t>(IntAt(definition(model, keep), {"function", "color_id_num"}));
}

// Any value but 0 counts here, whereas isFunctionBkInkChangeCleaning accepts 1 alone. A model with
// the value 2 answers 1 here and 0 there.
std::uint16_t IniFileModel::isFunctionFlagAllPaperDisp(std::string_view model) const {
    return getFunctionBkInkChange(model) != 0 ? 1 : 0;
}

std::uint16_t IniFileModel::isFunctionBkInkChangeCleaning(std::string_view model) const {
    return getFunctionBkInkChange(model) == 1 ? 1 : 0;
}

namespace {
// Only the exact value 1 switches a function on; 2, 0 and an absent key all answer 0. def may be
// null, since IntAt copes with it.
std::uint16_t FlagIsOne(const Value* def, std::string_view key) {
    return IntAt(def, {"function", key}) == 1 ? 1 : 0;
}
} // namespace

std::uint16_t IniFileModel::getFunctionAutoCutter(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    return FlagIsOne(definition(model, keep), "roll_autocutter");
}

std::uint16_t IniFileModel::getFunctionNozzleCheck(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    return FlagIsOne(definition(model, keep), "nozzle_check");
}

std::uint16_t IniFileModel::getFunctionJobHistory(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    return FlagIsOne(definition(model, keep), "JobHistory");
}

std::uint16_t IniFileModel::getFunctionAutoCleaningButton(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    return FlagIsOne(definition(model, keep), "auto_cleaning_button");
}

double IniFileModel::getFunctionConfirmRange(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    const Value* range = Path(definition(model, keep), {"function", "confirm_range"});
    // The default 1.15 covers an unknown model, an absent key and a value that is not a number.
    return range ? range->toReal(1.15) : 1.15;
}

Value IniFileModel::getAutocutPopupArray() const {
    Value out = Value::array();
    // The "on" text comes first, so position 0 means on and position 1 off.
    out.append(localized("Autcut_On"));
    out.append(localized("Autcut_Off"));
    return out;
}

// -- Media queries --

Value IniFileModel::getMediaPopupArray(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    Value out = Value::array();
    ForEach(Path(definition(model, keep), {"media"}), [&](const Value& media) {
        if (auto name = MediaName(media)) {
            out.append(*name);
        }
    });
    // An empty result becomes a null Value, so a caller can test for "nothing to offer", for
    // example before the reported names have been merged.
    return out.size() ? out : Value();
}

std::optional<std::string> IniFileModel::getMediaId(std::string_view model,
                                                    std::string_view media) const {
    std::shared_ptr<const Definitions> keep;
    const Value* m = NamedMedia(definition(model, keep), media);
    return m ? OpenApiId(*m) : std::nullopt;
}

std::optional<std::string> IniFileModel::getMediaName(std::string_view model,
                                                      std::string_view mediaId) const {
    std::shared_ptr<const Definitions> keep;
    const Value* m = FindFirst(Path(definition(model, keep), {"media"}), [&](const Value& v) {
        // The name is part of the condition, so an unnamed medium with the wanted id does not end
        // the search when a named one with the same id follows.
        return MediaName(v) && OpenApiId(v) == std::optional<std::string>(mediaId);
    });
    return m ? MediaName(*m) : std::nullopt;
}

// An unknown medium answers 0, the same value that getBlackInkPopupArray takes as photo black
// only.
std::int32_t IniFileModel::getMediaInkSet(std::string_view model, std::string_view media) const {
    std::shared_ptr<const Definitions> keep;
    const Value* m = NamedMedia(definition(model, keep), media);
    return m ? static_cast<std::int32_t>(IntAt(m, {"support_bk_ink"})) : 0;
}

Value IniFileModel::getQualityPopupArray(std::string_view model, std::string_view media) const {
    std::shared_ptr<const Definitions> keep;
    const Value* m = NamedMedia(definition(model, keep), media);
    if (!m) {
        return Value();
    }
    Value out = Value::array();
    ForEach(m->find("mode"), [&](const Value& mode) {
        if (auto q = TextAt(&mode, {"quality"})) {
            out.append(*q);
        }
    });
    return out.size() ? out : Value();
}

// Turns a quality name back into its resolution and flag. The entry for all resolutions gives
// zeros whatever the model; a name that is not found gives an empty dictionary, so callers can
// tell the two apart.
Value IniFileModel::getQualityResolution(std::string_view model, std::string_view media,
                                         std::string_view quality) const {
    Value out = Value::dictionary();
    if (quality == localized("ALLResolution")) {
        out["res_h"] = 0;
        out["res_v"] = 0;
        out["ex_flg"] = 0;
        return out;
    }
    std::shared_ptr<const Definitions> keep;
    const Value* def = definition(model, keep);
    const Value* found = nullptr;
    ForEach(Path(def, {"media"}), [&](const Value& m) {
        // Several media may bear the same name. The search goes on through them until one has the
        // quality, unlike NamedMedia, which settles for the first.
        if (found || MediaName(m) != std::optional<std::string>(media)) {
            return;
        }
        found = FindFirst(m.find("mode"),
                          [&](const Value& mode) { return TextIs(mode, "quality", quality); });
    });
    if (found) {
        out["res_h"] = IntAt(found, {"resolution_h"});
        out["res_v"] = IntAt(found, {"resolution_v"});
        out["ex_flg"] = IntAt(found, {"ex_flg"});
    }
    return out;
}

// The reverse of getQualityResolution, taking the same "res_h", "res_v" and "ex_flg" keys.
std::optional<std::string> IniFileModel::getQualityName(std::string_view model,
                                                        std::string_view media,
                                                        const Value& resDic) const {
    std::int64_t h = IntAt(&resDic, {"res_h"});
    std::int64_t v = IntAt(&resDic, {"res_v"});
    std::int64_t ex = IntAt(&resDic, {"ex_flg"});
    // Both resolutions at 0 mean all resolutions, whatever the flag says. A dictionary without
    // these keys reads as zeros and ends up here too.
    if (h == 0 && v == 0) {
        return localized("ALLResolution");
    }
    std::shared_ptr<const Definitions> keep;
    const Value* found = nullptr;
    ForEach(Path(definition(model, keep), {"media"}), [&](const Value& m) {
        if (found || MediaName(m) != std::optional<std::string>(media)) {
            return;
        }
        found = FindFirst(m.find("mode"),
                          [&](const Value& mode) { return ModeMatches(mode, h, v, ex); });
    });
    return found ? TextAt(found, {"quality"}) : std::nullopt;
}

Value IniFileModel::getCorrectThresholdDic(std::string_view model, std::string_view media) const {
    std::shared_ptr<const Definitions> keep;
    const Value* ct = Path(NamedMedia(definition(model, keep), media), {"correct_threshold"});
    return ct ? *ct : Value();
}

double IniFileModel::getPaperDiffColor(std::string_view model, std::string_view media) const {
    std::shared_ptr<const Definitions> keep;
    auto t = TextAt(NamedMedia(definition(model, keep), media), {"PaperDiffColor"});
    // An unknown medium and one without a threshold text both give 0.0.
    return t ? LeadingDouble(*t) : 0.0;
}

// Builds the list of black inks to offer: set 0 gives photo, 1 matte, any other value both. A
// medium that takes both (2) is narrowed to the ink reported by the provider when the model cannot
// change its black ink and the caller does not insist on both.
Value IniFileModel::getBlackInkPopupArray(std::string_view model, std::string_view media,
                                          std::uint16_t needBoth) const {
    std::int32_t s = getMediaInkSet(model, media);
    if (s == 2 && getFunctionBkInkChange(model) == 0 && needBoth == 0) {
        PrinterInkSetProvider provider;
        {
            std::lock_guard lock(m_mutex);
            provider = m_inkSetProvider;
        }
        // Only the answer 1 means matte; any other answer, or no provider, gives photo. The
        // provider was copied out above so that it runs without the lock.
        s = provider ? (provider(model) == 1 ? 1 : 0) : 0;
    }
    Value out = Value::array();
    if (s == 0) {
        out.append(localized("BInk_Photo"));
    } else if (s == 1) {
        out.append(localized("BInk_Mat"));
    } else {
        out.append(localized("BInk_Mat"));
        out.append(localized("BInk_Photo"));
    }
    return out;
}

// Sums up the ink sets of all media of the model. Values other than 0 and 1 do not count: {0, 2}
// gives 0, {1, 2} gives 1 and {0, 1} gives -1 for a mixture. With no medium tied to a single ink,
// or no media at all, the answer is 2.
std::int32_t IniFileModel::getAllMediaInkSet(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    bool photoOnly = false;
    bool matteOnly = false;
    ForEach(Path(definition(model, keep), {"media"}), [&](const Value& m) {
        std::int64_t s = IntAt(&m, {"support_bk_ink"});
        photoOnly = photoOnly || s == 0;
        matteOnly = matteOnly || s == 1;
    });
    if (photoOnly && matteOnly) {
        return -1;
    }
    if (photoOnly) {
        return 0;
    }
    return matteOnly ? 1 : 2;
}

// -- Paper-source queries --

Value IniFileModel::getPaperSourcePopupArray(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    Value out = Value::array();
    ForEach(Path(definition(model, keep), {"papersource"}), [&](const Value& source) {
        if (auto name = TextAt(&source, {"feed_name"})) {
            out.append(*name);
        }
    });
    return out.size() ? out : Value();
}

namespace {
// Matches the merged "feed_name", so sources that no report has named are not found.
const Value* NamedSource(const Value* def, std::string_view name) {
    return FindFirst(Path(def, {"papersource"}),
                     [&](const Value& s) { return TextIs(s, "feed_name", name); });
}
} // namespace

std::optional<std::string> IniFileModel::getPaperSourceId(std::string_view model,
                                                          std::string_view psName) const {
    std::shared_ptr<const Definitions> keep;
    // Gives the stored id with its letter, such as "P1" or "F1"; for a split source the main part
    // is left out and comes from getPaperSourceMainId.
    return TextAt(NamedSource(definition(model, keep), psName), {"openapi_id"});
}

std::optional<std::string> IniFileModel::getPaperSourceName(std::string_view model,
                                                            std::string_view psId) const {
    std::shared_ptr<const Definitions> keep;
    const Value* s = FindFirst(Path(definition(model, keep), {"papersource"}), [&](const Value& v) {
        // Requires a name to be present, so that an unnamed source with this id does not hide a
        // named one further down.
        return v.find("feed_name") && TextIs(v, "openapi_id", psId);
    });
    return s ? TextAt(s, {"feed_name"}) : std::nullopt;
}

std::uint16_t IniFileModel::checkMediaPaperSource(std::string_view model, std::string_view media,
                                                  std::string_view psId) const {
    std::shared_ptr<const Definitions> keep;
    const Value* def = definition(model, keep);
    const Value* m = NamedMedia(def, media);
    const Value* source = nullptr;
    ForEach(Path(def, {"papersource"}), [&](const Value& s) {
        if (TextIs(s, "openapi_id", psId)) {
            source = &s; // the last that matches, as the print job takes its paper path
        }
    });
    if (!m || !source) {
        return 1; // nothing in the definition keeps them apart
    }
    // The source's id as the definition writes it: "P3F1" for feed 1 of main source P3.
    const std::string id = TextAt(source, {"openapi_id_main"}).value_or(std::string()) +
                           TextAt(source, {"openapi_id"}).value_or(std::string());
    const Value* refused = FindFirst(m->find("no_papersource"),
                                     [&](const Value& v) { return v.toText() == id; });
    return refused ? 0 : 1;
}

std::int32_t IniFileModel::getPaperSourceMainId(std::string_view model,
                                                std::string_view psName) const {
    std::shared_ptr<const Definitions> keep;
    const Value* s = NamedSource(definition(model, keep), psName);
    auto id = s ? SourceMainId(*s) : std::nullopt;
    if (!id || id->empty()) {
        return 0;
    }
    // Drops the letter and reads the number: "P3" gives 3. The answer 0 stands for an unknown
    // source or one without an id.
    return LeadingInt(std::string_view(*id).substr(1));
}

// -- Calibration-index queries --

Value IniFileModel::getCalibIndexDicFromPrinterNameAndCalibIndex(std::string_view model,
                                                                 std::int32_t calibIndex) const {
    std::shared_ptr<const Definitions> keep;
    const Value* def = definition(model, keep);
    std::vector<const Value*> entries;
    ForEach(Path(def, {"calibindex"}), [&](const Value& e) {
        // The test with find() is needed for the index -1: an entry without a "calib_index" reads
        // as the fallback -1 and would otherwise match.
        if (IntAt(&e, {"calib_index"}, -1) == calibIndex && e.find("calib_index")) {
            entries.push_back(&e);
        }
    });
    for (const Value* e : entries) {
        bool complete = true;
        for (std::string_view k : {"openapi_id", "resolution_h", "resolution_v", "ex_flg",
                                   "ink_info", "mike_weeb", "super"}) {
            complete = complete && e->find(k);
        }
        // More than one entry may carry the index. An incomplete one, or one whose medium has no
        // name, is passed over and the next is tried.
        if (!complete) {
            continue;
        }
        auto openApi = TextAt(e, {"openapi_id"});
        const Value* media = FindFirst(Path(def, {"media"}), [&](const Value& m) {
            return MediaName(m) && OpenApiId(m) == openApi;
        });
        if (!media) {
            continue;
        }
        const Value* mode = FindFirst(media->find("mode"), [&](const Value& md) {
            return ModeMatches(md, IntAt(e, {"resolution_h"}), IntAt(e, {"resolution_v"}),
                               IntAt(e, {"ex_flg"}));
        });
        auto mainId = TextAt(media, {"media_id", "main_id"});
        auto rollId = TextAt(media, {"media_id", "roll_id"});
        auto baseId = TextAt(media, {"base_id"});
        const Value* support = media->find("support_bk_ink");
        // Once a named medium is found the search is settled: if its mode, an id or the ink
        // support is absent, the answer is null and further entries are not tried.
        if (!mode || !mainId || !rollId || !baseId || !support) {
            return Value();
        }
        Value out = Value::dictionary();
        out["openApi_id"] = *openApi;
        out["main_id"] = *mainId;
        out["roll_id"] = *rollId;
        out["base_id"] = *baseId;
        out["res_h"] = IntAt(e, {"resolution_h"});
        out["res_v"] = IntAt(e, {"resolution_v"});
        out["ex_flg"] = IntAt(e, {"ex_flg"});
        out["media_name"] = *MediaName(*media);
        out["quality"] = TextAt(mode, {"quality"}).value_or(std::string());
        out["ink_info"] = IntAt(e, {"ink_info"});
        out["support_ink"] = support->toInt();
        out["mike_weeb"] = IntAt(e, {"mike_weeb"});
        out["super"] = IntAt(e, {"super"});
        return out;
    }
    return Value();
}

// Answers 1 only if the index resolves completely, named medium and mode included.
// checkCalibIndexFromPrinterDriverIni asks merely whether the definition has an entry with the
// index, and so works before the names are merged.
std::uint16_t IniFileModel::checkCalibIndex(std::string_view model, std::int32_t calibIndex) const {
    return getCalibIndexDicFromPrinterNameAndCalibIndex(model, calibIndex).isNull() ? 0 : 1;
}

std::int32_t IniFileModel::getCalibIndexInkSet(std::string_view model,
                                               std::int32_t calibIndex) const {
    Value d = getCalibIndexDicFromPrinterNameAndCalibIndex(model, calibIndex);
    // An index that cannot be resolved reads as 0, the same as ink set 0; the variant that reads
    // the definition directly answers -1 for an absent entry.
    return static_cast<std::int32_t>(IntAt(&d, {"ink_info"}));
}

namespace {
const Value* EntryWithIndex(const Value* def, std::int32_t calibIndex) {
    return FindFirst(Path(def, {"calibindex"}), [&](const Value& e) {
        // An entry without the key reads as 0, so without the find() test an empty entry would
        // match the index 0.
        return e.find("calib_index") && IntAt(&e, {"calib_index"}) == calibIndex;
    });
}
} // namespace

std::uint16_t IniFileModel::checkCalibIndexFromPrinterDriverIni(std::string_view model,
                                                                std::int32_t calibIndex) const {
    std::shared_ptr<const Definitions> keep;
    return EntryWithIndex(definition(model, keep), calibIndex) ? 1 : 0;
}

std::int32_t IniFileModel::getCalibIndexInkSetFromPrinterDriverIni(std::string_view model,
                                                                   std::int32_t calibIndex) const {
    std::shared_ptr<const Definitions> keep;
    const Value* e = EntryWithIndex(definition(model, keep), calibIndex);
    return e ? static_cast<std::int32_t>(IntAt(e, {"ink_info"})) : -1;
}

namespace {
// The calibration index entry for a media name, a quality name and an ink set.
const Value* EntryForChoice(const Value* def, std::string_view mediaName, std::string_view quality,
                            std::int32_t inkSet, bool compareInk) {
    // Goes from the medium's name to its id, from the quality name to the first mode that bears
    // it, and with both to the calibration entry. Null if any of the steps fails.
    const Value* media = NamedMedia(def, mediaName);
    if (!media) {
        return nullptr;
    }
    auto openApi = OpenApiId(*media);
    const Value* mode = FindFirst(media->find("mode"),
                                  [&](const Value& m) { return TextIs(m, "quality", quality); });
    if (!mode || !openApi) {
        return nullptr;
    }
    return FindFirst(Path(def, {"calibindex"}), [&](const Value& e) {
        return EntryMatchesMode(e, *openApi, *mode) &&
               (!compareInk || IntAt(&e, {"ink_info"}, -1) == inkSet);
    });
}
} // namespace

std::optional<std::int32_t> IniFileModel::getCalibIndex(std::string_view model,
                                                        std::string_view media,
                                                        std::string_view quality,
                                                        std::int32_t inkSet) const {
    std::shared_ptr<const Definitions> keep;
    const Value* def = definition(model, keep);
    // With the value 1 for "bk_ink_change" the ink set does not select the entry, and the first
    // one for medium and mode is taken whatever inkSet says.
    bool compareInk = IntAt(def, {"function", "bk_ink_change"}) != 1;
    const Value* e = EntryForChoice(def, media, quality, inkSet, compareInk);
    if (!e || !e->find("calib_index")) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(IntAt(e, {"calib_index"}));
}

std::uint16_t IniFileModel::checkCalibIndexFromItems(std::string_view model, std::string_view media,
                                                     std::string_view quality,
                                                     std::int32_t inkSet) const {
    std::shared_ptr<const Definitions> keep;
    // Always compares the ink set, unlike getCalibIndex. For a model with "bk_ink_change" 1 this
    // can answer 0 although getCalibIndex finds an index.
    return EntryForChoice(definition(model, keep), media, quality, inkSet, true) ? 1 : 0;
}

// Finds the index of the base medium in four steps: resolve the index, take the name of its base
// medium, find the quality with the same resolution on that medium, and look up the index for the
// pair with the same ink set. A step that fails gives 0.
std::int32_t IniFileModel::getBaseCalibIndex(std::string_view model,
                                             std::int32_t calibIndex) const {
    Value d = getCalibIndexDicFromPrinterNameAndCalibIndex(model, calibIndex);
    if (d.isNull()) {
        return 0;
    }
    // A resolved dictionary always holds "base_id", because the function that builds it gives null
    // without one.
    auto baseName = getMediaName(model, d.find("base_id")->toText());
    if (!baseName) {
        return 0;
    }
    auto quality = getQualityName(model, *baseName, d);
    if (!quality) {
        return 0;
    }
    auto index = getCalibIndex(model, *baseName, *quality,
                               static_cast<std::int32_t>(IntAt(&d, {"ink_info"})));
    return index.value_or(0);
}

Value IniFileModel::getBaseCalibIndexArray(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    const Value* def = definition(model, keep);
    std::vector<std::int64_t> seen;
    ForEach(Path(def, {"media"}), [&](const Value& media) {
        const Value* e = BaseEntryOf(def, media);
        if (!e) {
            return;
        }
        std::int64_t index = IntAt(e, {"calib_index"});
        // Media that share a base entry add its index once, and the indexes stay in the order in
        // which the media first lead to them.
        if (std::find(seen.begin(), seen.end(), index) == seen.end()) {
            seen.push_back(index);
        }
    });
    Value out = Value::array();
    for (std::int64_t index : seen) {
        out.append(index);
    }
    return out;
}

// Goes the other way from getBaseCalibIndexArray: it names the media whose base entry has one of
// the given indexes, in the order of the definition. Media without a name or a base entry are left
// out.
Value IniFileModel::getMediaNameArrayFromBaseCalibIndex(std::string_view model,
                                                        const Value& baseCalibArray) const {
    std::shared_ptr<const Definitions> keep;
    const Value* def = definition(model, keep);
    std::vector<std::int64_t> wanted;
    ForEach(&baseCalibArray, [&](const Value& v) { wanted.push_back(v.toInt()); });
    Value out = Value::array();
    ForEach(Path(def, {"media"}), [&](const Value& media) {
        const Value* e = BaseEntryOf(def, media);
        auto name = MediaName(media);
        if (e && name &&
            std::find(wanted.begin(), wanted.end(), IntAt(e, {"calib_index"})) != wanted.end()) {
            out.append(*name);
        }
    });
    return out;
}

Value IniFileModel::getCalibIndexInkSetDic(std::string_view model) const {
    std::shared_ptr<const Definitions> keep;
    Value out = Value::dictionary();
    out["calib_index"] = Value::array();
    out["ink_info"] = Value::array();
    // The two arrays run in parallel: position i in both belongs to entry i. An entry without the
    // keys adds 0 to each, so the positions do not drift apart.
    ForEach(Path(definition(model, keep), {"calibindex"}), [&](const Value& e) {
        out["calib_index"].append(IntAt(&e, {"calib_index"}));
        out["ink_info"].append(IntAt(&e, {"ink_info"}));
    });
    return out;
}

std::optional<std::int32_t>
IniFileModel::getApplyOtherCalibIndexFromPrinterNameCalibIndex(std::string_view model,
                                                               std::int32_t calibIndex) const {
    std::shared_ptr<const Definitions> keep;
    const Value* pair =
        FindFirst(Path(definition(model, keep), {"apply_calibindex"}), [&](const Value& p) {
            // Tests for the key first, since an empty pair would read as 0 and match the index 0.
            return p.find("super_on_calib_index") &&
                   IntAt(&p, {"super_on_calib_index"}) == calibIndex;
        });
    // No pair, or a pair without its second half, gives no value instead of 0, which could be
    // taken for an index.
    if (!pair || !pair->find("super_off_calib_index")) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(IntAt(pair, {"super_off_calib_index"}));
}

std::string IniFileModel::getInkSetNameFromInkSetNumber(std::int32_t inkSet) const {
    // Any number but 0 gets the matte name, -1 included, so callers deal with a "not found" value
    // beforehand.
    return localized(inkSet == 0 ? "BInk_Photo" : "BInk_Mat");
}

std::int32_t IniFileModel::getInkSetNumberFromInkSetName(std::string_view name) const {
    // Compares with the text of the current table, so a name obtained under another language is
    // not recognised; whatever is not the photo name counts as 1.
    return name == localized("BInk_Photo") ? 0 : 1;
}

} // namespace hl
