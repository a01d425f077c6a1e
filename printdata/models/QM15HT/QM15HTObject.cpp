// The print-data plug-in of the models QM15 and QM16: front end A's entry leading to the
// generation-D job driver over the generation-D imaging engine. One source for the two bundles;
// each build names its model key (HL_MODEL_KEY) and principal class (HL_PRINCIPAL_NAME), and
// the key chooses the nozzle pattern's lengths. QM16 takes its row of front end A's model
// table; QM15, whose entry is not in that table, has a row of the same shape under its own
// names.
#include "frontend-a/job/PlugInEntry.h"
#include "gen-d/engine/ImagingEngine.h"
#include "gen-d/job/CHTMW.h"
#include "interfaces/PlugIn.h"

#include <string_view>

#ifndef HL_MODEL_KEY
#error "HL_MODEL_KEY names the model of the bundle"
#endif
#ifndef HL_PRINCIPAL_NAME
#error "HL_PRINCIPAL_NAME names the bundle's principal class"
#endif

namespace {

using namespace hl::frontA;

constexpr ModelEntry kQM15Row{"QM15",
                              "QM15HT",
                              "QM15HTObject",
                              EntryShape::A,
                              HandedPath::ResourceFolder,
                              JobLayer::GenerationD,
                              WriterKind::Ruf};

constexpr hl::genD::RufModel kModel =
    std::string_view(HL_MODEL_KEY) == "QM16" ? hl::genD::kRufQM16 : hl::genD::kRufQM15;

const ModelEntry& ModelRow() {
    const ModelEntry* row = FindModel(HL_MODEL_KEY);
    return row != nullptr ? *row : kQM15Row;
}

class GenerationDPlugIn final : public FrontendAPlugIn {
public:
    GenerationDPlugIn() : FrontendAPlugIn(ModelRow()) {}

protected:
    hl::pd::PdCode RunJob(const hl::HTMW_INFO_EX* info,
                          const std::filesystem::path& resourceFolder) override {
        if (Model().layer != JobLayer::GenerationD) {
            return FrontendAPlugIn::RunJob(info, resourceFolder);
        }
        hl::genD::ImagingEngine engine;
        hl::genD::JobSetup setup;
        setup.resourceFolder = resourceFolder;
        setup.model = kModel;
        return hl::genD::RunGenDJob(info, engine, setup);
    }
};

} // namespace

HL_PRINCIPAL_CLASS(HL_PRINCIPAL_NAME, hl::plugin::Serves<hl::HTMWProtocol, GenerationDPlugIn>)
