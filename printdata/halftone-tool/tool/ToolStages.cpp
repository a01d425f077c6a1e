/*
 * Picks the output class for a run and supplies the tool's stages through the ToolStages
 * interface. ChooseOutputKind maps the output name to a kind, and MakeOutput builds the matching
 * object from the records. BuiltStages ties this to the set-up functions and owns the one input
 * chain they work on. SetOtherPara has to come before the line buffer and the output, since both
 * rely on the source and geometry it establishes. Refusals come back as null after a message,
 * though some errors leave MakeOutput as exceptions.
 */
#include "halftone-tool/tool/ToolStages.h"

#include "foundation/StringUtil.h"
#include "halftone-tool/input/InputChain.h"
#include "halftone-tool/output/HtOutputs.h"
#include "halftone-tool/output/MwOutCL.h"
#include "halftone-tool/output/SimplePrn.h"
#include "halftone-tool/output/TiffOutputs.h"
#include "halftone-tool/tool/Mrht26.h"
#include "halftone-tool/tool/ToolSetUp.h"
#include "microweave/CUMWCL.h"
#include "microweave/OutputType.h"

#include <cstdio>

namespace hl::genB {

// Meaningful only after SetOtherPara, which fills the output type, width and plane stride read
// here.
road::PlaneGeometry DumpGeometry(const ToolRecords& r) {
    return {hl::mw::HtOutputType::PlanesOf(r.ip.output), r.ip.out_width, r.ip.output_bits,
            r.ip.plane_stride, r.ht.h_res, r.ht.v_res};
}

namespace {

// What `make` builds, or null when the output's constructor refuses with a PdError: the output
// has printed its own message, and `report` adds the tool's for the code.
template <class Make, class Report>
std::unique_ptr<OutputCL> Made(Make make, Report report) {
    try {
        // Only PdError becomes a null result; any other exception, such as a failed allocation,
        // passes through to the caller.
        return make();
    } catch (const pd::PdError& e) {
        report(e.pdCode());
        return nullptr;
    }
}
template <class Make>
std::unique_ptr<OutputCL> Made(Make make) {
    return Made(make, [](pd::PdCode) {});
}

// The tool's message for the code a TIFF output refused with (TiffOutputs.h): kPdNoMemory is the
// memory message whatever the output meant by it.
auto TiffReport(int32_t planes, const std::string& name) {
    // The closure holds name by reference, so the string must outlive it. Both sources of it,
    // ip.out and the local name in the Tiff2Bit case, last until Made has returned.
    return [planes, &name](pd::PdCode code) {
        switch (code) {
        case pd::kPdOpenFailed:
            std::fprintf(stderr, "TiffOut can not open file %s\n", name.c_str());
            break;
        case pd::kPdOutPlanes:
            std::fprintf(stderr, "TiffOut not Support %d color\n", planes);
            break;
        case pd::kPdNoMemory:
            std::fputs("Tiffout Memory error.\n", stderr);
            break;
        default:
            std::fputs("Tiffout unkonwn Error\n", stderr);
            break;
        }
    };
}

// The output object of the kind, or null after its message.
std::unique_ptr<OutputCL> MakeOutput(OutputKind kind, ToolRecords& r, const char* mwFolder) {
    HtInternalParamST& ip = r.ip;
    const HtHtInfo& ht = r.ht;
    const int32_t planes = hl::mw::HtOutputType::PlanesOf(ip.output);
    // Output lines per input line: a v_conversion of 0 gives 1. SetOtherPara uses the same
    // v_conversion + 1 for the page lines.
    const int32_t lines = ht.v_conversion + 1;
    const int32_t bits = ip.output_bits;
    int32_t result = 0;
    switch (kind) {
    case OutputKind::TiffPlanes:
        // The return type is spelled out because the two branches return pointers to different
        // classes, which a lambda cannot deduce.
        return Made(
            [&]() -> std::unique_ptr<OutputCL> {
                if (bits == 4) {
                    return std::make_unique<Dot6TiffOutCL>(ip.out, planes, ip.out_width,
                                                           ip.out_bit_ofs, ip.page_lines,
                                                           ip.plane_stride, bits, lines);
                }
                return std::make_unique<McTiffOutCL>(ip.out, planes, ip.out_width, ip.out_bit_ofs,
                                                     ip.page_lines, ip.plane_stride, bits, lines);
            },
            TiffReport(planes, ip.out));
    case OutputKind::Tiff2Bit: {
        int32_t width = ip.out_width;
        int32_t usedBits = bits;
        // A 4-bit dot is written as two 2-bit pixels. 1000 dots become 2000 pixels, still 4000
        // bits a line, so plane_stride stays valid without change.
        if (bits == 4) {
            width *= 2;
            usedBits = 2;
        } else if (bits > 2) {
            std::fputs("Tiffout error output_bit_per_color > 2\n", stderr);
            return nullptr;
        }
        std::string name = ip.out;
        // Relies on "%D" being present, which ChooseOutputKind has checked before it returns this
        // kind. Without it find gives npos and replace throws.
        name.replace(name.find("%D"), 2, "%d");
        for (int32_t k = 0; k < ip.mwt_count; ++k) {
            // Plane numbers count from 0, so with 4 planes the highest one accepted is 3. A
            // negative count skips this loop and is handled just below.
            if (ip.mwt_planes[size_t(k)] >= planes) {
                std::fprintf(
                    stderr,
                    "mwt_tiff_cnv param error: Halftone出力色数%dより大きい指定があります。",
                    planes);
                return nullptr;
            }
        }
        if (ip.mwt_count < 0) {
            // A refused mwt_tiff_cnv list (Ht2Para marks it negative and goes on) ends the run
            // as an exception, without an output message.
            throw pd::PdError(pd::kPdException);
        }
        return Made(
            [&] {
                return std::make_unique<Tiff2bOut>(name, planes, width, ip.page_lines,
                                                   ip.plane_stride, usedBits, ip.mwt_count,
                                                   ip.mwt_planes.data());
            },
            TiffReport(planes, name));
    }
    case OutputKind::Tiff: {
        if (bits != 1) {
            std::fputs("Tiffout error output_bit_per_color != 1\n", stderr);
            return nullptr;
        }
        return Made(
            [&] {
                return std::make_unique<TiffOutCL>(ip.out, planes, ip.out_width, ip.out_bit_ofs,
                                                   ip.page_lines, ip.plane_stride, lines);
            },
            TiffReport(planes, ip.out));
    }
    case OutputKind::Null:
        // Built without Made, so an exception from this constructor would reach the caller.
        return std::make_unique<NullOutCL>(bits, planes, ip.out_width, lines);
    case OutputKind::HalftoneDump:
        return Made([&] {
            const road::PlaneGeometry g = DumpGeometry(r);
            return std::make_unique<HtOutCL>(ip.out, g.planes, g.width, g.planeStride, lines,
                                             g.bits, g.hres, g.vres);
        });
    case OutputKind::SimpleMw:
        // substr(2) drops the "s:" prefix that selected this kind and leaves the file name.
        return Made(
            [&] { return std::make_unique<SMwCL>(ht.h_res, ht.v_res, ip, ip.out.substr(2)); });
    case OutputKind::UniversalMw: {
        hl::mw::CUMWCLParams params;
        params.output_type = ip.output;
        params.page_lines = ip.page_lines;
        params.plane_stride = ip.plane_stride;
        params.left_margin = ip.left_margin;
        params.p_path = ip.p_path;
        params.extension_param = ip.extension_param;
        params.out = ip.out;
        params.out_file = ip.out_file;
        params.h_res = ht.h_res;
        params.v_res = ht.v_res;
        params.media_type = r.cmm.media_type;
        // At 720 dpi vertically one thread keeps the output ahead of the planes, and a helper
        // only adds a hand-over to every pass (more processor time for the same page time);
        // with twice the rasters a pass the output sets the page's pace without one.
        params.helper_threads = ht.v_res > 720 ? HalftoneOutputHelpers() : 0;
        // result starts at 0, so the object is kept only if its construction has raised it above
        // 0. A null mwFolder is replaced by an empty string, because a string must not be built
        // from a null pointer.
        auto out = std::make_unique<hl::mw::CUMWCL>(params, mwFolder ? mwFolder : "", result);
        if (result <= 0) {
            std::fputs("Error in mw_init()\n", stderr);
            return nullptr;
        }
        return out;
    }
    case OutputKind::BandMw:
        // ChooseOutputKind does not return this kind; it is built only for a caller that asks for
        // it directly.
        return InitMwOut(ip, ht, {}, ht.v_conversion > 0);
    }
    return nullptr;
}

// The stages of this build: the image input and set-up, the page-size records, the output
// classes and the engine wrapper.
class BuiltStages final : public ToolStages {
public:
    pd::PdCode SetOtherPara(ToolRecords& r) override {
        return hl::genB::SetOtherPara(r.cmm, r.ht, r.ip, m_input);
    }
    pd::PdCode SetPaperSize(ToolRecords& r) override { return hl::genB::SetPaperSize(r.ht, r.ip); }
    // Call after SetOtherPara has succeeded, since that is what gives m_input its source and
    // modifiers.
    bool AllocateLineBuffer() override { return m_input.AllocBuffer(); }
    // The pointer is not owned by the caller and is valid only as long as this object lives.
    InputCL* Input() override { return &m_input; }
    std::unique_ptr<OutputCL> CreateOutput(OutputKind kind, ToolRecords& r,
                                           const char* mwFolder) override {
        return MakeOutput(kind, r, mwFolder);
    }
    std::unique_ptr<MrhtInterface> CreateEngine() override { return Mrht2_6Interface(); }

private:
    // The one chain that the set-up fills, the buffer is allocated in and Input hands out. It
    // starts without the source, which SetOtherPara adds.
    InputCL m_input;
};

bool EndsTiff(const std::string& s) {
    auto ends = [&](std::string_view suffix) {
        // The length is tested first, because the subtraction in the next line would wrap around
        // for a name shorter than the suffix.
        return s.size() >= suffix.size() &&
               CompareNoCase(std::string_view(s).substr(s.size() - suffix.size()), suffix) == 0;
    };
    return ends(".tif") || ends(".tiff");
}

} // namespace

// The order of the tests decides names that fit several kinds. "s:a.tif" is a TIFF and "s:a.h2o" a
// dump, because the extension is looked at before the prefix.
OutputKind ChooseOutputKind(const std::string& out) {
    if (EndsTiff(out)) {
        // The case of the letter matters here, unlike in the extension: "p%d.TIF" selects
        // TiffPlanes and "p%D.tif" selects Tiff2Bit. A name with both takes the first.
        if (out.find("%d") != std::string::npos) {
            return OutputKind::TiffPlanes;
        }
        if (out.find("%D") != std::string::npos) {
            return OutputKind::Tiff2Bit;
        }
        return OutputKind::Tiff;
    }
    // Must match exactly, so "NULL" or "null.prn" ends up as UniversalMw, as does any other name
    // without a special form, including an empty one.
    if (out == "null") {
        return OutputKind::Null;
    }
    const std::string_view ext = ".h2o";
    if (out.size() >= ext.size() &&
        CompareNoCase(std::string_view(out).substr(out.size() - ext.size()), ext) == 0) {
        return OutputKind::HalftoneDump;
    }
    if (out.rfind("s:", 0) == 0) {
        return OutputKind::SimpleMw;
    }
    return OutputKind::UniversalMw;
}

std::unique_ptr<ToolStages> MakeToolStages() {
    return std::make_unique<BuiltStages>();
}

} // namespace hl::genB
