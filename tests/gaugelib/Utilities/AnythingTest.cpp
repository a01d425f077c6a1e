/*
 * Checks the variant value type: an empty, a bool and a text value each answer the getter of their
 * own kind and throw ExceptionWrongType for another. Equality takes both kind and content into
 * account, and assignment shares the stored value. The getters of the implementation base class
 * throw with no text.
 */
#include "gaugelib/Utilities/Anything.h"

#include <gtest/gtest.h>

namespace {

using namespace Utilities;

TEST(GaugeAnything, KindsAndEquality) {
    const Anything empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_THROW(empty.GetString(), ExceptionWrongType);
    EXPECT_TRUE(empty == Anything());
    EXPECT_STREQ(empty.GetValueString().GetText(), "AnythingEmpty");

    const Anything yes(true);
    EXPECT_TRUE(yes.IsValid());
    EXPECT_TRUE(yes == Anything(true));
    EXPECT_FALSE(yes == Anything(false));
    // Both sides print as "true", but a bool never equals a text.
    EXPECT_FALSE(yes == Anything(String("true")));
    EXPECT_FALSE(yes == empty);
    EXPECT_THROW(yes.GetString(), ExceptionWrongType);
    EXPECT_TRUE(yes.GetBool());
    EXPECT_STREQ(yes.GetValueString().GetText(), "true");
    EXPECT_STREQ(Anything(false).GetValueString().GetText(), "false");

    const Anything text(String("true"));
    EXPECT_TRUE(text.GetString() == String("true"));
    EXPECT_THROW(text.GetBool(), ExceptionWrongType);
    EXPECT_FALSE(text == Anything(String("other")));

    Anything assigned;
    assigned = text;
    EXPECT_TRUE(assigned == text);
    // Comparing the character pointers, not the contents, proves that the assignment shared the
    // text and did not copy it.
    EXPECT_EQ(assigned.GetString().GetCharPointer(), text.GetString().GetCharPointer())
        << "one shared value";
}

TEST(GaugeAnything, UnsupportedGettersThrowWithAnEmptyText) {
    const AnythingImplementationBase base;
    try {
        // FAIL after the call catches a getter that returns normally.
        base.GetLong();
        FAIL();
    } catch (const ExceptionWrongType& e) {
        EXPECT_EQ(e.GetExceptionText().Length(), 0u);
    }
    EXPECT_THROW(base.GetShort(), ExceptionWrongType);
    EXPECT_THROW(base.GetDouble(), ExceptionWrongType);
}

} // namespace
