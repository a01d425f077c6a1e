// The whole calibration road on simulated devices, without a test framework (the road test and
// the road benchmark share it): the application's core prints a calibration chart of a model
// (every model of RoadModels()) at 1440 x 720 through the model's print-data bundle (QM01HT ...)
// and its engine (PortDrvTL01 ...) to a printer simulator; the simulated print (a drifted
// printer model of the model's inks over the decoded job) is measured by the simulated
// instrument into a measurement file that the MRHLSpectrolino bundle reads through the
// instrument host; the tables are generated, the record is written and applied (record and
// pointer files), and a confirmation chart printed with the record is measured again and rated.
//
// The printer list comes from the hosts tests' fake engine (one printer of each road model,
// "QM04 Printer" ...); the job itself goes through the model's real engine bundle of the
// application tree. The operator's part (the open panel and the result window of the instrument
// plug-in) is answered on the main thread, and the drying wait is compressed by the record
// store's clock.
#pragma once

#include "simprint/SimulatedPrint.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl::road {

inline constexpr const char* kSerial = "SIM0000001";
inline constexpr const char* kInstrument = "SpectroScan";
inline constexpr const char* kMedia = "Media 2"; // glossy paper

// A printer model the road runs on: its print-data bundle, its engine and the glossy
// 1440 x 720 photo-black print mode the chart is printed in.
struct RoadModel {
    const char* key;       // "QM04"
    const char* engine;    // the engine bundle of the definition ("PortDrvTL00")
    size_t inks;           // the chart's ink rows: the inks of the definition
    uint16_t rcode;        // the definition's [Information] Code
    int32_t calibIndex;    // the print mode's calibration index (40120)
    const char* chartMode; // the instrument's chart folder of that mode ("040120")
    // Where the print-data plug-in puts the chart's top, in inches below the paper's top edge:
    // generation B's page records place it 0.1167 inch down, front end A's raster starts at the
    // edge (the application's records carry a top margin of 0).
    double chartTop;
    // The folder of the bundle's Resources/ that holds its halftone resource pack: a build
    // without the pack makes no whole jobs of the model.
    const char* halftoneFolder;

    std::string printer() const { return std::string(key) + " Printer"; }
    std::string model() const { return std::string("MIRAL ") + key; }
    std::string bundle() const { return std::string(key) + "HT"; }
};

// The models the road knows, the one list of every model's road (the road test runs each): the
// printer list of the road's process lists one printer of each.
const std::vector<RoadModel>& RoadModels();
// The road's model of that key; QM04 for an unknown key.
const RoadModel& RoadModelOf(std::string_view key);

// Why the road cannot run with this build's bundle of the model, empty when it can.
std::string RoadUnavailable(const RoadModel& model = RoadModelOf("QM04"));

// Prepares the process once (settings, plug-ins folder, hosts, the application object for the
// instrument plug-in's windows); later calls answer the first call's result. Empty when all is
// set, else what failed.
std::string SetUpRoad();

struct ChartMeasurement {
    // Mean CIEDE2000 difference of each ink's patches (the chart's ink rows, without the paper
    // white) from their targets, in the order of the chart's inks.
    std::vector<double> meanDeltaE00;
    std::vector<int32_t> inkCodes;
    int32_t patches = 0;
};

struct RoadResult {
    std::string failure; // empty when the road ran to the end
    ChartMeasurement first;
    ChartMeasurement second;
    int32_t forecast = -1;           // the generation's forecast class
    int32_t precision = -1;          // the confirmation precision of the second measurement
    std::vector<uint8_t> record;     // the record file after generation and apply
    std::vector<uint8_t> pointer;    // the "CalibInfo pref" pointer file
    std::vector<uint8_t> firstJob;   // the calibration chart's job as the printer received it
    std::vector<uint8_t> confirmJob; // the second chart's job as the printer received it
};

// Which plane of a received chart job carries each of the chart's ink rows, against the plane
// of that ink: empty when every row prints with its own ink, else a line per row that does not
// (the ink code of the row, the colour code it printed with and the one it should have).
std::string InkRowsOnTheirPlanes(const std::vector<uint8_t>& job,
                                 const RoadModel& model = RoadModelOf("QM04"));

// The job with the print time of its time commands ("TI") set to zero: the print-data plug-in
// stamps every job with the time it was made, the one part of a job that differs between two
// prints of the same chart.
std::vector<uint8_t> WithoutPrintTime(std::vector<uint8_t> job);

struct RoadOptions {
    RoadModel model = RoadModelOf("QM04");
    uint64_t seed = 29;
    simprint::PrinterParameters printer = simprint::DriftedPrinter(29);
    std::filesystem::path work; // scratch folder of this run (data root, measurement files)
};

// Runs the road once in a fresh data root under options.work.
RoadResult RunRoad(const RoadOptions& options);

} // namespace hl::road
