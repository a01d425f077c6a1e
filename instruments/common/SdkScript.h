#pragma once

// What the simulators behind the instrument SDK interfaces share: whether the device is plugged
// in, the device options as the device reports them, results scripted per call, the record of the
// calls made, and the default SDK (a process-wide simulator unless another SDK was set).
//
// Thread-safe: every public operation takes m_mutex; a simulator guards its own state with the
// same mutex, and calls takeQueued only while it holds it.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace hl::instr {

class SdkScript {
public:
    // Unplugged: the device's calls answer "not connected".
    void setConnected(bool connected);
    // Sets an option as the device would report it, without recording a call.
    void scriptOption(const std::string& key, const std::string& value);
    // The option's value; empty when the device has none.
    std::string option(const std::string& key) const;
    // The next call of that name answers `result` and has no effect.
    void queueResult(const std::string& call, int32_t result);
    // The calls made, in order.
    std::vector<std::string> calls() const;

protected:
    // The next scripted result of the call, if any (taken). Caller holds m_mutex.
    bool takeQueued(std::string_view call, int32_t& result);

    mutable std::mutex m_mutex; // guards these and the simulator's own state
    bool m_connected = true;
    std::map<std::string, std::string, std::less<>> m_options;
    std::map<std::string, std::deque<int32_t>, std::less<>> m_results;
    std::vector<std::string> m_calls;
};

// The SDK in the slot, else the process-wide Simulator.
template <class Sdk, class Simulator>
Sdk& SdkOrSimulator(const std::atomic<Sdk*>& slot) {
    if (Sdk* sdk = slot.load()) {
        return *sdk;
    }
    static Simulator simulator;
    return simulator;
}

} // namespace hl::instr
