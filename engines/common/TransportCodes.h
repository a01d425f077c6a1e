// Result codes of the printer transport and its exchanges. The engines turn them into the
// application's codes.
#pragma once

#include <cstdint>

namespace hl::engine {

inline constexpr int32_t kVKOSuccess = 0;
// The I/O wrapper could not be made, or a status text could not be stored.
inline constexpr int32_t kVKOWrapperFailed = 1;
// The I/O module's path could not be found.
inline constexpr int32_t kVKONoPluginPath = 2;
// The I/O module reported a failure.
inline constexpr int32_t kVKOIOFailed = 3;
// The printer is not ready (maintenance exchanges).
inline constexpr int32_t kVKONotReady = 4;
// No I/O wrapper (never opened), an expected reply header or value was missing, or an argument
// was refused.
inline constexpr int32_t kVKOGeneral = 7;

} // namespace hl::engine
