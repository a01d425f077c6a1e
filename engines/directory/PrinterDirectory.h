// The printer directory behind the printer-information libraries: the maker's printers this
// computer can reach, from four sources, in this order:
//   1. the print service's queues (CUPS, through libcups) whose device or make and model names
//      the maker; a queue on a network printer (socket://host[:port]) is addressed directly;
//      skipped when no print service answers within a second;
//   2. USB printer-class devices whose IEEE 1284 device ID names the maker
//      (<sysfs>/class/usbmisc/lp<N>/device/ieee1284_id, device /dev/usb/lp<N>);
//   3. printers named in "Printers.conf" of the user's configuration folder
//      (foundation/Paths.h UserConfigFolder);
//   4. the simulated printers that file configures.
//
// Printers.conf, one section per printer, "Key=Value" lines:
//   [Directory]   CUPS=0 leaves the print service out; USB=0 the USB devices
//   [Simulator]   Models=QM04,QM15 one simulated printer (inside the I/O module) per model
//   [<queue name>]
//     Model=QM15              the model as the printer names it (required)
//     Address=net:host:9100   the I/O module's address data (required)
//     Port=TCP/IP host        the port name (default: "TCP/IP " and the host, or the address)
//     Level=1                 2 leaves the printer to the driver library's list
//     InkSet=1                black-ink set: 0 unknown, 1 photo, 2 matte
//     Media=2,38,4            the media ids it offers (default: every sample medium)
//     Available=1             0: not available
// A Printers.conf that is no regular file (a pipe, a device) or is larger than 256 KiB configures
// nothing. Every printer offers the paper sources 1 (sheet feeder), 2 (manual feed) and 3 (roll
// paper); models QM06 to QM14 have the roll feed source 1, QM15 to QM17 the feed sources 1 and 2.
#pragma once

#include "foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl::directory {

// The maker a print queue or a USB device must name (in any letter case) to be listed; the
// package's device rules give the seat's user the USB printers whose device id names it.
inline constexpr std::string_view kMaker = "MIRAL";

struct Item {
    int32_t id = 0;
    std::string name;
};

struct Printer {
    std::string model; // as the source names it
    std::string queue;
    std::string port;
    Data address;
    int32_t level = 1;
    uint16_t inkSet = 1;
    bool available = true;
    std::vector<Item> media;
    std::vector<Item> paperSources;
    std::vector<Item> feedSources; // driver numbering (from 1)
};

// Where the sources are looked for (tests point them at scratch folders).
struct Sources {
    std::filesystem::path configFile; // empty: no configured printers
    std::filesystem::path sysfsRoot = "/sys";
    bool cups = true;
};

// The configuration file's default location: Printers.conf in the user's configuration folder.
std::filesystem::path DefaultConfigFile();
Sources DefaultSources();
// Every printer of the sources, in source order; printers of another maker are not listed.
std::vector<Printer> ListPrinters(const Sources& sources = DefaultSources());

// The sample media the printers offer (id, name), their paper sources, and a model's feed
// sources. The names are English; the application shows them through its localisation table
// ("Media_<name>").
const std::vector<Item>& SampleMedia();
const std::vector<Item>& SamplePaperSources();
std::vector<Item> FeedSourcesOf(std::string_view model);
// True when the text names the maker (letter case ignored).
bool NamesMaker(std::string_view text);
// The value of a key ("MDL", "MFG", ...) in an IEEE 1284 device ID; empty when absent.
std::string DeviceIdValue(std::string_view id, std::string_view key);
// A print queue's device URI "socket://host[:port]" as the I/O module's network address
// "net:host:port" (port 9100 when the URI names none); nothing for any other URI.
std::optional<std::string> NetworkAddressOfDeviceUri(std::string_view uri);

} // namespace hl::directory
