// DSQCommon.so: the printer-information framework over the printer directory. An instance takes
// a snapshot of the directory when it is made; the printer a queue names is selected with
// DSQPreset_PrinterSpecifies, its paper source and feed source with DSQ_SetData.

#include "PrinterDirectory.h"
#include "foundation/ByteOrder.h"
#include "foundation/PropertyList.h"
#include "interfaces/PrinterInfoLibraries.h"

#include <cstring>
#include <map>
#include <memory>

// C linkage keeps the plain function name and default visibility keeps it exported, so the
// framework's functions can be looked up by name.
#define DSQ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using hl::directory::Printer;

// Everything one instance owns. It lives on the heap and must not move, because extended holds its
// address and PrinterSpecifies hands out a pointer to extended.
struct State {
    std::vector<Printer> printers;
    // Index into printers, or -1 until a queue has been specified. It stays valid because printers
    // is not changed after creation.
    int selected = -1;
    int32_t paperSource = 0;
    // Kept in the framework's numbering, one above the id in the directory; 0 means none has been
    // set for the selected printer.
    int32_t feedSource = 0;
    // Serialised printer lists still held by callers, keyed by the address of their own bytes.
    std::map<const uint8_t*, std::vector<uint8_t>> lists;
    DSQExtendedInterface extended{};
};

// words[1] marks an instance whose state was made by CreateInstance; without the mark the state
// pointer is not looked at.
State* stateOf(DSQInstance* instance) {
    return instance != nullptr && instance->words[1] != 0 ? static_cast<State*>(instance->state)
                                                          : nullptr;
}

// Takes null, so callers can chain it with stateOf and check once for a missing instance, a
// disposed one or no selection.
const Printer* selectedOf(State* s) {
    return s != nullptr && s->selected >= 0 ? &s->printers[static_cast<size_t>(s->selected)]
                                            : nullptr;
}

// Reached through the extended record, whose handle is the State itself. It copies the selected
// printer's address; size holds the capacity going in and the address length coming out, and is
// left alone on failure.
int32_t createAttribute(uint8_t* data, uint32_t* size, void* handle) {
    const Printer* p = selectedOf(static_cast<State*>(handle));
    if (p == nullptr || size == nullptr || data == nullptr) {
        return DSQ_ERR_ARGUMENT;
    }
    if (p->level != 1) {
        return DSQ_ERR_NOT_SERVED;
    }
    if (*size < p->address.size()) {
        return DSQ_ERR_ARGUMENT;
    }
    std::memcpy(data, p->address.data(), p->address.size());
    *size = static_cast<uint32_t>(p->address.size());
    return DSQ_OK;
}

int32_t noItem(uint32_t, void*, uint32_t*, void*) {
    return DSQ_ERR_NOT_SERVED; // no extended items: the range record answers
}

const std::vector<hl::directory::Item>* itemsOf(const Printer& p, int32_t kind) {
    switch (kind) {
    case DSQ_STRING_PAPER:
        return &p.paperSources;
    case DSQ_STRING_MEDIA:
        return &p.media;
    case DSQ_STRING_FEED:
        return &p.feedSources;
    default:
        return nullptr;
    }
}

// Writes the id as four little-endian bytes and a 1 after them: id 5 becomes 05 00 00 00 01. Any
// further bytes of the entry keep the zeros that DSQ_GetRange put there.
void putEntry(uint8_t* at, int32_t id) {
    hl::StoreLE32(at, static_cast<uint32_t>(id));
    at[4] = 1;
}

} // namespace

DSQ_EXPORT int32_t DSQPreset_CreateInstance(DSQInstance* instance, int32_t) {
    if (instance == nullptr) {
        return DSQ_ERR_ARGUMENT;
    }
    // The callers use a C interface, so exceptions from the allocation or the directory listing
    // are turned into an error code here.
    try {
        auto s = std::make_unique<State>();
        s->printers = hl::directory::ListPrinters();
        s->extended = {s.get(), nullptr, noItem, nullptr, createAttribute};
        // Ownership passes to the instance only after everything that can throw is done; until
        // then the unique_ptr frees the state.
        instance->state = s.release();
        instance->words[1] = 1;
        return DSQ_OK;
    } catch (...) {
        return DSQ_ERR_OPEN;
    }
}

DSQ_EXPORT int32_t DSQ_DisposeInstance(DSQInstance* instance) {
    // Deleting the state also frees every list still held in it. For a null or unmarked instance
    // stateOf gives null and the delete does nothing; clearing the mark afterwards makes a second
    // dispose harmless.
    delete stateOf(instance);
    if (instance != nullptr) {
        instance->state = nullptr;
        instance->words[1] = 0;
    }
    return DSQ_OK;
}

// The list is a binary property list with one dictionary per printer. Its bytes stay with the
// instance, and the caller may read them until DSQ_DisposePrinterList or DSQ_DisposeInstance.
DSQ_EXPORT int32_t DSQ_CreatePrinterList(DSQInstance* instance, const uint8_t** list,
                                         uint32_t* length, int32_t* count) {
    State* s = stateOf(instance);
    if (s == nullptr || list == nullptr || length == nullptr) {
        return DSQ_ERR_ARGUMENT;
    }
    hl::Value array = hl::Value::array();
    for (const Printer& p : s->printers) {
        hl::Value d = hl::Value::dictionary();
        d["HostName"] = "";
        d["ModelName"] = p.model;
        d["PortName"] = p.port;
        d["isAvailable"] = p.available;
        d["InkSet"] = p.inkSet;
        d["DSQAPISupportLevel"] = p.level;
        d["PrinterListNameArray"] = hl::Value(hl::Array{hl::Value(p.queue)});
        array.append(std::move(d));
    }
    auto bytes = hl::SerializePropertyList(array, hl::PlistFormat::Binary);
    if (!bytes) {
        return DSQ_ERR_OPEN;
    }
    // Address and length are taken before the move. Moving the vector hands over its buffer, so
    // key still points at the stored bytes; a copy would leave the caller with a dangling pointer.
    const uint8_t* key = bytes->data();
    *length = static_cast<uint32_t>(bytes->size());
    s->lists[key] = std::move(*bytes);
    *list = key;
    if (count != nullptr) {
        *count = static_cast<int32_t>(s->printers.size());
    }
    return DSQ_OK;
}

DSQ_EXPORT int32_t DSQ_DisposePrinterList(DSQInstance* instance, const uint8_t* list) {
    if (State* s = stateOf(instance)) {
        // Erasing by address frees the bytes; a pointer that is not in the map is ignored and
        // still answers DSQ_OK.
        s->lists.erase(list);
    }
    return DSQ_OK;
}

DSQ_EXPORT int32_t DSQ_GetCurrentPrinter(DSQInstance* instance, char* queue, uint32_t size) {
    const Printer* p = selectedOf(stateOf(instance));
    // The size must leave room for the terminator: a queue name of 5 characters needs a size of at
    // least 6.
    if (p == nullptr || queue == nullptr || size <= p->queue.size()) {
        return DSQ_ERR_ARGUMENT;
    }
    std::memcpy(queue, p->queue.c_str(), p->queue.size() + 1);
    return DSQ_OK;
}

// Selects the first printer with this queue name, which the calls working on a current printer
// depend on. An unknown queue leaves the earlier selection and the type record as they were.
DSQ_EXPORT int32_t DSQPreset_PrinterSpecifies(DSQInstance* instance, DSQPrinterType* type,
                                              const char* queue) {
    State* s = stateOf(instance);
    if (s == nullptr || type == nullptr || queue == nullptr) {
        return DSQ_ERR_ARGUMENT;
    }
    for (size_t i = 0; i < s->printers.size(); ++i) {
        if (s->printers[i].queue == queue) {
            s->selected = static_cast<int>(i);
            // The ids chosen before belong to the previous printer's lists, so a new selection
            // starts without them, even when the same queue is named again.
            s->paperSource = 0;
            s->feedSource = 0;
            std::memset(type, 0, sizeof(*type));
            // Points into the instance's state, so it must not be used after DSQ_DisposeInstance.
            type->extended = &s->extended;
            type->printingInfoApplies = 1;
            type->features = DSQ_FEATURE_EXTENDED;
            return DSQ_OK;
        }
    }
    return DSQ_ERR_ARGUMENT;
}

DSQ_EXPORT int32_t DSQ_GetPrintingInfo(DSQInstance* instance, uint8_t* info, uint32_t size) {
    const Printer* p = selectedOf(stateOf(instance));
    if (p == nullptr || info == nullptr || size < DSQ_PRINTING_INFO_SIZE) {
        return DSQ_ERR_ARGUMENT;
    }
    std::memset(info, 0, DSQ_PRINTING_INFO_SIZE);
    // The ink set is answered as a character, not a number; any set other than 2 reads as '1'.
    info[DSQ_PRINTING_INFO_INKSET] = p->inkSet == 2 ? '2' : '1';
    return DSQ_OK;
}

// Searches by queue name and needs no selected printer.
DSQ_EXPORT int32_t DSQ_GetModelName(DSQInstance* instance, char* name, uint32_t size,
                                    const char* queue) {
    State* s = stateOf(instance);
    if (s == nullptr || name == nullptr || queue == nullptr || size == 0) {
        return DSQ_ERR_ARGUMENT;
    }
    for (const Printer& p : s->printers) {
        // The model name must fit with its terminator. One of 20 characters does not fit a size of
        // 20, so the search goes on and may end with the queue name instead.
        if (p.queue == queue && p.model.size() < size) {
            std::memcpy(name, p.model.c_str(), p.model.size() + 1);
            return DSQ_OK;
        }
    }
    // An unknown queue answers its own name.
    std::strncpy(name, queue, size - 1);
    // strncpy writes no terminator when it has to cut the name, so one is set here.
    name[size - 1] = '\0';
    return DSQ_OK;
}

// Takes over only the sources whose set byte is 1, and only ids the selected printer offers; with
// neither byte set it changes nothing and succeeds.
DSQ_EXPORT int32_t DSQ_SetData(DSQInstance* instance, uint8_t*, const uint8_t* data) {
    State* s = stateOf(instance);
    const Printer* p = selectedOf(s);
    if (p == nullptr || data == nullptr) {
        return DSQ_ERR_ARGUMENT;
    }
    auto has = [](const std::vector<hl::directory::Item>& items, int32_t id) {
        for (const auto& i : items) {
            if (i.id == id) {
                return true;
            }
        }
        return false;
    };
    if (data[DSQ_DATA_PAPER_SET] == 1) {
        const auto id = static_cast<int32_t>(hl::LoadLE32(data + DSQ_DATA_PAPER));
        if (!has(p->paperSources, id)) {
            return DSQ_ERR_ARGUMENT;
        }
        s->paperSource = id;
    }
    if (data[DSQ_DATA_FEED_SET] == 1) {
        const auto id = static_cast<int32_t>(hl::LoadLE32(data + DSQ_DATA_FEED));
        // The caller's id is one above the directory's: 2 is looked up as 1. The 2 itself is
        // stored, so DSQ_GetData can return it unconverted.
        if (!has(p->feedSources, id - 1)) {
            return DSQ_ERR_ARGUMENT;
        }
        s->feedSource = id;
    }
    return DSQ_OK;
}

DSQ_EXPORT int32_t DSQ_GetData(DSQInstance* instance, uint8_t*, uint8_t* data) {
    State* s = stateOf(instance);
    if (selectedOf(s) == nullptr || data == nullptr) {
        return DSQ_ERR_ARGUMENT;
    }
    // The caller provides DSQ_DATA_SIZE bytes; apart from the two ids they are answered as zeros.
    std::memset(data, 0, DSQ_DATA_SIZE);
    hl::StoreLE32(data + DSQ_DATA_PAPER, static_cast<uint32_t>(s->paperSource));
    hl::StoreLE32(data + DSQ_DATA_FEED, static_cast<uint32_t>(s->feedSource));
    return DSQ_OK;
}

// Fills a fixed-size record, so the caller must provide DSQ_RANGE_SIZE bytes. Each count is capped
// at its area's maximum, and the same capped number drives the loop, so count and entries agree;
// items beyond the maximum are left out.
DSQ_EXPORT int32_t DSQ_GetRange(DSQInstance* instance, uint8_t* range) {
    const Printer* p = selectedOf(stateOf(instance));
    if (p == nullptr || range == nullptr) {
        return DSQ_ERR_ARGUMENT;
    }
    std::memset(range, 0, DSQ_RANGE_SIZE);
    const size_t papers = std::min<size_t>(p->paperSources.size(), DSQ_RANGE_MAX_PAPER);
    hl::StoreLE32(range + DSQ_RANGE_PAPER_COUNT, static_cast<uint32_t>(papers));
    for (size_t i = 0; i < papers; ++i) {
        putEntry(range + DSQ_RANGE_PAPER_ENTRIES + i * DSQ_RANGE_ENTRY, p->paperSources[i].id);
    }
    const size_t media = std::min<size_t>(p->media.size(), DSQ_RANGE_MAX_MEDIA);
    // The media count goes 4 bytes into its range field, unlike the paper and feed counts, which
    // sit right at their offsets.
    hl::StoreLE32(range + DSQ_RANGE_MEDIA_RANGE + 4, static_cast<uint32_t>(media));
    for (size_t i = 0; i < media; ++i) {
        putEntry(range + DSQ_RANGE_MEDIA_ENTRIES + i * DSQ_RANGE_ENTRY, p->media[i].id);
    }
    const size_t feeds = std::min<size_t>(p->feedSources.size(), DSQ_RANGE_MAX_FEED);
    hl::StoreLE32(range + DSQ_RANGE_FEED_COUNT, static_cast<uint32_t>(feeds));
    for (size_t i = 0; i < feeds; ++i) {
        // The framework numbers feed sources from 2 (the driver from 1).
        putEntry(range + DSQ_RANGE_FEED_ENTRIES + i * DSQ_RANGE_FEED_ENTRY,
                 p->feedSources[i].id + 1);
    }
    return DSQ_OK;
}

// Looks up the display name of a source or medium of the selected printer. There is no size
// argument: name must hold DSQ_NAME_SIZE bytes, and a longer name is cut to leave room for the
// terminator.
DSQ_EXPORT int32_t DSQ_GetString(DSQInstance* instance, char* name, int32_t kind, int32_t id) {
    const Printer* p = selectedOf(stateOf(instance));
    const auto* items = p != nullptr ? itemsOf(*p, kind) : nullptr;
    if (items == nullptr || name == nullptr) {
        return DSQ_ERR_ARGUMENT;
    }
    // Feed ids arrive in the numbering DSQ_GetRange gave out, so 2 finds the item with id 1; paper
    // and media ids are used as they are.
    const int32_t wanted = kind == DSQ_STRING_FEED ? id - 1 : id;
    for (const auto& item : *items) {
        if (item.id == wanted) {
            const size_t n = std::min<size_t>(item.name.size(), DSQ_NAME_SIZE - 1);
            std::memcpy(name, item.name.data(), n);
            name[n] = '\0';
            return DSQ_OK;
        }
    }
    return DSQ_ERR_ARGUMENT;
}

// The preset, session and dialog functions have nothing to do here, and say so.
#define DSQ_FORWARD_ONLY(name)                                                                     \
    DSQ_EXPORT int32_t name(DSQInstance*, void*) {                                                 \
        return DSQ_ERR_UNSUPPORTED;                                                                \
    }
// Each of these answers DSQ_ERR_UNSUPPORTED without looking at its arguments, so even a null
// instance gets that code.
DSQ_FORWARD_ONLY(DSQPreset_SelectPreset)
DSQ_FORWARD_ONLY(DSQPreset_GetPresetOfIndex)
DSQ_FORWARD_ONLY(DSQPreset_SetPresetOfIndex)
DSQ_FORWARD_ONLY(DSQPreset_GetPresetOfPresetID)
DSQ_FORWARD_ONLY(DSQPreset_SetPresetOfPresetID)
DSQ_FORWARD_ONLY(DSQ_SetToDriver)
DSQ_FORWARD_ONLY(DSQ_GetPrintSessionData)
DSQ_FORWARD_ONLY(DSQ_SetPrintSessionData)
DSQ_FORWARD_ONLY(DSQ_PrintDialogOSX)
DSQ_FORWARD_ONLY(DSQ_GetDisplayPrinterName)
