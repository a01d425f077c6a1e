// The print modes of the QM13 and QM14 definitions (resources/"MIRAL QM13.ini", "MIRAL QM14.ini")
// as the application's record carries them, and the ones the compiled print-mode table has no
// row for.
#pragma once

#include "gen-c/job/PrintDefo.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace hl::genC::test {

// One print mode of a definition: its calibration index and the record's keys on a sheet path
// and on the roll path.
struct DefinitionMode {
    std::string index;
    PrintModeKey sheet, roll;
};

// The [CalibIndex] rows of a definition in `resources`: the media's main (sheet) and roll id from
// the [MediaN] whose open-API id the row names, the black ink, and option-flags bit 5 from the
// row's super-mode field (the bidirectional word is 0 in every record the application fills).
inline std::vector<DefinitionMode> DefinitionModesOf(const std::filesystem::path& resources,
                                                     const std::string& model) {
    std::ifstream in(resources / ("MIRAL " + model + ".ini"));
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> idsOf; // open-API id: main id, roll id
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const bool media = line.starts_with("MediaID=");
        if (!media && (!line.starts_with("CalibIndex") || line.starts_with("CalibIndexNum"))) {
            continue;
        }
        std::vector<std::string> f;
        std::stringstream fields(line.substr(line.find('=') + 1));
        for (std::string t; std::getline(fields, t, ',');) {
            f.push_back(t);
        }
        if (media && f.size() >= 4) {
            idsOf[uint32_t(std::stoul(f[3]))] = {uint32_t(std::stoul(f[0])),
                                                 uint32_t(std::stoul(f[1]))};
        } else if (!media && f.size() >= 9) {
            rows.push_back(f);
        }
    }
    std::vector<DefinitionMode> modes;
    for (const auto& f : rows) {
        PrintModeKey key;
        const auto [main, roll] = idsOf.at(uint32_t(std::stoul(f[2])));
        key.media = main;
        key.hRes = uint32_t(std::stoul(f[3]));
        key.vRes = uint32_t(std::stoul(f[4]));
        key.inkMode = f[6] == "1" ? 1 : 0;
        key.flagBit5 = f[8] == "1";
        PrintModeKey onRoll = key;
        onRoll.media = roll;
        modes.push_back({f[0], key, onRoll});
    }
    return modes;
}

// The print modes (the calibration index after the model's two digits) that the compiled table
// refuses on both paths: luster paper (media 15) has photo black at 1440 x 720 only, and so has
// proofing paper (16). The definitions have no calibration index for them, so they are not
// offered. (Matte paper (25) and fine art paper (39) have no 720 x 720: the definitions offer
// them no such mode either.)
inline const std::set<std::string> kRefusedModes = {"0310", "0330", "0830"};

// The refused modes of kRefusedModes as a record of `model` ("QM13") would carry them, with the
// keys of the definition's luster and proofing paper (main and roll id 15 and 16) and super mode
// on at 2880 x 1440, as the definition's other 2880 x 1440 indexes have it.
inline std::vector<DefinitionMode> RefusedModesOf(const std::string& model) {
    const std::string digits = model.substr(model.size() - 2);
    const auto mode = [&](const char* index, uint32_t media, uint32_t hRes, uint32_t vRes) {
        PrintModeKey key;
        key.media = media;
        key.hRes = hRes;
        key.vRes = vRes;
        key.flagBit5 = hRes == 2880;
        return DefinitionMode{digits + index, key, key};
    };
    return {mode("0310", 15, 720, 720), mode("0330", 15, 2880, 1440),
            mode("0830", 16, 2880, 1440)};
}

// The definition's modes followed by the refused ones: every mode a test walks against the table.
inline std::vector<DefinitionMode> DefinitionAndRefusedModesOf(
    const std::filesystem::path& resources, const std::string& model) {
    std::vector<DefinitionMode> modes = DefinitionModesOf(resources, model);
    for (DefinitionMode& m : RefusedModesOf(model)) {
        modes.push_back(std::move(m));
    }
    return modes;
}

// The media (the two digits after the model's in a calibration index) whose every mode the job
// writer refuses on the sheet feeder (paper path 1): fine art paper (39) has header rows for the
// manual feed and the roll only.
inline const std::set<std::string> kNotOnTheSheetFeeder = {"05"};

} // namespace hl::genC::test
