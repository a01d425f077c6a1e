// The colorimetric vocabulary of GaugeLib: the texts in which measure conditions are named (keys
// and values), the record of one set of conditions (`GMMeasureConditions`), the conversions
// between those texts and the enumerations (`MeasureConditionGetStrings`), the illumination
// (`GMIllumination`) and the two measurement values that carry their conditions: `GMSpectrum`
// (36 points, 380 nm to 730 nm in steps of 10 nm) and `GMColorVector` (three components).
//
// Behaviours kept on purpose:
// - Texts are compared exactly (case matters); a rejected text throws ExceptionCMetry with its
//   template ("%VALUE% is not a valid color space", ...) translated, then "%VALUE%" replaced.
// - Illumination texts: "F3" is type 11 with F value 3, "F2"/"F7"/"F11" are types 8/9/10 (F value
//   0), the F value keeps the low 8 bits of a 16-bit number ("F300" gives 44); "Dxx,
//   Temperature:5000" is type 7 with that temperature; the bare list text "Dxx" is refused. Type
//   11 with F value 2, 7 or 11 is written "F2", "F7", "F11" and so reads back as 8, 9 or 10.
// - The physical filter's undefined value is 0 and "LastSelectable" is accepted though it is not
//   in the list; every other enumeration's undefined value is -1.
// - `GetMeasureCondition` never throws: an unknown key answers "Undefined". The three fixed keys
//   (36 points, 730nm, 380nm) are accepted by `SetMeasureCondition` and ignored.
// - Copies share the user illuminant spectrum; setting any illumination other than
//   "Userdefined" drops it.
//
// Process-wide state: the vocabulary (`Vocabulary()`) and the registry of supported keys and
// values (`GMMeasureConditions::SupportedTypes()`) are function-local statics made on first use
// (the library touches them at load) and never freed; they do not change after they are made.
#pragma once

#include "gaugelib/Utilities/Containers.h"
#include "gaugelib/Utilities/Exception.h"
#include "gaugelib/Utilities/SmartPointer.h"
#include "gaugelib/Utilities/String.h"

#include <cstdint>
#include <vector>

namespace CMetry {

using Utilities::String;

enum GMIlluminationTYPE : std::int8_t {
    IlluminationA = 0,
    IlluminationB = 1,
    IlluminationC = 2,
    IlluminationD75 = 3,
    IlluminationD65 = 4,
    IlluminationD55 = 5,
    IlluminationD50 = 6,
    IlluminationDxx = 7,
    IlluminationF2 = 8,
    IlluminationF7 = 9,
    IlluminationF11 = 10,
    IlluminationFxx = 11,
    IlluminationUserdefined = 12,
    IlluminationEmission = 13,
    IlluminationUndefined = -1,
};

enum GMObserverTYPE : std::int8_t {
    ObserverTwoDegree = 0,
    ObserverTenDegree = 1,
    ObserverUndefined = -1
};

enum GMWhiteBaseTYPE : std::int8_t {
    WhiteBaseAbsolute = 0,
    WhiteBasePaper = 1,
    WhiteBaseAutomatic = 2,
    WhiteBaseUndefined = -1,
};

enum GMDensityStdTYPE : std::int8_t {
    DensityStdDIN = 0,
    DensityStdDINNB = 1,
    DensityStdANSIA = 2,
    DensityStdANSIT = 3,
    DensityStdSPI = 4,
    DensityStdUser = 5,
    DensityStdUndefined = -1,
};

enum DensityFilterModeTYPE : std::int8_t {
    DensityFilterBlack = 0,
    DensityFilterCyan = 1,
    DensityFilterMagenta = 2,
    DensityFilterYellow = 3,
    DensityFilterMax = 4,
    DensityFilterAuto = 5,
    DensityFilterUndefined = -1,
};

enum GMPhysicalFilterTYPE : std::int8_t {
    PhysicalFilterUndefined = 0,
    PhysicalFilterNo = 1,
    PhysicalFilterPolarizer = 2,
    PhysicalFilterD65 = 3,
    PhysicalFilterUVCut = 4,
    PhysicalFilterLastSelectable = 5,
    PhysicalFilterCustom = 10,
    PhysicalFilterCalibrationCheck = 11,
    PhysicalFilterND0 = 12,
};

// The vocabulary texts. Each value list ends with "Undefined".
struct VocabularyTexts {
    String agUndefined, agPhysical, agColorimetric, agColorSpaceDescription;
    String agIlluminationKey, agObserverKey, agWhiteBaseKey, agDensityStandardKey,
        agDensityFilterModeKey;
    String agFilterKey, agNumberOfDataPointsSpectrumKey, agWavelengthSpectrumMaxKey,
        agWavelengthSpectrumMinKey;
    String agColorSpaceKey, agAbsoluteOrDeltaVectorKey, agDeltaEFormulaKey;
    String ag36DataPoints, agWavelength730, agWavelength380;
    std::vector<String> ygIlluminationValues, ygObserverValues, ygWhiteBaseValues,
        ygDensityStandardValues, ygDensityFilterModeValues, ygFilterValues,
        ygNumberOfDataPointsSpectrumValues, ygWavelengthSpectrumMaxValues,
        ygWavelengthSpectrumMinValues, ygColorSpaceValues, ygAbsoluteOrDeltaVectorValues,
        ygDeltaEFormulaValues;
    // The component names of each colour space of ygColorSpaceValues (the same order, without
    // "Undefined"), each list ending with "Undefined".
    std::vector<std::vector<String>> ygElementNames;
};

const VocabularyTexts& Vocabulary();

class GMIllumination {
public:
    GMIllumination() = default;
    explicit GMIllumination(GMIlluminationTYPE type) : m_type(type) {}

    bool operator==(const GMIllumination& other) const = default;
    GMIlluminationTYPE GetIlluminationTYPE() const { return m_type; }
    std::int16_t GetColorTemperature() const { return m_colorTemperature; }
    std::uint8_t GetFValue() const { return m_fValue; }
    // Neither changes the type.
    void SetColorTemperature(std::int16_t temperature) { m_colorTemperature = temperature; }
    void SetFValue(std::uint8_t value) { m_fValue = value; }

private:
    std::uint8_t m_fValue = 0;
    std::int16_t m_colorTemperature = 0;
    GMIlluminationTYPE m_type = IlluminationUndefined;
};

class GMSpectrum;

class GMMeasureConditions {
public:
    GMMeasureConditions() = default;

    // Throws ExceptionCMetry for a value its key refuses (nothing is stored then) and
    // "Modification not supported for key: <key>" for an unknown key.
    void SetMeasureCondition(const String& key, const String& value);
    String GetMeasureCondition(const String& key) const;
    void SetIllumination(const GMIllumination& illumination);

    const GMIllumination& GetIllumination() const { return m_illumination; }
    const Utilities::SmartPointer<GMSpectrum>& GetUserIlluminant() const {
        return m_userIlluminant;
    }
    void SetUserIlluminant(const Utilities::SmartPointer<GMSpectrum>& spectrum) {
        m_userIlluminant = spectrum;
    }

    // Every key with its allowed values (up to, not including, "Undefined"), and the component
    // names under "ColorSpaceDescription.<space>". Read by nothing in the library.
    static const Utilities::Map<String, Utilities::Vector<String>>& SupportedTypes();

private:
    GMIllumination m_illumination{IlluminationD65};
    GMObserverTYPE m_observer = ObserverTwoDegree;
    GMWhiteBaseTYPE m_whiteBase = WhiteBaseAutomatic;
    GMDensityStdTYPE m_densityStandard = DensityStdDIN;
    DensityFilterModeTYPE m_densityFilterMode = DensityFilterAuto;
    String m_colorSpace{"CIELab"};
    String m_deltaEFormula{"CIELab"};
    GMPhysicalFilterTYPE m_physicalFilter = PhysicalFilterNo;
    String m_vectorKind{"AbsoluteVector"};
    Utilities::SmartPointer<GMSpectrum> m_userIlluminant;
};

// The text <-> value conversions; every Get... throws ExceptionCMetry for a text it refuses, no
// ToString throws (an unknown value gives "Undefined").
class MeasureConditionGetStrings {
public:
    GMIllumination GetIllumination(const String& text) const;
    GMObserverTYPE GetObserver(const String& text) const;
    GMWhiteBaseTYPE GetWhiteBase(const String& text) const;
    GMDensityStdTYPE GetDensityStandard(const String& text) const;
    DensityFilterModeTYPE GetDensityFilterMode(const String& text) const;
    GMPhysicalFilterTYPE GetPhysicalFilter(const String& text) const;
    String GetColorSpace(const String& text) const;
    String GetRelativeOrAbsoluteVector(const String& text) const;
    String GetDeltaEFormula(const String& text) const;

    String ToString(const GMIllumination& illumination) const;
    String ToString(GMObserverTYPE value) const;
    String ToString(GMWhiteBaseTYPE value) const;
    String ToString(GMDensityStdTYPE value) const;
    String ToString(DensityFilterModeTYPE value) const;
    String ToString(GMPhysicalFilterTYPE value) const;
};

class GMSpectrum {
public:
    static constexpr std::uint32_t kPoints = 36;

    GMSpectrum();
    // Elements 0 to 35 of the vector (a shorter one throws "vector index >= vector size").
    GMSpectrum(const Utilities::Vector<float>& values, const GMMeasureConditions& conditions);

    float operator[](std::uint32_t index) const { return m_values[index]; }
    const GMMeasureConditions& GetMeasureConditions() const { return m_conditions; }
    std::uint8_t GetFlag() const { return m_flag; }

private:
    float m_values[kPoints] = {};
    // Set on every construction and copied along; read by nothing in the library.
    std::uint8_t m_flag = 1;
    GMMeasureConditions m_conditions;
};

class GMColorVector {
public:
    GMColorVector() = default;
    GMColorVector(float first, float second, float third, const GMMeasureConditions& conditions);

    float operator[](std::uint32_t index) const { return m_components[index]; }
    const GMMeasureConditions& GetMeasureConditions() const { return m_conditions; }
    std::uint32_t GetWord() const { return m_word; }

private:
    float m_components[3] = {};
    // 0 on construction and copied along; read by nothing in the library.
    std::uint32_t m_word = 0;
    GMMeasureConditions m_conditions;
};

using GMSample = Utilities::List<GMSpectrum>;

} // namespace CMetry
