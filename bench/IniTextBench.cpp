// Reading a settings-file-sized text: 2,000 lines in 40 sections, CR LF line ends.
#include "foundation/IniText.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr int kSections = 40;
constexpr int kLinesPerSection = 50; // header included

const std::string& settingsText() {
    // Built on the first call and shared by both benchmarks, which call this before their timed
    // loops.
    static const std::string text = [] {
        std::string t;
        for (int s = 0; s < kSections; ++s) {
            t += "[Section" + std::to_string(s) + "]\r\n";
            // Starts at 1 because the header is the section's first line, which leaves 49 keys.
            for (int k = 1; k < kLinesPerSection; ++k) {
                // With k below 100 every value is distinct: Key49 of Section39 holds "value 3949".
                t += "Key" + std::to_string(k) + "=value " + std::to_string(s * 100 + k) + "\r\n";
            }
        }
        return t;
    }();
    return text;
}

// The worst case of a lookup: the last key of the last section.
void BM_GetTargetStringInSection(benchmark::State& state) {
    const std::string& text = settingsText();
    // Both names derive from the constants, so the lookup stays on the last line when the sizes
    // change.
    const std::string section = "Section" + std::to_string(kSections - 1);
    const std::string key = "Key" + std::to_string(kLinesPerSection - 1);
    for (auto _ : state) {
        auto value = hl::GetTargetStringInSection(text, section, key, "=");
        benchmark::DoNotOptimize(value);
    }
    // The whole text counts as read per lookup, which fits only because the key sought is at its
    // end.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_GetTargetStringInSection);

void BM_GetDictionary(benchmark::State& state) {
    const std::string& text = settingsText();
    for (auto _ : state) {
        // Key names recur in every section, so Key1 occurs 40 times in this input.
        auto table = hl::GetDictionary(text, "=");
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_GetDictionary);

} // namespace
