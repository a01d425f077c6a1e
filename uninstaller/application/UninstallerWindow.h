// The uninstaller application's window: says what will be removed, runs the
// data remover as a child process when asked, and shows what its report says.
//
// The remover runs on a worker thread; its result is handed back to the main
// thread, which updates the window and emits finished().
#pragma once

#include "remover/RemoverReport.h"

#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

class QLabel;
class QPushButton;

namespace hl::uninstall {

// The remover program that comes with the uninstaller application: beside the
// running program.
std::filesystem::path DefaultRemoverProgram();

// The package that installed the application, named by "Installed.ini" ("Package=<name>") in
// the uninstaller application's folder (the install target puts it there; the launcher's copy
// carries it). None for the build's own tree, or when the name is not a package name.
inline constexpr char kInstalledMarkerName[] = "Installed.ini";
std::optional<std::string> InstallingPackage(const std::filesystem::path& folder);

// The text the window shows for a run of the remover.
QString OutcomeText(const RemoverRun& run);

class UninstallerWindow : public QWidget {
    Q_OBJECT
public:
    explicit UninstallerWindow(std::filesystem::path removerProgram, QWidget* parent = nullptr);
    ~UninstallerWindow() override;

    QLabel* statusLabel() const { return m_status; }
    // Where the package manager owns the program files: says that it removes them (else null).
    QLabel* packageLabel() const { return m_package; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* quitButton() const { return m_quit; }

public slots:
    // Starts the remover (once; the button is disabled while and after it runs).
    void removeData();

signals:
    void finished(hl::uninstall::RemoverOutcome outcome);

private:
    void showRun(const RemoverRun& run);

    std::filesystem::path m_program;
    QLabel* m_status = nullptr;
    QLabel* m_package = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_quit = nullptr;
    std::thread m_worker;
};

} // namespace hl::uninstall
