/*
 * Shows help pages in two ways: OpenWithDesktop hands a page to the desktop's program, and
 * HelpWindow shows it in a text browser of its own. OpenWithDesktop answers false before trying
 * when the desktop looks unable to take the page, so that a caller can turn to the window instead.
 * The window keeps one browser and loads each page into it.
 */
#include "ui/main/HelpWindow.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace hl {

namespace {
constexpr int kWidth = 720; // about the pages' 46 em of text
constexpr int kHeight = 640;
constexpr int kQueryMs = 2000;

// The desktop's program for HTML pages, as xdg-open will choose it; true when it cannot be
// asked (no xdg-mime), for xdg-open then tries its own ways.
bool HasProgramForPages() {
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (mime.isEmpty()) {
        return true;
    }
    QProcess query;
    query.start(mime, {QStringLiteral("query"), QStringLiteral("default"),
                       QStringLiteral("text/html")});
    // Blocks the caller for at most two seconds; a timeout or a failed query counts as no program.
    if (!query.waitForFinished(kQueryMs) || query.exitCode() != 0) {
        return false;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}
} // namespace

bool OpenWithDesktop(const QUrl& page) {
    const QString platform = QGuiApplication::platformName();
    // The tests run from cheap to dear, so xdg-mime is started only after the others pass.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
        QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty() ||
        !HasProgramForPages()) {
        return false;
    }
    return QDesktopServices::openUrl(page);
}

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent), m_browser(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("oWindowHelp"));
    setWindowFlag(Qt::Window);
    setModal(false);
    m_browser->setObjectName(QStringLiteral("oHelpBrowser"));
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    // Runs for followed links as well as for showPage, so the title keeps up with the page.
    connect(m_browser, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle(m_browser->documentTitle()); });
    resize(kWidth, kHeight);
}

void HelpWindow::showPage(const std::filesystem::path& page) {
    m_browser->setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
    show();
    raise();
    activateWindow();
}

} // namespace hl
