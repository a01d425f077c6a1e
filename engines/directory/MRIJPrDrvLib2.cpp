// MRIJPrDrvLib2.so: the ink-jet driver library over the printer directory. Making the printer
// list takes a snapshot of the directory; a session's current printer and paper source index
// into the snapshot of the list the session was given.

#include "PrinterDirectory.h"
#include "foundation/PropertyList.h"
#include "interfaces/PrinterInfoLibraries.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// C linkage keeps the exported names unmangled and default visibility keeps them in the dynamic
// symbol table, so callers can find them by plain name.
#define MRIJ_EXPORT extern "C" __attribute__((visibility("default")))

// One job's working state: a full copy of the chosen printer plus the choices made for it. Being a
// copy, it stays usable after the printer list is deleted or the session selects another printer.
// The caller owns it from MRIJ_BuildDataBase until MRIJ_CloseDataBase.
struct MRIJDataBase {
    hl::directory::Printer printer;
    // Holds the paper source's id, not its index: index 0 in the sample sources is stored here as
    // id 1.
    int32_t paperSource = 0;
    int32_t feedSource = -1; // none chosen
};

// A bag of integer lists keyed by tag, through which values pass in and out of a database. Values
// are kept as 32 bits and narrowed only when read as shorts.
struct MRIJCollection {
    std::map<uint32_t, std::vector<int32_t>> values;
};

namespace {

using hl::directory::Printer;

// Everything behind one list handed to a caller. The caller sees only the address of `list`, whose
// data pointer refers to `bytes`, so both must live and die together. `printers` has the same
// order as the serialized array, which is what gives a printer index its meaning; media and feed
// source lists leave it empty, so no printer can be selected from them.
struct ListRecord {
    MRIJList list{};
    std::vector<uint8_t> bytes;
    std::vector<Printer> printers;
};

// Process-wide state shared by all sessions. The one mutex guards both maps, so hold it for every
// access to either.
struct Library {
    std::mutex mutex;
    std::map<const MRIJList*, std::unique_ptr<ListRecord>> lists;
    // The printers of the list each session last selected from.
    std::map<const MRIJPrintSession*, Printer> current;
};
// Built on first use; C++ makes that initialisation thread-safe, so no set-up call is needed.
Library& library() {
    static Library l;
    return l;
}

// Registers a finished record and hands out the address of its embedded list, which also serves as
// the key for finding and deleting it. The record sits on the heap, so moving the unique_ptr into
// the map leaves that address unchanged.
uint32_t publish(std::unique_ptr<ListRecord> record, MRIJList** out) {
    // Do this only once `bytes` is final: a later change to the vector could reallocate it and
    // leave the list pointing at freed memory.
    record->list = {record->bytes.data(), static_cast<uint32_t>(record->bytes.size())};
    // Taken before the move below, after which `record` is null.
    MRIJList* list = &record->list;
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.lists[list] = std::move(record);
    *out = list;
    return MRIJ_OK;
}

// Shared by the delete calls for every kind of list. Erasing the entry frees the record with its
// serialized bytes, so data pointers taken from the list end here too. A pointer that is not
// registered, null included, gives MRIJ_ERR_ARGUMENT.
uint32_t deleteList(MRIJList* list) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return l.lists.erase(list) != 0 ? MRIJ_OK : MRIJ_ERR_ARGUMENT;
}

// Returns a copy, so callers can work on the printer after the lock is released while another
// thread changes the selection.
std::optional<Printer> currentOf(const MRIJPrintSession* session) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    const auto it = l.current.find(session);
    if (it == l.current.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Serializes the media or feed sources of the session's selected printer as an array of id and
// name dictionaries. It works from the copy stored by MRIJ_SetCurrentPrinter, so the printer list
// may already be deleted, but without a selection it returns MRIJ_ERR_NO_PRINTER.
uint32_t itemList(MRIJPrintSession* session, MRIJList** out, const char* idKey, const char* nameKey,
                  bool feed) {
    if (session == nullptr || out == nullptr) {
        return MRIJ_ERR_ARGUMENT;
    }
    const auto p = currentOf(session);
    if (!p) {
        return MRIJ_ERR_NO_PRINTER;
    }
    hl::Value array = hl::Value::array();
    // Both branches are vectors of the same type inside `p`, so the loop refers to them without
    // copying. A model without feed sources gives an empty array, not an error.
    for (const auto& item : feed ? p->feedSources : p->media) {
        hl::Value d = hl::Value::dictionary();
        d[idKey] = item.id;
        d[nameKey] = item.name;
        array.append(std::move(d));
    }
    auto record = std::make_unique<ListRecord>();
    auto bytes = hl::SerializePropertyList(array, hl::PlistFormat::Binary);
    // On failure `*out` is left as the caller had it, because only publish writes it.
    if (!bytes) {
        return MRIJ_ERR_UNSUPPORTED;
    }
    record->bytes = std::move(*bytes);
    return publish(std::move(record), out);
}

} // namespace

// Takes a fresh snapshot of the directory and keeps it beside its serialized form. Each call makes
// a separate list that the caller must delete, and indexes belong to that list alone, as the
// printers may differ by the next call.
MRIJ_EXPORT uint32_t MRIJ_CreatePrinterList(MRIJPrintSession* session, MRIJList** out) {
    if (session == nullptr || out == nullptr) {
        return MRIJ_ERR_ARGUMENT;
    }
    try {
        auto record = std::make_unique<ListRecord>();
        record->printers = hl::directory::ListPrinters();
        hl::Value array = hl::Value::array();
        // Append one array item per printer, in order and without skipping: MRIJ_SetCurrentPrinter
        // uses the caller's array index directly on `record->printers`.
        for (const Printer& p : record->printers) {
            hl::Value item = hl::Value::dictionary();
            item["HostName"] = "";
            item["ModelName"] = p.model;
            item["isAvailable"] = p.available;
            item["PortName"] = p.port;
            hl::Value sources = hl::Value::array();
            for (const auto& s : p.paperSources) {
                hl::Value e = hl::Value::dictionary();
                e["PrinterListName"] = p.queue;
                e["isLoaded"] = true;
                e["PaperSourceID"] = s.id;
                // Both ids carry the same value, since the directory has a single numbering for
                // paper sources.
                e["AbsolutePaperSourceID"] = s.id;
                e["PaperSourceName"] = s.name;
                sources.append(std::move(e));
            }
            item["PaperSourceList"] = std::move(sources);
            array.append(std::move(item));
        }
        auto bytes = hl::SerializePropertyList(array, hl::PlistFormat::Binary);
        if (!bytes) {
            return MRIJ_ERR_UNSUPPORTED;
        }
        record->bytes = std::move(*bytes);
        return publish(std::move(record), out);
    } catch (...) {
        // An exception must not leave a C function, so any failure while listing or serializing
        // becomes an error code.
        return MRIJ_ERR_UNSUPPORTED;
    }
}

MRIJ_EXPORT uint32_t MRIJ_DeletePrinterList(MRIJList* list) {
    return deleteList(list);
}

// Selects by zero-based position in the given list, not by id: paper source index 2 means the
// third source, whose id is 3. The list must still be registered. An unknown list or a bad printer
// index gives MRIJ_ERR_NO_PRINTER, a bad paper source index MRIJ_ERR_ARGUMENT.
MRIJ_EXPORT uint32_t MRIJ_SetCurrentPrinter(MRIJPrintSession* session, const MRIJList* printers,
                                            int32_t printerIndex, int32_t paperSourceIndex) {
    if (session == nullptr) {
        return MRIJ_ERR_ARGUMENT;
    }
    Library& l = library();
    std::lock_guard lock(l.mutex);
    const auto it = l.lists.find(printers);
    if (it == l.lists.end() || printerIndex < 0 ||
        static_cast<size_t>(printerIndex) >= it->second->printers.size()) {
        return MRIJ_ERR_NO_PRINTER;
    }
    const Printer& p = it->second->printers[static_cast<size_t>(printerIndex)];
    if (paperSourceIndex < 0 || static_cast<size_t>(paperSourceIndex) >= p.paperSources.size()) {
        return MRIJ_ERR_ARGUMENT;
    }
    // Everything is checked by now, so a rejected call leaves the earlier selection in both the
    // session and the library untouched.
    session->printerIndex = printerIndex;
    session->paperSourceIndex = paperSourceIndex;
    // Copies at most one byte less than the buffer and never writes the last one, so the
    // terminator of a long name depends on MRIJ_GetPrintSession having zeroed the session first.
    std::strncpy(session->queue, p.queue.c_str(), sizeof(session->queue) - 1);
    // Stores a copy under the session's address, replacing any earlier one. The media, feed
    // source, ink set and database calls read this copy rather than the list.
    l.current[session] = p;
    return MRIJ_OK;
}

// Needs a printer selected with MRIJ_SetCurrentPrinter first, as does the feed source list.
MRIJ_EXPORT uint32_t MRIJ_CreateMediaList(MRIJPrintSession* session, MRIJList** out) {
    return itemList(session, out, "MediaID", "MediaName", false);
}
MRIJ_EXPORT uint32_t MRIJ_DeleteMediaList(MRIJList* list) {
    return deleteList(list);
}
MRIJ_EXPORT uint32_t MRIJ_CreateFeedSourceList(MRIJPrintSession* session, MRIJList** out) {
    return itemList(session, out, "FeedSourceID", "FeedSourceName", true);
}
MRIJ_EXPORT uint32_t MRIJ_DeleteFeedSourceList(MRIJList* list) {
    return deleteList(list);
}
MRIJ_EXPORT uint32_t MRIJ_CreatePaperList(MRIJPrintSession*, MRIJList**) {
    return MRIJ_ERR_UNSUPPORTED;
}
MRIJ_EXPORT uint32_t MRIJ_DeletePaperList(MRIJList* list) {
    return deleteList(list);
}
// Nothing to validate: the list is made from the directory when asked for.
MRIJ_EXPORT uint32_t MRIJ_ValidatePrinterList(MRIJPrintSession*, MRIJList**) {
    return MRIJ_ERR_UNSUPPORTED;
}
// Prepares a session the caller has allocated; call it before the session is used for anything
// else.
MRIJ_EXPORT uint32_t MRIJ_GetPrintSession(MRIJPrintSession* session, void*) {
    if (session == nullptr) {
        return MRIJ_ERR_ARGUMENT;
    }
    std::memset(session, 0, sizeof(*session));
    // Zero would be the valid index of the first printer, so -1 marks that none is selected.
    session->printerIndex = -1;
    return MRIJ_OK;
}
MRIJ_EXPORT uint32_t MRIJ_GetPageFormat(MRIJPrintSession* session, void* format) {
    if (session == nullptr || format == nullptr) {
        return MRIJ_ERR_ARGUMENT;
    }
    static_cast<MRIJPageFormat*>(format)->paperSourceId = 0;
    return MRIJ_OK;
}
MRIJ_EXPORT uint32_t MRIJ_GetPrintSettings(MRIJPrintSession* session, void* settings) {
    if (session == nullptr || settings == nullptr) {
        return MRIJ_ERR_ARGUMENT;
    }
    *static_cast<MRIJPrintSettings*>(settings) = {0, 0};
    return MRIJ_OK;
}
// Copies the whole fixed-size field, not just the name, so the caller's buffer must be at least as
// large as the session's `queue`. Before a selection the name is empty.
MRIJ_EXPORT uint32_t MRIJ_GetCurrentPrinter(MRIJPrintSession* session, void* queue) {
    if (session == nullptr || queue == nullptr) {
        return MRIJ_ERR_ARGUMENT;
    }
    std::memcpy(queue, session->queue, sizeof(session->queue));
    return MRIJ_OK;
}
// There is no error code here: 0, the directory's value for an unknown ink set, also covers a
// session without a printer.
MRIJ_EXPORT uint16_t MRIJ_GetCurrentInkSetX(MRIJPrintSession* session) {
    const auto p = currentOf(session);
    return p ? p->inkSet : 0;
}

// Starts a job from the session's selection; the page format and print settings are not read.
// Status codes are narrowed to 16 bits here and in the calls below, unlike the 32-bit list calls.
MRIJ_EXPORT int16_t MRIJ_BuildDataBase(MRIJDataBase** out, MRIJPrintSession* session,
                                       MRIJPageFormat*, MRIJPrintSettings*) {
    if (out == nullptr || session == nullptr) {
        return static_cast<int16_t>(MRIJ_ERR_ARGUMENT);
    }
    const auto p = currentOf(session);
    if (!p) {
        return static_cast<int16_t>(MRIJ_ERR_NO_PRINTER);
    }
    auto db = std::make_unique<MRIJDataBase>();
    db->printer = *p;
    // Turns the session's index into the source's id. The index was checked against this same
    // printer when MRIJ_SetCurrentPrinter stored it.
    db->paperSource = p->paperSources[static_cast<size_t>(session->paperSourceIndex)].id;
    *out = db.release();
    return MRIJ_OK;
}
// Deleting null does nothing, so closing a null database also succeeds.
MRIJ_EXPORT int16_t MRIJ_CloseDataBase(MRIJDataBase* db) {
    delete db;
    return MRIJ_OK;
}
MRIJ_EXPORT int16_t MRIJ_ValidateDataBase(MRIJDataBase* db) {
    return db != nullptr ? MRIJ_OK : static_cast<int16_t>(MRIJ_ERR_ARGUMENT);
}
// Returns 1 or 0 rather than a status code. The data and text pointers lead into the database, so
// they must not be freed or used after MRIJ_CloseDataBase. `text` is optional and receives the
// port name.
MRIJ_EXPORT uint8_t MRIJGetPrinterIOAttribute(MRIJDataBase* db, const uint8_t** data,
                                              uint32_t* length, const char** text) {
    if (db == nullptr || data == nullptr || length == nullptr || db->printer.address.empty()) {
        return 0;
    }
    *data = db->printer.address.data();
    *length = static_cast<uint32_t>(db->printer.address.size());
    if (text != nullptr) {
        *text = db->printer.port.c_str();
    }
    return 1;
}

// The caller owns the collection and releases it with MRIJ_DisposeCollection.
MRIJ_EXPORT int16_t MRIJ_NewCollection(MRIJCollection** out) {
    if (out == nullptr) {
        return static_cast<int16_t>(MRIJ_ERR_ARGUMENT);
    }
    *out = new MRIJCollection;
    return MRIJ_OK;
}
MRIJ_EXPORT int16_t MRIJ_DisposeCollection(MRIJCollection* c) {
    delete c;
    return MRIJ_OK;
}
// "Media": the media the current paper source (and feed source) allow.
MRIJ_EXPORT int16_t MRIJ_GetRangeCollection(MRIJDataBase* db, const char* name, MRIJCollection* c) {
    if (db == nullptr || name == nullptr || c == nullptr || std::strcmp(name, "Media") != 0) {
        return static_cast<int16_t>(MRIJ_ERR_ARGUMENT);
    }
    auto& ids = c->values[MRIJ_TAG_MEDIA];
    // Emptied first so that filling the same collection again replaces the ids instead of
    // repeating them.
    ids.clear();
    for (const auto& m : db->printer.media) {
        ids.push_back(m.id);
    }
    return MRIJ_OK;
}
// Reads the current feed source, -1 until one is set. Other names go on to the range call, which
// accepts only "Media".
MRIJ_EXPORT int16_t MRIJ_GetCollection(MRIJDataBase* db, const char* name, MRIJCollection* c) {
    if (db == nullptr || name == nullptr || c == nullptr) {
        return static_cast<int16_t>(MRIJ_ERR_ARGUMENT);
    }
    if (std::strcmp(name, "FeedSource") == 0) {
        c->values[MRIJ_TAG_FEED] = {db->feedSource};
        return MRIJ_OK;
    }
    return MRIJ_GetRangeCollection(db, name, c);
}
// "FeedSource" with 'FdSo': chooses the feed source the media range follows.
MRIJ_EXPORT int16_t MRIJ_SetCollection(MRIJDataBase* db, const char* name, MRIJCollection* c) {
    if (db == nullptr || name == nullptr || c == nullptr || std::strcmp(name, "FeedSource") != 0) {
        return static_cast<int16_t>(MRIJ_ERR_ARGUMENT);
    }
    // The id must already be in the collection, normally put there with MRIJ_SaveDataAsShort under
    // the same tag.
    const auto it = c->values.find(MRIJ_TAG_FEED);
    if (it == c->values.end() || it->second.empty()) {
        return static_cast<int16_t>(MRIJ_ERR_ARGUMENT);
    }
    const int32_t id = it->second.front();
    // Accepts only a feed source the printer has: a QM15 takes 1 or 2, while 3 is refused and the
    // earlier choice stays. A model without feed sources refuses every id.
    for (const auto& f : db->printer.feedSources) {
        if (f.id == id) {
            db->feedSource = id;
            return MRIJ_OK;
        }
    }
    return static_cast<int16_t>(MRIJ_ERR_ARGUMENT);
}
// An absent tag counts as zero values, not as an error, so callers can size a buffer before
// MRIJ_RetrieveDataAsShortArray.
MRIJ_EXPORT int16_t MRIJ_RetrieveArraySize(MRIJCollection* c, uint32_t tag, int32_t* count) {
    if (c == nullptr || count == nullptr) {
        return static_cast<int16_t>(MRIJ_ERR_ARGUMENT);
    }
    const auto it = c->values.find(tag);
    *count = it == c->values.end() ? 0 : static_cast<int32_t>(it->second.size());
    return MRIJ_OK;
}
// Copies the first `count` values, which may be fewer than are stored. Asking for more than that
// fails before anything is written.
MRIJ_EXPORT int16_t MRIJ_RetrieveDataAsShortArray(MRIJCollection* c, uint32_t tag, int16_t* values,
                                                  int32_t count) {
    if (c == nullptr || values == nullptr) {
        return static_cast<int16_t>(MRIJ_ERR_ARGUMENT);
    }
    const auto it = c->values.find(tag);
    if (it == c->values.end() || count < 0 || static_cast<size_t>(count) > it->second.size()) {
        return static_cast<int16_t>(MRIJ_ERR_ARGUMENT);
    }
    for (int32_t i = 0; i < count; ++i) {
        values[i] = static_cast<int16_t>(it->second[static_cast<size_t>(i)]);
    }
    return MRIJ_OK;
}
// Reads only the first value; unlike the size query, it treats an absent or empty tag as an error.
MRIJ_EXPORT int16_t MRIJ_RetrieveDataAsShort(MRIJCollection* c, uint32_t tag, int16_t* value) {
    if (c == nullptr || value == nullptr) {
        return static_cast<int16_t>(MRIJ_ERR_ARGUMENT);
    }
    const auto it = c->values.find(tag);
    if (it == c->values.end() || it->second.empty()) {
        return static_cast<int16_t>(MRIJ_ERR_ARGUMENT);
    }
    *value = static_cast<int16_t>(it->second.front());
    return MRIJ_OK;
}
// Replaces the tag's whole list with this one value rather than appending to it.
MRIJ_EXPORT int16_t MRIJ_SaveDataAsShort(MRIJCollection* c, uint32_t tag, int16_t value) {
    if (c == nullptr) {
        return static_cast<int16_t>(MRIJ_ERR_ARGUMENT);
    }
    c->values[tag] = {value};
    return MRIJ_OK;
}

// The rest of the library's calls: the long, char and string data, the range limits, the command
// level and the database session; nothing the printer list needs.
#define MRIJ_UNSUPPORTED(name)                                                                     \
    MRIJ_EXPORT int16_t name(void*, uint32_t, void*) {                                             \
        return static_cast<int16_t>(MRIJ_ERR_UNSUPPORTED);                                         \
    }
// Each of these ignores its arguments and writes no output, so callers must check the status
// before using any result.
MRIJ_UNSUPPORTED(MRIJ_BeginDataBase)
MRIJ_UNSUPPORTED(MRIJ_UseDataBase)
MRIJ_UNSUPPORTED(MRIJ_EndDataBase)
MRIJ_UNSUPPORTED(MRIJ_GetRangeCollectionMax)
MRIJ_UNSUPPORTED(MRIJ_GetRangeCollectionMin)
MRIJ_UNSUPPORTED(MRIJ_GetCommandLevel)
MRIJ_UNSUPPORTED(MRIJ_RetrieveDataAsLong)
MRIJ_UNSUPPORTED(MRIJ_RetrieveDataAsChar)
MRIJ_UNSUPPORTED(MRIJ_RetrieveDataAsString)
MRIJ_UNSUPPORTED(MRIJ_RetrieveDataAsLongArray)
MRIJ_UNSUPPORTED(MRIJ_RetrieveDataAsCharArray)
MRIJ_UNSUPPORTED(MRIJ_RetrieveDataAsStringArray)
MRIJ_UNSUPPORTED(MRIJ_SaveDataAsLong)
MRIJ_UNSUPPORTED(MRIJ_SaveDataAsChar)
MRIJ_UNSUPPORTED(MRIJ_SaveDataAsString)
MRIJ_UNSUPPORTED(MRIJ_SaveDataAsLongArray)
MRIJ_UNSUPPORTED(MRIJ_SaveDataAsShortArray)
MRIJ_UNSUPPORTED(MRIJ_SaveDataAsCharArray)
MRIJ_UNSUPPORTED(MRIJ_SaveDataAsStringArray)
