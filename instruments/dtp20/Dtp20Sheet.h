#pragma once

// The DTP20's measuring sheet, window-modal on the host's window: a message line, the patch window
// (StripView) on its rounded panel, the instrument's connection and UV-filter states, and the
// Filter, Cancel and OK buttons. The sheet only shows; what its buttons do (and its closing, which
// counts as Cancel) is the entry's, handed in as its actions.
//
// The Cancel button has two states: 0 Cancel, 1 Stop (while strips stored in the instrument are
// transferred).
//
// Threads: build, setUp and the accessors' widgets belong to the main thread; the label, button
// and state setters may be called from any thread (the change is queued to the main thread and
// dropped when the control has gone by then).

#include "foundation/IniText.h"
#include "foundation/Value.h"
#include "instruments/plugin/StripView.h"

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <filesystem>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace hl::instr {

class RoundedPanel;

class Dtp20Sheet {
public:
    struct Actions {
        std::function<void()> ok;
        std::function<void()> cancel; // also the sheet's closing
        std::function<void()> filter;
    };

    Dtp20Sheet() = default;
    // Deletes the dialog (unless its parent did).
    ~Dtp20Sheet();
    Dtp20Sheet(const Dtp20Sheet&) = delete;
    Dtp20Sheet& operator=(const Dtp20Sheet&) = delete;

    // Builds the sheet on `parent` with the texts of `texts` (which must outlive the sheet) and
    // the patch window's pictures from `resources`; false (nothing built) when a picture cannot
    // be loaded.
    bool build(const std::filesystem::path& resources, QWidget* parent, const StringTable* texts,
               Actions actions);
    // Sets the sheet up for a run on the chart of `target`: the patch window sized for it and
    // waiting for the target-ID strip, the instrument online, OK off, and the message and the
    // Cancel button for a transfer of stored strips (memLoad) or for the target-ID strip.
    void setUp(const Value& target, bool memLoad);

    // ---- Any thread ----
    // 0 read the target-ID strip, 1 read the patch strips, 2 loading, 3 loaded, 4 disconnected.
    void setMessageLabel(int value);
    // 0 offline, 1 online.
    void setStatusLabel(int value);
    // 0 no UV filter, 1 UV filter.
    void setUVLabel(int value);
    // 0 Cancel, 1 Stop; other values change nothing.
    void setCancelButtonState(int value);
    int cancelButtonState() const { return m_cancelButtonState.load(); }
    void setOkEnabled(bool on);

    QDialog* dialog() const { return m_dialog; }
    StripView* view() const { return m_view; }
    QPushButton* okButton() const { return m_buttonOk; }
    QPushButton* cancelButton() const { return m_buttonCancel; }
    QPushButton* filterButton() const { return m_buttonFilter; }
    QLabel* messageLabel() const { return m_labelMessage; }
    QLabel* statusLabel() const { return m_labelStatus; }
    QLabel* uvLabel() const { return m_labelUV; }

private:
    const StringTable* m_texts = nullptr;
    std::atomic<int> m_cancelButtonState{0};
    QPointer<QDialog> m_dialog;
    StripView* m_view = nullptr; // owned by the dialog
    RoundedPanel* m_panel = nullptr;
    QLabel* m_labelMessage = nullptr;
    QLabel* m_labelStatus = nullptr;
    QLabel* m_labelUV = nullptr;
    QPushButton* m_buttonOk = nullptr;
    QPushButton* m_buttonCancel = nullptr;
    QPushButton* m_buttonFilter = nullptr;
};

} // namespace hl::instr
