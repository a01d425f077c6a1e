// The localisation table as the screens use it: message keys for the alert
// functions and the texts of keys for controls.
#pragma once

#include "foundation/Value.h"

#include <QString>
#include <string>
#include <string_view>

namespace hl {

// The table in force (kept alive until the next call on the same thread).
const Value* ScreenTable();
// The text of a key, the key itself when the table has none.
std::string ScreenString(std::string_view key);
QString ScreenText(std::string_view key);
// The text of a key with its "%s" / "%@" placeholder replaced by the argument.
QString ScreenTextWith(std::string_view key, const QString& argument);

// Value helpers for the record and display dictionaries.
QString QText(const Value* v);
QString QText(const Value& dic, std::string_view key);
QString Q(std::string_view text);
std::string S(const QString& text);

} // namespace hl
