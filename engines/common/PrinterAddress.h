// The printer address every per-printer engine operation takes, and the names of a printer list
// entry.
//
// Address: the entry's "address" bytes, made by the printer list and read only by the I/O module;
// two addresses are equal when their bytes are. Port name: the entry's "portname", handed to the
// transport as a length-prefixed byte string of at most 255 bytes; one that begins with "TCP/IP"
// is a network port. Rcode: the printer definition's code, placed into the extended maintenance
// commands.
#pragma once

#include "foundation/Value.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hl::engine {

// A length-prefixed port name: byte 0 the length, then the bytes.
using PascalPortName = std::array<uint8_t, 256>;

inline constexpr std::string_view kNetworkPortPrefix = "TCP/IP";

// The port name as a length-prefixed string; nothing when it is longer than 255 bytes (the
// operation must then not use it).
std::optional<PascalPortName> MakePascalPortName(std::string_view port);
std::string_view PortNameText(const PascalPortName& port);
bool IsNetworkPort(const PascalPortName& port);

// The model name with the maker prefix: kept when it begins with "Miral" or "MIRAL", else
// "MIRAL " in front. Nothing for an empty source name (the printer is not listed).
std::optional<std::string> PrefixedModelName(std::string_view sourceModel);
// "MIRAL " and the source model name exactly as given.
std::string PrefName(std::string_view sourceModel);
// "<model name>(<queue name>)": the printer's identity in every lookup.
std::string PopupName(std::string_view modelName, std::string_view queueName);

// Keys of a printer list entry.
namespace entrykey {
inline constexpr std::string_view kModelName = "modelname";
inline constexpr std::string_view kPrefName = "prefname";
inline constexpr std::string_view kAvailable = "available";
inline constexpr std::string_view kPortName = "portname";
inline constexpr std::string_view kPopupName = "popupname";
inline constexpr std::string_view kAddress = "address";
inline constexpr std::string_view kInkSet = "inkset";
inline constexpr std::string_view kMedia = "media";
inline constexpr std::string_view kFeedSource = "feedsource";
inline constexpr std::string_view kPaperSource = "papersource";
inline constexpr std::string_view kMediaID = "MediaID";
inline constexpr std::string_view kMediaName = "MediaName";
inline constexpr std::string_view kFeedSourceID = "FeedSourceID";
inline constexpr std::string_view kFeedSourceName = "FeedSourceName";
inline constexpr std::string_view kLoaded = "loaded";
inline constexpr std::string_view kPaperSourceID = "papaersource_id";
inline constexpr std::string_view kAbsPaperSourceID = "abs_papaersource_id";
inline constexpr std::string_view kPaperSourceName = "papaersource_name";
inline constexpr std::string_view kRange = "range";
} // namespace entrykey

// What a list producer knows of one printer.
struct PrinterListSource {
    std::string model;     // the source's model name (without the maker prefix test)
    std::string queueName; // the printer's queue
    std::string portName;
    Data address;
    uint16_t inkSet = 0;
    Value media = Value::array();       // media entries
    Value feedSource;                   // feed-source entries, or null when unknown
    Value paperSource = Value::array(); // paper-source entries
};

// A printer list entry for the source, or nothing when its model name is missing.
std::optional<Value> MakePrinterListEntry(const PrinterListSource& source);

// Appends the entry unless an entry with equal address bytes is already listed; true when added.
bool AppendPrinterListEntry(Array& list, Value entry);

// A range key: "P" or "F" and the decimal id.
std::string PaperSourceRangeKey(int64_t paperSourceId);
std::string FeedSourceRangeKey(int64_t feedSourceId);

} // namespace hl::engine
