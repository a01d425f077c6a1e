/*
 * Shows one window and drives a run of the data remover from it. A click on Remove reaches
 * removeData(), which disables both buttons and calls RunDataRemover() on m_worker. The result
 * returns as a queued call to showRun(), which sets the text from OutcomeText(), enables Quit and
 * emits finished(). Widgets are touched only on the main thread, and the worker holds its own copy
 * of the program path. Whether the package notice appears is settled once, in the constructor, by
 * the marker file beside the remover program.
 */
#include "application/UninstallerWindow.h"

#include "foundation/IniText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

namespace hl::uninstall {

inline constexpr char kRemoverProgramName[] = "HueLedgerDataRemover";

std::filesystem::path DefaultRemoverProgram() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the result is the bare program name with no folder in front.
    return (ec ? std::filesystem::path() : self.parent_path()) / kRemoverProgramName;
}

std::optional<std::string> InstallingPackage(const std::filesystem::path& folder) {
    std::ifstream in(folder / kInstalledMarkerName, std::ios::binary);
    std::ostringstream text;
    // A marker that cannot be opened needs no check of its own: the text just stays empty.
    text << in.rdbuf();
    const std::optional<StringTable> keys = GetDictionary(text.str(), "=");
    const auto found = keys ? keys->find("Package") : StringTable::const_iterator();
    // Without a table, `found` is a default iterator that must not be compared, so `!keys` has to
    // be tested first.
    if (!keys || found == keys->end()) {
        return std::nullopt;
    }
    const std::string& name = found->second;
    // A Debian package name: lower-case letters, digits, '+', '-' and '.', at least two,
    // beginning with a letter or digit (anything else is not shown as a command).
    const bool valid = name.size() >= 2 && name.size() <= 64 &&
                       std::isalnum(static_cast<unsigned char>(name[0])) &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                           // Covers the first character too, which isalnum() alone would let be
                           // upper case: "Hue" passes that test and fails here, while "hue-2"
                           // passes both.
                           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                                  c == '-' || c == '.';
                       });
    return valid ? std::optional<std::string>(name) : std::nullopt;
}

QString OutcomeText(const RemoverRun& run) {
    switch (run.outcome) {
    case RemoverOutcome::Removed:
        return UninstallerWindow::tr("The calibration settings of MIRAL HueLedger were removed.");
    case RemoverOutcome::NotAllRemoved:
        return UninstallerWindow::tr(
            "Some calibration settings could not be removed. Check the permissions of the data "
            "folder and try again.");
    case RemoverOutcome::NotRun:
        return UninstallerWindow::tr("The data remover could not be started: %1")
            .arg(QString::fromStdString(run.error.message()));
    // Leaves the switch for the closing return, which also catches a value outside the named
    // outcomes, so no run ends without a text.
    case RemoverOutcome::BadReport:
        break;
    }
    return UninstallerWindow::tr(
        "The data remover ended without a valid report; the data may not have been removed.");
}

UninstallerWindow::UninstallerWindow(std::filesystem::path removerProgram, QWidget* parent)
    : QWidget(parent), m_program(std::move(removerProgram)) {
    setWindowTitle(tr("MIRAL HueLedger Uninstaller"));
    m_status = new QLabel(tr("This removes the calibration settings through which the printer "
                             "driver uses MIRAL HueLedger calibrations. Calibration records and "
                             "preferences are kept."),
                          this);
    m_status->setWordWrap(true);
    if (const auto package = InstallingPackage(m_program.parent_path())) {
        // One arg() call fills both places marked %1, the quoted name and the command. m_package
        // stays null when no valid name was found, and the layout below relies on that.
        m_package = new QLabel(
            tr("The program files of MIRAL HueLedger belong to the package manager (package "
               "\"%1\"): remove them with it, for example with \"sudo apt remove %1\". This "
               "uninstaller removes only what belongs to you.")
                .arg(QString::fromStdString(*package)),
            this);
        m_package->setWordWrap(true);
    }
    m_remove = new QPushButton(tr("Remove"), this);
    m_quit = new QPushButton(tr("Quit"), this);
    m_remove->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_quit);
    buttons->addWidget(m_remove);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    if (m_package != nullptr) {
        layout->addWidget(m_package);
    }
    layout->addLayout(buttons);

    connect(m_remove, &QPushButton::clicked, this, &UninstallerWindow::removeData);
    connect(m_quit, &QPushButton::clicked, this, &QWidget::close);
}

UninstallerWindow::~UninstallerWindow() {
    // Destroying a joinable std::thread ends the process, and the worker still uses this window to
    // post its result. Closing the window during a run therefore waits here until the remover is
    // done.
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void UninstallerWindow::removeData() {
    // A finished thread stays joinable until joined, and only the destructor joins it, so a direct
    // call cannot start a second run either.
    if (m_worker.joinable()) {
        return;
    }
    m_remove->setEnabled(false);
    m_quit->setEnabled(false);
    m_status->setText(tr("Removing…"));
    m_worker = std::thread([this, program = m_program] {
        const RemoverRun run = RunDataRemover(program);
        // The window outlives the worker (the destructor joins it).
        QMetaObject::invokeMethod(
            this, [this, run] { showRun(run); }, Qt::QueuedConnection);
    });
}

void UninstallerWindow::showRun(const RemoverRun& run) {
    m_status->setText(OutcomeText(run));
    m_quit->setEnabled(true);
    // Emitted last, so a directly connected slot already sees the final text and the enabled Quit
    // button.
    emit finished(run.outcome);
}

} // namespace hl::uninstall
