#pragma once

// The scripted simulator behind the i1iSis SDK interface: one reader that is attached or not,
// keeps the options it accepts (and refuses the keys it is told to), reports the chart as inserted
// after a scripted number of queries, and answers each patch's colour from a function of its row
// and column. Any call can be made to fail once by queueing a result for it. Calls that change the
// reader, and every patch read, are recorded in order.

#include "instruments/common/SdkScript.h"
#include "instruments/isis/IsisSdk.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace hl::isis {

class IsisSimulator final : public Sdk, public instr::SdkScript {
public:
    IsisSimulator();

    // ---- The script (besides SdkScript's) ----
    void refuseOption(const std::string& key); // SetOption of the key answers kIsisInvalidOption
    // The chart is inserted after this many more "not yet" answers (0: at the next query).
    void insertChartAfter(int32_t queries);
    void removeChart();
    // The colour of a patch (the default is a function of row and column).
    void setPatchColour(std::function<Lab(uint32_t row, uint32_t column)> colour);

    // ---- What happened ----
    // calls(): "SetOption Key=Value", "TriggerPreScan", ...
    void clearCalls();
    std::vector<std::pair<uint32_t, uint32_t>> reads() const; // (row, column) in order
    int32_t passes() const; // two-line passes since the last pre-scan
    int32_t insertionQueries() const;

    // ---- Sdk ----
    int32_t IsConnected() override;
    int32_t SetOption(std::string_view key, std::string_view value) override;
    int32_t GetOption(std::string_view key, std::string& value) override;
    int32_t IsChartInserted() override;
    int32_t TriggerPreScan() override;
    int32_t MoveHome() override;
    int32_t TriggerMeasurement(bool wholeChart) override;
    int32_t GetTriStimulus(Lab& out, uint32_t row, uint32_t column) override;

private:
    int32_t simpleCall(const std::string& call);

    // m_mutex (SdkScript) guards everything below.
    std::set<std::string, std::less<>> m_refused;
    int32_t m_notYet = 0;
    bool m_inserted = true;
    std::function<Lab(uint32_t, uint32_t)> m_colour;
    std::vector<std::pair<uint32_t, uint32_t>> m_reads;
    int32_t m_passes = 0;
    int32_t m_insertionQueries = 0;
};

} // namespace hl::isis
