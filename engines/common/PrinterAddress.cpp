/*
 * Builds the names, port strings and dictionary entries that describe a printer, and keeps a list
 * of such entries free of repeated addresses. MakePrinterListEntry gathers one printer's details
 * into an entry, which AppendPrinterListEntry then adds unless its address is already listed. The
 * functions share no changing state.
 */
#include "PrinterAddress.h"

#include <cstring>

namespace hl::engine {

namespace {
constexpr std::string_view kMakerCapitalised = "Miral";
constexpr std::string_view kMakerUpper = "MIRAL";
} // namespace

// Byte 0 holds the length and the text follows: "usb" becomes 3, 'u', 's', 'b', then zeros. A name
// that does not fit is refused, not cut.
std::optional<PascalPortName> MakePascalPortName(std::string_view port) {
    PascalPortName out{};
    if (port.size() > out.size() - 1) {
        return std::nullopt;
    }
    out[0] = static_cast<uint8_t>(port.size());
    std::memcpy(out.data() + 1, port.data(), port.size());
    return out;
}

// The view points into port, so it must not outlive it.
std::string_view PortNameText(const PascalPortName& port) {
    return std::string_view(reinterpret_cast<const char*>(port.data() + 1), port[0]);
}

bool IsNetworkPort(const PascalPortName& port) {
    return PortNameText(port).starts_with(kNetworkPortPrefix);
}

// The prefix test is case-sensitive and knows just the two spellings above; any other gets the
// upper-case name put in front.
std::optional<std::string> PrefixedModelName(std::string_view sourceModel) {
    if (sourceModel.empty()) {
        return std::nullopt;
    }
    if (sourceModel.starts_with(kMakerCapitalised) || sourceModel.starts_with(kMakerUpper)) {
        return std::string(sourceModel);
    }
    return std::string(kMakerUpper) + " " + std::string(sourceModel);
}

// Adds the prefix without testing for one, unlike PrefixedModelName.
std::string PrefName(std::string_view sourceModel) {
    return std::string(kMakerUpper) + " " + std::string(sourceModel);
}

std::string PopupName(std::string_view modelName, std::string_view queueName) {
    return std::string(modelName) + "(" + std::string(queueName) + ")";
}

std::optional<Value> MakePrinterListEntry(const PrinterListSource& source) {
    const auto model = PrefixedModelName(source.model);
    if (!model) {
        return std::nullopt;
    }
    Value entry = Value::dictionary();
    entry[entrykey::kModelName] = *model;
    entry[entrykey::kPrefName] = PrefName(source.model);
    entry[entrykey::kAvailable] = 1;
    entry[entrykey::kPortName] = source.portName;
    entry[entrykey::kPopupName] = PopupName(*model, source.queueName);
    entry[entrykey::kAddress] = source.address;
    entry[entrykey::kInkSet] = source.inkSet;
    entry[entrykey::kMedia] = source.media;
    // The key is left out when there is no feed source, so readers must allow for its absence.
    if (!source.feedSource.isNull()) {
        entry[entrykey::kFeedSource] = source.feedSource;
    }
    entry[entrykey::kPaperSource] = source.paperSource;
    return entry;
}

bool AppendPrinterListEntry(Array& list, Value entry) {
    // Points into entry, so the move into the list has to wait until the loop is done. An entry
    // without an address never counts as a duplicate.
    const Value* address = entry.find(entrykey::kAddress);
    for (const Value& listed : list) {
        const Value* other = listed.find(entrykey::kAddress);
        if (address != nullptr && other != nullptr && *address == *other) {
            return false; // the first printer met with these address bytes stays
        }
    }
    list.push_back(std::move(entry));
    return true;
}

// The letter keeps equal ids apart: paper source 3 gives "P3", feed source 3 gives "F3".
std::string PaperSourceRangeKey(int64_t paperSourceId) {
    return "P" + std::to_string(paperSourceId);
}

std::string FeedSourceRangeKey(int64_t feedSourceId) {
    return "F" + std::to_string(feedSourceId);
}

} // namespace hl::engine
