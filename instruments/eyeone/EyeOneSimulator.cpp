/*
 * Plays the Eye-One head and its table from scripted answers, so the device layers run without
 * hardware. Tests queue results, key states, readings and positions or install handlers; the SDK
 * calls use these up and log what was asked. In the calls that support it, a result queued under
 * the call's name comes first, ahead of the connection test. A successful reading or scan replaces
 * m_samples, which the sample getters then serve. One mutex guards all this state and is released
 * while a handler runs. The end of the file holds the process-wide choice of default SDK.
 */
#include "instruments/eyeone/EyeOneSimulator.h"

#include <atomic>
#include <cstdio>

namespace hl::eyeone {

EyeOneSimulator::EyeOneSimulator() {
    // The device type is the one MRi1_Open accepts, and filter "2" is reported as "UVCut" by
    // MRi1_GetInfo.
    m_options = {{"DeviceType", "EyeOne"},
                 {"IntegrationTime", "0.01"},
                 {"PhysicalFilter", "2"},
                 {"Version", "1.00"},
                 {"SerialNumber", "SIM0001"},
                 {"HWRevision", "D"},
                 {"MeasurementMode", "ScanningReflectance"}};
}

void EyeOneSimulator::setTableConnected(bool connected) {
    std::lock_guard lock(m_mutex);
    m_tableConnected = connected;
}

// Answers are added behind those still waiting; each KeyPressed on a connected head uses up one.
void EyeOneSimulator::queueKeyAnswers(std::vector<int32_t> answers) {
    std::lock_guard lock(m_mutex);
    m_keys.insert(m_keys.end(), answers.begin(), answers.end());
}

// Queued readings are served in order and before the reading handler, which is asked once the
// queue is empty.
void EyeOneSimulator::queueReading(Reading reading) {
    std::lock_guard lock(m_mutex);
    m_readings.push_back(std::move(reading));
}

void EyeOneSimulator::setReadingHandler(std::function<Reading(const std::string&)> handler) {
    std::lock_guard lock(m_mutex);
    m_readingHandler = std::move(handler);
}

void EyeOneSimulator::queuePosition(float x, float y) {
    std::lock_guard lock(m_mutex);
    m_positions.emplace_back(x, y);
}

void EyeOneSimulator::setScanHandler(std::function<Reading(const ScanCall&)> handler) {
    std::lock_guard lock(m_mutex);
    m_scanHandler = std::move(handler);
}

// Forgets the logs but keeps options, samples, queued answers and the key query count, so a test
// can clear the traces of its set-up and go on.
void EyeOneSimulator::clearCalls() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
    m_scans.clear();
}

// Returns a copy taken under the lock, which later scans do not change.
std::vector<ScanCall> EyeOneSimulator::scans() const {
    std::lock_guard lock(m_mutex);
    return m_scans;
}

int32_t EyeOneSimulator::keyQueries() const {
    std::lock_guard lock(m_mutex);
    return m_keyQueries;
}

int32_t EyeOneSimulator::IsConnected() {
    std::lock_guard lock(m_mutex);
    return m_connected ? kI1Ok : kI1DeviceNotConnected;
}

// Not logged, unlike SetOption. The caller's value is left untouched on each failure.
int32_t EyeOneSimulator::GetOption(std::string_view key, std::string& value) {
    std::lock_guard lock(m_mutex);
    int32_t queued = kI1Ok;
    if (takeQueued("GetOption", queued)) {
        return queued;
    }
    if (!m_connected) {
        return kI1DeviceNotConnected;
    }
    const auto it = m_options.find(key);
    if (it == m_options.end()) {
        return kI1Failed;
    }
    value = it->second;
    return kI1Ok;
}

int32_t EyeOneSimulator::SetOption(std::string_view key, std::string_view value) {
    std::lock_guard lock(m_mutex);
    // Logged before anything can refuse the call, so the log also shows attempts that failed.
    m_calls.push_back("SetOption " + std::string(key) + "=" + std::string(value));
    int32_t queued = kI1Ok;
    if (takeQueued("SetOption", queued)) {
        return queued;
    }
    if (!m_connected) {
        return kI1DeviceNotConnected;
    }
    // Stores a key that was unknown until now as well, so a later GetOption finds it.
    m_options[std::string(key)] = std::string(value);
    return kI1Ok;
}

int32_t EyeOneSimulator::Calibrate() {
    std::lock_guard lock(m_mutex);
    m_calls.push_back("Calibrate");
    int32_t queued = kI1Ok;
    if (takeQueued("Calibrate", queued)) {
        return queued;
    }
    return m_connected ? kI1Ok : kI1DeviceNotConnected;
}

int32_t EyeOneSimulator::KeyPressed() {
    std::lock_guard lock(m_mutex);
    ++m_keyQueries;
    // A query on a disconnected head is counted but leaves the queued answers in place.
    if (!m_connected) {
        return kI1DeviceNotConnected;
    }
    if (m_keys.empty()) {
        return kI1KeyNotPressed;
    }
    const int32_t answer = m_keys.front();
    m_keys.pop_front();
    return answer;
}

int32_t EyeOneSimulator::TriggerMeasurement() {
    // The handler is copied under the lock, so replacing it from another thread, or from within
    // itself, does not destroy the one that is running.
    std::function<Reading(const std::string&)> handler;
    std::string mode;
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back("TriggerMeasurement");
        int32_t queued = kI1Ok;
        if (takeQueued("TriggerMeasurement", queued)) {
            return queued;
        }
        if (!m_connected) {
            return kI1DeviceNotConnected;
        }
        if (!m_readings.empty()) {
            Reading reading = std::move(m_readings.front());
            m_readings.pop_front();
            // A failed reading leaves the samples of the last good one available.
            if (reading.result == kI1Ok) {
                m_samples = std::move(reading.samples);
            }
            return reading.result;
        }
        handler = m_readingHandler;
        mode = m_options["MeasurementMode"];
    }
    // The handler runs outside the lock, so it may script the simulator further.
    Reading reading = handler ? handler(mode) : Reading{};
    // The lock is taken afresh to store the result; the connection is not tested again, so the
    // handler's result stands even if the head was unplugged meanwhile.
    std::lock_guard lock(m_mutex);
    if (reading.result == kI1Ok) {
        m_samples = std::move(reading.samples);
    }
    return reading.result;
}

int32_t EyeOneSimulator::GetNumberOfAvailableSamples() {
    std::lock_guard lock(m_mutex);
    return static_cast<int32_t>(m_samples.size());
}

// Works on the stored samples without a connection test, so the last reading can still be fetched
// after a disconnect.
int32_t EyeOneSimulator::GetTriStimulus(Lab& out, int32_t index) {
    std::lock_guard lock(m_mutex);
    int32_t queued = kI1Ok;
    if (takeQueued("GetTriStimulus", queued)) {
        return queued;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= m_samples.size()) {
        return kI1Failed;
    }
    out = m_samples[static_cast<std::size_t>(index)];
    return kI1Ok;
}

int32_t EyeOneSimulator::GetDensities(Densities& out, int32_t index) {
    std::lock_guard lock(m_mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= m_samples.size()) {
        return kI1Failed;
    }
    // A density from lightness alone is enough for a simulated head.
    const float d = (100.0f - m_samples[static_cast<std::size_t>(index)][0]) / 40.0f;
    out = {d, d, d, d};
    return kI1Ok;
}

int32_t EyeOneSimulator::IsTableConnected() {
    std::lock_guard lock(m_mutex);
    return m_tableConnected ? kI1Ok : kI1TableNotConnected;
}

int32_t EyeOneSimulator::GoToHomePosition() {
    std::lock_guard lock(m_mutex);
    m_calls.push_back("GoToHomePosition");
    int32_t queued = kI1Ok;
    if (takeQueued("GoToHomePosition", queued)) {
        return queued;
    }
    if (!m_tableConnected) {
        return kI1TableNotConnected;
    }
    m_x = 0;
    m_y = 0;
    return kI1Ok;
}

int32_t EyeOneSimulator::SetPosition(float x, float y) {
    std::lock_guard lock(m_mutex);
    char text[64];
    // Positions are logged with one decimal, so 12.34 and 5 appear as "SetPosition 12.3,5.0"; a
    // test has to compare with that form.
    std::snprintf(text, sizeof text, "SetPosition %.1f,%.1f", static_cast<double>(x),
                  static_cast<double>(y));
    m_calls.emplace_back(text);
    int32_t queued = kI1Ok;
    if (takeQueued("SetPosition", queued)) {
        return queued;
    }
    if (!m_tableConnected) {
        return kI1TableNotConnected;
    }
    m_x = x;
    m_y = y;
    return kI1Ok;
}

int32_t EyeOneSimulator::GetPosition(float& x, float& y) {
    std::lock_guard lock(m_mutex);
    int32_t queued = kI1Ok;
    if (takeQueued("GetPosition", queued)) {
        return queued;
    }
    if (!m_tableConnected) {
        return kI1TableNotConnected;
    }
    if (!m_positions.empty()) {
        // A queued position becomes the current one, so once the queue is empty further calls
        // repeat the last position taken or set.
        std::tie(m_x, m_y) = m_positions.front();
        m_positions.pop_front();
    }
    x = m_x;
    y = m_y;
    return kI1Ok;
}

int32_t EyeOneSimulator::Scan(float x1, float y1, float x2, float y2) {
    ScanCall call{x1, y1, x2, y2, {}};
    std::function<Reading(const ScanCall&)> handler;
    {
        std::lock_guard lock(m_mutex);
        // The speed set at this moment is recorded with the scan, as an empty text if none was
        // set. Scans refused below are recorded too.
        call.speed = m_options["I1TScanSpeed"];
        m_calls.emplace_back("Scan");
        m_scans.push_back(call);
        int32_t queued = kI1Ok;
        if (takeQueued("Scan", queued)) {
            return queued;
        }
        if (!m_tableConnected) {
            return kI1TableNotConnected;
        }
        handler = m_scanHandler;
    }
    // Runs without the lock, as in TriggerMeasurement.
    Reading reading = handler ? handler(call) : Reading{};
    std::lock_guard lock(m_mutex);
    if (reading.result == kI1Ok) {
        m_samples = std::move(reading.samples);
        // The head ends at the scan's end point; after a failed scan it keeps its old position.
        m_x = x2;
        m_y = y2;
    }
    return reading.result;
}

// ---- The default SDK

namespace {
// A borrowed pointer, never deleted here; null selects the simulator. Being atomic, it can be
// swapped while other threads ask for the SDK, but references they already hold still lead to the
// earlier one.
std::atomic<Sdk*> g_sdk{nullptr};
} // namespace

Sdk& DefaultSdk() {
    return instr::SdkOrSimulator<Sdk, EyeOneSimulator>(g_sdk);
}

void SetDefaultSdk(Sdk* sdk) {
    g_sdk.store(sdk);
}

} // namespace hl::eyeone
