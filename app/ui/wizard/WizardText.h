// Texts and pictures of the wizard: the localised text of a key, message texts filled
// with their arguments, and the application's pictures by name.
#pragma once

#include <QPixmap>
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
// A picture of the application's resources; a null picture when it is missing.
QPixmap WizardPicture(std::string_view name);

} // namespace hl
