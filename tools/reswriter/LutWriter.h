// Writers of the colour resources of the generation-B engine: LUT-ID text, main LUT (format 1
// and the tagged format 2), additional LUT, matrix and source profile.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hl::res {

using Bytes = std::vector<uint8_t>;

// ---- LUT-ID text -----------------------------------------------------------------------------

struct LutIdRow {
    int32_t lut_id = 0;
    int32_t custom_lut_res = -1;
    int32_t add_lut_res = -1;
    int32_t matrix_res = -1;
    int32_t src_profile_res = -1; // written only with the source-profile column
    int32_t calib_id = -1;
    int32_t smb_a = -1; // colour dot-size resource, or the dot-size id with the SMB-ID columns
    int32_t smb_b = -1; // monochrome dot-size resource, or the second dot-size id
    std::array<int32_t, 4> ubec{-1, -1, -1, -1}; // written only with the ubec columns
    int32_t ht_id = 0;
    std::string halftone;
    std::string media;
    int32_t h_res = 0;
    int32_t v_res = 0;
    std::string doc_type;
    int32_t sub_type = 0;
    int32_t out_bit = 1;
    std::string ink_set;                          // written only with the ink_set column
    std::array<int32_t, 4> areas{-1, -1, -1, -1}; // upper, lower, left, right (SMB-ID columns)
    std::string micro = "-";                      // one of the nine Micro-block words
    int32_t c_mode_value = 0;
    int32_t m_mode_value = 0;
};

struct LutIdText {
    int32_t version = 520;
    // Columns of the item-list line (version 500 and above).
    bool ink_set_column = false;
    bool smb_id_columns = false; // SMB-ID/bSMB-ID and the four area columns; else cSMB/mSMB
    bool src_profile_column = true;
    bool ubec_columns = false;
    std::vector<LutIdRow> rows;
    std::vector<std::string> halftones{"HT_ED", "HT_DITHER", "HT_BAND", "HT_FINE"};
    bool media_base_present = false;
    int32_t media_base = 0;
    std::vector<std::string> media{"PLAIN", "PHOTO"};
    std::vector<std::string> doc_types{"DOC0", "DOC1", "DOC2", "DOC3", "DOC4"};
    std::string default_doc = "DOC0";
    std::vector<int32_t> custom_offsets;
};

// The item-list line that matches the columns of `t`.
std::string LutIdItemList(const LutIdText& t);
// The whole text, CR LF line ends.
std::string WriteLutIdText(const LutIdText& t);

// ---- Main LUT ---------------------------------------------------------------------------------

struct LutGrid {
    int32_t outputs = 4;
    std::vector<uint8_t> axis_r, axis_g, axis_b, axis_k; // axis_k empty for three inputs
    std::vector<uint8_t> data; // outputs bytes per node, red slowest, black fastest
};

// Evenly spaced axis of n points from 0 to 255.
std::vector<uint8_t> EvenAxis(int32_t n);
// A three-input near-identity CMYK-style grid: C = 255 - R, M = 255 - G, Y = 255 - B, and
// K = 255 - max(R, G, B) for the fourth and later outputs; equal axes of n points.
LutGrid NearIdentityGrid(int32_t n, int32_t outputs);
// A four-input grid (black fastest) with the same colour part; black adds to the K output.
LutGrid NearIdentityGrid4(int32_t n, int32_t outputs);

struct Lut1 {
    uint8_t format = '1'; // 128 four inputs; '2' and '3' carry gray nodes, '3' also graph gamma
    uint8_t encode = 1;
    std::array<uint8_t, 4> cmy_reduce{};
    std::array<int8_t, 3> hue_shift{};
    int8_t chroma = 0;
    std::array<int8_t, 3> rgb_reduce{};
    int16_t gamma_a = 100;
    int16_t gamma_b = 100;
    std::array<int16_t, 4> extra{};
    LutGrid grid;
    std::vector<uint8_t> neutral_black; // grid_r values (three inputs)
    std::vector<uint8_t> gray_nodes;    // grid_r x outputs (three inputs)
    std::vector<uint8_t> graph_gamma;   // 256 (format '3')
    std::vector<uint8_t> free_form;     // optional free-form block
};
Bytes WriteLut1(const Lut1& l);

// Tagged container: "MR" at 0, format byte at 15 (a format-2 LUT carries "55" at 15), directory
// count at 20, directory at 24; each tag's data opens with the tag's name.
Bytes WriteTagged(uint8_t format, const std::vector<std::pair<std::string, Bytes>>& tags);

struct Lut2 {
    uint8_t encode = 1;
    std::vector<uint8_t> ink_codes; // one per output
    LutGrid grid;
    bool with_encd = false;
    std::array<uint8_t, 4> encd{}; // a, c, gray flag, b
    bool colour_gain = true;       // "cdbg" (true) or "mdbg"
    int16_t gamma_a = 100, gamma_b = 100;
    std::vector<uint8_t> mlut;    // neutral black values; empty: no tag
    std::vector<uint8_t> cgry;    // gray nodes; empty: no tag
    std::vector<uint8_t> gmcn;    // graph gamma; empty: no tag
    std::vector<int16_t> space;   // nine values; empty: no "cspc"
    int16_t preview_gamma = 0;    // 0: no "gama"
    std::array<int8_t, 4> dncn{}; // written when `adjust` is set
    std::array<int8_t, 3> hucn{};
    int8_t chcn = 0;
    bool adjust = false;
    // 16-bit gray record ("egry"): kind, parameter, axis and points x channels values.
    bool egry = false;
    uint8_t egry_kind = 8;
    int16_t egry_param = 150;
    int32_t egry_channels = 0;
    std::vector<uint8_t> egry_axis;
    std::vector<uint16_t> egry_values;
};
Bytes WriteLut2(const Lut2& l);

// Additional RGB-to-RGB LUT ("clut" only).
Bytes WriteAddLut(const LutGrid& g);
// Identity additional LUT with n points per axis.
LutGrid IdentityRgbGrid(int32_t n);
// Matrix resource: nine values row by row, gamma in hundredths (one byte).
Bytes WriteMatrix(const std::array<int16_t, 9>& m, uint8_t gamma);

// ---- Source profile ---------------------------------------------------------------------------

struct SourceProfile {
    std::string connection = "RGB ";
    uint32_t intent = 0;
    bool a2b = true;
    bool mft2 = false;
    int32_t points = 9;
    std::vector<uint16_t> grid; // points^3 x 3 values (16-bit; mft1 stores value / 257)
    bool iptg = false;
    std::array<uint16_t, 3> iptg_words{0, 0, 1};
    bool grdi = false;
    uint16_t grdi_version = 1;
    uint16_t grdi_scale = 0xFFFF;
    std::vector<uint16_t> grdi_positions;
};
// Identity grid of n points (16-bit values).
std::vector<uint16_t> IdentityProfileGrid(int32_t n);
Bytes WriteSourceProfile(const SourceProfile& p);

} // namespace hl::res
