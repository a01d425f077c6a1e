// Greys a caption: black text when enabled, the style's disabled text colour
// otherwise. The caption itself stays enabled.
#pragma once

class QWidget;

namespace hl {

void SetEnabling(QWidget* caption, bool enabled);

} // namespace hl
