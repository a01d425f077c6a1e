// The print-data plug-in of the model QM17: front end A's entry leading to the generation-E job
// driver over the generation-E halftone library, on the bundle's resource folder
// (PrintSettings.ini, HT/Rufe%3.3d.bin, MW/Ruf%x.bin, NozzlePattern.prn). The model is not in
// front end A's model table; its row has the same shape under its own names.
#include "frontend-a/job/PlugInEntry.h"
#include "gen-e/engine/ImagingEngine.h"
#include "gen-e/job/CHTMW.h"
#include "interfaces/PlugIn.h"

namespace {

using namespace hl::frontA;

constexpr ModelEntry kQM17Row{"QM17",
                              "QM17HT",
                              "QM17HTObject",
                              EntryShape::A,
                              HandedPath::ResourceFolder,
                              JobLayer::GenerationE,
                              WriterKind::Rufe};

class GenerationEPlugIn final : public FrontendAPlugIn {
public:
    GenerationEPlugIn() : FrontendAPlugIn(kQM17Row) {}

protected:
    hl::pd::PdCode RunJob(const hl::HTMW_INFO_EX* info,
                          const std::filesystem::path& resourceFolder) override {
        hl::genE::ImagingEngine engine;
        hl::genE::JobSetup setup;
        setup.resourceFolder = resourceFolder;
        return hl::genE::RunGenEJob(info, engine, setup);
    }
};

} // namespace

HL_PRINCIPAL_CLASS("QM17HTObject", hl::plugin::Serves<hl::HTMWProtocol, GenerationEPlugIn>)
