#pragma once

// The generator of the instrument plug-ins' resources: for every instrument plug-in its settings
// (Settings.ini, Localize.ini, Operation.ini) and, per printer model, the model folder
// (PrinterModel.ini, TiffSettings.ini, TiffGrad.txt, ChartID.txt, the chart picture) with one
// chart data folder per base calibration index (Grad.txt, Target.txt, Target_UV.txt).
//
// Everything is derived from the printer definitions (resources/MIRAL QMnn.ini): the models, their
// inks and their calibration indexes. The output is deterministic: the same definitions give
// the same bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hl::instrres {

// One instrument plug-in.
struct PlugIn {
    std::string bundle;          // "MRHLDTP20"
    std::string displayName;     // the menu name, "DTP20(Pulse)"
    std::string picture;         // chart picture in each model folder, "DTP20.tif"
    std::string instrumentation; // the INSTRUMENTATION of its target files
    std::string code;            // four characters of the chart's identification text
};
const std::vector<PlugIn>& PlugIns();

// One printer model as the instrument plug-ins see it.
struct Model {
    std::string name;                     // "MIRAL QM04"
    int32_t number = 0;                   // 4
    std::vector<int32_t> inkCodes;        // the chart's inks, in column order
    std::vector<std::string> baseIndexes; // "040120", ...
    int32_t printSize = 0;                // 0 A4, 2 A3
};

// The models of the printer definitions in `resources` (Printer.ini's files). Throws
// std::runtime_error when a definition cannot be read.
std::vector<Model> ReadModels(const std::filesystem::path& resources);

// Writes every plug-in's Resources folder into out/<bundle>/Resources. `authored` holds the
// hand-written files (<bundle>/Localize.ini, Operation.ini). Throws std::runtime_error on a
// write failure.
void WriteAll(const std::filesystem::path& resources, const std::filesystem::path& authored,
              const std::filesystem::path& out);

} // namespace hl::instrres
