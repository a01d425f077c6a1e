/*
 * Offers a C interface to a colour measuring instrument: listing ports, connecting, single and
 * chart measurements, the IT8 result and measurement options. The functions share one
 * InterfaceState, which holds the instrument, the options and the texts whose addresses are handed
 * to the caller. IC_GetAllPorts fills the USB list from which IC_Connect resolves "USB n", and
 * IC_Connect stores the instrument that the measuring calls reach through InterfaceOf. Failures of
 * the library arrive as exceptions and are turned into number codes, fixed texts or null.
 * Operations that hold the line open switch SetDoNotClose on, and CloseLine ends them.
 */
#include "gaugelib/iCColorWrapper/iCColorWrapper.h"

#include "gaugelib/CMetry/MeasureConditions.h"
#include "gaugelib/GMIManager/GMISerial_POSIX.h"
#include "gaugelib/GMIManager/GMIUSB_Linux.h"
#include "gaugelib/GMIManager/ICColorDriver.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <memory>
#include <string>

namespace {

using namespace GMIManager;
using GMIManager::ICColorDriver::ICColor;
using Utilities::String;

constexpr std::size_t kOptionBufferSize = 100;

// What lasts between calls. It also owns the returned texts, so a pointer given to the caller
// stays good only until a later call rewrites or frees that member.
struct InterfaceState {
    Utilities::SmartPointer<ICColor> psICColor;
    // Devices of the last USB listing; the n of "USB n" is an index into it. Only IC_GetAllPorts
    // fills it.
    Utilities::Vector<String> asPortData{0};
    CMetry::GMMeasureConditions asMeasureConditions;
    // Set once the four default conditions are in. Later connects then leave alone what
    // IC_SetOption has changed; if a default throws, the next connect tries again.
    bool alMeasureConditionsInitialized = false;
    bool asColorVectorIsValid = false;
    bool asDensitiesAreValid = false;
    bool asSpectrasAreValid = false;
    // The text last answered by IC_GetResultIT8, freed by the next call of it or by IC_CleanUp.
    std::unique_ptr<char[]> psIT8ChartData;
    // Backs the pointer answered by IC_GetAllPorts until that function is called again.
    String alResultString;
    char deviceInfo[kOptionBufferSize] = {};
    char option[kOptionBufferSize] = {};
};

InterfaceState& State() {
    static InterfaceState asState;
    return asState;
}

// The text into a 100-byte buffer, cut to 99 characters.
const char* Keep(char (&buffer)[kOptionBufferSize], const std::string& text) {
    // Copying lets callers pass a temporary: the address answered is that of the buffer, not of
    // `text`. A text of 120 characters keeps its first 99.
    const std::size_t n = text.size() < kOptionBufferSize - 1 ? text.size() : kOptionBufferSize - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return buffer;
}

// Answers a further owner, so the instrument lives on while a caller uses it, even if the state
// lets go of it.
Utilities::SmartPointer<ICColor> GetICColor() {
    return State().psICColor;
}

void MakePlatformIndependentFileName(String&) {}

// Asks the instrument for an interface by name and checks its type, so the result is never empty.
// With no instrument the `->` throws the same ExceptionNullpointer as a missing or wrongly typed
// interface, and callers need to handle one kind of failure only.
template <typename T>
Utilities::SmartPointer<T> InterfaceOf(const char* name) {
    auto instrument = GetICColor();
    auto made = Utilities::DynamicCast<T>(instrument->GetInterface(String(name)));
    if (!made.IsValid()) {
        throw Utilities::ExceptionNullpointer("Failed to access to nullpointer.");
    }
    return made;
}

// Looks for a part of the exception text; the result codes below are chosen by such fragments, so
// changing the wording of a message changes the code.
bool Contains(const Utilities::Exception& e, const char* text) {
    return BytesOf(e.GetExceptionText()).find(text) != std::string::npos;
}

// Ends an operation that kept the line open: the next exchange closes it.
void CloseLine() {
    GMIHelper::SetDoNotClose(false);
    // Called for its exchange with the device. The answer is dropped, so the code the caller has
    // already chosen stands.
    IC_IsConnected();
}

String S(const char* text) {
    return String(text);
}

} // namespace

extern "C" {

// Joins the port names with ';'. Only "Serial" lists serial ports; another kind, or null, lists
// USB devices and renews the list used by IC_Connect.
const char* IC_GetAllPorts(const char* kind) {
    InterfaceState& state = State();
    GMIHelper::SetDoNotClose(false);
    try {
        std::string joined;
        if (kind != nullptr && std::strcmp(kind, "Serial") == 0) {
            auto serial = Utilities::Resolve<GMISerial>(S("GMISerial"));
            std::vector<std::string> names;
            const auto ports = serial->GetInfoAboutAllSerialPorts();
            for (auto i = ports.Begin(); i.IsValid(); i++) {
                names.push_back(BytesOf(i.GetKey()));
            }
            // Sorting makes the answer independent of the order in which the map is walked.
            std::sort(names.begin(), names.end());
            for (const std::string& name : names) {
                joined += (joined.empty() ? "" : ";") + name;
            }
        } else {
            auto usb = Utilities::Resolve<GMIUSB>(S("GMIUSB"));
            // Without a USB component the answer is the empty text and the earlier device list
            // stays.
            if (usb.IsValid()) {
                state.asPortData = usb->GetAllDevices(kICColorProduct);
                for (std::uint32_t i = 0; i < state.asPortData.GetSize(); ++i) {
                    // The caller gets positions, not device names: two devices give "USB 0;USB 1".
                    joined += (i == 0 ? "USB " : ";USB ") + BytesOf(String(static_cast<std::int32_t>(i)));
                }
            }
        }
        state.alResultString = String(joined);
    } catch (...) {
        state.alResultString = S("Unknown error");
    }
    return state.alResultString.GetCharPointer();
}

// "SDKVersion" is answered without an instrument; the two feature names become "true" or "false";
// other keys go to the instrument's own information. A null key counts as the empty one.
const char* IC_GetDeviceInfo(const char* key) {
    InterfaceState& state = State();
    GMIHelper::SetDoNotClose(false);
    const std::string wanted = key != nullptr ? key : "";
    try {
        if (wanted == "SDKVersion") {
            return Keep(state.deviceInfo, "2.10");
        }
        if (wanted == "SingleMeasurementEnabled" || wanted == "ColorimetricValuesEnabled") {
            const bool on = InterfaceOf<ICColorExtras_V1>("ICColorExtras_V1")->IsFeatureEnabled(String(wanted));
            return Keep(state.deviceInfo, on ? "true" : "false");
        }
        return Keep(state.deviceInfo,
                    BytesOf(InterfaceOf<InstrumentInfo_V1>("InstrumentInfo_V1")->GetInfo(String(wanted))));
    } catch (...) {
        return Keep(state.deviceInfo, "Unknown error");
    }
}

// Takes "Auto", "USB n", or a port name with an optional ":" and baud rate, and answers the code
// of IC_IsConnected. Exceptions on the way are swallowed.
int IC_Connect(const char* port) {
    InterfaceState& state = State();
    GMIHelper::SetDoNotClose(false);
    const CMetry::VocabularyTexts& words = CMetry::Vocabulary();
    try {
        if (!state.alMeasureConditionsInitialized) {
            state.asMeasureConditions.SetMeasureCondition(words.agColorSpaceKey, S("CIELab"));
            state.asMeasureConditions.SetMeasureCondition(words.agIlluminationKey, S("D50"));
            state.asMeasureConditions.SetMeasureCondition(words.agObserverKey, S("TenDegree"));
            state.asMeasureConditions.SetMeasureCondition(words.agDensityStandardKey, S("DIN"));
            state.alMeasureConditionsInitialized = true;
        }
    } catch (...) {
        // The conditions keep what they could take.
    }
    try {
        const std::string spec = port != nullptr ? port : "";
        TransportSettings settings;
        if (spec == "Auto") {
            settings[S("Port")] = S("Auto");
        } else if (spec.find("USB ") != std::string::npos) {
            const String index = String(spec).GetToken(1, ' ');
            const std::uint16_t n = index.GetUnsignedShort();
            // A number beyond the last listing leaves the settings empty, so no port is named.
            if (n < state.asPortData.GetSize()) {
                settings[S("Port")] = state.asPortData[n];
                settings[S("WritePipe")] = S("3");
                settings[S("ReadPipe")] = S("2");
            }
        } else {
            // "ttyS0:9600" gives port "ttyS0" and baud rate "9600". Without a colon the whole text
            // is the port and the baud rate is empty.
            const std::size_t colon = spec.find(':');
            settings[S("Port")] = String(spec.substr(0, colon));
            settings[S("BaudRate")] = String(colon == std::string::npos ? "" : spec.substr(colon + 1));
            TransportSettings base = ICColorDriver::SerialBaseSettings();
            // Copied last, so where a key is in both, the base value wins.
            for (auto i = base.Begin(); i.IsValid(); i++) {
                settings[i.GetKey()] = i.GetValue();
            }
        }
        // Lets go of the previous instrument before the new one is built. If a step after this
        // throws, the state stays empty and IC_IsConnected answers 2.
        state.psICColor = Utilities::SmartPointer<ICColor>();
        Utilities::SmartPointer<ICColor> instrument(new ICColor);
        instrument->SetTransportSetting(settings);
        Utilities::SmartPointer<StringList> events(new StringList);
        events->Append(S("EnterKeyPressed"));
        auto buttons = Utilities::DynamicCast<InstrumentButtons_V1>(instrument->GetInterface(S("InstrumentButtons_V1")));
        // The list is not read afterwards; what counts is whether the instrument has a transport
        // once the query has run. If the buttons interface is missing, `->` throws and the connect
        // fails.
        buttons->GetEventOccurred(events);
        // Without a line the instrument is not kept.
        if (!instrument->Transport().IsValid()) {
            throw Utilities::ExceptionResourceNotAvailable("GMIHelper::SendAndReceive -> pxDevice points to 0");
        }
        state.psICColor = instrument;
    } catch (...) {
        // No instrument: the answer below says so.
    }
    return IC_IsConnected();
}

// Turns the instrument's state into the interface's code: 2 becomes 0, 1 becomes 6, anything else
// 2. With no instrument, `->` throws and the answer is 2 as well.
int IC_IsConnected(void) {
    GMIHelper::SetDoNotClose(false);
    try {
        auto instrument = GetICColor();
        switch (instrument->IsConnected()) {
        case 2:
            return 0;
        case 1:
            return 6;
        default:
            return 2;
        }
    } catch (...) {
        return 2;
    }
}

// Answers 0 on success, 7 when the instrument reports that the measure mode is not enabled, and 1
// for other failures.
int IC_TriggerSingleMeasurement(void) {
    GMIHelper::SetDoNotClose(true);
    int code = 0;
    try {
        auto single = InterfaceOf<SpecPhotoMeterReflectance_V1>("SpecPhotoMeterReflectance_V1");
        single->TriggerMeasurement();
        // Reached only when the trigger did not throw. This is where options stored by
        // IC_SetOption are passed to the instrument.
        single->SetMeasureConditions(State().asMeasureConditions);
    } catch (const ExceptionGMIModule& e) {
        code = Contains(e, "Measure mode not enabled") ? 7 : 1;
    } catch (...) {
        code = 1;
    }
    // Outside the try block, so the line is released after a failure too.
    CloseLine();
    return code;
}

// Works with the line closing after the exchange, so no CloseLine is needed. A refusal and an
// exception both answer 1.
int IC_CancelMeasurement(void) {
    GMIHelper::SetDoNotClose(false);
    try {
        return InterfaceOf<ChartMeasure_V1>("ChartMeasure_V1")->CancelMeasurement() ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

int IC_SetCSV(const char* path) {
    // Must come before SetDoNotClose(true), because IC_IsConnected switches the setting off again.
    if (IC_IsConnected() == 6) {
        return 4;
    }
    GMIHelper::SetDoNotClose(true);
    int code = 0;
    try {
        String file(path != nullptr ? path : "");
        MakePlatformIndependentFileName(file);
        InterfaceOf<ChartMeasure_V1>("ChartMeasure_V1")->SetCSV(file);
    } catch (const ExceptionGMIModule& e) {
        // Tested from left to right: a text naming both a 4 and a 7 condition gives 4, and one
        // with none of the fragments gives 1.
        code = Contains(e, ":D91086") || Contains(e, "Remove chart from device") ? 4
               : Contains(e, ":D90080")                                         ? 7
                                                                                : 1;
    } catch (const Utilities::ExceptionResourceNotAvailable& e) {
        // 5 is kept for a file that was not found; other unavailable resources give 1.
        code = Contains(e, "File not found") ? 5 : 1;
    } catch (...) {
        code = 1;
    }
    CloseLine();
    return code;
}

int IC_TriggerChartMeasurement(void) {
    GMIHelper::SetDoNotClose(true);
    int code = 0;
    try {
        InterfaceOf<ChartMeasure_V1>("ChartMeasure_V1")->TriggerMeasurement();
        InterfaceState& state = State();
        // Results of the previous chart are marked out of date only after the trigger has
        // succeeded; a failed trigger leaves the marks as they were.
        state.asColorVectorIsValid = false;
        state.asDensitiesAreValid = false;
        state.asSpectrasAreValid = false;
    } catch (const ExceptionGMIModule& e) {
        // Here the whole text must match, not a part of it, to give 3.
        code = BytesOf(e.GetExceptionText()) == "No chart in device" ? 3 : 1;
    } catch (const Utilities::ExceptionResourceNotAvailable&) {
        code = 3;
    } catch (...) {
        code = 1;
    }
    CloseLine();
    return code;
}

// Answers the chart result as a text owned by the state, or null when there is no new measurement
// or the instrument reports a failure. The previous result is freed first, so its pointer is dead
// whatever this call answers.
const char* IC_GetResultIT8(void) {
    InterfaceState& state = State();
    state.psIT8ChartData.reset();
    GMIHelper::SetDoNotClose(true);
    try {
        auto chart = InterfaceOf<ChartMeasure_V1>("ChartMeasure_V1");
        if (!chart->NewMeasurementDone()) {
            return nullptr;
        }
        const std::string text = BytesOf(chart->GetIT8());
        state.psIT8ChartData = std::make_unique<char[]>(text.size() + 1);
        std::memcpy(state.psIT8ChartData.get(), text.data(), text.size());
        state.psIT8ChartData[text.size()] = '\0';
        // Line feeds become carriage returns one for one, so the length stays the same: "a\nb"
        // turns into "a\rb".
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (state.psIT8ChartData[i] == '\n') {
                state.psIT8ChartData[i] = '\r';
            }
        }
    } catch (const ExceptionGMIModule&) {
        return nullptr;
    } catch (const Utilities::ExceptionResourceNotAvailable&) {
        return nullptr;
    } catch (...) {
        // Allocated like a real result, so the same member owns it; 20 bytes hold the 13
        // characters and the NUL.
        state.psIT8ChartData = std::make_unique<char[]>(20);
        std::strcpy(state.psIT8ChartData.get(), "Unknown error");
    }
    CloseLine();
    return state.psIT8ChartData.get();
}

int IC_DeleteCSV(const char* name) {
    GMIHelper::SetDoNotClose(true);
    // Starts as failure: only a deletion the instrument confirms gives 0.
    int code = 1;
    try {
        code = InterfaceOf<ICColorExtras_V1>("ICColorExtras_V1")->DeleteCSV(String(name != nullptr ? name : ""))
                   ? 0
                   : 1;
    } catch (...) {
        code = 1;
    }
    CloseLine();
    return code;
}

const char* IC_GetOption(const char* key) {
    InterfaceState& state = State();
    GMIHelper::SetDoNotClose(false);
    const CMetry::VocabularyTexts& words = CMetry::Vocabulary();
    const std::string wanted = key != nullptr ? key : "";
    try {
        const auto& c = state.asMeasureConditions;
        if (wanted == "MeasurementMode") {
            const std::string space = BytesOf(c.GetMeasureCondition(words.agColorSpaceKey));
            // Density mode is stored as the colour space "Undefined"; this turns it back into the
            // name that IC_SetOption takes.
            return Keep(state.option, space == "Undefined" ? "Density" : space);
        }
        if (wanted == "Illumination") {
            return Keep(state.option, BytesOf(c.GetMeasureCondition(words.agIlluminationKey)));
        }
        if (wanted == "Observer") {
            const std::string observer = BytesOf(c.GetMeasureCondition(words.agObserverKey));
            // The stored words are translated to the short forms "2" and "10" that callers use.
            if (observer == "TwoDegree") {
                return Keep(state.option, "2");
            }
            if (observer == "TenDegree") {
                return Keep(state.option, "10");
            }
            return state.option;
        }
        if (wanted == "DensityStandard") {
            return Keep(state.option, BytesOf(c.GetMeasureCondition(words.agDensityStandardKey)));
        }
    } catch (...) {
        return Keep(state.option, "Unknown error");
    }
    return state.option;
}

// Answers the value the option had before the call. With the defaults in place, setting "Observer"
// to "2" answers "10", and IC_GetOption then gives "2". The value is only stored here; no exchange
// with the instrument is made.
const char* IC_SetOption(const char* key, const char* value) {
    InterfaceState& state = State();
    // Read before the change. The pointer leads into state.option, which a successful change
    // leaves alone, so it still shows the old value at the end.
    const char* previous = IC_GetOption(key);
    GMIHelper::SetDoNotClose(false);
    const CMetry::VocabularyTexts& words = CMetry::Vocabulary();
    const std::string wanted = key != nullptr ? key : "";
    const std::string given = value != nullptr ? value : "";
    try {
        auto& c = state.asMeasureConditions;
        if (wanted == "MeasurementMode") {
            c.SetMeasureCondition(words.agColorSpaceKey, given == "Density" ? S("Undefined") : String(given));
        } else if (wanted == "Illumination") {
            c.SetMeasureCondition(words.agIlluminationKey, String(given));
        } else if (wanted == "Observer") {
            // Values other than "2" and "10" leave the observer as it is.
            if (given == "2") {
                c.SetMeasureCondition(words.agObserverKey, S("TwoDegree"));
            } else if (given == "10") {
                c.SetMeasureCondition(words.agObserverKey, S("TenDegree"));
            }
        } else if (wanted == "DensityStandard") {
            c.SetMeasureCondition(words.agDensityStandardKey, String(given));
        }
    } catch (...) {
        return Keep(state.option, "Unknown error");
    }
    return previous;
}

// Releases the instrument and the IT8 text, so a pointer from IC_GetResultIT8 is dead afterwards.
// Options and the USB list stay, and IC_Connect can be called again.
void IC_CleanUp(void) {
    GMIHelper::SetDoNotClose(false);
    InterfaceState& state = State();
    state.psICColor = Utilities::SmartPointer<ICColor>();
    state.psIT8ChartData.reset();
}

} // extern "C"
