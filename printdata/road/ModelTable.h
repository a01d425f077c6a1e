// A print-data model as the job road reads it: its bundle and principal class, the path its
// entry hands to the job driver and its job-size table. Each generation keeps its models' rows
// beside its job (a generation whose job needs more of a model extends the row with its own
// fields); the bundle of a model is that row and the generation's job (road/JobEntry.h Bundle).
#pragma once

#include "common/PdError.h"
#include "road/JobChecks.h"
#include "road/JobRequest.h"

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

namespace hl::road {

// What the entry hands to the job driver.
enum class HandedPath {
    ResourceFolder,  // the folder itself (the driver appends its own file names)
    InkResourceSet,  // folder + "/MK/ZUmke%3.3d.bin" (matte black) or "/PK/ZUpke%3.3d.bin"
    NobResourceSet,  // folder + "/Resources/Nob%3.3d.bin"
};

struct ModelEntry {
    std::string_view model;          // "QM09"
    std::string_view bundle;         // the bundle's name in the plug-ins folder "HTMW"
    std::string_view principalClass; // the class the bundle's descriptor names
    HandedPath path;
    SizeTable sizes; // the job-size rows its estimate reads (road/JobChecks.h)
};

// The row of `model` ("QM09") among `rows`, or none: for the tools and tests that name a model;
// a bundle holds its own row.
template <class Rows>
auto FindModel(const Rows& rows, std::string_view model) -> decltype(&*std::begin(rows)) {
    for (const auto& row : rows) {
        if (row.model == model) {
            return &row;
        }
    }
    return nullptr;
}

// The path the entry of `entry` hands to the job driver for the request's ink mode; the
// template texts are appended to the folder, never used as a format themselves.
std::string HandedPathOf(const ModelEntry& entry, const std::filesystem::path& resourceFolder,
                         InkMode inkMode);

// The imaging engine's code as the family's code: kStatusOk -> kPdOk, kStatusAllocFailed and
// kStatusLockFailed -> kPdNoMemory, the parameter family (512 to 767) -> kPdInvalid, the resource
// family (768 to 1023) -> kPdMissingResource, any other code (negative ones included) ->
// kPdFailure.
pd::PdCode EngineCodeToPdCode(int32_t engineCode);
// The result integer of an engine code: negative codes unchanged, the others through
// EngineCodeToPdCode and pd::ToJobResult.
int32_t HTCode2HTMWCode(int32_t engineCode);

} // namespace hl::road
