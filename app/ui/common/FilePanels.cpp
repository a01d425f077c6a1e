/*
 * Shows the file panels through one shared presenter that can be replaced. A mutex guards the
 * pointer, and the Qt presenter is created at the first request or after null was set. Callers
 * receive a shared reference, so a presenter replaced while its panel is open lives on as long as
 * the caller holds it.
 */
#include "ui/common/FilePanels.h"

#include <QFileDialog>
#include <mutex>

namespace hl {

namespace {

QString Q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

class QtFilePanels final : public FilePanelPresenter {
public:
    std::optional<std::filesystem::path> present(const FilePanelRequest& request) override {
        QFileDialog panel(request.window);
        panel.setWindowModality(request.window ? Qt::WindowModal : Qt::ApplicationModal);
        panel.setDirectory(Q(request.folder));
        // The type "clb" gives the filter "*.clb"; an empty type gives no filter.
        const QString filter =
            request.type.empty() ? QString()
                                 : QStringLiteral("*.%1").arg(QString::fromStdString(request.type));
        switch (request.kind) {
        case FilePanelRequest::Kind::OpenFile:
            panel.setAcceptMode(QFileDialog::AcceptOpen);
            panel.setFileMode(QFileDialog::ExistingFile);
            break;
        case FilePanelRequest::Kind::SaveFile:
            panel.setAcceptMode(QFileDialog::AcceptSave);
            panel.setFileMode(QFileDialog::AnyFile);
            panel.setDefaultSuffix(QString::fromStdString(request.type));
            panel.selectFile(QString::fromStdString(request.name));
            break;
        case FilePanelRequest::Kind::ChooseFolder:
            panel.setAcceptMode(QFileDialog::AcceptOpen);
            panel.setFileMode(QFileDialog::Directory);
            panel.setOption(QFileDialog::ShowDirsOnly, true);
            break;
        }
        // Given filters replace the one built from the type, but a save panel still uses the type
        // as its default suffix.
        if (!request.filters.empty()) {
            QStringList filters;
            for (const std::string& f : request.filters) {
                filters << QString::fromStdString(f);
            }
            panel.setNameFilters(filters);
        } else if (!filter.isEmpty()) {
            panel.setNameFilter(filter);
        }
        if (!request.title.empty()) {
            panel.setWindowTitle(QString::fromStdString(request.title));
        }
        // Accepting with nothing selected counts as Cancel, which also keeps front() off an empty
        // list.
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return std::filesystem::path(panel.selectedFiles().front().toStdString());
    }
};

std::mutex g_mutex;
std::shared_ptr<FilePanelPresenter> g_presenter;

} // namespace

void SetFilePanelPresenter(std::shared_ptr<FilePanelPresenter> presenter) {
    std::lock_guard lock(g_mutex);
    g_presenter = std::move(presenter);
}

// Check and creation share one lock, so two first callers get the same presenter.
std::shared_ptr<FilePanelPresenter> GetFilePanelPresenter() {
    std::lock_guard lock(g_mutex);
    if (!g_presenter) {
        g_presenter = std::make_shared<QtFilePanels>();
    }
    return g_presenter;
}

// The request is recorded before an answer is looked for, so panels that end up cancelled are
// listed too. A scripted answer of none plays Cancel and still uses up its turn.
std::optional<std::filesystem::path> ScriptedFilePanels::present(const FilePanelRequest& request) {
    m_shown.push_back(request);
    if (m_answers.empty()) {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> answer = std::move(m_answers.front());
    m_answers.erase(m_answers.begin());
    return answer;
}

} // namespace hl
