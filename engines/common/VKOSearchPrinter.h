// Printer search through the printer I/O module: a criteria dictionary goes to the module's
// printer-search interface, which answers a dictionary with the printers it found under
// "InfoPrinterList".
#pragma once

#include "VKOCommand.h"
#include "foundation/Value.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace hl::engine {

namespace searchkey {
inline constexpr std::string_view kPrinterList = "InfoPrinterList";
inline constexpr std::string_view kPrinterName = "InfoPrinterName";
inline constexpr std::string_view kInterface = "InfoInterface";
inline constexpr std::string_view kAttribute = "InfoAttribute";
inline constexpr std::string_view kEntityType = "InfoEntityType";
inline constexpr std::string_view kPluginPath = "InfoVKOPluginPath";
inline constexpr std::string_view kAppleTalkZone = "InfoAppleTalkZone";
} // namespace searchkey

// The printer entity type the search is limited to, and "every zone".
inline constexpr std::string_view kSearchEntityType = "MIRALKT7W";
inline constexpr std::string_view kSearchAnyZone = "*";

// The module's search interface, initialised with the criteria.
class MakeVKOPortInfo {
public:
    // With no path the criteria's "InfoVKOPluginPath" is used (nothing is loaded without one).
    MakeVKOPortInfo(const std::optional<std::filesystem::path>& pluginPath, const Value& criteria);
    virtual ~MakeVKOPortInfo();
    MakeVKOPortInfo(const MakeVKOPortInfo&) = delete;
    MakeVKOPortInfo& operator=(const MakeVKOPortInfo&) = delete;

    bool ready() const { return m_ready != 0; }
    // The module's answer, or nothing unless ready.
    virtual std::optional<Value> GetList();

private:
    std::unique_ptr<XPlugin> m_plugin;
    VKOSearch* m_search = nullptr;
    uint16_t m_ready = 0;
};

class CVKOSearchPrinter {
public:
    // Null arguments are left out of the criteria; the I/O module is the one of the locations.
    CVKOSearchPrinter(const char* printerName, const char* interfaceName, const char* attribute,
                      Locations locations);
    ~CVKOSearchPrinter();

    // The criteria: kVKOSuccess, or kVKOWrapperFailed when it cannot be made.
    static EngineCode MakeCriteriaList(Value& out, const std::optional<std::string>& printerName,
                                       const std::optional<std::string>& interfaceName,
                                       const std::optional<std::string>& attribute,
                                       const std::filesystem::path& pluginPath);
    // The module's printers: kVKOSuccess with out set; kVKOWrapperFailed when the search cannot be
    // set up (also without the module's path); kVKOGeneral when the answer has no "InfoPrinterList"
    // array (out untouched). A later call asks the module again with the same criteria.
    EngineCode GetPrinterInfo(Value& out);

private:
    std::unique_ptr<MakeVKOPortInfo> m_portInfo;
    std::optional<std::string> m_printerName;
    std::optional<std::string> m_interface;
    std::optional<std::string> m_attribute;
    Locations m_locations;
};

} // namespace hl::engine
