// The open, save and folder panels of the screens, behind an injectable presenter
// (as the alerts are), so that tests answer them. The default presenter shows Qt's
// file dialogs as window-modal sheets on the given window.
//
// Every answer is the full path the operator chose, or none for Cancel. The panels
// never check what was chosen; the callers check names that go into paths.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace hl {

struct FilePanelRequest {
    enum class Kind { OpenFile, SaveFile, ChooseFolder };
    Kind kind = Kind::OpenFile;
    // The folder the panel starts in.
    std::filesystem::path folder;
    // The proposed file name (save panel).
    std::string name;
    // The file type without the dot ("clb"); empty for any. The save panel adds it to a name
    // typed without it; without `filters` it is the only filter.
    std::string type;
    // The panel's title: what it opens or saves.
    std::string title;
    // Qt's name filters ("Calibration records (*.clb)"), the first in force.
    std::vector<std::string> filters;
    QWidget* window = nullptr;
};

class FilePanelPresenter {
public:
    virtual ~FilePanelPresenter() = default;
    virtual std::optional<std::filesystem::path> present(const FilePanelRequest& request) = 0;
};

// Installs the presenter every screen uses; null restores the Qt one.
void SetFilePanelPresenter(std::shared_ptr<FilePanelPresenter> presenter);
std::shared_ptr<FilePanelPresenter> GetFilePanelPresenter();

// Answers panels from a script, in order, and records each request; a panel
// without a scripted answer is cancelled.
class ScriptedFilePanels : public FilePanelPresenter {
public:
    void answer(std::optional<std::filesystem::path> path) { m_answers.push_back(std::move(path)); }
    std::optional<std::filesystem::path> present(const FilePanelRequest& request) override;
    const std::vector<FilePanelRequest>& shown() const { return m_shown; }

private:
    std::vector<std::optional<std::filesystem::path>> m_answers;
    std::vector<FilePanelRequest> m_shown;
};

} // namespace hl
