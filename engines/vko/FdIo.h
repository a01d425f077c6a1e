// Waiting and moving bytes on a non-blocking descriptor, shared by the USB and network back ends.
#pragma once

#include "Backend.h"

#include <cstdint>
#include <span>

namespace hl::vko {

// Waits until the descriptor is ready for the events: 0; VKO_ERR_TIMEOUT when the stall budget is
// spent or the policy stops waiting; VKO_ERR_IO on a poll failure; VKO_ERR_DISCONNECTED on hang-up
// (only when waiting to write).
int32_t WaitReady(int fd, short events, const WaitPolicy& wait);
// Writes all bytes, waiting for a busy printer by the policy. isSocket: send without SIGPIPE.
int32_t WriteAll(int fd, std::span<const uint8_t> bytes, uint32_t& written, const WaitPolicy& wait,
                 bool isSocket);
// Reads what is available once the descriptor is readable; size 0 at the end of the stream.
int32_t ReadSome(int fd, uint8_t* buffer, uint32_t& size, const WaitPolicy& wait);

} // namespace hl::vko
