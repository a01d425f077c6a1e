// The instrument, its transports' creators, and the small interfaces: information, single
// measurement, buttons and the device extras.
#include "gaugelib/GMIManager/GMISerial_POSIX.h"
#include "gaugelib/GMIManager/GMIUSB_Linux.h"
#include "gaugelib/GMIManager/ICColorDriver.h"

#include <algorithm>
#include <string>
#include <vector>

namespace GMIManager {

namespace {

// The transports register when the library loads; the instrument is what needs them.
Utilities::ComponentCreatorNormal<GMISerial_POSIX> asSerialCreator;
Utilities::ComponentCreatorNormal<GMIUSB_Linux> asUsbCreator;

// Ends a command with CR LF, so Line(";B5") gives ";B5\r\n". The replies that the methods below
// compare with are written without a line end.
Utilities::String Line(const std::string& body) {
    return Utilities::String(body + "\r\n");
}

Utilities::String S(const char* text) {
    return Utilities::String(text);
}

// GetListOfInterfaces publishes these names in this order. GetInterface compares with its own
// literals, so a name added or changed here has to follow there too, or a listed interface comes
// back as a null pointer.
constexpr const char* kInterfaceNames[] = {"SpecPhotoMeterReflectance_V1", "ChartMeasure_V1",
                                           "InstrumentButtons_V1", "InstrumentInfo_V1",
                                           "ICColorExtras_V1"};

} // namespace

namespace ICColorDriver {

// "Port" and "BaudRate" are left out for the caller to add; FindICColor sets both anew for every
// probe.
TransportSettings SerialBaseSettings() {
    TransportSettings settings;
    settings[S("ByteSize")] = S("8");
    settings[S("Parity")] = S("No");
    settings[S("StopBits")] = S("1");
    settings[S("XonXoff")] = S("0");
    settings[S("InputBufferSize")] = S("16384");
    settings[S("OutputBufferSize")] = S("16384");
    settings[S("SendWakeup")] = S("No");
    return settings;
}

Utilities::SmartPointer<Utilities::Vector<Utilities::String>> ICColor::GetListOfInterfaces() {
    Utilities::SmartPointer<Utilities::Vector<Utilities::String>> names(
        new Utilities::Vector<Utilities::String>(std::size(kInterfaceNames)));
    for (std::uint32_t i = 0; i < std::size(kInterfaceNames); ++i) {
        (*names)[i] = S(kInterfaceNames[i]);
    }
    return names;
}

TransportSettings ICColor::GetTransportSetting() {
    if (!m_transport.IsValid()) {
        throw Utilities::ExceptionResourceNotAvailable(
            Utilities::LanguageServiceInterface().GetTranslation(S("iCColor class not initialized.")));
    }
    return m_transport->GetSetting();
}

// Each call builds a new object around the transport held at that moment. After a later
// SetTransportSetting, interfaces handed out earlier still hold the old transport and have to be
// fetched again. An unknown name gives a pointer around null, not an exception.
Utilities::SmartPointer<Utilities::Component> ICColor::GetInterface(const Utilities::String& name) {
    const std::string wanted = BytesOf(name);
    Utilities::Component* made = nullptr;
    if (wanted == "SpecPhotoMeterReflectance_V1") {
        made = new SpecPhotoMeterReflectance_V1_Impl(m_transport);
    } else if (wanted == "ChartMeasure_V1") {
        made = new ChartMeasure_V1_Impl(m_transport);
    } else if (wanted == "InstrumentButtons_V1") {
        made = new InstrumentButtons_V1_Impl(m_transport);
    } else if (wanted == "InstrumentInfo_V1") {
        made = new InstrumentInfo_V1_Impl(m_transport);
    } else if (wanted == "ICColorExtras_V1") {
        made = new ICColorExtras_V1_Impl(m_transport);
    }
    return Utilities::SmartPointer<Utilities::Component>(made);
}

void ICColor::SetTransportSetting(const TransportSettings& settings) {
    // Settings without a port leave the current transport in place and raise no error.
    if (!HasKey(settings, "Port")) {
        return;
    }
    if (BytesOf(settings[S("Port")]) == "Auto") {
        // The result replaces the transport even when the search found nothing, so after a failed
        // search GetTransportSetting throws.
        m_transport = FindICColor();
        return;
    }
    // Both pipe keys are needed to select USB; a port with just "ReadPipe" still resolves the
    // serial transport.
    const bool usb = HasKey(settings, "ReadPipe") && HasKey(settings, "WritePipe");
    m_transport = Utilities::Resolve<GMITransportInterface>(S(usb ? "GMIUSB" : "GMISerial"));
    // When the transport cannot be resolved, the settings are dropped without an error and
    // m_transport stays invalid.
    if (m_transport.IsValid()) {
        m_transport->SetSetting(settings);
    }
}

std::int32_t ICColor::IsConnected() {
    // The two ":D991" replies are 7 characters long, which is the count passed here. Any other
    // text than the three compared below, an empty one included, ends as 0.
    const std::string reply = BytesOf(GMIHelper::SendAndReceive(m_transport, Line(";D890"), 7, 10000));
    if (reply == ":D99100" || reply == ":2612") {
        return 1;
    }
    return reply == ":D99101" ? 2 : 0;
}

// Hands the line back without storing it; SetTransportSetting puts it into m_transport. A USB
// device ends the search before any serial port is touched.
TransportPointer ICColor::FindICColor() const {
    auto usb = Utilities::Resolve<GMIUSB>(S("GMIUSB"));
    if (usb.IsValid()) {
        const Utilities::Vector<Utilities::String> devices = usb->GetAllDevices(0x2002);
        if (devices.GetSize() > 0) {
            TransportSettings settings;
            // With several USB devices the first one listed is taken. The pipes are fixed here,
            // whereas for a chosen port SetTransportSetting passes on those of the caller.
            settings[S("Port")] = devices[0];
            settings[S("WritePipe")] = S("3");
            settings[S("ReadPipe")] = S("2");
            usb->SetSetting(settings);
            return Utilities::DynamicCast<GMITransportInterface>(usb);
        }
    }
    // This object only lists the ports. Each port gets its own transport further down, because
    // several are open at the same time during a pass.
    auto lister = Utilities::Resolve<GMISerial>(S("GMISerial"));
    if (!lister.IsValid()) {
        return {};
    }
    // Only USB serial adapters are probed: a wake-up line sent to any other port could reach
    // a modem or a console. A chosen port is connected to directly, not searched.
    std::vector<std::string> names;
    const auto ports = lister->GetInfoAboutAllSerialPorts();
    for (auto i = ports.Begin(); i.IsValid(); i++) {
        if (IsUsbSerialPortName(BytesOf(i.GetKey()))) {
            names.push_back(BytesOf(i.GetKey()));
        }
    }
    // Sorting makes the probing order independent of the order of the listing. It compares bytes,
    // so "ttyUSB10" comes before "ttyUSB2". It must be done before the probes are built, since
    // names[i] and probes[i] belong together by index.
    std::sort(names.begin(), names.end());
    struct Probe {
        Utilities::SmartPointer<GMISerial> transport;
        // Turns false when the port fails to open and is not set back, so that port gets no
        // wake-up at the slower or later rates either.
        bool usable = true;
    };
    std::vector<Probe> probes;
    for (std::size_t i = 0; i < names.size(); ++i) {
        probes.push_back({Utilities::Resolve<GMISerial>(S("GMISerial")), true});
    }
    TransportSettings settings = SerialBaseSettings();
    settings[S("AsynchronousSend")] = S("Yes");
    // Each rate takes two passes over the ports: the first opens them and sends the wake-up, the
    // second collects the answers. The ports thus wake up side by side instead of one after the
    // other. All ports are tried at 57600 before any is tried at 19200, so the order of the rates
    // counts for more than the order of the ports.
    for (const char* rate : {"57600", "19200", "9600", "38400", "28800", "4800"}) {
        for (std::size_t i = 0; i < probes.size(); ++i) {
            if (!probes[i].transport.IsValid()) {
                continue;
            }
            try {
                // One settings map serves all probes. Port and rate have to be overwritten before
                // each SetSetting, or a probe would take over those of the port before it.
                settings[S("Port")] = Utilities::String(names[i]);
                settings[S("BaudRate")] = S(rate);
                probes[i].transport->SetSetting(settings);
                if (!probes[i].usable) {
                    continue;
                }
                if (probes[i].transport->OpenNoThrow()) {
                    CharacterStream wakeup(";\r\n");
                    probes[i].transport->Write(wakeup, 0);
                } else {
                    probes[i].usable = false;
                }
            } catch (const Utilities::Exception&) {
                // The mark stays as it was.
            }
        }
        for (Probe& probe : probes) {
            if (!probe.usable || !probe.transport.IsValid()) {
                continue;
            }
            try {
                const std::string woke = probe.transport->Read(7, 100)->str();
                // Closed before the answer is judged, so a silent port does not stay open when the
                // next rate is set on it.
                probe.transport->Close();
                // Silence at this rate only skips the port for now; it is tried again at the next
                // one.
                if (woke.empty()) {
                    continue;
                }
                const TransportPointer line = Utilities::DynamicCast<GMITransportInterface>(probe.transport);
                const std::string reply = BytesOf(GMIHelper::SendAndReceive(line, Line(";2B"), 121, 1000));
                // Positions count from 0, so the two characters at 67 and 68 need a reply of at
                // least 69. A device that woke up but answers with something else is passed over,
                // and the search goes on.
                if (reply.size() > 68 && reply.compare(67, 2, "07") == 0) {
                    return line;
                }
            } catch (const Utilities::Exception&) {
                // The next port is tried.
            }
        }
    }
    return {};
}

// For "/tmp/my chart.v2.csv" the base name loses ".csv", then the blank and the inner dot, which
// leaves "MYCHARTV2". Cut to 8 characters this is "MYCHARTV", or 4D59434841525456. Names that
// agree in their first 8 kept characters therefore give the same device name.
Utilities::String ICColorHelper::Get8CharsFileNameHex(const Utilities::String& path) {
    std::string name = BytesOf(path);
    name = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    // Only the last dot starts the extension. A name such as ".csv" is erased entirely and ends as
    // 16 zeros.
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    std::string kept;
    for (const char c : name) {
        if (c != ' ' && c != '.') {
            kept += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    // Sixteen zeros are appended before the cut, so even an empty name is long enough: "A" becomes
    // "41" followed by 14 zeros.
    std::string hex = BytesOf(GMIHelper::ToHex(Utilities::String(kept))) + std::string(16, '0');
    return Utilities::String(hex.substr(0, 16));
}

bool ICColorExtras_V1_Impl::ResetDevice() {
    return GMIHelper::SendAndReceive(m_transport, Line(";5A010405"), S(":1F00"), 15000);
}

// Both forms send two commands, and the second goes out only if the first was acknowledged. False
// can therefore mean that the first step was done and the second refused.
bool ICColorExtras_V1_Impl::DeleteCSV(const Utilities::String& name) {
    if (name.Length() != 0) {
        const std::string n = BytesOf(ICColorHelper::Get8CharsFileNameHex(name));
        return GMIHelper::SendAndReceive(m_transport, Line(";D839" + n), S(":D91000"), 2000) &&
               GMIHelper::SendAndReceive(m_transport, Line(";D82400" + n), S(":D91000"), 2000);
    }
    return GMIHelper::SendAndReceive(m_transport, Line(";D83A"), S(":D91000"), 2000) &&
           GMIHelper::SendAndReceive(m_transport, Line(";D82500"), S(":D91000"), 2000);
}

bool ICColorExtras_V1_Impl::IsOneFeedSwitchActive() {
    return GMIHelper::SendAndReceive(m_transport, Line(";901B"), S(":911B20000000"), 500) ||
           GMIHelper::SendAndReceive(m_transport, Line(";9081"), S(":918140000000"), 500);
}

bool ICColorExtras_V1_Impl::IsFeatureEnabled(const Utilities::String& name) {
    const std::string reply = BytesOf(GMIHelper::SendAndReceive(m_transport, Line(";D860"), 5, 1000));
    if (reply.size() < 5) {
        return false;
    }
    // The two digits after the three-character reply head hold the flags as bits. A value of 2
    // enables the colorimetric values but not the single measurement; 3 enables both. An unknown
    // feature name counts as disabled.
    const std::uint16_t flags = GMIHelper::ShortFromHex(Utilities::String(reply.substr(3, 2)));
    const std::string wanted = BytesOf(name);
    if (wanted == "SingleMeasurementEnabled") {
        return (flags & 1u) != 0;
    }
    if (wanted == "ColorimetricValuesEnabled") {
        return (flags & 2u) != 0;
    }
    return false;
}

// Each call reads the whole record again, whatever the key. An unknown key gives an empty string,
// but only after the exchange has succeeded.
Utilities::String InstrumentInfo_V1_Impl::GetInfo(const Utilities::String& key) const {
    const std::string reply = BytesOf(GMIHelper::SendAndReceive(m_transport, Line(";B5"), 121, 5000));
    if (reply.size() < 121 || reply.compare(0, 3, ":B6") != 0) {
        throw ExceptionGMIModule(DeviceErrorText("DeviceDataRequest", "InstrumentInfo_V1_Impl::GetInfo"));
    }
    const std::string wanted = BytesOf(key);
    if (wanted == "Type") {
        // Text fields take two hex digits per character, so the 36 digits from position 3 hold 18
        // characters.
        return GMIHelper::StringFromHex(Utilities::String(reply.substr(3, 36)));
    }
    if (wanted == "SerialNumber") {
        return Utilities::String(GMIHelper::LongFromHex(Utilities::String(reply.substr(57, 8))));
    }
    if (wanted == "SoftwareVersion") {
        return GMIHelper::StringFromHex(Utilities::String(reply.substr(65, 24)));
    }
    return {};
}

void SpecPhotoMeterReflectance_V1_Impl::TriggerMeasurement() {
    if (!GMIHelper::SendAndReceive(m_transport, Line(";DA0002"), S(":DB000200"), 10000)) {
        // GetLastReply has to be read before another command is sent, since it tells a disabled
        // measure mode from other refusals.
        if (BytesOf(GMIHelper::GetLastReply()).find(":DB00FF00") != std::string::npos) {
            throw ExceptionGMIModule("Measure mode not enabled");
        }
        throw ExceptionGMIModule("iCColor::TriggerMeasurement");
    }
    GMIHelper::SendAndReceive(m_transport, Line(";07"), 7, 2000);
}

void SpecPhotoMeterReflectance_V1_Impl::SetMeasureConditions(const CMetry::GMMeasureConditions& conditions) {
    const CMetry::VocabularyTexts& words = CMetry::Vocabulary();
    struct Code {
        const char* value;
        const char* code;
    };
    // Translates one condition into its device code. The match is exact and case-sensitive, and a
    // value outside the table throws the given refusal.
    auto lookup = [&](const Utilities::String& key, std::initializer_list<Code> codes,
                      const char* refusal) {
        const std::string value = BytesOf(conditions.GetMeasureCondition(key));
        for (const Code& c : codes) {
            if (value == c.value) {
                return std::string(c.code);
            }
        }
        throw ExceptionGMIModule(refusal);
    };
    const std::string density =
        lookup(words.agDensityStandardKey, {{"ANSIA", "00"}, {"ANSIT", "01"}, {"DIN", "02"}, {"DINNB", "03"}},
               "Unsupported density standard in SpecPhotoMeterReflectance_V1_Impl::SetMeasureConditions");
    const std::string illumination =
        lookup(words.agIlluminationKey, {{"A", "00"}, {"C", "01"}, {"D65", "02"}, {"D50", "03"}},
               "Unsupported illumination in SpecPhotoMeterReflectance_V1_Impl::SetMeasureConditions");
    const std::string observer =
        lookup(words.agObserverKey, {{"TwoDegree", "00"}, {"TenDegree", "01"}},
               "Unsupported observer in SpecPhotoMeterReflectance_V1_Impl::SetMeasureConditions");
    // DIN, D50 and TwoDegree give ";1602010300": density 02, the fixed 01, illumination 03,
    // observer 00. An unsupported value among these three throws before anything is sent.
    GMIHelper::SendAndReceive(m_transport, Line(";16" + density + "01" + illumination + observer),
                              S(":1F0000"), 2000);
    const std::string mode =
        lookup(words.agColorSpaceKey, {{"CIELab", "D5"}, {"CIELCh", "D6"}, {"CIEXYZ", "D8"}, {"Undefined", "E9"}},
               "Unsupported measurement mode in SpecPhotoMeterReflectance_V1_Impl::SetMeasureConditions");
    if (!GMIHelper::SendAndReceive(m_transport, Line(";5F" + mode), S(":1F0000"), 2000)) {
        if (BytesOf(GMIHelper::GetLastReply()) == ":1F80") {
            throw ExceptionGMIModule(
                "Measure mode not enabled in SpecPhotoMeterReflectance_V1_Impl::SetMeasureConditions.");
        }
        throw ExceptionGMIModule("Unknown error in SpecPhotoMeterReflectance_V1_Impl::SetMeasureConditions.");
    }
}

// One list for the whole process, shared by all button interfaces, and invalid until
// SetListOfEvents is first called.
Utilities::SmartPointer<StringList>& InstrumentButtons_V1_Impl::ActualEvents() {
    static Utilities::SmartPointer<StringList> psmActualEvents;
    return psmActualEvents;
}

Utilities::SmartPointer<StringList> InstrumentButtons_V1_Impl::GetListOfAllEvents() const {
    Utilities::SmartPointer<StringList> all(new StringList);
    all->Append(S("MeasurementKey"));
    all->Append(S("ChartInSwitch"));
    return all;
}

// Returns a new list, an empty one if none was set, so callers can change it without touching the
// shared one.
Utilities::SmartPointer<StringList> InstrumentButtons_V1_Impl::GetListOfEvents() const {
    const auto& actual = ActualEvents();
    return Utilities::SmartPointer<StringList>(actual.IsValid() ? new StringList(*actual) : new StringList);
}

void InstrumentButtons_V1_Impl::SetListOfEvents(const Utilities::SmartPointer<StringList>& events) {
    ActualEvents() = events;
}

Utilities::Map<Utilities::String, Utilities::Anything>
InstrumentButtons_V1_Impl::GetEventOccurred(const Utilities::SmartPointer<StringList>& events) {
    Utilities::Map<Utilities::String, Utilities::Anything> result;
    // A null list means no filter and polls the switch, while an existing but empty list is an
    // error. The list kept by SetListOfEvents plays no part here.
    bool poll = !events.IsValid();
    if (!poll) {
        if (events->GetItemCount() == 0) {
            throw Utilities::ExceptionOutOfBound("List is empty");
        }
        poll = BytesOf(events->Begin().Current()) == "ChartInSwitch" ||
               BytesOf(events->End().Current()) == "ChartInSwitch";
    }
    if (!poll) {
        return result;
    }
    try {
        if (GMIHelper::SendAndReceive(m_transport, Line(";901B"), S(":911B20000000"), 500) ||
            GMIHelper::SendAndReceive(m_transport, Line(";9081"), S(":918120000000"), 500)) {
            // The key is present only while the switch reports a chart; callers test for the key,
            // as false is never stored.
            result[S("ChartInSwitch")] = Utilities::Anything(true);
        }
    } catch (const Utilities::ExceptionResourceNotAvailable&) {
        // A line failure ends the poll; the result stands as it is.
    }
    return result;
}

} // namespace ICColorDriver
} // namespace GMIManager
