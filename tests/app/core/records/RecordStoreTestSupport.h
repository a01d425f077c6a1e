// The record store's test set-up: the store's hosts as RecordStoreSetUp.h makes
// them (sample settings, fake printer engine and instrument), a fresh data root
// per test (local time is UTC), a clock the test sets, and fixed measurement
// results.
#pragma once

#include "HostsTestSupport.h"
#include "RecordStoreSetUp.h"
#include "foundation/DateTime.h"
#include "hosts/InstrumentHost.h"
#include "hosts/PrinterModel.h"
#include "notifications/Notifications.h"
#include "records/ClbFileFunctions.h"
#include "settings/IniFileModel.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace hl::test {

// Each test gets a new fixture object and folder, but the store is one object reached through
// store(), so both SetUp and TearDown reset it.
class RecordStoreTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { ASSERT_EQ(SetUpRecordStoreHosts(), ""); }

    void SetUp() override {
        env.Set("HUELEDGER_ROOT", root.path().c_str());
        env.Set("TZ", "UTC");
        ClbFileModel& s = store();
        s.reset();
        // The callback reads the member when it is called: a test that changes clock later changes
        // the time the store sees.
        s.setClock([this] { return clock; });
        s.setMeasurementSource([this] { return measurement(); });
        SetCurrentMode(4);
        // 2024-05-06 07:08:09 UTC.
        printDate = *CombinationDate(2024, 5, 6, 7, 8, 9);
        // At the start no drying time has passed; a test that needs some moves clock past
        // printDate.
        clock = printDate;
    }
    void TearDown() override {
        // Both callbacks hold this fixture's address and the store outlives it, so they are taken
        // out before the object goes.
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
        // Forty little-endian words, the last from bytes 156 to 159, so the record must hold at
        // least 160 bytes.
        for (size_t w = 0; w < 40; ++w) {
            m.header.words[w] = LoadLE32(layout.data() + 4 * w);
        }
        // The members are refilled from nothing, so a second measurement gives the same six Lab
        // values, 0 to 1.25, and not twelve.
        lab.clear();
        for (int k = 0; k < 6; ++k) {
            lab.push_back(k / 4.0);
        }
        tables.clear();
        for (uint16_t i = 0; i < 3; ++i) {
            // Entry k of table i is 16k + i, so the low four bits tell the table: i = 2, k = 255
            // gives 4082.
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

    // The index must be one the sample settings describe, since the found entry is read without a
    // check; the same holds for QualityOf.
    static std::string MediaOf(int32_t index) {
        return std::string(GetCalibIndexDicFromPrinterNameAndCalibIndex(kModel, index)
                               .find("media_name")
                               ->toText());
    }
    static std::string QualityOf(int32_t index) {
        return std::string(
            GetCalibIndexDicFromPrinterNameAndCalibIndex(kModel, index).find("quality")->toText());
    }

    // The target is named by media and quality, not by the index; ink_info stays 0 whatever index
    // is given.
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

    // The pairs are written after the printer name, so a pair with that key replaces it.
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
    // RecordFile(7) ends in dat00007.clb.
    std::filesystem::path RecordFile(int n) const {
        char name[16];
        std::snprintf(name, sizeof name, "dat%05d.clb", n);
        return SerialFolder() / name;
    }
    // The index is padded to six digits: 101 gives the folder 000101.
    std::filesystem::path PointerFile(int32_t index) const {
        char folder[16];
        std::snprintf(folder, sizeof folder, "%06d", index);
        return root.path() / "MIRAL HueLedger" / "Driver MIRAL QM04" / kSerial / folder /
               "CalibInfo pref";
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
    // Declared before the observer, so it exists before the first post and until the observer is
    // gone.
    std::vector<int32_t> numbers;

private:
    ScopedObserver m_observer;
};

} // namespace hl::test
