// What a window shows cut: the texts of its visible labels, buttons, header sections and table
// cells that do not fit the room they are given (Qt elides or clips them), its title where a
// title bar would cut it, and the tables that show a horizontal scroll bar. Every finding says
// which widget and text, and the room against the need, in logical pixels.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace hl::test {

// Room a window manager's title bar takes besides the title: its icon and three buttons.
inline constexpr int kTitleBarRoom = 120;

// The cut texts of `window` and of its visible children; empty when everything fits.
std::vector<std::string> CutTexts(QWidget* window);

// The visible buttons of `window` whose whole rectangle is not on the screen's available area
// or not in view (behind a scroll area's edge or a parent's).
std::vector<std::string> ButtonsOutOfView(QWidget* window);

} // namespace hl::test
