#include "ui/wizard/WizardText.h"

#include "settings/Localize.h"
#include "settings/Settings.h"

namespace hl {

std::string WizardText(std::string_view key) {
    const ValuePtr table = GetLocalizeIniDic();
    return GetLocalizeStringFromDic(key, table.get());
}

std::string FormatWizardText(std::string_view text, const std::vector<std::string>& args) {
    return FillTextMarkers(text, args);
}

} // namespace hl
