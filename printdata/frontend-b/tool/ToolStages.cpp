#include "frontend-b/tool/ToolStages.h"

#include "foundation/StringUtil.h"
#include "frontend-b/input/InputChain.h"
#include "frontend-b/tool/Mrht26.h"
#include "frontend-b/tool/ToolSetUp.h"
#include "microweave/CUMWCL.h"

#include <cstdio>

namespace hl::genB {

namespace {

[[noreturn]] void NotBuilt(const char* stage) {
    std::fprintf(stderr, "%s is not built yet\n", stage);
    throw kToolNotBuilt;
}

// The universal microweave output: appends the raster of the page to the job named by `out`.
std::unique_ptr<OutputCL> CreateUniversalMw(const ToolRecords& r, const char* mwFolder) {
    int32_t result = 0;
    auto output = std::make_unique<hl::mw::CUMWCL>(CUMWCLParamsOf(r),
                                                   mwFolder != nullptr ? mwFolder : "", result);
    if (result != 1) {
        std::fputs("Error in mw_init()\n", stderr);
        return nullptr;
    }
    return output;
}

// The stages of this build: the image input and set-up, the page-size records, the engine
// wrapper and the universal microweave output. The other output classes come with a later
// build step.
class BuiltStages final : public ToolStages {
public:
    int32_t SetOtherPara(ToolRecords& r) override {
        return hl::genB::SetOtherPara(r.cmm, r.ht, r.ip, m_input);
    }
    int32_t SetPaperSize(ToolRecords& r) override { return hl::genB::SetPaperSize(r.ht, r.ip); }
    bool AllocateLineBuffer() override { return m_input.AllocBuffer(); }
    InputCL* Input() override { return &m_input; }
    std::unique_ptr<OutputCL> CreateOutput(OutputKind kind, ToolRecords& r,
                                           const char* mwFolder) override {
        if (kind == OutputKind::UniversalMw) {
            return CreateUniversalMw(r, mwFolder);
        }
        NotBuilt("this output class");
    }
    std::unique_ptr<MrhtInterface> CreateEngine() override { return Mrht2_6Interface(); }

private:
    InputCL m_input;
};

bool EndsTiff(const std::string& s) {
    auto ends = [&](std::string_view suffix) {
        return s.size() >= suffix.size() &&
               CompareNoCase(std::string_view(s).substr(s.size() - suffix.size()), suffix) == 0;
    };
    return ends(".tif") || ends(".tiff");
}

} // namespace

hl::mw::CUMWCLParams CUMWCLParamsOf(const ToolRecords& r) {
    hl::mw::CUMWCLParams p;
    p.output_type = r.ip.output;
    p.page_lines = r.ip.page_lines;
    p.plane_stride = r.ip.plane_stride;
    p.left_margin = r.ip.left_margin;
    p.p_path = r.ip.p_path;
    p.extension_param = r.ip.extension_param;
    p.out = r.ip.out;
    p.h_res = r.ht.h_res;
    p.v_res = r.ht.v_res;
    p.media_type = r.cmm.media_type;
    return p;
}

OutputKind ChooseOutputKind(const std::string& out) {
    if (EndsTiff(out)) {
        if (out.find("%d") != std::string::npos) {
            return OutputKind::TiffPlanes;
        }
        if (out.find("%D") != std::string::npos) {
            return OutputKind::Tiff2Bit;
        }
        return OutputKind::Tiff;
    }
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
