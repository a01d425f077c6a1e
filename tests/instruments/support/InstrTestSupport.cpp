#include "InstrTestSupport.h"

#include "foundation/StringUtil.h"
#include "support/QtTestApp.h"

#include <QCoreApplication>
#include <QDialog>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace hl::test {

namespace fs = std::filesystem;

// The widget may only be made once the Qt application exists.
RecordingHost::RecordingHost() {
    App();
    m_window = std::make_unique<QWidget>();
}

void RecordingHost::calibComplete(int32_t result) {
    std::lock_guard lock(m_mutex);
    m_results.push_back(result);
}

void RecordingHost::faultLine(const char* key, const char* first, const char* second) {
    std::lock_guard lock(m_mutex);
    m_faultLines.push_back({key, first, second});
}

std::vector<std::array<std::string, 3>> RecordingHost::takeFaultLines() {
    std::lock_guard lock(m_mutex);
    // Hands the lines over and leaves the list empty, so each call returns only what came since
    // the last one.
    return std::exchange(m_faultLines, {});
}

std::vector<int32_t> RecordingHost::results() const {
    std::lock_guard lock(m_mutex);
    return m_results;
}

// Registers itself for the whole process and the destructor clears that again, so two of these
// must not live at the same time.
ScriptedUi::ScriptedUi() {
    instr::SetPlugInUi(this);
}
ScriptedUi::~ScriptedUi() {
    instr::SetPlugInUi(nullptr);
}

// Answers queue up per key and are used once each, in the order given.
void ScriptedUi::answer(const std::string& key, const std::string& button) {
    std::lock_guard lock(m_mutex);
    m_answers[key].push_back(button);
}

std::vector<std::string> ScriptedUi::shown() const {
    std::lock_guard lock(m_mutex);
    return m_shown;
}

std::vector<std::string> ScriptedUi::notices() const {
    std::lock_guard lock(m_mutex);
    return m_notices;
}

std::string ScriptedUi::alert(const instr::AlertRequest& request) {
    std::lock_guard lock(m_mutex);
    m_shown.push_back(request.key);
    if (!request.message.empty()) {
        m_messages.push_back(request.message);
    }
    // An unknown key gets an empty queue here and falls through to the default: the request's
    // first button, or the OK button when it names none.
    auto& queue = m_answers[request.key];
    if (!queue.empty()) {
        std::string a = queue.front();
        queue.pop_front();
        return a;
    }
    return request.buttons.empty() ? std::string(instr::kOkButton) : request.buttons.front();
}

void ScriptedUi::notice(const instr::AlertRequest& request) {
    std::lock_guard lock(m_mutex);
    m_notices.push_back(request.key);
}

std::vector<std::string> ScriptedUi::messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

void ScriptedUi::chooseFile(const instr::FileRequest& request,
                            std::function<void(std::optional<fs::path>)> done) {
    lastStart = request.start;
    lastPanel = request;
    // Answers before returning, so the caller's continuation runs inside its own call to
    // chooseFile.
    done(file);
}

int ScriptedUi::runModal(QDialog& window) {
    // 1 is QDialog::Accepted, so without a script every window counts as confirmed.
    return modal ? modal(window) : 1;
}

fs::path GeneratedResources(const std::string& bundle) {
    return fs::path(HL_INSTRUMENT_RESOURCES_DIR) / bundle / "Resources";
}

fs::path BuiltPlugIns() {
    return fs::path(HL_TREE_PLUGINS_DIR);
}

fs::path MakeBundle(const ScratchDir& scratch, const std::string& bundle, const std::string& mode) {
    const fs::path folder = scratch / (bundle + ".bundle");
    const fs::path resources = folder / "Resources";
    fs::create_directories(folder);
    fs::copy(GeneratedResources(bundle), resources, fs::copy_options::recursive);
    for (const char* picture : {"warning.xpm", "error.xpm"}) {
        fs::copy_file(fs::path(HL_SOURCE_DIR) / "resources/instruments/pictures" / picture,
                      resources / picture);
    }
    // Written after the copy, so the requested mode holds whatever the generated resources
    // contain.
    WriteFileText(resources / "Operation.ini", "OPE=" + mode + "\r\n");
    return folder;
}

mrdplg_info ParameterRecord(const std::string& model) {
    mrdplg_info info{};
    info.m_usVersion = kMRDVersion;
    CopyTextField(info.m_szModelName, model);
    return info;
}

mrdplg_info PrepareRecord(const std::string& model, const std::string& index,
                          std::optional<int32_t> inkSet, const std::string& serial,
                          int32_t chartUse) {
    mrdplg_info info = ParameterRecord(model);
    CopyTextField(info.m_szCalibIndex, index);
    if (inkSet) {
        info.m_lInkSet = *inkSet;
        info.m_lChartUseType = chartUse;
        CopyTextField(info.m_szSelCalibIndex, index);
        CopyTextField(info.m_szSerialNo, serial);
    } else {
        // -1 marks a request for the description alone; the selected index and the serial number
        // stay empty.
        info.m_lInkSet = -1;
    }
    return info;
}

// The set count and ink type must already be filled in. 102 sets give 306 target and 306 sample
// values. Everything starts at -1, so places the entry never wrote can be told apart. The record
// keeps bare pointers into these vectors, so this object must outlive their use, and attaching
// again makes the old pointers invalid.
void HostArrays::attach(mrdplg_info& info) {
    const std::size_t sets = static_cast<std::size_t>(info.m_lNumOfSets);
    grad.assign(sets * static_cast<std::size_t>(MRDInkCount(info.m_lInkType)), -1);
    target.assign(sets * 3, -1.0);
    sample.assign(sets * 3, -1.0);
    info.m_stMeasTable = MRDMeasTable{grad.data(), target.data(), sample.data()};
}

bool ServeUntil(const std::function<bool()>& done, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked once more after the deadline, so a condition met during the last pause still counts.
    return done();
}

} // namespace hl::test
