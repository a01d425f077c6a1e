// The print-data plug-ins' model table: for each model its bundle, principal class, entry shape,
// the path its entry hands to the job driver, the job layer and the writer. Front end A's entry
// (QM09 to QM12, QM14, QM16) reads it; the other rows say where the generation-B models go.
#pragma once

#include "common/PdError.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hl::road {

// Front end A checks the record's version word and runs three phases; front end B hands the
// record and the resource folder to one job operation.
enum class EntryShape { A, B };

// What the entry hands to the job driver.
enum class HandedPath {
    ResourceFolder,  // the folder itself (the driver appends its own file names)
    InkResourceSet,  // folder + "/MK/ZUmke%3.3d.bin" (ink mode 1) or "/PK/ZUpke%3.3d.bin"
    NobResourceSet,  // folder + "/Resources/Nob%3.3d.bin"
};

// The job layer a model's entry leads to.
enum class JobLayer {
    GenerationB1,    // front end B, B1 layer
    GenerationB2,    // front end B, B2 layer
    FrontEndAFile,   // front end A, settings from "PrintSettings.ini"
    FrontEndACompiled, // front end A, compiled print-mode table
    GenerationC,     // the job driver of the generation-C plug-in (not in this library)
    GenerationD,     // the job driver of the generation-D plug-in (not in this library)
    GenerationE,     // the job driver of the generation-E plug-in (not in this library)
};

// The job writer.
enum class WriterKind { B1, B2, Wumk, VUD, Qy, Ruf, Rufe };

struct ModelEntry {
    std::string_view model;
    std::string_view bundle;
    std::string_view principalClass;
    EntryShape shape;
    HandedPath path;
    JobLayer layer;
    WriterKind writer;
};

// Rows QM05 to QM12, QM14 and QM16.
std::span<const ModelEntry> ModelTable();
// The row of a model ("QM09"), or none.
const ModelEntry* FindModel(std::string_view model);

// The path the entry of `entry` hands to the job driver, for the record's ink-mode word; the
// template texts are appended to the folder, never used as a format themselves.
std::string HandedPathOf(const ModelEntry& entry, const std::string& resourceFolder,
                         uint32_t inkMode);

// The imaging engine's code as the family's code: kStatusOk -> kPdOk, kStatusAllocFailed and
// kStatusLockFailed -> kPdNoMemory, the parameter family (512 to 767) -> kPdInvalid, the resource
// family (768 to 1023) -> kPdMissingResource, any other code (negative ones included) ->
// kPdFailure.
pd::PdCode EngineCodeToPdCode(int32_t engineCode);
// The result integer of an engine code: negative codes unchanged, the others through
// EngineCodeToPdCode and pd::ToJobResult.
int32_t HTCode2HTMWCode(int32_t engineCode);

} // namespace hl::road
