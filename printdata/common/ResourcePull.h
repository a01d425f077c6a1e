// The resource pull of an engine's set-up: the engine is handed one resource at a time and
// answers the number of the resource it wants next (-1 when it has all it needs). A pull keeps
// the step the set-up has reached; each set-up names its steps in an enum class of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace hl::pd {

// The largest numbered resource file a plug-in reads (from its bundle, or a folder a job record
// names): a larger file is refused unread. The largest table any resource format holds is a
// colour LUT of at most 64 grid points per axis, 64^3 points x 16 channels x 2 bytes = 8 MiB
// (the LUT-ID texts, dot-size tables, dither masks, ink-ID and weave data are far smaller, and a
// packed resource is smaller than what it expands to); the cap leaves twice that.
inline constexpr std::size_t kMaxResourceBytes = std::size_t{16} << 20;
// The largest settings table, ini text or nozzle-check pattern a bundle carries that a plug-in
// reads: a few KiB of text or printer commands each; a larger file is refused unread.
inline constexpr std::size_t kMaxBundleFileBytes = std::size_t{1} << 20;

// Step: an enum class over int32_t whose value-initialised step is "created, nothing handed
// over yet". Steps past the last named one are allowed (a set-up may count through a run of
// like resources with advance()).
template <typename Step>
class ResourcePull {
    static_assert(std::is_enum_v<Step> && std::is_same_v<std::underlying_type_t<Step>, int32_t>);

public:
    Step step() const { return m_step; }
    bool at(Step step) const { return m_step == step; }

    // The set-up moves to `step`.
    void moveTo(Step step) { m_step = step; }
    // The set-up moves to `step`, whose resource is `resource`; *next receives it.
    void ask(Step step, int32_t resource, int32_t* next) {
        m_step = step;
        *next = resource;
    }
    // Moves to the step after the current one and returns it.
    Step advance() {
        m_step = static_cast<Step>(static_cast<int32_t>(m_step) + 1);
        return m_step;
    }

private:
    Step m_step{};
};

} // namespace hl::pd
