// The dither resources of the generation-A colour halftone engine for QM01 to QM03: a dither
// matrix for each dot mode's default number (701 1x1, 702 2x1, 703 4x1, 704 1x2; the engine
// asks for it when a LUT-id row's ubec_dither is -1, or for the number the row gives) and one
// dither-offset resource (kGenADitherOffset, named by a row's ubec_vinfo; -1 there reads none).
// Each matrix is 64 x 64 cells of version 2 (rows stored one after the other), with default
// start offsets for 4, 6, 7 and 8 planes; the offset resource has ten records.
#pragma once

#include "htgen/QM04HalftoneSet.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hl::res {

inline constexpr int32_t kGenADitherMasks[] = {701, 702, 703, 704};
inline constexpr int32_t kGenADitherOffset = 705;

// The resources by number, as they stand (the one authoring of generation A's dither set).
std::map<int32_t, std::vector<uint8_t>> GenADitherResources();
// The files, as "HT/<prefix><number>.bin" below a bundle's Resources/ (prefix KitE for QM01,
// Kyt for QM02, Quon for QM03); empty for another model.
std::vector<PackFile> GenADitherSet(std::string_view model);
// Writes them below `resources`; an empty text, or the message of the first failure.
std::string WriteGenADitherSet(const std::filesystem::path& resources, std::string_view model);

} // namespace hl::res
