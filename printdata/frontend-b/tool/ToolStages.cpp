/*
 * Picks the output kind from the form of the output name and supplies the stages of a run. One
 * input object inside the stages serves set-up, line buffer allocation and the pointer handed to
 * callers, so that pointer is valid only while the stages object lives.
 */
#include "frontend-b/tool/ToolStages.h"

#include "foundation/StringUtil.h"
#include "frontend-b/input/InputChain.h"
#include "frontend-b/tool/Mrht26.h"
#include "frontend-b/tool/ToolSetUp.h"

#include <cstdio>

namespace hl::genB {

namespace {

[[noreturn]] void NotBuilt(const char* stage) {
    std::fprintf(stderr, "%s is not built yet\n", stage);
    throw kToolNotBuilt;
}

// The stages of this build: the image input and set-up, the page-size records and the engine
// wrapper. The output classes come with a later build step.
class BuiltStages final : public ToolStages {
public:
    int32_t SetOtherPara(ToolRecords& r) override {
        // The qualified name is needed: unqualified, it would find this one-argument member
        // instead of the free function.
        return hl::genB::SetOtherPara(r.cmm, r.ht, r.ip, m_input);
    }
    int32_t SetPaperSize(ToolRecords& r) override { return hl::genB::SetPaperSize(r.ht, r.ip); }
    bool AllocateLineBuffer() override { return m_input.AllocBuffer(); }
    InputCL* Input() override { return &m_input; }
    std::unique_ptr<OutputCL> CreateOutput(OutputKind, ToolRecords&, const char*) override {
        NotBuilt("the output classes");
    }
    std::unique_ptr<MrhtInterface> CreateEngine() override { return Mrht2_6Interface(); }

private:
    InputCL m_input;
};

bool EndsTiff(const std::string& s) {
    auto ends = [&](std::string_view suffix) {
        // The size test comes first because the unsigned subtraction would wrap for a name shorter
        // than the suffix.
        return s.size() >= suffix.size() &&
               CompareNoCase(std::string_view(s).substr(s.size() - suffix.size()), suffix) == 0;
    };
    return ends(".tif") || ends(".tiff");
}

} // namespace

// The first match wins, so the order matters: "s:a.tif" is Tiff, not SimpleMw, and a TIFF name
// with both "%d" and "%D" is TiffPlanes.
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
    // Searching backwards from position 0 tests the start of the name only.
    if (out.rfind("s:", 0) == 0) {
        return OutputKind::SimpleMw;
    }
    return OutputKind::UniversalMw;
}

std::unique_ptr<ToolStages> MakeToolStages() {
    return std::make_unique<BuiltStages>();
}

} // namespace hl::genB
