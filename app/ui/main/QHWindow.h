// The main window. It drops key presses and mouse clicks aimed at it or its
// controls while key handling is disabled (while a sheet is attached), tells its
// delegate when a sheet (a window-modal dialog on it) begins and ends, and never
// closes itself: a close request goes to the delegate, which leads to the quit
// question.
#pragma once

#include <QMainWindow>
#include <cstdint>

namespace hl {

class QHWindowDelegate {
public:
    virtual ~QHWindowDelegate() = default;
    virtual void windowWillBeginSheet() = 0;
    virtual void windowDidEndSheet() = 0;
    // Asked when the window's close box is used; false keeps the window.
    virtual bool windowShouldClose() = 0;
};

class QHWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit QHWindow(QWidget* parent = nullptr);
    ~QHWindow() override;

    void setDelegate(QHWindowDelegate* delegate) { m_delegate = delegate; }

    // Process-wide: 1 passes keys and clicks on, 0 drops them. Disabling also clears
    // the focus.
    void setKeyEnabled(std::uint16_t enabled);
    static std::uint16_t isKeyEnabled();

    // The number of sheets shown on the window now.
    int attachedSheets() const { return m_sheets; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool isSheetOfThis(QObject* object) const;

    QHWindowDelegate* m_delegate = nullptr;
    int m_sheets = 0;
};

} // namespace hl
