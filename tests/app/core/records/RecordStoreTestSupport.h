// The record store's test set-up: the sample settings (QM04 with one paired
// "super" calibration index), a fake printer engine that lists one printer of
// QM04 with photo black ink and serial "SN0001", a fake instrument named
// "FakeMeter", a fresh data root per test (local time is UTC), a clock the
// test sets, and fixed measurement results.
#pragma once

#include "HostsTestSupport.h"
#include "RecordFixtures.h"
#include "foundation/DateTime.h"
#include "foundation/Notifications.h"
#include "hosts/PlugInsFolder.h"
#include "hosts/PrinterModel.h"
#include "hosts/InstrumentHost.h"
#include "records/ClbFileFunctions.h"
#include "settings/IniFileModel.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace hl::test {

inline constexpr char kPrinter[] = "QM04 Printer";
inline constexpr char kModel[] = "QM04";
inline constexpr char kSerial[] = "SN0001";
inline constexpr char kMeter[] = "FakeMeter";
inline constexpr int32_t kSuperIndex = 40120; // paired with 40110
inline constexpr int32_t kPartnerIndex = 40110;
inline constexpr int32_t kMatteIndex = 40411;

class RecordStoreTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        static bool done = false;
        if (done) {
            return;
        }
        done = true;
        // QM04's settings pair 040120 (super on) with 040110 (super off).
        const auto ini = HostsSettingsFolder() / "QM04.ini";
        std::ifstream in(ini, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        const std::string eol = s.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        const std::string from = "ApplyCalibIndexNum=0";
        s.replace(s.find(from), from.size(),
                  "ApplyCalibIndexNum=1" + eol + "ApplyCalibIndex1=040120,040110");
        WriteFileText(ini, s);
        std::string missing;
        IniFileModel& settings = IniFileModel::defaultIniFileModel();
        ASSERT_EQ(settings.setPrinterDriverIniDic(missing), 0);
        // The media names a printer of the model reports, as the hosts' set-up does.
        Value lists = Value::dictionary();
        lists["media"] = Value::array();
        lists["papersource"] = Value::array();
        lists["feedsource"] = Value::array();
        const ValuePtr def = settings.getPrinterDriverIniDic(std::string(kModel));
        for (size_t i = 0; const Value* m = def->find("media")->find(std::to_string(i)); ++i) {
            const std::string id(m->find("media_id")->find("openapi_id")->toText());
            Value e = Value::dictionary();
            e["MediaID"] = std::stoi(id);
            e["MediaName"] = "Media " + id;
            lists["media"].append(e);
        }
        Value input = Value::dictionary();
        input[kModel] = lists;
        settings.updatePrinterDriverIniDic(input);

        static ScratchDir plugIns("hl-store-plugins");
        SetBuiltInPlugInsFolder(plugIns.path());
        static auto engine =
            ControlOf(InstallFake(plugIns.path(), "Printer", kEngine, "PortDrvTL00"));
        static auto meter =
            ControlOf(InstallFake(plugIns.path(), "Spectrophotometer", kInstrument, "FakeMeter"));
        ASSERT_TRUE(engine && meter);
        Value printer = Value::dictionary();
        printer["popupname"] = kPrinter;
        printer["modelname"] = kModel;
        printer["prefname"] = "Driver QM04";
        printer["portname"] = "USB-QM04";
        printer["address"] = Data{'Q', 'M', '0', '4'};
        printer["inkset"] = 0;
        Value printers = Value::array();
        printers.append(printer);
        engine->set("printers", printers);
        meter->set("device_name", kMeter);
        ASSERT_EQ(InitPrinterModel(), 0);
        ASSERT_EQ(InitSpectrometerModel(nullptr), 0);
        SetPrefSerialDic(kPrinter, kSerial);
    }

    void SetUp() override {
        env.Set("HUELEDGER_ROOT", root.path().c_str());
        env.Set("TZ", "UTC");
        ClbFileModel& s = store();
        s.reset();
        s.setClock([this] { return clock; });
        s.setMeasurementSource([this] { return measurement(); });
        SetCurrentMode(4);
        // 2024-05-06 07:08:09 UTC.
        printDate = *CombinationDate(2024, 5, 6, 7, 8, 9);
        clock = printDate;
    }
    void TearDown() override {
        store().setClock({});
        store().setMeasurementSource({});
        store().reset();
    }

    static ClbFileModel& store() { return ClbFileModel::defaultClbFileModel(); }

    // Results of a measurement: the header, Lab values and tables of
    // MeasuredRecord(3, 2), filter 2.
    std::optional<ClbMeasurement> measurement() {
        const Bytes layout = MeasuredRecord(3, 2);
        ClbMeasurement m;
        for (size_t w = 0; w < 40; ++w) {
            m.header.words[w] = LoadLE32(layout.data() + 4 * w);
        }
        lab.clear();
        for (int k = 0; k < 6; ++k) {
            lab.push_back(k / 4.0);
        }
        tables.clear();
        for (uint16_t i = 0; i < 3; ++i) {
            for (uint16_t k = 0; k < 256; ++k) {
                tables.push_back(static_cast<uint16_t>(16 * k + i));
            }
        }
        m.numOfSets = 2;
        m.measFilter = 2;
        m.inkType = 0;
        m.sampleLab = lab;
        m.tables = tables;
        return m;
    }

    static std::string MediaOf(int32_t index) {
        return std::string(GetCalibIndexDicFromPrinterNameAndCalibIndex(kModel, index)
                               .find("media_name")
                               ->toText());
    }
    static std::string QualityOf(int32_t index) {
        return std::string(
            GetCalibIndexDicFromPrinterNameAndCalibIndex(kModel, index).find("quality")->toText());
    }

    Value Job(int32_t index = kSuperIndex, int32_t dryMinutes = 30) const {
        Value job = Value::dictionary();
        job["printer_name"] = kPrinter;
        job["serial_no"] = kSerial;
        job["mes_machine"] = kMeter;
        job["media_name"] = MediaOf(index);
        job["quality"] = QualityOf(index);
        job["ink_info"] = 0;
        job["temperature"] = 23;
        job["humidity"] = 45;
        job["print_date"] = printDate;
        job["drytime"] = dryMinutes;
        return job;
    }

    static Value Item(std::initializer_list<std::pair<const char*, Value>> fields) {
        Value item = Value::dictionary();
        item["printer_name"] = kPrinter;
        for (const auto& [k, v] : fields) {
            item[k] = v;
        }
        return item;
    }

    std::filesystem::path SerialFolder() const {
        return root.path() / "MIRAL HueLedger" / "Data" / kModel / kSerial;
    }
    std::filesystem::path RecordFile(int n) const {
        char name[16];
        std::snprintf(name, sizeof name, "dat%05d.clb", n);
        return SerialFolder() / name;
    }
    std::filesystem::path PointerFile(int32_t index) const {
        char folder[16];
        std::snprintf(folder, sizeof folder, "%06d", index);
        return root.path() / "MIRAL HueLedger" / "Driver QM04" / kSerial / folder /
               "CalibInfo pref";
    }

    // The bytes of a printed record as the store writes it (print date
    // 2024-05-06 07:08:09 in the file, UTC being local time).
    static Bytes PrintedBytes(uint16_t status, uint32_t apply, int32_t index = kSuperIndex) {
        Bytes b(510, 0);
        Put16(b, 0xa0, 512);
        PutStr(b, 0xa2, kModel);
        PutStr(b, 0xc4, kSerial);
        Put16(b, 0xd0, status);
        Put32(b, 0xd2, apply);
        PutStr(b, 0xd6, kMeter);
        PutDate(b, 0x118, {2024, 5, 6, 7, 8, 9});
        Put32(b, 0x130, static_cast<uint32_t>(index));
        Put16(b, 0x134, 23);
        Put16(b, 0x136, 45);
        return b;
    }

    ScratchDir root{"hl-store-root"};
    ScopedEnv env;
    Date printDate;
    Date clock;
    std::vector<double> lab;
    std::vector<uint16_t> tables;
};

// Records every number posted under a name.
class Posted {
public:
    explicit Posted(const char* name)
        : m_observer(NotificationCenter::defaultCenter(), name,
                     [this](int32_t n) { numbers.push_back(n); }) {}
    std::vector<int32_t> numbers;

private:
    ScopedObserver m_observer;
};

} // namespace hl::test
