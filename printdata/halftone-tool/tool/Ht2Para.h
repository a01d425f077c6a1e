// The halftone tool's keywords: the word sources (an argument vector or a parameter file),
// the keyword table with its ids, ChgPara which applies one source to the settings records,
// the raw value texts read back by id, and the number-list reader.
//
// Every refusal prints its message to the standard error stream.
#pragma once

#include "halftone-tool/tool/HtParams.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace hl::genB {

// Keyword ids; several keywords share one (aliases).
enum class Ht2ParaEN : int32_t {
    bright,
    cont,
    satu,
    r_st,
    g_st,
    b_st,
    media_type,
    cm_sub_type,
    os_cmm_type,
    intent,
    intent2,
    bk_ink,
    ht_type,
    halftone_sub_type,
    input_cmyk,
    o_type,
    h_resolution,
    v_resolution,
    resolution,
    dpi7236,
    fast720,
    h_conversion,
    v_conversion,
    h_size_max,
    v_size_max,
    out_bit_ofs,
    expand,
    x_ex,
    y_ex,
    dpi_cnv,
    ink_1,
    ink_2,
    ink_t,
    disp_tbl,
    left_margin,
    top_margin,
    margin,
    mw_mode,
    micro_dot,
    overlap_mode,
    mw_type,
    mw_prt,
    bi_d,
    count_dot_mode,
    countdot2,
    cntdt2out,
    p_path,
    extension_param,
    out,
    parafile,
    spc_chk,
    count_dot_file_out,
    rc_dir,
    rc_fname,
    rc_ext,
    f_module,
    dbl_gamma,
    cnv46,
    cnv4n,
    ink_id,
    gamma,
    tone_curve,
    tuna_rgb,
    caltag,
    caltbl,
    custom_lut,
    memerr,
    mfnlog,
    output_bit_per_color,
    vdotrate,
    s_rc,
    edge,
    duty_factor,
    command_line,
    smbcolor,
    ht_repeat_num,
    org_image_buff,
    dmmy_exec,
    iw_id,
    clear_off,
    border_info,
    ht_ht_type_x,
    mwt_tiff_cnv,
    gradmender_data,
    smb_calib,
    end // the table's end entry
};
static_assert(static_cast<int32_t>(Ht2ParaEN::end) == kParaIdCount);

struct Ht2ParaEntry {
    const char* keyword;
    Ht2ParaEN id;
};

// The keyword table: every keyword and alias, then the end entry (empty keyword). A model
// variant may pass a table of its own to ChgPara.
extern const std::span<const Ht2ParaEntry> Ht2Para;
// The table of the B2 tool: the same keywords but "p_path" and "extension_param" (105
// keywords of 83 ids), so those two are refused there as unknown keywords.
extern const std::span<const Ht2ParaEntry> Ht2ParaB2;

// A source of words; NextWord answers the next word (valid until the next call) or null.
class ParaChgCL {
public:
    virtual ~ParaChgCL() = default;
    virtual const char* NextWord() = 0;
};

// Words of a null-terminated array of word pointers (not copied).
class ParaArCL final : public ParaChgCL {
public:
    explicit ParaArCL(char* const* words) : m_words(words) {}
    const char* NextWord() override;

private:
    char* const* m_words;
    int32_t m_index = 0;
};

// Words of a parameter file: one keyword and its value per line (or on consecutive lines),
// ";" starts a comment outside quotes, a value may be single- or double-quoted, only the first
// two words of a line count, a word keeps at most 255 characters. The stream stays the
// caller's.
class ParaFileCL final : public ParaChgCL {
public:
    explicit ParaFileCL(std::FILE* file) : m_file(file) {}
    const char* NextWord() override;
    // The current line number (from 1).
    int32_t Line() const { return m_line; }

private:
    enum class Scan { Between = 0, Comment = 1, Bare = 2, Single = 3, Double = 4 };
    std::FILE* m_file;
    Scan m_state = Scan::Between;
    int32_t m_wordsOfLine = 0;
    int32_t m_line = 1;
    std::string m_word;
};

// Applies the pairs of a source: 1 when the source ends after complete pairs, -1 after an
// unknown keyword, a missing value or a refused value (earlier pairs stay applied). Needs
// ParaInit. `keywords` is the keyword table (Ht2Para by default).
int32_t ChgPara(ParaChgCL& source, HtCmmInfo& cmm, HtHtInfo& ht, HtInternalParamST& ip,
                std::span<const Ht2ParaEntry> keywords = Ht2Para);

// The id of a keyword (compared without regard to case), or Ht2ParaEN::end.
Ht2ParaEN FindKeyword(const char* word, std::span<const Ht2ParaEntry> keywords = Ht2Para);

// The raw value table of a run: ParaInit makes it (all empty), ParaDelete drops it.
void ParaInit(HtInternalParamST& ip);
void ParaDelete(HtInternalParamST& ip);
// The number of the text stored for the id, -1 when there is no table or no text.
int32_t HtGetParaInt(const HtInternalParamST& ip, Ht2ParaEN id);
// The text stored for the id, or null.
const char* HtGetParaStr(const HtInternalParamST& ip, Ht2ParaEN id);

// Reads unsigned decimal numbers separated by any of `separators` into `values` (room for
// `max`). Answers the position where reading stopped (callers demand the text's end there) with
// `count` = numbers seen (one more than stored when a number beyond `max` was read), or null
// when a number has no digit.
const char* get_para_num_vr(const char* text, const char* separators, int32_t max, int32_t* count,
                            int32_t* values);

// Classifies a number text: 0 none, 1 signed with "+", 2 signed with "-", 3 unsigned (blanks
// around it allowed).
int32_t NumStrQ(const char* text);

} // namespace hl::genB
