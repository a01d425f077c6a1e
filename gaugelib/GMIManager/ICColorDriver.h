// The chart reader's components: the instrument (`ICColor`), which owns the line and finds the
// device, and the interfaces it hands out by name, each on the instrument's transport:
//   "SpecPhotoMeterReflectance_V1"  single measurement and measure conditions
//   "ChartMeasure_V1"               chart description download, chart measurement, IT8 result
//   "InstrumentButtons_V1"          the chart-in switch
//   "InstrumentInfo_V1"             type, serial number, software version
//   "ICColorExtras_V1"              reset, deleting chart descriptions, switches, features
// Device refusals are GMIManager::ExceptionGMIModule with the texts of `DeviceErrorText`; line
// failures pass through as ExceptionResourceNotAvailable. One thread at a time.
#pragma once

#include "gaugelib/CMetry/MeasureConditions.h"
#include "gaugelib/GMIManager/GMIHelper.h"
#include "gaugelib/GMIManager/GMITransport.h"
#include "gaugelib/Utilities/Anything.h"
#include "gaugelib/Utilities/Component.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GMIManager {

using TransportPointer = Utilities::SmartPointer<GMITransportInterface>;
using StringList = Utilities::List<Utilities::String>;

class GMIInstrument : public Utilities::Component {
public:
    virtual Utilities::SmartPointer<Utilities::Vector<Utilities::String>> GetListOfInterfaces() = 0;
    virtual TransportSettings GetTransportSetting() = 0;
    virtual Utilities::SmartPointer<Utilities::Component> GetInterface(const Utilities::String& name) = 0;
    virtual void SetTransportSetting(const TransportSettings& settings) = 0;
    virtual void DisconnectDevice() {}
    virtual void ConnectDevice() {}
};

class ChartMeasure_V1 : public Utilities::Component {
public:
    virtual void SetCSV(const Utilities::String& path) = 0;
    virtual void TriggerMeasurement() = 0;
    virtual bool CancelMeasurement() = 0;
    virtual bool NewMeasurementDone() const = 0;
    virtual Utilities::String GetIT8() const = 0;
    virtual Utilities::Vector<CMetry::GMSpectrum> GetSpectras() const = 0;
    virtual Utilities::Vector<CMetry::GMColorVector> GetTriStimulus() const = 0;
    virtual Utilities::Vector<Utilities::Vector<float>> GetDensities() const = 0;
};

class ICColorExtras_V1 : public Utilities::Component {
public:
    virtual bool ResetDevice() = 0;
    virtual bool DeleteCSV(const Utilities::String& name) = 0;
    virtual bool IsOneFeedSwitchActive() = 0;
    virtual bool IsFeatureEnabled(const Utilities::String& name) = 0;
};

class InstrumentInfo_V1 : public Utilities::Component {
public:
    virtual Utilities::String GetInfo(const Utilities::String& key) const = 0;
};

class SpecPhotoMeterReflectance_V1 : public Utilities::Component {
public:
    void Invariant() const override = 0;
    virtual void TriggerMeasurement() = 0;
    virtual CMetry::GMSpectrum GetSample() = 0;
    virtual void Calibrate() = 0;
    virtual Utilities::String GetValueString() const = 0;
    virtual CMetry::GMMeasureConditions GetPhysicalConditions() = 0;
    virtual void SetPhysicalConditions(const CMetry::GMMeasureConditions& conditions) = 0;
    virtual CMetry::GMMeasureConditions GetMeasureConditions() = 0;
    virtual void SetMeasureConditions(const CMetry::GMMeasureConditions& conditions) = 0;
};

class InstrumentButtons_V1 : public Utilities::Component {
public:
    virtual Utilities::SmartPointer<StringList> GetListOfAllEvents() const = 0;
    virtual Utilities::SmartPointer<StringList> GetListOfEvents() const = 0;
    virtual void SetListOfEvents(const Utilities::SmartPointer<StringList>& events) = 0;
    virtual Utilities::Map<Utilities::String, Utilities::Anything>
    GetEventOccurred(const Utilities::SmartPointer<StringList>& events) = 0;
};

namespace ICColorDriver {

// The serial settings of a connection and of every probe: 8 bits, no parity, one stop bit, no
// flow control, 16384-byte buffers, no wake-up (the serial transport takes only the port and
// the rate of them).
TransportSettings SerialBaseSettings();

class ICColor : public GMIInstrument {
public:
    ~ICColor() override = default;
    void Invariant() const override {}

    Utilities::SmartPointer<Utilities::Vector<Utilities::String>> GetListOfInterfaces() override;
    // Throws ExceptionResourceNotAvailable "iCColor class not initialized." without a line.
    TransportSettings GetTransportSetting() override;
    Utilities::SmartPointer<Utilities::Component> GetInterface(const Utilities::String& name) override;
    // "Port" "Auto" searches (FindICColor); "ReadPipe" with "WritePipe" selects USB, else serial.
    void SetTransportSetting(const TransportSettings& settings) override;
    // 0 no valid answer, 1 present and not ready, 2 present and ready.
    std::int32_t IsConnected();
    // USB first (no command sent), then the USB serial ports at 57600, 19200, 9600, 38400,
    // 28800 and 4800 baud; the port an iCColor answered on, or empty.
    TransportPointer FindICColor() const;

    const TransportPointer& Transport() const { return m_transport; }

private:
    TransportPointer m_transport;
};

class ICColorHelper {
public:
    // The device file name of a path: base name without extension, blanks and dots, upper
    // case, cut or padded with zero bytes to 8, as 16 hex digits.
    static Utilities::String Get8CharsFileNameHex(const Utilities::String& path);
};

class ChartMeasure_V1_Impl : public ChartMeasure_V1 {
public:
    explicit ChartMeasure_V1_Impl(const TransportPointer& transport) : m_transport(transport) {}
    void Invariant() const override {}

    // Download, create and select the channel. A ":D91084" (already stored) from the download
    // or the channel creation goes on with the next step; the channel must end up selected.
    void SetCSV(const Utilities::String& path) override;
    void TriggerMeasurement() override;
    bool CancelMeasurement() override;
    bool NewMeasurementDone() const override;
    // A binary result that cannot be converted throws ExceptionOutOfBound, and so does a result
    // that goes on past what its chart can hold: 16 KiB for its header, and 32 bytes for each of
    // the fields its header declares (NUMBER_OF_SETS x NUMBER_OF_FIELDS, at most 3 x 65535).
    Utilities::String GetIT8() const override;
    Utilities::Vector<CMetry::GMSpectrum> GetSpectras() const override;
    Utilities::Vector<CMetry::GMColorVector> GetTriStimulus() const override;
    Utilities::Vector<Utilities::Vector<float>> GetDensities() const override;

    static std::uint16_t CalculateChecksum(const std::string& chunk);
    // The IT8 text of a binary result (header, "BEGIN_BIN_DATA", values); throws
    // ExceptionOutOfBound "Wrong number of binary data in ChartMeasure_V1_Impl::GetIT8" for a
    // header whose numbers do not fit the data.
    static std::string ConvertBinaryResult(const std::string& data);
    // Process-wide result state (tests reset it).
    static Utilities::String& IT8Content();
    static bool& SetChartMeasureWindowDone();

private:
    bool ChartPresent() const;
    void DownloadCSVFile(const Utilities::String& path);
    void CreateChannel(const Utilities::String& path);
    void SelectChannel(const Utilities::String& path);
    std::uint32_t GetTokenNumber(const Utilities::String& name) const;
    std::vector<std::vector<float>> GetVectors(std::uint32_t first, std::uint32_t count) const;

    TransportPointer m_transport;
};

class ICColorExtras_V1_Impl : public ICColorExtras_V1 {
public:
    explicit ICColorExtras_V1_Impl(const TransportPointer& transport) : m_transport(transport) {}
    void Invariant() const override {}
    bool ResetDevice() override;
    bool DeleteCSV(const Utilities::String& name) override;
    bool IsOneFeedSwitchActive() override;
    // False for a reply too short to hold the feature byte.
    bool IsFeatureEnabled(const Utilities::String& name) override;

private:
    TransportPointer m_transport;
};

class InstrumentInfo_V1_Impl : public InstrumentInfo_V1 {
public:
    explicit InstrumentInfo_V1_Impl(const TransportPointer& transport) : m_transport(transport) {}
    void Invariant() const override {}
    // A reply that does not begin with ":B6" or is shorter than the 121 characters of the
    // record throws the DeviceDataRequest error.
    Utilities::String GetInfo(const Utilities::String& key) const override;

private:
    TransportPointer m_transport;
};

class SpecPhotoMeterReflectance_V1_Impl : public SpecPhotoMeterReflectance_V1 {
public:
    explicit SpecPhotoMeterReflectance_V1_Impl(const TransportPointer& transport)
        : m_transport(transport) {}
    void Invariant() const override {}
    void TriggerMeasurement() override;
    CMetry::GMSpectrum GetSample() override { return {}; }
    void Calibrate() override {}
    Utilities::String GetValueString() const override { return {}; }
    CMetry::GMMeasureConditions GetPhysicalConditions() override { return GetMeasureConditions(); }
    void SetPhysicalConditions(const CMetry::GMMeasureConditions& conditions) override {
        SetMeasureConditions(conditions);
    }
    CMetry::GMMeasureConditions GetMeasureConditions() override { return {}; }
    void SetMeasureConditions(const CMetry::GMMeasureConditions& conditions) override;

private:
    TransportPointer m_transport;
};

class InstrumentButtons_V1_Impl : public InstrumentButtons_V1 {
public:
    explicit InstrumentButtons_V1_Impl(const TransportPointer& transport)
        : m_transport(transport) {}
    void Invariant() const override {}
    Utilities::SmartPointer<StringList> GetListOfAllEvents() const override;
    Utilities::SmartPointer<StringList> GetListOfEvents() const override;
    void SetListOfEvents(const Utilities::SmartPointer<StringList>& events) override;
    Utilities::Map<Utilities::String, Utilities::Anything>
    GetEventOccurred(const Utilities::SmartPointer<StringList>& events) override;

private:
    static Utilities::SmartPointer<StringList>& ActualEvents();
    TransportPointer m_transport;
};

} // namespace ICColorDriver
} // namespace GMIManager
