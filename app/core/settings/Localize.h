// Turning message and label keys into display texts.
//
// Every visible text is looked up by key: first in a bundle's own string table,
// then in the localisation table (the parsed "Localize" file). Message keys are
// "ERR", "WRM" or "INF" followed by four digits (and the "Alert_" keys); an
// alert for such a key shows the texts stored under "<key> title" and
// "<key> msg". A key found nowhere answers the lookup word itself, so a missing
// text shows its key instead of failing.
//
// The same functions are linked into the instrument and printer-engine plug-ins,
// which pass their own table and bundle. The lookups only read and may run on any
// thread.
#pragma once

#include "foundation/IniText.h"
#include "foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

// A bundle's own string table. It answers the word itself when it has no entry.
class LocalizeBundle {
public:
    LocalizeBundle() = default;
    explicit LocalizeBundle(StringTable strings) : m_strings(std::move(strings)) {}

    std::string localizedString(std::string_view word) const;
    const StringTable& strings() const { return m_strings; }

private:
    StringTable m_strings;
};

// The application's own bundle, used when a caller gives none. Its string table is
// empty: every application text lives in the Localize file.
const LocalizeBundle& MainBundle();

// The central lookup. With kind "title" or "msg" the lookup word is "<key> <kind>";
// with any other kind the kind itself; without a kind the key. The word is first
// asked of the bundle (the main bundle when null), then the answer is looked up in
// the table (when given); an answer the table lacks is returned as it is.
std::string GetKindString(std::optional<std::string_view> kind, std::string_view key,
                          const Value* table, const LocalizeBundle* bundle = nullptr);

// GetKindString without a kind.
std::string GetLocalizeStringFromDic(std::string_view key, const Value* table,
                                     const LocalizeBundle* bundle = nullptr);

// GetKindString with the key as the kind ("title" and "msg" become kinds).
std::string GetLocalizeString(std::string_view key, const Value* table,
                              const LocalizeBundle* bundle = nullptr);

// The key under which a menu item's title is stored: "Menu_Action_", the action's
// name and, with a suffix, "_" and the suffix.
std::string MenuActionKey(std::string_view actionName, std::optional<std::string_view> suffix);

// The text with each "%@" (or "%s") replaced by the next argument, in order. The
// arguments are inserted as they are, never read as formats; missing ones leave the
// marker empty.
std::string FillTextMarkers(std::string_view text, const std::vector<std::string>& args);

// A button's or menu's text as the operator reads it (in a window title or a sentence):
// without its mnemonic mark, the "&" of "&Next" or the whole "(&N)" of "次へ(&N)"; "&&"
// reads as "&".
std::string WithoutMnemonic(std::string_view marked);

} // namespace hl
