// Records the colour path hands from stage to stage: the option list readers of CMM_INFO, the
// adjustment record, the colour LUT with its extended gray table, the graph record and the
// predicates on the input kind.
#pragma once

#include "gen-e/library/QzvColours.h"

#include "engine-b/EngineTypes.h"

#include <cstdint>

namespace hl::genE {

// Option tags of CMM_INFO's list.
inline constexpr int32_t kOptionGamma = 1;       // int32 gamma x 100
inline constexpr int32_t kOptionDutyFactor = 768; // int32 in 1/1024
inline constexpr int32_t kOptionColourId = 514;  // colour identification data
inline constexpr int32_t kOptionCalibration = 560; // calibration record

struct SmbCorrectData {
    const void* colour_id;   // tag 514, or null
    const void* calibration; // tag 560, or null
};

// The first entry of the tag, or null (also for a null list).
const pd::CMM_OPTION_ENTRY* qzv_find_option(const pd::CMM_OPTION_LIST* options, int32_t tag);
// The int32 value of tag 768, or -1 when absent, null or shorter than four bytes.
void qzv_init_duty_factor(int32_t* out, const pd::CMM_OPTION_LIST* options);
// The int32 value of tag 1, or -1 when absent, null, short or 0.
int32_t qzv_option_gamma(const pd::CMM_OPTION_LIST* options);
void qzv_init_smb_correct_data(SmbCorrectData* out, const pd::CMM_OPTION_LIST* options);

struct GRAPH_STRUCT {
    int32_t density[3]; // C, M, Y percent
    int32_t hue[3];
    int32_t chroma;
    uint8_t gamma_table[256]; // first byte 255: no table
    uint8_t* gray_table;      // grid count x channels bytes, or null
    int32_t colour;           // 1 colour output, 0 black only
};

struct ADJUST_INFO {
    int32_t brightness;
    int32_t contrast;
    int32_t saturation;
    int32_t red, green, blue;
    int32_t gamma;         // x 100, -1 none
    int32_t colour_intent; // 2 graph adjustments, 4 no extended gray table
    int32_t graph_switch;  // non-zero: graph adjustments off
    GRAPH_STRUCT* graph;
    int32_t clear_ink;
    int32_t duty_factor; // -1 none
    SmbCorrectData correct;
};

inline constexpr int32_t kLutMaxChannels = 16;
inline constexpr int32_t kLutMaxGrid = 64;
inline constexpr int32_t kLutKind3d = 3;
inline constexpr int32_t kLutKind4d = 4;
inline constexpr int32_t kExtGrayKind = 8;

struct ExtGrayTable {
    int32_t kind;
    int32_t grid_count;
    int32_t channels;
    int32_t target_gamma;
    int32_t value_encoding; // 0: 12-bit values (<= 4079), 1: 8-bit values (<= 255)
    uint8_t grid[256];
    uint32_t* values; // grid_count x channels
};

struct LutInfo {
    LutColorCode channel_codes[kLutMaxChannels];
    int32_t double_gamma[2];
    int32_t channels;
    int32_t target_gamma; // x 100
    int32_t kind;         // kLutKind3d or kLutKind4d
    int32_t grid_count[3];
    uint8_t grid[3][kLutMaxGrid];
    uint8_t* data; // channels bytes per cell, axis 1 slowest
    int32_t encoding;
    ExtGrayTable* ext_gray;
    int32_t duty_factor_4d;
    int32_t clear_ink;
};

int32_t QZVIsInputMono(int32_t input_kind);
int32_t QZVIsInputRgb(int32_t input_kind);
int32_t QZVIsInputCmyk(int32_t input_kind);
int32_t QZVIsInkDirect(int32_t input_kind);

} // namespace hl::genE
