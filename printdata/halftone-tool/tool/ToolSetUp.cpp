/*
 * Turns the tool's parsed parameters into a ready input chain, the line and page geometry, and the
 * page-size records. SetOtherPara drives it: it builds the source through set_inputcl, lets
 * ChooseModifier match the source's colour type to the output type, applies SetEnlargement, and
 * then derives widths, stride, margins and page lines from the result. The steps share
 * HtInternalParamST, HtHtInfo and the InputCL chain, and later ones read what earlier ones stored,
 * so their order matters. SetPaperSize runs after SetOtherPara because it needs the page_lines and
 * in_width stored there. A refusal stops at the first failing step and leaves the fields already
 * written as they are.
 */
#include "halftone-tool/tool/ToolSetUp.h"

#include "common/JobStream.h"
#include "common/PdError.h"
#include "halftone-tool/input/InkLimit.h"
#include "halftone-tool/input/PatInput.h"
#include "halftone-tool/tool/Ht2Para.h"
#include "halftone-tool/tool/ToolStages.h"
#include "microweave/OutputType.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace hl::genB {

int32_t OutputTypePlanes(int32_t type) {
    return hl::mw::HtOutputType::PlanesOf(type);
}

int32_t OutOfUpper(int32_t vRes) {
    // Only these four resolutions have a row. A lookup of 720 gives 800, and 600 falls through to
    // 0, which SetPaperSize treats as a refusal.
    static constexpr int32_t kRows[][2] = {{180, 200}, {360, 400}, {720, 800}, {1440, 1600}};
    for (const auto& row : kRows) {
        if (row[0] == vRes) {
            return row[1];
        }
    }
    return 0;
}

namespace {

// Lets a refusal be a single return statement. fputs adds no newline, so a message that needs one
// must carry it itself.
pd::PdCode Fail(const char* message) {
    std::fputs(message, stderr);
    return pd::kPdInvalid;
}

// A number of the tool's records that must lie in [low, high].
bool InRange(int64_t value, int64_t low, int64_t high) {
    return value >= low && value <= high;
}

// The words are n channel values followed by the width and the height. Six words "10 20 30 40 100
// 200" give n = 4, the values 10 to 40 and an image of 100 by 200.
pd::PdCode ConstantInput(InputCL& input, const HtInternalParamST& ip) {
    const int32_t words = static_cast<int32_t>(ip.input_words.size());
    const int32_t n = words - 2;
    if (n <= 0) {
        return pd::kPdInvalid;
    }
    // Keeps the loop below inside values, which has 13 elements; the slots that are not filled
    // stay 0.
    if (n > 12) {
        std::fprintf(stderr, "Error:一定値として指定した色数 %d は大きすぎます。\n", n);
        return pd::kPdInvalid;
    }
    int32_t values[13] = {};
    for (int32_t i = 0; i < n; ++i) {
        const std::string& word = ip.input_words[static_cast<size_t>(i)];
        long v = std::strtol(word.c_str(), nullptr, 10);
        // The test looks for the minus sign in the text and not for v < 0, so "-0" counts as
        // negative and becomes 255. Likewise "-55" becomes 200 and "-255" becomes 0, while "-256"
        // gives -1 and is refused below.
        if (word.find('-') != std::string::npos) {
            v += 255;
        }
        if (v < 0 || v > 255) {
            std::fprintf(stderr,
                         "Error:一定値として指定した値 %s は-255<値<255の範囲を越えています。\n",
                         word.c_str());
            return pd::kPdInvalid;
        }
        values[i] = static_cast<int32_t>(v);
    }
    const long x = std::strtol(ip.input_words[static_cast<size_t>(n)].c_str(), nullptr, 10);
    const long y = std::strtol(ip.input_words[static_cast<size_t>(n) + 1].c_str(), nullptr, 10);
    if (x <= 0 || y <= 0) {
        return Fail("Error: 一定値のサイズ指定が0以下です\n");
    }
    // Checked while the sizes are still long, because the casts to int32_t further down would cut
    // a larger value silently.
    if (x > INT32_MAX || y > INT32_MAX) {
        return Fail("Error: image size out of range\n");
    }
    int32_t channels = n;
    // Seven values are widened to eight channels, the last one 0, so a constant source is never
    // created with seven channels.
    if (channels == 7) {
        values[7] = 0;
        channels = 8;
    }
    auto source = std::make_unique<ConstInputNCL>(channels, values, static_cast<int32_t>(x),
                                                  static_cast<int32_t>(y));
    // m_error must be read before the move, since source is empty afterwards. The short-circuit
    // also keeps a failed source out of the chain.
    if (source->m_error != 0 || input.SetSrc(std::move(source)) == 0) {
        return Fail("Error: ハーフトーン元画像指定が間違っています。\n");
    }
    return pd::kPdOk;
}

} // namespace

// Needs ip.output to be set already, because the TIFF case asks for the plane count of that type.
// SetOtherPara stores it just before this call.
pd::PdCode set_inputcl(InputCL& input, HtInternalParamST& ip) {
    switch (ip.input_kind) {
    case InputKind::Tiff: {
        if (ip.input_words.empty()) {
            return Fail("Error: ハーフトーン元画像指定が間違っています。\n");
        }
        const std::string& name = ip.input_words[0];
        // The multi-plane reader is tried first, and only its failure leads to the plain TIFF
        // reader on the same name. Its success is recorded in pattern_input, which makes
        // SetOtherPara reset the expansion factors to 1 and h_conversion to 0.
        std::unique_ptr<InSrcCL> source =
            std::make_unique<TiffNCmykCL>(name, OutputTypePlanes(ip.output));
        if (source->m_error != 0) {
            source = std::make_unique<TiffInputCL>(name);
        } else {
            ip.pattern_input = 1;
        }
        // Tests whichever reader is now held: the multi-plane one that opened without error, or
        // the plain one that replaced it.
        if (source->m_error != 0 || input.SetSrc(std::move(source)) == 0) {
            return Fail("Error: ハーフトーン元画像指定が間違っています。\n");
        }
        return pd::kPdOk;
    }
    case InputKind::Pattern: {
        // The words are name, width and height. With fewer than three of them both sizes become 0
        // and the check below refuses, so input_words[0] is not read from an empty list.
        const long x =
            ip.input_words.size() >= 3 ? std::strtol(ip.input_words[1].c_str(), nullptr, 10) : 0;
        const long y =
            ip.input_words.size() >= 3 ? std::strtol(ip.input_words[2].c_str(), nullptr, 10) : 0;
        if (x <= 0 || y <= 0) {
            return Fail("Error: patファイルのサイズ指定が0以下です\n");
        }
        if (x > INT32_MAX || y > INT32_MAX) {
            return Fail("Error: image size out of range\n");
        }
        std::unique_ptr<InSrcCL> source =
            InitPatInputCL(ip.input_words[0], static_cast<int32_t>(x), static_cast<int32_t>(y));
        if (!source || source->m_error != 0 || input.SetSrc(std::move(source)) == 0) {
            return Fail("Error: ハーフトーン元画像指定が間違っています。\n");
        }
        return pd::kPdOk;
    }
    case InputKind::Constant:
        return ConstantInput(input, ip);
    case InputKind::None:
        break;
    }
    std::fputs("内部エラー", stderr);
    return pd::kPdInvalid;
}

namespace {

// The ink limit of a CMYK input (input_cmyk 1: one limit and a total; 4: per-ink, pair and total
// limits), variable-dot gradations from resource 0 for bits per dot with bit 1 set. An in-memory
// source is limited once; any other source gets the limiter as a modifier. 1, or 0 after the
// message.
pd::PdCode AddInkLimit(const HtCmmInfo& cmm, const HtHtInfo& ht, HtInternalParamST& ip,
                       InputCL& input) {
    // These stay 0 unless the resource row is read; only the variable-dot limiters take them.
    int32_t vdA = 0;
    int32_t vdB = 0;
    if ((ip.output_bits & 2) != 0) {
        switch (ReadGammaFromRc000(ip, ht, cmm, vdA, vdB)) {
        case Rc000Result::Found:
            break;
        case Rc000Result::Malformed:
            return Fail("resource 000 error\n");
        case Rc000Result::NoRow:
            return Fail("ink limit VD parameter error\n");
        }
    }
    // Exactly 2 bits per dot, which is narrower than the bit test above: 3 bits also reads the
    // resource row but takes the limiters without the VD values.
    const bool variableDots = ip.output_bits == 2;
    std::unique_ptr<CmykLimitCL> limiter;
    if (ip.input_cmyk == 1) {
        // -1 is refused here for both inks before a limiter is built, so the Init functions below
        // do not see it in ink_1.
        if (ip.ink_1 == -1) {
            return Fail("ink_1 parameter number error\n");
        }
        if (ip.ink_2 == -1) {
            return Fail("ink_2 parameter number error\n");
        }
        if (variableDots) {
            limiter = InitInkLimitVdCL(vdA, vdB, ip.ink_1, ip.ink_t);
        } else {
            limiter =
                InitInkLimitCL(ip.ink_1, ip.ink_t, ht.ht_type, ip.ink_limit_a, ip.ink_limit_b);
        }
    } else {
        if (ip.ink_limits[0] == -1) {
            return Fail("ink_1 parameter number error\n");
        }
        if (ip.ink_limits[4] == -1) {
            return Fail("ink_2 parameter number error\n");
        }
        // The five-limit functions get no separate total, so ink_t travels in slot 7 of the array.
        // It has to be stored before either of them is called.
        ip.ink_limits[7] = ip.ink_t;
        if (variableDots) {
            limiter = InitInkLimit5VdCL(ip.ink_limits, vdA, vdB);
        } else {
            limiter = InitInkLimit5CL(ip.ink_limits, ip.ink_limit_a, ip.ink_limit_b);
        }
    }
    // Replaces the parameter values with the pair the limiter was built from, so that later
    // readers of ip see the limits in effect.
    if (variableDots) {
        ip.ink_limit_a = vdA;
        ip.ink_limit_b = vdB;
    }
    InSrcCL* source = input.Source();
    // On this path the limiter is destroyed when the function returns, so the reference given to
    // Limit is valid only during the call. The other path hands ownership to the chain.
    if (source->m_inMemory == 1) {
        source->Limit(*limiter);
        return pd::kPdOk;
    }
    if (input.AddModFunc(std::move(limiter)) != pd::kPdOk) {
        return Fail("Error: image size out of range\n");
    }
    return pd::kPdOk;
}

// Step 5: the modifier and engine input kind for the pair (input type, output type). 1, or 0
// after the message.
pd::PdCode ChooseModifier(const HtCmmInfo& cmm, HtHtInfo& ht, HtInternalParamST& ip, InputCL& input,
                          int32_t t) {
    const int32_t o = ht.output_type;
    // Marks that no pair has been matched yet. Each accepted pair below overwrites it, and
    // SetOtherPara refuses if the mark is still there after a successful return.
    ht.input_type = 0x8fff;
    const bool bitmap = t == ColorType::kBitMinBlack || t == ColorType::kBitMinWhite;
    auto add = [&](std::unique_ptr<IbModCL> modifier) {
        if (input.AddModFunc(std::move(modifier)) != pd::kPdOk) {
            return Fail("Error: image size out of range\n");
        }
        return pd::kPdOk;
    };
    auto order = [&](int32_t highest, int32_t outputs, int16_t invert) {
        return add(std::make_unique<OrderChangeCL>(highest, outputs, ip.cnv_map.data(),
                                                   static_cast<uint8_t>(ip.cnv_opt), invert));
    };
    // The length of the cnv4n parameter must match the output exactly: 1 for mono, 6 for the
    // six-channel types, 8 for the eight-channel ones. The message gives the needed and the actual
    // length.
    auto cnv4nLength = [&](int32_t need) {
        if (ip.cnv4n_len == need) {
            return true;
        }
        std::fprintf(
            stderr,
            "cnv4nのパラメータが不正です。\n%d文字でなければならないパラメータが%d文字です。", need,
            ip.cnv4n_len);
        return false;
    };
    // Mono output. Everything is brought to input kind 0, and gray with black as the minimum
    // already has that form, so it gets no modifier.
    if (o == 0) {
        if (t == ColorType::kRgb) {
            ht.input_type = 0;
            return add(std::make_unique<Rgb2Mono256CL>());
        }
        if (t == ColorType::kCmyk) {
            if (ip.cnv_mode != 2) {
                return Fail("モノクロ出力のときはCMYK入力は使用できません。パラメータ'cnv4n'を使う"
                            "か7色の画像を使って下さい。");
            }
            if (!cnv4nLength(1)) {
                return pd::kPdInvalid;
            }
            ht.input_type = 0;
            return order(4, 8, 1);
        }
        if (bitmap) {
            ht.input_type = 0;
            return add(std::make_unique<BitMap2Gray256CL>(0));
        }
        if (t == ColorType::kGrayMinBlack) {
            ht.input_type = 0;
            return pd::kPdOk;
        }
        std::fprintf(stderr, "OUTPUT_MONO not support input_type 0x%x\n", t);
        return pd::kPdInvalid;
    }
    if (o > 10) {
        std::fprintf(stderr, "Unkown output_type %d\n", o);
        return pd::kPdInvalid;
    }
    // The colour output types share the RGB, bit-map and min-is-black gray columns.
    if (t == ColorType::kRgb) {
        ht.input_type = 1; // the colour engine takes RGB itself
        return pd::kPdOk;
    }
    if (bitmap) {
        ht.input_type = 1;
        return add(std::make_unique<BitMap2Rgb24CL>(1));
    }
    if (t == ColorType::kGrayMinBlack) {
        ht.input_type = 1;
        return add(std::make_unique<Mono256MinBlack2RgbCL>());
    }
    if (o == 1 || o == 2 || o == 5) {
        if (t == ColorType::kCmyk) {
            // AddInkLimit runs only for modes 1 and 4; with another mode CMYK passes on without a
            // limit. Mode 3 does not arrive here as CMYK, because SetOtherPara has already turned
            // it into RGB.
            if ((ip.input_cmyk == 1 || ip.input_cmyk == 4) &&
                AddInkLimit(cmm, ht, ip, input) != pd::kPdOk) {
                return pd::kPdInvalid;
            }
            ht.input_type = 4;
            return pd::kPdOk;
        }
        std::fprintf(stderr, "OUTPUT_CMYK not support input_type %d\n", t);
        return pd::kPdInvalid;
    }
    if (o == 3 || o == 8) {
        if (t == ColorType::kCmyk) {
            ht.input_type = 6;
            // Mode 1 computes the six channels from the ink parameters. Any other mode goes
            // through the cnv_map table, and the length of cnv4n is checked only when mode 2 says
            // it was used.
            if (ip.cnv_mode == 1) {
                return add(std::make_unique<Fn4to6CL>(ip.ink_1, ip.ink_2, ip.ink_t));
            }
            if (ip.cnv_mode == 2 && !cnv4nLength(6)) {
                return pd::kPdInvalid;
            }
            return order(4, 6, 1);
        }
        if (t == ColorType::kSix) {
            ht.input_type = 6;
            return pd::kPdOk;
        }
        std::fprintf(stderr, "OUTPUT_CMYK not support input_type %d\n", t);
        return pd::kPdInvalid;
    }
    if (o == 4 || o == 6 || o == 7) {
        if (t == ColorType::kCmyk) {
            if (ip.cnv_mode != 2) {
                return Fail("7色出力のときはCMYK入力は使用できません。パラメータ'cnv4n'を使うか7"
                            "色の画像を使って下さい。");
            }
            if (!cnv4nLength(8)) {
                return pd::kPdInvalid;
            }
            ht.input_type = 8;
            return order(4, 8, 1);
        }
        if (t == ColorType::kEight) {
            ht.input_type = 8;
            return pd::kPdOk;
        }
        std::fprintf(stderr, "OUTPUT_CcMmYKDY not support input_type %d\n", t);
        return pd::kPdInvalid;
    }
    // Output types 9 and 10.
    if (t == ColorType::kCmyk) {
        // Differs from the branch above in passing 8 as the highest value and taking the inversion
        // from order_opt, where the others fix it at 1.
        if (ip.cnv_mode != 2) {
            return Fail("8色出力のときはCMYK入力は使用できません。パラメータ'cnv4n'を使って下さ"
                        "い。");
        }
        if (!cnv4nLength(8)) {
            return pd::kPdInvalid;
        }
        ht.input_type = 9;
        return order(8, 8, ip.order_opt);
    }
    if (t == ColorType::kEight) {
        ht.input_type = 9;
        return pd::kPdOk;
    }
    std::fprintf(stderr, "o_type %d not support input_type %d\n", o, t);
    return pd::kPdInvalid;
}

// Step 6: the enlargement. 1, or 0 after the message.
pd::PdCode SetEnlargement(HtHtInfo& ht, HtInternalParamST& ip, InputCL& input) {
    auto refused = [] { return Fail("Error: image size out of range\n"); };
    // Mode 3 converts the resolution for every kind of input, mode 2 for all but TIFF. A TIFF in
    // mode 2 therefore falls through to the plain factors at the end.
    if (ip.res_cnv_mode == 3 || (ip.res_cnv_mode == 2 && ip.input_kind != InputKind::Tiff)) {
        // The ratio h_res / res_cnv_dpi must lie between 1 and kMaxExpand. 720 from 360 is a
        // factor of 2 and passes; 720 from 10 would be 72 and is refused, as 720 > 640. The dpi
        // test comes first because a zero would be used as a divisor later.
        if (ip.res_cnv_dpi <= 0 || ht.h_res < ip.res_cnv_dpi ||
            int64_t{ht.h_res} > int64_t{ip.res_cnv_dpi} * kMaxExpand) {
            std::fprintf(stderr, "Error: resolution conversion %d to %d not supported\n",
                         ip.res_cnv_dpi, ht.h_res);
            return pd::kPdInvalid;
        }
        if (input.AddModFunc(std::make_unique<DpiXExpandCL>(ht.h_res, ip.res_cnv_dpi)) !=
            pd::kPdOk) {
            return refused();
        }
        input.SetYExpand(ht.h_res, ip.res_cnv_dpi);
        return pd::kPdOk;
    }
    if (ip.res_cnv_mode == 4) {
        InSrcCL* src = input.Source();
        // Both sizes are divisors in the next statement, so zero has to be refused before it.
        if (input.m_pixels <= 0 || src == nullptr || src->m_yDots <= 0) {
            return Fail("a4印刷でのサイズが不適切\n");
        }
        // The largest whole factor that keeps the image within 7.64 times h_res across and 10.24
        // times v_res down. At 720 by 720, an image of 1000 by 1500 gives 550 / 100 = 5 and 491 /
        // 100 = 4, so f is 4.
        int64_t f = std::min(int64_t{ht.h_res} * 764 / input.m_pixels / 100,
                             int64_t{ht.v_res} * 1024 / src->m_yDots / 100);
        const int64_t c = ht.h_conversion;
        int64_t horizontal = 0;
        // h_conversion changes the width again in SetOtherPara, so it is compensated here to keep
        // both directions at the same final factor. With c = -1 and f = 4 the chain enlarges by 8
        // and the later halving leaves 4. With c = 1 and f = 5 horizontal is 2 and f drops to 4,
        // because the later doubling can only reach even factors.
        if (c < 1) {
            horizontal = (1 - c) * f;
        } else {
            horizontal = f / (c + 1);
            f = horizontal * (c + 1);
        }
        if (horizontal < 1 || f < 1) {
            return Fail("a4印刷でのサイズが不適切\n");
        }
        // f already covers the whole vertical enlargement, and a nonzero v_conversion would
        // multiply the page lines once more.
        if (ht.v_conversion != 0) {
            return Fail("parameber error: v_conversion != 0\n");
        }
        if (horizontal > kMaxExpand || f > kMaxExpand) {
            return refused();
        }
        if (input.AddModFunc(std::make_unique<XExpandCL>(static_cast<int32_t>(horizontal))) !=
            pd::kPdOk) {
            return refused();
        }
        input.SetYExpand(static_cast<int32_t>(f));
        ip.x_expand = static_cast<int32_t>(horizontal);
        ip.y_expand = static_cast<int32_t>(f);
        return pd::kPdOk;
    }
    if (!InRange(ip.x_expand, 1, kMaxExpand) || !InRange(ip.y_expand, 1, kMaxExpand)) {
        std::fprintf(stderr, "Error: expand %d x %d out of range (1 to %d)\n", ip.x_expand,
                     ip.y_expand, kMaxExpand);
        return pd::kPdInvalid;
    }
    // A factor of 1 adds no modifier across, but the vertical factor is set in any case.
    if (ip.x_expand > 1 &&
        input.AddModFunc(std::make_unique<XExpandCL>(ip.x_expand)) != pd::kPdOk) {
        return refused();
    }
    input.SetYExpand(ip.y_expand);
    return pd::kPdOk;
}

} // namespace

// Runs its numbered steps strictly in order: the source must exist before its colour type is read,
// and the modifiers and enlargement must be in the chain before the geometry is measured.
pd::PdCode SetOtherPara(HtCmmInfo& cmm, HtHtInfo& ht, HtInternalParamST& ip, InputCL& input) {
    // 1. The output type.
    if (OutputTypePlanes(ht.output_type) == 0) {
        std::fputs("******************** ERROR ********************\n", stderr);
        std::fprintf(stderr, "Output Type Error !! output_type == %d\n", ht.output_type);
        return pd::kPdInvalid;
    }
    ip.output = ht.output_type;
    // Resolutions divide below; a zero or negative one is refused here.
    if (ht.h_res <= 0 || ht.v_res <= 0) {
        std::fprintf(stderr, "Error: resolution %d x %d out of range\n", ht.h_res, ht.v_res);
        return pd::kPdInvalid;
    }
    // 2. The source.
    if (set_inputcl(input, ip) != pd::kPdOk) {
        return pd::kPdInvalid;
    }
    // 3. A multi-file input is not enlarged.
    if (ip.pattern_input == 1) {
        ip.y_expand = 1;
        ip.x_expand = 1;
        ht.h_conversion = 0;
    }
    // 4. and 5. Input checks and modifiers; a modifier that refuses its table (PdError) refuses
    // silently.
    try {
        int32_t t = input.Source()->m_colorType;
        if (t != ColorType::kCmyk && (ip.input_cmyk == 1 || ip.input_cmyk == 3)) {
            std::fprintf(stderr, "input_cmyk == %d ERROR. Input data not CMYK\n", ip.input_cmyk);
            return pd::kPdInvalid;
        }
        // After this conversion t no longer matches the colour type of the source itself;
        // ChooseModifier must get t, which describes what the chain delivers.
        if (ip.input_cmyk == 3) {
            if (input.AddModFunc(InitCmykExtRgb()) != pd::kPdOk) {
                return Fail("Error: image size out of range\n");
            }
            t = ColorType::kRgb;
        }
        if (ChooseModifier(cmm, ht, ip, input, t) != pd::kPdOk) {
            return pd::kPdInvalid;
        }
        if (ht.input_type == 0x8fff) {
            return Fail("Error. サポートされない入力/出力の組み合わせ\n");
        }
    } catch (const pd::PdError&) {
        return pd::kPdInvalid;
    }
    // 6. Enlargement.
    if (SetEnlargement(ht, ip, input) != pd::kPdOk) {
        return pd::kPdInvalid;
    }
    // 7. Geometry, in 64 bits.
    const int64_t inWidth = input.m_pixels;
    const int64_t c = ht.h_conversion;
    // A negative h_conversion divides the width and a positive one multiplies it: 2000 pixels
    // become 1000 at -1 and 4000 at 1. In 64 bits neither form can overflow or divide by zero, so
    // the range checks may follow the calculation.
    const int64_t outWidth = c < 0 ? inWidth / (1 - c) : inWidth * (c + 1);
    const int64_t bits = ip.output_bits;
    const bool wide = ip.output_bits > 1 || (ip.mw_mode % 10 == 4 && ip.mw_mode < 200);
    if (!InRange(c, -kMaxExpand, kMaxExpand) || !InRange(outWidth, 1, kMaxOutWidth) ||
        !InRange(bits, 1, 4)) {
        return Fail("Error: image size out of range\n");
    }
    ip.in_width = static_cast<int32_t>(inWidth);
    ip.out_width = static_cast<int32_t>(outWidth);
    // Only line_width includes the bit offset; h_size_max and the plane stride are based on the
    // plain output width.
    ip.line_width = ip.out_width + ip.out_bit_ofs;
    ht.h_size_max = ip.out_width;
    if (ht.output_type == 0) {
        ip.plane_stride = 0;
    } else {
        // Bits are rounded up to whole bytes. 1001 pixels take (2002 + 7) / 8 = 251 bytes at 2
        // bits and 126 bytes at 1 bit.
        ip.plane_stride =
            static_cast<int32_t>(wide ? (outWidth * bits + 7) / 8 : (outWidth + 7) / 8);
    }
    // 8. Black generation.
    switch (ip.bk_ink) {
    case 1:
        cmm.black_ratio = 0;
        break;
    case 2:
        cmm.black_ratio = 25;
        break;
    case 3:
        cmm.black_ratio = 50;
        break;
    case 0:
        cmm.black_ratio = cmm.auto_black == 2 ? 50 : 0;
        break;
    default:
        break;
    }
    // 9. The flat gamma combinations.
    if (ip.dbl_gamma == 1) {
        if (ht.ht_type == 2) {
            return Fail("Paramater Error!! dbl_gamma == 'flat' && ht_type == 2\n");
        }
        if (ip.input_cmyk != 2 && ht.output_type != 0) {
            return Fail("Paramater Error!! dbl_gamma == 'flat' && input_cmyk != 2\n");
        }
    }
    // 10. Left margin centred on A4.
    if (ip.a4xc == 1) {
        // 141 / 8000 is close to 25.4 / 1440, so w is the line's width in millimetres. At 720 dpi
        // 4000 pixels give 2 * 4000 * 141 / 8000 = 141, and the margin is (205 - 141) / 2 = 32. A
        // line wider than 205 gets no margin.
        const double w = static_cast<double>(1440 / ht.h_res) * static_cast<double>(ip.out_width) *
                         141.0 / 8000.0;
        ip.left_margin = w > 205.0 ? 0 : static_cast<int32_t>((205.0 - w) * 0.5);
    } else if (ip.a4xc != 0) {
        return Fail("program internal error. \n");
    }
    // 11. Page lines.
    const int64_t pageLines = int64_t{input.HtYSizeQ()} * (int64_t{ht.v_conversion} + 1);
    if (!InRange(ht.v_conversion, 0, kMaxExpand) || !InRange(pageLines, 1, kMaxPageLines)) {
        return Fail("Error: image size out of range\n");
    }
    ip.page_lines = static_cast<int32_t>(pageLines);
    // 12. Top margin centred on A4.
    if (ip.a4yc == 1) {
        const double h = static_cast<double>(ip.page_lines) * static_cast<double>(1440 / ht.v_res) *
                         141.0 / 8000.0;
        // Half of the space left from 277, then reduced by 8. At 720 dpi 4000 lines are 141 high,
        // so g is 68 and the margin 60. A g below 8 becomes 0 first, which keeps the subtraction
        // from going negative.
        int32_t g = static_cast<int32_t>((277.0 - h) * 0.5);
        if (h > 277.0 || g < 8) {
            g = 0;
        } else if (static_cast<int32_t>(g + h) < 286) {
            g -= 8;
        } else {
            g = 277 - static_cast<int32_t>(h + 1);
        }
        ip.top_margin = g;
    } else if (ip.a4yc != 0) {
        return Fail("program internal error. \n");
    }
    // 13. Multi-bit output counts dots in mode 1.
    if (ip.output_bits > 1 && ip.count_dot_mode != 1) {
        return Fail("Error!! output_per_color == 2 count_dot_mode != 1\n");
    }
    return pd::kPdOk;
}

// The 35 bytes are three 5-byte heads and five 4-byte values, written in the order of the put
// calls. Another record or value needs a larger array, as put does not check the end.
std::array<uint8_t, 35> PageSizeRecords(int32_t length, int32_t top, int32_t width) {
    std::array<uint8_t, 35> out{};
    size_t at = 0;
    auto put = [&](const std::array<uint8_t, 5>& head, std::initializer_list<int32_t> values) {
        for (uint8_t b : head) {
            out[at++] = b;
        }
        for (int32_t v : values) {
            // The unsigned copy keeps the bit pattern of a negative value: -716 is written as 34
            // FD FF FF.
            const uint32_t u = static_cast<uint32_t>(v);
            for (int i = 0; i < 4; ++i) {
                out[at++] = static_cast<uint8_t>(u >> (8 * i));
            }
        }
    };
    put(kPageLength, {length});
    put(kPageFormat, {top, length});
    put(kPaperSize, {width, length});
    return out;
}

pd::PdCode SetPaperSize(const HtHtInfo& ht, HtInternalParamST& ip) {
    // The fraction is cut off: a v_res of 720 gives x = 84. For paths other than 3 the top is then
    // 84 - 800 = -716, so a negative value is normal here.
    const int32_t x = static_cast<int32_t>(ht.v_res * 0.1167);
    int64_t length = int64_t{ip.page_lines} + x;
    int32_t top = 0;
    if (ip.p_path != 3) {
        const int32_t upper = OutOfUpper(ht.v_res);
        // Returns before the job stream is opened, so a resolution without a row adds no bytes to
        // the job.
        if (upper == 0) {
            ParaDelete(ip);
            return pd::kPdInvalid;
        }
        top = x - upper;
        if ((ip.extension_param & 1U) != 0) {
            // Bit 0 of extension_param lengthens the page by a further 0.127 of v_res, 91 lines at
            // 720, but not on paper path 3.
            length += static_cast<int32_t>(ht.v_res * 0.127);
        }
    }
    if (length > INT32_MAX) {
        return pd::kPdWriteFailed;
    }
    const auto records = PageSizeRecords(static_cast<int32_t>(length), top, ip.in_width);
    std::FILE* file = pd::OpenJobStream(ip.out_file, ip.out);
    if (file == nullptr) {
        return pd::kPdWriteFailed;
    }
    const bool written = std::fwrite(records.data(), 1, records.size(), file) == records.size();
    // Closed even after a short write, and its result counts too, because buffered bytes may fail
    // to reach the file only at this point.
    const bool closed = std::fclose(file) == 0;
    return written && closed ? pd::kPdOk : pd::kPdWriteFailed;
}

} // namespace hl::genB
