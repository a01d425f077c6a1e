// One fixed buffer filled by builder after builder, each given the room that is left. A builder
// that does not fit adds nothing, so a sequence is never cut inside a command.
#pragma once

#include "PrnCmd.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace hl::engine {

class CommandSequence {
public:
    CommandSequence(IPrnCmd& commands, uint8_t* buffer, size_t capacity)
        : m_commands(commands), m_buffer(buffer), m_capacity(capacity) {}

    template <class... Args>
    CommandSequence& add(size_t (IPrnCmd::*builder)(uint8_t*, size_t, Args...), Args... args) {
        m_length += (m_commands.*builder)(m_buffer + m_length, m_capacity - m_length, args...);
        return *this;
    }
    template <class... Args>
    CommandSequence& addIf(bool condition, size_t (IPrnCmd::*builder)(uint8_t*, size_t, Args...),
                           Args... args) {
        return condition ? add(builder, args...) : *this;
    }
    // The builder is given at most `room` bytes.
    template <class... Args>
    CommandSequence& addWithin(size_t room, size_t (IPrnCmd::*builder)(uint8_t*, size_t, Args...),
                               Args... args) {
        const size_t space = std::min(room, m_capacity - m_length);
        m_length += (m_commands.*builder)(m_buffer + m_length, space, args...);
        return *this;
    }
    // Any builder: fn(destination, space) answers the bytes it wrote.
    template <class Fn>
    CommandSequence& call(Fn&& fn) {
        m_length += fn(m_buffer + m_length, m_capacity - m_length);
        return *this;
    }
    // Raw bytes (a header), when they fit.
    CommandSequence& addBytes(std::span<const uint8_t> bytes) {
        m_length += PutCommand(m_buffer + m_length, m_capacity - m_length, bytes);
        return *this;
    }

    size_t length() const { return m_length; }

private:
    IPrnCmd& m_commands;
    uint8_t* m_buffer;
    size_t m_capacity;
    size_t m_length = 0;
};

} // namespace hl::engine
