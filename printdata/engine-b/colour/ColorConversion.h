// Colour conversion engine of the generation-B imaging library: the engine record, the
// finished colour table, the resource pull and the table operations built on them.
//
// Memory model: every block comes from the handle memory manager and is kept as a
// handle/pointer pair, exactly as the movable-memory model expects. Only the LUT record and
// its grid data move (OrgCmLock/OrgCmUnlock); every other block stays locked for the engine's
// life.
#pragma once

#include "common/ResourcePull.h"
#include "engine-b/EngineTypes.h"

#include <cstddef>
#include <cstdint>

namespace hl::genB {

// Preview enhancement record.
struct ENH_INFO {
    int32_t mode; // 0 none .. 3
};

// Option tags read by the colour engine.
inline constexpr int32_t kTagPreviewGamma = 1;
inline constexpr int32_t kTagToneRecord = 256;
inline constexpr int32_t kTagToneCurve = 257;
inline constexpr int32_t kTagCustomLutSwitch = 272;
inline constexpr int32_t kTagCustomLutKind = 288;
inline constexpr int32_t kTagCalibRecord = 560;
inline constexpr int32_t kTagDutyControl = 768;
inline constexpr int32_t kTagClearInkOff = 1024;

// Documented block sizes (work-size answers use these).
inline constexpr int32_t kCmStructBytes = 1568;
inline constexpr int32_t kLutStructBytes = 150252;
inline constexpr int32_t kLutWorkBlockBytes = 12344;
inline constexpr int32_t kAddRcBytes = 796;
inline constexpr int32_t kGray16RecBytes = 284;

// ---------------------------------------------------------------------------------------------
// Records

// The cell of each input level 0..255 on one axis of a table: the index m >= 1 of the upper
// node of the cell that holds the level. Built whenever the axis is set (cmBuildAxisCells), so
// the per-pixel path looks the cell up instead of searching the axis.
struct AxisCells {
    uint8_t cell[256];
};

// Additional RGB-to-RGB LUT (custom LUT and second additional LUT).
struct Add_Rc {
    void* data_handle;
    uint8_t* data;
    uint8_t outputs;
    int32_t grid_r, grid_g, grid_b;
    int32_t axis_r[64], axis_g[64], axis_b[64];
    AxisCells cells_r, cells_g, cells_b;
};

// 16-bit gray table record of a format-2 LUT.
struct GRAY16_REC {
    int32_t kind;
    int32_t points;
    int32_t channels;
    int32_t param;
    int32_t enc_flag;
    uint8_t axis[256];
    uint16_t* table;
    void* table_handle;
};

struct SOURCE_PROFILE_INFO {
    void* grid_handle;
    uint16_t* grid; // n*n*n nodes of three 16-bit values, red slowest
    int32_t kind;   // 0 none, 1 Lab, 2 RGB, 3 grid positions only
    int32_t channels;
    int32_t iptg_first;
    int32_t gray_axis;
    int32_t gray_enable;
    int32_t grdi_version;
    int32_t grdi_scale;
    uint8_t* lut_copy;
    void* lut_copy_handle;
    int32_t points_r, points_g, points_b;
    int32_t pos_r[64], pos_g[64], pos_b[64];
};

// Storage of the dot-size tables; the dot-size module owns its layout.
inline constexpr size_t kSmbTotalInfoBytes = 148000;

// The colour-identification calibration of one colour as an engine set up for an export keeps
// it instead of applying it: per dot size the patch numbers its selections name (255 none), and
// the dot-rate resource's data of that size (kind 0: 256 rates by measured value; kind 1: the
// line x0, y0, x1, y1), as the resource stores them. One block of the memory manager, held by
// the LUT (LUT_STRUCT::calib_export).
struct SmbCalibColour {
    int32_t code;
    int32_t sizes;      // 1 .. 3
    int32_t chosen_num; // selections per size: 1 or 2 (colour), up to 255 (monochrome photo)
    uint8_t chosen[3][255];
    int32_t rate_kind; // 0 tables, 1 lines
    uint16_t rates[3][256];
    uint16_t line[3][4];
};
struct SmbCalibExport {
    int32_t count; // colours kept, at most 12
    SmbCalibColour colour[12];
};

struct LUT_STRUCT {
    int32_t encode;
    int32_t outputs;
    int32_t colour;
    int32_t extra[4];
    int32_t gamma_a, gamma_b;
    uint8_t ink_codes[16];
    int32_t grid_r, grid_g, grid_b, grid_k;
    uint8_t axis_r[64], axis_g[64], axis_b[64], axis_k[64];
    uint8_t mono_table[256];
    uint8_t* data;
    void* data_handle;
    int32_t lut_id;
    int32_t ht_id;
    int32_t smb_ids[6];
    int32_t mode_value;
    int32_t encode_info[3]; // a, b, c
    uint8_t* extra_data;
    void* extra_handle;
    void* self_handle;
    void* gray16_handle;
    GRAY16_REC* gray16;
    int32_t version;
    int32_t calib_applied;
    void* work_block;
    void* work_handle;
    void* ink_id_handle;
    uint8_t* ink_id_table;
    alignas(8) uint8_t smb_info[kSmbTotalInfoBytes];
    // Made only by a colour management set up for an export, and released with the LUT.
    SmbCalibExport* calib_export;
    void* calib_export_handle;
    int32_t ubec_ids[4];
    int32_t rebuilt_grid_count;
    int32_t rebuilt;
    int32_t rebuilt_grid[64];
    AxisCells cells_r, cells_g, cells_b; // of axis_r, axis_g, axis_b
};
static_assert(sizeof(LUT_STRUCT) <= static_cast<size_t>(kLutStructBytes));

// Steps of the colour engine's resource pull, in the order of the resources it asks for; the
// calibration module's resources follow from Calibration on, one step each.
enum class CmStep : int32_t {
    Created,
    LutId,
    CustomLut,
    AddLut2,
    Matrix,
    SourceProfile,
    MainLut,
    DotSize,
    Calibration,
};

struct CALIB_STRUCT; // dot-size calibration state, owned by the calibration module

// What differs between the generations that run this colour engine. An engine keeps the rules it
// was made with (OrgCmNewWith); OrgCmNew makes one with core B's, the defaults.
struct CmRules {
    // LUT-ID texts of an older version are refused (kStatusBadResource).
    int32_t oldest_lut_id_version = 0;
    // The header columns of a version-500 LUT-ID text are tied to the table versions that brought
    // them (the SMB-ID columns with their four area columns from 510, "srcProf-ID" from 520, the
    // ubec columns from 521). Without it any version may carry them, and "upper" may be absent
    // or stand first even with an "SMB-ID" column.
    bool versioned_columns = true;
    // The three resource columns after the LUT number must hold -1 (a row naming a resource
    // there is refused at the LUT-ID step); otherwise they name the custom LUT, the second
    // additional LUT and the matrix.
    bool extra_columns_unused = false;
    // The main LUT must be of the tagged format ('5' at byte 15); otherwise the fixed-header
    // format is read as well.
    bool tagged_lut_only = false;
    // The tone-curve step runs after the main LUT's adjustments.
    bool tone_curve = true;
    // Option data are read only within the length their entry carries (an entry without a
    // length counts as empty): the calibration record through CmDotSizeStage::read_calib_record.
    bool option_lengths = false;
    // A tagged LUT without its "encd" block is refused; otherwise the block's values follow
    // from the "clut" kind.
    bool encd_required = false;
    // The "mlut" block is the monochrome LUT of output type 0 (byte 7 its level count n, 2 to
    // 64; n levels from byte 8, then n values: the table's nodes (i, i, i)), and "clut",
    // "cgry", "gmcn" and "egry" are then disregarded; other output types disregard "mlut".
    // Otherwise "mlut" carries the neutral black values of a grey job's colour table.
    bool mono_lut_from_mlut = false;
    // A LUT whose "clut" kind is 0 fails the ink-amount step (kStatusBadResource), with or
    // without an ink-amount option.
    bool duty_refuses_kind_0 = true;
    // The rebuild grid of n points looks for the grid levels that anchor its spline (the first
    // above 84 and the first above 209) among its own first n positions; otherwise among the
    // grid's points. A grid whose only levels above 209 lie past the n-th point is then refused.
    bool rebuild_anchors_within_new_points = false;
    // The spline's control points may fall back by a step at the tail (a last level above 209
    // that stands at the very end of the grid); only a step of zero width is refused. Otherwise
    // any step that does not rise is refused.
    bool rebuild_allows_falling_tail = false;
    // The most values colour-identification data (option tag 514) may carry (at most 254);
    // data stating more are refused (kStatusBadArgument).
    int32_t colour_id_values_max = 128;
};
inline constexpr CmRules kCmRulesB{};

// ---------------------------------------------------------------------------------------------
// Dot-size and calibration stage (steps 7 and above). These belong to the dot-size table and
// calibration modules (DotSizeStage() in engine-b/halftone/DotSizeCalib.h, core B's own); an
// engine keeps the table it was made with (OrgCmNewWith) and calls them through it, so that a
// generation supplies its own and tests script them. A null entry makes the corresponding step
// refuse with kStatusBadResource.
struct CM_STRUCT;

struct CmDotSizeStage {
    int (*get_smb_from_resource)(void* smb_info, const uint8_t* res, size_t len);
    int (*trans_dotrate_to_output_bit_per_color)(void* smb_info, int32_t out_bits);
    int (*trans_other_color)(void* smb_info, int32_t output_type);
    int (*read_calib_data_400)(void* smb_info, const void* record);
    // Names the first calibration resource (or -1) in *next.
    int (*CalibNew)(CM_STRUCT* cm, const CMM_INFO* cmm, const HT_INFO* ht, CALIB_STRUCT** calib,
                    int32_t* next);
    int (*CalibSetResource)(CALIB_STRUCT* calib, CM_STRUCT* cm, const uint8_t* res, size_t len,
                            int32_t* next);
    int (*CalibDelete)(CALIB_STRUCT* calib);
    // Whether a calibration record that read_calib_data_400 refuses (1 or 2) fails the step with
    // kStatusCalibRefused, so that a job asking for a calibration never prints without it;
    // otherwise the job goes on uncalibrated.
    bool refused_record_fails = false;
    // The code such a refusal fails the step with.
    int32_t refused_record_code = kStatusCalibRefused;
    // The calibration record reader of an engine whose rules carry option lengths: the record
    // and the bytes its option entry holds; the codes of read_calib_data_400. Null: such an
    // engine treats every record as refused (1).
    int (*read_calib_record)(void* smb_info, const uint8_t* record, size_t length) = nullptr;
};

struct CM_STRUCT {
    void* self_handle;
    CMM_INFO cmm_info;
    HT_INFO ht_info;
    pd::ResourcePull<CmStep> pull;
    LUT_STRUCT* lut;
    void* lut_handle;
    CALIB_STRUCT* calib;
    uint8_t* gray_nodes;
    void* gray_nodes_handle;
    int32_t gray_nodes_loaded; // 1 once the LUT supplied gray nodes for graphics mode
    int16_t doc_type;
    int16_t lut_format;
    int16_t k_channel;
    int16_t pixel_stride;
    int16_t r_offset, g_offset, b_offset;
    int16_t cmy_reduce[4];
    int16_t rgb_reduce[3];
    int16_t hue_shift[3];
    int16_t chroma;
    int16_t version;
    uint8_t graph_gamma[256];
    int32_t lut_base;
    int32_t lut_res;
    int32_t ht_id;
    int32_t preview_gamma;
    int32_t space_matrix[9];
    int32_t matrix_gamma;
    int32_t user_matrix[9];
    int32_t calib_id;
    int32_t custom_lut_res;
    int32_t add_lut_res;
    int32_t matrix_res;
    int32_t smb_res;
    int32_t mode_value;
    int32_t custom_count;
    int32_t custom_offset[3];
    void* add_lut_handle[2];
    Add_Rc* add_lut[2];
    char ink_set[16];
    int32_t smb_ids[5];
    char micro[16];
    int32_t src_profile_res;
    SOURCE_PROFILE_INFO src;
    CmRules rules;
    CmDotSizeStage stage; // the dot-size and calibration stage the engine was made with
    // 1: set up for an export of the halftone data; the colour-identification calibration is
    // then prepared (its selections and rates kept in the LUT's calib_export) instead of applied.
    int32_t export_flag;
};

// ---------------------------------------------------------------------------------------------
// Engine (resource pull). Every resource is passed with its length; data that would be read
// past the end is refused with kStatusBadResource.

int OrgCmNew(const CMM_INFO* cmm, const HT_INFO* ht, const void* reserved, int32_t* next,
             CM_STRUCT** engine);
// OrgCmNew with a generation's rules and dot-size stage, which the engine keeps.
int OrgCmNewWith(const CmRules& rules, const CmDotSizeStage& stage, const CMM_INFO* cmm,
                 const HT_INFO* ht, int32_t* next, CM_STRUCT** engine);
int OrgCmSetResource(CM_STRUCT* cm, const uint8_t* res, size_t len, int32_t* next);
LUT_STRUCT* OrgCmGetLut(CM_STRUCT* cm);
int OrgCmLock(CM_STRUCT* cm);
int OrgCmUnlock(CM_STRUCT* cm);
int OrgCmDelete(CM_STRUCT* cm);
int32_t OrgCmWorkSize(CM_STRUCT* cm);
int cmParamCheck();
void err_ingore_work_free(CM_STRUCT* cm);
int ceDelete(CM_STRUCT* cm);

struct PREVIEW_STRUCT;

struct MemManager {
    void* h1;
    void* h2;
    void* h3;
    PREVIEW_STRUCT* preview;
    int32_t preview_created;
    void* h4;
};
int mem_free_proc1(MemManager* mm);

// LUT-ID text
int32_t cmGetLutID(CM_STRUCT* cm, const uint8_t* text, size_t len, int* err);
int detect_itemlist_name(const char* line, const char* name);

// LUT resources
int cmSetLut(CM_STRUCT* cm, const uint8_t* res, size_t len);
int cmSetLut2(CM_STRUCT* cm, const uint8_t* res, size_t len);
int cmSetAddLut(CM_STRUCT* cm, const uint8_t* res, size_t len, Add_Rc* rc);
int cmSetMatrix(CM_STRUCT* cm, const uint8_t* res, size_t len);
int32_t cmCustomLutNew(CM_STRUCT* cm);
int lut4d_k_dbg_encode(uint8_t* data, int32_t gamma_a, int32_t gamma_b, int32_t count,
                       int32_t outputs);
int32_t GetLutEncodeInfo(const LUT_STRUCT* lut, int32_t selector);
// The gain g(u) and the black encoding E(u) of the value encoding.
int32_t cmLutGain(int32_t u, int32_t gamma_a, int32_t gamma_b);
int32_t cmLutEncodeBlack(int32_t u, int32_t gamma_a, int32_t gamma_b);

// Interpolation and colour translation
// Builds the cell tables of a table's r, g and b axes; every reader that sets the axes calls it.
void cmBuildAxisCells(LUT_STRUCT* lut);
void cmBuildAxisCells(Add_Rc* rc);
int cmTranslateColor4D(const LUT_STRUCT* lut, int32_t r, int32_t g, int32_t b, int32_t k,
                       uint8_t* out);
int cmTranslateColorSpace(const CM_STRUCT* cm, uint8_t* pixels, int32_t count, const Add_Rc* rc);
void cmMakeGammaTbl(int32_t* tbl256, int32_t* tbl512, int32_t gamma_a, int32_t gamma_b);
void cmCalcMatrix(const CM_STRUCT* cm, int32_t* result);
int cmTranslateMatrix(const CM_STRUCT* cm, uint8_t* pixels, const int32_t* tbl256,
                      const int32_t* tbl512, const int32_t* matrix, int32_t count);
int CmTranslateColors_Gray16(const CM_STRUCT* cm, int32_t count, const uint8_t* pixels,
                             uint16_t* out, const void* unused1, const void* unused2);
void* getColorControlTagPointer(const CMM_INFO* cmm, int32_t tag);
// The first option entry with the tag; null when there is no list or no such entry.
const CMM_OPTION_ENTRY* getColorControlTag(const CMM_INFO* cmm, int32_t tag);

// Source profile and dual-LUT rebuild
int cmSetSourceProfile(CM_STRUCT* cm, const uint8_t* prof, size_t len);
int rebuild_dual_lut(CM_STRUCT* cm);
int dlp_grid_to_rebuild_grid_position(CM_STRUCT* cm);
int make_grid_value_smartis(CM_STRUCT* cm, int32_t count);
uint32_t cmm_dbg_gamma_decode_core(uint32_t a, uint32_t b, uint32_t c);
int LinearInterporate_source_16bit(const SOURCE_PROFILE_INFO* src, uint32_t pos, uint16_t* rgb);
uint32_t reduce(uint32_t* a, uint32_t* b);

// Adjustments
int cmModifyGraphTable(CM_STRUCT* cm);
int cmModify3DLutRGB(CM_STRUCT* cm);
int cmModifyGray16LUT(CM_STRUCT* cm, const CMM_INFO* cmm, const ENH_INFO* enh, int32_t pixel_type,
                      PREVIEW_STRUCT* preview, int32_t gray_param);
int cmToneCurve(CM_STRUCT* cm);
int Duty_User_Control(CM_STRUCT* cm);
int duty_ctrl_gray16bit(uint8_t* grid, int32_t grid_size, int32_t selector, uint8_t* mono,
                        int32_t mono_size, uint16_t* gray, int32_t gray_count, int32_t gray_flag,
                        int32_t factor, int32_t gamma_b, int32_t gamma_a);
void make_convert_table(uint8_t* out, int32_t factor, int32_t gamma_b, int32_t gamma_a);
int Clear_Ink_Off(CM_STRUCT* cm);
int set_clear_ink_zero(LUT_STRUCT* lut);
int cmSetMonoTable(CM_STRUCT* cm);
void CcCMYReduce(int32_t* c, int32_t* m, int32_t* y, int32_t a, int32_t b, int32_t cc);
void CcRGBReduce(int32_t* c, int32_t* m, int32_t* y, int32_t a, int32_t b, int32_t cc);
void CcShift(int32_t* c, int32_t* m, int32_t* y, int32_t a, int32_t b, int32_t cc);
void cmGraphGammaConv(int32_t* c, int32_t* m, int32_t* y, const uint8_t* table);
void CcMatrix(int32_t* c, int32_t* m, int32_t* y, const int16_t* table);

} // namespace hl::genB

// Exported colour translation (C linkage).
extern "C" int CmTranslateColors(hl::genB::CM_STRUCT* cm, int32_t count, const uint8_t* pixels,
                                 uint8_t* out);
