// The halftone tool's keywords: the keyword table, one rule per keyword id (how its value is
// read, the field it sets and what a refusal prints) applied by one skeleton, the value grammars
// that are their own, and the word sources.
#include "halftone-tool/tool/Ht2Para.h"

#include "common/MemoryManager.h"
#include "foundation/SafeFiles.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace hl::genB {

namespace {

using P = Ht2ParaEN;

// Keyword spellings and the id each one stands for; several may share an id, as "media" and
// "media_type" do. FindKeyword takes the first row that matches without regard to case, so a
// spelling should stand once. The empty row with P::end closes the list and must stay last. A new
// id also needs a rule at its own position in kRules, while a new spelling of a known id needs a
// row here and no rule.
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

// Compares with the ASCII digits directly, so the locale plays no part and a negative char, such
// as a byte of Japanese text, is simply not a digit.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool Eq(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}
bool EqNoCase(const char* a, const char* b) {
    return CompareNoCase(a, b) == 0;
}
bool StartsNoCase(const char* text, const char* prefix) {
    return StartsWithNoCase(text, prefix);
}

// A refusal: the message (printf-style) on the standard error stream.
template <typename... Args>
bool Refuse(const char* format, Args... args) {
    // The result is false in both branches, so a rule can refuse with a single return statement.
    // Without arguments the text is printed as it stands and a '%' in it has no meaning. With
    // arguments it is a printf format, so it must be one of the program's own strings; the user's
    // value may only be an argument.
    if constexpr (sizeof...(Args) == 0) {
        std::fputs(format, stderr);
    } else {
        std::fprintf(stderr, format, args...);
    }
    return false;
}

// A path or name that must stay whole: refused when it does not fit a field of `field` bytes.
bool CopyWhole(std::string& target, const char* value, std::size_t field) {
    // The field size counts a terminating zero, so a field of 256 bytes takes at most 255
    // characters. On a refusal the target keeps its earlier text.
    if (std::strlen(value) > field - 1) {
        return Refuse("parameter '%s' is too long\n", value);
    }
    target = value;
    return true;
}

// A text that may be cut to its field.
void CopyCut(std::string& target, const char* value, std::size_t field) {
    // Cuts by bytes: a field of 8 keeps the first 7, even where that splits a multi-byte
    // character.
    target.assign(value, std::min(std::strlen(value), field - 1));
}

// Numbers of at most 10 digits and at most 255 (an empty number counts 0), read from *p.
// False for a number out of range.
bool ReadByteNumber(const char*& p, uint8_t& out) {
    // Leaves p on the first character that is not a digit, which the caller must judge, and sets
    // out only on success. Leading zeros count as digits: "0000000255" passes with ten, and an
    // eleventh digit is refused. That limit also keeps n far from the end of its 64-bit range.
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

// The three records a keyword may set.
struct Records {
    // References to the caller's own records, so a rule function changes the settings at once and
    // a later refusal does not undo what was already stored.
    HtCmmInfo& cmm;
    HtHtInfo& ht;
    HtInternalParamST& ip;
};

// Turns a text such as "cmyk:1,2,3,4" into a byte record: 'C', 'W', ':', the kind 2, the numbers 1
// to 4, then 0xFE and 0xFF. The record grows in a local vector and reaches the settings only after
// the whole text has passed, so a refusal leaves them as they were. A "-" just sets the flag to
// -1.
bool ApplyInkId(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    auto fail = [&]() { return Refuse("Error!! 'ink_id' parameger : '%s'.\n", v); };
    if (Eq(v, "-")) {
        ip.ink_id_flag = -1;
        return true;
    }
    static constexpr std::pair<const char*, uint8_t> kPrefixes[] = {
        {"cmykcm:", 3}, {"kcmycm:", 3}, {"cmyk:", 2}, {"kcmy:", 2}, {"cmy:", 1}};
    const char* p = nullptr;
    uint8_t kind = 0;
    // Each prefix includes its colon, so "cmyk:" cannot match a text that begins with "cmykcm:",
    // and the order of the table does not matter.
    for (const auto& [prefix, k] : kPrefixes) {
        if (StartsNoCase(v, prefix)) {
            p = v + std::strlen(prefix);
            kind = k;
            break;
        }
    }
    if (p == nullptr) {
        // In the form "id=4:1,2" v[3] gives the kind 4, v[4] is stepped over whatever it is, and
        // the numbers begin at v + 5. Testing v[3] before v[4] keeps both reads inside the string,
        // and since v[4] is not the terminator, v + 5 is at worst the terminator itself.
        if (!StartsNoCase(v, "id=") || v[3] == '\0' || v[4] == '\0') {
            return fail();
        }
        kind = static_cast<uint8_t>(v[3] - '0');
        p = v + 5;
    }
    std::vector<uint8_t> record{'C', 'W', ':', kind};
    for (;;) {
        // Each pass takes one number, and a missing one counts as 0: "cmy:1,,3" gives 1, 0, 3. A
        // "-" separates numbers just as a comma does.
        uint8_t n = 0;
        if (!ReadByteNumber(p, n)) {
            return fail();
        }
        record.push_back(n);
        if (*p == ',' || *p == '-') {
            ++p;
        } else if (*p == ':') {
            ++p;
            // A colon closes the group with 0xFE and opens another one under the same kind.
            // "cmy:1,2:3" becomes C W : 1, then 1 2, 0xFE, C W : 1, then 3, 0xFE 0xFF, which is 14
            // bytes.
            record.insert(record.end(), {0xFE, 'C', 'W', ':', kind});
        } else if (*p == '\0') {
            record.insert(record.end(), {0xFE, 0xFF});
            break;
        } else {
            return fail();
        }
        // Checked on each pass, so a long text is refused before the vector grows much. The end of
        // the text leaves the loop before this point, hence the same test after the loop, which
        // also counts the closing pair.
        if (record.size() > 39) {
            return fail();
        }
    }
    if (record.size() > 39) {
        return fail();
    }
    // Zeroed first, so that nothing of a longer earlier record remains behind a shorter new one.
    ip.ink_id_data.fill(0);
    std::copy(record.begin(), record.end(), ip.ink_id_data.begin());
    ip.ink_id_flag = 1;
    return true;
}

// Reads one to eight numbers of 0 to 255 separated by commas. The count is stored last and tells
// how many entries of iw_id were given; -1 stands for a value of "-". An empty number is 0, so
// "1,,3" gives 1, 0, 3 and a count of 3.
bool ApplyIwId(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    if (Eq(v, "-")) {
        ip.iw_id_count = -1;
        return true;
    }
    const char* p = v;
    int32_t count = 0;
    for (;;) {
        uint8_t n = 0;
        // The test for 8 comes first, so a ninth number is refused before anything is written past
        // index 7.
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

// Wants exactly three numbers after "rgb:" (kind 1) or four after "cmyk:" (kind 2), from 0 to 255
// and with at least one digit each, where ReadByteNumber would take an empty number as 0. The
// numbers wait in a local array until the text has ended as it must, so a refusal changes nothing.
bool ApplyToneCurve(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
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
        // Stops as soon as n passes 255, so n cannot overflow however long the digits run: 999999
        // stops at 999.
        while (IsDigit(*p) && n <= 255) {
            n = n * 10 + (*p++ - '0');
        }
        if (n > 255 || IsDigit(*p)) {
            return fail();
        }
        values[i] = static_cast<uint8_t>(n);
        // A comma is also taken after the last number, so "rgb:1,2,3," passes, while any character
        // behind it fails the check after the loop. Between the numbers the comma is required.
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

// Takes weights in one of two forms and stores them in vdot_small and vdot_medium. Three numbers
// joined by "-" are small, medium and large, and the first two are divided by the large one:
// "10-20-40" stores 0.25 and 0.5. If the text does not have that shape, it is read again from its
// start as two numbers.
bool ApplyVdotRate(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    if (Eq(v, "-")) {
        ip.vdot_flag = 0;
        return true;
    }
    char* e1 = nullptr;
    char* e2 = nullptr;
    char* e3 = nullptr;
    const double s = std::strtod(v, &e1);
    // Each further strtod begins just after a "-", so that dash is a joiner and not the sign of
    // the next number. An end pointer that has not moved means that no number stood there.
    if (e1 != v && *e1 == '-') {
        const double m = std::strtod(e1 + 1, &e2);
        if (e2 != e1 + 1 && *e2 == '-') {
            double l = std::strtod(e2 + 1, &e3);
            if (e3 != e2 + 1) {
                // A large weight of 0 is replaced by the small one, or by the medium one when the
                // small one is 0 as well, so that the division below has a divisor: "0-20-0"
                // divides by 20 and stores 0 and 1. Three zeros are refused.
                if (l == 0) {
                    l = s != 0 ? s : m;
                }
                if (l == 0) {
                    return Refuse("Error: vdotrate error 重量0のデータは扱えません。\n  > '%s'\n",
                                  v);
                }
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
    // The order is the reverse of the three-number form and nothing is divided: "0.5,0.25" sets
    // medium to 0.5 and small to 0.25. Both must differ from 0.
    ip.vdot_medium = std::strtod(v, &end);
    if (*end == ',' || *end == ';') {
        ip.vdot_small = std::strtod(end + 1, nullptr);
    }
    if (ip.vdot_medium != 0 && ip.vdot_small != 0 && (*end == ',' || *end == ';')) {
        ip.vdot_flag = 1;
        return true;
    }
    return Refuse("Error vdotrate paramater error. '%s'\n", v);
}

// A value such as "1F:mm:1,2,3,4" holds a hexadecimal number, a unit and four decimal numbers; it
// stores 31, unit 0 and the four numbers. All parts are parsed into locals first, so a refusal
// leaves the record alone.
bool ApplyBorderInfo(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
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
    // Only the first two letters of the unit were compared; this skips whatever stands between
    // them and the next colon.
    p = std::strchr(p, ':');
    if (p == nullptr) {
        return fail();
    }
    ++p;
    std::array<int32_t, 4> border{};
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        // strtol would accept leading blanks and a sign, so this test rules out both.
        if (!IsDigit(*p)) {
            return fail();
        }
        const long n = std::strtol(p, &end, 10);
        // A long may be wider than 32 bits, so the number is limited before it is narrowed.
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

// Stores a list of plane numbers, counted from 1 in the text and from 0 in the record: "1,3,0"
// gives 0, 2, -1, and -1 is the number Tiff2bOut takes as a blank plane. A bad list is not a
// refusal here: the message is printed, mwt_count becomes -1 for more than 16 numbers or -3 for a
// malformed one, and the result is true, so ChgPara goes on to the next keyword. Code that reads
// mwt_count must expect these negative values.
bool ApplyMwtTiffCnv(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    if (Eq(v, "-")) {
        ip.mwt_count = 0;
        return true;
    }
    const char* p = v;
    int32_t count = 0;
    for (;;) {
        if (count == 16) {
            ip.mwt_count = -1;
            Refuse("Error mwt_tiff_out = '%s'\n", v);
            return true;
        }
        int digits = 0;
        int64_t n = 0;
        while (IsDigit(*p)) {
            n = n * 10 + (*p++ - '0');
            if (++digits > 10) {
                break;
            }
        }
        if (digits == 0 || digits > 10 || (*p != ',' && *p != '\0')) {
            ip.mwt_count = -3;
            Refuse("Error mwt_tiff_out = '%s'\n", v);
            return true;
        }
        ip.mwt_planes[static_cast<std::size_t>(count++)] = static_cast<int32_t>(n - 1);
        if (*p == '\0') {
            break;
        }
        ++p;
    }
    ip.mwt_count = count;
    return true;
}

// The keywords with a value grammar of their own, one function each (the rule table names them).
// Each takes the value text, its number and the records; false after a refusal.

bool ApplyBkInk(const char* v, int32_t n, const Records& rec) {
    // The "-" is tested first, since 0 is a value of its own here. The field holds a code and not
    // the amount: "-" gives 0, while 0, 25 and 50 give 1, 2 and 3.
    HtInternalParamST& ip = rec.ip;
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
}

bool ApplyInputCmyk(const char* v, int32_t n, const Records& rec) {
    HtHtInfo& ht = rec.ht;
    HtInternalParamST& ip = rec.ip;
    // The word is another way to write 3. Any accepted value, 0 included, also sets input_type to
    // 4, while a refused one changes neither record.
    const int32_t value = EqNoCase(v, "cmyk2rgb") ? 3 : n;
    if (value < 0 || value > 4) {
        return Refuse("Error !! input_cmyk == %d! (0 <= data <= 4) \n", value);
    }
    ip.input_cmyk = value;
    ht.input_type = 4;
    return true;
}

bool ApplyResolution(const char* v, int32_t, const Records& rec) {
    HtHtInfo& ht = rec.ht;
    int32_t nums[4] = {};
    int32_t count = 0;
    // Both "360x720" and "360,720" set the two directions apart, and "360" sets them alike. Three
    // numbers give a count of 3, which neither branch below takes, so the resolutions stay as they
    // were and the value still passes.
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

bool ApplyDpi7236(const char*, int32_t n, const Records& rec) {
    HtHtInfo& ht = rec.ht;
    // Only 1 acts, as a shorthand for four fields; any other number passes without a change.
    // Keywords apply in order, so a resolution given later replaces these.
    if (n == 1) {
        ht.h_res = 720;
        ht.v_res = 360;
        ht.h_conversion = 0;
        ht.fast720 = 1;
    }
    return true;
}

bool ApplyExpand(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    int32_t nums[4] = {};
    int32_t count = 0;
    // This word goes to res_cnv_mode, the field that dpi_cnv sets too, so the later of the two
    // keywords decides. The two expansion numbers are left alone.
    if (Eq(v, "a4")) {
        ip.res_cnv_mode = 4;
        return true;
    }
    const char* end = get_para_num_vr(v, ",x", 2, &count, nums);
    if (end == nullptr || *end != '\0') {
        return Refuse("expand parameter '%s' error\n", v);
    }
    if (count > 2) {
        return true;
    }
    // The second number is looked at only for a count of 2; with one number it still has its
    // initial 0, which would refuse a value such as "150".
    if (nums[0] == 0 || (count == 2 && nums[1] == 0)) {
        return Refuse("Error expand == 0\n");
    }
    ip.x_expand = nums[0];
    ip.y_expand = count == 2 ? nums[1] : nums[0];
    return true;
}

bool ApplyDpiCnv(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    // Only the two forms with a number write res_cnv_dpi: "sdpi300" gives mode 2 and 300, "tst300"
    // mode 3 and 300. In modes 0 and 1 it keeps whatever it held before.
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
}

bool ApplyInk1(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    int32_t count = 0;
    // Parsed straight into the first four entries of ink_limits; ApplyInk2 uses the next three. A
    // single number moves to ink_1 and its entry becomes -1, while four numbers stay in place and
    // ink_1 becomes -1, so -1 marks the form that was not used. "80" gives ink_1 = 80 and
    // ink_limits[0] = -1. The range of 1 to 100 is checked for the single number only.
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

bool ApplyInk2(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    int32_t count = 0;
    // The offset of 4 and the maximum of 3 keep this to entries 4 to 6, behind those of ink_1. The
    // -1 marks work as they do there, without a range check.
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

bool ApplyLeftMargin(const char* v, int32_t n, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    // A number also clears a4xc, or the flag from an earlier keyword would stay on beside it. The
    // word only raises the flag and keeps the number. A sign is not a digit, so "-5" is refused.
    if (IsDigit(v[0])) {
        ip.left_margin = n;
        ip.a4xc = 0;
    } else if (EqNoCase(v, "a4xc")) {
        ip.a4xc = 1;
    } else {
        return Refuse("'Left Margein' paramater error. '%s'\n", v);
    }
    return true;
}

bool ApplyTopMargin(const char* v, int32_t n, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    int32_t nums[4] = {};
    int32_t count = 0;
    // The colon is looked for first, because "10:20" is no number to NumStrQ. That form stores 10
    // and 20 and sets top_pair, which the other two forms clear. A plain number passes only
    // without a sign (kind 3).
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
}

bool ApplyMargin(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    int32_t nums[4] = {};
    int32_t count = 0;
    // The word raises the left and top flags at once; a pair such as "5x10" is left, then top, and
    // clears both flags.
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

bool ApplyMicroDot(const char* v, int32_t n, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    if (StartsNoCase(v, "size") && IsDigit(v[4])) {
        // The added 100 marks the "size" form: "size12" is stored as 112, from which SimpleDotSize
        // gets 12 again. v[4] can be read because the prefix has already matched four characters.
        ip.micro_dot = 100 + AtoiLike(v + 4);
    } else if (IsDigit(v[0])) {
        ip.micro_dot = n;
    } else {
        return Refuse("microdot parameter '%s' error\n", v);
    }
    return true;
}

bool ApplyPaperPath(const char* v, int32_t n, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    if (NumStrQ(v) != 3) {
        return Refuse("%s PaperPath is not Numeric\n", v);
    }
    if (n < 1 || n > 3) {
        return Refuse("PaperPath(%d) is not ASF, HAND, ROLL\n", n);
    }
    ip.p_path = n;
    return true;
}

bool ApplyExtensionParam(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    const int32_t kind = NumStrQ(v);
    if (kind != 2 && kind != 3) {
        return Refuse("%s ExtensionParam is not Numeric\n", v);
    }
    // Read again instead of taking the 32-bit number: where long has 64 bits, 4294967295 gets
    // through whole as 0xFFFFFFFF. A negative number wraps, so -1 gives the same bits. Kind 1 was
    // turned away above, so a leading "+" is refused.
    ip.extension_param = static_cast<uint32_t>(std::strtol(v, nullptr, 10));
    return true;
}

bool ApplyDblGamma(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    if (EqNoCase(v, "normal")) {
        ip.dbl_gamma = 0;
        return true;
    }
    if (Eq(v, "flat")) {
        return Refuse("Error!! dbl_gamma 'flat' not support this ht2\n"
                      "HT_ED_CHECK not defined\n");
    }
    return Refuse("Error!! dbl_gamma : '%s'. not normal or flat\n", v);
}

bool ApplyCnv46(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    if (EqNoCase(v, "func")) {
        ip.cnv_mode = 1;
        return true;
    }
    const std::size_t len = std::strlen(v);
    if (len != 6) {
        return Refuse("%s length != 6\n", v);
    }
    // The map and the mode are shared with cnv4n, so the later keyword wins. Mode 0 is a map of
    // six digits from 0 to 4, mode 1 is "func" and mode 2 is the map of cnv4n. "012340" stores 0,
    // 1, 2, 3, 4, 0.
    ip.cnv_mode = 0;
    for (std::size_t i = 0; i < len; ++i) {
        if (v[i] < '0' || v[i] > '4') {
            return Refuse("cnv46のパラメータエラー '%s'の中に'0'-'4'以外の文字'%c'があります。\n",
                          v, v[i]);
        }
        ip.cnv_map[i] = v[i] - '0';
    }
    return true;
}

bool ApplyCnv4n(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    if (Eq(v, "-")) {
        ip.cnv4n_len = 0;
        return true;
    }
    const std::size_t len = std::strlen(v);
    // Set before the length check, because its message prints this field. The check in turn must
    // precede the loop, which writes one entry of cnv_map for each character.
    ip.cnv4n_len = static_cast<int32_t>(std::min<std::size_t>(len, INT32_MAX));
    if (len > ip.cnv_map.size()) {
        return Refuse("cnv4n に指定できる値は%d文字までです。 '%s'は%d文字あります。",
                      static_cast<int>(ip.cnv_map.size()), v, ip.cnv4n_len);
    }
    ip.cnv_mode = 2;
    for (std::size_t i = 0; i < len; ++i) {
        if (v[i] < '0' || v[i] > '8') {
            return Refuse("cnv46のパラメータエラー '%s'の中に'0'-'8'以外の文字'%c'があります。\n",
                          v, v[i]);
        }
        ip.cnv_map[i] = v[i] - '0';
    }
    return true;
}

bool ApplyGamma(const char* v, int32_t n, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    if (Eq(v, "-")) {
        ip.gamma_flag = -1;
    } else if (n != 0 || v[0] == '0') {
        ip.gamma_flag = 1;
        ip.gamma = n;
    } else {
        return Refuse("Error gamma = '%s'\n", v);
    }
    return true;
}

bool ApplyTunaRgb(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    // The tone table is the largest file the parameter can name: a larger one is refused unread.
    std::error_code ec;
    // The size limit is that of the table, so the copy below fits. A shorter file replaces just
    // the beginning of the table. The table and kind 1 are the ones that the "rgb:" form of
    // tone_curve sets, so the later keyword wins.
    auto bytes = ReadRegularFile(v, ip.tone_table.size(), ec);
    if (!bytes && ec == std::errc::file_too_large) {
        return Refuse("Error!! tuna_rgb file '%s'は大きすぎます。.\n", v);
    }
    if (!bytes || bytes->empty()) {
        return Refuse("Error!! tuna_rgb file '%s' can not read.\n", v);
    }
    std::copy(bytes->begin(), bytes->end(), ip.tone_table.begin());
    ip.tone_kind = 1;
    return true;
}

bool ApplyCustomLut(const char* v, int32_t n, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    static constexpr struct {
        const char* word;
        int32_t flag;
        int32_t value;
    } kWords[] = {{"-", -1, -1}, {"on", 1, -1}, {"offn", 0, -1},
                  {"jp", 1, 1},  {"us", 1, 2},  {"euro", 1, 3}};
    // Must come before the digit test below, which would set the flag to 1 for a 0 as well. Any
    // text that begins with 0 ends here, whatever follows.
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

bool ApplyMemerr(const char* v, int32_t, const Records&) {
    // This keyword sets nothing in the records: it goes to SetUsrErr, whose answer of 0 is treated
    // as a refusal. A text such as "name:3" is split at its first colon into the name and the
    // number 3.
    if (Eq(v, "-")) {
        if (pd::SetUsrErr("clear", 0) == 0) {
            return Refuse("Program Internal Error\nError!! memerr ... '%s'\n", v);
        }
        return true;
    }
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

bool ApplySourceList(const char* v, int32_t, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    switch (ip.AddStr2SList(v)) {
    case 1:
        return true;
    case 0:
        return Refuse("Error: Memory allocate error.\n");
    default:
        return Refuse("Error: 's_rc' paramater error. '%s'\n", v);
    }
}

bool ApplyEdge(const char* v, int32_t n, const Records& rec) {
    HtHtInfo& ht = rec.ht;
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
}

bool ApplyDutyFactor(const char* v, int32_t n, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    if (Eq(v, "-")) {
        ip.duty_flag = -1;
        return true;
    }
    ip.duty_flag = 1;
    if (std::strchr(v, '%') != nullptr) {
        const double percent = std::strtod(v, nullptr);
        // A percentage is turned into 1024ths and rounded: "33%" is 337.92 + 0.5, cut to 338. The
        // clamp works on the double, because converting one outside the int32_t range is
        // undefined. Without a "%" the number is stored as it is, so "512" equals "50%".
        ip.duty_factor = static_cast<int32_t>(
            std::clamp(percent * 1024 / 100 + 0.5, double(INT32_MIN), double(INT32_MAX)));
    } else {
        ip.duty_factor = n;
    }
    return true;
}

bool ApplyHtTypeX(const char* v, int32_t n, const Records& rec) {
    HtInternalParamST& ip = rec.ip;
    // A "-" alone switches the field off, so it is tested before signs are considered: in "-3" the
    // dash is a sign and the digit is looked for at v[1].
    if (Eq(v, "-")) {
        ip.ht_type_x_flag = 0;
    } else if (IsDigit(v[v[0] == '-' || v[0] == '+' ? 1 : 0])) {
        ip.ht_type_x = n;
        ip.ht_type_x_flag = 1;
    } else {
        return Refuse("Error ht_ht_type_x = '%s'\n", v);
    }
    return true;
}

// A 32-bit field of one of the three records.
class IntMember {
public:
    // At most one of the three pointers is set, by whichever constructor fits. The constructors
    // convert implicitly, which lets the rule table pass &Cmm::bright or &Ip::intent as a field.
    // This default leaves all three null, which means that there is no field.
    constexpr IntMember() = default;
    constexpr IntMember(int32_t HtCmmInfo::*member) : m_cmm(member) {}
    constexpr IntMember(int32_t HtHtInfo::*member) : m_ht(member) {}
    constexpr IntMember(int32_t HtInternalParamST::*member) : m_ip(member) {}

    constexpr bool empty() const { return m_cmm == nullptr && m_ht == nullptr && m_ip == nullptr; }
    // The last pointer is used without a test, so an empty member must be caught with empty()
    // first, as Apply does for alsoField.
    int32_t& of(const Records& rec) const {
        if (m_cmm != nullptr) {
            return rec.cmm.*m_cmm;
        }
        return m_ht != nullptr ? rec.ht.*m_ht : rec.ip.*m_ip;
    }

private:
    int32_t HtCmmInfo::*m_cmm = nullptr;
    int32_t HtHtInfo::*m_ht = nullptr;
    int32_t HtInternalParamST::*m_ip = nullptr;
};

// How a keyword's value is read.
enum class Parse : uint8_t {
    TextOnly,    // only the raw text is kept
    Number,      // the number, unchecked
    Positive,    // 1 when the number is above 0, else 0
    Range,       // the number when it lies in [low, high], else the refusal
    NonZero,     // the number when it is not 0, else the refusal
    Word,        // the value of the word the text is (see Match), else the refusal with the text
    CutText,     // the text, cut to its field
    WholeText,   // the text when it fits a path field, else "parameter '%s' is too long\n"
    Setter,      // the text through a setter of the settings record, refused as a whole text
    Calibration, // the path of a user calibration record, which it marks present
    Refused,     // never accepted
    Grammar,     // a value grammar of its own
};

// What a refusal's message is formatted with.
enum class Shows : uint8_t { Nothing, Value, Number };

// How a Word value is matched: exactly, exactly after a number (a value beginning with a digit
// stores its number), or without regard to case.
enum class Match : uint8_t { Exact, NumberOrExact, AnyCase };

// Whether a text value of exactly "-" empties its field or is copied like any other text.
enum class Dash : uint8_t { Copied, Empties };

struct Word {
    const char* text;
    int32_t value;
};

using Grammar = bool (*)(const char* v, int32_t n, const Records& rec);

// One keyword id's rule: how its value is read, the field it sets and what a refusal prints.
struct Rule {
    // Only the members that the rule's way of reading needs are filled in; the others keep these
    // defaults, and Apply does not use them.
    P id = P::end;
    Parse parse = Parse::TextOnly;
    IntMember field;
    IntMember alsoField; // Range: a second field that takes the number
    int32_t low = 0;
    int32_t high = 0;
    const char* refusal = nullptr;
    Shows shows = Shows::Nothing;
    std::span<const Word> words;
    Match match = Match::Exact;
    std::string HtInternalParamST::*text = nullptr;
    std::size_t fieldSize = 0;
    Dash dash = Dash::Copied;
    bool (HtInternalParamST::*setter)(std::string_view) = nullptr;
    UserCmCalibData HtInternalParamST::*calibration = nullptr;
    Grammar grammar = nullptr;
};

// Each builder starts from a simpler rule and changes what differs: range builds on number, which
// builds on textOnly. They are constexpr, so kRules is complete at compile time and the
// static_asserts after it can check it.
constexpr Rule textOnly(P id) {
    Rule r;
    r.id = id;
    return r;
}
constexpr Rule number(P id, IntMember field) {
    Rule r = textOnly(id);
    r.parse = Parse::Number;
    r.field = field;
    return r;
}
constexpr Rule positive(P id, IntMember field) {
    Rule r = number(id, field);
    r.parse = Parse::Positive;
    return r;
}
// Both low and high are themselves allowed. The message is formatted only later, from a stored
// pointer, so shows must fit its conversion: Value for a %s, Number for a %d, Nothing when it has
// none.
constexpr Rule range(P id, IntMember field, int32_t low, int32_t high, Shows shows,
                     const char* refusal, IntMember alsoField = {}) {
    Rule r = number(id, field);
    r.parse = Parse::Range;
    r.low = low;
    r.high = high;
    r.shows = shows;
    r.refusal = refusal;
    r.alsoField = alsoField;
    return r;
}
constexpr Rule nonZero(P id, IntMember field, const char* refusal) {
    Rule r = number(id, field);
    r.parse = Parse::NonZero;
    r.refusal = refusal;
    return r;
}
constexpr Rule word(P id, IntMember field, std::span<const Word> words, Match match,
                    const char* refusal) {
    Rule r = number(id, field);
    r.parse = Parse::Word;
    r.words = words;
    r.match = match;
    r.refusal = refusal;
    // Fixed for word rules, so the refusal passed in must hold one %s.
    r.shows = Shows::Value;
    return r;
}
constexpr Rule cutText(P id, std::string HtInternalParamST::*text, std::size_t size, Dash dash) {
    Rule r = textOnly(id);
    r.parse = Parse::CutText;
    r.text = text;
    r.fieldSize = size;
    r.dash = dash;
    return r;
}
constexpr Rule wholeText(P id, std::string HtInternalParamST::*text, Dash dash) {
    Rule r = cutText(id, text, kPathField, dash);
    r.parse = Parse::WholeText;
    return r;
}
constexpr Rule setter(P id, bool (HtInternalParamST::*set)(std::string_view)) {
    Rule r = textOnly(id);
    r.parse = Parse::Setter;
    r.setter = set;
    return r;
}
constexpr Rule calibration(P id, UserCmCalibData HtInternalParamST::*record) {
    Rule r = textOnly(id);
    r.parse = Parse::Calibration;
    r.calibration = record;
    return r;
}
constexpr Rule refused(P id, const char* refusal) {
    Rule r = textOnly(id);
    r.parse = Parse::Refused;
    r.refusal = refusal;
    return r;
}
constexpr Rule grammar(P id, Grammar apply) {
    Rule r = textOnly(id);
    r.parse = Parse::Grammar;
    r.grammar = apply;
    return r;
}

// Several names may give one number. Under Match::NumberOrExact a text that begins with a digit is
// stored as its number before these words are tried, so a word that begins with a digit would
// never be found.
constexpr Word kMediaWords[] = {{"pl", 0},        {"plain", 0},      {"fine", 1}, {"sf", 2},
                                {"superfine", 2}, {"ohp", 3},        {"gf", 4},   {"glossyfilm", 4},
                                {"gp", 5},        {"glossypaper", 5}};
constexpr Word kOutputTypeWords[] = {
    {"mono", 0}, {"cmyk", 1}, {"cmy", 2}, {"ccmmyk", 3}, {"ccmmykdy", 4}};
// The digits are listed as words because Match::AnyCase takes no free number: "1" passes and "2"
// is refused.
constexpr Word kOnOffWords[] = {{"on", 1}, {"1", 1}, {"off", 0}, {"0", 0}};
constexpr Word kClearOffWords[] = {{"-", -1}, {"0", 0}, {"1", 1}};

using Cmm = HtCmmInfo;
using Ht = HtHtInfo;
using Ip = HtInternalParamST;

// The rules, one per keyword id in id order.
// clang-format off
constexpr Rule kRules[] = {
    number(P::bright, &Cmm::bright),
    number(P::cont, &Cmm::cont),
    number(P::satu, &Cmm::satu),
    number(P::r_st, &Cmm::r_st),
    number(P::g_st, &Cmm::g_st),
    number(P::b_st, &Cmm::b_st),
    word(P::media_type, &Cmm::media_type, kMediaWords, Match::NumberOrExact,
         "Error!! media parameter '%s' error\n"),
    number(P::cm_sub_type, &Cmm::cm_sub_type),
    number(P::os_cmm_type, &Cmm::os_cmm_type),
    number(P::intent, &Ip::intent),
    number(P::intent2, &Ip::intent2),
    grammar(P::bk_ink, ApplyBkInk),
    number(P::ht_type, &Ht::ht_type),
    number(P::halftone_sub_type, &Ht::ht_sub_type),
    grammar(P::input_cmyk, ApplyInputCmyk),
    word(P::o_type, &Ht::output_type, kOutputTypeWords, Match::NumberOrExact,
         "Error!! output_type parameter '%s' error\n"),
    number(P::h_resolution, &Ht::h_res),
    number(P::v_resolution, &Ht::v_res),
    grammar(P::resolution, ApplyResolution),
    grammar(P::dpi7236, ApplyDpi7236),
    positive(P::fast720, &Ht::fast720),
    number(P::h_conversion, &Ht::h_conversion),
    number(P::v_conversion, &Ht::v_conversion),
    number(P::h_size_max, &Ht::h_size_max),
    range(P::v_size_max, &Ip::v_size_max, 1, 2, Shows::Value,
          "wrong v_size(_max) '%s'. v_size must be 1 or 2."),
    range(P::out_bit_ofs, &Ip::out_bit_ofs, 0, 7, Shows::Number,
          "output_bit_offset == %d  not 0 <= out_bit_offset <= 7\n"),
    grammar(P::expand, ApplyExpand),
    nonZero(P::x_ex, &Ip::x_expand, "Error x_expand == 0\n"),
    nonZero(P::y_ex, &Ip::y_expand, "Error y_expand == 0\n"),
    grammar(P::dpi_cnv, ApplyDpiCnv),
    grammar(P::ink_1, ApplyInk1),
    grammar(P::ink_2, ApplyInk2),
    number(P::ink_t, &Ip::ink_t),
    number(P::disp_tbl, &Ip::disp_tbl),
    grammar(P::left_margin, ApplyLeftMargin),
    grammar(P::top_margin, ApplyTopMargin),
    grammar(P::margin, ApplyMargin),
    number(P::mw_mode, &Ip::mw_mode),
    grammar(P::micro_dot, ApplyMicroDot),
    refused(P::overlap_mode, "Error:'overlap_mode' is not support. \nPlease use 'mw_type'\n"),
    cutText(P::mw_type, &Ip::mw_type, kMwNameField, Dash::Copied),
    cutText(P::mw_prt, &Ip::mw_prt, kMwNameField, Dash::Copied),
    word(P::bi_d, &Ip::bi_d, kOnOffWords, Match::AnyCase, "bi_d parameter '%s' error\n"),
    number(P::count_dot_mode, &Ip::count_dot_mode),
    number(P::countdot2, &Ip::countdot2),
    wholeText(P::cntdt2out, &Ip::cntdt2out, Dash::Copied),
    grammar(P::p_path, ApplyPaperPath),
    grammar(P::extension_param, ApplyExtensionParam),
    wholeText(P::out, &Ip::out, Dash::Copied),
    wholeText(P::parafile, &Ip::parafile, Dash::Copied),
    number(P::spc_chk, &Ip::spc_chk),
    number(P::count_dot_file_out, &Ip::count_dot_file_out),
    setter(P::rc_dir, &Ip::SetRcDirectry),
    setter(P::rc_fname, &Ip::SetRcBaseName),
    setter(P::rc_ext, &Ip::SetRcExtention),
    range(P::f_module, &Ip::f_module, 0, 2, Shows::Number,
          "f_module == %d  not 0 <= f_module <= 2\n"),
    grammar(P::dbl_gamma, ApplyDblGamma),
    grammar(P::cnv46, ApplyCnv46),
    grammar(P::cnv4n, ApplyCnv4n),
    grammar(P::ink_id, ApplyInkId),
    grammar(P::gamma, ApplyGamma),
    grammar(P::tone_curve, ApplyToneCurve),
    grammar(P::tuna_rgb, ApplyTunaRgb),
    cutText(P::caltag, &Ip::caltag, kCalTextField, Dash::Empties),
    cutText(P::caltbl, &Ip::caltbl, kCalTextField, Dash::Empties),
    grammar(P::custom_lut, ApplyCustomLut),
    grammar(P::memerr, ApplyMemerr),
    wholeText(P::mfnlog, &Ip::mfnlog, Dash::Empties),
    range(P::output_bit_per_color, &Ht::output_bits, 1, 4, Shows::Number,
          "Error!! output_bit_per_color paramator error. parameter == %d\n"
          "  1 <= output_bit_per_color <= 4\n",
          &Ip::output_bits),
    grammar(P::vdotrate, ApplyVdotRate),
    grammar(P::s_rc, ApplySourceList),
    grammar(P::edge, ApplyEdge),
    grammar(P::duty_factor, ApplyDutyFactor),
    textOnly(P::command_line),
    textOnly(P::smbcolor),
    number(P::ht_repeat_num, &Ip::ht_repeat_num),
    number(P::org_image_buff, &Ip::org_image_buff),
    number(P::dmmy_exec, &Ip::dmmy_exec),
    grammar(P::iw_id, ApplyIwId),
    word(P::clear_off, &Ip::clear_off, kClearOffWords, Match::Exact, "Error clear_off = '%s'\n"),
    grammar(P::border_info, ApplyBorderInfo),
    grammar(P::ht_ht_type_x, ApplyHtTypeX),
    grammar(P::mwt_tiff_cnv, ApplyMwtTiffCnv),
    calibration(P::gradmender_data, &Ip::gradmender_data),
    calibration(P::smb_calib, &Ip::smb_calib),
};
// clang-format on
static_assert(std::size(kRules) == kParaIdCount);
// Apply indexes kRules with the id, so each rule must stand at the position of its id. Together
// with the size check above, this makes a missing, doubled or misplaced rule a compile error.
static_assert([] {
    for (std::size_t i = 0; i < std::size(kRules); ++i) {
        if (static_cast<std::size_t>(kRules[i].id) != i) {
            return false;
        }
    }
    return true;
}());

// The refusal of a rule, formatted as it says.
bool RefuseBy(const Rule& rule, const char* v, int32_t n) {
    switch (rule.shows) {
    case Shows::Value:
        return Refuse(rule.refusal, v);
    case Shows::Number:
        return Refuse(rule.refusal, n);
    case Shows::Nothing:
        break;
    }
    return Refuse(rule.refusal);
}

// Applies one keyword's value by its rule; false after a refusal (message printed).
bool Apply(P id, const char* v, HtCmmInfo& cmm, HtHtInfo& ht, HtInternalParamST& ip) {
    const auto index = static_cast<std::size_t>(id);
    // P::end has no rule, so it must not be used as an index.
    if (index >= std::size(kRules)) {
        return false;
    }
    const Rule& rule = kRules[index];
    const Records rec{cmm, ht, ip};
    // Worked out for every value, even one that is no number, so a rule that must tell the two
    // apart looks at the text itself.
    const int32_t n = AtoiLike(v);
    switch (rule.parse) {
    case Parse::TextOnly:
        return true;
    case Parse::Number:
        rule.field.of(rec) = n;
        return true;
    case Parse::Positive:
        rule.field.of(rec) = n > 0 ? 1 : 0;
        return true;
    case Parse::Range:
        if (n < rule.low || n > rule.high) {
            return RefuseBy(rule, v, n);
        }
        rule.field.of(rec) = n;
        if (!rule.alsoField.empty()) {
            rule.alsoField.of(rec) = n;
        }
        return true;
    case Parse::NonZero:
        if (n == 0) {
            return RefuseBy(rule, v, n);
        }
        rule.field.of(rec) = n;
        return true;
    case Parse::Word:
        // The number is not compared with the words: "9" is stored as 9 even when no word stands
        // for it.
        if (rule.match == Match::NumberOrExact && IsDigit(v[0])) {
            rule.field.of(rec) = n;
            return true;
        }
        for (const Word& w : rule.words) {
            if (rule.match == Match::AnyCase ? EqNoCase(v, w.text) : Eq(v, w.text)) {
                rule.field.of(rec) = w.value;
                return true;
            }
        }
        return RefuseBy(rule, v, n);
    case Parse::CutText:
        if (rule.dash == Dash::Empties && Eq(v, "-")) {
            (ip.*rule.text).clear();
        } else {
            CopyCut(ip.*rule.text, v, rule.fieldSize);
        }
        return true;
    case Parse::WholeText:
        if (rule.dash == Dash::Empties && Eq(v, "-")) {
            (ip.*rule.text).clear();
            return true;
        }
        return CopyWhole(ip.*rule.text, v, rule.fieldSize);
    case Parse::Setter:
        // The message appears only when the setter turns the text down; Refuse then supplies the
        // false result.
        return (ip.*rule.setter)(v) || Refuse("parameter '%s' is too long\n", v);
    case Parse::Calibration: {
        UserCmCalibData& data = ip.*rule.calibration;
        if (Eq(v, "-")) {
            // Only the mark is cleared and the path stays. Further down the mark is set after the
            // path has been stored, so a path that is too long does not set it.
            data.present = 0;
            return true;
        }
        if (!CopyWhole(data.path, v, kPathField)) {
            return false;
        }
        data.present = 1;
        return true;
    }
    case Parse::Refused:
        return RefuseBy(rule, v, n);
    case Parse::Grammar:
        return rule.grammar(v, n, rec);
    }
    return false;
}

// The B2 table: the B1 rows but the paper-path and extension keywords, which that tool has not.
constexpr bool InB2(Ht2ParaEN id) {
    return id != P::p_path && id != P::extension_param;
}
constexpr auto kHt2ParaB2 = [] {
    // Two rows fewer, one for each id left out above. A further spelling of either id in kHt2Para
    // would drop a third row, and this number must change with it.
    std::array<Ht2ParaEntry, std::size(kHt2Para) - 2> rows{};
    std::size_t n = 0;
    for (const Ht2ParaEntry& e : kHt2Para) {
        if (InB2(e.id)) {
            rows[n++] = e;
        }
    }
    return rows;
}();
// The end row must come out in last place, which is where it lands when the size above matches the
// rows dropped.
static_assert(kHt2ParaB2.back().id == P::end);

} // namespace

const std::span<const Ht2ParaEntry> Ht2Para{kHt2Para};
const std::span<const Ht2ParaEntry> Ht2ParaB2{kHt2ParaB2};

const char* ParaArCL::NextWord() {
    // The index stops at the null that ends the list, so calls after the end keep answering null.
    const char* word = m_words[m_index];
    if (word != nullptr) {
        ++m_index;
    }
    return word;
}

// Gives the words of a file one at a time, at most two from a line, which is a keyword and its
// value; the rest of the line, or anything after a ';', is skipped. A line "margin 5x10 centre"
// yields "margin" and "5x10". Quotes of either kind let a word hold blanks and ';'. The members
// m_state, m_line and m_wordsOfLine carry the scan from call to call, and the returned pointer is
// good only until the next call, which refills m_word.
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
            // A quote right after the opening one is therefore text and does not close the word. A
            // newline here is counted in m_line but becomes part of the word.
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
            // Tested before the quotes, so a quoted word ends with its line even without a closing
            // quote.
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
                // A closing quote ends the words of the line just as ';' does: what follows is
                // skipped up to the newline.
                m_state = Scan::Comment;
                break;
            }
            // Characters past 255 are dropped but still read, so the rest of a long word does not
            // come back as the next word.
            if (m_word.size() < kWordMax) {
                m_word.push_back(static_cast<char>(c));
            }
        }
        // Reached with the word's own kind when the file ended right after an opening quote and
        // the loop was not entered; the next call must start between words.
        if (m_state == Scan::Single || m_state == Scan::Double || m_state == Scan::Bare) {
            m_state = Scan::Between;
        }
        // A word ended by the newline is not counted, because m_wordsOfLine was already reset for
        // the next line. In "bright 10 x" the first word counts 1 and the second 2, which turns
        // the rest into a comment.
        if (!lineEnd && ++m_wordsOfLine >= 2) {
            m_state = Scan::Comment;
        }
        return m_word.c_str();
    }
}

Ht2ParaEN FindKeyword(const char* word, std::span<const Ht2ParaEntry> keywords) {
    for (const Ht2ParaEntry& e : keywords) {
        // Stops at the end row before comparing, so an empty word does not match its empty
        // keyword. The answer P::end means that the word is unknown.
        if (e.id == P::end) {
            break;
        }
        if (EqNoCase(word, e.keyword)) {
            return e.id;
        }
    }
    return P::end;
}

// Applies pairs of keyword and value until the source ends where a keyword would stand, which
// gives 1. An unknown keyword, a missing value or a refused value gives -1 at once, and the pairs
// applied before it stay in force. A repeated keyword is applied again over the earlier one, so
// the order of the source matters.
int32_t ChgPara(ParaChgCL& source, HtCmmInfo& cmm, HtHtInfo& ht, HtInternalParamST& ip,
                std::span<const Ht2ParaEntry> keywords) {
    // Made only when absent, so several sources can be read in turn and their texts are kept
    // together.
    if (!ip.para_str) {
        ParaInit(ip);
    }
    for (;;) {
        const char* key = source.NextWord();
        if (key == nullptr) {
            return 1;
        }
        // Looked up before the value is read, since ParaFileCL reuses its word buffer and key
        // would then point at the text of the value.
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
        // Stored before the value is judged, so HtGetParaStr also gives the text of a refused
        // value. Apply works on this copy.
        slot = value;
        if (!Apply(id, slot->c_str(), cmm, ht, ip)) {
            return -1;
        }
    }
}

void ParaInit(HtInternalParamST& ip) {
    // Starts a fresh table without a text for any keyword; the texts of an earlier one are
    // dropped.
    ip.para_str.emplace();
}

void ParaDelete(HtInternalParamST& ip) {
    ip.para_str.reset();
}

int32_t HtGetParaInt(const HtInternalParamST& ip, Ht2ParaEN id) {
    const char* text = HtGetParaStr(ip, id);
    // The -1 says that the keyword was not given, but a value of "-1" reads the same; the null
    // from HtGetParaStr tells the two apart.
    return text ? AtoiLike(text) : -1;
}

const char* HtGetParaStr(const HtInternalParamST& ip, Ht2ParaEN id) {
    const auto index = static_cast<std::size_t>(id);
    // The tests go from the outside in: the table must exist and the id must lie within it before
    // the entry is looked at. The pointer returned below belongs to the stored text, so it must
    // not be kept when the keyword is set again or ParaDelete runs.
    if (!ip.para_str || index >= ip.para_str->size() || !(*ip.para_str)[index]) {
        return nullptr;
    }
    return (*ip.para_str)[index]->c_str();
}

// Reads unsigned numbers joined by single separators and returns the first unread character, or
// null, with count not written, where a number is missing. "360x720" with ",x" and a max of 2
// stores 360 and 720, sets count to 2 and returns the terminator, while "360x" gives null. The
// caller must check the returned character for leftover text and give values room for max numbers.
const char* get_para_num_vr(const char* text, const char* separators, int32_t max, int32_t* count,
                            int32_t* values) {
    int32_t stored = 0;
    const char* p = text;
    for (;;) {
        bool any = false;
        int64_t n = 0;
        while (IsDigit(*p)) {
            any = true;
            // Held at INT32_MAX on every digit, so a number of any length cannot overflow.
            n = std::min<int64_t>(n * 10 + (*p - '0'), INT32_MAX);
            ++p;
        }
        if (!any) {
            return nullptr;
        }
        // One number past max is read but not stored, and count then becomes max + 1, which tells
        // the caller that there were too many.
        if (stored < max) {
            values[stored++] = static_cast<int32_t>(n);
            // strchr also finds the terminating zero of the separators, so the end of the text
            // must be ruled out first.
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

// Tells what the whole text is: 0 for no number, 1 for one with '+', 2 for one with '-', 3 for one
// without a sign. Blanks and tabs may stand before and after it but not inside: " 12 " is 3, while
// "1 2", "- 5" and an empty text are 0.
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
            // After the first blank behind the digits only more blanks may follow, which the
            // Trailing state checks.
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
