/*
 * Looks up user-visible text and prepares it for display. A word passes through two stages: the
 * bundle translates it first, then the optional table is searched with the bundle's answer. A
 * stage without an entry hands its input on, so an unknown key shows as itself instead of failing.
 * Other functions build menu keys, fill placeholders and strip shortcut markers.
 */
#include "settings/Localize.h"

#include <cctype>

namespace hl {

std::string LocalizeBundle::localizedString(std::string_view word) const {
    if (auto it = m_strings.find(word); it != m_strings.end()) {
        return it->second;
    }
    return std::string(word);
}

const LocalizeBundle& MainBundle() {
    static const LocalizeBundle bundle;
    return bundle;
}

std::string GetKindString(std::optional<std::string_view> kind, std::string_view key,
                          const Value* table, const LocalizeBundle* bundle) {
    std::string word;
    // Only these two kinds are joined to the key: "Quit" with "msg" looks up "Quit msg". Any other
    // kind replaces the key.
    if (kind && (*kind == "title" || *kind == "msg")) {
        word.reserve(key.size() + 1 + kind->size());
        word.append(key).append(" ").append(*kind);
    } else if (kind) {
        word = std::string(*kind);
    } else {
        word = std::string(key);
    }
    const LocalizeBundle& b = bundle ? *bundle : MainBundle();
    std::string answer = b.localizedString(word);
    if (!table) {
        return answer;
    }
    if (const Value* entry = table->find(answer); entry && entry->isText()) {
        return *entry->asText();
    }
    return answer;
}

std::string GetLocalizeStringFromDic(std::string_view key, const Value* table,
                                     const LocalizeBundle* bundle) {
    return GetKindString(std::nullopt, key, table, bundle);
}

std::string GetLocalizeString(std::string_view key, const Value* table,
                              const LocalizeBundle* bundle) {
    return GetKindString(key, key, table, bundle);
}

std::string MenuActionKey(std::string_view actionName, std::optional<std::string_view> suffix) {
    std::string key = "Menu_Action_";
    key.append(actionName);
    if (suffix) {
        key.append("_").append(*suffix);
    }
    return key;
}

// Markers of both kinds take the arguments in order: "%@ of %s" with the single argument "3" gives
// "3 of ". Surplus arguments are ignored, and inserted text is not scanned again.
std::string FillTextMarkers(std::string_view text, const std::vector<std::string>& args) {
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

// The bracketed form must go first, because the general pass would turn "Open(&O)..." into
// "Open(O)..." instead of "Open...".
std::string WithoutMnemonic(std::string_view marked) {
    std::string text(marked);
    // The East Asian form: a Latin letter or digit in round brackets after the text.
    for (std::size_t at = text.find("(&"); at != std::string::npos; at = text.find("(&", at + 1)) {
        if (at + 3 < text.size() && text[at + 3] == ')' &&
            std::isalnum(static_cast<unsigned char>(text[at + 2]))) {
            text.erase(at, 4);
            break;
        }
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone "&" at the very end is kept, since nothing follows it. "A && &B" becomes "A & B".
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i; // the marked character, or the second "&" of "&&"
        }
        out += text[i];
    }
    return out;
}

} // namespace hl
