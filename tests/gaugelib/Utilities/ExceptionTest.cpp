/*
 * Checks three things callers of the exceptions and string converters rely on: the "class: text"
 * form of the value string, which handler types catch which exceptions, and the layout of
 * length-prefixed strings. The hierarchy is tested by really throwing and catching, through the
 * Catches template.
 */
#include "gaugelib/Utilities/Exception.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Utilities;

// Throws one type and tells whether a handler for the other takes it; the catch-all turns a miss
// into false instead of letting the exception leave the test.
template <typename Thrown, typename Caught>
bool Catches() {
    try {
        throw Thrown("x");
    } catch (const Caught&) {
        return true;
    } catch (...) {
        return false;
    }
}

TEST(GaugeException, ValueStringNamesTheClass) {
    EXPECT_STREQ(ExceptionOutOfBound("abc").GetValueString().GetText(),
                 "Utilities::ExceptionOutOfBound: abc");
    EXPECT_STREQ(CMetry::ExceptionCMetry("bad").GetValueString().GetText(),
                 "CMetry::ExceptionCMetry: bad");
    EXPECT_STREQ(GMIManager::ExceptionGMIModule("e").GetValueString().GetText(),
                 "GMIManager::ExceptionGMIModule: e");
    EXPECT_STREQ(ExceptionWrongType("").GetValueString().GetText(),
                 "Utilities::ExceptionWrongType: ");
    const ExceptionNamingService longOne(String(std::string(400, 'n')));
    // The limit covers the whole text, class name included, so a 400-character message loses its
    // tail.
    EXPECT_EQ(longOne.GetValueString().Length(), 255u);
}

TEST(GaugeException, HandlersCatchTheirSubtree) {
    // The extra parentheses keep the macro from splitting its argument at the template's comma.
    EXPECT_TRUE((Catches<ExceptionOutOfBound, ExceptionResource>()));
    EXPECT_TRUE((Catches<ExceptionNullpointer, ExceptionResource>()));
    EXPECT_TRUE((Catches<GMIManager::ExceptionGMIModule, ExceptionResource>()));
    EXPECT_FALSE((Catches<ExceptionWrongType, ExceptionResource>()));
    EXPECT_TRUE((Catches<ExceptionWrongType, ExceptionBusiness>()));
    EXPECT_TRUE((Catches<CMetry::ExceptionCMetry, ExceptionBusiness>()));
    EXPECT_FALSE((Catches<CMetry::ExceptionCMetry, ExceptionResource>()));
    EXPECT_TRUE((Catches<ExceptionResourceNotAvailable, Exception>()));
}

TEST(GaugeException, CopiesKeepTheText) {
    const ExceptionOutOfBound original("kept");
    const ExceptionOutOfBound copy(original);
    EXPECT_TRUE(copy.GetExceptionText() == String("kept"));
}

TEST(GaugeStringConverter, LengthPrefixedTexts) {
    auto empty = StringConverter_Mac_Ohne_UC::GetPascalString(String(""));
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(empty[1], 0);

    const std::string long300(300, 'q');
    auto cut = StringConverter_Mac_Ohne_UC::GetPascalString(String(long300));
    // The count is one byte, and 300 characters are cut to 254 with the count matching the cut
    // text.
    EXPECT_EQ(cut[0], 254);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cut.get() + 1), 254),
              long300.substr(0, 254));

    auto three = StringConverter_Mac_Ohne_UC::GetPascalString(String("abc"));
    EXPECT_EQ(three[0], 3);
    // Byte 0 is the count and bytes 1 to 3 the text, so index 4 is a terminating zero after it.
    EXPECT_EQ(three[4], 0);
    EXPECT_TRUE(StringConverter_Mac_Ohne_UC::PascalToString(three.get()) == String("abc"));

    const std::uint8_t withNul[] = {3, 'a', 0, 'b'};
    // The count says 3, but reading stops at the zero byte after "a".
    EXPECT_TRUE(StringConverter_Mac_Ohne_UC::PascalToString(withNul) == String("a"));
    const String c("c text");
    // This compares addresses, not texts: the result is the string's own buffer, so it must not be
    // used longer than the string.
    EXPECT_EQ(StringConverter_Mac_Ohne_UC::GetCString(c), c.GetCharPointer());
}

} // namespace
