// The print-data plug-in of the models QM13 and QM14: front end A's entry leading to the
// generation-C job driver over the generation-C imaging engine. One source for the two bundles;
// each build names its model key (HL_MODEL_KEY) and principal class (HL_PRINCIPAL_NAME).
// QM14 takes its row of front end A's model table; QM13, whose entry is not in that table, has a
// row of the same shape under its own names.
#include "frontend-a/job/PlugInEntry.h"
#include "gen-c/engine/ImagingEngine.h"
#include "gen-c/job/CHTMW.h"
#include "interfaces/PlugIn.h"

#ifndef HL_MODEL_KEY
#error "HL_MODEL_KEY names the model of the bundle"
#endif
#ifndef HL_PRINCIPAL_NAME
#error "HL_PRINCIPAL_NAME names the bundle's principal class"
#endif

namespace {

using namespace hl::frontA;

constexpr ModelEntry kQM13Row{"QM13",
                              "QM13HT",
                              "QM13HTObject",
                              EntryShape::A,
                              HandedPath::NobResourceSet,
                              JobLayer::GenerationC,
                              WriterKind::Qy};

const ModelEntry& ModelRow() {
    const ModelEntry* row = FindModel(HL_MODEL_KEY);
    return row != nullptr ? *row : kQM13Row;
}

class GenerationCPlugIn final : public FrontendAPlugIn {
public:
    GenerationCPlugIn() : FrontendAPlugIn(ModelRow()) {}

protected:
    hl::pd::PdCode RunJob(const hl::HTMW_INFO_EX* info,
                          const std::filesystem::path& resourceFolder) override {
        if (Model().layer != JobLayer::GenerationC) {
            return FrontendAPlugIn::RunJob(info, resourceFolder);
        }
        hl::genC::ImagingEngine engine;
        return hl::genC::RunGenCJob(info, resourceFolder, engine);
    }
};

} // namespace

HL_PRINCIPAL_CLASS(HL_PRINCIPAL_NAME, hl::plugin::Serves<hl::HTMWProtocol, GenerationCPlugIn>)
