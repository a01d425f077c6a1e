// hl-printersim: serves a simulated printer as a network printer on 127.0.0.1, for running the
// application and the engines without hardware. It prints the printer's address data (for a
// printer list entry) and serves until interrupted. With --local NAME it also serves the printer
// as a locally attached one with the IEEE 1284.4 channel (engines/sim/LocalPort.h) and prints that
// address data ("sim:socket=NAME") on a second line.
//
//   hl-printersim [--data-port N] [--snmp-port N] [--local NAME] [--model M] [--serial S]
//                 [--community C]
//                 [--matte-black] [--no-d4] [--busy-reads N] [--error HEX] [--paper-out]
//                 [--ink-low COLOUR:LEVEL] [--nozzle-result HEX] [--script STEPS]
//                 [--panel-cancel-after BYTES] [--drop-after BYTES] [--jobs FOLDER]
//                 [--measure CHART]
//
// STEPS is a comma-separated list of status reads taken before the printer's own state:
// "4" (a status value), "0:05" (error status with error code 0x05), "2:-:81" (cancel code 0x81).
// Every job is reported on stderr with its size; a connection that carried no byte (a status or
// identity connection) is no job. With --jobs every job is written to FOLDER as it arrives and
// appears there once it ended, as job-NNNN.prn, or job-NNNN-dropped.prn with the part received
// when its connection dropped (PrinterSimulator.h); the program holds no job in memory.
// With --measure as well, every complete chart is printed by the drifted printer model and
// measured by the simulated instrument (tools/simprint) into FOLDER as measurement-NNNN.txt, the
// measurement file the measurement-file instrument reads (the job is read back from its file in
// pieces and measured as it is read, holding only the dots of the patches: JobMeasurement in
// tools/simprint/SimulatedInstrument.h). CHART is a calibration-index folder of
// an instrument plug-in's chart description (".../Resources/MIRAL QM04/040120"), whose parent
// holds the chart's TiffSettings.ini, ChartID.txt and picture; the patches are placed as on a
// QM04 page.

#include "engines/sim/SimulatorServer.h"
#include "foundation/SafeFiles.h"
#include "simprint/SimulatedInstrument.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) {
    g_stop = 1;
}

std::optional<unsigned long> number(std::string_view text, int base) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::string s(text);
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str(), &end, base);
    if (end == nullptr || *end != '\0') {
        return std::nullopt;
    }
    return v;
}

std::optional<std::vector<hl::sim::StatusStep>> parseScript(std::string_view text) {
    std::vector<hl::sim::StatusStep> steps;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        hl::sim::StatusStep step;
        std::vector<std::string_view> parts;
        while (true) {
            const size_t colon = item.find(':');
            parts.push_back(item.substr(0, colon));
            if (colon == std::string_view::npos) {
                break;
            }
            item = item.substr(colon + 1);
        }
        const auto status = number(parts[0], 10);
        if (!status || *status > 255 || parts.size() > 3) {
            return std::nullopt;
        }
        step.status = static_cast<uint8_t>(*status);
        if (parts.size() > 1 && parts[1] != "-") {
            const auto e = number(parts[1], 16);
            if (!e || *e > 255) {
                return std::nullopt;
            }
            step.error = static_cast<uint8_t>(*e);
        }
        if (parts.size() > 2) {
            const auto c = number(parts[2], 16);
            if (!c || *c > 255) {
                return std::nullopt;
            }
            step.cancelCode = static_cast<uint8_t>(*c);
        }
        steps.push_back(step);
    }
    return steps;
}

// The chart layout of a calibration-index folder; its picture is the one TIFF of the parent.
std::optional<hl::simprint::ChartLayout> chartOf(const std::filesystem::path& index,
                                                 std::string& error) {
    const std::filesystem::path model = index.parent_path();
    std::string picture;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(model, ec)) {
        if (entry.path().extension() == ".tif") {
            picture = entry.path().filename().string();
            break;
        }
    }
    if (picture.empty()) {
        error = "no chart picture in " + model.string();
        return std::nullopt;
    }
    return hl::simprint::ReadChartLayout(model, index.filename().string(), picture, &error);
}

int usage(const char* why) {
    std::fprintf(stderr, "hl-printersim: %s (see the comment at the top of main.cpp)\n", why);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    hl::sim::SimulatorOptions options;
    uint16_t dataPort = 0;
    uint16_t snmpPort = 0;
    std::optional<uint8_t> error;
    bool paperOut = false;
    std::vector<std::pair<uint8_t, uint8_t>> inkLow;
    std::vector<hl::sim::StatusStep> script;
    std::optional<size_t> panelCancel;
    std::optional<size_t> drop;
    std::filesystem::path jobsFolder;
    std::filesystem::path chartFolder;
    std::string localName;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc) {
                return std::nullopt;
            }
            return std::string_view(argv[++i]);
        };
        auto port = [&](uint16_t& target) {
            const auto v = value();
            const auto n = v ? number(*v, 10) : std::nullopt;
            if (!n || *n > 65535) {
                return false;
            }
            target = static_cast<uint16_t>(*n);
            return true;
        };
        if (arg == "--data-port") {
            if (!port(dataPort)) {
                return usage("bad --data-port");
            }
        } else if (arg == "--snmp-port") {
            if (!port(snmpPort)) {
                return usage("bad --snmp-port");
            }
        } else if (arg == "--model" || arg == "--serial" || arg == "--community") {
            const auto v = value();
            if (!v || v->empty()) {
                return usage("missing value");
            }
            (arg == "--model"    ? options.model
             : arg == "--serial" ? options.serial
                                 : options.community) = *v;
        } else if (arg == "--matte-black") {
            options.photoBlack = false;
        } else if (arg == "--no-d4") {
            options.d4Channel = false;
        } else if (arg == "--busy-reads") {
            const auto v = value();
            const auto n = v ? number(*v, 10) : std::nullopt;
            if (!n) {
                return usage("bad --busy-reads");
            }
            options.busyReads = static_cast<uint32_t>(*n);
        } else if (arg == "--error" || arg == "--nozzle-result") {
            const auto v = value();
            const auto n = v ? number(*v, 16) : std::nullopt;
            if (!n || *n > 255) {
                return usage("bad code");
            }
            if (arg == "--error") {
                error = static_cast<uint8_t>(*n);
            } else {
                options.nozzleResult = static_cast<uint8_t>(*n);
            }
        } else if (arg == "--paper-out") {
            paperOut = true;
        } else if (arg == "--ink-low") {
            const auto v = value();
            const size_t colon = v ? v->find(':') : std::string_view::npos;
            const auto c =
                colon != std::string_view::npos ? number(v->substr(0, colon), 10) : std::nullopt;
            const auto l =
                colon != std::string_view::npos ? number(v->substr(colon + 1), 10) : std::nullopt;
            if (!c || !l || *c > 255 || *l > 100) {
                return usage("bad --ink-low");
            }
            inkLow.emplace_back(static_cast<uint8_t>(*c), static_cast<uint8_t>(*l));
        } else if (arg == "--script") {
            const auto v = value();
            auto steps = v ? parseScript(*v) : std::nullopt;
            if (!steps) {
                return usage("bad --script");
            }
            script = std::move(*steps);
        } else if (arg == "--panel-cancel-after" || arg == "--drop-after") {
            const auto v = value();
            const auto n = v ? number(*v, 10) : std::nullopt;
            if (!n) {
                return usage("bad byte count");
            }
            (arg == "--drop-after" ? drop : panelCancel) = static_cast<size_t>(*n);
        } else if (arg == "--local") {
            const auto v = value();
            if (!v || v->empty()) {
                return usage("missing --local name");
            }
            localName = std::string(*v);
        } else if (arg == "--jobs") {
            const auto v = value();
            if (!v) {
                return usage("missing --jobs folder");
            }
            jobsFolder = std::string(*v);
        } else if (arg == "--measure") {
            const auto v = value();
            if (!v || v->empty()) {
                return usage("missing --measure chart folder");
            }
            chartFolder = std::string(*v);
        } else {
            return usage("unknown option");
        }
    }

    std::optional<hl::simprint::ChartLayout> chart;
    if (!chartFolder.empty()) {
        if (jobsFolder.empty()) {
            return usage("--measure needs --jobs");
        }
        std::string why;
        chart = chartOf(chartFolder.lexically_normal(), why);
        if (!chart) {
            std::fprintf(stderr, "hl-printersim: %s\n", why.c_str());
            return 2;
        }
    }
    // The printer model's drift and the measurement noise come from a fixed seed, so the same
    // job always measures the same.
    constexpr uint64_t kSeed = 29;
    const hl::simprint::PrinterParameters printer = hl::simprint::DriftedPrinter(kSeed);

    // The jobs go to their folder as they arrive; without one, only their sizes are kept.
    options.jobsFolder = jobsFolder;
    options.keepJobBytes = false;
    hl::sim::PrinterSimulator simulator(options);
    simulator.setError(error);
    simulator.setPaperOut(paperOut);
    for (const auto& [colour, level] : inkLow) {
        simulator.setInkLevel(colour, level);
    }
    simulator.scriptStatus(script);
    if (panelCancel) {
        simulator.panelCancelAfter(*panelCancel);
    }
    if (drop) {
        simulator.dropAfter(*drop);
    }

    hl::sim::SimulatorServer server(simulator, dataPort, snmpPort);
    if (!localName.empty()) {
        server.serveLocal(localName);
    }
    std::string reason;
    if (!server.start(&reason)) {
        std::fprintf(stderr, "hl-printersim: %s\n", reason.c_str());
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("%s\n", server.address().c_str());
    if (!localName.empty()) {
        std::printf("%s\n", server.localAddress().c_str());
    }
    std::fflush(stdout);

    size_t reported = 0;
    while (g_stop == 0) {
        simulator.waitForJobs(reported + 1, std::chrono::milliseconds(200));
        const auto jobs = simulator.jobs();
        for (; reported < jobs.size(); ++reported) {
            const hl::sim::SimJob& job = jobs[reported];
            const size_t number = reported + 1;
            std::fprintf(stderr, "job %zu: %zu bytes%s\n", number, job.size,
                         job.complete ? "" : " (dropped)");
            if (jobsFolder.empty()) {
                continue;
            }
            if (job.fileError) {
                std::fprintf(stderr, "hl-printersim: job %zu not written: %s\n", number,
                             job.fileError.message().c_str());
                continue;
            }
            if (!chart || !job.complete) {
                continue;
            }
            std::string why;
            const auto text = hl::simprint::MeasureJobFile(job.file, *chart, printer,
                                                           hl::simprint::kChartTopOnPaper,
                                                           kSeed * 1000003u + number, &why);
            char measured[48];
            std::snprintf(measured, sizeof(measured), "measurement-%04zu.txt", number);
            if (!text) {
                std::fprintf(stderr, "job %zu not measured: %s\n", number, why.c_str());
            } else if (hl::WriteFileAtomically(
                           jobsFolder / measured,
                           {reinterpret_cast<const uint8_t*>(text->data()), text->size()})) {
                std::fprintf(stderr, "hl-printersim: cannot write %s\n", measured);
            } else {
                std::fprintf(stderr, "job %zu measured into %s\n", number, measured);
            }
        }
    }
    server.stop();
    return 0;
}
