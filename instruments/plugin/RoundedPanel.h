#pragma once

// The rounded panel behind a plug-in's patch view: the application's rounded panel and colour
// table (uikit/RoundRectView.h) under the plug-ins' name, with the one colour index the plug-ins
// set (the highlighted colour).

#include "uikit/RoundRectView.h"

namespace hl::instr {

class RoundedPanel : public RoundRectView_Main {
public:
    explicit RoundedPanel(QWidget* parent = nullptr) : RoundRectView_Main(parent) {}
    // Nothing happens for an index outside the table.
    void setColorIndex(int index) { setBackgroundColorIndex(index); }
    int colorIndex() const { return currentBackgroundColorIndex(); }
    bool highlight() const { return isHighlight(); }
};

} // namespace hl::instr
