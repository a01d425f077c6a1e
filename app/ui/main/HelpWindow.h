// The help pages shown inside the application, for a desktop that has no program for
// them (or none could be asked): a window of its own beside the main window, not
// modal, reading the bundled pages with Qt's text browser. Links between the pages
// are followed in the window (relative to the page shown); a link out of the bundle
// (http, mailto) goes to the desktop. The window's title is the page's title; Escape
// closes it.
#pragma once

#include <QDialog>
#include <filesystem>

class QTextBrowser;
class QUrl;

namespace hl {

class HelpWindow final : public QDialog {
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows `page` (a bundled help page) and brings the window to the front.
    void showPage(const std::filesystem::path& page);
    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

// Hands the page to the desktop's program for it; false when that cannot be tried: a
// platform without a desktop (offscreen), no xdg-open, or no program for HTML pages.
bool OpenWithDesktop(const QUrl& page);

} // namespace hl
