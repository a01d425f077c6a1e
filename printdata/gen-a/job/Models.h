// The generation-A deliverables: one code and one set of tables, three bundles that differ only
// in the values of this table.
#pragma once

#include <span>
#include <string_view>

namespace hl::genA {

struct GenAModel {
    std::string_view model;          // "QM01"
    std::string_view bundle;         // the bundle's name in the plug-ins folder "HTMW"
    std::string_view principalClass; // the class the bundle's descriptor names
    // The file-name pattern of the numbered halftone resources in the resource folder's "HT"
    // (one "%3.3d": resource n is the file with n as three digits at least).
    std::string_view resourceName;
};

// Rows QM01, QM02, QM03.
std::span<const GenAModel> GenAModels();
// The row of a model ("QM02"), or null.
const GenAModel* FindGenAModel(std::string_view model);

} // namespace hl::genA
