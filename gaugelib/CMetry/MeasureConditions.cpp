/*
 * Converts measure-condition texts to values and back, and keeps one set of conditions that
 * spectra and colour vectors carry with them. SetMeasureCondition picks a conversion by key. The
 * conversion looks the text up in a constant table or a vocabulary list, and a text it refuses
 * ends in Refuse, which throws. GetMeasureCondition takes the opposite path and answers with
 * texts. The vocabulary is built first and the registry of supported values from it, both forced
 * at load by a namespace-scope constant. Conversion tables and vocabulary lists are separate data,
 * so a new enumeration value has to be entered in both.
 */
#include "gaugelib/CMetry/MeasureConditions.h"

#include "gaugelib/CMetry/Density.h"
#include "gaugelib/Utilities/Component.h"

#include <initializer_list>
#include <utility>

namespace CMetry {

namespace {

// Closed({"36"}) gives {"36", "Undefined"}. The closing entry is relied on elsewhere: AddType
// stops at it, MakeRegistry skips the last colour space because of it, and Checked accepts
// "Undefined" through it.
std::vector<String> Closed(std::initializer_list<const char*> texts) {
    std::vector<String> list(texts.begin(), texts.end());
    list.emplace_back("Undefined");
    return list;
}

// Works on its local copy and must not call Vocabulary(), whose static is still being initialised
// while this runs. The three prefixes are assigned before the keys built from them: "Colorimetric"
// and ".Observer" give "Colorimetric.Observer".
VocabularyTexts MakeVocabulary() {
    VocabularyTexts v;
    v.agUndefined = "Undefined";
    v.agPhysical = "Physical";
    v.agColorimetric = "Colorimetric";
    v.agColorSpaceDescription = "ColorSpaceDescription";
    v.agIlluminationKey = v.agColorimetric + String(".Illumination");
    v.agObserverKey = v.agColorimetric + String(".Observer");
    v.agWhiteBaseKey = v.agColorimetric + String(".WhiteBase");
    v.agDensityStandardKey = v.agColorimetric + String(".DensityStandard");
    v.agDensityFilterModeKey = v.agColorimetric + String(".DensityFilterMode");
    v.agFilterKey = v.agPhysical + String(".Filter");
    v.agNumberOfDataPointsSpectrumKey = v.agPhysical + String(".NumberOfDataPointsSpectrum");
    v.agWavelengthSpectrumMaxKey = v.agPhysical + String(".WavelengthSpectrumMax");
    v.agWavelengthSpectrumMinKey = v.agPhysical + String(".WavelengthSpectrumMin");
    v.agColorSpaceKey = v.agColorSpaceDescription + String(".Type");
    v.agAbsoluteOrDeltaVectorKey = v.agColorSpaceDescription + String(".AbsoluteOrDeltaVector");
    v.agDeltaEFormulaKey = v.agColorSpaceDescription + String(".DeltaEFormula");
    v.ag36DataPoints = "36";
    v.agWavelength730 = "730nm";
    v.agWavelength380 = "380nm";
    // This list feeds the registry only. GetIllumination reads kIlluminations and its own rules
    // for numbered texts, so changing an entry here does not change what is accepted.
    v.ygIlluminationValues =
        Closed({"A", "B", "C", "D50", "D55", "D65", "D75", "Dxx", "F", "Userdefined", "Emission"});
    v.ygObserverValues = Closed({"TwoDegree", "TenDegree"});
    v.ygWhiteBaseValues = Closed({"Absolute", "Paper", "Automatic"});
    v.ygDensityStandardValues = Closed({"DIN", "DINNB", "ANSIA", "ANSIT", "SPI", "User"});
    v.ygDensityFilterModeValues = Closed({"Black", "Cyan", "Magenta", "Yellow", "Max", "Auto"});
    // Position in a list says nothing about the enumeration value: UVCut stands before D65 here,
    // while PhysicalFilterD65 is 3 and PhysicalFilterUVCut is 4.
    v.ygFilterValues =
        Closed({"No", "Polarizer", "UVCut", "D65", "Custom", "CalibrationCheck", "ND0"});
    v.ygNumberOfDataPointsSpectrumValues = Closed({"36"});
    v.ygWavelengthSpectrumMaxValues = Closed({"730nm"});
    v.ygWavelengthSpectrumMinValues = Closed({"380nm"});
    // Paired by index with ygElementNames below. A colour space added, removed or moved here needs
    // the same change there, or MakeRegistry files component names under the wrong space.
    v.ygColorSpaceValues =
        Closed({"CIELab", "CIELCh", "CIELuv", "CIELChuv", "CIEuvY1960", "CIEuvY1976", "CIEXYZ",
                "CIExyY", "HunterLab", "RxRyRz", "LABmg", "LCHmg", "RGB", "CMYK"});
    v.ygAbsoluteOrDeltaVectorValues = Closed({"AbsoluteVector", "DeltaVector"});
    v.ygDeltaEFormulaValues = Closed({"CIELab", "CIELuv", "LABmg", "FMCII", "CMC", "94"});
    // Entry 0 belongs to CIELab and entry 13 to CMYK, the one space with four components and so
    // eight names. The others list three components, then their three differences.
    v.ygElementNames = {
        Closed({"L*", "a*", "b*", "delta L*", "delta a*", "delta b*"}),
        Closed({"L*", "C*", "h*", "delta L*", "delta C*", "delta H*"}),
        Closed({"L", "u*", "v*", "delta L", "delta u*", "delta v*"}),
        Closed({"L", "C", "h", "delta L", "delta C", "delta H"}),
        Closed({"u' 1960", "v' 1960", "Y 1960", "delta u' 1960", "delta v' 1960", "delta L 1960"}),
        Closed({"u' 1976", "v' 1976", "Y 1976", "delta u' 1976", "delta v' 1976", "delta L 1976"}),
        Closed({"X", "Y", "Z", "delta X", "delta Y", "delta Z"}),
        Closed({"x", "y", "Y", "delta x", "delta y", "delta Y"}),
        Closed({"L(l)", "a(l)", "b(l)", "delta L(l)", "delta a(l)", "delta b(l)"}),
        Closed({"Rx", "Ry", "Rz", "delta Rx", "delta Ry", "delta Rz"}),
        Closed({"L(mg)", "a(mg)", "b(mg)", "delta L(mg)", "delta a(mg)", "delta b(mg)"}),
        Closed({"L(mg)", "C(mg)", "h(mg)", "delta L(mg)", "delta C(mg)", "delta H(mg)"}),
        Closed({"R", "G", "B", "delta R", "delta G", "delta B"}),
        Closed({"C", "M", "Y", "K", "delta C", "delta M", "delta Y", "delta K"}),
    };
    return v;
}

// The message of a refused text: the template translated, then the placeholder replaced.
[[noreturn]] void Refuse(const char* messageTemplate, const char* placeholder, const String& text) {
    // The bare template is what gets looked up, so translation must come first; with the value
    // already inserted, the text would differ from call to call.
    String message = Utilities::LanguageServiceInterface().GetTranslation(messageTemplate);
    message.Replace(placeholder, text);
    throw ExceptionCMetry(message);
}

// One enumeration's values and texts, in the order of the values.
template <typename E>
struct Named {
    E value;
    // Not owned: the tables below point at string literals, which live as long as the program.
    const char* text;
};

// Scans the table for an exact match, so "Cyan" in kDensityFilterModes gives DensityFilterCyan.
// The caller passes the undefined value because it is not the same number in each enumeration. N
// is deduced from the array, so a longer table needs no other change here.
template <typename E, std::size_t N>
E FromText(const Named<E> (&table)[N], E undefined, const String& text,
           const char* messageTemplate) {
    for (const Named<E>& entry : table) {
        if (text == String(entry.text)) {
            return entry.value;
        }
    }
    // The tables hold no "Undefined" row. Accepting it here lets the text that ToText gives for an
    // unlisted value be read back.
    if (text == Vocabulary().agUndefined) {
        return undefined;
    }
    // Refuse is declared noreturn, which is why no return statement follows.
    Refuse(messageTemplate, "%VALUE%", text);
}

// The reverse of FromText, but without a refusal: a physical filter value of 7 has no row, comes
// out as "Undefined" and would read back as PhysicalFilterUndefined.
template <typename E, std::size_t N>
String ToText(const Named<E> (&table)[N], E value) {
    for (const Named<E>& entry : table) {
        if (entry.value == value) {
            return entry.text;
        }
    }
    return Vocabulary().agUndefined;
}

// Being constexpr, these tables are filled before dynamic initialisation starts, so a conversion
// called from another static object's constructor finds them complete.
constexpr Named<GMObserverTYPE> kObservers[] = {{ObserverTwoDegree, "TwoDegree"},
                                                {ObserverTenDegree, "TenDegree"}};
constexpr Named<GMWhiteBaseTYPE> kWhiteBases[] = {
    {WhiteBaseAbsolute, "Absolute"}, {WhiteBasePaper, "Paper"}, {WhiteBaseAutomatic, "Automatic"}};
constexpr Named<GMDensityStdTYPE> kDensityStandards[] = {
    {DensityStdDIN, "DIN"},     {DensityStdDINNB, "DINNB"}, {DensityStdANSIA, "ANSIA"},
    {DensityStdANSIT, "ANSIT"}, {DensityStdSPI, "SPI"},     {DensityStdUser, "User"}};
constexpr Named<DensityFilterModeTYPE> kDensityFilterModes[] = {
    {DensityFilterBlack, "Black"},   {DensityFilterCyan, "Cyan"}, {DensityFilterMagenta, "Magenta"},
    {DensityFilterYellow, "Yellow"}, {DensityFilterMax, "Max"},   {DensityFilterAuto, "Auto"}};
// The values jump from 5 to 10. Each row names its value, so the lookup does not depend on
// position and the gap does no harm.
constexpr Named<GMPhysicalFilterTYPE> kPhysicalFilters[] = {
    {PhysicalFilterNo, "No"},
    {PhysicalFilterPolarizer, "Polarizer"},
    {PhysicalFilterD65, "D65"},
    {PhysicalFilterUVCut, "UVCut"},
    {PhysicalFilterLastSelectable, "LastSelectable"},
    {PhysicalFilterCustom, "Custom"},
    {PhysicalFilterCalibrationCheck, "CalibrationCheck"},
    {PhysicalFilterND0, "ND0"}};
// The illuminations whose text is fixed.
constexpr Named<GMIlluminationTYPE> kIlluminations[] = {{IlluminationA, "A"},
                                                        {IlluminationB, "B"},
                                                        {IlluminationC, "C"},
                                                        {IlluminationD75, "D75"},
                                                        {IlluminationD65, "D65"},
                                                        {IlluminationD55, "D55"},
                                                        {IlluminationD50, "D50"},
                                                        {IlluminationF2, "F2"},
                                                        {IlluminationF7, "F7"},
                                                        {IlluminationF11, "F11"},
                                                        {IlluminationUserdefined, "Userdefined"},
                                                        {IlluminationEmission, "Emission"}};

// For conditions kept as text rather than as an enumeration. The accepted text is returned
// unchanged, and "Undefined" passes because it closes each list.
String Checked(const std::vector<String>& list, const String& text, const char* messageTemplate) {
    for (const String& entry : list) {
        if (text == entry) {
            return text;
        }
    }
    Refuse(messageTemplate, "%VALUE%", text);
}

// The registry at load: each key's values up to "Undefined", in a vector made with room for 100
// texts and cut to those copied.
void AddType(Utilities::Map<String, Utilities::Vector<String>>& registry, const String& key,
             const std::vector<String>& list) {
    Utilities::Vector<String> values(Utilities::Vector<String>::kDefaultSize);
    std::uint32_t copied = 0;
    for (const String& text : list) {
        // The second test keeps the write below inside the vector when a list is longer than the
        // room made for it. For the observers, two texts are copied and the third, "Undefined",
        // ends the loop.
        if (text == Vocabulary().agUndefined || copied == values.GetSize()) {
            break;
        }
        values[copied++] = text;
    }
    // Cuts off the unused elements, so that the size a reader sees is the number of allowed
    // values.
    values.SetSize(copied);
    registry[key] = values;
}

// Builds two kinds of entries: twelve condition keys with their allowed values, then one key per
// colour space with its component names. With fourteen spaces that makes 26 entries. A new
// condition needs a row here as well as a branch in both SetMeasureCondition and
// GetMeasureCondition.
Utilities::Map<String, Utilities::Vector<String>> MakeRegistry() {
    const VocabularyTexts& v = Vocabulary();
    Utilities::Map<String, Utilities::Vector<String>> registry;
    // Pointers into the vocabulary avoid copying keys and lists, and stay valid because the
    // vocabulary is never freed.
    const std::pair<const String*, const std::vector<String>*> keys[] = {
        {&v.agIlluminationKey, &v.ygIlluminationValues},
        {&v.agObserverKey, &v.ygObserverValues},
        {&v.agWhiteBaseKey, &v.ygWhiteBaseValues},
        {&v.agDensityStandardKey, &v.ygDensityStandardValues},
        {&v.agDensityFilterModeKey, &v.ygDensityFilterModeValues},
        {&v.agColorSpaceKey, &v.ygColorSpaceValues},
        {&v.agDeltaEFormulaKey, &v.ygDeltaEFormulaValues},
        {&v.agFilterKey, &v.ygFilterValues},
        {&v.agNumberOfDataPointsSpectrumKey, &v.ygNumberOfDataPointsSpectrumValues},
        {&v.agWavelengthSpectrumMaxKey, &v.ygWavelengthSpectrumMaxValues},
        {&v.agWavelengthSpectrumMinKey, &v.ygWavelengthSpectrumMinValues},
        {&v.agAbsoluteOrDeltaVectorKey, &v.ygAbsoluteOrDeltaVectorValues},
    };
    for (const auto& [key, list] : keys) {
        AddType(registry, *key, *list);
    }
    // The `+ 1` leaves out the closing "Undefined", which has no component names: with 15 texts,
    // `space` runs from 0 to 13. Adding on the left rather than subtracting on the right also
    // avoids unsigned wrap-round for an empty list. Space 0 is filed under
    // "ColorSpaceDescription.CIELab".
    for (std::size_t space = 0; space + 1 < v.ygColorSpaceValues.size(); ++space) {
        AddType(registry, v.agColorSpaceDescription + String(".") + v.ygColorSpaceValues[space],
                v.ygElementNames[space]);
    }
    // Runs while the static in SupportedTypes is still being initialised, so nothing called from
    // here may call SupportedTypes again: C++ leaves such re-entry undefined.
    DensityCalculator::InitializeDensityCalibration();
    return registry;
}

// The registry is filled, and the density table reset, when the library is loaded.
[[maybe_unused]] const bool asmInitialisator = (GMMeasureConditions::SupportedTypes(), true);

} // namespace

// The object is reached through a pointer, so no destructor runs for it at exit and other static
// objects may still use the reference while they are destroyed. If several threads arrive first
// together, the language lets one build it and makes the others wait.
const VocabularyTexts& Vocabulary() {
    static const auto* texts = new VocabularyTexts(MakeVocabulary());
    return *texts;
}

const Utilities::Map<String, Utilities::Vector<String>>& GMMeasureConditions::SupportedTypes() {
    // Initialisation nests in one direction: MakeRegistry calls Vocabulary. The vocabulary must
    // therefore not depend on the registry.
    static const auto* registry =
        new Utilities::Map<String, Utilities::Vector<String>>(MakeRegistry());
    return *registry;
}

// ---- conversions ------------------------------------------------------------------------------

GMIllumination MeasureConditionGetStrings::GetIllumination(const String& text) const {
    // First pass, values 0 to 6: the illuminations from A to D50 that need no number.
    for (const Named<GMIlluminationTYPE>& entry : kIlluminations) {
        if (entry.value <= IlluminationD50 && text == String(entry.text)) {
            return GMIllumination(entry.value);
        }
    }
    // F2, F7 and F11 have types of their own and must be tried before the general F rule below,
    // which would otherwise take "F2" as IlluminationFxx with F value 2.
    for (const Named<GMIlluminationTYPE>& entry : kIlluminations) {
        if (entry.value >= IlluminationF2 && entry.value <= IlluminationF11 &&
            text == String(entry.text)) {
            return GMIllumination(entry.value);
        }
    }
    // The length is tested first, so an empty text is not examined for a first character. "F12" is
    // split at 'F', token 1 is "12", and the result is IlluminationFxx with F value 12.
    if (text.Length() != 0 && text.GetCharPointer()[0] == 'F') {
        GMIllumination illumination(IlluminationFxx);
        illumination.SetFValue(static_cast<std::uint8_t>(text.GetToken(1, 'F').GetShort() & 0xFF));
        return illumination;
    }
    // The number after the colon is the temperature: "Dxx, Temperature:6500" splits into the fixed
    // name and "6500". The name has to stay the same as the one ToString writes, or written texts
    // no longer read back.
    if (text.GetToken(0, ':') == String("Dxx, Temperature")) {
        GMIllumination illumination(IlluminationDxx);
        illumination.SetColorTemperature(text.GetToken(1, ':').GetShort());
        return illumination;
    }
    if (text == Vocabulary().agUndefined) {
        return GMIllumination(IlluminationUndefined);
    }
    // Userdefined (12) and Emission (13) are in kIlluminations, but outside the value ranges of
    // both loops above, so they are compared here.
    if (text == String("Userdefined")) {
        return GMIllumination(IlluminationUserdefined);
    }
    if (text == String("Emission")) {
        return GMIllumination(IlluminationEmission);
    }
    Refuse("%VALUE% is not a valid illuminationtype", "%VALUE%", text);
}

// The two numbered types are composed from their stored number, giving "F3" or "Dxx,
// Temperature:5000"; the rest come from the table. IlluminationUndefined has no row there and
// gives "Undefined".
String MeasureConditionGetStrings::ToString(const GMIllumination& illumination) const {
    switch (illumination.GetIlluminationTYPE()) {
    case IlluminationDxx:
        return String("Dxx, Temperature:") +
               String(static_cast<std::int32_t>(illumination.GetColorTemperature()));
    case IlluminationFxx:
        // The cast passes the byte on as a number; std::uint8_t is normally a character type.
        return String("F") + String(static_cast<std::int32_t>(illumination.GetFValue()));
    default:
        return ToText(kIlluminations, illumination.GetIlluminationTYPE());
    }
}

// "TenDegree" gives ObserverTenDegree and "Undefined" gives ObserverUndefined; other texts outside
// the table throw. The next conversions work the same way with their own table and message.
GMObserverTYPE MeasureConditionGetStrings::GetObserver(const String& text) const {
    return FromText(kObservers, ObserverUndefined, text, "%VALUE% is not a valid observertype");
}

GMWhiteBaseTYPE MeasureConditionGetStrings::GetWhiteBase(const String& text) const {
    return FromText(kWhiteBases, WhiteBaseUndefined, text, "%VALUE% is not a valid whitespacetype");
}

GMDensityStdTYPE MeasureConditionGetStrings::GetDensityStandard(const String& text) const {
    return FromText(kDensityStandards, DensityStdUndefined, text,
                    "%VALUE% is not a valid density standard type");
}

DensityFilterModeTYPE MeasureConditionGetStrings::GetDensityFilterMode(const String& text) const {
    return FromText(kDensityFilterModes, DensityFilterUndefined, text,
                    "%VALUE% is not a valid density filter mode");
}

GMPhysicalFilterTYPE MeasureConditionGetStrings::GetPhysicalFilter(const String& text) const {
    // The white-base wording: the one message both conversions give.
    return FromText(kPhysicalFilters, PhysicalFilterUndefined, text,
                    "%VALUE% is not a valid whitespacetype");
}

// Colour space, vector kind and delta E formula have no enumeration. Their checked text is itself
// the stored value, which is why no ToString overload exists for them.
String MeasureConditionGetStrings::GetColorSpace(const String& text) const {
    return Checked(Vocabulary().ygColorSpaceValues, text, "%VALUE% is not a valid color space");
}

String MeasureConditionGetStrings::GetRelativeOrAbsoluteVector(const String& text) const {
    return Checked(Vocabulary().ygAbsoluteOrDeltaVectorValues, text,
                   "%VALUE% is not valid for absolute or relative vectors");
}

String MeasureConditionGetStrings::GetDeltaEFormula(const String& text) const {
    return Checked(Vocabulary().ygDeltaEFormulaValues, text,
                   "%VALUE% is not a valid delta E formula");
}

// The argument's enumeration type picks the overload and with it the table: 0 is "TwoDegree" as an
// observer but "Absolute" as a white base.
String MeasureConditionGetStrings::ToString(GMObserverTYPE value) const {
    return ToText(kObservers, value);
}
String MeasureConditionGetStrings::ToString(GMWhiteBaseTYPE value) const {
    return ToText(kWhiteBases, value);
}
String MeasureConditionGetStrings::ToString(GMDensityStdTYPE value) const {
    return ToText(kDensityStandards, value);
}
String MeasureConditionGetStrings::ToString(DensityFilterModeTYPE value) const {
    return ToText(kDensityFilterModes, value);
}
String MeasureConditionGetStrings::ToString(GMPhysicalFilterTYPE value) const {
    return ToText(kPhysicalFilters, value);
}

// ---- measure conditions -----------------------------------------------------------------------

void GMMeasureConditions::SetMeasureCondition(const String& key, const String& value) {
    // Each branch converts before it assigns, so when a conversion throws, the member still holds
    // its previous value.
    const VocabularyTexts& v = Vocabulary();
    const MeasureConditionGetStrings convert;
    if (key == v.agFilterKey) {
        m_physicalFilter = convert.GetPhysicalFilter(value);
    } else if (key == v.agObserverKey) {
        m_observer = convert.GetObserver(value);
    } else if (key == v.agIlluminationKey) {
        // Goes through SetIllumination rather than assigning the member, so that a user illuminant
        // left from earlier is dropped when it no longer applies.
        SetIllumination(convert.GetIllumination(value));
    } else if (key == v.agWhiteBaseKey) {
        m_whiteBase = convert.GetWhiteBase(value);
    } else if (key == v.agDensityStandardKey) {
        m_densityStandard = convert.GetDensityStandard(value);
    } else if (key == v.agDensityFilterModeKey) {
        m_densityFilterMode = convert.GetDensityFilterMode(value);
    } else if (key == v.agColorSpaceKey) {
        m_colorSpace = convert.GetColorSpace(value);
    } else if (key == v.agAbsoluteOrDeltaVectorKey) {
        m_vectorKind = convert.GetRelativeOrAbsoluteVector(value);
    } else if (key == v.agDeltaEFormulaKey) {
        m_deltaEFormula = convert.GetDeltaEFormula(value);
    } else if (key == v.agNumberOfDataPointsSpectrumKey || key == v.agWavelengthSpectrumMaxKey ||
               key == v.agWavelengthSpectrumMinKey) {
        // Fixed values: accepted and ignored.
    } else {
        // Keys are compared whole: a bare prefix such as "Colorimetric" ends here too. The message
        // carries the key, not the value.
        Refuse("Modification not supported for key: %KEY%", "%KEY%", key);
    }
}

// The answers can be given back to SetMeasureCondition under the same key. The user illuminant has
// no key, so carrying conditions over text by text leaves its spectrum behind.
String GMMeasureConditions::GetMeasureCondition(const String& key) const {
    const VocabularyTexts& v = Vocabulary();
    const MeasureConditionGetStrings convert;
    if (key == v.agFilterKey) {
        return convert.ToString(m_physicalFilter);
    }
    if (key == v.agNumberOfDataPointsSpectrumKey) {
        // The answer does not depend on the object: after "40" has been set under this key, it is
        // still "36".
        return v.ag36DataPoints;
    }
    if (key == v.agWavelengthSpectrumMaxKey) {
        return v.agWavelength730;
    }
    if (key == v.agWavelengthSpectrumMinKey) {
        return v.agWavelength380;
    }
    if (key == v.agObserverKey) {
        return convert.ToString(m_observer);
    }
    if (key == v.agIlluminationKey) {
        return convert.ToString(m_illumination);
    }
    if (key == v.agWhiteBaseKey) {
        return convert.ToString(m_whiteBase);
    }
    if (key == v.agDensityStandardKey) {
        return convert.ToString(m_densityStandard);
    }
    if (key == v.agDensityFilterModeKey) {
        return convert.ToString(m_densityFilterMode);
    }
    if (key == v.agColorSpaceKey) {
        // Stored as text and already checked when it was set, so no conversion is needed.
        return m_colorSpace;
    }
    if (key == v.agAbsoluteOrDeltaVectorKey) {
        return m_vectorKind;
    }
    if (key == v.agDeltaEFormulaKey) {
        return m_deltaEFormula;
    }
    return v.agUndefined;
}

void GMMeasureConditions::SetIllumination(const GMIllumination& illumination) {
    m_illumination = illumination;
    // The comparison covers type, colour temperature and F value together, so it matches a
    // Userdefined illumination whose two numbers are both 0. Dropping the pointer releases this
    // record's share only; copies made earlier keep the spectrum.
    if (!(illumination == GMIllumination(IlluminationUserdefined))) {
        m_userIlluminant = Utilities::SmartPointer<GMSpectrum>();
    }
}

// ---- measurement values -----------------------------------------------------------------------

GMSpectrum::GMSpectrum() = default;

// Takes the values first and keeps its own copy of the conditions, so later changes to the
// caller's record do not reach the spectrum.
GMSpectrum::GMSpectrum(const Utilities::Vector<float>& values,
                       const GMMeasureConditions& conditions)
    : m_conditions(conditions) {
    // Point i lies at 380 + 10 * i nm, so index 35 is 730 nm. Elements past the 36th are ignored:
    // a vector of 40 gives its first 36.
    for (std::uint32_t i = 0; i < kPoints; ++i) {
        m_values[i] = values[i];
    }
    m_flag = 1;
}

// The three numbers are stored as given, with no range check and no conversion to the colour space
// that the conditions name.
GMColorVector::GMColorVector(float first, float second, float third,
                             const GMMeasureConditions& conditions)
    : m_components{first, second, third}, m_conditions(conditions) {}

} // namespace CMetry
