/*
 * Stands in for a chart reader with scripted behaviour and keeps a record of what was asked of it.
 * A device call first takes a queued result if there is one, and otherwise answers from the
 * simulated state: connection, options, inserted chart and patch colours. State is read and
 * changed under one mutex, so a script and the code under test may run on different threads. The
 * end of the code holds the process-wide choice of SDK.
 */
#include "instruments/isis/IsisSimulator.h"

#include <atomic>

namespace hl::isis {

IsisSimulator::IsisSimulator() {
    m_options = {{"PhysicalFilter", "1"}};
    // Each patch gets its own colour, so a read-out in the wrong order shows up: row 3, column 5
    // gives 84, 5, -3.
    m_colour = [](uint32_t row, uint32_t column) {
        return Lab{90.0f - 2.0f * static_cast<float>(row), static_cast<float>(column),
                   -static_cast<float>(row)};
    };
}

void IsisSimulator::refuseOption(const std::string& key) {
    std::lock_guard lock(m_mutex);
    m_refused.insert(key);
}

void IsisSimulator::insertChartAfter(int32_t queries) {
    std::lock_guard lock(m_mutex);
    // With queries 2, the next two unqueued queries on a connected reader answer kIsisNoChart and
    // the third kIsisOk.
    m_notYet = queries;
    m_inserted = true;
}

void IsisSimulator::removeChart() {
    std::lock_guard lock(m_mutex);
    m_inserted = false;
}

void IsisSimulator::setPatchColour(std::function<Lab(uint32_t, uint32_t)> colour) {
    std::lock_guard lock(m_mutex);
    m_colour = std::move(colour);
}

void IsisSimulator::clearCalls() {
    std::lock_guard lock(m_mutex);
    // Clears the two logs only; the pass and query counters, the options and the refused keys
    // remain.
    m_calls.clear();
    m_reads.clear();
}

std::vector<std::pair<uint32_t, uint32_t>> IsisSimulator::reads() const {
    std::lock_guard lock(m_mutex);
    return m_reads;
}

int32_t IsisSimulator::passes() const {
    std::lock_guard lock(m_mutex);
    return m_passes;
}

int32_t IsisSimulator::insertionQueries() const {
    std::lock_guard lock(m_mutex);
    return m_insertionQueries;
}

// Takes no lock itself, so the caller must hold m_mutex. The call is logged before its result is
// known, so failed calls appear in the log too.
int32_t IsisSimulator::simpleCall(const std::string& call) {
    m_calls.push_back(call);
    int32_t queued = kIsisOk;
    if (takeQueued(call, queued)) {
        return queued;
    }
    return m_connected ? kIsisOk : kIsisNotConnected;
}

int32_t IsisSimulator::IsConnected() {
    std::lock_guard lock(m_mutex);
    int32_t queued = kIsisOk;
    if (takeQueued("IsConnected", queued)) {
        return queued;
    }
    return m_connected ? kIsisOk : kIsisNotConnected;
}

int32_t IsisSimulator::SetOption(std::string_view key, std::string_view value) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back("SetOption " + std::string(key) + "=" + std::string(value));
    int32_t queued = kIsisOk;
    // A queued result applies to the next SetOption whatever its key, and the option is then not
    // stored.
    if (takeQueued("SetOption", queued)) {
        return queued;
    }
    if (!m_connected) {
        return kIsisNotConnected;
    }
    if (m_refused.contains(key)) {
        return kIsisInvalidOption;
    }
    m_options[std::string(key)] = std::string(value);
    return kIsisOk;
}

int32_t IsisSimulator::GetOption(std::string_view key, std::string& value) {
    std::lock_guard lock(m_mutex);
    int32_t queued = kIsisOk;
    if (takeQueued("GetOption", queued)) {
        return queued;
    }
    if (!m_connected) {
        return kIsisNotConnected;
    }
    const auto it = m_options.find(key);
    if (it == m_options.end()) {
        return kIsisInvalidOption;
    }
    value = it->second;
    return kIsisOk;
}

int32_t IsisSimulator::IsChartInserted() {
    std::lock_guard lock(m_mutex);
    ++m_insertionQueries;
    int32_t queued = kIsisOk;
    if (takeQueued("IsChartInserted", queued)) {
        return queued;
    }
    if (!m_connected) {
        return kIsisNotConnected;
    }
    if (!m_inserted || m_notYet > 0) {
        // The countdown runs even while no chart is inserted.
        if (m_notYet > 0) {
            --m_notYet;
        }
        return kIsisNoChart;
    }
    return kIsisOk;
}

int32_t IsisSimulator::TriggerPreScan() {
    std::lock_guard lock(m_mutex);
    const int32_t result = simpleCall("TriggerPreScan");
    if (result == kIsisOk) {
        // A successful pre-scan starts a new count of two-line passes; whole-chart passes are not
        // counted.
        m_passes = 0;
    }
    return result;
}

int32_t IsisSimulator::MoveHome() {
    std::lock_guard lock(m_mutex);
    return simpleCall("MoveHome");
}

int32_t IsisSimulator::TriggerMeasurement(bool wholeChart) {
    std::lock_guard lock(m_mutex);
    const int32_t result =
        simpleCall(wholeChart ? "TriggerMeasurement whole" : "TriggerMeasurement two-line");
    if (result == kIsisOk && !wholeChart) {
        ++m_passes;
    }
    return result;
}

int32_t IsisSimulator::GetTriStimulus(Lab& out, uint32_t row, uint32_t column) {
    std::function<Lab(uint32_t, uint32_t)> colour;
    {
        std::lock_guard lock(m_mutex);
        m_reads.emplace_back(row, column);
        int32_t queued = kIsisOk;
        if (takeQueued("GetTriStimulus", queued)) {
            return queued;
        }
        if (!m_connected) {
            return kIsisNotConnected;
        }
        // Copied under the lock and called after its release, so a colour function may itself call
        // the simulator without deadlock.
        colour = m_colour;
    }
    out = colour(row, column);
    return kIsisOk;
}

// ---- The default SDK

namespace {
std::atomic<Sdk*> g_sdk{nullptr};
} // namespace

Sdk& DefaultSdk() {
    return instr::SdkOrSimulator<Sdk, IsisSimulator>(g_sdk);
}

void SetDefaultSdk(Sdk* sdk) {
    // Swaps the pointer without taking ownership. A reader already constructed keeps the reference
    // it was given, so the change affects later DefaultSdk() calls.
    g_sdk.store(sdk);
}

} // namespace hl::isis
