/*
 * Builds the resource path text a model's entry hands on, and folds engine codes first into the
 * print-data family's codes and then into the job's result integer.
 */
#include "road/ModelTable.h"

#include "common/Status.h"


namespace hl::road {

std::string HandedPathOf(const ModelEntry& entry, const std::filesystem::path& resourceFolder,
                         InkMode inkMode) {
    const std::string folder = resourceFolder.string();
    switch (entry.path) {
    case HandedPath::InkResourceSet:
        return folder +
               (inkMode == InkMode::MatteBlack ? "/MK/ZUmke%3.3d.bin" : "/PK/ZUpke%3.3d.bin");
    case HandedPath::NobResourceSet:
        return folder + "/Resources/Nob%3.3d.bin";
    case HandedPath::ResourceFolder:
        break;
    }
    // ResourceFolder breaks out of the switch to here, so the folder goes out with nothing
    // appended.
    return folder;
}

pd::PdCode EngineCodeToPdCode(int32_t engineCode) {
    if (engineCode == pd::kStatusOk) {
        return pd::kPdOk;
    }
    if (engineCode == pd::kStatusAllocFailed || engineCode == pd::kStatusLockFailed) {
        return pd::kPdNoMemory;
    }
    // Both ranges are half-open: 600 lands here as kPdInvalid, while kStatusBadResource itself
    // falls to the next test.
    if (engineCode >= pd::kStatusBadArgument && engineCode < pd::kStatusBadResource) {
        return pd::kPdInvalid;
    }
    if (engineCode >= pd::kStatusBadResource && engineCode < pd::kStatusOptionRefused) {
        return pd::kPdMissingResource;
    }
    return pd::kPdFailure;
}

int32_t HTCode2HTMWCode(int32_t engineCode) {
    // Passing -5 returns -5; through EngineCodeToPdCode it would have become kPdFailure.
    return engineCode < 0 ? engineCode : pd::ToJobResult(EngineCodeToPdCode(engineCode));
}

} // namespace hl::road
