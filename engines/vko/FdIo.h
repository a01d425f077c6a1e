// Waiting and moving bytes on a non-blocking descriptor, shared by the USB and network back ends.
#pragma once

#include "Backend.h"

#include <cstdint>
#include <span>

namespace hl::vko {

// Waits until the descriptor is ready for the events: kVKOSuccess; kVKOErrTimeout when the stall
// budget is spent on the clock or the policy stops waiting; kVKOErrIO on a poll failure;
// kVKOErrDisconnected on hang-up (only when waiting to write).
EngineCode WaitReady(int fd, short events, const WaitPolicy& wait, const Clock& clock);
// Writes all bytes, waiting for a busy printer by the policy. isSocket: send without SIGPIPE.
EngineCode WriteAll(int fd, std::span<const uint8_t> bytes, uint32_t& written,
                    const WaitPolicy& wait, const Clock& clock, bool isSocket);
// Reads what is available once the descriptor is readable; size 0 at the end of the stream.
EngineCode ReadSome(int fd, uint8_t* buffer, uint32_t& size, const WaitPolicy& wait,
                    const Clock& clock);

} // namespace hl::vko
