// The instrument and its small interfaces against the device model.
#include "GMIManager/ICColorFixture.h"
#include "GaugeTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace GMIManager;
using namespace GMIManager::ICColorDriver;
using gaugetest::Text;
using gaugetest::Thrown;
using Utilities::String;

struct Instrument : gaugetest::ICColorFixture {
    // An instrument on the pseudo-terminal at 9600 baud.
    Utilities::SmartPointer<ICColor> OnSerial() {
        Utilities::SmartPointer<ICColor> instrument(new ICColor);
        TransportSettings settings;
        settings[String("Port")] = String("ttyUSB90");
        settings[String("BaudRate")] = String("9600");
        instrument->SetTransportSetting(settings);
        return instrument;
    }
    // An instrument on the fake USB bus: a short reply ends its read at once.
    Utilities::SmartPointer<ICColor> OnUsb() {
        PlugUsb();
        Utilities::SmartPointer<ICColor> instrument(new ICColor);
        TransportSettings settings;
        settings[String("Port")] = String("0");
        settings[String("WritePipe")] = String("3");
        settings[String("ReadPipe")] = String("2");
        UsbGetNumberOfDevices(kICColorProduct);
        instrument->SetTransportSetting(settings);
        return instrument;
    }
    template <typename T>
    Utilities::SmartPointer<T> Interface(const Utilities::SmartPointer<ICColor>& instrument, const char* name) {
        return Utilities::DynamicCast<T>(instrument->GetInterface(String(name)));
    }
};

TEST_F(Instrument, ChoosesItsLineFromTheSettings) {
    ICColor instrument;
    TransportSettings none;
    none[String("BaudRate")] = String("9600");
    instrument.SetTransportSetting(none);
    EXPECT_FALSE(instrument.Transport().IsValid());
    EXPECT_EQ(Thrown<Utilities::ExceptionResourceNotAvailable>([&] { instrument.GetTransportSetting(); }),
              "iCColor class not initialized.");
    TransportSettings halfUsb;
    halfUsb[String("Port")] = String("ttyUSB90");
    halfUsb[String("ReadPipe")] = String("2");
    instrument.SetTransportSetting(halfUsb);
    EXPECT_TRUE(Utilities::DynamicCast<GMISerial>(instrument.Transport()).IsValid());
    halfUsb[String("WritePipe")] = String("3");
    halfUsb[String("Port")] = String("0");
    instrument.SetTransportSetting(halfUsb);
    EXPECT_TRUE(Utilities::DynamicCast<GMIUSB>(instrument.Transport()).IsValid());
}

TEST_F(Instrument, HandsOutItsInterfacesOnItsLine) {
    auto instrument = OnSerial();
    const auto names = instrument->GetListOfInterfaces();
    ASSERT_EQ(names->GetSize(), 5u);
    EXPECT_EQ(Text((*names)[1]), "ChartMeasure_V1");
    const auto first = instrument->GetInterface(String("ChartMeasure_V1"));
    const auto second = instrument->GetInterface(String("ChartMeasure_V1"));
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_TRUE(Utilities::DynamicCast<ChartMeasure_V1>(first).IsValid());
    EXPECT_FALSE(instrument->GetInterface(String("Nothing")).IsValid());
}

TEST_F(Instrument, TellsReadyFromNotReady) {
    auto instrument = OnUsb();
    EXPECT_EQ(instrument->IsConnected(), 2);
    device.setReady(false);
    EXPECT_EQ(instrument->IsConnected(), 1);
    device.scriptReply(";D890", ":2612");
    EXPECT_EQ(instrument->IsConnected(), 1);
    device.scriptReply(";D890", ":D99200");
    EXPECT_EQ(instrument->IsConnected(), 0);
}

TEST_F(Instrument, FindsTheDeviceOnUsbBeforeAnySerialPort) {
    PlugUsb();
    ICColor instrument;
    const auto found = instrument.FindICColor();
    const auto usb = Utilities::DynamicCast<GMIUSB_Linux>(found);
    ASSERT_TRUE(usb.IsValid());
    EXPECT_EQ(usb->Port(), 0);
    EXPECT_EQ(usb->WritePipe(), 4);
    EXPECT_EQ(usb->ReadPipe(), 3);
    EXPECT_TRUE(device.commands().empty()) << "no command on USB, no serial probe";
}

TEST_F(Instrument, FindsTheSerialDeviceAtTheFirstRateItAnswersAt) {
    device.setAnsweringBaud(9600);
    ICColor instrument;
    const auto found = Utilities::DynamicCast<GMISerial_POSIX>(instrument.FindICColor());
    ASSERT_TRUE(found.IsValid());
    EXPECT_EQ(found->PortPath(), pty.slavePath());
    const auto all = device.commands();
    EXPECT_EQ(std::count(all.begin(), all.end(), ";"), 3) << "wake-ups at 57600, 19200 and 9600";
    EXPECT_EQ(Sent(";2B").size(), 1u);
}

TEST_F(Instrument, ProbesOnlyUsbSerialPorts) {
    ports = {{"ttyS4", pty.slavePath()}};
    ICColor instrument;
    EXPECT_FALSE(instrument.FindICColor().IsValid());
    EXPECT_TRUE(device.commands().empty());
}

TEST_F(Instrument, ReadsTheIdentification) {
    auto info = Interface<InstrumentInfo_V1>(OnUsb(), "InstrumentInfo_V1");
    EXPECT_EQ(Text(info->GetInfo(String("SerialNumber"))), "513");
    EXPECT_EQ(Text(info->GetInfo(String("Type"))), "iCColor 210       ");
    EXPECT_EQ(Text(info->GetInfo(String("SoftwareVersion"))), "V2.10 2006  ");
    device.clearCommands();
    EXPECT_EQ(Text(info->GetInfo(String("Colour"))), "");
    EXPECT_EQ(Sent(";B5").size(), 1u);
    struct Case {
        const char* reply;
        const char* error;
    };
    const Case refusals[] = {
        {":B7000", "Error in DeviceDataRequest in InstrumentInfo_V1_Impl::GetInfo (:B7000)"},
        {":B6414243", "Error in DeviceDataRequest in InstrumentInfo_V1_Impl::GetInfo (:B6414243)"},
        {"", "Error in DeviceDataRequest in InstrumentInfo_V1_Impl::GetInfo ()"},
    };
    for (const Case& c : refusals) {
        device.scriptReply(";B5", c.reply);
        EXPECT_EQ(Thrown<ExceptionGMIModule>([&] { info->GetInfo(String("SerialNumber")); }), c.error);
    }
}

TEST_F(Instrument, SendsTheMeasureConditionsAsCodes) {
    auto single = Interface<SpecPhotoMeterReflectance_V1>(OnUsb(), "SpecPhotoMeterReflectance_V1");
    const CMetry::VocabularyTexts& words = CMetry::Vocabulary();
    CMetry::GMMeasureConditions conditions;
    conditions.SetMeasureCondition(words.agDensityStandardKey, String("ANSIT"));
    conditions.SetMeasureCondition(words.agIlluminationKey, String("D50"));
    conditions.SetMeasureCondition(words.agObserverKey, String("TenDegree"));
    conditions.SetMeasureCondition(words.agColorSpaceKey, String("CIEXYZ"));
    single->SetMeasureConditions(conditions);
    EXPECT_EQ(device.commands(), (std::vector<std::string>{";1601010301", ";5FD8"}));

    device.clearCommands();
    conditions.SetMeasureCondition(words.agDensityStandardKey, String("SPI"));
    EXPECT_EQ(Thrown<ExceptionGMIModule>([&] { single->SetMeasureConditions(conditions); }),
              "Unsupported density standard in SpecPhotoMeterReflectance_V1_Impl::SetMeasureConditions");
    EXPECT_TRUE(device.commands().empty());

    conditions.SetMeasureCondition(words.agDensityStandardKey, String("DIN"));
    device.setMeasureModeEnabled(false);
    EXPECT_EQ(Thrown<ExceptionGMIModule>([&] { single->SetMeasureConditions(conditions); }),
              "Measure mode not enabled in SpecPhotoMeterReflectance_V1_Impl::SetMeasureConditions.");
    EXPECT_EQ(Thrown<ExceptionGMIModule>([&] { single->TriggerMeasurement(); }), "Measure mode not enabled");
    device.setMeasureModeEnabled(true);
    single->TriggerMeasurement();
    EXPECT_EQ(Sent(";07").size(), 1u);
    EXPECT_EQ(single->GetSample()[0], 0.0f);
}

TEST_F(Instrument, PollsTheChartSwitchOnlyWhenAsked) {
    auto buttons = Interface<InstrumentButtons_V1>(OnSerial(), "InstrumentButtons_V1");
    auto list = [](std::initializer_list<const char*> names) {
        Utilities::SmartPointer<StringList> events(new StringList);
        for (const char* name : names) {
            events->Append(String(name));
        }
        return events;
    };
    EXPECT_EQ(buttons->GetEventOccurred(list({"MeasurementKey"})).GetItemCount(), 0u);
    EXPECT_TRUE(device.commands().empty());
    EXPECT_EQ(buttons->GetEventOccurred({}).GetItemCount(), 0u);
    EXPECT_EQ(Sent(";901B").size(), 1u);
    EXPECT_EQ(Sent(";9081").size(), 1u);
    device.insertChart(true);
    device.clearCommands();
    const auto events = buttons->GetEventOccurred(list({"MeasurementKey", "ChartInSwitch"}));
    EXPECT_TRUE(events[String("ChartInSwitch")].GetBool());
    EXPECT_EQ(device.commands().size(), 1u);
    EXPECT_EQ(Text(buttons->GetListOfAllEvents()->End().Current()), "ChartInSwitch");
}

TEST_F(Instrument, ExtrasAnswerFalseForRefusalsAndShortReplies) {
    auto extras = Interface<ICColorExtras_V1>(OnUsb(), "ICColorExtras_V1");
    EXPECT_TRUE(extras->IsFeatureEnabled(String("SingleMeasurementEnabled")));
    device.setFeatures(2);
    EXPECT_FALSE(extras->IsFeatureEnabled(String("SingleMeasurementEnabled")));
    EXPECT_TRUE(extras->IsFeatureEnabled(String("ColorimetricValuesEnabled")));
    EXPECT_FALSE(extras->IsFeatureEnabled(String("Other")));
    device.scriptReply(";D860", ":D6");
    EXPECT_FALSE(extras->IsFeatureEnabled(String("ColorimetricValuesEnabled"))) << "too short to decode";
    device.clearCommands();
    EXPECT_FALSE(extras->DeleteCSV(String("chart.csv"))) << "no such channel";
    EXPECT_EQ(device.commands().size(), 1u) << "no second command after a refusal";
    EXPECT_TRUE(extras->DeleteCSV(String("")));
    EXPECT_EQ(Sent(";D83A").size(), 1u);
    EXPECT_EQ(Sent(";D82500").size(), 1u);
    EXPECT_TRUE(extras->ResetDevice());
    EXPECT_FALSE(extras->IsOneFeedSwitchActive());
}

TEST(DeviceFileName, EightCharactersOfTheBaseName) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"/charts/My Chart Long Name.csv", "MYCHARTL"},
        {"a.b.csv", "AB"},
        {"/x/chart.csv", "CHART"},
        {"noext", "NOEXT"},
    };
    for (const Case& c : cases) {
        std::string expected = Text(GMIHelper::ToHex(String(c.name)));
        expected.resize(16, '0');
        EXPECT_EQ(Text(ICColorHelper::Get8CharsFileNameHex(String(c.path))), expected) << c.path;
    }
}

} // namespace

namespace {

using namespace GMIManager;

struct UsbLayer : gaugetest::ICColorFixture {};

TEST_F(UsbLayer, ListsOpensAndClosesByIndex) {
    hl::iccolorsim::ICColorDevice other;
    bus.addDevice(0x1234, kICColorProduct, &other);
    PlugUsb();
    PlugUsb();
    EXPECT_EQ(UsbGetNumberOfDevices(kICColorProduct), 2) << "another vendor's device is passed over";
    EXPECT_EQ(UsbGetNumberOfDevices(0x9999), 0);
    EXPECT_EQ(UsbGetNumberOfDevices(kICColorProduct), 2);
    EXPECT_EQ(UsbClose(5), 0) << "never opened";
    EXPECT_EQ(UsbOpen(1), 0);
    EXPECT_EQ(UsbOpen(1), 0);
    EXPECT_EQ(bus.openHandles(), 1);
    for (const int index : {-1, 128, 300}) {
        EXPECT_EQ(UsbOpen(index), -1) << index;
        EXPECT_EQ(UsbClose(index), -1) << index;
    }
    EXPECT_EQ(UsbClose(1), 0);
    EXPECT_EQ(bus.openHandles(), 0);
}

TEST_F(UsbLayer, AListingClosesWhatItForgets) {
    PlugUsb();
    ASSERT_EQ(UsbGetNumberOfDevices(kICColorProduct), 1);
    ASSERT_EQ(UsbOpen(0), 0);
    EXPECT_EQ(bus.openHandles(), 1);
    EXPECT_EQ(UsbGetNumberOfDevices(kICColorProduct), 1);
    EXPECT_EQ(bus.openHandles(), 0);
    EXPECT_FALSE(bus.device(1 - 1).claimed);
    EXPECT_FALSE(UsbSlotPrepared(0));
}

TEST_F(UsbLayer, TheTransportNeedsItsSettingsAndAnOpenDevice) {
    PlugUsb();
    UsbGetNumberOfDevices(kICColorProduct);
    GMIUSB_Linux line;
    EXPECT_EQ(gaugetest::Thrown([&] { line.Open(); }), "Not all USB settings set in GMIUSB_Mac::Open.");
    TransportSettings settings;
    settings[Utilities::String("Port")] = Utilities::String("0");
    settings[Utilities::String("WritePipe")] = Utilities::String("3");
    settings[Utilities::String("ReadPipe")] = Utilities::String("2");
    line.SetSetting(settings);
    line.Open();
    GMIManager::CharacterStream command(";D890\r\n");
    line.Write(command, 0);
    EXPECT_EQ(line.Read(7, 100)->str(), ":D99101\r\n") << "one transfer, more than asked for";
    EXPECT_EQ(line.Read(7, 100)->str(), "") << "nothing waiting: an empty answer";
    line.SetSetting(settings);
    EXPECT_EQ(gaugetest::Thrown([&] { line.Read(7, 100); }), "USB port not open in GMIUSB_Mac::Read.");
    line.Open();
    bus.device(0).unplugged = true;
    EXPECT_EQ(gaugetest::Thrown([&] { line.Write(command, 0); }), "Problems in GMIUSB_Mac::Write.");
    line.Close();
    EXPECT_EQ(gaugetest::Thrown([&] { line.Open(); }), "Could not open USB port in GMIUSB_Mac::Open.");
}

} // namespace
