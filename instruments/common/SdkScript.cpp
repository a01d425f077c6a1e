#include "instruments/common/SdkScript.h"

namespace hl::instr {

void SdkScript::setConnected(bool connected) {
    std::lock_guard lock(m_mutex);
    m_connected = connected;
}

void SdkScript::scriptOption(const std::string& key, const std::string& value) {
    std::lock_guard lock(m_mutex);
    m_options[key] = value;
}

std::string SdkScript::option(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_options.find(key);
    return it == m_options.end() ? std::string() : it->second;
}

void SdkScript::queueResult(const std::string& call, int32_t result) {
    std::lock_guard lock(m_mutex);
    m_results[call].push_back(result);
}

std::vector<std::string> SdkScript::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

bool SdkScript::takeQueued(std::string_view call, int32_t& result) {
    const auto it = m_results.find(call);
    if (it == m_results.end() || it->second.empty()) {
        return false;
    }
    result = it->second.front();
    it->second.pop_front();
    return true;
}

} // namespace hl::instr
