#include "PrinterListGlue.h"
namespace hl::engine {
std::filesystem::path EngineFrameworksFolder() {
    return {};
}
void SetEngineFrameworksFolder(std::filesystem::path) {}
int32_t GetPrinterListByDsq(Array&, Array&, const std::string*, const Value*, uint16_t) {
    return 1;
}
void GetPrinterListByOpenAPI(Array&, const Array&, const Value*) {}
std::optional<std::string> GetPrinterModelNameByDsq(const std::string&) {
    return std::nullopt;
}
} // namespace hl::engine
