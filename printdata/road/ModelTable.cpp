#include "road/ModelTable.h"

#include "common/Status.h"

#include <algorithm>

namespace hl::road {

namespace {

using enum EntryShape;
using enum HandedPath;
using enum JobLayer;
using enum WriterKind;

constexpr ModelEntry kModels[] = {
    {"QM05", "QM05HT", "QM05HTObject", B, ResourceFolder, GenerationB1, WriterKind::B1},
    {"QM06", "QM06HT", "QM06HTObject", B, ResourceFolder, GenerationB2, B2},
    {"QM07", "QM07HT", "QM07HTObject", B, ResourceFolder, GenerationB2, B2},
    {"QM08", "QM08HT", "QM08HTObject", B, ResourceFolder, GenerationB2, B2},
    {"QM09", "QM09HT", "QM09HTObject", A, ResourceFolder, FrontEndAFile, Wumk},
    {"QM10", "QM10HT", "QM10HTObject", A, InkResourceSet, FrontEndACompiled, VUD},
    {"QM11", "QM11HT", "QM11HTObject", A, InkResourceSet, FrontEndACompiled, VUD},
    {"QM12", "QM12HT", "QM12HTObject", A, InkResourceSet, FrontEndACompiled, VUD},
    {"QM14", "QM14HT", "QM14HTObject", A, NobResourceSet, GenerationC, Qy},
    {"QM16", "QM16HT", "QM16HTHTObject", A, ResourceFolder, GenerationD, Ruf},
};

constexpr uint32_t kMatteBlack = 1;

} // namespace

std::span<const ModelEntry> ModelTable() { return kModels; }

const ModelEntry* FindModel(std::string_view model) {
    const auto* it = std::ranges::find(kModels, model, &ModelEntry::model);
    return it == std::end(kModels) ? nullptr : it;
}

std::string HandedPathOf(const ModelEntry& entry, const std::string& resourceFolder,
                         uint32_t inkMode) {
    switch (entry.path) {
    case InkResourceSet:
        return resourceFolder + (inkMode == kMatteBlack ? "/MK/ZUmke%3.3d.bin" : "/PK/ZUpke%3.3d.bin");
    case NobResourceSet:
        return resourceFolder + "/Resources/Nob%3.3d.bin";
    case ResourceFolder:
        break;
    }
    return resourceFolder;
}

pd::PdCode EngineCodeToPdCode(int32_t engineCode) {
    if (engineCode == pd::kStatusOk) {
        return pd::kPdOk;
    }
    if (engineCode == pd::kStatusAllocFailed || engineCode == pd::kStatusLockFailed) {
        return pd::kPdNoMemory;
    }
    if (engineCode >= pd::kStatusBadArgument && engineCode < pd::kStatusBadResource) {
        return pd::kPdInvalid;
    }
    if (engineCode >= pd::kStatusBadResource && engineCode < pd::kStatusOptionRefused) {
        return pd::kPdMissingResource;
    }
    return pd::kPdFailure;
}

int32_t HTCode2HTMWCode(int32_t engineCode) {
    return engineCode < 0 ? engineCode : pd::ToJobResult(EngineCodeToPdCode(engineCode));
}

} // namespace hl::road
