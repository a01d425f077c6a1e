/*
 * Keeps the printers that the print engines report and sends each printer operation to the engine
 * of that printer's model. initPrinterModel has to run first: it loads the engines and fills the
 * list that the queries search. In modes 1 to 4 most operations are answered without a printer;
 * otherwise most pass the device-ID check, gather address, port and engine in a Target and call
 * the engine. m_mutex guards the list, the engines and the serial numbers, and is not held while
 * an engine is called, so a slow printer does not block the queries.
 */
#include "hosts/PrinterModel.h"

#include "foundation/Paths.h"
#include "foundation/PropertyList.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"
#include "hosts/PrintJob.h"
#include "plugins/PlugInLoader.h"
#include "settings/IniFileModel.h"
#include "settings/Settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <thread>
#include <utility>

namespace hl {

namespace {

constexpr std::chrono::milliseconds kSimulatedJobWait{5000};
constexpr uint8_t kCleaningCheckType = 255;

// The first row with the code wins; a code without a row gives nothing, so callers can tell it
// from an empty key.
template <std::size_t N>
std::optional<std::string> KeyFor(const std::array<std::pair<int32_t, const char*>, N>& table,
                                  int32_t code) {
    for (const auto& [c, key] : table) {
        if (c == code) {
            return std::string(key);
        }
    }
    return std::nullopt;
}

// The last digits of a key follow the written-out code: 718 gives "ERR0018". The array size must
// match the rows, as a spare entry would be code 0 with a null key, which KeyFor cannot turn into
// a string.
constexpr std::array<std::pair<int32_t, const char*>, 14> kPrinterErrorKeys{{
    {700, "ERR0000"},
    {701, "ERR0001"},
    {702, "ERR0002"},
    {703, "ERR0003"},
    {704, "ERR0004"},
    {705, "ERR0005"},
    {706, "ERR0006"},
    {707, "ERR0007"},
    {718, "ERR0018"},
    {727, "ERR0027"},
    {734, "ERR0034"},
    {735, "ERR0035"},
    {738, "ERR0038"},
    {kPrinterNoAnswer, "ERR0040"},
}};

// Progress codes of a cleaning share this table with its failures: the 7xx rows have ERR keys, 809
// a WRM key and 905 an INF key.
constexpr std::array<std::pair<int32_t, const char*>, 5> kAutoCleaningKeys{{
    {705, "ERR0005"},
    {715, "ERR0015"},
    {726, "ERR0026"},
    {809, "WRM0009"},
    {905, "INF0005"},
}};

constexpr std::array<std::pair<int32_t, const char*>, 3> kHeadCleaningKeys{{
    {724, "ERR0024"},
    {912, "INF0012"},
    {705, "ERR0005"},
}};

} // namespace

PrinterModel::PrinterModel()
    : m_wait([](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }) {}

PrinterModel::~PrinterModel() {
    // Engines are never unloaded; their objects may be released with the host.
}

PrinterModel& PrinterModel::defaultPrinterModel() {
    // Made once, even when threads race for the first call, and not deleted: the two settings
    // hooks keep the bare pointer m, so the object has to outlive them.
    static PrinterModel* model = [] {
        auto* m = new PrinterModel();
        IniFileModel& settings = IniFileModel::defaultIniFileModel();
        settings.setModelNameResolver(
            [m](std::string_view popup) { return m->getModelName(popup); });
        settings.setPrinterInkSetProvider(
            [m](std::string_view printer) { return m->getInkSet(printer); });
        return m;
    }();
    return *model;
}

// ---------------------------------------------------------------- loading

Locations PrinterModel::locations() const {
    std::lock_guard lock(m_mutex);
    return m_locations;
}

int32_t PrinterModel::initPrinterModel(const Locations& locations) {
    // Saved association of serial numbers with printer addresses.
    Value serials = Value::dictionary();
    if (auto prefs = ReadPropertyList(CCreateCalibPath::GetInstance().GetPlistPath())) {
        if (const Value* s = prefs->find("serial"); s && s->isDictionary()) {
            serials = *s;
        }
    }
    {
        // Stored before any engine is loaded, so the locations are there for MakePrnFile even when
        // the loading below fails.
        std::lock_guard lock(m_mutex);
        m_prefSerialDic = std::move(serials);
        m_locations = locations;
    }

    const Value engines = GetPrnEngDic();
    const std::filesystem::path family = locations.plugInsFolder() / "Printer";
    // Engines are gathered here and moved into the member at the end, so an early return leaves
    // the engines and the list of the host as they were.
    std::map<std::string, std::unique_ptr<PrintEngineProtocol>, std::less<>> loaded;
    Array supportedModels;
    std::string firstEngine;
    if (const Dictionary* names = engines.asDictionary()) {
        for (const auto& [name, models] : *names) {
            const std::filesystem::path bundle = FindBundle(family, name);
            if (bundle.empty()) {
                continue; // a missing engine only leaves its models out
            }
            const PlugInLoadResult result = LoadPlugInBundle(bundle);
            // Unlike a missing bundle, one that is there but does not load, or whose interface
            // version differs, stops the whole start.
            if (result.status != PlugInLoadStatus::Loaded) {
                return kJobNoPlugIn;
            }
            std::unique_ptr<PrintEngineProtocol> engine(
                CreateInstance<PrintEngineProtocol>(*result.plugIn));
            if (!engine || engine->getInterfaceVersion() != kPrintEngineInterfaceVersion) {
                return kJobNoPlugIn;
            }
            // Only engines that were loaded add their models, so the printer search leaves out
            // models that nothing could drive.
            if (const Array* list = models.asArray()) {
                supportedModels.insert(supportedModels.end(), list->begin(), list->end());
            }
            // Names are visited in the dictionary's order, and the first engine loaded does the
            // printer search for the models of all of them.
            if (firstEngine.empty()) {
                firstEngine = name;
            }
            loaded.emplace(name, std::move(engine));
        }
    }
    if (loaded.empty()) {
        return kJobNoPlugIn;
    }

    Array printers;
    const Value paperPaths = GetPaperPathDic();
    loaded.at(firstEngine)->getPrinterList(printers, supportedModels, nullptr, &paperPaths);

    std::lock_guard lock(m_mutex);
    m_bundleObjectDic = std::move(loaded);
    if (printers.empty()) {
        return kPrinterNoPrinter;
    }
    // Upper and lower case sort together ("alpha", "Beta", "gamma"), and equal names keep the
    // order in which the engine listed them.
    std::stable_sort(printers.begin(), printers.end(), [](const Value& a, const Value& b) {
        return CompareNoCase(a.textAt("popupname"), b.textAt("popupname")) < 0;
    });
    m_printerListArray = Value(std::move(printers));
    return 0;
}

// ---------------------------------------------------------------- list queries

std::optional<Value> PrinterModel::entry(std::string_view printer) const {
    // Answers by value, so the caller can go on reading the entry after the lock is released.
    // Names have to match exactly, case included, and the first match counts.
    std::lock_guard lock(m_mutex);
    if (const Array* list = m_printerListArray.asArray()) {
        for (const Value& e : *list) {
            if (e.textAt("popupname") == printer) {
                return e;
            }
        }
    }
    return std::nullopt;
}

Value PrinterModel::getPrinterListArray() const {
    std::lock_guard lock(m_mutex);
    return m_printerListArray;
}

std::vector<std::string> PrinterModel::getPrinterNameArray() const {
    std::vector<std::string> names;
    std::lock_guard lock(m_mutex);
    if (const Array* list = m_printerListArray.asArray()) {
        for (const Value& e : *list) {
            names.push_back(std::string(e.textAt("popupname")));
        }
    }
    return names;
}

std::vector<std::string> PrinterModel::getModelNameArray() const {
    std::vector<std::string> models;
    std::lock_guard lock(m_mutex);
    if (const Array* list = m_printerListArray.asArray()) {
        for (const Value& e : *list) {
            std::string model(e.textAt("modelname"));
            if (std::find(models.begin(), models.end(), model) == models.end()) {
                models.push_back(std::move(model));
            }
        }
    }
    return models;
}

std::optional<std::string> PrinterModel::getModelName(std::string_view printer) const {
    auto e = entry(printer);
    // A missing "modelname" is told apart from an empty one, so callers such as MakePrnFile can
    // refuse the job.
    if (!e || !e->find("modelname")) {
        return std::nullopt;
    }
    return std::string(e->textAt("modelname"));
}

std::optional<Data> PrinterModel::getAddress(std::string_view printer) const {
    auto e = entry(printer);
    const Data* d = e ? e->dataAt("address") : nullptr;
    return d ? std::optional<Data>(*d) : std::nullopt;
}

std::optional<std::string> PrinterModel::getPortName(std::string_view printer) const {
    auto e = entry(printer);
    if (!e || !e->find("portname")) {
        return std::nullopt;
    }
    return std::string(e->textAt("portname"));
}

std::optional<std::string> PrinterModel::getPrefModelName(std::string_view model) const {
    std::lock_guard lock(m_mutex);
    if (const Array* list = m_printerListArray.asArray()) {
        for (const Value& e : *list) {
            if (e.textAt("modelname") == model && e.find("prefname")) {
                return std::string(e.textAt("prefname"));
            }
        }
    }
    return std::nullopt;
}

// The position counts in the list as sorted by initPrinterModel; -1 when no printer has the port.
int32_t PrinterModel::getSelectPrinterListIndex(std::string_view portName) const {
    std::lock_guard lock(m_mutex);
    if (const Array* list = m_printerListArray.asArray()) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i].textAt("portname") == portName) {
                return static_cast<int32_t>(i);
            }
        }
    }
    return -1;
}

PrintEngineProtocol* PrinterModel::engineForModel(std::string_view model) const {
    // The settings are asked before the lock is taken: their hooks from defaultPrinterModel come
    // back into this host and lock m_mutex themselves.
    auto name = GetPrnEngName(model);
    if (!name) {
        return nullptr;
    }
    std::lock_guard lock(m_mutex);
    auto it = m_bundleObjectDic.find(*name);
    // The map keeps ownership. The pointer holds until initPrinterModel replaces the map, so that
    // must not run while an operation is under way.
    return it == m_bundleObjectDic.end() ? nullptr : it->second.get();
}

// Takes both kinds of name: a listed printer is mapped to its model, and a text that is not in the
// list is taken as a model name.
PrintEngineProtocol* PrinterModel::getPrnEngObject(std::string_view printerOrModel) const {
    auto model = getModelName(printerOrModel);
    return engineForModel(model ? std::string_view(*model) : printerOrModel);
}

// Collects all that an engine call needs from one copy of the list entry, so address, port and
// model belong together. The engine may be null and has to be tested before use.
PrinterModel::Target PrinterModel::target(std::string_view printer) const {
    Target t;
    if (auto e = entry(printer)) {
        if (const Data* d = e->dataAt("address")) {
            t.address = *d;
        }
        t.port = e->textAt("portname");
        t.model = e->textAt("modelname");
    } else {
        // Not listed: no address and no port; the name may still be a model name.
        t.model = std::string(printer);
    }
    t.rcode = GetRCode(t.model);
    t.engine = engineForModel(t.model);
    return t;
}

// Merges the printers by model. The media of printers of one model are joined without duplicates,
// so lists of A, B and B, C give A, B, C; paper sources and feed sources come from the first
// printer of the model.
Value PrinterModel::getPrinterListExtraDic() const {
    Value out = Value::dictionary();
    const Value list = getPrinterListArray();
    if (const Array* printers = list.asArray()) {
        for (const Value& e : *printers) {
            const std::string model(e.textAt("modelname"));
            if (Value* extra = out.find(model)) {
                Value& media = (*extra)["media"];
                if (const Array* more = e.find("media") ? e.find("media")->asArray() : nullptr) {
                    for (const Value& m : *more) {
                        // Fetched again for each medium, as append can move the array or create
                        // it.
                        const Array* have = media.asArray();
                        if (!have || std::find(have->begin(), have->end(), m) == have->end()) {
                            media.append(m);
                        }
                    }
                }
                continue;
            }
            Value extra = Value::dictionary();
            extra["media"] = e.find("media") ? *e.find("media") : Value::array();
            extra["papersource"] = e.find("papersource") ? *e.find("papersource") : Value::array();
            if (const Value* feed = e.find("feedsource")) {
                extra["feedsource"] = *feed;
            }
            out[model] = std::move(extra);
        }
    }
    return out;
}

// Turns the list's code into the host's: 2 becomes 1 (matte), and every other value, a missing one
// or an unknown printer becomes 0.
int32_t PrinterModel::getInkSet(std::string_view printer) const {
    auto e = entry(printer);
    const Value* ink = e ? e->find("inkset") : nullptr;
    return ink && ink->toInt() == 2 ? 1 : 0;
}

// Answers -1 when the printers of the model that report an ink all report the one its media do not
// take, else 0. Two printers with "inkset" 1 give photo 2 and matte 0, so -1 if GetAllMediaInkSet
// answers 1; one printer of each ink gives 0.
int32_t PrinterModel::getPrinterInkSetStatus(std::string_view model) const {
    if (IsFunctionFlagAllPaperDisp(model)) {
        return 0;
    }
    int32_t photo = 0;
    int32_t matte = 0;
    const Value list = getPrinterListArray();
    if (const Array* printers = list.asArray()) {
        for (const Value& e : *printers) {
            if (e.textAt("modelname") != model) {
                continue;
            }
            const int64_t ink = e.find("inkset") ? e.find("inkset")->toInt() : 0;
            photo += ink == 1 ? 1 : 0;
            matte += ink == 2 ? 1 : 0;
        }
    }
    // No paper suits the loaded ink only when every medium takes the other ink alone; mixed
    // media (-1) always include one for either ink.
    const int32_t all = GetAllMediaInkSet(model);
    if (photo > 0 && matte == 0 && all == 1) {
        return -1;
    }
    if (photo == 0 && matte > 0 && all == 0) {
        return -1;
    }
    return 0;
}

// 0 for photo only, 1 for matte only, 2 for both or for a model flagged to show all papers. A
// model without printers, or whose printers report no ink, also gives 0.
int32_t PrinterModel::getInkSetFromSelPrinterAll(std::string_view model) const {
    if (IsFunctionFlagAllPaperDisp(model)) {
        return 2;
    }
    bool photo = false;
    bool matte = false;
    const Value list = getPrinterListArray();
    if (const Array* printers = list.asArray()) {
        for (const Value& e : *printers) {
            if (e.textAt("modelname") != model) {
                continue;
            }
            const int64_t ink = e.find("inkset") ? e.find("inkset")->toInt() : 0;
            photo = photo || ink == 1;
            matte = matte || ink == 2;
        }
    }
    if (photo && matte) {
        return 2;
    }
    return matte ? 1 : 0;
}

// Asks the engine for the printer as it is now, where entry answers from the stored list. Name,
// address and port all have to agree with the listed entry, so a printer set up anew at another
// address under the old name gives null, as do an entry without an address and a model without an
// engine.
Value PrinterModel::getPrinterInfoDic(std::string_view printer) const {
    auto e = entry(printer);
    if (!e) {
        return Value();
    }
    const std::string model(e->textAt("modelname"));
    PrintEngineProtocol* engine = engineForModel(model);
    if (!engine) {
        return Value();
    }
    Array fresh;
    const Array models{Value(model)};
    engine->getPrinterList(fresh, models, nullptr, nullptr);
    for (const Value& f : fresh) {
        if (f.textAt("popupname") == printer && f.find("address") && e->find("address") &&
            *f.find("address") == *e->find("address") &&
            f.textAt("portname") == e->textAt("portname")) {
            return f;
        }
    }
    return Value();
}

uint16_t PrinterModel::checkPrinterDriverExist(std::string_view printer) const {
    return getPrinterInfoDic(printer).isNull() ? 0 : 1;
}

// Answers 1 when the ink differs from the listed one, and then replaces the entry, so a second
// call that finds the same ink answers 0. A printer that is not found any more gives 0 and keeps
// its old entry.
uint16_t PrinterModel::getCurrentInkSet(std::string_view printer) {
    auto model = getModelName(printer);
    if (IsFunctionFlagAllPaperDisp(model ? std::string_view(*model) : printer)) {
        return 0;
    }
    int64_t listed = 0;
    if (auto e = entry(printer); e && e->find("inkset")) {
        listed = e->find("inkset")->toInt();
    }
    Value fresh = getPrinterInfoDic(printer);
    if (fresh.isNull() || (fresh.find("inkset") && fresh.find("inkset")->toInt() == listed)) {
        return 0;
    }
    // The lock was free during the engine call, so the entry is looked up again by name. Its place
    // stays right, since the list is sorted by that name.
    std::lock_guard lock(m_mutex);
    if (Array* list = m_printerListArray.asArray()) {
        for (Value& e : *list) {
            if (e.textAt("popupname") == printer) {
                e = std::move(fresh);
                break;
            }
        }
    }
    return 1;
}

// Answers 1 only when the medium is in the range that the printer reports for the paper source.
// With medium id 12, main id 1 and id text "3", the source whose "abs_papaersource_id" is 1 has to
// list 12 in its "range" under "3"; anything missing on the way gives 0.
uint16_t PrinterModel::getMediaRangeCheck(std::string_view printer, std::string_view mediaName,
                                          std::string_view paperSource) const {
    auto e = entry(printer);
    if (!e) {
        return 0;
    }
    const std::string model(e->textAt("modelname"));
    std::optional<int64_t> mediaId;
    if (const Value* media = e->find("media"); media && media->asArray()) {
        for (const Value& m : *media->asArray()) {
            if (m.textAt("MediaName") == mediaName && m.find("MediaID")) {
                mediaId = m.find("MediaID")->toInt();
                break;
            }
        }
    }
    const auto idText = GetPaperSourceId(model, paperSource);
    const int32_t mainId = GetPaperSourceMainId(model, paperSource);
    const Value* sources = e->find("papersource");
    if (!idText || !sources || !sources->asArray()) {
        return 0;
    }
    // A source the definition says the medium cannot be printed from does not suit it, whatever
    // the printer reports.
    if (CheckMediaPaperSource(model, mediaName, *idText) == 0) {
        return 0;
    }
    for (const Value& s : *sources->asArray()) {
        const Value* id = s.find("abs_papaersource_id");
        if (!id || id->toInt() != mainId) {
            continue;
        }
        const Value* range = s.find("range") ? s.find("range")->find(*idText) : nullptr;
        if (!range || !range->asArray() || !mediaId) {
            return 0;
        }
        for (const Value& m : *range->asArray()) {
            if (m.toInt() == *mediaId) {
                return 1;
            }
        }
        // The first source with the main id decides; later ones are not searched.
        return 0;
    }
    return 0;
}

// ---------------------------------------------------------------- serial numbers

std::optional<std::string> PrinterModel::getSerialNo(std::string_view printer) const {
    // Works from the saved addresses without asking the printer. If the address stands under
    // several serial numbers, the last in the dictionary's order is answered.
    auto address = getAddress(printer);
    if (!address) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    std::lock_guard lock(m_mutex);
    if (const Dictionary* serials = m_prefSerialDic.asDictionary()) {
        for (const auto& [serial, list] : *serials) {
            if (const Array* a = list.asArray();
                a && std::find(a->begin(), a->end(), Value(*address)) != a->end()) {
                found = serial;
            }
        }
    }
    return found;
}

// The reverse of getSerialNo: a serial number may hold several addresses, and the last listed
// printer with one of them is answered.
std::optional<std::string> PrinterModel::getPopupNameFromSerial(std::string_view serial) const {
    std::optional<std::string> found;
    std::lock_guard lock(m_mutex);
    const Value* addresses = m_prefSerialDic.find(serial);
    const Array* a = addresses ? addresses->asArray() : nullptr;
    const Array* list = m_printerListArray.asArray();
    if (!a || !list) {
        return std::nullopt;
    }
    for (const Value& e : *list) {
        if (const Value* address = e.find("address");
            address && std::find(a->begin(), a->end(), *address) != a->end()) {
            found = e.textAt("popupname");
        }
    }
    return found;
}

// Adds the address to the serial number's list once, and leaves it under other serial numbers,
// unlike recordSerial. A printer without a listed address changes nothing.
void PrinterModel::setPrefSerialDic(std::string_view printer, std::string_view serial) {
    auto address = getAddress(printer);
    if (!address) {
        return;
    }
    std::lock_guard lock(m_mutex);
    Value& list = m_prefSerialDic[serial];
    const Array* a = list.asArray();
    if (!a || std::find(a->begin(), a->end(), Value(*address)) == a->end()) {
        list.append(Value(*address));
    }
}

Value PrinterModel::getPrefSerialDic() const {
    std::lock_guard lock(m_mutex);
    return m_prefSerialDic;
}

// ---------------------------------------------------------------- selection and connection

bool PrinterModel::simulated() {
    const int32_t mode = GetOperationMode();
    return mode >= 1 && mode <= 4;
}

// A passed check is remembered without the printer's name, so it holds for any printer until this
// resets it. It has to be called when another printer is selected, or that one would go unchecked.
void PrinterModel::initPrinterSelectedFlag() {
    m_deviceIDChecked = 0;
}

// Compares the printer's device ID with the model until it has passed once. Answers 0 for a match,
// kPrinterCommunication when another model answers, kPrinterNoAnswer when nothing does, and
// kJobFailure without an engine; other codes of the engine pass through.
int32_t PrinterModel::checkDeviceIDWithPrinterAccess(std::string_view printer) {
    if (simulated() || m_deviceIDChecked.load() == 1) {
        return 0;
    }
    const Target t = target(printer);
    if (!t.engine) {
        return kJobFailure;
    }
    int32_t result = t.engine->isEqualDeviceID(t.address, t.port, t.rcode, t.model);
    if (result == kPrinterCommunication) {
        // Another model, or no answer to the device-ID request: a printer that answers a
        // status request is another model.
        int32_t status = 0;
        if (t.engine->getPrinterStatus(t.address, t.port, t.rcode, status) != 0) {
            result = kPrinterNoAnswer;
        }
    }
    if (result == 0) {
        m_deviceIDChecked = 1;
    }
    return result;
}

void PrinterModel::setPrinterJobHistoryFlag(std::string_view printer) {
    const Target t = target(printer);
    if (t.engine) {
        t.engine->setJobHistoryFlag(GetFunctionJobHistory(t.model));
    }
}

// Skips the engine when the last call was for the same printer and succeeded: the sequence A, A,
// B, A reaches the engine three times if all succeed.
int32_t PrinterModel::initVKO(std::string_view printer) {
    {
        std::lock_guard lock(m_mutex);
        if (m_lastInitVKOFlg == 1 && m_lastInitVKOPrinter == printer) {
            return 0;
        }
    }
    const Target t = target(printer);
    const int32_t result =
        t.engine ? t.engine->initVKO(t.address, t.port, t.rcode) : kJobFailure;
    std::lock_guard lock(m_mutex);
    m_lastInitVKOPrinter = std::string(printer);
    // A failure is stored as not done, so the next call tries again.
    m_lastInitVKOFlg = result == 0 ? 1 : 0;
    return result;
}

// ---------------------------------------------------------------- printer operations

template <class Call>
int32_t PrinterModel::withCheckedPrinter(std::string_view printer, Call&& call) {
    // Operations that go through here run `call` only after the check and with an engine that is
    // not null, so their lambdas need not test t.engine.
    if (const int32_t check = checkDeviceIDWithPrinterAccess(printer)) {
        return check;
    }
    const Target t = target(printer);
    if (!t.engine) {
        return kJobFailure;
    }
    // The device ID passed: the printer is the model, so kPrinterCommunication can only mean
    // that it no longer answers.
    const int32_t result = call(t);
    return result == kPrinterCommunication ? kPrinterNoAnswer : result;
}

int32_t PrinterModel::poll(std::atomic<int32_t>& counter, int32_t done) {
    // The fourth, eighth, ... call completes.
    int32_t seen = counter.load();
    for (;;) {
        // The counter runs 0, 1, 2, 3 and back to 0. The three calls that see 0 to 2 answer 0, the
        // one that sees 3 answers `done` and starts the next round.
        const int32_t next = seen >= 3 ? 0 : seen + 1;
        // When another thread moved the counter in between, the exchange fails and reloads `seen`,
        // and the step is worked out again, so no call is lost or counted twice.
        if (counter.compare_exchange_weak(seen, next)) {
            return seen >= 3 ? done : 0;
        }
    }
}

void PrinterModel::setSimulationWait(PrinterSimulationWait wait) {
    std::lock_guard lock(m_mutex);
    m_wait = std::move(wait);
}

void PrinterModel::simulationWait() {
    // Copied out so that the lock is free during the wait, which takes five seconds by default.
    PrinterSimulationWait wait;
    {
        std::lock_guard lock(m_mutex);
        wait = m_wait;
    }
    if (wait) {
        wait(kSimulatedJobWait);
    }
}

// Moves the address to `serial`. If it stood under "A1" and the printer now answers "B2", it
// leaves "A1", joins "B2" and diffFlg becomes 1; an address seen for the first time is only added.
// diffFlg is set but not cleared here, which is the caller's part.
void PrinterModel::recordSerial(const Data& addressData, const std::string& serial,
                                uint16_t& diffFlg) {
    const Value address(addressData);
    std::lock_guard lock(m_mutex);
    if (Dictionary* serials = m_prefSerialDic.asDictionary()) {
        for (auto& [other, list] : *serials) {
            if (other == serial) {
                continue;
            }
            if (Array* a = list.asArray()) {
                auto it = std::find(a->begin(), a->end(), address);
                if (it != a->end()) {
                    a->erase(it);
                    diffFlg = 1;
                }
            }
        }
    }
    Value& mine = m_prefSerialDic[serial];
    const Array* a = mine.asArray();
    if (!a || std::find(a->begin(), a->end(), address) == a->end()) {
        mine.append(address);
    }
}

int32_t PrinterModel::getSerialNoWithPrinterAccess(std::string_view printer, uint16_t& diffFlg,
                                                   std::string& serialNo) {
    diffFlg = 0;
    if (simulated()) {
        // The simulated printer's serial number is recorded like a real one, so that its
        // records have a serial folder.
        serialNo = "0000000000";
        if (const auto address = getAddress(printer)) {
            recordSerial(*address, serialNo, diffFlg);
        }
        return 0;
    }
    return withCheckedPrinter(printer, [&](const Target& t) {
        std::string serial;
        const int32_t result = t.engine->getSerial(t.address, t.port, t.rcode, serial);
        // An empty serial number can come with result 0: it is handed on but not recorded, since
        // it would gather the addresses of unrelated printers under one key.
        serialNo = serial;
        if (result != 0 || serial.empty()) {
            return result;
        }
        recordSerial(t.address, serial, diffFlg);
        return result;
    });
}

// Answers on the scale of getInkSet, 0 for photo and 1 for matte, where the engine reports 1 for
// photo.
int32_t PrinterModel::getInkSetWithPrinterAccess(std::string_view printer, int32_t& inkSet) {
    if (simulated()) {
        inkSet = getInkSet(printer);
        return 0;
    }
    return withCheckedPrinter(printer, [&](const Target& t) {
        uint16_t photo = 0;
        const int32_t result = t.engine->getInkSet(t.address, t.port, t.rcode, photo);
        // Also set after a failed call, when `photo` may still be 0, so inkSet counts only with
        // result 0.
        inkSet = photo == 1 ? 0 : 1;
        return result;
    });
}

// In the simulation the printer is busy for three calls and ready on the fourth; the result is 0
// each time and the state is in `ready`.
int32_t PrinterModel::getStatusReadyWithPrinterAccess(std::string_view printer, uint16_t& ready) {
    if (simulated()) {
        ready = poll(m_readyCounter, 1) == 1 ? 1 : 0;
        return 0;
    }
    return withCheckedPrinter(printer, [&](const Target& t) {
        return t.engine->getStatusReady(t.address, t.port, t.rcode, ready);
    });
}

int32_t PrinterModel::getPrinterStatusWithPrinterAccess(std::string_view printer, int32_t& status) {
    if (simulated()) {
        status = 0;
        return 0;
    }
    return withCheckedPrinter(printer, [&](const Target& t) {
        return t.engine->getPrinterStatus(t.address, t.port, t.rcode, status);
    });
}

// The progress itself is the result here: simulated calls answer 0, 0, 0 and then
// kAutoCleaningFinished. The real branch makes no device-ID check and passes no address, so the
// engine has to know which cleaning is meant.
int32_t PrinterModel::getStatusAutoCleaningWithPrinterAccess(std::string_view printer) {
    if (simulated()) {
        return poll(m_autoCleaningCounter, kAutoCleaningFinished);
    }
    PrintEngineProtocol* engine = getPrnEngObject(printer);
    return engine ? engine->getStatusAutoCleaning() : kJobFailure;
}

int32_t PrinterModel::getStatusHeadCleaningWithPrinterAccess(std::string_view printer) {
    if (simulated()) {
        return poll(m_headCleaningCounter, kHeadCleaningFinished);
    }
    PrintEngineProtocol* engine = getPrnEngObject(printer);
    return engine ? engine->getStatusHeadCleaning() : kJobFailure;
}

int32_t PrinterModel::getPlatenGapWithPrinterAccess(std::string_view printer, int32_t& pg) {
    // The simulated printer answers -1 with result 0, a value that callers have to expect.
    if (simulated()) {
        pg = -1;
        return 0;
    }
    return withCheckedPrinter(printer, [&](const Target& t) {
        return t.engine->getPlatenGap(t.address, t.port, t.rcode, pg);
    });
}

int32_t PrinterModel::getUserPaperSettingWithPrinterAccess(std::string_view printer, int32_t& up) {
    if (simulated()) {
        up = -1;
        return 0;
    }
    return withCheckedPrinter(printer, [&](const Target& t) {
        return t.engine->getUserPaperSetting(t.address, t.port, t.rcode, up);
    });
}

// Runs `action` only when the engine finds neither low ink nor a full tank. The first two
// thresholds go to the check in that order, a missing one as 0. When both faults apply, low ink is
// the one answered.
int32_t PrinterModel::levelCheckThen(const Target& t, const Value& thresholds, uint8_t type,
                                     const std::function<int32_t()>& action) {
    const auto percent = [&](std::size_t i) -> uint8_t {
        const Value* v = thresholds.at(i);
        // Narrowed to 8 bits, so thresholds have to be 0 to 255: 300 would arrive as 44.
        return v ? static_cast<uint8_t>(v->toInt()) : 0;
    };
    uint16_t inkNg = 0;
    uint16_t maintNg = 0;
    const int32_t result = t.engine->getCheckInkAndMaint(t.address, t.port, t.rcode, percent(0),
                                                         percent(1), inkNg, maintNg, type);
    if (result != 0) {
        return result;
    }
    if (inkNg == 1) {
        return kPrinterInkLow;
    }
    if (maintNg == 1) {
        return kPrinterTankFull;
    }
    return action();
}

int32_t PrinterModel::autoCleaningWithPrinterAccess(std::string_view printer) {
    if (simulated()) {
        return 0;
    }
    return withCheckedPrinter(printer, [&](const Target& t) {
        return levelCheckThen(t, GetAutoCleaningArray(t.model), kCleaningCheckType,
                              [&] { return t.engine->autoCleaning(t.address, t.port, t.rcode); });
    });
}

// Goes to the engine without a device-ID check of its own. The simulation leaves *endProc as it
// is, so the caller has to give it a value first.
int32_t PrinterModel::autoCleaningCancelWithPrinterAccess(std::string_view printer,
                                                          uint16_t* endProc) {
    if (simulated()) {
        return 0;
    }
    PrintEngineProtocol* engine = getPrnEngObject(printer);
    return engine ? engine->autoCleaningCancel(endProc) : kJobFailure;
}

int32_t PrinterModel::autoCleaningRetryWithPrinterAccess(std::string_view printer) {
    if (simulated()) {
        return 0;
    }
    PrintEngineProtocol* engine = getPrnEngObject(printer);
    return engine ? engine->autoCleaningRetry() : kJobFailure;
}

int32_t PrinterModel::headCleaningWithPrinterAccess(std::string_view printer) {
    if (simulated()) {
        return 0;
    }
    return withCheckedPrinter(printer, [&](const Target& t) {
        return levelCheckThen(t, GetHeadCleaningArray(t.model), kCleaningCheckType,
                              [&] { return t.engine->headCleaning(t.address, t.port, t.rcode); });
    });
}

// Uses the thresholds of head cleaning, but passes `type` both to the level check and to the
// engine, so both steps are about the same change.
int32_t PrinterModel::blackInkChangeWithPrinterAccess(std::string_view printer, uint8_t type) {
    if (simulated()) {
        return 0;
    }
    return withCheckedPrinter(printer, [&](const Target& t) {
        return levelCheckThen(t, GetHeadCleaningArray(t.model), type, [&] {
            return t.engine->bkInkChangeCleaning(t.address, t.port, t.rcode, type);
        });
    });
}

int32_t PrinterModel::headCleaningCancelWithPrinterAccess(std::string_view printer) {
    if (simulated()) {
        return 0;
    }
    PrintEngineProtocol* engine = getPrnEngObject(printer);
    return engine ? engine->headCleaningCancel() : kJobFailure;
}

std::string PrinterModel::PrintJobPath() {
    std::error_code ec;
    return PrintJobFilePath(ec).string();
}

// Sends the file that MakePrnFile wrote, so that has to succeed first. Simulated, it waits and
// then answers kJobCancelled if a cancel request is pending, else 0.
int32_t PrinterModel::printDataWithPrinterAccess(std::string_view printer) {
    if (simulated()) {
        simulationWait();
        // The cancel request of the main thread is taken exactly once.
        return m_cancelFlag.exchange(0) != 0 ? kJobCancelled : 0;
    }
    return withCheckedPrinter(printer, [&](const Target& t) {
        const std::string path = PrintJobPath();
        return path.empty() ? kJobFailure
                            : t.engine->printData(t.address, t.port, t.rcode, path);
    });
}

// The simulation sets the flag before it waits, so a print under way finds it: with five-second
// waits, a print started at 0 s and cancelled at 2 s ends at 5 s as cancelled, and this call
// returns at 7 s.
int32_t PrinterModel::printDataCancelWithPrinterAccess(std::string_view printer) {
    if (simulated()) {
        m_cancelFlag = 1;
        simulationWait();
        return 0;
    }
    if (const int32_t check = checkDeviceIDWithPrinterAccess(printer)) {
        return check;
    }
    PrintEngineProtocol* engine = getPrnEngObject(printer);
    return engine ? engine->printDataCancel() : kJobFailure;
}

// Has no simulated branch: the engine is called in every mode, and a printer without one gives
// kJobFailure.
int32_t PrinterModel::printDataPrepareWithPrinterAccess(std::string_view printer) {
    PrintEngineProtocol* engine = getPrnEngObject(printer);
    return engine ? engine->printDataPrepare() : kJobFailure;
}

int32_t PrinterModel::getColorIDWithPrinterAccess(std::string_view printer, uint8_t* colorID,
                                                  uint8_t size) {
    // In modes 1 to 4 the check passes by itself and the engine is still asked, so `colorID` needs
    // room for `size` bytes in every mode.
    return withCheckedPrinter(printer, [&](const Target& t) {
        return t.engine->getColorID(t.address, t.port, t.rcode, colorID, size, 1);
    });
}

int32_t PrinterModel::isPaperWidthDetectionWithPrinterAccess(std::string_view printer,
                                                             uint16_t& sensing) {
    if (simulated()) {
        sensing = 1;
        return 0;
    }
    return withCheckedPrinter(printer, [&](const Target& t) {
        return t.engine->isPaperWidthDetection(t.address, t.port, t.rcode, sensing);
    });
}

// ---------------------------------------------------------------- message keys

std::optional<std::string> PrinterModel::getPrinterErrorCodeKey(int32_t code) {
    return KeyFor(kPrinterErrorKeys, code);
}

std::optional<std::string> PrinterModel::getANCStatusCodeKey(int32_t code) {
    return KeyFor(kAutoCleaningKeys, code);
}

std::optional<std::string> PrinterModel::getHeadCLStatusCodeKey(int32_t code) {
    return KeyFor(kHeadCleaningKeys, code);
}

// ---------------------------------------------------------------- function layer

namespace {
// Free functions that need the host reach it through here; the first of them to run creates it and
// installs its hooks in the settings.
PrinterModel& P() {
    return PrinterModel::defaultPrinterModel();
}
} // namespace

// Has to come before the other calls: until the list and the engines are filled, the queries find
// nothing and real operations end in kJobFailure for want of an engine.
int32_t InitPrinterModel(const Locations& locations) {
    return P().initPrinterModel(locations);
}
Value GetPrinterListArray() {
    return P().getPrinterListArray();
}
Value GetPrinterListExtraDic() {
    return P().getPrinterListExtraDic();
}
std::vector<std::string> GetPrinterNameArray() {
    return P().getPrinterNameArray();
}
std::vector<std::string> GetModelNameArray() {
    return P().getModelNameArray();
}
std::optional<std::string> GetModelName(std::string_view printer) {
    return P().getModelName(printer);
}
std::optional<std::string> GetSerialNo(std::string_view printer) {
    return P().getSerialNo(printer);
}
std::optional<std::string> GetPopupNameFromSerial(std::string_view serial) {
    return P().getPopupNameFromSerial(serial);
}
int32_t GetInkSet(std::string_view printer) {
    return P().getInkSet(printer);
}
// Changes the dictionary in memory only; nothing in this host writes it back to the preferences it
// was read from.
void SetPrefSerialDic(std::string_view printer, std::string_view serial) {
    P().setPrefSerialDic(printer, serial);
}
Value GetPrefSerialDic() {
    return P().getPrefSerialDic();
}
int32_t GetPrinterInkSetStatus(std::string_view model) {
    return P().getPrinterInkSetStatus(model);
}
int32_t GetInkSetFromSelPrinterAll(std::string_view model) {
    return P().getInkSetFromSelPrinterAll(model);
}
uint16_t GetMediaRangeCheck(std::string_view printer, std::string_view mediaName,
                            std::string_view paperSource) {
    return P().getMediaRangeCheck(printer, mediaName, paperSource);
}
uint16_t CheckPrinterDriverExist(std::string_view printer) {
    return P().checkPrinterDriverExist(printer);
}
uint16_t GetCurrentInkSet(std::string_view printer) {
    return P().getCurrentInkSet(printer);
}
int32_t InitVKO(std::string_view printer) {
    return P().initVKO(printer);
}
void InitPrinterSelectedFlag() {
    P().initPrinterSelectedFlag();
}
void SetPrinterJobHistoryFlag(std::string_view printer) {
    P().setPrinterJobHistoryFlag(printer);
}
int32_t GetSerialNoWithPrinterAccess(std::string_view printer, uint16_t& diffFlg,
                                     std::string& serialNo) {
    return P().getSerialNoWithPrinterAccess(printer, diffFlg, serialNo);
}
int32_t GetInkSetWithPrinterAccess(std::string_view printer, int32_t& inkSet) {
    return P().getInkSetWithPrinterAccess(printer, inkSet);
}
int32_t GetStatusReadyWithPrinterAccess(std::string_view printer, uint16_t& ready) {
    return P().getStatusReadyWithPrinterAccess(printer, ready);
}
int32_t GetPrinterStatusWithPrinterAccess(std::string_view printer, int32_t& status) {
    return P().getPrinterStatusWithPrinterAccess(printer, status);
}
int32_t GetStatusAutoCleaningWithPrinterAccess(std::string_view printer) {
    return P().getStatusAutoCleaningWithPrinterAccess(printer);
}
int32_t GetStatusHeadCleaningWithPrinterAccess(std::string_view printer) {
    return P().getStatusHeadCleaningWithPrinterAccess(printer);
}
int32_t GetPlatenGapWithPrinterAccess(std::string_view printer, int32_t& pg) {
    return P().getPlatenGapWithPrinterAccess(printer, pg);
}
int32_t GetUserPaperSettingWithPrinterAccess(std::string_view printer, int32_t& up) {
    return P().getUserPaperSettingWithPrinterAccess(printer, up);
}
int32_t AutoCleaningWithPrinterAccess(std::string_view printer) {
    return P().autoCleaningWithPrinterAccess(printer);
}
int32_t AutoCleaningCancelWithPrinterAccess(std::string_view printer, uint16_t* endProc) {
    return P().autoCleaningCancelWithPrinterAccess(printer, endProc);
}
int32_t AutoCleaningRetryWithPrinterAccess(std::string_view printer) {
    return P().autoCleaningRetryWithPrinterAccess(printer);
}
int32_t HeadCleaningWithPrinterAccess(std::string_view printer) {
    return P().headCleaningWithPrinterAccess(printer);
}
int32_t BlackInkChangeWithPrinterAccess(std::string_view printer, uint8_t type) {
    return P().blackInkChangeWithPrinterAccess(printer, type);
}
int32_t HeadCleaningCancelWithPrinterAccess(std::string_view printer) {
    return P().headCleaningCancelWithPrinterAccess(printer);
}
int32_t PrintDataWithPrinterAccess(std::string_view printer) {
    return P().printDataWithPrinterAccess(printer);
}
int32_t PrintDataCancelWithPrinterAccess(std::string_view printer) {
    return P().printDataCancelWithPrinterAccess(printer);
}
int32_t PrintDataPrepareWithPrinterAccess(std::string_view printer) {
    return P().printDataPrepareWithPrinterAccess(printer);
}
int32_t GetColorIDWithPrinterAccess(std::string_view printer, uint8_t* colorID, uint8_t size) {
    return P().getColorIDWithPrinterAccess(printer, colorID, size);
}
int32_t IsPaperWidthDetectionWithPrinterAccess(std::string_view printer, uint16_t& sensing) {
    return P().isPaperWidthDetectionWithPrinterAccess(printer, sensing);
}
std::optional<std::string> GetPrefModelName(std::string_view model) {
    return P().getPrefModelName(model);
}
// The three key lookups use static tables, so they can be called before the host exists and do not
// create it.
std::optional<std::string> GetPrinterErrorCodeKey(int32_t code) {
    return PrinterModel::getPrinterErrorCodeKey(code);
}
std::optional<std::string> GetANCStatusCodeKey(int32_t code) {
    return PrinterModel::getANCStatusCodeKey(code);
}
std::optional<std::string> GetHeadCLStatusCodeKey(int32_t code) {
    return PrinterModel::getHeadCLStatusCodeKey(code);
}

} // namespace hl
