/*
 * Checks that property lists survive writing and reading in XML and binary form, and that values
 * or bytes which do not fit are refused. Most tests go through the helpers: one builds a tree with
 * many kinds of value, others wrap XML fragments or assemble binary lists byte by byte, so that
 * nesting and cycles can be made which the writer would not produce. Refusals are expected as an
 * empty optional, in places with an error text. The file tests add permissions, failed writes and
 * paths that are no regular file.
 */
#include "foundation/PropertyList.h"

#include "support/TestSupport.h"

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using hl::PlistFormat;
using hl::Value;

namespace {

// A literal passed here ends at its first NUL, because the view is made from a C string.
std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

std::string XmlList(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" +
           std::string(body) + "\n</plist>\n";
}

// The body must be one complete XML element, since the wrapper adds just the declaration and the
// plist element around it.
std::optional<Value> ParseXml(std::string_view body, std::string* error = nullptr) {
    return hl::ParsePropertyList(Bytes(XmlList(body)), error);
}

std::optional<Value> RoundTrip(const Value& v, PlistFormat format) {
    auto bytes = hl::SerializePropertyList(v, format);
    // A refused write gives nullopt without a test failure of its own, whereas a list that was
    // written but cannot be read back is reported here with the parser's message.
    if (!bytes) {
        return std::nullopt;
    }
    std::string error;
    auto back = hl::ParsePropertyList(*bytes, &error);
    EXPECT_TRUE(back.has_value()) << error;
    return back;
}

// A tree with every kind of value. Dates are whole seconds: XML keeps no
// fractions.
Value EveryKind() {
    Value v = Value::dictionary();
    v["yes"] = true;
    v["no"] = false;
    v["zero"] = 0;
    v["small negative"] = -5;
    v["int32 min"] = std::numeric_limits<std::int32_t>::min();
    // 2 to the power 40 needs more than 32 bits, so a writer or reader that narrows integers would
    // lose it.
    v["beyond 32 bits"] = std::int64_t{1} << 40;
    v["below 32 bits"] = -(std::int64_t{1} << 40) - 1;
    v["int64 max"] = std::numeric_limits<std::int64_t>::max();
    v["int64 min"] = std::numeric_limits<std::int64_t>::min();
    v["real"] = 0.1;
    v["negative real"] = -2.5e-300;
    v["huge real"] = 1.7976931348623157e308;
    v["integral real"] = 3.0;
    // The last character before the markup signs lies beyond U+FFFF and takes two units in the
    // UTF-16 that binary lists use for non-ASCII text. The signs <, & and > must be escaped in
    // XML.
    v["text"] = "Grüße, 色, \xF0\x9F\x96\xA8 <&> \"quoted\"";
    v["empty text"] = "";
    v["Schlüssel äöü"] = "non-ASCII key";
    v["data"] = hl::Data{0x00, 0xFF, 0x10, 0x80, 0x7F};
    v["empty data"] = hl::Data{};
    v["date"] = hl::Date{1234567890.0};
    v["date 1970"] = hl::Date{0.0};
    v["date 2001"] = hl::Date{978307200.0};
    // Binary lists count seconds from the start of 2001, so this date is stored as a negative
    // number: 900000000 - 978307200 = -78307200.
    v["date before 2001"] = hl::Date{900000000.0};
    Value nested = Value::array();
    nested.append(1);
    nested.append(Value::array());
    nested.append(Value::dictionary());
    Value inner = Value::dictionary();
    inner["list"] = Value(hl::Array{Value("a"), Value(2.5), Value(hl::Array{Value(true)})});
    nested.append(inner);
    v["nested"] = nested;
    return v;
}

class PropertyListFormats : public ::testing::TestWithParam<PlistFormat> {};

TEST_P(PropertyListFormats, TreeOfEveryKindRoundTrips) {
    const Value tree = EveryKind();
    auto back = RoundTrip(tree, GetParam());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, tree);
    // A scalar alone is a property list as well.
    for (const Value& scalar : {Value(-7), Value("x"), Value(hl::Date{86400.0})}) {
        EXPECT_EQ(RoundTrip(scalar, GetParam()), scalar);
    }
}

TEST_P(PropertyListFormats, WhatCannotBeStoredIsRefused) {
    Value inArray = Value::array();
    inArray.append(1);
    inArray.append(nullptr);
    Value inDict = Value::dictionary();
    // The null sits two levels down, so a check of the top level alone would miss it.
    inDict["a"]["b"] = Value();
    Value nulInText = Value::dictionary();
    // The explicit length keeps the NUL inside the text; built from a plain C string it would end
    // after "a".
    nulInText["t"] = std::string("a\0b", 3);
    Value nulInKey = Value::dictionary();
    nulInKey[std::string("k\0", 2)] = 1;
    Value badUtf8 = Value::dictionary();
    // C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte. The FF used as a key
    // below cannot occur in UTF-8 at all.
    badUtf8["t"] = "\xC3\x28";
    Value badKey = Value::dictionary();
    badKey["\xFF"] = 1;
    // The date limits follow from signed 32-bit seconds counted from 2001. For 2100 that is
    // 4102444800 - 978307200 = 3124137600, above 2147483647, and for 1900 it is -3187296000, below
    // -2147483648.
    const Value cases[] = {
        Value(),
        inArray,
        inDict,
        nulInText,
        nulInKey,
        badUtf8,
        badKey,
        Value(hl::Date{4102444800.0}),  // 2100: beyond 32-bit seconds from 2001
        Value(hl::Date{-2208988800.0}), // 1900
        Value(hl::Date{std::numeric_limits<double>::quiet_NaN()}),
    };
    for (const Value& v : cases) {
        EXPECT_FALSE(hl::SerializePropertyList(v, GetParam()).has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, PropertyListFormats,
                         ::testing::Values(PlistFormat::Xml, PlistFormat::Binary),
                         [](const auto& info) {
                             // The returned text becomes the suffix of the test names, so a
                             // failure shows which format it concerns.
                             return info.param == PlistFormat::Xml ? "Xml" : "Binary";
                         });

TEST(PropertyList, BinaryKeepsFractionsOfSeconds) {
    // Including the second just before 2001, where the library's own date
    // query loses the sign.
    for (double t :
         {978307199.5, 978307199.999, 978307200.25, 0.5, -0.25, 1234567890.1, 1700000000.000001}) {
        auto back = RoundTrip(Value(hl::Date{t}), PlistFormat::Binary);
        ASSERT_TRUE(back && back->isDate()) << t;
        // Moving between the 1970 and 2001 epochs can round the last bits. Near 1.7e9 neighbouring
        // doubles are about 2.4e-7 apart, so the tolerance allows a few such steps.
        EXPECT_NEAR(back->asDate()->secondsSince1970, t, 1e-6) << std::fixed << t;
    }
    auto exact = RoundTrip(Value(hl::Date{978307199.5}), PlistFormat::Binary);
    // Half a second before 2001 is -0.5 from that epoch, which a double holds exactly, so here no
    // tolerance is needed.
    EXPECT_EQ(exact->asDate()->secondsSince1970, 978307199.5);
}

TEST(PropertyList, ReadsTheStandardXmlForms) {
    auto v = ParseXml(R"(<dict>
  <key>Date2001</key><date>2001-01-01T00:00:00Z</date>
  <key>Date1970</key><date>1970-01-01T00:00:00Z</date>
  <key>Negative</key><integer>-42</integer>
  <key>Big</key><integer>9223372036854775807</integer>
  <key>Real</key><real>1.5</real>
  <key>Data</key><data>AAEC/w==</data>
  <key>True</key><true/>
  <key>Empty</key><array/>
  <key>Entity</key><string>a&amp;b&lt;c</string>
</dict>)");
    ASSERT_TRUE(v);
    // Dates are held as seconds since 1970, so the start of 2001 is 11323 days of 86400 seconds,
    // which is 978307200.
    EXPECT_EQ(v->find("Date2001")->asDate()->secondsSince1970, 978307200.0);
    EXPECT_EQ(v->find("Date1970")->asDate()->secondsSince1970, 0.0);
    EXPECT_EQ(*v->find("Negative"), Value(-42));
    EXPECT_EQ(*v->find("Big"), Value(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(*v->find("Real"), Value(1.5));
    EXPECT_EQ(*v->find("Data"), Value(hl::Data{0, 1, 2, 0xFF}));
    EXPECT_EQ(*v->find("True"), Value(true));
    EXPECT_EQ(*v->find("Empty"), Value::array());
    EXPECT_EQ(*v->find("Entity"), Value("a&b<c"));
}

TEST(PropertyList, IntegerAboveTheSignedRangeIsRefusedNotWrapped) {
    std::string error;
    // This is 2 to the power 64 less 1, which would turn into -1 if it were wrapped into a signed
    // 64-bit integer.
    EXPECT_FALSE(ParseXml("<integer>18446744073709551615</integer>", &error));
    EXPECT_NE(error.find("range"), std::string::npos) << error;
    // 2 to the power 63 is one more than the largest signed value, yet its negative is exactly the
    // smallest one and must be accepted.
    EXPECT_FALSE(ParseXml("<integer>9223372036854775808</integer>"));
    EXPECT_EQ(ParseXml("<integer>-9223372036854775808</integer>"),
              Value(std::numeric_limits<std::int64_t>::min()));
}

TEST(PropertyList, GarbageIsRefusedWithoutCrashing) {
    const std::string_view cases[] = {
        "",
        "hello",
        "<plist",
        "<?xml version=\"1.0\"?><html><body/></html>",
        "bplist00",
        "bplist00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
        "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
    };
    for (std::string_view c : cases) {
        std::string error;
        EXPECT_FALSE(hl::ParsePropertyList(Bytes(c), &error)) << c;
        EXPECT_FALSE(error.empty()) << c;
    }

    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::uint8_t> noise(4096);
    for (auto& b : noise) {
        b = static_cast<std::uint8_t>(random());
    }
    EXPECT_FALSE(hl::ParsePropertyList(noise));

    // Every cut of a valid binary list, and the list with bytes flipped.
    auto bin = hl::SerializePropertyList(EveryKind(), PlistFormat::Binary);
    ASSERT_TRUE(bin);
    // A binary list is read from the trailer at its end, so even a cut by one byte shifts the
    // fields and must be refused. The loop stops short of the full size, which would parse.
    for (std::size_t n = 0; n < bin->size(); ++n) {
        EXPECT_FALSE(hl::ParsePropertyList(std::span(bin->data(), n))) << n;
    }
    // The first 8 bytes are the header and stay intact, so that the damage reaches the parser
    // proper. One byte is changed per round, in a fresh copy. If it is part of a text or number,
    // the list can still be valid, hence no expected result.
    for (std::size_t i = 8; i < bin->size(); ++i) {
        auto damaged = *bin;
        damaged[i] ^= 0xA5;
        (void)hl::ParsePropertyList(damaged); // must not crash; may parse
    }
    auto xml = hl::SerializePropertyList(EveryKind(), PlistFormat::Xml);
    ASSERT_TRUE(xml);
    // Every seventh length is tried. The result is not checked, because a cut that loses just the
    // final line break may leave a complete list.
    for (std::size_t n = 0; n < xml->size(); n += 7) {
        (void)hl::ParsePropertyList(std::span(xml->data(), n));
    }
}

// A binary list of `depth` arrays, each holding the next (the innermost empty).
std::vector<std::uint8_t> NestedBinary(std::size_t depth) {
    std::vector<std::uint8_t> out = Bytes("bplist00");
    std::vector<std::uint32_t> offsets;
    for (std::size_t i = 0; i < depth; ++i) {
        // The offset is noted before the object is appended and counts from the start of the
        // header. Object i therefore begins at 8 + 5 * i: 8, 13 and 18 for a depth of 3.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        if (i + 1 == depth) {
            // A0 marks an array of no elements. A1 marks an array of one, followed by the number
            // of the object it holds, in four bytes with the highest first.
            out.push_back(0xA0);
        } else {
            out.push_back(0xA1);
            out.push_back(static_cast<std::uint8_t>((i + 1) >> 24));
            out.push_back(static_cast<std::uint8_t>((i + 1) >> 16));
            out.push_back(static_cast<std::uint8_t>((i + 1) >> 8));
            out.push_back(static_cast<std::uint8_t>(i + 1));
        }
    }
    // The position must be taken before the offsets are appended, as the trailer has to point to
    // the first of them. For a depth of 3 it is 8 + 5 + 5 + 1 = 19.
    const std::uint64_t table = out.size();
    for (std::uint32_t o : offsets) {
        for (int s = 24; s >= 0; s -= 8) {
            out.push_back(static_cast<std::uint8_t>(o >> s));
        }
    }
    auto put64 = [&](std::uint64_t v) {
        for (int s = 56; s >= 0; s -= 8) {
            out.push_back(static_cast<std::uint8_t>(v >> s));
        }
    };
    // The trailer is 32 bytes long: these six, the two sizes, and three 64-bit numbers giving the
    // object count, the top object and the position of the offset table.
    for (int i = 0; i < 6; ++i) {
        out.push_back(0);
    }
    out.push_back(4); // offset size
    out.push_back(4); // reference size
    put64(depth);
    put64(0);
    put64(table);
    return out;
}

std::string NestedXml(std::size_t depth) {
    std::string body;
    for (std::size_t i = 0; i < depth; ++i) {
        body += "<array>";
    }
    for (std::size_t i = 0; i < depth; ++i) {
        body += "</array>";
    }
    return XmlList(body);
}

TEST(PropertyList, NestingIsLimited) {
    const std::size_t limit = hl::kMaxPropertyListDepth;
    auto ok = hl::ParsePropertyList(NestedBinary(limit));
    // The parsed tree is used again for the write check at the end, so the test cannot go on
    // without it.
    ASSERT_TRUE(ok);
    EXPECT_TRUE(hl::ParsePropertyList(Bytes(NestedXml(limit))));
    // Deep enough to exhaust the stack of an unguarded parser.
    for (std::size_t depth : {limit + 1, std::size_t{200000}}) {
        std::string error;
        EXPECT_FALSE(hl::ParsePropertyList(NestedBinary(depth), &error)) << depth;
        // The message must name the depth, so that a refusal for some other defect in the built
        // list does not pass.
        EXPECT_NE(error.find("deep"), std::string::npos) << error;
        EXPECT_FALSE(hl::ParsePropertyList(Bytes(NestedXml(depth)))) << depth;
    }
    // Closing tags hidden in comments do not fool the count.
    std::string hidden;
    // This opens limit + 1 arrays. A scan that counted the commented closing tags would be back at
    // 0 after each round and never see more than one level.
    for (std::size_t i = 0; i <= limit; ++i) {
        hidden += "<array><!-- </array> -->";
    }
    for (std::size_t i = 0; i <= limit; ++i) {
        hidden += "</array>";
    }
    EXPECT_FALSE(hl::ParsePropertyList(Bytes(XmlList(hidden))));

    // Writing is limited the same way.
    Value deep = *ok;
    EXPECT_TRUE(hl::SerializePropertyList(deep, PlistFormat::Binary));
    // The list read above is exactly at the limit, so one more array around it is the smallest
    // tree that must be refused.
    Value deeper = Value::array();
    deeper.append(deep);
    EXPECT_FALSE(hl::SerializePropertyList(deeper, PlistFormat::Binary));
}

TEST(PropertyList, BinaryCycleIsRefused) {
    auto bytes = NestedBinary(3);
    // Point the innermost array back at the outermost: A1 with reference 0.
    // The objects are 5, 5 and 1 bytes long after the 8-byte header.
    std::vector<std::uint8_t> cyclic(bytes.begin(), bytes.begin() + 18);
    // These five bytes replace the single A0 that was left out of the copy, so the table now
    // starts at 18 + 5 = 23 and the offsets of the objects stay the same.
    cyclic.push_back(0xA1);
    for (int i = 0; i < 4; ++i) {
        cyclic.push_back(0);
    }
    const std::uint64_t table = cyclic.size();
    for (std::uint32_t o : {8u, 13u, 18u}) {
        for (int s = 24; s >= 0; s -= 8) {
            cyclic.push_back(static_cast<std::uint8_t>(o >> s));
        }
    }
    cyclic.insert(cyclic.end(), {0, 0, 0, 0, 0, 0, 4, 4});
    for (std::uint64_t v : {std::uint64_t{3}, std::uint64_t{0}, table}) {
        for (int s = 56; s >= 0; s -= 8) {
            cyclic.push_back(static_cast<std::uint8_t>(v >> s));
        }
    }
    std::string error;
    EXPECT_FALSE(hl::ParsePropertyList(cyclic, &error));
    // Following the references leads from 0 to 1 to 2 and back to 0 without end. The message must
    // speak of a cycle, so being stopped by the depth limit is not enough.
    EXPECT_NE(error.find("cycle"), std::string::npos) << error;
}

TEST(PropertyList, RealsDoNotDependOnTheLocale) {
    // Find or build a locale with a decimal comma.
    const hl::test::ScratchDir scratch("hl-locale");
    hl::test::ScopedEnv env;
    const char* name = "de_DE.UTF-8";
    if (std::setlocale(LC_NUMERIC, name) == nullptr) {
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (scratch / name).string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            // The C library looks for compiled locales in LOCPATH, so it must be set before the
            // second attempt to select the locale.
            env.Set("LOCPATH", scratch.path().c_str());
            std::setlocale(LC_NUMERIC, name);
        }
    }
    // Asking for the decimal point in force covers both ways of getting the locale, and the case
    // that neither worked.
    const bool haveComma = std::string(std::localeconv()->decimal_point) == ",";
    Value tree = Value::dictionary();
    tree["gamma"] = 2.2;
    tree["offset"] = -0.125;
    std::optional<Value> xml, bin;
    if (haveComma) {
        xml = RoundTrip(tree, PlistFormat::Xml);
        bin = RoundTrip(tree, PlistFormat::Binary);
    }
    auto parsed = ParseXml("<real>1.5</real>");
    // The locale belongs to the whole process, so it is set back before the skip and the checks,
    // which work on results gathered earlier. A parser that followed the comma would stop at the
    // point and read 1.5 as 1.
    std::setlocale(LC_NUMERIC, "C");
    if (!haveComma) {
        GTEST_SKIP() << "no locale with a decimal comma available";
    }
    EXPECT_EQ(xml, tree);
    EXPECT_EQ(bin, tree);
    EXPECT_EQ(parsed, Value(1.5));
}

class PropertyListFile : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so the scratch folder must stay
    // above the path taken from it.
    hl::test::ScratchDir m_scratch{"hl-plist"};
    const fs::path m_dir = m_scratch.path();
};

TEST_F(PropertyListFile, WriteThenReadBack) {
    const fs::path file = m_dir / "com.miral.HueLedger.plist";
    // This mask would strip all group and other rights from a newly created file. Finding 0664
    // below shows that the mode does not depend on the mask.
    const mode_t old = ::umask(077);
    for (PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary}) {
        // The call returns an error code, which is false on success. The second round writes over
        // the XML file, and the reader is not told which format to expect.
        ASSERT_FALSE(hl::WritePropertyList(file, EveryKind(), format));
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        std::string error;
        EXPECT_EQ(hl::ReadPropertyList(file, &error), EveryKind()) << error;
    }
    ::umask(old);

    // A tree that cannot be stored leaves the file as it was.
    Value withNull = EveryKind();
    withNull["bad"] = Value();
    EXPECT_EQ(hl::WritePropertyList(file, withNull), std::errc::invalid_argument);
    EXPECT_EQ(hl::ReadPropertyList(file), EveryKind());
    // One entry in the folder means that neither the successful writes nor the refused one left a
    // temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(PropertyListFile, ReadRefusesWhatIsNoListFile) {
    std::string error;
    EXPECT_FALSE(hl::ReadPropertyList(m_dir / "missing.plist", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(hl::ReadPropertyList(m_dir));
    // A pipe must not block the reader.
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a plain
    // open would hang the test.
    EXPECT_FALSE(hl::ReadPropertyList(m_dir / "pipe"));
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(m_dir / "text.plist") << "not a list";
    EXPECT_FALSE(hl::ReadPropertyList(m_dir / "text.plist"));
}

} // namespace
