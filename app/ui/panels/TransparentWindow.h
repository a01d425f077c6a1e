// Borderless, shadowed windows with a clear background that go away on a click or
// on Return, Space or Escape.
//
// TransparentWindow starts ignoring clicks and those keys; only after it has once
// lost the key (active) state do they take it off the screen.
// TransparentWindowClosing is taken off the screen by them at once.
#pragma once

#include <QWidget>

namespace hl {

class TransparentWindowClosing : public QWidget {
    Q_OBJECT
public:
    explicit TransparentWindowClosing(QWidget* parent = nullptr);

    // True for the keys that close the window: Return, Space, Escape.
    static bool isClosingKey(int key);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    virtual bool mayClose() const { return true; }
};

class TransparentWindow : public TransparentWindowClosing {
    Q_OBJECT
public:
    explicit TransparentWindow(QWidget* parent = nullptr);
    bool hasLostKey() const { return m_hide; }
    // The window lost the key state (called from the activation change).
    void resignKeyWindow();

protected:
    void changeEvent(QEvent* event) override;
    bool mayClose() const override { return m_hide; }

private:
    bool m_hide = false;
};

} // namespace hl
