// The halftone tool's output interface: every output object takes the halftoned lines of a run
// through a slot of line buffers. The tool asks for the slot (GetBuffer), copies one line into
// the buffer of its first entry (the planes of the line one after another), hands it over (Out,
// or both steps at once: OutLine) and, after the last line, ends the output (Flush).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hl::mw {

class OutputCL {
public:
    OutputCL() = default;
    OutputCL(const OutputCL&) = delete;
    OutputCL& operator=(const OutputCL&) = delete;
    virtual ~OutputCL() = default;

    // The slot: an array of line-buffer pointers; null when no buffer can be had.
    virtual uint8_t** GetBuffer() = 0;
    // Consumes the slot's line; the slot for the next line, or null on an output failure.
    virtual uint8_t** Out(uint8_t** slot) = 0;
    // Copies `line` (`bytes` bytes) into the slot's first buffer and consumes it as Out does. An
    // output that reads the line only while it is handed over reads it where it is instead.
    virtual uint8_t** OutLine(uint8_t** slot, const uint8_t* line, size_t bytes) {
        std::memcpy(slot[0], line, bytes);
        return Out(slot);
    }
    // Ends the output after the last line: 1, or 0 when what was written could not be
    // completed (the job is then incomplete and must fail).
    virtual int32_t Flush() = 0;
};

} // namespace hl::mw
