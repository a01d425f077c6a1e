#pragma once

// The result window of the plug-ins that measure a whole chart (DTP70, measurement file): a
// caption, optionally the measurement file's name, the measured-patch view on its rounded panel,
// the UV line, and OK and Cancel. Its size is the view's best content size, wider where its
// texts need it (up to the screen's available width; a caption wider than that wraps); it runs
// modally (OK answers 1, Cancel 0). Main thread only.

#include "foundation/IniText.h"
#include "foundation/Value.h"
#include "instruments/plugin/ResultView.h"

#include <QDialog>
#include <filesystem>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

namespace hl::instr {

class RoundedPanel;

class ResultWindow : public QDialog {
public:
    // Nothing when the warning picture cannot be loaded. title is the window's title text;
    // withFile adds the file line.
    static std::unique_ptr<ResultWindow> create(const std::filesystem::path& resources,
                                                const std::string& title, const StringTable* texts,
                                                bool withFile);

    // Shapes the view from the sheet dictionary and sizes the window to it.
    void setUp(const Value& sheet);
    // The measurement file's name, the window widened to it (a name wider than the screen
    // allows is shown with its middle elided and whole in the tool tip).
    void setFileName(const std::string& name);
    void setUV(bool uv);
    // Keeps the window over `window`'s window (its transient parent), so that it and the open
    // panel, a sheet on that window, stack in the order they open instead of the panel staying
    // behind a free-standing result. Nothing for a null window.
    void stayOver(QWidget* window);
    ResultView* view() const { return m_view; }
    RoundedPanel* panel() const { return m_panel; }
    QLabel* uvState() const { return m_uvState; }
    QLabel* fileName() const { return m_fileName; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    ResultWindow(std::unique_ptr<ResultView> view, const std::string& title,
                 const StringTable* texts, bool withFile);

    // Sizes the window to the view and its texts and places its parts.
    void layOut();

    const StringTable* m_texts;
    bool m_withFile;
    ResultView* m_view;
    RoundedPanel* m_panel;
    QLabel* m_caption;
    QLabel* m_fileCaption = nullptr;
    QLabel* m_fileName = nullptr;
    QString m_fullFileName;
    QLabel* m_uvLabel;
    QLabel* m_uvState;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace hl::instr
