// The C interface against the device model, over USB and over the serial line.
#include "GMIManager/ICColorFixture.h"
#include "GaugeTestSupport.h"
#include "support/TestSupport.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace GMIManager;
using namespace GMIManager::ICColorDriver;
using hl::iccolorsim::BinaryResult;
using hl::iccolorsim::TextResult;

// Drives the IC_ functions from connect through chart description and trigger to the result text,
// and checks both their answers and the commands the simulated device received. The fixture starts
// with a USB device plugged in; tests that want the serial line unplug it first, because "Auto"
// tries USB before the serial ports. A measurement needs a fixed order: connect, IC_SetCSV while
// no chart is in the device, insert the chart, trigger, then ask for the result. The last test
// calls the binary result converter directly, without a device.
struct CInterface : gaugetest::ICColorFixture {
    CInterface() { PlugUsb(); }
    std::string Chart(const std::string& name, const std::string& content) {
        const auto path = scratch.path() / name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed out. Binary mode keeps the bytes as given, which the size and sum
        // checks count on.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    // Connected (as given), the chart description set, the chart in and the measurement armed.
    void Arm(const char* port = "Auto") {
        // A failing ASSERT here leaves only Arm, not the test that called it, which then runs on
        // with a device that is not armed.
        ASSERT_EQ(IC_Connect(port), 0);
        ASSERT_EQ(IC_SetCSV(Chart("chart.csv", "a\n").c_str()), 0);
        // The chart goes in between the two calls: IC_SetCSV answers 4 with a chart already in the
        // device, and the trigger answers 3 without one.
        device.insertChart(true);
        ASSERT_EQ(IC_TriggerChartMeasurement(), 0);
    }
    // The block commands of the last download.
    std::vector<std::string> Blocks() const { return Sent(";D80200"); }
    hl::test::ScratchDir scratch;
};

TEST_F(CInterface, ConnectsOverUsbAndOverTheSerialLine) {
    EXPECT_EQ(IC_IsConnected(), 2) << "before any connect";
    EXPECT_EQ(IC_Connect("Auto"), 0);
    EXPECT_TRUE(device.commands().size() >= 1);
    EXPECT_EQ(device.commands().front(), ";D890") << "USB needs no probe";
    IC_CleanUp();
    EXPECT_EQ(IC_IsConnected(), 2);
    bus.device(0).unplugged = true;
    // Empties the log so that front() below is the first command of the second connect, the bare
    // ";" that probes a serial port.
    device.clearCommands();
    EXPECT_EQ(IC_Connect("Auto"), 0) << "then the serial ports";
    EXPECT_EQ(device.commands().front(), ";");
    EXPECT_EQ(IC_Connect("ttyUSB90:19200"), 0);
    device.setReady(false);
    // 6 is a device that was connected but is not ready, as opposed to the 2 for no connection.
    EXPECT_EQ(IC_IsConnected(), 6);
}

TEST_F(CInterface, FindsNothingWithoutADevice) {
    bus.device(0).unplugged = true;
    device.setPresent(false);
    EXPECT_EQ(IC_Connect("Auto"), 2);
    EXPECT_EQ(IC_Connect("USB 1"), 2) << "no such listed device";
    EXPECT_EQ(IC_SetCSV("/nowhere.csv"), 1);
    EXPECT_EQ(IC_TriggerChartMeasurement(), 1);
    // Without an instrument the answer is the error text, not null; a caller that polls while it
    // gets null would otherwise never stop.
    EXPECT_STREQ(IC_GetResultIT8(), "Unknown error") << "no instrument";
}

TEST_F(CInterface, ListsPorts) {
    EXPECT_STREQ(IC_GetAllPorts("USB"), "USB 0");
    EXPECT_STREQ(IC_GetAllPorts("Serial"), "ttyUSB90");
    EXPECT_EQ(IC_Connect("USB 0"), 0);
    EXPECT_STREQ(IC_GetDeviceInfo("SerialNumber"), "513");
    EXPECT_STREQ(IC_GetDeviceInfo("SDKVersion"), "2.10");
    EXPECT_STREQ(IC_GetDeviceInfo("SingleMeasurementEnabled"), "true");
}

TEST_F(CInterface, DownloadsTheChartDescriptionInCheckedBlocks) {
    ASSERT_EQ(IC_Connect("Auto"), 0);
    // 511 characters and their CR LF, and the empty last line's CR LF: 515 characters.
    const std::string path = Chart("My Chart Long Name.csv", std::string(509, 'x') + "\n");
    EXPECT_EQ(IC_SetCSV(path.c_str()), 0);
    const auto blocks = Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    // The name's 16 hex digits follow the 7 characters of ";D80200", so the offset starts at 23.
    // It is written low byte first: 00 02 00 00 is 0x200, or 512.
    EXPECT_EQ(blocks[1].substr(23, 8), "00020000") << "the second block's offset is 512";
    // The data field starts at 31 and holds 512 bytes as 1,024 digits. Only one byte is left for
    // this block, so all digits after the first two are zero padding.
    EXPECT_EQ(blocks[1].substr(31 + 2, 1022), std::string(1022, '0').substr(0, 1022 - 0)) ;
    const std::string name = device.files().begin()->first;
    // The name on the device is the file name in capitals, without its spaces and cut to eight
    // characters, then written as hex.
    std::string expected = gaugetest::Text(GMIHelper::ToHex(Utilities::String("MYCHARTL")));
    EXPECT_EQ(name, expected);
    // 509 letters and two CR LF pairs make 513 bytes, one more than a block holds.
    EXPECT_EQ(device.files().begin()->second.size(), 513u);
    EXPECT_EQ(device.selectedChannel(), name);
}

TEST_F(CInterface, AZeroSumIsSentAsOne) {
    ASSERT_EQ(IC_Connect("Auto"), 0);
    std::string line;
    for (int i = 0; i < 10; ++i) {
        // Bytes are summed as signed: 0xBF is 191 - 256 = -65, so each pair cancels out.
        line += "A\xBF"; // 65 and -65
    }
    line += "\xD2"; // -46 against the two CR LF pairs' 46
    EXPECT_EQ(IC_SetCSV(Chart("zero.csv", line + "\n").c_str()), 0);
    const auto blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    // The sum follows the data field, at 31 + 1,024 = 1,055, low byte first: "0100" is 1.
    EXPECT_EQ(blocks[0].substr(1055), "0100");
}

TEST_F(CInterface, AnswersTheDevicesRefusals) {
    ASSERT_EQ(IC_Connect("Auto"), 0);
    const std::string path = Chart("chart.csv", "a;b\n");
    device.scriptReply(";D80100", ":D91086");
    EXPECT_EQ(IC_SetCSV(path.c_str()), 4);
    device.scriptReply(";D80100", ":D90080");
    EXPECT_EQ(IC_SetCSV(path.c_str()), 7);
    EXPECT_EQ(IC_SetCSV((scratch.path() / "missing.csv").c_str()), 5);
    device.insertChart(true);
    EXPECT_EQ(IC_SetCSV(path.c_str()), 4) << "a chart is in the device";
    // With the chart out again, the device not being ready is the only reason left for the 4
    // below.
    device.insertChart(false);
    device.setReady(false);
    device.clearCommands();
    EXPECT_EQ(IC_SetCSV(path.c_str()), 4);
    EXPECT_TRUE(Sent(";D801").empty()) << "nothing sent to a device that is not ready";
}

// A chart description the device already holds still ends with its channel selected.
TEST_F(CInterface, ARepeatedDownloadSelectsItsChannel) {
    ASSERT_EQ(IC_Connect("Auto"), 0);
    const std::string first = Chart("first.csv", "1\n");
    const std::string second = Chart("second.csv", "2\n");
    ASSERT_EQ(IC_SetCSV(first.c_str()), 0);
    ASSERT_EQ(IC_SetCSV(second.c_str()), 0);
    EXPECT_EQ(IC_SetCSV(first.c_str()), 0);
    // After the second download the other channel was selected, so this fails if the repeated
    // download merely skips the transfer.
    EXPECT_EQ(device.selectedChannel(), gaugetest::Text(ICColorHelper::Get8CharsFileNameHex(Utilities::String(first))));
}

TEST_F(CInterface, MeasuresAChart) {
    device.setRawMode(true);
    device.setResult(BinaryResult(10, 4));
    // One poll finds the device busy, so the first request for the result answers null and the
    // second one delivers it.
    device.setMeasurePolls(1);
    ASSERT_EQ(IC_Connect("Auto"), 0);
    ASSERT_EQ(IC_SetCSV(Chart("chart.csv", "a\n").c_str()), 0);
    EXPECT_EQ(IC_TriggerChartMeasurement(), 3);
    EXPECT_EQ(IC_TriggerChartMeasurement(), 3);
    device.insertChart(true);
    EXPECT_EQ(IC_TriggerChartMeasurement(), 0);
    EXPECT_EQ(IC_GetResultIT8(), nullptr) << "still measuring";
    const char* result = IC_GetResultIT8();
    ASSERT_NE(result, nullptr);
    const std::string text = result;
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Ten patches in four columns are named down each column: A1 to A3, B1 to B3, C1, C2, D1, D2.
    // The tenth is therefore D2, and neither A4 nor C3 exists.
    for (const char* name : {"\"A1\"", "\"A3\"", "\"B3\"", "\"C2\"", "\"D2\""}) {
        EXPECT_NE(text.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(text.find("\"A4\""), std::string::npos);
    EXPECT_EQ(text.find("\"C3\""), std::string::npos);
    EXPECT_NE(text.find("10\t\"D2\"\t52.75\t4.5\t9.5\t\r\r"), std::string::npos);
}

TEST_F(CInterface, MeasuresAChartOverTheSerialLine) {
    device.setResult(TextResult(3, 1));
    device.setMeasurePolls(0);
    bus.device(0).unplugged = true;
    Arm("ttyUSB90:57600");
    const char* result = IC_GetResultIT8();
    ASSERT_NE(result, nullptr);
    EXPECT_NE(std::string(result).find("3\t\"A3\"\t51\t-2.5\t2.5\t\r\r"), std::string::npos);
    EXPECT_EQ(IC_CancelMeasurement(), 0);
}

TEST_F(CInterface, AResultThatCannotBeConvertedIsAnError) {
    device.setRawMode(true);
    std::string bad = BinaryResult(10, 4);
    // Both texts are 18 characters long, so only the declared field count changes and the binary
    // data stays where it was.
    bad.replace(bad.find("NUMBER_OF_FIELDS 5"), 18, "NUMBER_OF_FIELDS 1");
    device.setResult(bad);
    device.setMeasurePolls(0);
    Arm("Auto");
    const char* result = IC_GetResultIT8();
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, "Unknown error");
}

TEST_F(CInterface, RetriesShortBlocksFourTimes) {
    // Four short blocks are made good by the fifth try; a fifth short one uses up the first read
    // and its four repeats, and the answer is null.
    for (const int shortBlocks : {4, 5}) {
        device.setResult(TextResult(3, 1));
        device.setMeasurePolls(0);
        Arm();
        device.setShortBlocks(shortBlocks);
        const char* result = IC_GetResultIT8();
        if (shortBlocks == 4) {
            EXPECT_NE(result, nullptr);
        } else {
            EXPECT_EQ(result, nullptr) << "five short blocks in a row: " << result;
        }
        device.setShortBlocks(0);
        // Both rounds share one fixture, and the next Arm would be refused its chart description
        // with this chart still in.
        device.insertChart(false);
        Reset();
    }
}

// A device whose result blocks never say "last" is stopped at what the result's chart can
// hold, and a long result that does end is read whole.
TEST_F(CInterface, AResultLongerThanItsChartCanHoldIsAnError) {
    std::string huge = BinaryResult(10, 4);
    // The count fits 32 bits unsigned but not signed, and is far beyond 16 bits; the data behind
    // it is still that of ten patches.
    huge.replace(huge.find("NUMBER_OF_SETS 10"), 17, "NUMBER_OF_SETS 4000000000");
    struct Case {
        const char* what;
        const char* port;
        bool raw;
        bool large;
        std::string result;
        // Blocks without "last" before the device ends the file: more than any case may read,
        // so that a reader without a bound fails here rather than hangs.
        int endlessBlocks;
        // The file bytes the library may ask for at most.
        std::size_t mostBytes;
        // In the answer: "Unknown error", or a line of the last patch.
        const char* answer;
    };
    const Case cases[] = {
        {"text, 10 patches", "Auto", false, false, TextResult(10, 1), 4000, 32768, "Unknown error"},
        {"text on the serial line", "ttyUSB90:57600", false, false, TextResult(10, 1), 4000, 32768,
         "Unknown error"},
        {"binary, 10 patches", "Auto", true, true, BinaryResult(10, 4), 4000, 32768,
         "Unknown error"},
        {"no chart declared", "Auto", false, false, std::string(600, 'x'), 4000, 32768,
         "Unknown error"},
        // The device counts a result's values in 16 bits: no chart declares more.
        {"a chart larger than the device counts", "Auto", true, true, huge, 4000, 8u << 20,
         "Unknown error"},
        {"text, 2000 patches, ending", "Auto", false, false, TextResult(2000, 20), 0, 1u << 20,
         "2000\t\"T100\"\t550.25\t1994.5\t1999.5\t\r\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bus.device(0).unplugged = std::string(c.port) != "Auto";
        device.setRawMode(c.raw);
        device.setLargeBlocks(c.large);
        device.setResult(c.result);
        device.setMeasurePolls(0);
        Arm(c.port);
        device.setEndlessBlocks(c.endlessBlocks);
        // Drops the commands of arming, so that the count below holds only the requests made while
        // reading the result.
        device.clearCommands();
        const char* result = IC_GetResultIT8();
        ASSERT_NE(result, nullptr);
        EXPECT_NE(std::string(result).find(c.answer), std::string::npos)
            << std::string(result).substr(0, 80);
        // Counts requests times block size, whatever the device really delivered. 32,768 bytes
        // allow 64 small blocks or 6 large ones, well below the 4,000 the device would go on for.
        EXPECT_LE(Sent(";D808").size() * (c.large ? 5120u : 512u), c.mostBytes);
        device.setEndlessBlocks(0);
        device.insertChart(false);
        Reset();
    }
}

TEST_F(CInterface, OptionsAnswerTheirPreviousValue) {
    ASSERT_EQ(IC_Connect("Auto"), 0);
    EXPECT_STREQ(IC_SetOption("Observer", "2"), "10");
    EXPECT_STREQ(IC_GetOption("Observer"), "2");
    EXPECT_STREQ(IC_SetOption("MeasurementMode", "Density"), "CIELab");
    EXPECT_STREQ(IC_GetOption("MeasurementMode"), "Density");
    // An unknown name leaves the answer of the previous call in place, so a caller can't tell it
    // from a real value.
    EXPECT_STREQ(IC_GetOption("Nothing"), "Density") << "the buffer as it was";
    EXPECT_STREQ(IC_SetOption("Illumination", "Nowhere"), "Unknown error");
    // The previous value is still "2", so the refused Illumination did not disturb the Observer.
    EXPECT_STREQ(IC_SetOption("Observer", "10"), "2");
}

TEST_F(CInterface, TriggersASingleMeasurement) {
    ASSERT_EQ(IC_Connect("Auto"), 0);
    IC_SetOption("MeasurementMode", "CIELab");
    device.clearCommands();
    EXPECT_EQ(IC_TriggerSingleMeasurement(), 0);
    // Compares the whole list, so a command sent twice fails as well.
    EXPECT_EQ(Sent(";16"), (std::vector<std::string>{";1602010301"}));
    device.setMeasureModeEnabled(false);
    EXPECT_EQ(IC_TriggerSingleMeasurement(), 7);
    EXPECT_EQ(IC_DeleteCSV(nullptr), 0);
}

TEST(BinaryResult, ConvertsRowsAndRefusesWrongHeaders) {
    const std::string text = ChartMeasure_V1_Impl::ConvertBinaryResult(BinaryResult(10, 4, "\r\n"));
    EXPECT_EQ(text.find("\r\r"), std::string::npos) << "a CR LF header round-trips";
    EXPECT_NE(text.find("NUMBER_OF_SETS 10\r\nBEGIN_DATA\r\n1\t\"A1\"\t"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 10), "END_DATA\r\n");
    struct Case {
        const char* from;
        const char* to;
    };
    // Ten patches with three values each, the five fields less number and name, must match the 30
    // declared after "y". The cases break the field count, the value count, the row length or the
    // keyword.
    const Case refused[] = {
        {"NUMBER_OF_FIELDS 5", "NUMBER_OF_FIELDS 1"},
        {"NUMBER_OF_FIELDS 5", "NUMBER_OF_FIELDS 2"},
        {"y30", "y70000"},
        {"y30", "y65566"}, // 30 once wrapped to 16 bits
        {"y30", "y31"},
        {"PATCH_ARRAY 4x", "PATCH_ARRAY 0x"},
        {"PATCH_ARRAY", "PATCH_ARRAX"},
    };
    for (const Case& c : refused) {
        std::string data = BinaryResult(10, 4);
        // If the helper's header no longer holds the text, find gives npos and replace throws, so
        // a case can't pass unchanged by accident.
        data.replace(data.find(c.from), std::strlen(c.from), c.to);
        EXPECT_EQ(gaugetest::Thrown<Utilities::ExceptionOutOfBound>([&] { ChartMeasure_V1_Impl::ConvertBinaryResult(data); }),
                  "Wrong number of binary data in ChartMeasure_V1_Impl::GetIT8")
            << c.to;
    }
}

} // namespace
