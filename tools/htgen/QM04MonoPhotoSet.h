// The monochrome-photo resource set of QM04HT (colour mode 7), written with the rest of the
// model's pack into the bundle's Resources/HT/MO/Pyr<n>.bin. It holds what the monochrome-photo
// engine pulls: the LUT-ID text (resource 0, its own format), one gray-ink tone table per media
// family, the 512-level dot-size tables of every resolution, the dither masks of the dot modes,
// the dot-size id configuration (991) and the new ink-ID resource that corrects each ink by the
// printer's colour-identification data. Its rows follow the model's print-mode table: every
// media code and resolution, error diffusion and dither, two bits per dot.
#pragma once

#include "htgen/QM04HalftoneSet.h"

#include <cstdint>
#include <vector>

namespace hl::res {

// Resource numbers of the set (its LUT-ID text is kLutIdText).
inline constexpr int32_t kMonoLutBase = 111;  // + media family
inline constexpr int32_t kMonoInkId = 120;    // new ink-ID resource
inline constexpr int32_t kMonoSmbBase = 521;  // + resolution
inline constexpr int32_t kMonoMaskBase = 701; // + dot mode (1x1, 2x1, 4x1, 1x2)
// The dot-size ids per ink that the colour-identification data carry, and the ink codes they
// belong to in their order (the set's configuration spreads them over its table).
inline constexpr int32_t kMonoIdsPerInk = 3;
inline constexpr uint8_t kMonoIdInks[8] = {1, 4, 2, 5, 3, 0, 7, 11};
// A dot-size id that asks for no correction.
inline constexpr uint8_t kMonoNominalId = 128;

// The tone tables' limit of the inks' total, in 255ths of one ink's full amount.
inline constexpr uint16_t kMonoTotalDuty = 340;

// The tone table rows of a media family: per gray level (0 black to 255 white) the eight ink
// amounts (0 to 65,280) in the LUT's ink order C, c, M, m, Y, K, lk, ll. Only the three black
// inks print: light-light black from the highlights on, light black through the mid-tones and
// black in the shadows.
std::vector<std::vector<uint16_t>> MonoToneRows(const MediaFamily& f);

// The set of a pack (its media families and resolutions), files under HT/MO.
std::vector<PackFile> QM04MonoPhotoSet(const PackSpec& spec);

} // namespace hl::res
