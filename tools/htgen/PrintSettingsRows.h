// The print-mode and print-header rows of a generated PrintSettings.ini: which rows a model's
// media get, once for every pack that writes a settings file.
#pragma once

#include "road/SettingsRows.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hl::res {

// The settings text (road::SettingsRowsText) of `media`: for each medium's media ids (`ids`), a
// "PrintMode" row for each black ink the medium takes (`blacks`: 0 photo, 1 matte, 2 both) at
// each of `resolutions` (2880 across only on a medium that prints it, `fine`), then a
// "PrintHeader" row for each of `paths`; `modeRow`(medium, id, ink, resolution) and
// `headerRow`(medium, id, path) write a row's numbers.
template <typename Media, typename Resolutions, typename ModeRow, typename HeaderRow>
std::string PrintSettingsText(const Media& media, const Resolutions& resolutions,
                              std::span<const int32_t> paths, ModeRow modeRow,
                              HeaderRow headerRow) {
    std::vector<std::string> modes, headers;
    for (const auto& m : media) {
        for (const int32_t id : m.ids) {
            for (int32_t ink = 0; ink < 2; ++ink) {
                if (m.blacks != 2 && m.blacks != ink) {
                    continue;
                }
                for (const auto& r : resolutions) {
                    if (r.h == 2880 && !m.fine) {
                        continue;
                    }
                    modes.push_back(modeRow(m, id, ink, r));
                }
            }
            for (const int32_t path : paths) {
                headers.push_back(headerRow(m, id, path));
            }
        }
    }
    return road::SettingsRowsText({{"PrintMode", modes}, {"PrintHeader", headers}});
}

} // namespace hl::res
