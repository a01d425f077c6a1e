// The printer list reads text it does not control: the user's Printers.conf, the IEEE 1284 device
// ID a USB printer reports, and the device URIs of the print service's queues. The input is three
// chunks (FuzzChunks.h): the configuration file, the device ID of the one USB printer, a device
// URI. Every printer listed must carry a model, a queue and an address; the print service itself
// is left out.
#include "FuzzChunks.h"
#include "FuzzScratch.h"
#include "engines/directory/PrinterDirectory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::filesystem::path g_config;
std::filesystem::path g_sysfs;
std::filesystem::path g_deviceId;

std::string_view TextOf(std::span<const std::uint8_t> chunk) {
    return {reinterpret_cast<const char*>(chunk.data()), chunk.size()};
}

// Writes the file only when its bytes differ from the last ones written (a mutation mostly
// changes one chunk): the file writes are most of a run's time.
void WriteIfChanged(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                    std::vector<std::uint8_t>& last) {
    if (!std::equal(bytes.begin(), bytes.end(), last.begin(), last.end())) {
        hl::fuzz::WriteScratchFile(file, bytes);
        last.assign(bytes.begin(), bytes.end());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path folder = hl::fuzz::MakeScratchFolder("fuzz-printerlist");
    g_config = folder / "Printers.conf";
    g_sysfs = folder / "sys";
    const std::filesystem::path device = g_sysfs / "class" / "usbmisc" / "lp0" / "device";
    std::filesystem::create_directories(device);
    g_deviceId = device / "ieee1284_id";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto chunks = hl::fuzz::SplitChunks({data, size});
    const std::span<const std::uint8_t> none;
    const auto config = chunks.size() > 0 ? chunks[0] : none;
    const auto deviceId = chunks.size() > 1 ? chunks[1] : none;
    const auto uri = chunks.size() > 2 ? chunks[2] : none;

    static std::vector<std::uint8_t> lastConfig;
    static std::vector<std::uint8_t> lastDeviceId;
    hl::directory::Sources sources;
    sources.cups = false;
    // An empty chunk stands for a source that is not there.
    if (!config.empty()) {
        WriteIfChanged(g_config, config, lastConfig);
        sources.configFile = g_config;
    }
    sources.sysfsRoot = g_sysfs.parent_path() / "none";
    if (!deviceId.empty()) {
        WriteIfChanged(g_deviceId, deviceId, lastDeviceId);
        sources.sysfsRoot = g_sysfs;
    }
    for (const auto& p : hl::directory::ListPrinters(sources)) {
        if (p.model.empty() || p.queue.empty() || p.address.empty() || p.inkSet > 2 ||
            p.paperSources.empty()) {
            std::abort();
        }
    }

    const std::string id(TextOf(deviceId));
    for (const std::string_view key : {"MFG", "MDL", "MANUFACTURER", "MODEL"}) {
        const std::string value = hl::directory::DeviceIdValue(id, key);
        if (value.size() > id.size()) {
            std::abort();
        }
    }

    // A network address the I/O module can split into host and port.
    if (const auto address = hl::directory::NetworkAddressOfDeviceUri(TextOf(uri))) {
        if (address->rfind("net:", 0) != 0 || address->rfind(':') < 4 ||
            address->size() > uri.size() + 5) {
            std::abort();
        }
    }
    return 0;
}
