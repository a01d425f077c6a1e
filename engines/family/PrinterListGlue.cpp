/*
 * Collects the printers an engine can offer, with paper sources, media, feed sources and address,
 * from two libraries loaded at run time. GetPrinterListByDsq drives a DsqSession, which selects a
 * queue through CDsqFunc and then reads whatever that selection makes available.
 * GetPrinterListByOpenAPI does the same work through COpenAPICommand, whose calls need a session,
 * a current printer and, for ranges and the address, a built database. Both fill a
 * PrinterListSource and append the entry made from it to the same array. The first function
 * removes the models it has listed from supportedModels, so a caller that runs the second one
 * afterwards with that array gets no duplicates. In both, selecting comes before reading, because
 * the answers describe the current selection.
 */
#include "PrinterListGlue.h"

#include "engines/common/PrinterAddress.h"
#include "foundation/ByteOrder.h"
#include "foundation/PropertyList.h"
#include "interfaces/PrinterInfoLibraries.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <dlfcn.h>

namespace hl::engine {

namespace {

// Loads a library of the Frameworks folder once per process (never unloaded, as plug-ins).
void* LoadFramework(const std::filesystem::path& folder, const char* file) {
    // An empty folder would leave a bare file name, which dlopen looks up along the system's
    // search path; returning null keeps the load to the Frameworks folder.
    if (folder.empty()) {
        return nullptr;
    }
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call, and RTLD_LOCAL keeps
    // the library's names out of symbol lookup for other modules. Loading the same file again
    // yields the handle already open, so callers need not share it.
    return ::dlopen((folder / file).c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The comparison is exact, so the model must be in the form PrefixedModelName returns; both list
// functions convert the library's name before asking.
bool IsSupported(const Array& models, const std::string& model) {
    for (const Value& m : models) {
        if (m.toText() == model) {
            return true;
        }
    }
    return false;
}

// The allowed paper sources of a model ("P<id>" texts), or null for any.
const Array* AllowedPaperSources(const Value* paperPaths, const std::string& model) {
    return paperPaths != nullptr ? paperPaths->arrayAt(model) : nullptr;
}

// A null list means no restriction, while an empty list allows nothing. Otherwise the id is turned
// into its key and looked up as text: id 7 passes only if the list holds "P7".
bool Allowed(const Array* allowed, int64_t paperSourceId) {
    if (allowed == nullptr) {
        return true;
    }
    const std::string key = PaperSourceRangeKey(paperSourceId);
    for (const Value& v : *allowed) {
        if (v.toText() == key) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- DSQ

constexpr int32_t kDsqNoEntry = 5;
// Also the limit for queue names: GetPrinterListByDsq accepts at most 511 characters, which leaves
// room for the terminating zero in a buffer of this size.
constexpr size_t kQueueBuffer = 512;
// Capacity offered to the framework for one printer address; ExCreatePrinterIOAttribute passes it
// in as the initial size.
constexpr size_t kAddressBuffer = 1024;

// The framework, its instance and its functions (CDsqFunc).
class CDsqFunc {
public:
    // Only remembers the folder. Loading waits for the first CreateDsqSdk, so creating the object
    // cannot fail for lack of the framework.
    explicit CDsqFunc(std::filesystem::path frameworks) : m_frameworks(std::move(frameworks)) {}
    ~CDsqFunc() { DisposeDsqSdkDll(); }

    // Entry point for each DsqSession method that may come first. It loads the library if needed
    // and creates the instance if there is none yet, so repeated calls reuse one instance. A
    // failed load leaves m_library null, and the next call tries again.
    int32_t CreateDsqSdk() {
        if (m_library == nullptr) {
            if (const int32_t r = LoadDsqSdkDll(); r != DSQ_OK) {
                return r;
            }
        }
        // A zero in words[1] is taken to mean that no instance exists; DisposeDsqSdkDll tests the
        // same word, so the two must stay in step.
        if (m_instance.words[1] == 0) {
            return m_create(&m_instance, 800);
        }
        return DSQ_OK;
    }
    void DisposeDsqSdkDll() {
        // Disposes only an instance that was really created: the load may have failed, or creation
        // may have left words[1] at zero.
        if (m_library != nullptr && m_dispose != nullptr && m_instance.words[1] != 0) {
            m_dispose(&m_instance);
        }
        m_library = nullptr; // the library itself stays loaded
    }

    DSQInstance* instance() { return &m_instance; }
    // These pointers stay null until CreateDsqSdk has loaded the library, so a session method that
    // uses one without calling CreateDsqSdk itself depends on an earlier successful call.
    DSQCreatePrinterListFn createList = nullptr;
    DSQDisposePrinterListFn disposeList = nullptr;
    DSQPrinterSpecifiesFn specifies = nullptr;
    DSQGetPrintingInfoFn printingInfo = nullptr;
    DSQGetModelNameFn modelName = nullptr;
    DSQSetDataFn setData = nullptr;
    DSQGetRangeFn getRange = nullptr;
    DSQGetStringFn getString = nullptr;

private:
    // Tells the failures apart: no folder, a library that does not open, or one that lacks a name.
    // The last is decided in LoadSymbolDsqSdkDll.
    int32_t LoadDsqSdkDll() {
        if (m_frameworks.empty()) {
            return DSQ_ERR_URL;
        }
        void* library = LoadFramework(m_frameworks, DSQ_LIBRARY_FILE);
        if (library == nullptr) {
            return DSQ_ERR_OPEN;
        }
        return LoadSymbolDsqSdkDll(library);
    }
    // The names in lookup order; a missing list function means the framework cannot serve.
    int32_t LoadSymbolDsqSdkDll(void* library) {
        // The order is part of the logic. The assignments below pick functions by index, and the
        // first three positions decide which error a missing name gives, so a name that is added
        // or moved means changing the indexes, the array sizes and the limit of 3 together.
        static constexpr std::array<const char*, 22> kNames{"DSQ_CreatePrinterList",
                                                            "DSQ_DisposePrinterList",
                                                            "DSQ_GetCurrentPrinter",
                                                            "DSQPreset_CreateInstance",
                                                            "DSQ_DisposeInstance",
                                                            "DSQPreset_PrinterSpecifies",
                                                            "DSQPreset_SelectPreset",
                                                            "DSQPreset_GetPresetOfIndex",
                                                            "DSQPreset_SetPresetOfIndex",
                                                            "DSQPreset_GetPresetOfPresetID",
                                                            "DSQPreset_SetPresetOfPresetID",
                                                            "DSQ_SetToDriver",
                                                            "DSQ_GetPrintSessionData",
                                                            "DSQ_SetPrintSessionData",
                                                            "DSQ_GetPrintingInfo",
                                                            "DSQ_PrintDialogOSX",
                                                            "DSQ_GetDisplayPrinterName",
                                                            "DSQ_GetModelName",
                                                            "DSQ_SetData",
                                                            "DSQ_GetData",
                                                            "DSQ_GetRange",
                                                            "DSQ_GetString"};
        for (size_t i = 0; i < kNames.size(); ++i) {
            m_slots[i] = ::dlsym(library, kNames[i]);
            // One missing name rejects the whole library, even a name that is not used here. Index
            // 2, DSQ_GetCurrentPrinter, gives DSQ_ERR_NOT_SERVED, which becomes a fall-back for
            // the list; index 3, DSQPreset_CreateInstance, gives DSQ_ERR_OPEN, which becomes a
            // failure.
            if (m_slots[i] == nullptr) {
                m_slots = {};
                return i < 3 ? DSQ_ERR_NOT_SERVED : DSQ_ERR_OPEN;
            }
        }
        createList = reinterpret_cast<DSQCreatePrinterListFn>(m_slots[0]);
        disposeList = reinterpret_cast<DSQDisposePrinterListFn>(m_slots[1]);
        m_create = reinterpret_cast<DSQCreateInstanceFn>(m_slots[3]);
        m_dispose = reinterpret_cast<DSQDisposeInstanceFn>(m_slots[4]);
        specifies = reinterpret_cast<DSQPrinterSpecifiesFn>(m_slots[5]);
        printingInfo = reinterpret_cast<DSQGetPrintingInfoFn>(m_slots[14]);
        modelName = reinterpret_cast<DSQGetModelNameFn>(m_slots[17]);
        setData = reinterpret_cast<DSQSetDataFn>(m_slots[18]);
        getRange = reinterpret_cast<DSQGetRangeFn>(m_slots[20]);
        getString = reinterpret_cast<DSQGetStringFn>(m_slots[21]);
        // Set last, so a non-null m_library implies that every function pointer has been filled
        // in.
        m_library = library;
        return DSQ_OK;
    }

    std::filesystem::path m_frameworks;
    DSQInstance m_instance{};
    // Null means "load on the next CreateDsqSdk"; it is not an owning handle, and nothing here
    // closes the library.
    void* m_library = nullptr;
    std::array<void*, 22> m_slots{};
    DSQCreateInstanceFn m_create = nullptr;
    DSQDisposeInstanceFn m_dispose = nullptr;
};

// One list operation's use of the framework: the plain-function layer, set up and torn down
// inside the operation.
class DsqSession {
public:
    explicit DsqSession(const Locations& locations) : m_func(locations.frameworksFolder()) {}

    // Fetches the framework's printer list and keeps it as a parsed array. Anything that is not a
    // property list with an array at the top counts as kDsqNoEntry, and m_printers then keeps its
    // former value.
    int32_t CreatePrinterList() {
        if (const int32_t r = m_func.CreateDsqSdk(); r != DSQ_OK) {
            return r;
        }
        const uint8_t* list = nullptr;
        uint32_t length = 0;
        int32_t count = 0;
        if (const int32_t r = m_func.createList(m_func.instance(), &list, &length, &count);
            r != DSQ_OK) {
            return r;
        }
        auto parsed = ParsePropertyList(std::span(list, length));
        // Released before the parse result is checked, so a malformed list is given back as well.
        // The parsed value is used after this point and therefore must not refer to the list's
        // bytes.
        m_func.disposeList(m_func.instance(), list);
        if (!parsed || !parsed->isArray()) {
            return kDsqNoEntry;
        }
        m_printers = std::move(*parsed);
        return DSQ_OK;
    }
    // Guaranteed non-null only after CreatePrinterList has returned DSQ_OK, since that is where
    // the array type is checked; GetPrinterListByDsq dereferences it on that ground.
    const Array* printers() const { return m_printers.asArray(); }

    // Selects the queue that the later calls speak about. The address, the ink set, the settings
    // and the range all belong to the queue named last, so this must succeed before they are asked
    // for.
    int32_t PrinterSpecifies(const std::string& queue) {
        if (const int32_t r = m_func.CreateDsqSdk(); r != DSQ_OK) {
            return r;
        }
        // Cleared first, so that nothing of the previously selected printer survives a failed
        // call.
        m_type = DSQPrinterType{};
        m_specified = m_func.specifies(m_func.instance(), &m_type, queue.c_str()) == DSQ_OK;
        // Every failure becomes kDsqNoEntry, so the framework's own code is not passed on and the
        // caller simply skips this printer.
        return m_specified ? DSQ_OK : kDsqNoEntry;
    }
    // Reads the printer's address through the extended interface that PrinterSpecifies obtained.
    // The feature bit, the table, its handle and the function must all be present; otherwise the
    // answer is DSQ_ERR_NOT_SERVED, which the list function turns into a fall-back instead of an
    // ordinary skip.
    int32_t ExCreatePrinterIOAttribute(Data& out) {
        const DSQExtendedInterface* ex = m_type.extended;
        if (!m_specified || (m_type.features & DSQ_FEATURE_EXTENDED) == 0 || ex == nullptr ||
            ex->handle == nullptr || ex->createPrinterIOAttribute == nullptr) {
            return DSQ_ERR_NOT_SERVED;
        }
        uint8_t buffer[kAddressBuffer];
        // Goes in as the capacity and is read back as the number of address bytes, which is the
        // length copied to out.
        uint32_t size = sizeof(buffer);
        if (const int32_t r = ex->createPrinterIOAttribute(buffer, &size, ex->handle);
            r != DSQ_OK) {
            return r;
        }
        out.assign(buffer, buffer + size);
        return DSQ_OK;
    }
    // Answers 0 when the ink set is unknown: no printer selected, printing info that does not
    // apply, or a failed call. Otherwise it is 1 or 2.
    uint16_t GetCurrentInkSetX() {
        if (!m_specified || m_type.printingInfoApplies != 1) {
            return 0;
        }
        uint8_t info[DSQ_PRINTING_INFO_SIZE] = {};
        if (m_func.printingInfo(m_func.instance(), info, sizeof(info)) != DSQ_OK) {
            return 0;
        }
        // The byte is compared with the character '2', not the number 2; any other content, the
        // zero fill included, reads as 1.
        return info[DSQ_PRINTING_INFO_INKSET] == '2' ? 2 : 1;
    }
    // Changes one setting of the current printer. The record starts as zeros and gets the value in
    // little-endian form plus one flag byte, so only this setting is marked as set.
    // SetFeedSource(3) stores 03 00 00 00 at DSQ_DATA_FEED and 1 at DSQ_DATA_FEED_SET.
    int32_t setValue(size_t valueAt, size_t flagAt, int32_t value) {
        uint8_t data[DSQ_DATA_SIZE] = {};
        uint8_t work[DSQ_WORK_SIZE] = {};
        StoreLE32(data + valueAt, static_cast<uint32_t>(value));
        data[flagAt] = 1;
        return m_func.setData(m_func.instance(), work, data);
    }
    int32_t SetPaperSource(int32_t id) { return setValue(DSQ_DATA_PAPER, DSQ_DATA_PAPER_SET, id); }
    int32_t SetFeedSource(int32_t id) { return setValue(DSQ_DATA_FEED, DSQ_DATA_FEED_SET, id); }

    struct Item {
        int32_t id;
        std::string name;
    };
    enum class Kind { Paper, Feed, Media };
    // The items of the range record (names when asked, only enabled ones when asked).
    int32_t CreateList(Kind kind, bool names, bool enabledOnly, std::vector<Item>& out) {
        // Fetched afresh on each call, because the record follows the settings made with
        // SetPaperSource and SetFeedSource. If this fails, out is left as it was, so callers must
        // not use it without checking the result.
        std::vector<uint8_t> range(DSQ_RANGE_SIZE);
        if (const int32_t r = m_func.getRange(m_func.instance(), range.data()); r != DSQ_OK) {
            return r;
        }
        size_t count = 0;
        size_t first = 0;
        // Paper and media entries share this size; feed entries have their own and replace it
        // below.
        size_t stride = DSQ_RANGE_ENTRY;
        size_t limit = 0;
        int32_t stringKind = 0;
        switch (kind) {
        case Kind::Paper:
            count = LoadLE32(range.data() + DSQ_RANGE_PAPER_COUNT);
            first = DSQ_RANGE_PAPER_ENTRIES;
            limit = DSQ_RANGE_MAX_PAPER;
            stringKind = DSQ_STRING_PAPER;
            break;
        case Kind::Media:
            count = LoadLE32(range.data() + DSQ_RANGE_MEDIA_RANGE + 4);
            first = DSQ_RANGE_MEDIA_ENTRIES;
            limit = DSQ_RANGE_MAX_MEDIA;
            stringKind = DSQ_STRING_MEDIA;
            break;
        case Kind::Feed:
            count = LoadLE32(range.data() + DSQ_RANGE_FEED_COUNT);
            first = DSQ_RANGE_FEED_ENTRIES;
            stride = DSQ_RANGE_FEED_ENTRY;
            limit = DSQ_RANGE_MAX_FEED;
            stringKind = DSQ_STRING_FEED;
            break;
        }
        out.clear();
        // The count comes from the framework, so it is capped by the table's size: a count of
        // limit + 3 reads just limit entries and stays inside that table.
        for (size_t i = 0; i < std::min(count, limit); ++i) {
            const uint8_t* entry = range.data() + first + i * stride;
            const auto id = static_cast<int32_t>(LoadLE32(entry));
            // An id at or beyond the end mark closes the media list, whatever the count says;
            // later entries are not looked at.
            if (kind == Kind::Media && id >= DSQ_MEDIA_ID_END) {
                break;
            }
            // The id takes the first four bytes of an entry, and the byte after it is zero when
            // the entry is disabled under the current settings.
            if (enabledOnly && entry[4] == 0) {
                continue;
            }
            Item item{id, {}};
            if (names) {
                // The result of getString is not checked. The zero fill gives an empty name if
                // nothing is written, and the forced last byte bounds the string if the buffer is
                // filled completely.
                char name[DSQ_NAME_SIZE] = {};
                m_func.getString(m_func.instance(), name, stringKind, id);
                name[sizeof(name) - 1] = '\0';
                item.name = name;
            }
            out.push_back(std::move(item));
        }
        return DSQ_OK;
    }
    // Asks for the model by queue name, so no PrinterSpecifies is needed beforehand; out is
    // changed only on success.
    int32_t GetPrinterModelName(const std::string& queue, std::string& out) {
        if (const int32_t r = m_func.CreateDsqSdk(); r != DSQ_OK) {
            return r;
        }
        char name[kQueueBuffer] = {};
        if (const int32_t r =
                m_func.modelName(m_func.instance(), name, sizeof(name), queue.c_str());
            r != DSQ_OK) {
            return r;
        }
        out = name;
        return DSQ_OK;
    }

private:
    CDsqFunc m_func;
    Value m_printers;
    DSQPrinterType m_type{};
    bool m_specified = false;
};

// Reduces the framework's codes to three outcomes. Only DSQ_ERR_NOT_SERVED asks for the other
// list; any further error counts as a failure.
int32_t ConvertDsqSDKErrCode(int32_t code) {
    return code == DSQ_OK               ? kDsqListDone
           : code == DSQ_ERR_NOT_SERVED ? kDsqListFallBack
                                        : kDsqListFailed;
}

// The paper-source entries of the printer DSQ selected (createPaperSourceInfoArray).
Value PaperSourceEntries(DsqSession& dsq, const std::vector<DsqSession::Item>& papers,
                         const std::vector<DsqSession::Item>& feeds, const Array* allowed,
                         uint16_t limitation) {
    Value entries = Value::array();
    for (const auto& paper : papers) {
        // Checked before the source is selected, so a source that is not allowed costs no call to
        // the framework.
        if (!Allowed(allowed, paper.id)) {
            continue;
        }
        Value e = Value::dictionary();
        e[entrykey::kLoaded] = 1;
        e[entrykey::kPaperSourceID] = paper.id;
        e[entrykey::kAbsPaperSourceID] = paper.id;
        e[entrykey::kPaperSourceName] = paper.name;
        // Selecting the paper source comes before the media are read, since the enabled media
        // depend on it. A source that cannot be selected is left out entirely, even when no ranges
        // are wanted.
        if (dsq.SetPaperSource(paper.id) != DSQ_OK) {
            continue;
        }
        // With limitation 0 the entry carries no range of usable media, and the per-feed queries
        // are skipped.
        if (limitation == 0) {
            entries.append(std::move(e));
            continue;
        }
        auto idsOf = [](const std::vector<DsqSession::Item>& media) {
            Value ids = Value::array();
            for (const auto& m : media) {
                ids.append(m.id);
            }
            return ids;
        };
        Value range = Value::dictionary();
        std::vector<DsqSession::Item> media;
        if (!feeds.empty()) {
            for (const auto& feed : feeds) {
                // The ids in feeds were lowered by one for the listing, so the framework's number
                // is restored here. A feed listed as 2 is selected with 3, while its range key
                // below is made from 2.
                const bool selected = dsq.SetFeedSource(feed.id + 1) == DSQ_OK;
                if (dsq.CreateList(DsqSession::Kind::Media, false, true, media) != DSQ_OK) {
                    continue;
                }
                // A refused feed source means the media just read apply to the paper source
                // itself, so they go under its key and the loop ends. With paper 4 and feeds 0 and
                // 1, where 1 is refused, range holds the key for feed 0 and "P4".
                if (!selected) {
                    range[PaperSourceRangeKey(paper.id)] = idsOf(media);
                    break;
                }
                range[FeedSourceRangeKey(feed.id)] = idsOf(media);
            }
        } else {
            // Without feed sources the single media list is the whole range, so a failed read
            // drops the paper source; in the loop above, a failed read drops only that feed's key.
            if (dsq.CreateList(DsqSession::Kind::Media, false, true, media) != DSQ_OK) {
                continue;
            }
            range[PaperSourceRangeKey(paper.id)] = idsOf(media);
        }
        e[entrykey::kRange] = std::move(range);
        entries.append(std::move(e));
    }
    return entries;
}

// Keeps the order of the items and leaves the key names to the caller, so feed sources and media
// share this conversion.
Value ItemArray(const std::vector<DsqSession::Item>& items, std::string_view idKey,
                std::string_view nameKey) {
    Value out = Value::array();
    for (const auto& item : items) {
        Value d = Value::dictionary();
        d[idKey] = item.id;
        d[nameKey] = item.name;
        out.append(std::move(d));
    }
    return out;
}

// ---------------------------------------------------------------- driver library

// The driver library's status as the engine reads it.
int32_t ConvertOpenAPIErrorCode(int32_t s) {
    // Groups the library's codes into 0, 4, 5 and 2, with 2 for anything not named.
    // COpenAPICommand adds 1 for a collection that could not be made and kRangeTooLarge for too
    // many values; callers here only test for zero.
    switch (s) {
    case MRIJ_OK:
        return 0;
    case MRIJ_ERR_BUSY:
        return 4;
    case 10017:
    case 10018:
    case 10021:
    case 10022:
        return 5;
    default:
        return 2;
    }
}

// The loaded library and the addresses of its functions (COpenAPIGlue).
class COpenAPIGlue {
public:
    // 0, or 2 when a function is missing; without the library the glue has no functions and
    // every call answers 2.
    int32_t Initialize(const std::filesystem::path& frameworks) {
        // The calls to fn below pick functions by position in this table, so its order, its size
        // and those indexes must change together.
        static constexpr std::array<const char*, 47> kNames{"MRIJ_BuildDataBase",
                                                            "MRIJ_GetPrintSession",
                                                            "MRIJ_GetPageFormat",
                                                            "MRIJ_GetPrintSettings",
                                                            "MRIJ_CreatePrinterList",
                                                            "MRIJ_DeletePrinterList",
                                                            "MRIJ_ValidatePrinterList",
                                                            "MRIJ_GetCurrentPrinter",
                                                            "MRIJ_SetCurrentPrinter",
                                                            "MRIJ_CreateMediaList",
                                                            "MRIJ_DeleteMediaList",
                                                            "MRIJ_CreatePaperList",
                                                            "MRIJ_DeletePaperList",
                                                            "MRIJ_CreateFeedSourceList",
                                                            "MRIJ_DeleteFeedSourceList",
                                                            "MRIJ_BeginDataBase",
                                                            "MRIJ_UseDataBase",
                                                            "MRIJ_EndDataBase",
                                                            "MRIJGetPrinterIOAttribute",
                                                            "MRIJ_ValidateDataBase",
                                                            "MRIJ_CloseDataBase",
                                                            "MRIJ_NewCollection",
                                                            "MRIJ_DisposeCollection",
                                                            "MRIJ_GetCollection",
                                                            "MRIJ_SetCollection",
                                                            "MRIJ_GetRangeCollection",
                                                            "MRIJ_GetRangeCollectionMax",
                                                            "MRIJ_GetRangeCollectionMin",
                                                            "MRIJ_GetCommandLevel",
                                                            "MRIJ_RetrieveDataAsLong",
                                                            "MRIJ_RetrieveDataAsShort",
                                                            "MRIJ_RetrieveDataAsChar",
                                                            "MRIJ_RetrieveDataAsString",
                                                            "MRIJ_RetrieveDataAsLongArray",
                                                            "MRIJ_RetrieveDataAsShortArray",
                                                            "MRIJ_RetrieveDataAsCharArray",
                                                            "MRIJ_RetrieveDataAsStringArray",
                                                            "MRIJ_SaveDataAsLong",
                                                            "MRIJ_SaveDataAsShort",
                                                            "MRIJ_SaveDataAsChar",
                                                            "MRIJ_SaveDataAsString",
                                                            "MRIJ_SaveDataAsLongArray",
                                                            "MRIJ_SaveDataAsShortArray",
                                                            "MRIJ_SaveDataAsCharArray",
                                                            "MRIJ_SaveDataAsStringArray",
                                                            "MRIJ_RetrieveArraySize",
                                                            "MRIJ_GetCurrentInkSetX"};
        void* library = LoadFramework(frameworks, MRIJ_LIBRARY_FILE);
        if (library == nullptr) {
            // An absent library is not an error at this point. The pointers stay null, ready()
            // reports false, and the caller tells the two cases apart with that test.
            return 0;
        }
        std::array<void*, 47> slots{};
        for (size_t i = 0; i < kNames.size(); ++i) {
            slots[i] = ::dlsym(library, kNames[i]);
            // All names must resolve before any member is set, so a library with a gap leaves the
            // glue with no functions at all instead of half of them.
            if (slots[i] == nullptr) {
                return 2;
            }
        }
        auto fn = [&](size_t i, auto& out) {
            out = reinterpret_cast<std::decay_t<decltype(out)>>(slots[i]);
        };
        fn(0, buildDataBase);
        fn(1, getPrintSession);
        fn(4, createPrinterList);
        fn(5, deletePrinterList);
        fn(8, setCurrentPrinter);
        fn(9, createMediaList);
        fn(10, deleteMediaList);
        fn(13, createFeedSourceList);
        fn(14, deleteFeedSourceList);
        fn(18, getPrinterIOAttribute);
        fn(19, validateDataBase);
        fn(20, closeDataBase);
        fn(21, newCollection);
        fn(22, disposeCollection);
        fn(24, setCollection);
        fn(25, getRangeCollection);
        fn(38, saveDataAsShort);
        fn(34, retrieveShortArray);
        fn(45, retrieveArraySize);
        fn(46, getCurrentInkSetX);
        return 0;
    }

    MRIJBuildDataBaseFn buildDataBase = nullptr;
    MRIJSessionFn getPrintSession = nullptr;
    MRIJCreateListFn createPrinterList = nullptr;
    MRIJDeleteListFn deletePrinterList = nullptr;
    MRIJSetCurrentPrinterFn setCurrentPrinter = nullptr;
    MRIJCreateListFn createMediaList = nullptr;
    MRIJDeleteListFn deleteMediaList = nullptr;
    MRIJCreateListFn createFeedSourceList = nullptr;
    MRIJDeleteListFn deleteFeedSourceList = nullptr;
    MRIJGetPrinterIOAttributeFn getPrinterIOAttribute = nullptr;
    MRIJDataBaseFn validateDataBase = nullptr;
    MRIJDataBaseFn closeDataBase = nullptr;
    MRIJNewCollectionFn newCollection = nullptr;
    MRIJDisposeCollectionFn disposeCollection = nullptr;
    MRIJCollectionFn setCollection = nullptr;
    MRIJCollectionFn getRangeCollection = nullptr;
    MRIJSaveShortFn saveDataAsShort = nullptr;
    MRIJRetrieveShortArrayFn retrieveShortArray = nullptr;
    MRIJRetrieveArraySizeFn retrieveArraySize = nullptr;
    MRIJGetCurrentInkSetXFn getCurrentInkSetX = nullptr;
};

// Upper bound on the media values accepted for one range: 512 are read, 513 give kRangeTooLarge
// and no values.
constexpr int32_t kMaxRangeValues = 512;
constexpr int32_t kRangeTooLarge = 6;

// A session of the driver library with its database (COpenAPICommand).
class COpenAPICommand {
public:
    ~COpenAPICommand() { Terminate(); }

    // Starts from a clean state, so it may be called again on the same object. A result of 0 does
    // not yet mean the library is usable; ready() has to be checked too.
    int32_t Initialize(const Locations& locations) {
        Terminate();
        m_glue = std::make_unique<COpenAPIGlue>();
        const int32_t r = m_glue->Initialize(locations.frameworksFolder());
        if (r == 0 && m_glue->getPrintSession != nullptr) {
            m_glue->getPrintSession(&m_session, nullptr);
        }
        return r;
    }
    void Terminate() {
        // The database must go first, because closing it needs a function held by the glue that
        // the next line destroys.
        CloseDataBase();
        m_glue.reset();
    }
    // One pointer is enough to test, since the glue sets either all of its functions or none.
    bool ready() const { return m_glue && m_glue->createPrinterList != nullptr; }

    int32_t GetPrinterList(MRIJList** out) {
        return ready() ? ConvertOpenAPIErrorCode(
                             static_cast<int32_t>(m_glue->createPrinterList(&m_session, out)))
                       : 2;
    }
    void DeletePrinterList(MRIJList* list) {
        if (ready() && list != nullptr) {
            m_glue->deletePrinterList(list);
        }
    }
    int32_t SetCurrentPrinter(const MRIJList* list, int32_t printer, int32_t paper) {
        return ready() ? ConvertOpenAPIErrorCode(static_cast<int32_t>(
                             m_glue->setCurrentPrinter(&m_session, list, printer, paper)))
                       : 2;
    }
    uint16_t GetCurrentInkSetX() { return ready() ? m_glue->getCurrentInkSetX(&m_session) : 0; }
    // Returns the media or the feed sources of the current printer as an array, so
    // SetCurrentPrinter has to come first. An unusable library, an error or a result that is not
    // an array all give nullopt.
    std::optional<Value> CreateList(bool media) {
        if (!ready()) {
            return std::nullopt;
        }
        MRIJList* list = nullptr;
        const uint32_t r = media ? m_glue->createMediaList(&m_session, &list)
                                 : m_glue->createFeedSourceList(&m_session, &list);
        if (r != MRIJ_OK || list == nullptr) {
            return std::nullopt;
        }
        auto parsed = ParsePropertyList(std::span(list->bytes, list->length));
        // Each kind of list goes back to its own delete function, before the parsed result is
        // judged; the parsed value must not depend on these bytes.
        media ? m_glue->deleteMediaList(list) : m_glue->deleteFeedSourceList(list);
        if (!parsed || !parsed->isArray()) {
            return std::nullopt;
        }
        return parsed;
    }
    int32_t BuildDataBase() {
        // Any earlier database is closed first, so a path that moved on without closing its own
        // does not leave it behind.
        CloseDataBase();
        if (!ready()) {
            return 2;
        }
        return ConvertOpenAPIErrorCode(
            m_glue->buildDataBase(&m_db, &m_session, &m_format, &m_settings));
    }
    void CloseDataBase() {
        if (m_glue && m_db != nullptr) {
            m_glue->closeDataBase(m_db);
        }
        // Cleared so that a second call does nothing; the error paths, the next build and the
        // destructor may all come here for the same database.
        m_db = nullptr;
    }
    std::optional<Data> GetPrinterIOAttribute() {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (!ready() || m_db == nullptr ||
            m_glue->getPrinterIOAttribute(m_db, &data, &length, nullptr) == 0 || data == nullptr ||
            length == 0) {
            return std::nullopt;
        }
        return Data(data, data + length);
    }
    // The media range (RetrieveDataShort of 'Medi' in "Media"): values, or a code.
    int32_t GetRangeDataShort(std::vector<int16_t>& out) {
        out.clear();
        if (!ready()) {
            return 2;
        }
        MRIJCollection* c = nullptr;
        if (m_glue->newCollection(&c) != MRIJ_OK || c == nullptr) {
            return 1;
        }
        int32_t r = ConvertOpenAPIErrorCode(m_glue->getRangeCollection(m_db, "Media", c));
        int32_t n = 0;
        if (r == 0) {
            r = ConvertOpenAPIErrorCode(m_glue->retrieveArraySize(c, MRIJ_TAG_MEDIA, &n));
        }
        if (r == 0 && n > kMaxRangeValues) {
            r = kRangeTooLarge;
        } else if (r == 0 && n > 0) {
            out.resize(static_cast<size_t>(n));
            r = ConvertOpenAPIErrorCode(
                m_glue->retrieveShortArray(c, MRIJ_TAG_MEDIA, out.data(), n));
            if (r != 0) {
                out.clear();
            }
        }
        // Reached on every path once the collection exists, which is why the steps above record r
        // instead of returning early.
        m_glue->disposeCollection(c);
        return r;
    }
    // Writes the feed source into the current database, which must have been built: the id goes
    // into a collection, the collection into the database, and the database is then validated. The
    // first failure stops the later steps, and the collection is disposed of either way.
    int32_t SetFeedSource(int16_t id) {
        if (!ready()) {
            return 2;
        }
        MRIJCollection* c = nullptr;
        if (m_glue->newCollection(&c) != MRIJ_OK || c == nullptr) {
            return 1;
        }
        int32_t r = ConvertOpenAPIErrorCode(m_glue->saveDataAsShort(c, MRIJ_TAG_FEED, id));
        if (r == 0) {
            r = ConvertOpenAPIErrorCode(m_glue->setCollection(m_db, "FeedSource", c));
        }
        if (r == 0) {
            r = ConvertOpenAPIErrorCode(m_glue->validateDataBase(m_db));
        }
        m_glue->disposeCollection(c);
        return r;
    }

private:
    std::unique_ptr<COpenAPIGlue> m_glue;
    MRIJPrintSession m_session{};
    MRIJPageFormat m_format{};
    MRIJPrintSettings m_settings{};
    // Owned by this object and null when no database is open; CloseDataBase is the only place that
    // releases it.
    MRIJDataBase* m_db = nullptr;
};

Value ShortIds(const std::vector<int16_t>& values) {
    Value out = Value::array();
    for (int16_t v : values) {
        out.append(v);
    }
    return out;
}

} // namespace

// Appends an entry for each printer the framework can describe fully and returns one of three
// outcomes. If the printer list itself cannot be had, printers and supportedModels are left
// untouched. With a queueName, other queues are passed over and the loop ends after the first one
// that is processed completely.
int32_t GetPrinterListByDsq(const Locations& locations, Array& printers, Array& supportedModels,
                            const std::string* queueName, const Value* paperPaths,
                            uint16_t limitation) {
    DsqSession dsq(locations);
    int32_t code = dsq.CreatePrinterList();
    if (code != DSQ_OK) {
        return ConvertDsqSDKErrCode(code);
    }
    bool notServed = false;
    Array seen;
    std::vector<std::string> listedModels;
    for (const Value& item : *dsq.printers()) {
        const std::string source(item.textAt("ModelName"));
        const auto model = PrefixedModelName(source);
        if (!model || !item.boolAt("isAvailable") || !IsSupported(supportedModels, *model)) {
            continue;
        }
        // Not an error of this printer alone: it is left out here, and the final result asks for
        // the other list.
        if (item.intAt("DSQAPISupportLevel") != 1) {
            notServed = true;
            continue;
        }
        const Array* queues = item.arrayAt("PrinterListNameArray");
        if (queues == nullptr || queues->empty() || !(*queues)[0].isText() ||
            item.find("PortName") == nullptr) {
            continue;
        }
        // The first name stands for the printer; further names in the array are not used.
        const std::string queue((*queues)[0].toText());
        if (queue.size() >= kQueueBuffer || (queueName != nullptr && *queueName != queue)) {
            continue;
        }
        if ((code = dsq.PrinterSpecifies(queue)) != DSQ_OK) {
            continue;
        }
        PrinterListSource p;
        p.model = source;
        p.queueName = queue;
        p.portName = std::string(item.textAt("PortName"));
        // Only a missing interface requests the fall-back; any other failure merely drops this
        // printer.
        if (const int32_t r = dsq.ExCreatePrinterIOAttribute(p.address); r != DSQ_OK) {
            notServed = notServed || r == DSQ_ERR_NOT_SERVED;
            continue;
        }
        p.inkSet = dsq.GetCurrentInkSetX();
        std::vector<DsqSession::Item> papers;
        std::vector<DsqSession::Item> feeds;
        std::vector<DsqSession::Item> media;
        // Read before PaperSourceEntries starts changing the paper and feed settings, and with
        // disabled entries included, so these are the printer's full lists. Papers and media must
        // not be empty, while a printer without feed sources is accepted.
        if (dsq.CreateList(DsqSession::Kind::Paper, true, false, papers) != DSQ_OK ||
            papers.empty() ||
            dsq.CreateList(DsqSession::Kind::Feed, true, false, feeds) != DSQ_OK ||
            dsq.CreateList(DsqSession::Kind::Media, true, false, media) != DSQ_OK ||
            media.empty()) {
            continue;
        }
        // Done before both uses below, so the listed ids and the range keys agree;
        // PaperSourceEntries adds the one back when it selects a feed.
        for (auto& f : feeds) {
            f.id -= 1; // the driver's numbering
        }
        if (!feeds.empty()) {
            p.feedSource = ItemArray(feeds, entrykey::kFeedSourceID, entrykey::kFeedSourceName);
        }
        p.media = ItemArray(media, entrykey::kMediaID, entrykey::kMediaName);
        p.paperSource = PaperSourceEntries(dsq, papers, feeds,
                                           AllowedPaperSources(paperPaths, *model), limitation);
        if (p.paperSource.size() == 0) {
            continue;
        }
        if (auto entry = MakePrinterListEntry(p)) {
            AppendPrinterListEntry(printers, std::move(*entry));
        }
        listedModels.push_back(*model);
        if (queueName != nullptr) {
            break;
        }
    }
    // The driver library's list leaves the models listed here alone.
    std::erase_if(supportedModels, [&](const Value& m) {
        return std::find(listedModels.begin(), listedModels.end(), std::string(m.toText())) !=
               listedModels.end();
    });
    // A single printer that is not served decides the result, even when entries for others were
    // added; those stay in printers.
    return notServed ? kDsqListFallBack : ConvertDsqSDKErrCode(code);
}

// Adds the driver library's printers. Nothing is reported back: if the library is absent or gives
// no list, printers stays as it was. Unlike the other list, ranges are collected without a
// limitation setting.
void GetPrinterListByOpenAPI(const Locations& locations, Array& printers,
                             const Array& supportedModels, const Value* paperPaths) {
    COpenAPICommand command;
    if (command.Initialize(locations) != 0 || !command.ready()) {
        return;
    }
    MRIJList* list = nullptr;
    if (command.GetPrinterList(&list) != 0 || list == nullptr) {
        return;
    }
    const auto items = ParsePropertyList(std::span(list->bytes, list->length));
    const Array* array = items ? items->asArray() : nullptr;
    for (size_t i = 0; array != nullptr && i < array->size(); ++i) {
        const Value& item = (*array)[i];
        const std::string source(item.textAt("ModelName"));
        const auto model = PrefixedModelName(source);
        const Array* sources = item.arrayAt("PaperSourceList");
        if (!model || !item.boolAt("isAvailable") || !IsSupported(supportedModels, *model) ||
            item.find("PortName") == nullptr || sources == nullptr) {
            continue;
        }
        const Array* allowed = AllowedPaperSources(paperPaths, *model);
        PrinterListSource p;
        p.model = source;
        p.portName = std::string(item.textAt("PortName"));
        for (size_t j = 0; j < sources->size(); ++j) {
            const Value& s = (*sources)[j];
            // Facts that hold for the whole printer, such as queue name, media, feed sources and
            // address, are taken at the first paper source only. The printer is listed only if
            // that source gets as far as its address.
            if (j == 0) {
                p.queueName = std::string(s.textAt("PrinterListName"));
            }
            if (s.find("isLoaded") == nullptr || s.find("PaperSourceID") == nullptr ||
                !Allowed(allowed, s.intAt("PaperSourceID")) ||
                s.find("AbsolutePaperSourceID") == nullptr ||
                s.find("PaperSourceName") == nullptr) {
                continue;
            }
            Value entry = Value::dictionary();
            entry[entrykey::kLoaded] = s.boolAt("isLoaded") ? 1 : 0;
            entry[entrykey::kPaperSourceID] = s.intAt("PaperSourceID");
            entry[entrykey::kAbsPaperSourceID] = s.intAt("AbsolutePaperSourceID");
            entry[entrykey::kPaperSourceName] = std::string(s.textAt("PaperSourceName"));
            // i and j are positions in the library's own list, so the parsed items must not be
            // reordered or filtered beforehand, and the list must stay alive until the loop is
            // done.
            const int32_t selected =
                command.SetCurrentPrinter(list, static_cast<int32_t>(i), static_cast<int32_t>(j));
            p.inkSet = command.GetCurrentInkSetX();
            if (selected != 0) {
                command.CloseDataBase();
                // A source that cannot be selected is still added, but without a range.
                p.paperSource.append(std::move(entry));
                continue;
            }
            if (j == 0) {
                auto media = command.CreateList(true);
                p.media = media ? std::move(*media) : Value::array();
                if (!media) {
                    // Closed off before the address is asked for: the printer is not listed.
                    command.CloseDataBase();
                    p.paperSource.append(std::move(entry));
                    continue;
                }
                if (auto feeds = command.CreateList(false)) {
                    p.feedSource = std::move(*feeds);
                }
            }
            if (command.BuildDataBase() != 0) {
                command.CloseDataBase();
                p.paperSource.append(std::move(entry));
                continue;
            }
            if (j == 0) {
                auto address = command.GetPrinterIOAttribute();
                if (!address) {
                    continue; // no address: this paper source, and so the printer, is dropped
                }
                p.address = std::move(*address);
            }
            const std::string absKey = PaperSourceRangeKey(s.intAt("AbsolutePaperSourceID"));
            Value range = Value::dictionary();
            std::vector<int16_t> values;
            const Array* feeds = p.feedSource.asArray();
            // Without feed sources one media range covers the paper source. The code returned is
            // ignored, so a failed read yields an empty array under the key.
            if (feeds == nullptr || feeds->empty()) {
                command.GetRangeDataShort(values);
                range[absKey] = ShortIds(values);
            } else {
                for (const Value& f : *feeds) {
                    // The id is used as the library gave it, with no shift by one as in the DSQ
                    // list.
                    const auto id = static_cast<int16_t>(f.intAt("FeedSourceID"));
                    const bool saved = command.SetFeedSource(id) == 0;
                    command.GetRangeDataShort(values);
                    // As in PaperSourceEntries, a refused feed source puts the media under the
                    // paper source's key and ends the loop; keys of earlier feeds remain.
                    if (!saved) {
                        range[absKey] = ShortIds(values);
                        break;
                    }
                    range[FeedSourceRangeKey(id)] = ShortIds(values);
                }
            }
            entry[entrykey::kRange] = std::move(range);
            command.CloseDataBase();
            p.paperSource.append(std::move(entry));
        }
        // Still empty when the first paper source was skipped or failed along the way; such a
        // printer is not listed, whatever later sources gave.
        if (p.address.empty()) {
            continue;
        }
        if (auto entry = MakePrinterListEntry(p)) {
            AppendPrinterListEntry(printers, std::move(*entry));
        }
    }
    // Reached even when the list did not parse, since the loop then has no turns. It must stay
    // behind the loop, because SetCurrentPrinter uses the list throughout.
    command.DeletePrinterList(list);
}

std::optional<std::string> GetPrinterModelNameByDsq(const Locations& locations,
                                                    const std::string& queueName) {
    DsqSession dsq(locations);
    std::string model;
    // A model equal to the queue name is treated as no answer, so the caller gets nullopt and not
    // a queue name in place of a model.
    if (dsq.GetPrinterModelName(queueName, model) != DSQ_OK || model == queueName) {
        return std::nullopt;
    }
    return PrefixedModelName(model);
}

} // namespace hl::engine
