#pragma once

// The scripted simulator behind the Eye-One SDK interface: one head, optionally on a scanning
// table, that is attached or not, keeps the options it is given, answers the button query from a
// queue of answers, and answers readings and line scans from queues or handlers that tests (and
// the demonstration of a whole run) provide. Any call can be made to fail once by queueing a
// result for it. Every call that changes the device is recorded in order.

#include "instruments/eyeone/EyeOneSdk.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hl::eyeone {

// A reading or scan: the call's result and, on success, the samples it leaves available.
struct Reading {
    int32_t result = kI1Ok;
    std::vector<Lab> samples;
};

// One line scan as the table received it, with the speed option in force.
struct ScanCall {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string speed;
};

class EyeOneSimulator final : public Sdk {
public:
    EyeOneSimulator();

    // ---- The script ----
    void setConnected(bool connected);      // unplugged: every head call answers not connected
    void setTableConnected(bool connected); // table unplugged: table calls answer 9
    // Sets an option as the device would report it (DeviceType, IntegrationTime, PhysicalFilter,
    // HWRevision ...), without recording a call.
    void scriptOption(const std::string& key, const std::string& value);
    std::string option(const std::string& key) const;
    // The next call of that name (e.g. "Calibrate", "SetOption", "GetPosition") answers `result`
    // and has no effect.
    void queueResult(const std::string& call, int32_t result);
    // The next button queries answer these, in order; after them the button is up.
    void queueKeyAnswers(std::vector<int32_t> answers);
    void pressKey() { queueKeyAnswers({kI1Ok}); }
    // Readings of TriggerMeasurement, in order; after them the handler (or an empty reading).
    void queueReading(Reading reading);
    void setReadingHandler(std::function<Reading(const std::string& mode)> handler);
    // Positions answered by GetPosition, in order; after them the last position set.
    void queuePosition(float x, float y);
    // Answers line scans; without one a scan succeeds with no samples.
    void setScanHandler(std::function<Reading(const ScanCall&)> handler);

    // ---- What happened ----
    std::vector<std::string> calls() const; // "SetOption Key=Value", "Calibrate", "Scan", ...
    void clearCalls();
    std::vector<ScanCall> scans() const;
    int32_t keyQueries() const;

    // ---- Sdk ----
    int32_t IsConnected() override;
    int32_t GetOption(std::string_view key, std::string& value) override;
    int32_t SetOption(std::string_view key, std::string_view value) override;
    int32_t Calibrate() override;
    int32_t KeyPressed() override;
    int32_t TriggerMeasurement() override;
    int32_t GetNumberOfAvailableSamples() override;
    int32_t GetTriStimulus(Lab& out, int32_t index) override;
    int32_t GetDensities(Densities& out, int32_t index) override;
    int32_t IsTableConnected() override;
    int32_t GoToHomePosition() override;
    int32_t SetPosition(float x, float y) override;
    int32_t GetPosition(float& x, float& y) override;
    int32_t Scan(float x1, float y1, float x2, float y2) override;

private:
    // A queued result for the call, if any (taken); caller holds the lock.
    bool takeQueued(const std::string& call, int32_t& result);

    mutable std::mutex m_mutex; // guards everything below
    bool m_connected = true;
    bool m_tableConnected = true;
    std::map<std::string, std::string, std::less<>> m_options;
    std::map<std::string, std::deque<int32_t>, std::less<>> m_results;
    std::deque<int32_t> m_keys;
    std::deque<Reading> m_readings;
    std::function<Reading(const std::string&)> m_readingHandler;
    std::deque<std::pair<float, float>> m_positions;
    float m_x = 0, m_y = 0;
    std::function<Reading(const ScanCall&)> m_scanHandler;
    std::vector<Lab> m_samples;
    std::vector<std::string> m_calls;
    std::vector<ScanCall> m_scans;
    int32_t m_keyQueries = 0;
};

} // namespace hl::eyeone
