// The printer definitions (resources/"MIRAL <model>.ini") as the whole-job tests of the
// print-data plug-ins read them: the fields of a line, the print modes of the calibration
// indexes with their media ids, the paper paths and the integer codes of a key. HL_SOURCE_DIR
// names the source tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace hl::test {

// One print mode of a definition: its calibration index, the media's main and roll id, the
// resolutions, the black ink (1 matte) and the super-mode field.
struct DefinitionMode {
    std::string index;
    uint32_t media, roll, h, v, ink;
    bool super;
};

// The fields after the '=' of a definition's line.
inline std::vector<std::string> FieldsOf(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream fields(line.substr(line.find('=') + 1));
    for (std::string t; std::getline(fields, t, ',');) {
        f.push_back(t);
    }
    return f;
}

inline std::vector<std::string> DefinitionLines(const std::string& model) {
    std::ifstream in(std::filesystem::path(HL_SOURCE_DIR) / "resources" / ("MIRAL " + model + ".ini"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// The [CalibIndex] rows of resources/"MIRAL <model>.ini", each with the ids of the [MediaN] whose
// open-API id it names.
inline std::vector<DefinitionMode> DefinitionModesOf(const std::string& model) {
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> idsOf; // open-API id: main id, roll id
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : DefinitionLines(model)) {
        const std::vector<std::string> f = FieldsOf(line);
        if (line.starts_with("MediaID=") && f.size() >= 4) {
            idsOf[uint32_t(std::stoul(f[3]))] = {uint32_t(std::stoul(f[0])),
                                                 uint32_t(std::stoul(f[1]))};
        } else if (line.starts_with("CalibIndex") && !line.starts_with("CalibIndexNum") &&
                   f.size() >= 9) {
            rows.push_back(f);
        }
    }
    std::vector<DefinitionMode> modes;
    for (const auto& f : rows) {
        const auto [main, roll] = idsOf.at(uint32_t(std::stoul(f[2])));
        modes.push_back({f[0], main, roll, uint32_t(std::stoul(f[3])),
                         uint32_t(std::stoul(f[4])), f[6] == "1" ? 1u : 0u, f[8] == "1"});
    }
    return modes;
}

// The paper-path ids of the definition's paper sources (the last field of "PaperSourceN").
inline std::set<uint32_t> PaperPathsOf(const std::string& model) {
    std::set<uint32_t> paths;
    for (const std::string& line : DefinitionLines(model)) {
        if (line.starts_with("PaperSource") && !line.starts_with("PaperSourceNum")) {
            paths.insert(uint32_t(std::stoul(FieldsOf(line).back())));
        }
    }
    return paths;
}

inline constexpr uint32_t kRollPath = 3;

// The integer codes of a definition's key ("HTMWChartInks", "InkCode").
inline std::vector<int32_t> DefinitionCodes(const std::string& model, const std::string& key) {
    std::vector<int32_t> codes;
    for (const std::string& line : DefinitionLines(model)) {
        if (line.starts_with(key + "=")) {
            for (const std::string& f : FieldsOf(line)) {
                codes.push_back(std::stoi(f));
            }
        }
    }
    return codes;
}

} // namespace hl::test
