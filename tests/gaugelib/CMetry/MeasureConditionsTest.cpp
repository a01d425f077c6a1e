#include "gaugelib/CMetry/MeasureConditions.h"

#include "GaugeTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using gaugetest::Text;

using namespace CMetry;
using Utilities::String;

const VocabularyTexts& V() {
    return Vocabulary();
}

// The ExceptionCMetry text that setting key to value gives, or "(accepted)".
std::string Refusal(GMMeasureConditions& conditions, const String& key, const char* value) {
    try {
        conditions.SetMeasureCondition(key, value);
    } catch (const ExceptionCMetry& e) {
        return Text(e.GetExceptionText());
    }
    return "(accepted)";
}

TEST(MeasureConditions, Defaults) {
    const GMMeasureConditions c;
    const std::pair<const String*, const char*> expected[] = {
        {&V().agIlluminationKey, "D65"},
        {&V().agObserverKey, "TwoDegree"},
        {&V().agWhiteBaseKey, "Automatic"},
        {&V().agDensityStandardKey, "DIN"},
        {&V().agDensityFilterModeKey, "Auto"},
        {&V().agColorSpaceKey, "CIELab"},
        {&V().agDeltaEFormulaKey, "CIELab"},
        {&V().agFilterKey, "No"},
        {&V().agAbsoluteOrDeltaVectorKey, "AbsoluteVector"},
        {&V().agNumberOfDataPointsSpectrumKey, "36"},
        {&V().agWavelengthSpectrumMaxKey, "730nm"},
        {&V().agWavelengthSpectrumMinKey, "380nm"},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(Text(c.GetMeasureCondition(*key)), value) << Text(*key);
    }
    EXPECT_EQ(Text(c.GetMeasureCondition("Colorimetric.Nothing")), "Undefined");
    EXPECT_EQ(Text(V().agIlluminationKey), "Colorimetric.Illumination");
    EXPECT_EQ(Text(V().agColorSpaceKey), "ColorSpaceDescription.Type");
    EXPECT_EQ(Text(V().agFilterKey), "Physical.Filter");
}

struct IlluminationCase {
    const char* text;
    GMIlluminationTYPE type;
    int fValue;
    int temperature;
    const char* written; // ToString of what was stored
};

class IlluminationTexts : public testing::TestWithParam<IlluminationCase> {};

TEST_P(IlluminationTexts, StoredAndWrittenBack) {
    const IlluminationCase& c = GetParam();
    GMMeasureConditions conditions;
    conditions.SetMeasureCondition(V().agIlluminationKey, c.text);
    const GMIllumination& stored = conditions.GetIllumination();
    EXPECT_EQ(stored.GetIlluminationTYPE(), c.type);
    EXPECT_EQ(stored.GetFValue(), c.fValue);
    EXPECT_EQ(stored.GetColorTemperature(), c.temperature);
    EXPECT_EQ(Text(conditions.GetMeasureCondition(V().agIlluminationKey)), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IlluminationTexts,
    testing::Values(IlluminationCase{"F3", IlluminationFxx, 3, 0, "F3"},
                    IlluminationCase{"F2", IlluminationF2, 0, 0, "F2"},
                    IlluminationCase{"F11", IlluminationF11, 0, 0, "F11"},
                    IlluminationCase{"F300", IlluminationFxx, 44, 0, "F44"},
                    IlluminationCase{"Dxx, Temperature:5000", IlluminationDxx, 0, 5000,
                                     "Dxx, Temperature:5000"},
                    IlluminationCase{"D50", IlluminationD50, 0, 0, "D50"},
                    IlluminationCase{"A", IlluminationA, 0, 0, "A"},
                    IlluminationCase{"Emission", IlluminationEmission, 0, 0, "Emission"},
                    IlluminationCase{"Undefined", IlluminationUndefined, 0, 0, "Undefined"}));

TEST(MeasureConditions, FSevenOfTypeElevenReadsBackAsTypeNine) {
    GMIllumination f7(IlluminationFxx);
    f7.SetFValue(7);
    const MeasureConditionGetStrings convert;
    EXPECT_EQ(Text(convert.ToString(f7)), "F7");
    EXPECT_EQ(convert.GetIllumination(convert.ToString(f7)).GetIlluminationTYPE(), IlluminationF7);
}

TEST(MeasureConditions, RefusedTextsLeaveTheRecordAsItWas) {
    GMMeasureConditions c;
    EXPECT_EQ(Refusal(c, V().agIlluminationKey, "Dxx"), "Dxx is not a valid illuminationtype");
    EXPECT_EQ(Refusal(c, V().agColorSpaceKey, "cielab"), "cielab is not a valid color space");
    EXPECT_EQ(Refusal(c, V().agObserverKey, "Two"), "Two is not a valid observertype");
    EXPECT_EQ(Refusal(c, V().agWhiteBaseKey, "x"), "x is not a valid whitespacetype");
    EXPECT_EQ(Refusal(c, V().agFilterKey, "y"), "y is not a valid whitespacetype");
    EXPECT_EQ(Refusal(c, V().agDensityStandardKey, "ISO"),
              "ISO is not a valid density standard type");
    EXPECT_EQ(Refusal(c, V().agDensityFilterModeKey, "Red"),
              "Red is not a valid density filter mode");
    EXPECT_EQ(Refusal(c, V().agAbsoluteOrDeltaVectorKey, "Both"),
              "Both is not valid for absolute or relative vectors");
    EXPECT_EQ(Refusal(c, V().agDeltaEFormulaKey, "2000"), "2000 is not a valid delta E formula");
    EXPECT_EQ(Refusal(c, "Physical.Nothing", "1"),
              "Modification not supported for key: Physical.Nothing");
    EXPECT_EQ(Text(c.GetMeasureCondition(V().agIlluminationKey)), "D65");
    EXPECT_EQ(Text(c.GetMeasureCondition(V().agColorSpaceKey)), "CIELab");
    // A number the reader cannot read throws the reader's exception.
    EXPECT_THROW(c.SetMeasureCondition(V().agIlluminationKey, "Fx"),
                 Utilities::ExceptionOutOfBound);
}

TEST(MeasureConditions, AcceptedTextsAndFixedKeys) {
    GMMeasureConditions c;
    EXPECT_EQ(Refusal(c, V().agColorSpaceKey, "Undefined"), "(accepted)");
    EXPECT_EQ(Text(c.GetMeasureCondition(V().agColorSpaceKey)), "Undefined");
    EXPECT_EQ(Refusal(c, V().agWavelengthSpectrumMinKey, "anything"), "(accepted)");
    EXPECT_EQ(Text(c.GetMeasureCondition(V().agWavelengthSpectrumMinKey)), "380nm");
    EXPECT_EQ(Refusal(c, V().agFilterKey, "LastSelectable"), "(accepted)");
    EXPECT_EQ(Text(c.GetMeasureCondition(V().agFilterKey)), "LastSelectable");
    c.SetMeasureCondition(V().agObserverKey, "TenDegree");
    c.SetMeasureCondition(V().agDeltaEFormulaKey, "94");
    c.SetMeasureCondition(V().agAbsoluteOrDeltaVectorKey, "DeltaVector");
    const GMMeasureConditions copy(c);
    EXPECT_EQ(Text(copy.GetMeasureCondition(V().agObserverKey)), "TenDegree");
    EXPECT_EQ(Text(copy.GetMeasureCondition(V().agDeltaEFormulaKey)), "94");
    EXPECT_EQ(Text(copy.GetMeasureCondition(V().agAbsoluteOrDeltaVectorKey)), "DeltaVector");

    const MeasureConditionGetStrings convert;
    EXPECT_EQ(convert.GetPhysicalFilter("Undefined"), PhysicalFilterUndefined);
    EXPECT_EQ(Text(convert.ToString(static_cast<GMPhysicalFilterTYPE>(7))), "Undefined");
    EXPECT_EQ(convert.GetObserver("Undefined"), ObserverUndefined);
}

TEST(MeasureConditions, OnlyUserdefinedKeepsTheUserIlluminant) {
    GMMeasureConditions c;
    c.SetUserIlluminant(Utilities::SmartPointer<GMSpectrum>(new GMSpectrum()));
    c.SetMeasureCondition(V().agIlluminationKey, "Userdefined");
    EXPECT_TRUE(c.GetUserIlluminant().IsValid());
    const GMMeasureConditions copy(c);
    EXPECT_FALSE(copy.GetUserIlluminant() != c.GetUserIlluminant()) << "copies share the spectrum";
    c.SetMeasureCondition(V().agIlluminationKey, "D50");
    EXPECT_FALSE(c.GetUserIlluminant().IsValid());
}

TEST(MeasureConditions, SpectraTakeThirtySixValues) {
    Utilities::Vector<float> short35(35);
    EXPECT_THROW(GMSpectrum(short35, GMMeasureConditions()), Utilities::ExceptionOutOfBound);
    Utilities::Vector<float> long40(40);
    for (std::uint32_t i = 0; i < 40; ++i) {
        long40[i] = static_cast<float>(i);
    }
    const GMSpectrum spectrum(long40, GMMeasureConditions());
    EXPECT_EQ(spectrum[35], 35.0f);
    EXPECT_EQ(spectrum.GetFlag(), 1);
    const GMSpectrum byDefault;
    EXPECT_EQ(byDefault[0], 0.0f);
    const GMColorVector lab(50.0f, -2.0f, 3.0f, GMMeasureConditions());
    EXPECT_EQ(lab[1], -2.0f);
    EXPECT_EQ(lab.GetWord(), 0u);
}

TEST(MeasureConditions, RegistryOfSupportedTypes) {
    const auto& registry = GMMeasureConditions::SupportedTypes();
    const auto& illuminations = registry[V().agIlluminationKey];
    ASSERT_EQ(illuminations.GetSize(), 11u);
    EXPECT_EQ(Text(illuminations[0]), "A");
    EXPECT_EQ(Text(illuminations[7]), "Dxx");
    EXPECT_EQ(Text(illuminations[10]), "Emission");
    EXPECT_EQ(registry[V().agFilterKey].GetSize(), 7u);
    EXPECT_EQ(Text(registry[V().agFilterKey][2]), "UVCut");
    const auto& cmyk = registry["ColorSpaceDescription.CMYK"];
    ASSERT_EQ(cmyk.GetSize(), 8u);
    EXPECT_EQ(Text(cmyk[7]), "delta K");
    EXPECT_EQ(Text(registry["ColorSpaceDescription.CIEuvY1960"][5]), "delta L 1960");
    // 12 keys and 14 colour spaces.
    EXPECT_EQ(registry.GetItemCount(), 26u);
}

} // namespace
