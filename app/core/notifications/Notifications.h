// A small notification centre: observers register for a notification name and
// receive the integer that each posting of that name carries.
//
// Delivery is synchronous, on the posting thread, in the order in which the
// observers registered. The observer list is guarded by a mutex, so observers
// may be added and removed from any thread; an observer may remove itself (or
// another) while it is being notified, and may post again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

class NotificationCenter {
public:
    using Observer = std::function<void(std::int32_t number)>;
    using Token = std::uint64_t;

    // The application's centre, made on first use.
    static NotificationCenter& defaultCenter();

    // Registers the observer for the name; the token removes it again.
    Token addObserver(std::string_view name, Observer observer);
    void removeObserver(Token token);

    // Calls every observer of the name with the number. Observers added during
    // the posting are not called for it; observers removed during it are not
    // called after their removal.
    void post(std::string_view name, std::int32_t number);

private:
    struct Entry {
        Token token;
        std::string name;
        std::shared_ptr<Observer> observer;
    };
    bool isRegistered(Token token) const;

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    Token m_next = 1;
};

// Removes its observer when it goes.
class ScopedObserver {
public:
    ScopedObserver(NotificationCenter& center, std::string_view name,
                   NotificationCenter::Observer observer)
        : m_center(center), m_token(center.addObserver(name, std::move(observer))) {}
    ~ScopedObserver() { m_center.removeObserver(m_token); }
    ScopedObserver(const ScopedObserver&) = delete;
    ScopedObserver& operator=(const ScopedObserver&) = delete;

private:
    NotificationCenter& m_center;
    NotificationCenter::Token m_token;
};

} // namespace hl
