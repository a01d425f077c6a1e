// Texts of the wizard: the localised text of a key and message texts filled with their
// arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hl {

// The key's text from the localisation table (the key itself when it has none).
std::string WizardText(std::string_view key);
// The text with each "%@" (or "%s") replaced by the next argument, in order. The
// arguments are inserted as they are, never read as formats; missing ones leave the
// marker empty.
std::string FormatWizardText(std::string_view text, const std::vector<std::string>& args);

} // namespace hl
