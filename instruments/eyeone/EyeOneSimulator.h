#pragma once

// The scripted simulator behind the Eye-One SDK interface: one head, optionally on a scanning
// table, that is attached or not, keeps the options it is given, answers the button query from a
// queue of answers, and answers readings and line scans from queues or handlers that tests (and
// the demonstration of a whole run) provide. Any call can be made to fail once by queueing a
// result for it. Every call that changes the device is recorded in order.

#include "instruments/common/SdkScript.h"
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

class EyeOneSimulator final : public Sdk, public instr::SdkScript {
public:
    EyeOneSimulator();

    // ---- The script ----
    // Besides SdkScript's: setConnected (unplugged: every head call answers not connected),
    // scriptOption (DeviceType, IntegrationTime, PhysicalFilter, HWRevision ...) and queueResult
    // (e.g. "Calibrate", "SetOption", "GetPosition").
    void setTableConnected(bool connected); // table unplugged: table calls answer 9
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
    // calls(): "SetOption Key=Value", "Calibrate", "Scan", ...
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
    // m_mutex (SdkScript) guards everything below.
    bool m_tableConnected = true;
    std::deque<int32_t> m_keys;
    std::deque<Reading> m_readings;
    std::function<Reading(const std::string&)> m_readingHandler;
    std::deque<std::pair<float, float>> m_positions;
    float m_x = 0, m_y = 0;
    std::function<Reading(const ScanCall&)> m_scanHandler;
    std::vector<Lab> m_samples;
    std::vector<ScanCall> m_scans;
    int32_t m_keyQueries = 0;
};

} // namespace hl::eyeone
