// What the instrument plug-in tests share: a host that records the end of each measurement, an
// operator who answers the plug-ins' alerts and panels from a script, a plug-in bundle made from
// the generated resources in a scratch folder, and the record as the host fills it.
#pragma once

#include "instruments/plugin/PlugInUi.h"
#include "interfaces/MRDEntryProtocol.h"
#include "support/TestSupport.h"

#include <QWidget>
#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hl::test {

// The host: records calibComplete codes (on the main thread).
class RecordingHost final : public MRDHost {
public:
    RecordingHost(); // makes the tests' application first
    QWidget* toolWindow() override { return m_window.get(); }
    void calibComplete(int32_t result) override;
    void calibCompleteNoWaitUntilDone(int32_t result) override { calibComplete(result); }
    void faultLine(const char* key, const char* first, const char* second) override;
    std::vector<int32_t> results() const;
    // The fault lines sent since the last call (key, "%1", "%2"), in order.
    std::vector<std::array<std::string, 3>> takeFaultLines();

private:
    std::unique_ptr<QWidget> m_window;
    mutable std::mutex m_mutex;
    std::vector<int32_t> m_results;
    std::vector<std::array<std::string, 3>> m_faultLines;
};

// The operator: answers alerts by key from queues (a default answer otherwise: the first
// button), records every alert and notice shown, answers the open panel and modal windows.
class ScriptedUi final : public instr::PlugInUi {
public:
    ScriptedUi();
    ~ScriptedUi() override;
    void answer(const std::string& key, const std::string& button);
    std::vector<std::string> shown() const;   // keys of the alerts, in order
    std::vector<std::string> notices() const; // keys of the notices
    // The messages of the alerts shown with one of their own (AlertRequest::message), in order.
    std::vector<std::string> messages() const;
    // The file the open panel answers (nothing: cancelled).
    std::optional<std::filesystem::path> file;
    std::filesystem::path lastStart;
    instr::FileRequest lastPanel;
    // Called with the modal window; its answer is the window's result (default 1).
    std::function<int(QDialog&)> modal;

    std::string alert(const instr::AlertRequest& request) override;
    void notice(const instr::AlertRequest& request) override;
    void chooseFile(const instr::FileRequest& request,
                    std::function<void(std::optional<std::filesystem::path>)> done) override;
    int runModal(QDialog& window) override;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::deque<std::string>> m_answers;
    std::vector<std::string> m_shown;
    std::vector<std::string> m_notices;
    std::vector<std::string> m_messages;
};

// <scratch>/<bundle>.bundle with a copy of the generated Resources of the bundle and the
// pictures; the operation mode written into Operation.ini ("0", "U" or "U2").
std::filesystem::path MakeBundle(const ScratchDir& scratch, const std::string& bundle,
                                 const std::string& mode = "0");
// The generated Resources folder of a bundle.
std::filesystem::path GeneratedResources(const std::string& bundle);
// The built application tree's plug-ins folder.
std::filesystem::path BuiltPlugIns();

// A record as the host fills it: before DoParameter (model) or before DoPrepare (model, base
// index, and with an ink set the chart index, serial and use).
mrdplg_info ParameterRecord(const std::string& model);
mrdplg_info PrepareRecord(const std::string& model, const std::string& index,
                          std::optional<int32_t> inkSet = 0,
                          const std::string& serial = "AB12345678", int32_t chartUse = 0);

// The host's measurement arrays for a record after DoPrepare.
struct HostArrays {
    std::vector<int32_t> grad;
    std::vector<double> target;
    std::vector<double> sample;
    void attach(mrdplg_info& info);
};

// Serves the main thread's events until done() or the real-time limit.
bool ServeUntil(const std::function<bool()>& done, int limitMs = 20000);

} // namespace hl::test
