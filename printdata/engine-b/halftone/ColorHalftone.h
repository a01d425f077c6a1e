// Colour (refine) halftone engine of the generation-B imaging library: the engine record, the
// kernels' working record, the set-up that pulls the halftone resources and prepares every
// table the kernels read, the dither-mask reader and the kernel input helpers, and the export
// and import of an engine as one halftone-data block.
//
// Everything lives in two records: HT_STRUCT_tag (the engine handle's state) and
// COLOR_HT_STRUCT_tag (the kernels' working record, kept in work slot
// COLOR_WORK_COLOR_HT_STRUCT). The engine keeps no module state apart from the hook through
// which the dot-size thresholds are filled.
#pragma once

#include "common/MpsRandom.h"
#include "common/Mt19937.h"
#include "common/ResourcePull.h"
#include "engine-b/EngineHandles.h"
#include "engine-b/EngineTypes.h"
#include "engine-b/colour/ColorConversion.h"
#include "engine-b/colour/EncodedResample.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace hl::genB {

class HtBandPlanes;

// The key that reseeds the colour engine after its first resource and at every page end.
inline constexpr uint32_t kDitherNoiseKey[4] = {0x123, 0x234, 0x345, 0x456};

// ---------------------------------------------------------------------------------------------
// Constants shared with the kernels

inline constexpr int32_t LUT_BIT = 6;               // bits per axis of the re-sampled LUT grid
inline constexpr int32_t kLutGridEntries = 1 << 18; // 64 x 64 x 64
inline constexpr uint32_t kLutSlotBytes = 2097156;  // 2^18 entries of 8 bytes, plus 4
inline constexpr int32_t COLOR_ED_SIDE_MARGIN = 30;
inline constexpr int32_t ED_COL_N = 16;
inline constexpr int32_t BORDER_AREA = 0;
inline constexpr int32_t TRANSITION_AREA = 1;
inline constexpr int32_t V_SIZE_MAX = 2147483646;
inline constexpr int32_t AREA_STEP = 32;
inline constexpr int32_t S_DOT_ON = 1;
inline constexpr int32_t M_DOT_ON = 2;
inline constexpr int32_t B_DOT_ON = 3;
inline constexpr int32_t RAND_BIT = 32;
inline constexpr int32_t PRE_NOISE_BIT = 8;
inline constexpr int32_t THRESH_ADD_BASE = 12;
inline constexpr int32_t THRESH_ADD_RAND = 63;
inline constexpr int32_t THRESH_ADD_RAND_BIT = 5;
inline constexpr int32_t CLEAR_EBUFF_MASK = 15;
inline constexpr int32_t EDGE_CHECK_R = 25;
inline constexpr int32_t EDGE_CHECK_G = 25;
inline constexpr int32_t EDGE_CHECK_B = 25;
inline constexpr int32_t EDGE_CHECK_W = 8;
inline constexpr int32_t EDGE_CHECK_WB = 20;
inline constexpr int32_t SRC_ADR_INC = 3;
inline constexpr int32_t INPUT_OFF0 = 0;
inline constexpr int32_t INPUT_OFF1 = 1;
inline constexpr int32_t INPUT_OFF2 = 2;

// Engine variants (HT_STRUCT_tag::ht_type).
inline constexpr int32_t kHtTypeTwoBit = 7;
inline constexpr int32_t kHtTypeOneBit = 8;

// Dot mode: ratio of horizontal to vertical resolution.
enum COLOR_HT_MODE_tag : int32_t {
    D_MODE1x1 = 0,
    D_MODE1x2 = 1,
    D_MODE2x1 = 2,
    D_MODE4x1 = 3,
    D_MODE3x1 = 4,
    D_MODE_NONE = 5,
};

// The 64 levels of the kernels' LUT grid.
extern const uint8_t COLOR_GRID_64[64];

// ---------------------------------------------------------------------------------------------
// Records

// One dot-size threshold entry: small + medium + big, medium + big, big (two bits per dot;
// with one bit per dot all three hold the single rate), scale 4080.
struct SMB_STRUCT_tag {
    int32_t s;
    int32_t m;
    int32_t b;
};
static_assert(sizeof(SMB_STRUCT_tag) == 12);

// One level's entry from its dot rates (small, medium, big; shares of a whole dot, 4080): each
// field the share that dots of its size and larger take. Rates that add up to more than a dot, or
// fall below none, are held to that range, so a damaged resource cannot steer a kernel past its
// threshold tables; valid rates never reach the bounds.
inline SMB_STRUCT_tag CumulativeRates(int64_t small, int64_t medium, int64_t big) {
    auto held = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 4080)); };
    return SMB_STRUCT_tag{held(small + medium + big), held(medium + big), held(big)};
}
// The one-bit entry: one rate for every field.
inline SMB_STRUCT_tag SingleRate(int64_t rate) { return CumulativeRates(0, 0, rate); }

// A start position in the dither mask (mask columns, mask rows).
struct HV_STRUCT_tag {
    int32_t h;
    int32_t v;
};

struct DITHER_MASK_PROPERTY_STRUCT_tag {
    int32_t mask_w;
    int32_t mask_h; // even, a power of two
    int32_t flag_a;
    int32_t reserved;
    int32_t flag_b;
    HV_STRUCT_tag start[8];
};
static_assert(sizeof(DITHER_MASK_PROPERTY_STRUCT_tag) == 21 * 4);

// Eight mask entry indices, one per ink plane.
struct DITHER_MASK_OFFSEST_STRUCT_tag {
    int32_t offset[8];
};

// Entry 2k + b is ink plane k of output buffer b.
struct DBUFF_STRUCT_tag {
    uint8_t* plane[16];
};

// One horizontal area of a line: start column, end column (exclusive), nominal length, and 1
// for a border or the normal area (one table) or 0 for a transition (two tables blended).
struct AREA_STRUCT_tag {
    int32_t start;
    int32_t end;
    int32_t length;
    int32_t single_table;
};
static_assert(sizeof(AREA_STRUCT_tag) == 16);

// Vertical areas: two halves of three start lines followed by three end lines.
struct V_BORDER_INFO_STRUCT_tag {
    int32_t line[2][6];
};

// The kernels' working record (work slot COLOR_WORK_COLOR_HT_STRUCT, zero-filled). Fields
// marked "kernels" are not written by the set-up; their layout belongs to the kernels.
struct COLOR_HT_STRUCT_tag {
    uint32_t* lut[2];        // re-sampled LUT 0 and 1 (equal with one LUT)
    int32_t lut_entry_bytes; // bytes per entry of the LUT record before packing
    int32_t ink_num;         // 4, 6, 7 or 8
    int32_t pre_tbl_thresh[256];
    int32_t adapted_thresh[256];
    int32_t kernel_table[256];   // kernels
    int32_t dot_mode;            // COLOR_HT_MODE_tag
    int32_t kernel_area_a[3072]; // kernels
    SMB_STRUCT_tag smb[9][3][512];
    uint32_t dot_rate[8][256][8];
    int32_t kernel_area_b[18432]; // kernels
    DITHER_MASK_PROPERTY_STRUCT_tag dither_prop;
    int16_t* dither_mask;
    MT_STRUCT_tag mt;
    INP_COLOR_GRID_STRUCT_tag inp_grid;
    uint32_t ebuf_size;
    void* ebuf;
    int32_t* ebuf_odd[8];  // error row 2k+1 of plane k, at cell COLOR_ED_SIDE_MARGIN
    int32_t* ebuf_even[8]; // error row 2k of plane k, at cell COLOR_ED_SIDE_MARGIN
    uint32_t* edge_flags;  // one bit per 2x2 cell of a band, 32 cells a word
    uint32_t* ink_cells[8];
    AREA_STRUCT_tag h_area[5]; // kernels: the line's five horizontal areas
    int32_t border_info[2][4];
    V_BORDER_INFO_STRUCT_tag v_border;
    int32_t input_type;
    int32_t width;
    int32_t ht_info_13;
    int32_t out_bits;
    int32_t h_conv_mode;
    int32_t dual_out;
    const uint8_t* const* in_lines; // four input lines (band)
    uint8_t* const* out_planes;     // output lines (band)
    uint32_t out_stride;
    int32_t first_bit;
    int32_t pixel_count;
    int32_t start_pixel;
    int32_t in_line_num;
    int32_t line_no;
    int32_t prev_line_no;
    int32_t method;
    int32_t band_end;
    int32_t kernel_word; // kernels
    // Kernels that draw from the four-word generator keep its state here, and per ink table
    // index the ink's halftone type (1 error diffusion, 0 dither); this engine's own kernels
    // read neither.
    pd::MPS_RAND_STRUCT_tag mps_rand;
    int32_t ink_ht_type[8];
};

// Edge flags and the eight cell lines, passed by value to the input stage.
struct INK_BUFFER_STRUCT_tag {
    uint32_t* edge_flags;
    uint32_t* ink_cells[8];
};

// Steps of the colour halftone set-up's resource pull: the halftone resource named by the LUT
// (which sets up the kernels' state), then the dither mask with the dot-size tables.
enum class HtStep : int32_t {
    Created,
    HalftoneResource,
    DitherMask,
};

// One colour halftone engine (one zero-filled block from the memory manager).
struct HT_STRUCT_tag {
    HT_INFO ht_info;
    LUT_STRUCT lut[2];
    WORK_STRUCT_tag work[kColourWorkSlots];
    COLOR_HT_STRUCT_tag* color_ht;
    int32_t lut_num;
    pd::ResourcePull<HtStep> pull;
    int32_t ht_type;
    void* self_handle;
    // The four arranged input lines of the running band (the kernels read them through
    // color_ht->in_lines).
    const uint8_t* band_lines[4];
    // Threads the set-up's LUT re-sampling may use (0 or 1: the calling thread only).
    int32_t setup_threads;
};

// ---------------------------------------------------------------------------------------------
// Halftone-data block (export and import)

struct SlutSml {
    int32_t count;
    int32_t size_num; // 1 or 3
    uint8_t reserved[8];
    const uint8_t* data; // 256 or 512 rows of size_num 16-bit little-endian rates
    int32_t rows;        // 256 or 512
};

struct SlutDtColorOffs {
    int32_t count;
    int32_t h;
    int32_t v;
};

struct SlutData {
    int32_t lut_count;
    int32_t kind; // 1 colour, 2 monochrome photo
    int32_t entry_bytes;
    int32_t grid_points;
    int32_t lut_byte5;
    const uint8_t* lut_data;
    size_t lut_data_bytes; // bytes available from lut_data to the end of its record
    SlutSml sml[8];
    int32_t grid_count;
    int32_t grid_num;
    const uint8_t* grid;
    int32_t mask_count;
    int32_t mask_w;
    int32_t mask_h;
    int32_t mask_byte8;
    int32_t mask_layout;
    int32_t mask_word10;
    const uint8_t* mask; // 16-bit little-endian values
    size_t mask_bytes;   // bytes available from mask to the end of its record
    SlutDtColorOffs offs[8];
};

extern const int32_t ItfHeaderColorOrder[8];

// ---------------------------------------------------------------------------------------------
// Engine set-up

int32_t color_halftone_new(const HT_INFO* ht, LUT_STRUCT* const* luts, int32_t* next,
                           HT_STRUCT_tag** engine);
// The two table-building steps of the colour set-up, which every generation's set-up runs in
// its own pull:
// - the working state from the settings and LUT records (work slots for the state, the LUTs,
//   the error and the ink buffers; dot mode, ink count, re-sampled and packed LUTs, grid
//   positions, error-diffusion thresholds). Names no next resource. kStatusBadArgument for a
//   width outside 0..2^24; kStatusBadResource for dot mode D_MODE_NONE, an output type without
//   an ink count, or a LUT entry too narrow for it; the allocation or re-sampling code.
// - the dither mask with the dot-size thresholds and the border records; *next becomes -1 when
//   HT_INFO word kHtBorderInfo is 0, else the first LUT record's extra resource (two bits per
//   dot; one bit: kStatusBadResource). The mask reader's or the dot-size tables' code.
int32_t color_build_working_state(HT_STRUCT_tag* ht);
// The dither mask a dot mode asks for when the LUT record names none: 701 (1x1), 704 (1x2),
// 702 (2x1), 703 (4x1); -1 for any other dot mode.
int32_t color_dot_mode_dither_mask(int32_t dot_mode);
int32_t color_set_dither_and_tables(HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                    int32_t* next);
int32_t color_halftone_set_resouce(HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                   int32_t* next);
COLOR_HT_MODE_tag get_mode(int32_t h_res, int32_t v_res);
// The ink planes of an output type (HT_INFO word kHtOutputType): 4 for types 1 and 5, 6 for 3,
// 7 for 4, 6 and 7, 8 for 9; 0 for any other type.
int32_t get_ink_count(int32_t output_type);
int32_t color_halftone_new_select_halftone_type(int32_t out_bits);
void set_color_adapted_thresh(int32_t dot_mode, int32_t out_bits, int32_t* table);
void make_color_adapted_thresh(int32_t* table, const int32_t* levels, const int32_t* thresh,
                               int32_t count, int32_t shift);
void set_color_pre_tbl_thresh(int32_t* table, const uint8_t* points);
void init_border_info_struct(COLOR_HT_STRUCT_tag* state);
void init_v_border_info_struct(V_BORDER_INFO_STRUCT_tag* border);
int32_t color_rebuild_lut_3d(HT_STRUCT_tag* ht, int32_t n);
// The re-sampling of color_rebuild_lut_3d for any generation's engine: `rec`'s cube grid (2..64
// points per axis, rising from 0 to 255, a table present; else kStatusBadResource) described in
// `grid`, `rec` rewritten to the 64-point grid COLOR_GRID_64, and the 64 x 64 x 64 points of
// `rec`'s channel count written to `out`; enc_dec_lut_rebuild's result.
int32_t rebuild_lut_3d_64(LUT_STRUCT& rec, INP_COLOR_GRID_STRUCT_tag& grid, uint8_t* out,
                          int32_t threads);
uint32_t RAND(MT_STRUCT_tag* mt);
int16_t color_le_to_int16(const uint8_t* p);
int32_t color_le_to_int32(const uint8_t* p);
int32_t set_gmd_params_to_ht_handle(void* a, void* b, void* c);

// Dot-size thresholds and rates of the colour state from the LUT record's dot-size tables
// (`smb_info` of LUT_STRUCT). Defined by the dot-size module.
int32_t alt_set_color_smb_tbl(SMB_STRUCT_tag (*smb)[3][512], uint32_t (*dot_rate)[256][8],
                              const void* smb_info, int32_t output_type, int32_t out_bits);
using ColorSmbTableFn = int32_t (*)(SMB_STRUCT_tag (*smb)[3][512], uint32_t (*dot_rate)[256][8],
                                    const void* smb_info, int32_t output_type, int32_t out_bits);
// Replaces the threshold builder of the set-up's second step (tests use stand-ins); null
// restores alt_set_color_smb_tbl.
void ColorHtSetSmbTable(ColorSmbTableFn fn);

// ---------------------------------------------------------------------------------------------
// Dither mask and kernel input

int32_t check_dither_mask_resource(const uint8_t* res, size_t len, int32_t ink_num);
int32_t set_dither_matrix(HT_STRUCT_tag* ht, const uint8_t* res, size_t len);
// The W x H cells of a dither-matrix resource's `data` into `mask` (W x H + 2 entries) in the
// mask's row-pair order, cells 0 and 1 again after them: copied as they stand when `interleaved`
// (the data then hold all W x H + 2), else placed from rows stored one after the other. The
// caller has checked that the data hold them.
void load_dither_mask_cells(const uint8_t* data, int32_t w, int32_t h, bool interleaved,
                            int16_t* mask);
int32_t get_offset(int32_t x0, int32_t y0, int32_t mask_w, int32_t mask_h, HV_STRUCT_tag start);
DITHER_MASK_OFFSEST_STRUCT_tag init_dither_mask_offset(DITHER_MASK_PROPERTY_STRUCT_tag prop,
                                                       int32_t x0, int32_t y0);
void set_offset(DITHER_MASK_OFFSEST_STRUCT_tag* offsets, int32_t mask);
// Copies the input-step row of a horizontal-conversion mode (-1 entries end it; modes without
// a row give nine -1) and returns its ninth entry.
int32_t get_input_step(int32_t mode, int32_t* step9);
void init_input_buffer(const uint8_t** lines4, const COLOR_HT_STRUCT_tag* state);
DBUFF_STRUCT_tag init_dbuff_struct(uint8_t* const* buffers, uint32_t plane_distance,
                                   int32_t buffer_count, int32_t ink_num);
// Inks and bytes per pixel of a direct-ink input type; false for any other type.
bool directInkFormat(int32_t input_type, int32_t* inks, int32_t* bytes_per_pixel);
int32_t input_ink_direct(COLOR_HT_STRUCT_tag* state);
// Whether a horizontal-conversion mode's direct ink cells each repeat one input byte in all four
// of their bytes (every mode but 0 and -1, which read two pixels of both lines).
bool directCellsRepeatByte(int32_t h_conv_mode);
// input_ink_direct for those modes, into `lines` (indexed as the cell lines) as the one byte
// each cell word would repeat; kStatusBadResource for any other mode.
int32_t input_ink_direct_bytes(COLOR_HT_STRUCT_tag* state, uint8_t* const* lines);
// The cell words of `count` such bytes.
void widen_cell_bytes(const uint8_t* bytes, uint32_t* words, size_t count);
void input_ink_direct2x2(const uint8_t* line0, const uint8_t* line1, INK_BUFFER_STRUCT_tag cells,
                         int32_t input_type, int32_t bytes_per_pixel);

// ---------------------------------------------------------------------------------------------
// Halftone-data block

int32_t ReadE3Slut(SlutData* out, const uint8_t* block, size_t len);
void read_smb_data(SlutSml* sml, const uint8_t* data, size_t len);
void read_dt_offset(SlutDtColorOffs* offs, const uint8_t* data, size_t len);
const void* RefGetHtData(HT_STRUCT_tag* ht, uint32_t* size);
void write_itf_header(uint8_t* at, uint32_t kind, uint32_t length);
uint32_t align4_size(uint32_t bytes);
int32_t RefInitFromHtData(HT_STRUCT_tag** engine, const SlutData* data);
int32_t RefSetRRhHtData(HT_STRUCT_tag* ht, int32_t h_res, int32_t v_res, int32_t expansion,
                        int32_t unused1, int32_t max_width, int32_t method, int32_t unused2,
                        int32_t input_type);
// The same page set-up with the page end (the random source's seeding) of another generation.
int32_t RefSetRRhHtDataWith(int32_t (*page_end)(void* engine), HT_STRUCT_tag* ht, int32_t h_res,
                            int32_t v_res, int32_t expansion, int32_t max_width, int32_t method,
                            int32_t input_type);

// Kernels for six and seven inks: not part of this version, every call answers kStatusBadArgument.
int32_t ked2i6d_D_MODE2x1_COLOR_6(COLOR_HT_STRUCT_tag* state);
int32_t ked2i6d_D_MODE2x1_COLOR_7(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE1x1_COLOR_6(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE1x1_COLOR_7(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE1x2_COLOR_6(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE1x2_COLOR_7(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE2x1_COLOR_6(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE2x1_COLOR_7(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE4x1_COLOR_6(COLOR_HT_STRUCT_tag* state);
int32_t ked4i6d_D_MODE4x1_COLOR_7(COLOR_HT_STRUCT_tag* state);

// ---------------------------------------------------------------------------------------------
// Colour engine behind the halftone handle (kind 1)

int32_t Refine_HalftoneNew(const HT_INFO* ht, void* const* luts, const void* reserved,
                           int32_t* next, void** engine);
int32_t Refine_HalftoneSetResource(void* engine, const uint8_t* data, size_t length, int32_t* next);
// The same with another generation's set-up step and seeding of the random source: the step
// runs for engine types kHtTypeOneBit and kHtTypeTwoBit (others answer 0 doing nothing); after
// the first resource, whatever the step's result, `seed` runs on the working state.
using ColorSetUpStep = int32_t (*)(HT_STRUCT_tag* ht, const uint8_t* res, size_t len,
                                   int32_t* next);
int32_t Refine_HalftoneSetResourceWith(ColorSetUpStep set_up,
                                       void (*seed)(COLOR_HT_STRUCT_tag* state), void* engine,
                                       const uint8_t* data, size_t length, int32_t* next);
int32_t Refine_Halftone(void* engine, const uint8_t* const* src, uint8_t* const* dst,
                        uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                        uint32_t start_x, uint32_t lines, uint32_t line_no, int32_t reserved,
                        void* reserved_ptr);
// Refine_Halftone in two steps (BandPlanes.h): the ordered step here, the planes left in
// `planes`. Answers kStatusWaitForPlanes, having changed nothing, when the band needs `idle` (no
// plane of an earlier band running) and it is not given; a band without a split form runs whole.
// The band entry, with the kernel chosen by `select` from bits per dot, dot mode and ink count
// (a null kernel ends the band with 0 and no output): each generation passes its own table.
using ColorKernelSelector = ColorKernel (*)(int32_t bits_per_dot, int32_t dot_mode,
                                            int32_t ink_count);
int32_t Refine_HalftoneBand(ColorKernelSelector select, void* engine, const uint8_t* const* src,
                            uint8_t* const* dst, uint32_t out_line_bytes, int32_t bit_offset,
                            uint32_t pixels, uint32_t start_x, uint32_t lines, uint32_t line_no);
int32_t Refine_HalftoneSplit(void* engine, const uint8_t* const* src, uint8_t* const* dst,
                             uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                             uint32_t start_x, uint32_t lines, uint32_t line_no, bool idle,
                             HtBandPlanes& planes);
// The same over another generation's kernel table and the split forms of its kernels
// (`select_split`; a null split form runs the band whole with the kernel of `select`).
using SplitKernelSelector = SplitKernel (*)(int32_t bits_per_dot, int32_t dot_mode,
                                            int32_t ink_count);
int32_t Refine_HalftoneSplitWith(ColorKernelSelector select, SplitKernelSelector select_split,
                                 void* engine, const uint8_t* const* src, uint8_t* const* dst,
                                 uint32_t out_line_bytes, int32_t bit_offset, uint32_t pixels,
                                 uint32_t start_x, uint32_t lines, uint32_t line_no, bool idle,
                                 HtBandPlanes& planes);
// Threads the set-up (the resources still to come) may use for its table work; 0 or 1: the
// calling thread only. kStatusBadArgument for a null engine or a negative count.
int32_t Refine_HalftoneSetUpThreads(void* engine, int32_t threads);
int32_t Refine_HalftonePageEnd(void* engine);
int32_t Refine_HalftoneDelete(void* engine);
int32_t Refine_HalftoneLock(void* engine);
int32_t Refine_HalftoneUnlock(void* engine);
int32_t Refine_HalftoneWorkSize(void* engine);

// The entry table installed for kind 1 in the handle layer.
extern const HtEngineOps kRefineHtOps;

} // namespace hl::genB
