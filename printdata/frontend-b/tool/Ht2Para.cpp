/*
 * Turns pairs of a keyword and a value, taken as words from an argument array or a parameter file,
 * into the settings of three structures for colour, halftoning and internal parameters. ChgPara
 * drives the work: it pulls words from a ParaChgCL source, looks the keyword up with FindKeyword,
 * stores a copy of the value text in ip.para_str and has Apply parse that copy. The stored texts
 * can be read back by id through HtGetParaStr and HtGetParaInt. Pairs take effect in the order
 * read, and the first refusal stops the run while the settings made before it stay.
 */
#include "frontend-b/tool/Ht2Para.h"

#include "common/MemoryManager.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace hl::genB {

namespace {

using P = Ht2ParaEN;

// Several spellings may share one id, as "hst" and "ht_sub" do with "halftone_sub_type". They then
// also share one slot in para_str, so whichever is given last replaces the text of the others. The
// P::end row closes the table: FindKeyword stops there, so a row added after it would not be
// found.
constexpr Ht2ParaEntry kHt2Para[] = {
    {"bright", P::bright},
    {"cont", P::cont},
    {"satu", P::satu},
    {"r_st", P::r_st},
    {"g_st", P::g_st},
    {"b_st", P::b_st},
    {"media_type", P::media_type},
    {"media", P::media_type},
    {"cm_sub_type", P::cm_sub_type},
    {"cm_sub", P::cm_sub_type},
    {"os_cmm_type", P::os_cmm_type},
    {"intent", P::intent},
    {"intent2", P::intent2},
    {"bk_ink", P::bk_ink},
    {"ht_type", P::ht_type},
    {"halftone_sub_type", P::halftone_sub_type},
    {"hst", P::halftone_sub_type},
    {"ht_sub", P::halftone_sub_type},
    {"input_cmyk", P::input_cmyk},
    {"o_type", P::o_type},
    {"h_resolution", P::h_resolution},
    {"h_res", P::h_resolution},
    {"v_resolution", P::v_resolution},
    {"v_res", P::v_resolution},
    {"resolution", P::resolution},
    {"res", P::resolution},
    {"dpi7236", P::dpi7236},
    {"fast720", P::fast720},
    {"h_conversion", P::h_conversion},
    {"h_conv", P::h_conversion},
    {"v_conversion", P::v_conversion},
    {"v_conv", P::v_conversion},
    {"h_size_max", P::h_size_max},
    {"v_size_max", P::v_size_max},
    {"v_size", P::v_size_max},
    {"out_bit_ofs", P::out_bit_ofs},
    {"expand", P::expand},
    {"ex", P::expand},
    {"x_ex", P::x_ex},
    {"y_ex", P::y_ex},
    {"dpi_cnv", P::dpi_cnv},
    {"res_cnv", P::dpi_cnv},
    {"ink_1", P::ink_1},
    {"ink_2", P::ink_2},
    {"ink_t", P::ink_t},
    {"disp_tbl", P::disp_tbl},
    {"left_margin", P::left_margin},
    {"left", P::left_margin},
    {"top_margin", P::top_margin},
    {"top", P::top_margin},
    {"margin", P::margin},
    {"mw_mode", P::mw_mode},
    {"mw", P::mw_mode},
    {"micro_dot", P::micro_dot},
    {"micro", P::micro_dot},
    {"overlap_mode", P::overlap_mode},
    {"ov_mode", P::overlap_mode},
    {"overlap", P::overlap_mode},
    {"mw_type", P::mw_type},
    {"mw_prt", P::mw_prt},
    {"bi_d", P::bi_d},
    {"count_dot_mode", P::count_dot_mode},
    {"countdot2", P::countdot2},
    {"cntdt2out", P::cntdt2out},
    {"p_path", P::p_path},
    {"extension_param", P::extension_param},
    {"out", P::out},
    {"parafile", P::parafile},
    {"def", P::parafile},
    {"spc_chk", P::spc_chk},
    {"count_dot_file_out", P::count_dot_file_out},
    {"cntd_fout", P::count_dot_file_out},
    {"rc_dir", P::rc_dir},
    {"rc_fname", P::rc_fname},
    {"rc_ext", P::rc_ext},
    {"f_module", P::f_module},
    {"dbl_gamma", P::dbl_gamma},
    {"cnv46", P::cnv46},
    {"cnv4n", P::cnv4n},
    {"ink_id", P::ink_id},
    {"gamma", P::gamma},
    {"tone_curve", P::tone_curve},
    {"tuna_rgb", P::tuna_rgb},
    {"caltag", P::caltag},
    {"caltbl", P::caltbl},
    {"custom_lut", P::custom_lut},
    {"memerr", P::memerr},
    {"mfnlog", P::mfnlog},
    {"output_bit_per_color", P::output_bit_per_color},
    {"output_bit", P::output_bit_per_color},
    {"vdotrate", P::vdotrate},
    {"s_rc", P::s_rc},
    {"edge", P::edge},
    {"duty_factor", P::duty_factor},
    {"command_line", P::command_line},
    {"smbcolor", P::smbcolor},
    {"ht_repeat_num", P::ht_repeat_num},
    {"org_image_buff", P::org_image_buff},
    {"img_buf", P::org_image_buff},
    {"dmmy_exec", P::dmmy_exec},
    {"iw_id", P::iw_id},
    {"clear_off", P::clear_off},
    {"border_info", P::border_info},
    {"ht_ht_type_x", P::ht_ht_type_x},
    {"mwt_tiff_cnv", P::mwt_tiff_cnv},
    {"gradmender_data", P::gradmender_data},
    {"smb_calib", P::smb_calib},
    {"", P::end},
};

// Compares against the ASCII digits directly, so the answer does not depend on the locale and a
// negative char is a valid argument, which it is not for std::isdigit.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool Eq(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}
// Which comparison a keyword uses is part of its accepted syntax: words such as "plain" and "cmyk"
// go through Eq and must be in lower case, while "on", "a4xc" and "tiffonly" go through this one
// and match in any case.
bool EqNoCase(const char* a, const char* b) {
    return CompareNoCase(a, b) == 0;
}
bool StartsNoCase(const char* text, const char* prefix) {
    return StartsWithNoCase(text, prefix);
}

// A refusal: the message (printf-style) on the standard error stream.
template <typename... Args>
bool Refuse(const char* format, Args... args) {
    // A message without arguments is written as it stands, so a percent sign in it is not taken
    // for a conversion. The result is false in both branches, which lets callers write "return
    // Refuse(...)" to report and fail in one step.
    if constexpr (sizeof...(Args) == 0) {
        std::fputs(format, stderr);
    } else {
        std::fprintf(stderr, format, args...);
    }
    return false;
}

// A path or name that must stay whole: refused when it does not fit a field of `field` bytes.
bool CopyWhole(std::string& target, const char* value, std::size_t field) {
    // The field size counts the terminating zero, so a field of 256 takes at most 255 characters.
    // On refusal the target keeps its former text.
    if (std::strlen(value) > field - 1) {
        return Refuse("parameter '%s' is too long\n", value);
    }
    target = value;
    return true;
}

// A text that may be cut to its field.
void CopyCut(std::string& target, const char* value, std::size_t field) {
    // One byte of the field is again kept for the terminating zero: with a field of 8, a text of
    // ten characters keeps its first seven.
    target.assign(value, std::min(std::strlen(value), field - 1));
}

// Numbers of at most 10 digits and at most 255 (an empty number counts 0), read from *p.
// False for a number out of range.
bool ReadByteNumber(const char*& p, uint8_t& out) {
    // Leading zeros count as digits too. The limit of ten digits keeps n far inside int64_t, so
    // the range test after the loop sees the true value. On success p stands on the first
    // character that is not a digit, and the caller decides whether that is a valid separator; on
    // failure out is left alone.
    int digits = 0;
    int64_t n = 0;
    while (IsDigit(*p)) {
        if (++digits > 10) {
            return false;
        }
        n = n * 10 + (*p - '0');
        ++p;
    }
    if (n > 255) {
        return false;
    }
    out = static_cast<uint8_t>(n);
    return true;
}

// Translates the text into a byte record of groups, each opened by 'C', 'W', ':' and the kind. A
// colon closes a group with 0xFE and opens the next with the same kind, and the end of the text
// adds 0xFE, 0xFF. For example "cmyk:1,2:3" becomes C W : 2 1 2 FE, C W : 2 3 FE FF, which is 14
// bytes. The value "-" only sets the flag to -1.
bool ApplyInkId(const char* v, HtInternalParamST& ip) {
    auto fail = [&]() { return Refuse("Error!! 'ink_id' parameger : '%s'.\n", v); };
    if (Eq(v, "-")) {
        ip.ink_id_flag = -1;
        return true;
    }
    // Each prefix includes its colon, so "cmy:" does not match a text that starts with "cmyk:" and
    // the order of the rows does not affect the result.
    static constexpr std::pair<const char*, uint8_t> kPrefixes[] = {
        {"cmykcm:", 3}, {"kcmycm:", 3}, {"cmyk:", 2}, {"kcmy:", 2}, {"cmy:", 1}};
    const char* p = nullptr;
    uint8_t kind = 0;
    for (const auto& [prefix, k] : kPrefixes) {
        if (StartsNoCase(v, prefix)) {
            p = v + std::strlen(prefix);
            kind = k;
            break;
        }
    }
    if (p == nullptr) {
        // In the "id=" form v[3] gives the kind as its distance from '0', v[4] is skipped and the
        // numbers begin at v[5]. Both characters are tested for the end of the text first, so v +
        // 5 cannot point beyond the terminating zero. "id=2:7" gives kind 2 and the number 7.
        if (!StartsNoCase(v, "id=") || v[3] == '\0' || v[4] == '\0') {
            return fail();
        }
        kind = static_cast<uint8_t>(v[3] - '0');
        p = v + 5;
    }
    std::vector<uint8_t> record{'C', 'W', ':', kind};
    for (;;) {
        uint8_t n = 0;
        if (!ReadByteNumber(p, n)) {
            return fail();
        }
        record.push_back(n);
        if (*p == ',' || *p == '-') {
            ++p;
        } else if (*p == ':') {
            ++p;
            record.insert(record.end(), {0xFE, 'C', 'W', ':', kind});
        } else if (*p == '\0') {
            record.insert(record.end(), {0xFE, 0xFF});
            break;
        } else {
            return fail();
        }
        // Checked on each round so that a long text stops early. The same test follows the loop
        // because the final break skips this one, and the two closing bytes may take the record
        // over 39.
        if (record.size() > 39) {
            return fail();
        }
    }
    if (record.size() > 39) {
        return fail();
    }
    // The record reaches ip only when the whole text has been accepted, so a refused value leaves
    // the earlier ink id in force. Clearing first removes the tail of a longer earlier record.
    ip.ink_id_data.fill(0);
    std::copy(record.begin(), record.end(), ip.ink_id_data.begin());
    ip.ink_id_flag = 1;
    return true;
}

// Reads one to eight numbers from 0 to 255 separated by commas; an empty place counts as 0, so
// "4,,6" stores 4, 0, 6 with a count of 3. The value "-" sets the count to -1.
bool ApplyIwId(const char* v, HtInternalParamST& ip) {
    if (Eq(v, "-")) {
        ip.iw_id_count = -1;
        return true;
    }
    const char* p = v;
    int32_t count = 0;
    for (;;) {
        uint8_t n = 0;
        // The count is tested before the read, so a comma after the eighth number is refused
        // before a ninth slot could be written.
        if (count == 8 || !ReadByteNumber(p, n)) {
            return Refuse("Error iw_id = '%s'\n", v);
        }
        ip.iw_id[static_cast<std::size_t>(count++)] = n;
        if (*p == '\0') {
            break;
        }
        if (*p != ',') {
            return Refuse("Error iw_id = '%s'\n", v);
        }
        ++p;
    }
    ip.iw_id_count = count;
    return true;
}

// Takes "rgb:" with three numbers or "cmyk:" with four, each from 0 to 255. Unlike the id lists,
// an empty number is refused here. The numbers are gathered in a local array and copied at the
// end, so a refused text changes neither tone_kind nor tone_table.
bool ApplyToneCurve(const char* v, HtInternalParamST& ip) {
    auto fail = [&]() { return Refuse("Error!! ink_id ... '%s'\n", v); };
    if (Eq(v, "-")) {
        ip.tone_kind = -1;
        return true;
    }
    int32_t kind = 0;
    int32_t count = 0;
    const char* p = nullptr;
    if (StartsNoCase(v, "rgb:")) {
        kind = 1, count = 3, p = v + 4;
    } else if (StartsNoCase(v, "cmyk:")) {
        kind = 2, count = 4, p = v + 5;
    } else {
        return fail();
    }
    uint8_t values[4] = {};
    for (int32_t i = 0; i < count; ++i) {
        if (!IsDigit(*p)) {
            return fail();
        }
        int64_t n = 0;
        // Stops reading as soon as n passes 255, so a long run of digits cannot overflow it; the
        // test after the loop then refuses the number.
        while (IsDigit(*p) && n <= 255) {
            n = n * 10 + (*p++ - '0');
        }
        if (n > 255 || IsDigit(*p)) {
            return fail();
        }
        values[i] = static_cast<uint8_t>(n);
        // A separator is required between numbers but optional after the last one: "rgb:1,2,3," is
        // accepted, while "rgb:1,2,3,4" leaves a digit behind and fails the check after the loop.
        if (*p == ',') {
            ++p;
        } else if (*p != '\0' || i + 1 < count) {
            return fail();
        }
    }
    if (*p != '\0') {
        return fail();
    }
    ip.tone_kind = kind;
    std::copy(values, values + count, ip.tone_table.begin());
    return true;
}

// Accepts two forms. Three weights joined by "-" are small, medium and large, and are divided by
// the large one: "1-2-4" gives small 0.25 and medium 0.5. A text that does not parse that way is
// tried as two ratios, which are stored without scaling. The value "-" switches the rates off.
bool ApplyVdotRate(const char* v, HtInternalParamST& ip) {
    if (Eq(v, "-")) {
        ip.vdot_flag = 0;
        return true;
    }
    char* e1 = nullptr;
    char* e2 = nullptr;
    char* e3 = nullptr;
    const double s = std::strtod(v, &e1);
    if (e1 != v && *e1 == '-') {
        const double m = std::strtod(e1 + 1, &e2);
        if (e2 != e1 + 1 && *e2 == '-') {
            double l = std::strtod(e2 + 1, &e3);
            if (e3 != e2 + 1) {
                // A large weight of 0 means that this size is absent, so the small weight, or else
                // the medium one, becomes the divisor: "0-5-0" gives small 0 and medium 1. If all
                // three are 0 there is nothing to divide by and the text is refused.
                if (l == 0) {
                    l = s != 0 ? s : m;
                }
                if (l == 0) {
                    return Refuse("Error: vdotrate error 重量0のデータは扱えません。\n  > '%s'\n",
                                  v);
                }
                // A medium weight of 0 also stands for an absent size, so the small weight is
                // compared with it only when it is not 0.
                if ((m != 0 && s > m) || m > l) {
                    return Refuse("Error: vdotrate error "
                                  "重量は小-中-大の順である必要があります。\n  > '%s'\n",
                                  v);
                }
                ip.vdot_small = s / l;
                ip.vdot_medium = m / l;
                ip.vdot_flag = 1;
                return true;
            }
        }
    }
    // Two numbers joined by "," or ";": medium, then small.
    char* end = nullptr;
    ip.vdot_medium = std::strtod(v, &end);
    if (*end == ',' || *end == ';') {
        ip.vdot_small = std::strtod(end + 1, nullptr);
    }
    // The separator is tested again because vdot_small may still hold a value from an earlier
    // vdotrate; without the test a single number would pass on the strength of that old value.
    if (ip.vdot_medium != 0 && ip.vdot_small != 0 && (*end == ',' || *end == ';')) {
        ip.vdot_flag = 1;
        return true;
    }
    return Refuse("Error vdotrate paramater error. '%s'\n", v);
}

// Expects a hexadecimal value, a unit and four decimal numbers: "1F:mm:3,3,5,5" gives border_value
// 31, border_unit 0 and the border 3, 3, 5, 5. The results are written to ip together at the end,
// so a refusal leaves the former border whole.
bool ApplyBorderInfo(const char* v, HtInternalParamST& ip) {
    auto fail = [&]() { return Refuse("Error border_info = '%s'\n", v); };
    char* p = nullptr;
    const long value = std::strtol(v, &p, 16);
    if (*p != ':') {
        return fail();
    }
    ++p;
    int32_t unit = 0;
    if (std::strncmp(p, "mm", 2) == 0) {
        unit = 0;
    } else if (std::strncmp(p, "pi", 2) == 0) {
        unit = 1;
    } else {
        return fail();
    }
    // Only the first two letters of the unit were compared; searching for the next colon skips the
    // rest of the word, so "pixel:" selects the same unit as "pi:".
    p = std::strchr(p, ':');
    if (p == nullptr) {
        return fail();
    }
    ++p;
    std::array<int32_t, 4> border{};
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        // strtol would also take leading blanks and a sign, so requiring a digit here is what
        // keeps negative border numbers out.
        if (!IsDigit(*p)) {
            return fail();
        }
        const long n = std::strtol(p, &end, 10);
        border[static_cast<std::size_t>(i)] =
            static_cast<int32_t>(std::clamp<long>(n, INT32_MIN, INT32_MAX));
        p = end;
        if (i < 3) {
            if (*p != ',') {
                return fail();
            }
            ++p;
        }
    }
    ip.border_value = static_cast<int32_t>(value);
    ip.border_unit = unit;
    ip.border = border;
    return true;
}

// Stores a list of up to 16 plane numbers, counted from 1 in the text and from 0 in mwt_planes:
// "1,3,4" becomes 0, 2, 3 with a count of 3. Errors are reported through mwt_count instead of a
// return value: -1 for more than 16 numbers, -3 for a malformed one. Readers of mwt_planes
// therefore have to look at the sign of the count first.
void ApplyMwtTiffCnv(const char* v, HtInternalParamST& ip) {
    if (Eq(v, "-")) {
        ip.mwt_count = 0;
        return;
    }
    const char* p = v;
    int32_t count = 0;
    for (;;) {
        if (count == 16) {
            ip.mwt_count = -1;
            Refuse("Error mwt_tiff_out = '%s'\n", v);
            return;
        }
        int digits = 0;
        int64_t n = 0;
        while (IsDigit(*p)) {
            n = n * 10 + (*p++ - '0');
            // Leaves the loop at the eleventh digit, so n stays within int64_t however long the
            // text is; the test below then refuses the number.
            if (++digits > 10) {
                break;
            }
        }
        if (digits == 0 || digits > 10 || (*p != ',' && *p != '\0')) {
            ip.mwt_count = -3;
            Refuse("Error mwt_tiff_out = '%s'\n", v);
            return;
        }
        ip.mwt_planes[static_cast<std::size_t>(count++)] = static_cast<int32_t>(n - 1);
        if (*p == '\0') {
            break;
        }
        ++p;
    }
    ip.mwt_count = count;
}

// Applies one keyword's value; false after a refusal (message printed).
bool Apply(P id, const char* v, HtCmmInfo& cmm, HtHtInfo& ht, HtInternalParamST& ip) {
    // Read once for all keywords, even when the value is a word. Cases that must tell a number
    // from a word therefore look at the text itself, with IsDigit or NumStrQ, instead of relying
    // on n.
    const int32_t n = AtoiLike(v);
    int32_t nums[4] = {};
    int32_t count = 0;
    switch (id) {
    case P::bright:
        cmm.bright = n;
        return true;
    case P::cont:
        cmm.cont = n;
        return true;
    case P::satu:
        cmm.satu = n;
        return true;
    case P::r_st:
        cmm.r_st = n;
        return true;
    case P::g_st:
        cmm.g_st = n;
        return true;
    case P::b_st:
        cmm.b_st = n;
        return true;
    case P::cm_sub_type:
        cmm.cm_sub_type = n;
        return true;
    case P::os_cmm_type:
        cmm.os_cmm_type = n;
        return true;
    case P::intent:
        ip.intent = n;
        return true;
    case P::intent2:
        ip.intent2 = n;
        return true;
    case P::ht_type:
        ht.ht_type = n;
        return true;
    case P::halftone_sub_type:
        ht.ht_sub_type = n;
        return true;
    case P::h_resolution:
        ht.h_res = n;
        return true;
    case P::v_resolution:
        ht.v_res = n;
        return true;
    case P::h_conversion:
        ht.h_conversion = n;
        return true;
    case P::v_conversion:
        ht.v_conversion = n;
        return true;
    case P::h_size_max:
        ht.h_size_max = n;
        return true;
    case P::ink_t:
        ip.ink_t = n;
        return true;
    case P::disp_tbl:
        ip.disp_tbl = n;
        return true;
    case P::mw_mode:
        ip.mw_mode = n;
        return true;
    case P::count_dot_mode:
        ip.count_dot_mode = n;
        return true;
    case P::countdot2:
        ip.countdot2 = n;
        return true;
    case P::spc_chk:
        ip.spc_chk = n;
        return true;
    case P::count_dot_file_out:
        ip.count_dot_file_out = n;
        return true;
    case P::ht_repeat_num:
        ip.ht_repeat_num = n;
        return true;
    case P::org_image_buff:
        ip.org_image_buff = n;
        return true;
    case P::dmmy_exec:
        ip.dmmy_exec = n;
        return true;
    // Accepted without changing a setting. The value is still available through HtGetParaStr,
    // because ChgPara has stored the text before calling Apply.
    case P::command_line:
    case P::smbcolor:
        return true;

    case P::mw_type:
        CopyCut(ip.mw_type, v, kMwNameField);
        return true;
    case P::mw_prt:
        CopyCut(ip.mw_prt, v, kMwNameField);
        return true;
    // Paths go through CopyWhole, unlike the two names above, because a shortened path would name
    // a different file.
    case P::cntdt2out:
        return CopyWhole(ip.cntdt2out, v, kPathField);
    case P::out:
        return CopyWhole(ip.out, v, kPathField);
    case P::parafile:
        return CopyWhole(ip.parafile, v, kPathField);
    case P::rc_dir:
        return ip.SetRcDirectry(v) || Refuse("parameter '%s' is too long\n", v);
    case P::rc_fname:
        return ip.SetRcBaseName(v) || Refuse("parameter '%s' is too long\n", v);
    case P::rc_ext:
        return ip.SetRcExtention(v) || Refuse("parameter '%s' is too long\n", v);
    case P::caltag:
        Eq(v, "-") ? ip.caltag.clear() : CopyCut(ip.caltag, v, kCalTextField);
        return true;
    case P::caltbl:
        Eq(v, "-") ? ip.caltbl.clear() : CopyCut(ip.caltbl, v, kCalTextField);
        return true;
    case P::mfnlog:
        if (Eq(v, "-")) {
            ip.mfnlog.clear();
            return true;
        }
        return CopyWhole(ip.mfnlog, v, kPathField);
    case P::gradmender_data:
    case P::smb_calib: {
        // Both keywords follow the same steps on their own record. The value "-" clears only the
        // present mark and leaves the path, so readers have to test present before using the path.
        UserCmCalibData& data = id == P::gradmender_data ? ip.gradmender_data : ip.smb_calib;
        if (Eq(v, "-")) {
            data.present = 0;
            return true;
        }
        if (!CopyWhole(data.path, v, kPathField)) {
            return false;
        }
        data.present = 1;
        return true;
    }

    case P::media_type: {
        // A leading digit selects the numeric form, which is stored without a range check;
        // otherwise the word must match the list exactly. "5", "gp" and "glossypaper" all give 5.
        if (IsDigit(v[0])) {
            cmm.media_type = n;
            return true;
        }
        static constexpr std::pair<const char*, int32_t> kMedia[] = {
            {"pl", 0},  {"plain", 0}, {"fine", 1},       {"sf", 2}, {"superfine", 2},
            {"ohp", 3}, {"gf", 4},    {"glossyfilm", 4}, {"gp", 5}, {"glossypaper", 5}};
        for (const auto& [word, value] : kMedia) {
            if (Eq(v, word)) {
                cmm.media_type = value;
                return true;
            }
        }
        return Refuse("Error!! media parameter '%s' error\n", v);
    }
    case P::bk_ink:
        // The stored code is not the percentage: "-" gives 0, while 0, 25 and 50 give 1, 2 and 3.
        // A written 0 and "-" are thus different settings.
        if (Eq(v, "-")) {
            ip.bk_ink = 0;
        } else if (n == 0) {
            ip.bk_ink = 1;
        } else if (n == 25) {
            ip.bk_ink = 2;
        } else if (n == 50) {
            ip.bk_ink = 3;
        } else {
            return Refuse("Error!! BlackInk  == %d != (- or 0 or 25 or 50)\n", n);
        }
        return true;
    case P::input_cmyk: {
        const int32_t value = EqNoCase(v, "cmyk2rgb") ? 3 : n;
        if (value < 0 || value > 4) {
            return Refuse("Error !! input_cmyk == %d! (0 <= data <= 4) \n", value);
        }
        ip.input_cmyk = value;
        // Set for each accepted value, 0 included, so giving input_cmyk at all fixes the input
        // type, and an earlier input_type is replaced.
        ht.input_type = 4;
        return true;
    }
    case P::o_type: {
        if (IsDigit(v[0])) {
            ht.output_type = n;
            return true;
        }
        static constexpr std::pair<const char*, int32_t> kTypes[] = {
            {"mono", 0}, {"cmyk", 1}, {"cmy", 2}, {"ccmmyk", 3}, {"ccmmykdy", 4}};
        for (const auto& [word, value] : kTypes) {
            if (Eq(v, word)) {
                ht.output_type = value;
                return true;
            }
        }
        return Refuse("Error!! output_type parameter '%s' error\n", v);
    }
    case P::resolution: {
        // One number sets both directions and two set them separately: "720" gives 720 by 720,
        // "720x360" gives 720 across and 360 down. A null or an unread rest means that the text
        // did not fit the pattern.
        const char* end = get_para_num_vr(v, ",x", 2, &count, nums);
        if (end == nullptr || *end != '\0') {
            return Refuse("expand parameter '%s' error\n", v);
        }
        if (count == 1) {
            ht.h_res = ht.v_res = nums[0];
        } else if (count == 2) {
            ht.h_res = nums[0];
            ht.v_res = nums[1];
        }
        return true;
    }
    case P::dpi7236:
        // Shorthand for four settings at once. Values other than 1 do nothing, so 0 does not undo
        // an earlier 1. A later resolution, h_conversion or fast720 overrides its part.
        if (n == 1) {
            ht.h_res = 720;
            ht.v_res = 360;
            ht.h_conversion = 0;
            ht.fast720 = 1;
        }
        return true;
    case P::fast720:
        ht.fast720 = n > 0 ? 1 : 0;
        return true;
    case P::v_size_max:
        if (n != 1 && n != 2) {
            return Refuse("wrong v_size(_max) '%s'. v_size must be 1 or 2.", v);
        }
        // Kept in ip, whereas the horizontal counterpart h_size_max is kept in ht.
        ip.v_size_max = n;
        return true;
    case P::out_bit_ofs:
        if (n < 0 || n > 7) {
            return Refuse("output_bit_offset == %d  not 0 <= out_bit_offset <= 7\n", n);
        }
        ip.out_bit_ofs = n;
        return true;
    case P::expand: {
        // Shares res_cnv_mode with dpi_cnv, so whichever of the two keywords comes later decides
        // the mode.
        if (Eq(v, "a4")) {
            ip.res_cnv_mode = 4;
            return true;
        }
        const char* end = get_para_num_vr(v, ",x", 2, &count, nums);
        if (end == nullptr || *end != '\0') {
            return Refuse("expand parameter '%s' error\n", v);
        }
        // A count of 3 means that a third number was read but not stored; the text is then
        // accepted and the expansion stays as it was.
        if (count > 2) {
            return true;
        }
        // get_para_num_vr reads no signs, so 0 is the only number to refuse here. A single number
        // serves both directions, as in "150" for 150 by 150.
        if (nums[0] == 0 || (count == 2 && nums[1] == 0)) {
            return Refuse("Error expand == 0\n");
        }
        ip.x_expand = nums[0];
        ip.y_expand = count == 2 ? nums[1] : nums[0];
        return true;
    }
    case P::x_ex:
        if (n == 0) {
            return Refuse("Error x_expand == 0\n");
        }
        ip.x_expand = n;
        return true;
    case P::y_ex:
        if (n == 0) {
            return Refuse("Error y_expand == 0\n");
        }
        ip.y_expand = n;
        return true;
    case P::dpi_cnv:
        if (Eq(v, "no") || Eq(v, "-")) {
            ip.res_cnv_mode = 0;
        } else if (EqNoCase(v, "tiffonly")) {
            ip.res_cnv_mode = 1;
        } else if (StartsNoCase(v, "sdpi")) {
            ip.res_cnv_mode = 2;
            ip.res_cnv_dpi = AtoiLike(v + 4);
        } else if (StartsNoCase(v, "tst")) {
            ip.res_cnv_mode = 3;
            ip.res_cnv_dpi = AtoiLike(v + 3);
        } else {
            return Refuse("Error!!  res_cnv == %s\n", v);
        }
        return true;
    // Takes one limit for all or four separate ones, parsed straight into ink_limits[0] to [3].
    // The value -1 marks the form not in use: "80" gives ink_1 = 80 and ink_limits[0] = -1, while
    // "80,70,60,50" fills the four entries and sets ink_1 to -1. Any other count is refused.
    case P::ink_1: {
        const char* end = get_para_num_vr(v, ",:", 4, &count, ip.ink_limits.data());
        if (end == nullptr || *end != '\0') {
            return Refuse("ink_1 parameter '%s' error\n", v);
        }
        if (count == 1) {
            ip.ink_1 = ip.ink_limits[0];
            ip.ink_limits[0] = -1;
            if (ip.ink_1 < 1 || ip.ink_1 > 100) {
                return Refuse("Error: ink_1の値は0より大かつ100以下でなければなりません。 "
                              "'%s'はエラーです。\n",
                              v);
            }
            return true;
        }
        if (count == 4) {
            ip.ink_1 = -1;
            return true;
        }
        return Refuse("ink_1 parameter '%s' parameter count error\n", v);
    }
    case P::ink_2: {
        // Works like ink_1 with one or three numbers, but on entries 4 to 6 of the same array. The
        // offset keeps the two groups apart, so the keywords can be given in either order.
        const char* end = get_para_num_vr(v, ",:", 3, &count, ip.ink_limits.data() + 4);
        if (end == nullptr || *end != '\0') {
            return false;
        }
        if (count == 1) {
            ip.ink_2 = ip.ink_limits[4];
            ip.ink_limits[4] = -1;
            return true;
        }
        if (count == 3) {
            ip.ink_2 = -1;
            return true;
        }
        return Refuse("ink_2 parameter '%s' parameter count error\n", v);
    }
    case P::left_margin:
        // A number and "a4xc" exclude each other: the number clears the a4xc flag, while the word
        // sets the flag and leaves the last left_margin in place.
        if (IsDigit(v[0])) {
            ip.left_margin = n;
            ip.a4xc = 0;
        } else if (EqNoCase(v, "a4xc")) {
            ip.a4xc = 1;
        } else {
            return Refuse("'Left Margein' paramater error. '%s'\n", v);
        }
        return true;
    case P::top_margin:
        // The colon is looked for first because NumStrQ would refuse a pair. "10:20" sets
        // top_margin to 10, top_second to 20 and the pair mark, which the other two forms clear
        // again. The single number must have no sign, since only a result of 3 is accepted.
        if (std::strchr(v, ':') != nullptr) {
            const char* end = get_para_num_vr(v, ":", 2, &count, nums);
            if (end == nullptr || *end != '\0' || count != 2) {
                return Refuse("'Top Margein' paramater error. '%s'\n", v);
            }
            ip.top_pair = 1;
            ip.top_margin = nums[0];
            ip.top_second = nums[1];
        } else if (NumStrQ(v) == 3) {
            ip.top_margin = n;
            ip.a4yc = 0;
            ip.top_pair = 0;
        } else if (EqNoCase(v, "a4yc")) {
            ip.a4yc = 1;
            ip.top_pair = 0;
        } else {
            return Refuse("'Top Margein' paramater error. '%s'\n", v);
        }
        return true;
    case P::margin: {
        // Sets or clears both centre flags together. In the numeric form two numbers are required,
        // left then top, as in "10x20".
        if (EqNoCase(v, "a4c")) {
            ip.a4xc = ip.a4yc = 1;
            return true;
        }
        const char* end = get_para_num_vr(v, ",x", 2, &count, nums);
        if (end == nullptr || *end != '\0' || count != 2) {
            return Refuse("margin paramater error. '%s'\n", v);
        }
        ip.left_margin = nums[0];
        ip.top_margin = nums[1];
        ip.a4xc = ip.a4yc = 0;
        return true;
    }
    case P::micro_dot:
        if (StartsNoCase(v, "size") && IsDigit(v[4])) {
            // The offset of 100 keeps the named sizes apart from plain numbers: "size3" is stored
            // as 103, "3" as 3.
            ip.micro_dot = 100 + AtoiLike(v + 4);
        } else if (IsDigit(v[0])) {
            ip.micro_dot = n;
        } else {
            return Refuse("microdot parameter '%s' error\n", v);
        }
        return true;
    case P::overlap_mode:
        // The keyword stays in the table so that its users are pointed to mw_type instead of
        // getting the general message for an unknown keyword.
        return Refuse("Error:'overlap_mode' is not support. \nPlease use 'mw_type'\n");
    case P::bi_d:
        if (EqNoCase(v, "on") || EqNoCase(v, "1")) {
            ip.bi_d = 1;
        } else if (EqNoCase(v, "off") || EqNoCase(v, "0")) {
            ip.bi_d = 0;
        } else {
            return Refuse("bi_d parameter '%s' error\n", v);
        }
        return true;
    case P::p_path:
        if (NumStrQ(v) != 3) {
            return Refuse("%s PaperPath is not Numeric\n", v);
        }
        if (n < 1 || n > 3) {
            return Refuse("PaperPath(%d) is not ASF, HAND, ROLL\n", n);
        }
        ip.p_path = n;
        return true;
    case P::extension_param: {
        const int32_t kind = NumStrQ(v);
        // Unsigned and negative numbers pass, a leading plus does not. The conversion to uint32_t
        // wraps modulo 2 to the power 32, so "-1" is stored as 0xFFFFFFFF.
        if (kind != 2 && kind != 3) {
            return Refuse("%s ExtensionParam is not Numeric\n", v);
        }
        ip.extension_param = static_cast<uint32_t>(std::strtol(v, nullptr, 10));
        return true;
    }
    case P::f_module:
        if (n < 0 || n > 2) {
            return Refuse("f_module == %d  not 0 <= f_module <= 2\n", n);
        }
        ip.f_module = n;
        return true;
    case P::dbl_gamma:
        if (EqNoCase(v, "normal")) {
            ip.dbl_gamma = 0;
            return true;
        }
        if (Eq(v, "flat")) {
            return Refuse("Error!! dbl_gamma 'flat' not support this ht2\n"
                          "HT_ED_CHECK not defined\n");
        }
        return Refuse("Error!! dbl_gamma : '%s'. not normal or flat\n", v);
    case P::cnv46: {
        // cnv46 and cnv4n write the same cnv_map and tell their contents apart by cnv_mode: 0 for
        // the six digits given here, 1 for "func", 2 for cnv4n. The later keyword therefore
        // replaces the map of the earlier one. "012343" stores 0, 1, 2, 3, 4, 3.
        if (EqNoCase(v, "func")) {
            ip.cnv_mode = 1;
            return true;
        }
        const std::size_t len = std::strlen(v);
        if (len != 6) {
            return Refuse("%s length != 6\n", v);
        }
        ip.cnv_mode = 0;
        for (std::size_t i = 0; i < len; ++i) {
            if (v[i] < '0' || v[i] > '4') {
                return Refuse(
                    "cnv46のパラメータエラー '%s'の中に'0'-'4'以外の文字'%c'があります。\n", v,
                    v[i]);
            }
            ip.cnv_map[i] = v[i] - '0';
        }
        return true;
    }
    case P::cnv4n: {
        if (Eq(v, "-")) {
            ip.cnv4n_len = 0;
            return true;
        }
        const std::size_t len = std::strlen(v);
        ip.cnv4n_len = static_cast<int32_t>(std::min<std::size_t>(len, INT32_MAX));
        // cnv_map has a fixed size, so the length has to be checked before the loop below writes
        // one entry per character.
        if (len > ip.cnv_map.size()) {
            return Refuse("cnv4n に指定できる値は%d文字までです。 '%s'は%d文字あります。",
                          static_cast<int>(ip.cnv_map.size()), v, ip.cnv4n_len);
        }
        ip.cnv_mode = 2;
        for (std::size_t i = 0; i < len; ++i) {
            if (v[i] < '0' || v[i] > '8') {
                return Refuse(
                    "cnv46のパラメータエラー '%s'の中に'0'-'8'以外の文字'%c'があります。\n", v,
                    v[i]);
            }
            ip.cnv_map[i] = v[i] - '0';
        }
        return true;
    }
    case P::ink_id:
        return ApplyInkId(v, ip);
    case P::gamma:
        if (Eq(v, "-")) {
            ip.gamma_flag = -1;
        } else if (n != 0 || v[0] == '0') {
            ip.gamma_flag = 1;
            ip.gamma = n;
        } else {
            return Refuse("Error gamma = '%s'\n", v);
        }
        return true;
    case P::tone_curve:
        return ApplyToneCurve(v, ip);
    case P::tuna_rgb: {
        auto bytes = ReadFile(v);
        if (!bytes || bytes->empty()) {
            return Refuse("Error!! tuna_rgb file '%s' can not read.\n", v);
        }
        // The file goes into the same table that tone_curve fills and gets the same kind as its
        // "rgb:" form, so the later of the two keywords counts. A file shorter than the table
        // leaves the remaining entries as they were.
        if (bytes->size() > ip.tone_table.size()) {
            return Refuse("Error!! tuna_rgb file '%s'は大きすぎます。.\n", v);
        }
        std::copy(bytes->begin(), bytes->end(), ip.tone_table.begin());
        ip.tone_kind = 1;
        return true;
    }
    case P::custom_lut: {
        static constexpr struct {
            const char* word;
            int32_t flag;
            int32_t value;
        } kWords[] = {{"-", -1, -1}, {"on", 1, -1}, {"offn", 0, -1},
                      {"jp", 1, 1},  {"us", 1, 2},  {"euro", 1, 3}};
        // Has to come before the general digit test: a leading 0 switches the table off, and other
        // digits switch it on with that number. "1" and "jp" end in the same state, flag 1 and
        // value 1.
        if (v[0] == '0') {
            ip.custom_lut_flag = 0;
            ip.custom_lut = -1;
            return true;
        }
        if (IsDigit(v[0])) {
            ip.custom_lut_flag = 1;
            ip.custom_lut = n;
            return true;
        }
        for (const auto& w : kWords) {
            if (Eq(v, w.word)) {
                ip.custom_lut_flag = w.flag;
                ip.custom_lut = w.value;
                return true;
            }
        }
        return Refuse("Error: custom_lut paramator error '%s' ", v);
    }
    case P::memerr: {
        if (Eq(v, "-")) {
            if (pd::SetUsrErr("clear", 0) == 0) {
                return Refuse("Program Internal Error\nError!! memerr ... '%s'\n", v);
            }
            return true;
        }
        // Expects a name, a colon and a number, and splits at the first colon: "abc:3" passes
        // "abc" and 3 to pd::SetUsrErr. A result of 0 from that call counts as a refusal. This
        // keyword sets nothing in the three structures.
        const char* colon = std::strchr(v, ':');
        if (std::strlen(v) > 255 || colon == nullptr || !IsDigit(colon[1])) {
            return Refuse("Error!! memerr ... '%s'\n", v);
        }
        const std::string name(v, colon);
        if (pd::SetUsrErr(name.c_str(), AtoiLike(colon + 1)) == 0) {
            return Refuse("Error!! memerr ... '%s'\n", v);
        }
        return true;
    }
    case P::output_bit_per_color:
        if (n < 1 || n > 4) {
            return Refuse("Error!! output_bit_per_color paramator error. parameter == %d\n"
                          "  1 <= output_bit_per_color <= 4\n",
                          n);
        }
        // The depth is held in both ht and ip and has to be changed in both, or their readers
        // would work with different values.
        ht.output_bits = n;
        ip.output_bits = n;
        return true;
    case P::vdotrate:
        return ApplyVdotRate(v, ip);
    case P::s_rc:
        switch (ip.AddStr2SList(v)) {
        case 1:
            return true;
        case 0:
            return Refuse("Error: Memory allocate error.\n");
        default:
            return Refuse("Error: 's_rc' paramater error. '%s'\n", v);
        }
    case P::edge:
        if (EqNoCase(v, "on")) {
            ht.edge = 1;
        } else if (EqNoCase(v, "off")) {
            ht.edge = 0;
        } else if (n == 0 && v[0] != '0') {
            return Refuse("Error edge = '%s'\n", v);
        } else {
            ht.edge = n;
        }
        return true;
    case P::duty_factor:
        if (Eq(v, "-")) {
            ip.duty_flag = -1;
            return true;
        }
        ip.duty_flag = 1;
        // The factor is in units of 1/1024, so 1024 stands for 100 percent. "50%" gives 512.5 and
        // is cut to 512; the added 0.5 makes the cut round to the nearest unit, as "33%" shows
        // with 337.92 becoming 338. A number without the percent sign is taken as being in these
        // units already. The clamp is needed because converting a double outside the int32_t range
        // is undefined.
        if (std::strchr(v, '%') != nullptr) {
            const double percent = std::strtod(v, nullptr);
            ip.duty_factor = static_cast<int32_t>(
                std::clamp(percent * 1024 / 100 + 0.5, double(INT32_MIN), double(INT32_MAX)));
        } else {
            ip.duty_factor = n;
        }
        return true;
    case P::iw_id:
        return ApplyIwId(v, ip);
    case P::clear_off:
        if (Eq(v, "-")) {
            ip.clear_off = -1;
        } else if (Eq(v, "0")) {
            ip.clear_off = 0;
        } else if (Eq(v, "1")) {
            ip.clear_off = 1;
        } else {
            return Refuse("Error clear_off = '%s'\n", v);
        }
        return true;
    case P::border_info:
        return ApplyBorderInfo(v, ip);
    case P::ht_ht_type_x:
        // A lone "-" clears the flag, so it is tested first. Otherwise the index steps over one
        // leading sign and the next character must be a digit, which lets "-3" and "+3" through as
        // numbers.
        if (Eq(v, "-")) {
            ip.ht_type_x_flag = 0;
        } else if (IsDigit(v[v[0] == '-' || v[0] == '+' ? 1 : 0])) {
            ip.ht_type_x = n;
            ip.ht_type_x_flag = 1;
        } else {
            return Refuse("Error ht_ht_type_x = '%s'\n", v);
        }
        return true;
    case P::mwt_tiff_cnv:
        // A malformed list does not stop ChgPara: the message is printed, the error remains in
        // mwt_count, and the next pair is read.
        ApplyMwtTiffCnv(v, ip);
        return true;
    case P::end:
        break;
    }
    return false;
}

} // namespace

// Views a constant table in static storage and is itself initialised at compile time, so
// initialisers in other files, such as those of the QM04 and QM05 models, can use it whatever
// order they run in.
const std::span<const Ht2ParaEntry> Ht2Para{kHt2Para};

// The array must end with a null pointer. The index does not move past it, so further calls keep
// returning null.
const char* ParaArCL::NextWord() {
    const char* word = m_words[m_index];
    if (word != nullptr) {
        ++m_index;
    }
    return word;
}

// Delivers at most two words from a line, separated by blanks, and drops the rest; a semicolon
// starts a comment. From the line "media plain extra" come "media" and "plain", and the next call
// skips "extra". The state is kept in members because a call returns in the middle of a line and
// the next one has to carry on from there.
const char* ParaFileCL::NextWord() {
    constexpr std::size_t kWordMax = 255;
    for (;;) {
        int c = std::fgetc(m_file);
        if (c == EOF) {
            return nullptr;
        }
        if (m_state == Scan::Comment) {
            if (c == '\n') {
                ++m_line;
                m_wordsOfLine = 0;
                m_state = Scan::Between;
            }
            continue;
        }
        // Between words.
        if (c == '\n') {
            ++m_line;
            m_wordsOfLine = 0;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            continue;
        }
        if (c == ';') {
            m_state = Scan::Comment;
            continue;
        }
        m_word.clear();
        Scan kind = Scan::Bare;
        if (c == '"') {
            kind = Scan::Double;
        } else if (c == '\'') {
            kind = Scan::Single;
        } else {
            m_word.push_back(static_cast<char>(c));
        }
        if (kind != Scan::Bare) {
            // The first character after an opening quote always belongs to the word.
            c = std::fgetc(m_file);
            if (c != EOF) {
                if (c == '\n') {
                    ++m_line;
                }
                m_word.push_back(static_cast<char>(c));
            }
        }
        m_state = kind;
        bool lineEnd = false;
        while (c != EOF) {
            c = std::fgetc(m_file);
            if (c == EOF) {
                m_state = Scan::Between;
                break;
            }
            // A line end closes a quoted word as well, so a missing closing quote affects only its
            // own line.
            if (c == '\n') {
                ++m_line;
                m_wordsOfLine = 0;
                m_state = Scan::Between;
                lineEnd = true;
                break;
            }
            if (kind == Scan::Bare &&
                (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v')) {
                m_state = Scan::Between;
                break;
            }
            if ((kind == Scan::Bare && c == ';') || (kind == Scan::Double && c == '"') ||
                (kind == Scan::Single && c == '\'')) {
                // The closing quote or the semicolon ends the useful part of the line, so the next
                // call skips to the following line even when this was the first word.
                m_state = Scan::Comment;
                break;
            }
            // Characters beyond the limit are still read but not kept, so the rest of an overlong
            // word does not come back as the next word.
            if (m_word.size() < kWordMax) {
                m_word.push_back(static_cast<char>(c));
            }
        }
        // The ways out of the loop set the state themselves. This covers a file that ends right
        // after an opening quote, where the loop is not entered and the state would stay inside
        // the quote.
        if (m_state == Scan::Single || m_state == Scan::Double || m_state == Scan::Bare) {
            m_state = Scan::Between;
        }
        // A word closed by the line end is not counted, because the counter already belongs to the
        // next line; counting it would leave that line with only one word. The second word of a
        // line turns the remainder into a comment.
        if (!lineEnd && ++m_wordsOfLine >= 2) {
            m_state = Scan::Comment;
        }
        // The pointer leads into m_word and is valid only until the next call, which reuses the
        // buffer.
        return m_word.c_str();
    }
}

// Returns the first row that matches without regard to case, or P::end for an unknown word. A
// model may pass its own keyword list; the search ends at its P::end row or at the end of the
// span.
Ht2ParaEN FindKeyword(const char* word, std::span<const Ht2ParaEntry> keywords) {
    for (const Ht2ParaEntry& e : keywords) {
        if (e.id == P::end) {
            break;
        }
        if (EqNoCase(word, e.keyword)) {
            return e.id;
        }
    }
    return P::end;
}

// Returns 1 when the source ends between two pairs and -1 on an unknown keyword, a missing value
// or a refused one. With the words "res", "720x360" and null, the text is stored under
// P::resolution, Apply sets h_res to 720 and v_res to 360, and the next key is null, so the result
// is 1.
int32_t ChgPara(ParaChgCL& source, HtCmmInfo& cmm, HtHtInfo& ht, HtInternalParamST& ip,
                std::span<const Ht2ParaEntry> keywords) {
    // Created only when absent, so several sources can be applied one after another, and the texts
    // of the earlier ones stay readable.
    if (!ip.para_str) {
        ParaInit(ip);
    }
    for (;;) {
        const char* key = source.NextWord();
        if (key == nullptr) {
            return 1;
        }
        // The key is resolved and reported before the value is fetched, because a file source
        // overwrites the key's buffer on the next NextWord.
        const P id = FindKeyword(key, keywords);
        if (id == P::end) {
            std::fprintf(stderr, "parameter error '%s'\n", key);
            return -1;
        }
        const char* value = source.NextWord();
        if (value == nullptr) {
            return -1;
        }
        // The value text may live in the source's buffer: keep a copy.
        auto& slot = (*ip.para_str)[static_cast<std::size_t>(id)];
        // Stored before the value is checked, so after a refusal the slot holds the refused text.
        // A repeated keyword replaces the earlier text.
        slot = value;
        if (!Apply(id, slot->c_str(), cmm, ht, ip)) {
            return -1;
        }
    }
}

void ParaInit(HtInternalParamST& ip) {
    // Also drops the texts of an earlier run: afterwards each slot is empty, which HtGetParaStr
    // reports as not given.
    ip.para_str.emplace();
}

void ParaDelete(HtInternalParamST& ip) {
    ip.para_str.reset();
}

int32_t HtGetParaInt(const HtInternalParamST& ip, Ht2ParaEN id) {
    const char* text = HtGetParaStr(ip, id);
    // The result -1 stands for a keyword that was not given, but a given "-1" may read the same; a
    // caller that has to tell them apart uses HtGetParaStr.
    return text ? AtoiLike(text) : -1;
}

// Returns null when there is no table, the id lies outside it or the keyword was not given. The
// pointer leads into the stored string, so it must not be used after that keyword is set again or
// after ParaInit or ParaDelete.
const char* HtGetParaStr(const HtInternalParamST& ip, Ht2ParaEN id) {
    const auto index = static_cast<std::size_t>(id);
    if (!ip.para_str || index >= ip.para_str->size() || !(*ip.para_str)[index]) {
        return nullptr;
    }
    return (*ip.para_str)[index]->c_str();
}

// Reads unsigned numbers with single separators between them and returns the place where reading
// stopped, which callers compare with the end of the text. At most max numbers are stored, but one
// more is read and counted: "1,2,3" with max 2 stores 1 and 2 and gives a count of 3. A missing
// number, as in "720x", returns null and leaves count unwritten, so null has to be tested before
// count is used.
const char* get_para_num_vr(const char* text, const char* separators, int32_t max, int32_t* count,
                            int32_t* values) {
    int32_t stored = 0;
    const char* p = text;
    for (;;) {
        bool any = false;
        int64_t n = 0;
        while (IsDigit(*p)) {
            any = true;
            // Held at INT32_MAX after each digit, so a long number can overflow neither n nor the
            // later cast: "99999999999" gives 2147483647.
            n = std::min<int64_t>(n * 10 + (*p - '0'), INT32_MAX);
            ++p;
        }
        if (!any) {
            return nullptr;
        }
        if (stored < max) {
            values[stored++] = static_cast<int32_t>(n);
            // strchr also finds the terminating zero of the separator list, so without the first
            // test the end of the text would pass for a separator and reading would go on beyond
            // it.
            if (*p != '\0' && std::strchr(separators, *p) != nullptr) {
                ++p;
                continue;
            }
            *count = stored;
            return p;
        }
        *count = stored + 1;
        return p;
    }
}

// Classifies a text by its sign: 3 for an unsigned number, 2 after a minus, 1 after a plus, and 0
// for anything else, including an empty or blank text. Blanks and tabs are allowed around the
// number but not inside it or after the sign: " 12 " gives 3, "-5" gives 2, while "1 2" and "- 5"
// give 0. The size of the number is not examined.
int32_t NumStrQ(const char* text) {
    enum class S { Start, Sign, Digits, Trailing };
    S state = S::Start;
    int32_t kind = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        const bool blank = c == ' ' || c == '\t';
        switch (state) {
        case S::Start:
            if (blank) {
                break;
            }
            if (c == '+' || c == '-') {
                kind = c == '+' ? 1 : 2;
                state = S::Sign;
            } else if (IsDigit(c)) {
                kind = 3;
                state = S::Digits;
            } else {
                return 0;
            }
            break;
        case S::Sign:
            if (!IsDigit(c)) {
                return 0;
            }
            state = S::Digits;
            break;
        case S::Digits:
            if (blank) {
                state = S::Trailing;
            } else if (!IsDigit(c)) {
                return 0;
            }
            break;
        case S::Trailing:
            if (!blank) {
                return 0;
            }
            break;
        }
    }
    return kind;
}

} // namespace hl::genB
