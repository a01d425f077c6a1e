/*
 * Checks the variant type Value: deep copies, conversions between kinds, container access,
 * equality and reads by key. The tests show two styles of access. Writing through operator[] or
 * append turns a null value into a container but throws on a leaf, while reading through find, at
 * and the keyed getters reports a miss with a null pointer or a fallback. Each test builds its own
 * values, so none depends on another.
 */
#include "foundation/Value.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace hl {
namespace {

// A tree shaped like a printer list: an array of printer dictionaries, each
// holding an array of media dictionaries.
Value MakePrinterTree() {
    Value media = Value::dictionary();
    media["name"] = "Glossy";
    media["id"] = 7;
    Value printer = Value::dictionary();
    printer["popupname"] = "QM04 (USB)";
    // The key does not exist yet: operator[] adds a null entry, and append makes that entry an
    // array.
    printer["media"].append(media);
    Value root = Value::dictionary();
    root["printers"].append(printer);
    return root;
}

TEST(ValueTest, CopyIsDeepAtEveryLevel) {
    // Being const, the source can only be read through find and at, so the checks below cannot add
    // entries to it by accident.
    const Value source = MakePrinterTree();
    Value copy = source;

    // Grow the copied array, change an inner dictionary and replace a leaf.
    copy["printers"].append(Value::dictionary());
    (*copy["printers"].at(0))["popupname"] = "changed";
    (*(*copy["printers"].at(0))["media"].at(0))["id"] = 8;

    EXPECT_EQ(source.find("printers")->size(), 1u);
    const Value* printer = source.find("printers")->at(0);
    EXPECT_EQ(printer->find("popupname")->toText(), "QM04 (USB)");
    EXPECT_EQ(printer->find("media")->at(0)->find("id")->toInt(), 7);
    EXPECT_NE(copy, source);
    // A freshly built tree serves as the reference, which also catches changes the single checks
    // above do not look at.
    EXPECT_EQ(MakePrinterTree(), source);
}

TEST(ValueTest, NumberConversions) {
    struct Case {
        Value value;
        std::int64_t asInt;
        double asReal;
        bool asBool;
    };
    // Reals are cut toward zero, so -3.9 gives -3 and not -4. Values outside the 64-bit range stop
    // at its limits, and NaN becomes 0 as an integer yet true as a bool.
    const Case cases[] = {
        {Value(42), 42, 42.0, true},
        {Value(-3.9), -3, -3.9, true},
        {Value(true), 1, 1.0, true},
        {Value(0), 0, 0.0, false},
        {Value(1e300), std::numeric_limits<std::int64_t>::max(), 1e300, true},
        {Value(-1e300), std::numeric_limits<std::int64_t>::min(), -1e300, true},
        {Value(std::numeric_limits<double>::quiet_NaN()), 0, 0.0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.toInt(), c.asInt);
        // NaN equals nothing, itself included, so the 0.0 in that row is only a placeholder and is
        // not compared.
        if (!std::isnan(c.value.toReal())) {
            EXPECT_DOUBLE_EQ(c.value.toReal(), c.asReal);
        }
        EXPECT_EQ(c.value.toBool(), c.asBool);
    }
}

TEST(ValueTest, NonNumbersGiveTheFallback) {
    // The text "12" is in this list because text is not parsed as a number.
    for (const Value& v : {Value(), Value("12"), Value(Data{1}), Value(Date{5.0}), Value::array(),
                           Value::dictionary()}) {
        EXPECT_EQ(v.toInt(-7), -7);
        EXPECT_EQ(v.toReal(-7.5), -7.5);
        EXPECT_TRUE(v.toBool(true));
    }
    EXPECT_EQ(Value(12).toText("none"), "none");
    EXPECT_EQ(Value("12").toText("none"), "12");
}

TEST(ValueTest, DictionaryAndArrayAccess) {
    Value v;
    // Looking up a key in a null value finds nothing and leaves it null; the assignment below is
    // what makes it a dictionary.
    EXPECT_EQ(v.find("a"), nullptr);
    v["a"] = 1;
    EXPECT_TRUE(v.isDictionary());
    EXPECT_EQ(v.size(), 1u);
    EXPECT_TRUE(v.erase("a"));
    EXPECT_FALSE(v.erase("a"));

    Value list;
    list.append("x");
    EXPECT_TRUE(list.isArray());
    EXPECT_EQ(list.at(0)->toText(), "x");
    EXPECT_EQ(list.at(1), nullptr);

    // Using a leaf as a container is a programming error, not a silent change of type.
    Value text("t");
    EXPECT_THROW(text["k"], std::logic_error);
    EXPECT_THROW(text.append(1), std::logic_error);
    EXPECT_EQ(text.size(), 0u);
}

TEST(ValueTest, EqualityDistinguishesTypes) {
    // Equality compares the kind as well as the content, although toInt gives 1 for all three of
    // 1, 1.0 and true.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(true));
    EXPECT_NE(Value("1"), Value(1));
    EXPECT_EQ(Value(Date{10.5}), Value(Date{10.5}));
    EXPECT_NE(Value(), Value::dictionary());
}

TEST(ValueTest, KeyedReads) {
    Value d = Value::dictionary();
    d["name"] = "Glossy";
    d["count"] = 7;
    d["ratio"] = 2.5;
    d["flag"] = true;
    d["list"] = Value::array();
    d["sub"] = Value::dictionary();
    d["bytes"] = Data{1, 2};

    EXPECT_EQ(d.textAt("name"), "Glossy");
    EXPECT_EQ(d.textAt("count"), ""); // a number is no text
    EXPECT_EQ(d.textAt("missing", "none"), "none");
    EXPECT_EQ(d.intAt("count"), 7);
    EXPECT_EQ(d.intAt("ratio"), 2);
    EXPECT_EQ(d.intAt("flag"), 1);
    EXPECT_EQ(d.intAt("name", -1), -1);
    EXPECT_EQ(d.intAt("missing", -1), -1);
    EXPECT_EQ(d.realAt("ratio"), 2.5);
    EXPECT_EQ(d.realAt("missing", 0.5), 0.5);
    EXPECT_TRUE(d.boolAt("count"));
    EXPECT_TRUE(d.boolAt("missing", true));
    EXPECT_NE(d.arrayAt("list"), nullptr);
    EXPECT_EQ(d.arrayAt("sub"), nullptr);
    EXPECT_NE(d.dictAt("sub"), nullptr);
    EXPECT_EQ(d.dictAt("list"), nullptr);
    // Stops the test here on null, because the next line dereferences the pointer.
    ASSERT_NE(d.dataAt("bytes"), nullptr);
    EXPECT_EQ(*d.dataAt("bytes"), (Data{1, 2}));
    EXPECT_EQ(d.dataAt("name"), nullptr);

    // Keyed reads on something other than a dictionary act as if the key were missing; they do not
    // throw as operator[] does on a leaf.
    const Value notADictionary = Value::array();
    EXPECT_EQ(notADictionary.textAt("name", "x"), "x");
    EXPECT_EQ(notADictionary.intAt("count", 3), 3);
    EXPECT_EQ(notADictionary.dictAt("sub"), nullptr);
}

} // namespace
} // namespace hl
