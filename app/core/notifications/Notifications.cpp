/*
 * Keeps the observers in one mutex-guarded list; a posting copies the matching entries under the
 * lock, then calls them from that copy.
 */
#include "notifications/Notifications.h"

#include <algorithm>

namespace hl {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string_view name,
                                                          Observer observer) {
    std::lock_guard lock(m_mutex);
    // Tokens count up and are not reused after a removal, so an old token cannot match a later
    // observer.
    const Token token = m_next++;
    m_entries.push_back(
        Entry{token, std::string(name), std::make_shared<Observer>(std::move(observer))});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard lock(m_mutex);
    // An unknown or already removed token matches no entry and changes nothing.
    std::erase_if(m_entries, [token](const Entry& e) { return e.token == token; });
}

bool NotificationCenter::isRegistered(Token token) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(std::string_view name, std::int32_t number) {
    // The observers are called without the lock held, so that they may add,
    // remove or post themselves.
    std::vector<std::pair<Token, std::shared_ptr<Observer>>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const Entry& e : m_entries) {
            if (e.name == name) {
                // Sharing ownership keeps the function alive while it runs, even if it removes its
                // own entry.
                targets.emplace_back(e.token, e.observer);
            }
        }
    }
    for (const auto& [token, observer] : targets) {
        // If the first target removes the second, the second is still in the copy but is skipped
        // here.
        if (isRegistered(token)) {
            (*observer)(number);
        }
    }
}

} // namespace hl
