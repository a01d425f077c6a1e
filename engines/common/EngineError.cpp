#include "EngineError.h"

#include <array>
#include <cstddef>

namespace hl::engine {

namespace {

class EngineCategoryImpl final : public std::error_category {
public:
    const char* name() const noexcept override { return "engine"; }
    std::string message(int value) const override {
        switch (static_cast<EngineCode>(value)) {
        case kVKOSuccess:
            return "success";
        case kVKOWrapperFailed:
            return "the I/O wrapper could not be made";
        case kVKONoPluginPath: // also kEnginePatternUnreadable
            return "a file the engine needs (the I/O module or a pattern file) was not found";
        case kVKOIOFailed:
            return "the I/O module reported a failure";
        case kVKONotReady:
            return "the printer is not ready";
        case kEngineBusyTimeout:
            return "the printer stayed busy";
        case kEngineWrongModel:
            return "the printer is another model";
        case kVKOGeneral:
            return "general failure";
        case kEngineJobCancelled:
            return "cancelled by the application";
        case kEnginePanelCancel:
            return "cancelled on the printer's panel";
        }
        return "unknown engine result";
    }
};

} // namespace

const std::error_category& EngineCategory() noexcept {
    static const EngineCategoryImpl category;
    return category;
}

std::error_code make_error_code(EngineCode code) noexcept {
    return {static_cast<int>(code), EngineCategory()};
}

int32_t ConvertErrCode(EngineCode internal) {
    // Indexed by the internal result.
    static constexpr std::array<int32_t, 10> kTable{
        kAppSuccess, kAppWrapperFailed, kAppNoIoModule, kAppCommunication, kAppNotReady,
        kAppTimeout, kAppCommunication, kAppGeneral,    kAppJobCancelled,  kAppPanelCancel};
    const auto index = static_cast<int32_t>(internal);
    if (index < 0 || index >= static_cast<int32_t>(kTable.size())) {
        return kAppGeneral;
    }
    return kTable[static_cast<size_t>(index)];
}

} // namespace hl::engine
