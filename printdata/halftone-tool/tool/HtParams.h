// The halftone tool's settings records and the services that hang on them: resource naming
// and loading (with the `s_rc` override list), the two user calibration records, the
// ink-limit lookup in resource 0 and the whole-file readers.
//
// One tool run owns one set of records (ToolRecords); nothing here is process-wide, so a
// second run never sees the first one's values.
#pragma once

#include "road/JobRequest.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl::genB {

// Colour-conversion settings; copied word for word into the engine's CMM_INFO.
struct HtCmmInfo {
    int32_t reserved = 0;
    int32_t bright = 0;
    int32_t cont = 0;
    int32_t satu = 0;
    int32_t r_st = 0;
    int32_t g_st = 0;
    int32_t b_st = 0;
    int32_t cm_sub_type = 0;
    int32_t media_type = 0;
    int32_t os_cmm_type = 0;
    int32_t auto_black = 0;  // the colour mode, set from intent / intent2 by the tool main
    int32_t black_ratio = 0; // 0, 25 or 50, from bk_ink
};
static_assert(sizeof(HtCmmInfo) == 48);

// Halftone settings, with the tool's defaults.
struct HtHtInfo {
    int32_t ht_type = 1;
    int32_t ht_sub_type = 0;
    int32_t input_type = 1; // engine input kind
    int32_t output_type = 0;
    int32_t h_res = 720;
    int32_t v_res = 720;
    int32_t output_bits = 1;
    int32_t fast720 = 0;
    int32_t h_conversion = 0;
    int32_t v_conversion = 0; // every halftoned line becomes v_conversion + 1 output lines
    int32_t h_size_max = 0;
    int32_t edge = 0;
    int32_t reserved[2] = {0, 0};
};
static_assert(sizeof(HtHtInfo) == 56);

// A user calibration record named by `gradmender_data` (a calibration record) or `smb_calib`
// (dot-size index correction data, the colour-identification data of the job's third path).
struct UserCmCalibData {
    int32_t present = 0;
    std::vector<uint8_t> bytes; // loaded bytes, empty until loaded
    std::string path;

    // Reads the regular file named by `path` whole (the open never blocks), at most
    // road::kMaxThirdPathBytes: the colour engine takes the data by address, so data that do not
    // hold all their header promises (road::ThirdPathDataIsWhole) are refused. False (after its
    // message) when the file cannot be read or is refused.
    bool LoadFile(road::CalibrationData kind);
};

// Input forms of the tool.
enum class InputKind : int32_t { Tiff = 0, Pattern = 1, Constant = 2, None = 3 };

// Capacities of the fixed text fields, terminator included. A path longer than its field is
// refused, never cut.
inline constexpr std::size_t kPathField = 1024;
inline constexpr std::size_t kRcExtField = 10;
inline constexpr std::size_t kMwNameField = 16;
inline constexpr std::size_t kCalTextField = 256;

// Number of keyword ids (the raw value table has one slot per id).
inline constexpr int32_t kParaIdCount = 85;

// One entry of the resource override list.
struct RcOverride {
    int32_t number;
    std::string name;
};

// The tool's large settings record (defaults as the tool starts with them).
struct HtInternalParamST {
    int16_t order_opt = 1;
    int32_t y_expand = 1;
    int32_t x_expand = 1;
    int32_t res_cnv_mode = 0; // 0 none, 1 tiffonly, 2 sdpi, 3 tst, 4 a4
    int32_t res_cnv_dpi = 0;
    int32_t in_width = 0;
    int32_t out_width = 0;
    int32_t line_width = 0;
    int32_t page_lines = 0;
    int32_t out_bit_ofs = 0;
    int32_t output = -1; // output type index, set by the set-up
    int32_t plane_stride = 0;
    int32_t v_size_max = 2;
    InputKind input_kind = InputKind::None;
    int32_t input_cmyk = 0;
    int32_t ink_1 = 100;
    int32_t ink_2 = 200;
    int32_t ink_t = 400;
    int32_t output_bits = 1;
    std::array<int32_t, 8> ink_limits{-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t ink_limit_a = 0;
    int32_t ink_limit_b = 0;
    int32_t bk_ink = 1; // 0 automatic, 1 none, 2 = 25, 3 = 50
    int32_t intent = 0;
    int32_t intent2 = -1;
    int32_t ink_id_flag = -1;
    std::array<uint8_t, 40> ink_id_data{};
    int32_t iw_id_count = -1;
    std::array<uint8_t, 8> iw_id{};
    UserCmCalibData gradmender_data;
    UserCmCalibData smb_calib;
    int32_t gamma_flag = -1;
    int32_t gamma = 0;
    int32_t tone_kind = -1; // -1 none, 1 RGB tone curve, 2 CMYK tone curve
    std::array<uint8_t, 1024> tone_table{};
    int32_t duty_flag = -1;
    int32_t duty_factor = 1024;
    std::string caltag;
    std::string caltbl;
    int32_t custom_lut_flag = -1;
    int32_t custom_lut = -1;
    int32_t clear_off = -1;
    int32_t border_unit = 0; // 0 millimetres, 1 pixels
    std::array<int32_t, 4> border{-1, -1, -1, -1};
    int32_t border_value = 0;
    int32_t ht_type_x_flag = 0;
    int32_t ht_type_x = 0;
    int32_t cnv_mode = 0; // 0 cnv46 map, 1 cnv46 "func", 2 cnv4n map
    int32_t cnv4n_len = 0;
    std::array<int32_t, 16> cnv_map{1, 0, 2, 0, 3, 4};
    int8_t cnv_opt = 0;
    int32_t mwt_count = 0;
    std::array<int32_t, 16> mwt_planes{};
    int32_t dbl_gamma = 0;
    std::string rc_fname = "qzvc";
    std::string rc_ext = "hrc";
    std::string rc_dir;              // ends in "/" when not empty
    std::vector<RcOverride> rc_list; // searched from the back: the last given entry wins
    int32_t left_margin = 0;
    int32_t a4xc = 0;
    int32_t top_margin = 0;
    int32_t a4yc = 0;
    int32_t top_pair = 0;
    int32_t top_second = 7560;
    int32_t mw_mode = 2;
    int32_t micro_dot = 1;
    int32_t mw_opt = 0;
    int32_t bi_d = 0;
    std::string mw_prt;
    std::string mw_type;
    int32_t disp_tbl = 0;
    int32_t f_module = 2;
    int32_t spc_chk = 1;
    int32_t count_dot_mode = 1;
    int32_t count_dot_file_out = 0;
    int32_t vdot_flag = 0;
    double vdot_small = 0;
    double vdot_medium = 0;
    int32_t countdot2 = 0;
    std::string cntdt2out = "count.dot";
    std::string out = "spool.tmp";
    // The job file `out` names, when the tool's caller holds it open (the plug-in's job driver):
    // the page records and the microweave output write through this descriptor (JobStream.h),
    // never through the name. -1: they open `out`.
    int out_file = -1;
    int32_t p_path = 0;
    uint32_t extension_param = 0;
    std::string parafile;
    std::string mfnlog;
    int32_t ht_repeat_num = 1;
    int32_t org_image_buff = 0;
    int32_t dmmy_exec = 0;
    int32_t pattern_input = 0;
    std::vector<std::string> input_words;

    // The raw value texts of the keywords, one slot per id; present between ParaInit and
    // ParaDelete (Ht2Para.h).
    std::optional<std::array<std::optional<std::string>, kParaIdCount>> para_str;

    // Sets `rc_dir`, with "/" appended when the text is not empty and does not end in one.
    // False (nothing changed) when the result would not fit its path field.
    bool SetRcDirectry(std::string_view text);
    // Set `rc_fname` / `rc_ext`; false (nothing changed) when the text does not fit.
    bool SetRcBaseName(std::string_view text);
    bool SetRcExtention(std::string_view text);
    // Puts an override in front of the list; false when memory runs out.
    bool AddSList(int32_t number, std::string_view name);
    // Parses an `s_rc` value ("n:name,n:name"): 1 success, 0 memory exhausted, -1 syntax error
    // (entries before the error stay).
    int32_t AddStr2SList(std::string_view text);
    void DeleteSRcList() { rc_list.clear(); }
    // The override name of the resource number (the last given), or null.
    const std::string* GetRcName(int32_t number) const;
};

// The three records one run of the tool owns.
struct ToolRecords {
    HtCmmInfo cmm;
    HtHtInfo ht;
    HtInternalParamST ip;
};

// A loaded resource: the file's bytes followed by four zero bytes (so a text resource ends in
// a NUL); `length` counts the file's bytes only.
struct QzvResource {
    std::vector<uint8_t> bytes;
    std::size_t length = 0;
    const uint8_t* data() const { return bytes.data(); }
};

// Loads resource `number`: the override of `s_rc` when one is given (tried as named, then in
// `rc_dir` when it is relative), else "<rc_dir><rc_fname><number, 3 digits>.<rc_ext>". Prints
// "\nresource file %s can not open\n" and answers none when it cannot be read or its name
// does not fit a path. `overrideName` (when given) receives the override used, or null.
std::optional<QzvResource> get_qzv_resource(const HtInternalParamST& ip, int32_t number,
                                            const std::string** overrideName = nullptr);
// The default file name of resource `number` (no override), or none when it does not fit.
std::optional<std::string> DefaultResourceName(const HtInternalParamST& ip, int32_t number);

// The number at the start of a text as `atoi` reads it (leading blanks and a sign accepted;
// 0 when no digit follows), clamped to the 32-bit range instead of overflowing.
int32_t AtoiLike(const char* text);

// The whole resource file followed by four zero bytes (see QzvResource); none when it cannot be
// read, is no regular file (never waited for) or is larger than any resource
// (pd::kMaxResourceBytes).
std::optional<QzvResource> ReadAllFile(const std::string& path);

// Results of the resource 0 ink-limit lookup.
enum class Rc000Result : int32_t { Found = 0, Malformed = 1, NoRow = 2 };

// Looks up the two variable-dot ink-limit numbers in the text of resource 0 for the settings'
// halftone type, media, colour mode, resolutions, sub-type and bits per dot.
Rc000Result ReadGammaFromRc000(const HtInternalParamST& ip, const HtHtInfo& ht,
                               const HtCmmInfo& cmm, int32_t& limitA, int32_t& limitB);

// Word functions of the resource 0 reader (line ends: CR, LF, NUL, 0x1A).
// Skips blanks and tabs; null at a line end, else stores the word's start and answers the
// position after the word.
const char* alt_get1word(const char* text, const char** word);
// 0 when `word` begins with the whole `name` followed by a word end, else -1.
int32_t tbl_strcmp(const char* name, const char* word);

} // namespace hl::genB
