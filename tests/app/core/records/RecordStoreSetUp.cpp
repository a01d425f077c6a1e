/*
 * Prepares the process-wide state in one pass: it edits the settings copy on disk, reloads the
 * driver settings from it, loads two fake plug-ins, and then starts the printer and instrument
 * models on them. Each step relies on the ones before it, so the first failure ends the pass. The
 * outcome travels as a string, where empty means success.
 */
#include "RecordStoreSetUp.h"

#include "HostsTestSupport.h"
#include "foundation/Value.h"
#include "hosts/InstrumentHost.h"
#include "hosts/PrinterModel.h"
#include "settings/IniFileModel.h"
#include "support/TestSupport.h"

#include <exception>
#include <fstream>
#include <sstream>

namespace hl::test {

namespace {

std::string SetUpOnce() {
    // QM04's settings pair 040120 (super on) with 040110 (super off).
    const auto ini = HostsSettingsFolder() / "MIRAL QM04.ini";
    std::ifstream in(ini, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    // The binary read keeps any CR LF pairs, so the added line can end the way the file's own
    // lines do.
    const std::string eol = s.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::string from = "ApplyCalibIndexNum=0";
    const auto at = s.find(from);
    if (at == std::string::npos) {
        return "MIRAL QM04.ini of the settings copy has no " + from;
    }
    // The pair goes on a line of its own below the count, which turns from 0 to 1. A second pass
    // over the same file would no longer find the "=0" text and would fail.
    s.replace(at, from.size(), "ApplyCalibIndexNum=1" + eol + "ApplyCalibIndex1=040120,040110");
    WriteFileText(ini, s);
    std::string missing;
    IniFileModel& settings = IniFileModel::defaultIniFileModel();
    if (settings.setPrinterDriverIniDic(missing) != kCoreOK) {
        return "cannot reload the printer driver settings: " + missing;
    }
    // The media names a printer of the model reports, as the hosts' set-up does.
    settings.updatePrinterDriverIniDic(ReportMedia(settings, kModel));

    // Statics outlive this call and are destroyed in reverse order, so the folder object goes
    // after both plug-in controls.
    static ScratchDir plugIns("hl-store-plugins");
    static auto engine = ControlOf(InstallFake(plugIns.path(), "Printer", kEngine, "PortDrvTL00"));
    static auto meter =
        ControlOf(InstallFake(plugIns.path(), "Spectrophotometer", kInstrument, "FakeMeter"));
    if (!engine || !meter) {
        return "cannot load the fake printer engine and instrument";
    }
    Value printer = Value::dictionary();
    printer["popupname"] = kPrinter;
    printer["modelname"] = kModel;
    printer["prefname"] = "Driver MIRAL QM04";
    printer["portname"] = "USB-QM04";
    printer["address"] = Data{'Q', 'M', '0', '4'};
    printer["inkset"] = 0;
    Value printers = Value::array();
    printers.append(printer);
    // The list has to be in the engine before InitPrinterModel runs.
    engine->set("printers", printers);
    meter->set("device_name", kMeter);
    const Locations locations = Locations().withPlugInsFolder(plugIns.path());
    if (InitPrinterModel(locations) != 0) {
        return "cannot list the fake engine's printer";
    }
    if (InitSpectrometerModel(nullptr, locations) != 0) {
        return "cannot load the fake instrument";
    }
    SetPrefSerialDic(kPrinter, kSerial);
    return {};
}

} // namespace

std::string SetUpRecordStoreHosts() {
    // The static's initializer runs once, even with concurrent first callers. Catching inside it
    // matters: an escaping exception would leave the static uninitialized, and the next call would
    // repeat the set-up on settings that may already be edited.
    static const std::string failure = [] {
        try {
            return SetUpOnce();
        } catch (const std::exception& e) {
            return std::string("cannot set up the record store's hosts: ") + e.what();
        }
    }();
    return failure;
}

} // namespace hl::test
