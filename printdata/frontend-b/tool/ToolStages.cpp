#include "frontend-b/tool/ToolStages.h"

#include "foundation/StringUtil.h"

#include <cstdio>

namespace hl::genB {

namespace {

[[noreturn]] void NotBuilt(const char* stage) {
    std::fprintf(stderr, "%s is not built yet\n", stage);
    throw kToolNotBuilt;
}

// The stand-ins of the stages that come with the image input, the output classes and the
// engine wrapper.
class NotBuiltStages final : public ToolStages {
public:
    int32_t SetOtherPara(ToolRecords&) override { NotBuilt("the tool set-up (image input)"); }
    int32_t SetPaperSize(ToolRecords&) override { NotBuilt("the page-size records"); }
    bool AllocateLineBuffer() override { NotBuilt("the image input"); }
    InputCL* Input() override { return nullptr; }
    std::unique_ptr<OutputCL> CreateOutput(OutputKind, ToolRecords&, const char*) override {
        NotBuilt("the output classes");
    }
    std::unique_ptr<MrhtInterface> CreateEngine() override { NotBuilt("the engine wrapper"); }
};

bool EndsTiff(const std::string& s) {
    auto ends = [&](std::string_view suffix) {
        return s.size() >= suffix.size() &&
               CompareNoCase(std::string_view(s).substr(s.size() - suffix.size()), suffix) == 0;
    };
    return ends(".tif") || ends(".tiff");
}

} // namespace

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
    return std::make_unique<NotBuiltStages>();
}

} // namespace hl::genB
