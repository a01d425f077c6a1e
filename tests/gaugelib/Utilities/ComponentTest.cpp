/*
 * Exercises the component system from registration to lookup: static creators enter test
 * components in the factory, loaders offer descriptors to the naming service, and Resolve turns a
 * name into a counted object. The factory and the naming service are shared by the whole process,
 * so tests use names of their own, put shared flags back, or run in a child process when they
 * release a singleton. Further tests cover how revisions compete for a name, how failing loaders
 * are handled, and how translation falls back to the key.
 */
#include "gaugelib/Utilities/Component.h"

#include "GaugeTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

using gaugetest::Text;

using namespace Utilities;

// A null name or version leaves the key out of the descriptor entirely, which is different from
// storing an empty text. The tests for nameless and versionless components depend on that.
ComponentDescriptor Descriptor(const char* name, const char* version) {
    ComponentDescriptor d;
    if (name != nullptr) {
        d["name"] = Anything(String(name));
    }
    if (version != nullptr) {
        d["version"] = Anything(String(version));
    }
    d["category"] = Anything(String("Test"));
    return d;
}

// A transport stand-in registered under the serial transport's name.
class TestSerial : public Component {
public:
    static ComponentDescriptor GetDescriptor() {
        return Descriptor("GMISerial", "$Revision: 1.7 $");
    }
};

// A second class under the same name: the first creator keeps the name.
class TestSerialLate : public Component {
public:
    static ComponentDescriptor GetDescriptor() {
        return Descriptor("GMISerial", "$Revision: 1.9 $");
    }
};

// The factory must leave this class out of its list because its descriptor has no name.
class Nameless : public Component {
public:
    static ComponentDescriptor GetDescriptor() { return Descriptor(nullptr, "$Revision: 1.7 $"); }
};

// The translation component: its behaviour is set by the test that uses it.
class TestLanguage : public LanguageService {
public:
    // The flags are static because the language service object is made inside the lookup and the
    // test never holds it. They outlive a test, so whoever sets them must clear them again.
    static inline bool translationThrows = false;
    static inline bool parentheses = false;
    static inline bool questionThrows = false;
    static ComponentDescriptor GetDescriptor() {
        return Descriptor("LanguageService", "$Revision: 1.1 $");
    }
    String Translate(const String& key) override {
        if (translationThrows) {
            throw ExceptionOutOfBound("no entry");
        }
        return String("translated ") + key;
    }
    bool ShowsFailedKeysInParentheses() override {
        if (questionThrows) {
            throw ExceptionOutOfBound("no answer");
        }
        return parentheses;
    }
};

// Creators register as they are constructed, and within one source file that happens in order of
// definition. TestSerial has to stay above TestSerialLate for it to keep the shared name.
ComponentCreatorNormal<TestSerial> agCreatorTestSerial;
ComponentCreatorNormal<TestSerialLate> agCreatorTestSerialLate;
ComponentCreatorNormal<Nameless> agCreatorNameless;
ComponentCreatorNormal<TestLanguage> agCreatorTestLanguage;

TEST(GaugeComponents, ResolvingCountsInstances) {
    EXPECT_EQ(agCreatorTestSerial.GetInstanceCount(), 0);
    {
        // The inner block ends the life of both pointers, so the count after it shows that their
        // objects were destroyed.
        const SmartPointer<Component> first = Resolve<Component>("GMISerial");
        const SmartPointer<TestSerial> second = Resolve<TestSerial>("GMISerial");
        ASSERT_TRUE(first.IsValid());
        ASSERT_TRUE(second.IsValid());
        EXPECT_NE(first.Get(), static_cast<Component*>(second.Get())) << "two distinct objects";
        EXPECT_EQ(agCreatorTestSerial.GetInstanceCount(), 2);
        const std::string value = agCreatorTestSerial.GetValueString().GetText();
        EXPECT_NE(value.find(": Actual instance count = 2"), std::string::npos) << value;
        // The last occurrence begins exactly one suffix length before the end, so the text must
        // end with the count.
        EXPECT_EQ(value.rfind(": Actual instance count = 2"),
                  value.size() - std::string(": Actual instance count = 2").size());
        EXPECT_EQ(agCreatorTestSerialLate.GetInstanceCount(), 0)
            << "the later creator of the name is ignored";
    }
    EXPECT_EQ(agCreatorTestSerial.GetInstanceCount(), 0);
}

TEST(GaugeComponents, UnknownNamesAndWrongTypesResolveToNothing) {
    EXPECT_FALSE(Resolve<Component>("GMIParallel").IsValid());
    // The name exists but its component is no LanguageService. The object made for the lookup has
    // to be released when the cast fails, which the next check confirms.
    EXPECT_FALSE(Resolve<LanguageService>("GMISerial").IsValid());
    EXPECT_EQ(agCreatorTestSerial.GetInstanceCount(), 0)
        << "the wrong-typed component is gone again";
}

TEST(GaugeComponents, TheFactoryListsRegisteredDescriptorsOnly) {
    const List<ComponentDescriptor>& descriptors =
        ComponentFactory::Instance().GetComponentDescriptors();
    int serial = 0;
    int nameless = 0;
    for (ListIterator<ComponentDescriptor> i = descriptors.Begin(); i.IsValid(); i++) {
        MapIterator<String, Anything> name = i.Current().Find("name");
        // The key is looked up with Find first, so a descriptor without a name is counted and not
        // read.
        if (!name.IsValid()) {
            ++nameless;
        } else if (name.GetValue().GetString() == String("GMISerial")) {
            // One entry with revision 1.7 shows that the factory does not compare revisions: the
            // later class has 1.9 and still does not replace the first. The naming service, tested
            // below, does compare them.
            ++serial;
            EXPECT_TRUE(i.Current()["version"] == Anything(String("$Revision: 1.7 $")));
        }
    }
    EXPECT_EQ(serial, 1);
    EXPECT_EQ(nameless, 0);
}

// A loader that offers one descriptor and remembers whether it was asked to resolve.
class OfferingLoader : public DllLoaderBase {
public:
    explicit OfferingLoader(const ComponentDescriptor& offered) { m_offered.Append(offered); }
    Diagnostics::String GetValueString() const override { return {}; }
    const List<ComponentDescriptor>& GetComponentDescriptors() override { return m_offered; }
    // Only counts the request and leaves the target pointer as it was, so resolving through this
    // loader yields no component.
    void Resolve(const String&, SmartPointer<Component>*) override { ++resolved; }
    void PrepareForUnload() override {}
    bool GetFunctionAdresses() override { return true; }
    bool LoadDLL() override { return true; }
    bool UnloadDLL() override { return true; }
    bool IsDLLLoaded() override { return true; }
    int resolved = 0;

private:
    List<ComponentDescriptor> m_offered;
};

struct RevisionCase {
    const char* name;
    const char* first;  // registered first
    const char* second; // offered afterwards
    bool secondWins;
};

// Each case registers two loaders for one name and checks which of them the naming service keeps.
class GaugeRevisions : public testing::TestWithParam<RevisionCase> {};

TEST_P(GaugeRevisions, TheHigherMiddleTokenWins) {
    const RevisionCase& c = GetParam();
    // A name of its own per case: the naming service is process-wide.
    const String name = String("Revision") + String(c.name);
    // The raw pointers are kept to read the `resolved` counters; ownership goes to the smart
    // pointers below.
    auto* first = new OfferingLoader(Descriptor(name.GetCharPointer(), c.first));
    auto* second = new OfferingLoader(Descriptor(name.GetCharPointer(), c.second));
    // Held here too: the loader that loses the name is let go by the naming service.
    const SmartPointer<DllLoaderBase> firstOwner(first);
    const SmartPointer<DllLoaderBase> secondOwner(second);
    NamingService& service = NamingService::Instance();
    service.RegisterComponents(firstOwner);
    service.RegisterComponents(secondOwner);
    // The test holds one reference and the naming service a second one while it keeps the loader.
    // If the second loader wins, the first drops to 1.
    EXPECT_EQ(firstOwner.GetReferenceCount(), c.secondWins ? 1u : 2u);
    SmartPointer<Component> none;
    service.Resolve(name, &none);
    // Exactly one loader may be asked, the one that holds the name at this point.
    EXPECT_EQ(first->resolved, c.secondWins ? 0 : 1);
    EXPECT_EQ(second->resolved, c.secondWins ? 1 : 0);
    NamingServiceIterator registered = service.GetNamingServiceIterator("name", Anything(name));
    // The iterator is advanced with MoveUpDown before Current is read. The assertion ends the test
    // if no entry has the name, since Current throws without a match.
    ASSERT_TRUE(registered.MoveUpDown(true));
    EXPECT_TRUE(registered.Current()["version"] ==
                Anything(String(c.secondWins ? c.second : c.first)));
}

// The middle one of three tokens is compared as a decimal number, not as a version: 1.10 reads as
// 1.1 and loses to 1.7. An equal revision does not replace the first. "1.9" alone has no middle
// token, so 2.0 cannot displace it, and "x" reads as 0, so 0.5 wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, GaugeRevisions,
    testing::Values(
        RevisionCase{"Newer", "$Revision: 1.7 $", "$Revision: 1.8 $", true},
        RevisionCase{"Older", "$Revision: 1.8 $", "$Revision: 1.7 $", false},
        RevisionCase{"TenReadsAsOnePointOne", "$Revision: 1.7 $", "$Revision: 1.10 $", false},
        RevisionCase{"SevenBeatsTen", "$Revision: 1.10 $", "$Revision: 1.7 $", true},
        RevisionCase{"Equal", "$Revision: 1.7 $", "$Revision: 1.7 $", false},
        RevisionCase{"OneTokenAgainstThree", "1.9", "$Revision: 2.0 $", false},
        RevisionCase{"NotANumberReadsAsZero", "$Revision: x $", "$Revision: 0.5 $", true}),
    [](const testing::TestParamInfo<RevisionCase>& info) { return std::string(info.param.name); });

TEST(GaugeRevisions, ADescriptorWithoutVersionNeverReplaces) {
    ComponentDescriptor withVersion = Descriptor("x", "$Revision: 1.7 $");
    ComponentDescriptor without = Descriptor("x", nullptr);
    // Both directions are false: a missing version neither wins nor can be beaten, and whichever
    // descriptor came first stays.
    EXPECT_FALSE(IsNewerRevision(withVersion, without));
    EXPECT_FALSE(IsNewerRevision(without, withVersion));
}

// A loader of a separate library that cannot be loaded, or exports nothing: the operations it
// inherits refuse, and the naming service swallows the refusal when resolving.
class FailingLoader : public DllLoaderBase {
public:
    FailingLoader(bool loads, bool exports) : m_loads(loads), m_exports(exports) {}
    Diagnostics::String GetValueString() const override { return {}; }
    bool GetFunctionAdresses() override { return m_exports; }
    // Assigns and returns in one step, so IsDLLLoaded later reports the outcome of this attempt.
    // Before a first attempt it reports false.
    bool LoadDLL() override { return m_loaded = m_loads; }
    bool UnloadDLL() override { return true; }
    bool IsDLLLoaded() override { return m_loaded; }

private:
    bool m_loads;
    bool m_exports;
    bool m_loaded = false;
};

TEST(GaugeLoaders, ALibraryThatCannotServeIsRefused) {
    struct Case {
        bool loads;
        bool exports;
        const char* refusal;
    };
    // The first case stops at loading, the second at looking up the functions. The third claims
    // success for both, but this loader stores no function addresses, so it is refused with the
    // same text as the second.
    for (const Case& c : {Case{false, false, "Can't load DLL"},
                          Case{true, false, "DLL doesn't export plugin functions"},
                          Case{true, true, "DLL doesn't export plugin functions"}}) {
        FailingLoader loader(c.loads, c.exports);
        try {
            loader.GetComponentDescriptors();
            // Reached only if the call returns without throwing.
            ADD_FAILURE() << c.refusal;
        } catch (const ExceptionDllLoader& e) {
            EXPECT_EQ(Text(e.GetExceptionText()), c.refusal);
        }
    }
    // Registered through a loader that lists a name and then fails to make it: no component and
    // no exception.
    class ListsButFails : public FailingLoader {
    public:
        // Listing is overridden and works from the loader's own list, while Resolve is inherited
        // and fails because LoadDLL returns false. The name therefore gets registered, and the
        // failure appears only when the component is requested.
        ListsButFails() : FailingLoader(false, false) {
            m_list.Append(Descriptor("BrokenLibraryPart", nullptr));
        }
        const List<ComponentDescriptor>& GetComponentDescriptors() override { return m_list; }

    private:
        List<ComponentDescriptor> m_list;
    };
    NamingService::Instance().RegisterComponents(SmartPointer<DllLoaderBase>(new ListsButFails()));
    EXPECT_FALSE(Resolve<Component>("BrokenLibraryPart").IsValid());
}

TEST(GaugeNamingService, IteratorsMatchByKeyAndValue) {
    List<ComponentDescriptor> list;
    list.Append(Descriptor("one", "$Revision: 1.1 $"));
    list.Append(Descriptor("two", nullptr));
    list.Append(Descriptor("three", "$Revision: 1.3 $"));
    struct Case {
        const char* key;
        Anything value;
        const char* first;
    };
    // An empty key matches any descriptor. A key with an empty value matches any descriptor that
    // has the key, and a key with a value needs both to agree. A new iterator already stands on
    // its first match, so Current can be read at once.
    const Case cases[] = {
        {"", Anything(), "one"},
        {"version", Anything(), "one"},
        {"version", Anything(String("$Revision: 1.3 $")), "three"},
        {"name", Anything(String("two")), "two"},
    };
    for (const Case& c : cases) {
        NamingServiceIterator i(list, c.key, c.value);
        EXPECT_EQ(Text(i.Current()["name"].GetString()), c.first) << c.key;
    }
    NamingServiceIterator versions(list, "version", Anything());
    // Passing false tests the current position without leaving it, so "one" is still current
    // afterwards.
    EXPECT_TRUE(versions.MoveUpDown(false)) << "the current position matches already";
    EXPECT_EQ(Text(versions.Current()["name"].GetString()), "one");
    NamingServiceIterator none(list, "name", Anything(String("four")));
    EXPECT_FALSE(none.MoveUpDown(true));
    // With no match left there is no current descriptor, and Current throws instead of returning
    // an empty one.
    EXPECT_THROW(none.Current(), ExceptionOutOfBound);
}

TEST(GaugeTranslation, AnswersOfTheLanguageService) {
    TestLanguage::translationThrows = false;
    EXPECT_EQ(Text(LanguageServiceInterface().GetTranslation("Red")), "translated Red");
    // From here the translation fails, and the second question decides the form of the key:
    // "(Red)" if the service wants parentheses, plain "Red" if not.
    TestLanguage::translationThrows = true;
    TestLanguage::parentheses = true;
    EXPECT_EQ(Text(LanguageServiceInterface().GetTranslation("Red")), "(Red)");
    TestLanguage::parentheses = false;
    EXPECT_EQ(Text(LanguageServiceInterface().GetTranslation("Red")), "Red");
    TestLanguage::questionThrows = true;
    // An exception from the second question counts as a no, so the caller still gets the key and
    // no exception.
    EXPECT_EQ(Text(LanguageServiceInterface().GetTranslation("Red")), "Red");
    // These flags would otherwise carry over into tests that run later in the same process.
    TestLanguage::translationThrows = false;
    TestLanguage::questionThrows = false;
    EXPECT_EQ(agCreatorTestLanguage.GetInstanceCount(), 0);
}

TEST(GaugeNamingService, CannotBeMadeAgainAfterRelease) {
    // The block runs in a child process, since releasing the naming service cannot be undone and
    // would break the tests that follow. The child reports its result through the exit code, and
    // _Exit ends it without running static destructors.
    EXPECT_EXIT(
        {
            NamingService::Instance();
            NamingService::ReleaseInstance();
            bool refused = false;
            try {
                // The release is final: the lookup asks for the instance again and gets an
                // exception, not a new empty service.
                Resolve<Component>("GMISerial");
            } catch (const ExceptionNamingService& e) {
                refused =
                    e.GetExceptionText() == String("Can't recreate instance of NamingService");
            }
            // Without the naming service a translation cannot be had either.
            bool translationRefused = false;
            try {
                LanguageServiceInterface();
            } catch (const ExceptionNamingService&) {
                translationRefused = true;
            }
            std::_Exit(refused && translationRefused ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(GaugeNamingService, TheFactoryCanBeMadeAgainEmpty) {
    // Creators register only once, when they are constructed at program start. A factory made
    // after the release therefore starts with no descriptors, and the child process keeps that
    // loss away from the other tests.
    EXPECT_EXIT(
        {
            ComponentFactory::ReleaseInstance();
            const bool empty =
                ComponentFactory::Instance().GetComponentDescriptors().GetItemCount() == 0;
            std::_Exit(empty ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

// Translation without a language service: the key itself. Checked in a process of its own where
// no "LanguageService" component is registered (the factory is emptied before the naming
// service is first made).
TEST(GaugeTranslation, WithoutALanguageServiceTheKeyItself) {
    // If TestLanguage were still found, the result would start with "translated " and differ from
    // the key.
    EXPECT_EXIT(
        {
            ComponentFactory::ReleaseInstance();
            const String key("Colorimetric.Observer");
            const bool same = Utilities::LanguageServiceInterface().GetTranslation(key) == key;
            std::_Exit(same ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
