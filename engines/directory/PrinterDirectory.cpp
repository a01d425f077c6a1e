/*
 * Gathers printers from up to four sources into one vector, passing each through withDefaults so
 * that its media and sources are filled in. ListPrinters reads the configuration first, because
 * its Directory section decides whether listCups and listUsb run at all, then appends their
 * results, the configured printers and last the simulated ones. A source that cannot be opened
 * adds nothing and does not stop the others. No printers are kept between calls, and a printer
 * found through two sources is listed twice.
 */
#include "PrinterDirectory.h"

#include "foundation/Paths.h"
#include "foundation/SafeFiles.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cups/cups.h>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace hl::directory {

namespace {

constexpr size_t kMaxConfigFile = 256 * 1024;
constexpr int kCupsConnectMs = 1000;

// The casts to unsigned char matter: std::isspace is undefined for negative values, which
// non-ASCII bytes can be where char is signed.
std::string trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return std::string(s);
}

// Drops empty items, so "2, 38,,4" gives "2", "38" and "4".
std::vector<std::string> splitList(std::string_view text) {
    std::vector<std::string> out;
    std::stringstream in{std::string(text)};
    std::string item;
    while (std::getline(in, item, ',')) {
        if (auto t = trim(item); !t.empty()) {
            out.push_back(t);
        }
    }
    return out;
}

// Accepts only text that is a number from end to end: "38" gives 38, while "38x", "", " 38" and
// values too large for 32 bits give nothing.
std::optional<int32_t> number(std::string_view text) {
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

Data bytesOf(std::string_view text) {
    return Data(text.begin(), text.end());
}

// The model number of "QMnn" (or "MIRAL QMnn"), 0 when there is none.
int modelNumber(std::string_view model) {
    // Searches from the right and needs digits up to the end: "MIRAL QM15" gives 15, but "QM15
    // series" gives 0.
    const size_t at = model.rfind("QM");
    if (at == std::string_view::npos) {
        return 0;
    }
    return number(model.substr(at + 2)).value_or(0);
}

// The last step for every printer, whatever its source. It keeps media that are already set but
// always overwrites the paper and feed sources, and it needs the model filled in beforehand.
Printer withDefaults(Printer p) {
    if (p.media.empty()) {
        p.media = SampleMedia();
    }
    p.paperSources = SamplePaperSources();
    p.feedSources = FeedSourcesOf(p.model);
    return p;
}

// ---- CUPS ----

void listCups(std::vector<Printer>& out) {
    // A print service that does not answer quickly is left out rather than waited for.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kCupsConnectMs, nullptr);
    if (http == nullptr) {
        return;
    }
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(http, &dests);
    for (int i = 0; i < n; ++i) {
        const cups_dest_t& d = dests[i];
        // A destination with an instance is a saved set of options for a queue that is also listed
        // without one, so it would appear twice.
        if (d.instance != nullptr) {
            continue;
        }
        const char* uri = cupsGetOption("device-uri", d.num_options, d.options);
        const char* makeModel = cupsGetOption("printer-make-and-model", d.num_options, d.options);
        // These views point into the memory of `dests`; whatever outlives the loop must be copied
        // before cupsFreeDests.
        const std::string_view uriText = uri != nullptr ? uri : "";
        const std::string_view makeText = makeModel != nullptr ? makeModel : "";
        if (!NamesMaker(uriText) && !NamesMaker(makeText)) {
            continue;
        }
        const auto address = NetworkAddressOfDeviceUri(uriText);
        if (!address) {
            continue; // USB queues are listed through their device
        }
        Printer p;
        std::string model(makeText);
        // Checks just the leading characters, in any letter case, so the maker is cut off only
        // where it begins the text. "MIRAL QM15 series" becomes "QM15 series" and then, up to the
        // first space, "QM15".
        if (NamesMaker(model.substr(0, kMaker.size()))) {
            model = trim(model.substr(kMaker.size()));
        }
        p.model = model.substr(0, model.find(' '));
        p.queue = d.name;
        p.address = bytesOf(*address);
        // Cuts the host out of the address: in "net:host:9100" the last colon is at 8, so 4
        // characters from position 4 give "host".
        p.port = "TCP/IP " + address->substr(4, address->rfind(':') - 4);
        out.push_back(withDefaults(std::move(p)));
    }
    cupsFreeDests(n, dests);
    httpClose(http);
}

// ---- USB ----

void listUsb(const std::filesystem::path& sysfsRoot, std::vector<Printer>& out) {
    std::error_code ec;
    const auto folder = sysfsRoot / "class" / "usbmisc";
    std::vector<std::filesystem::path> devices;
    // With the error code passed in, a missing folder gives an empty loop instead of an exception,
    // as on a computer without USB printers.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        // Takes "lp" followed by a number and nothing else, since that number later becomes part
        // of the port and queue names.
        if (name.rfind("lp", 0) == 0 && number(name.substr(2))) {
            devices.push_back(e.path());
        }
    }
    // Directory order is unspecified, so sorting keeps the list steady between calls. Paths
    // compare as text, which puts lp10 before lp2.
    std::sort(devices.begin(), devices.end());
    for (const auto& device : devices) {
        std::ifstream in(device / "device" / "ieee1284_id", std::ios::binary);
        std::string id(2048, '\0');
        // Reads up to the buffer's size and then trims to what arrived. A file that cannot be
        // opened leaves an empty id, which the maker check below rejects.
        in.read(id.data(), static_cast<std::streamsize>(id.size()));
        id.resize(static_cast<size_t>(in.gcount()));
        // Device IDs may use the short or the long key, so the long one is tried when the short
        // one is absent or empty.
        const std::string maker = !DeviceIdValue(id, "MFG").empty()
                                      ? DeviceIdValue(id, "MFG")
                                      : DeviceIdValue(id, "MANUFACTURER");
        const std::string model = !DeviceIdValue(id, "MDL").empty() ? DeviceIdValue(id, "MDL")
                                                                    : DeviceIdValue(id, "MODEL");
        if (!NamesMaker(maker) || model.empty()) {
            continue;
        }
        const std::string name = device.filename().string();
        Printer p;
        p.model = model;
        p.queue = model + " USB " + name.substr(2);
        p.port = "USB" + name.substr(2);
        p.address = bytesOf("usb:/dev/usb/" + name);
        out.push_back(withDefaults(std::move(p)));
    }
}

// ---- The configuration file ----

using Section = std::map<std::string, std::string, std::less<>>;
using Sections = std::vector<std::pair<std::string, Section>>;

// Returns the sections as a vector, not a map, so they keep the file's order and repeated names
// stay separate entries. Within one section a repeated key takes its last value.
Sections readConfig(const std::filesystem::path& path) {
    Sections sections;
    // A pipe or a device under the name is refused, never waited on.
    const auto bytes = ReadRegularFile(path, kMaxConfigFile);
    if (!bytes) {
        return sections;
    }
    std::stringstream lines(std::string(bytes->begin(), bytes->end()));
    std::string line;
    while (std::getline(lines, line)) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#' || t.rfind("//", 0) == 0) {
            continue;
        }
        if (t.front() == '[' && t.back() == ']') {
            sections.emplace_back(trim(std::string_view(t).substr(1, t.size() - 2)), Section{});
        } else if (const size_t eq = t.find('='); eq != std::string::npos && !sections.empty()) {
            // Splits at the first equals sign only, so a value such as "sim:name=QM04;model=QM04"
            // stays whole. Lines before the first section header are ignored.
            sections.back().second[trim(t.substr(0, eq))] = trim(t.substr(eq + 1));
        }
    }
    return sections;
}

std::string valueOf(const Section& s, std::string_view key) {
    const auto it = s.find(key);
    return it == s.end() ? std::string() : it->second;
}

// Builds a printer from one section, or nothing when the name, model or address is empty. Bad
// optional values fall back to defaults instead of dropping the printer.
std::optional<Printer> configured(const std::string& queue, const Section& s) {
    Printer p;
    p.model = valueOf(s, "Model");
    const std::string address = valueOf(s, "Address");
    if (queue.empty() || p.model.empty() || address.empty()) {
        return std::nullopt;
    }
    p.queue = queue;
    p.address = bytesOf(address);
    p.port = valueOf(s, "Port");
    if (p.port.empty()) {
        if (address.rfind("net:", 0) == 0) {
            // For "net:host:9100" this takes "host". Without a port the search finds nothing, the
            // length becomes huge and substr stops at the end of the text.
            p.port = "TCP/IP " + address.substr(4, address.find(':', 4) - 4);
        } else {
            p.port = address;
        }
    }
    p.level = number(valueOf(s, "Level")).value_or(1);
    // Clamping comes before the narrowing, so "InkSet=-1" gives 0 and "InkSet=7" gives 2 rather
    // than a wrapped value; a missing or unreadable entry gives 1.
    p.inkSet = static_cast<uint16_t>(std::clamp(number(valueOf(s, "InkSet")).value_or(1), 0, 2));
    p.available = valueOf(s, "Available") != "0";
    for (const std::string& id : splitList(valueOf(s, "Media"))) {
        const auto v = number(id);
        if (!v) {
            continue;
        }
        const auto& sample = SampleMedia();
        const auto it =
            std::find_if(sample.begin(), sample.end(), [&](const Item& m) { return m.id == *v; });
        // An id outside the sample table is still offered, under a made-up name such as "Media
        // 99". If no entry is a number, the list stays empty and withDefaults supplies all the
        // sample media.
        p.media.push_back({*v, it != sample.end() ? it->name : "Media " + id});
    }
    return withDefaults(std::move(p));
}

} // namespace

const std::vector<Item>& SampleMedia() {
    static const std::vector<Item> kMedia{{2, "Glossy Photo Paper"},  {38, "Semigloss Photo Paper"},
                                          {72, "Luster Photo Paper"}, {4, "Matte Paper"},
                                          {5, "Fine Art Paper"},      {10, "Watercolour Paper"},
                                          {7, "Plain Paper"},         {55, "Proofing Paper"}};
    return kMedia;
}

const std::vector<Item>& SamplePaperSources() {
    static const std::vector<Item> kSources{{1, "Sheet Feeder"}, {2, "Manual Feed"}, {3, "Roll Paper"}};
    return kSources;
}

// Goes by the model number alone, so a name without a readable number has no feed sources.
std::vector<Item> FeedSourcesOf(std::string_view model) {
    const int n = modelNumber(model);
    if (n >= 15 && n <= 17) {
        return {{1, "Roll Paper 1"}, {2, "Roll Paper 2"}};
    }
    if (n >= 6 && n <= 14) {
        return {{1, "Roll Paper 1"}};
    }
    return {};
}

// Finds the maker anywhere in the text. Only the text is upper-cased, so kMaker itself must be in
// capitals.
bool NamesMaker(std::string_view text) {
    const auto it =
        std::search(text.begin(), text.end(), kMaker.begin(), kMaker.end(), [](char a, char b) {
            return std::toupper(static_cast<unsigned char>(a)) == b;
        });
    return it != text.end();
}

// Walks the semicolon-separated fields and returns the first match. In "MFG:MIRAL;MDL:QM15;" the
// key "MDL" gives "QM15". Keys match exactly, including case, and a value may itself contain
// colons.
std::string DeviceIdValue(std::string_view id, std::string_view key) {
    size_t at = 0;
    while (at < id.size()) {
        // The last field may lack its semicolon; find then returns npos and min brings the end
        // back to the text's length.
        const size_t end = std::min(id.find(';', at), id.size());
        const std::string_view field = id.substr(at, end - at);
        const size_t colon = field.find(':');
        if (colon != std::string_view::npos && trim(field.substr(0, colon)) == key) {
            return trim(field.substr(colon + 1));
        }
        at = end + 1;
    }
    return {};
}

std::optional<std::string> NetworkAddressOfDeviceUri(std::string_view uri) {
    constexpr std::string_view kSocket = "socket://";
    if (uri.substr(0, kSocket.size()) != kSocket) {
        return std::nullopt;
    }
    std::string rest(uri.substr(kSocket.size()));
    rest = rest.substr(0, rest.find_first_of("/?"));
    if (rest.empty()) {
        return std::nullopt;
    }
    if (rest.find(':') == std::string::npos) {
        rest += ":9100";
    }
    return "net:" + rest;
}

std::filesystem::path DefaultConfigFile() {
    return paths::UserConfigFolder() / "Printers.conf";
}

Sources DefaultSources() {
    Sources s;
    s.configFile = DefaultConfigFile();
    return s;
}

std::vector<Printer> ListPrinters(const Sources& sources) {
    const Sections config =
        sources.configFile.empty() ? Sections{} : readConfig(sources.configFile);
    bool cups = sources.cups;
    bool usb = true;
    for (const auto& [name, section] : config) {
        if (name == "Directory") {
            // The file can switch the print service off but not back on when the caller's Sources
            // excluded it.
            cups = cups && valueOf(section, "CUPS") != "0";
            usb = valueOf(section, "USB") != "0";
        }
    }
    std::vector<Printer> out;
    if (cups) {
        listCups(out);
    }
    if (usb) {
        listUsb(sources.sysfsRoot, out);
    }
    for (const auto& [name, section] : config) {
        if (name == "Directory" || name == "Simulator") {
            continue;
        }
        if (auto p = configured(name, section)) {
            out.push_back(std::move(*p));
        }
    }
    // A second pass puts the simulated printers after all configured ones, wherever their section
    // stands in the file.
    for (const auto& [name, section] : config) {
        if (name != "Simulator") {
            continue;
        }
        for (const std::string& model : splitList(valueOf(section, "Models"))) {
            Printer p;
            p.model = model;
            p.queue = "Simulator " + model;
            p.port = "SIM " + model;
            // The model serves as both name and model in the simulator address: "QM04" gives
            // "sim:name=QM04;model=QM04".
            p.address = bytesOf("sim:name=" + model + ";model=" + model);
            out.push_back(withDefaults(std::move(p)));
        }
    }
    return out;
}

} // namespace hl::directory
