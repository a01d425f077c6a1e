#pragma once

// The rounded panel behind a plug-in's patch view: a rounded rectangle in one colour of a small
// table, drawn brighter when highlighted.

#include <QWidget>

namespace hl::instr {

class RoundedPanel : public QWidget {
public:
    explicit RoundedPanel(QWidget* parent = nullptr);
    void changeViewSize(QSize size);
    void setColorIndex(int index);
    void setHighlight(bool on);
    int colorIndex() const { return m_colorIndex; }
    bool highlight() const { return m_highlight; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_colorIndex = 0;
    bool m_highlight = false;
};

} // namespace hl::instr
