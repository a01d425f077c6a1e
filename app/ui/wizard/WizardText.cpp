#include "ui/wizard/WizardText.h"

#include "settings/Localize.h"
#include "settings/Settings.h"

namespace hl {

std::string WizardText(std::string_view key) {
    const ValuePtr table = GetLocalizeIniDic();
    return GetLocalizeStringFromDic(key, table.get());
}

std::string FormatWizardText(std::string_view text, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(text.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '@' || text[i + 1] == 's')) {
            if (next < args.size()) {
                out += args[next];
            }
            ++next;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace hl
