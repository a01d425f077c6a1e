// What a window shows cut: the texts of its visible labels, buttons, header sections and table
// cells that do not fit the room they are given (Qt elides or clips them), its title where a
// title bar would cut it, and the tables and content areas that show a horizontal scroll bar.
// What lies in a scroll area is scrolled to first, as the operator would. Every finding says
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

// The visible tables of `window` whose columns end short of the view's right edge: empty room
// after the last column, as if one more column followed it.
std::vector<std::string> TablesWithRoomAfterTheirColumns(QWidget* window);

// The visible buttons of `window` whose whole rectangle is not on the screen's available area
// or not in view (behind a parent's edge, or a scroll area's once scrolled to).
std::vector<std::string> ButtonsOutOfView(QWidget* window);

} // namespace hl::test
