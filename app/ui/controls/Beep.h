// The alert sound of the input controls. Every rejected character or value beeps;
// tests replace the sound with a counter.
#pragma once

#include <functional>

namespace hl {

// Plays the system's alert sound, or calls the handler installed instead.
void Beep();

// Replaces the sound (null restores it). Main thread only.
void SetBeepHandler(std::function<void()> handler);

} // namespace hl
