/*
 * Finds printers by handing the I/O module a search request and unpacking its answer.
 * CVKOSearchPrinter turns its stored filters into a criteria dictionary, MakeVKOPortInfo passes it
 * as a binary property list to the module's search interface, and the bytes that come back are
 * parsed into a Value again. The search object is kept once GetPrinterInfo has made it, so the
 * module is initialised at most once per CVKOSearchPrinter and later calls only ask for the list
 * again.
 */
#include "VKOSearchPrinter.h"

#include "foundation/PropertyList.h"

namespace hl::engine {

MakeVKOPortInfo::MakeVKOPortInfo(const std::optional<std::filesystem::path>& pluginPath,
                                 const Value& criteria) {
    std::filesystem::path path;
    // A path that is passed in wins even when it is empty: the criteria are looked at only when
    // none was passed.
    if (pluginPath) {
        path = *pluginPath;
    } else if (const Value* p = criteria.find(searchkey::kPluginPath); p && p->isText()) {
        path = *p->asText();
    }
    if (path.empty()) {
        return;
    }
    m_plugin = std::make_unique<XPlugin>(path, VKO_PLUGIN_TYPE_ID);
    m_search = static_cast<VKOSearch*>(m_plugin->GetInterface(VKO_SEARCH_INTERFACE_ID));
    if (m_search == nullptr) {
        return;
    }
    const auto bytes = SerializePropertyList(criteria, PlistFormat::Binary);
    if (bytes && m_search->functions->initialise(m_search, VKO_INTERFACE_VERSION, bytes->data(),
                                                 static_cast<uint32_t>(bytes->size())) == 0) {
        m_ready = 1;
    }
}

// finalise pairs with a successful initialise, so it is skipped when the search never became
// ready; release gives back the reference from GetInterface in either case. Both run before
// m_plugin is destroyed, since members go after the destructor body.
MakeVKOPortInfo::~MakeVKOPortInfo() {
    if (m_search != nullptr) {
        if (m_ready != 0) {
            m_search->functions->finalise(m_search);
        }
        m_search->functions->release(m_search);
    }
}

std::optional<Value> MakeVKOPortInfo::GetList() {
    if (m_ready == 0) {
        return std::nullopt;
    }
    uint32_t length = 0;
    const uint8_t* bytes = m_search->functions->getList(m_search, &length);
    if (bytes == nullptr) {
        return std::nullopt;
    }
    return ParsePropertyList(std::span(bytes, length));
}

namespace {
// Building a std::string from null is undefined, so null becomes an absent value, which
// MakeCriteriaList then leaves out.
std::optional<std::string> copyOf(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}
} // namespace

CVKOSearchPrinter::CVKOSearchPrinter(const char* printerName, const char* interfaceName,
                                     const char* attribute, Locations locations)
    : m_printerName(copyOf(printerName)), m_interface(copyOf(interfaceName)),
      m_attribute(copyOf(attribute)), m_locations(std::move(locations)) {}

CVKOSearchPrinter::~CVKOSearchPrinter() = default;

EngineCode CVKOSearchPrinter::MakeCriteriaList(Value& out,
                                               const std::optional<std::string>& printerName,
                                               const std::optional<std::string>& interfaceName,
                                               const std::optional<std::string>& attribute,
                                               const std::filesystem::path& pluginPath) {
    try {
        Value item = Value::dictionary();
        if (printerName) {
            item[searchkey::kPrinterName] = *printerName;
        }
        if (interfaceName) {
            item[searchkey::kInterface] = *interfaceName;
        }
        if (attribute) {
            item[searchkey::kAttribute] = *attribute;
        }
        item[searchkey::kEntityType] = kSearchEntityType;
        item[searchkey::kPluginPath] = pluginPath.string();
        item[searchkey::kAppleTalkZone] = kSearchAnyZone;
        Value criteria = Value::dictionary();
        criteria[searchkey::kPrinterList] = Array{std::move(item)};
        // Moved in last, so an exception while the dictionary is being built leaves out unchanged.
        out = std::move(criteria);
        return kVKOSuccess;
    } catch (...) {
        return kVKOWrapperFailed;
    }
}

EngineCode CVKOSearchPrinter::GetPrinterInfo(Value& out) {
    if (!m_portInfo) {
        const auto path = BuildVKOPath(m_locations);
        if (!path) {
            return kVKOWrapperFailed;
        }
        Value criteria;
        if (MakeCriteriaList(criteria, m_printerName, m_interface, m_attribute, *path) !=
            kVKOSuccess) {
            return kVKOWrapperFailed;
        }
        try {
            m_portInfo = std::make_unique<MakeVKOPortInfo>(*path, criteria);
        } catch (...) {
            return kVKOWrapperFailed;
        }
    }
    // A search object that is not ready is kept as well; GetList then has no answer, and this call
    // and later ones give kVKOGeneral.
    const auto answer = m_portInfo->GetList();
    if (!answer) {
        return kVKOGeneral;
    }
    const Value* list = answer->find(searchkey::kPrinterList);
    if (list == nullptr || !list->isArray()) {
        return kVKOGeneral;
    }
    // list points into the local answer, so the array is copied out before answer goes away.
    out = *list;
    return kVKOSuccess;
}

} // namespace hl::engine
