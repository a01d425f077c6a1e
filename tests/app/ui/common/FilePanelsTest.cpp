/*
 * Presents one save and one open request and compares what the visible dialog shows with what was
 * asked. The call that presents the panel does not return while the dialog is open, so a timer
 * queued beforehand reads the dialog from inside its event loop and then closes it. The readings
 * land in locals of the same loop pass, which outlive the call, and the checks follow once it is
 * back.
 */
#include "ui/common/FilePanels.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace hl::test {
namespace {

// Qt's panels as the request asks: title, filters (the first in force), start folder and the
// proposed name; the type's filter alone when the request names no filters.
TEST(FilePanelsTest, QtsPanelsTakeTheTitleFiltersFolderAndName) {
    ScratchDir folder("hl-ui-panels");
    struct Case {
        FilePanelRequest::Kind kind;
        std::vector<std::string> filters;
        QStringList shown;
    } cases[] = {
        {FilePanelRequest::Kind::SaveFile,
         {"Calibration records (*.clb *.CLB)", "All files (*)"},
         {QStringLiteral("Calibration records (*.clb *.CLB)"), QStringLiteral("All files (*)")}},
        {FilePanelRequest::Kind::OpenFile, {}, {QStringLiteral("*.clb")}},
    };
    // With a null presenter, GetFilePanelPresenter() hands out the one that opens a QFileDialog,
    // which the timer below looks for.
    SetFilePanelPresenter(nullptr);
    for (const Case& c : cases) {
        FilePanelRequest request;
        request.kind = c.kind;
        request.folder = folder.path();
        request.type = "clb";
        request.title = "Export the Calibration Record";
        request.filters = c.filters;
        request.name = "QM04_SN1_record.clb";
        QString title;
        QStringList filters;
        QString selected;
        QString directory;
        QStringList files;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* panel = qobject_cast<QFileDialog*>(w); panel && panel->isVisible()) {
                    title = panel->windowTitle();
                    filters = panel->nameFilters();
                    selected = panel->selectedNameFilter();
                    directory = panel->directory().absolutePath();
                    files = panel->selectedFiles();
                    // Cancelling ends the wait in present() and gives its nullopt answer; without
                    // it the test would hang.
                    static_cast<QDialog*>(panel)->reject();
                }
            }
        });
        EXPECT_EQ(GetFilePanelPresenter()->present(request), std::nullopt);
        EXPECT_EQ(title, QStringLiteral("Export the Calibration Record"));
        EXPECT_EQ(filters, c.shown);
        EXPECT_EQ(selected, c.shown.front());
        EXPECT_EQ(directory.toStdString(), folder.path().string());
        // The proposed name is checked for saving only: the single selected file must be the start
        // folder joined with request.name.
        if (c.kind == FilePanelRequest::Kind::SaveFile) {
            ASSERT_EQ(files.size(), 1);
            EXPECT_EQ(files.front().toStdString(), (folder.path() / request.name).string());
        }
    }
}

} // namespace
} // namespace hl::test
