/*
 * Tests the way from a folder of bundles to a working plug-in object, using real shared libraries.
 * Prebuilt fixtures are copied into a scratch family folder, some with altered bytes, then listed,
 * checked against this process's processor, loaded and asked for instances. Loaded code outlives
 * its files and a bundle is recognised under different spellings of its path, so tests that need
 * separate plug-ins install separate copies. The last parts check descriptors built in memory and
 * how code finds the bundle it was loaded from.
 */
#include "plugins/PlugInLoader.h"

#include "LoaderTestProtocol.h"
#include "foundation/OwnBundle.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <link.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace hl {
namespace {

namespace fs = std::filesystem;
using test::LoaderTestProtocol;
using Bytes = std::vector<std::uint8_t>;

// Must hold <fixture>.bundle/<fixture>.so for each fixture name used below.
const fs::path kFixtures = HL_LOADER_FIXTURE_DIR;

Bytes ReadFile(const fs::path& path) {
    return test::ReadFileBytes(path);
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    test::WriteFileBytes(path, bytes);
}

// A private temporary plug-ins family folder, removed afterwards.
class PlugInLoaderTest : public ::testing::Test {
protected:
    // Copies a fixture's executable into family/<name>.bundle/<name>.so (with an empty
    // Resources folder), changing its bytes first when asked.
    fs::path Install(const std::string& fixture, const std::string& name,
                     const std::function<void(Bytes&)>& change = {}) {
        // The folder and the library must share the name, because the loader derives the library's
        // file name from the folder's.
        const fs::path bundle = m_family / (name + ".bundle");
        fs::create_directories(bundle / "Resources");
        Bytes bytes = ReadFile(kFixtures / (fixture + ".bundle") / (fixture + ".so"));
        // Install returns a value, so a fatal ASSERT cannot be used here; a short or unbuilt
        // fixture is recorded as a failure and the test runs on.
        EXPECT_GT(bytes.size(), sizeof(ElfW(Ehdr))) << "fixture " << fixture << " not built";
        // A null function pointer from the load table becomes an empty std::function, which tests
        // false and leaves the bytes as built.
        if (change) {
            change(bytes);
        }
        WriteFile(bundle / (name + ".so"), bytes);
        return bundle;
    }

    // Declared before m_family, which is initialised from it; members are built in declaration
    // order.
    test::ScratchDir m_scratch{"hl-loader"};
    const fs::path m_family = m_scratch.path();
};

// ---------------------------------------------------------------------------------------------
// Listing and finding bundles

TEST_F(PlugInLoaderTest, ListsBundleFoldersOnlySortedByName) {
    // "plain" lacks the suffix and ".bundle" has nothing in front of it, so neither may be listed.
    // "A" and "a" differ only in case and show that capitals sort first.
    for (const char* folder : {"b.bundle", "A.bundle", "a.bundle", "plain", ".bundle"}) {
        fs::create_directories(m_family / folder);
    }
    // A regular file with the right suffix is still not a bundle.
    WriteFile(m_family / "file.bundle", Bytes{1});
    WriteFile(m_family / "notes.txt", Bytes{1});
    // A link to a folder counts as a folder and is listed under its own name, not its target's.
    fs::create_directory_symlink(m_family / "b.bundle", m_family / "link.bundle");

    const std::vector<fs::path> expected = {m_family / "A.bundle", m_family / "a.bundle",
                                            m_family / "b.bundle", m_family / "link.bundle"};
    EXPECT_EQ(ListBundles(m_family), expected);
    // A missing family folder and a path that is a file both give an empty list instead of an
    // exception.
    EXPECT_TRUE(ListBundles(m_family / "missing").empty());
    EXPECT_TRUE(ListBundles(m_family / "notes.txt").empty());
}

TEST_F(PlugInLoaderTest, FindsBundleByPlainNameOnly) {
    // Folders that an unchecked name would reach.
    for (const char* folder :
         {"Engine.bundle", ".bundle", "..bundle", "...bundle", "sub/x.bundle", "A"}) {
        fs::create_directories(m_family / folder);
    }
    EXPECT_EQ(FindBundle(m_family, "Engine"), m_family / "Engine.bundle");
    EXPECT_TRUE(FindBundle(m_family, "Missing").empty());
    for (const std::string& name :
         {std::string(""), std::string("."), std::string(".."), std::string("sub/x"),
          std::string("../plugins/x"), std::string("A\0B", 3)}) {
        // With the suffix simply appended, "" would reach ".bundle", "." would reach "..bundle"
        // and ".." would reach "...bundle", which all exist. The last name holds a null character,
        // where system calls stop reading, so it would reach the folder "A".
        EXPECT_TRUE(FindBundle(m_family, name).empty()) << "name: " << name;
    }
}

TEST(BundleExecutablePathTest, NamesTheExecutableAfterTheFolder) {
    EXPECT_EQ(BundleExecutablePath("/p/Engine.bundle"), fs::path("/p/Engine.bundle/Engine.so"));
    // A trailing slash makes the path's last component empty, so it has to be ignored before the
    // name is taken.
    EXPECT_EQ(BundleExecutablePath("/p/Engine.bundle/"), fs::path("/p/Engine.bundle/Engine.so"));
    EXPECT_TRUE(BundleExecutablePath("/p/Engine").empty());
    // std::filesystem treats ".bundle" as a name without an extension, and no executable name
    // could be formed from it anyway.
    EXPECT_TRUE(BundleExecutablePath("/p/.bundle").empty());
    EXPECT_TRUE(BundleExecutablePath("").empty());
}

// ---------------------------------------------------------------------------------------------
// Processor check and load status, one table

// Another processor than the one the fixture (and so this process) was built for.
void SetMachine(Bytes& b) {
    uint16_t machine = 0;
    // Copied with memcpy because the field is two bytes wide inside a plain byte buffer.
    std::memcpy(&machine, b.data() + offsetof(ElfW(Ehdr), e_machine), sizeof machine);
    // x86-64 becomes AArch64 and anything else becomes x86-64, so the result differs from the
    // starting value on any build machine.
    machine = machine == EM_X86_64 ? EM_AARCH64 : EM_X86_64;
    std::memcpy(b.data() + offsetof(ElfW(Ehdr), e_machine), &machine, sizeof machine);
}
void FlipClass(Bytes& b) {
    // Just the identification byte changes; the rest of the header keeps its real word size, so a
    // check has to judge by this byte.
    b[EI_CLASS] = b[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64;
}
void FlipByteOrder(Bytes& b) {
    b[EI_DATA] = b[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB;
}
void UnknownClass(Bytes& b) {
    // Neither 32-bit nor 64-bit, so the file counts as unreadable rather than as built for another
    // processor.
    b[EI_CLASS] = ELFCLASSNONE;
}
void HeaderOnly(Bytes& b) {
    // The header stays whole and truthful, so the processor check passes, but the program headers
    // and code it points to are gone and opening must fail.
    b.resize(sizeof(ElfW(Ehdr)));
}
void HeaderLessOneByte(Bytes& b) {
    // The longest file that still lacks a complete header, which pins the length check to the
    // exact byte.
    b.resize(sizeof(ElfW(Ehdr)) - 1);
}
void MagicOnly(Bytes& b) {
    // Keeps the four bytes that mark an ELF file and nothing after them, so even the class byte is
    // missing.
    b.resize(SELFMAG);
}
void Empty(Bytes& b) {
    b.clear();
}
void NotElf(Bytes& b) {
    const std::string script = "#!/bin/sh\necho not a library\n";
    b.assign(script.begin(), script.end());
    // Pads the 29-byte script with 571 spaces, well past the size of an ELF header, so it is
    // refused for its content and not for being short.
    b.resize(600, ' ');
}

// Which files the test puts on disk before it asks the loader.
enum class Layout {
    Executable,         // <Name>.bundle/<Name>.so from a fixture
    NoExecutable,       // bundle folder without <Name>.so
    ExecutableIsFolder, // <Name>.so is a folder
    NoBundle,           // the bundle folder does not exist
};

// One row of the load table. The name serves as bundle name and as test name suffix, so it must be
// unique and made of letters and digits. The fixture may be null only when the layout is not
// Executable, since Install builds a string from it.
struct LoadCase {
    const char* name;
    Layout layout;
    const char* fixture;
    void (*change)(Bytes&);
    bool currentArchitecture;
    PlugInLoadStatus status;
};

// Lets GoogleTest show a row by its name in failure output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const LoadCase& c) {
    return out << c.name;
}

class LoadTableTest : public PlugInLoaderTest, public ::testing::WithParamInterface<LoadCase> {};

// Builds the row's layout, then puts the same bundle through the processor check and the loader,
// so that both answers are compared for one set of files.
TEST_P(LoadTableTest, ChecksProcessorAndLoads) {
    const LoadCase& c = GetParam();
    const fs::path bundle = m_family / (std::string(c.name) + ".bundle");
    switch (c.layout) {
    case Layout::Executable:
        Install(c.fixture, c.name, c.change);
        break;
    case Layout::NoExecutable:
        fs::create_directories(bundle / "Resources");
        break;
    case Layout::ExecutableIsFolder:
        fs::create_directories(bundle / (std::string(c.name) + ".so"));
        break;
    case Layout::NoBundle:
        // Nothing is created, so both calls below receive a path that does not exist.
        break;
    }

    // False covers a foreign processor as well as a missing or unreadable file; the load status
    // below tells these apart.
    EXPECT_EQ(IsBundleCurrentArchitecture(bundle), c.currentArchitecture);
    const PlugInLoadResult result = LoadPlugInBundle(bundle);
    EXPECT_EQ(result.status, c.status) << result.message;
    // The pointer is set exactly when the status is Loaded, so callers may test either one.
    EXPECT_EQ(result.plugIn != nullptr, c.status == PlugInLoadStatus::Loaded);
    if (c.status != PlugInLoadStatus::Loaded) {
        // A refusal must come with a message for the user or the log.
        EXPECT_FALSE(result.message.empty());
    }
}

constexpr auto kLoaded = PlugInLoadStatus::Loaded;
constexpr auto kNoExecutable = PlugInLoadStatus::NoExecutable;
constexpr auto kOtherProcessor = PlugInLoadStatus::OtherProcessor;
constexpr auto kCannotOpen = PlugInLoadStatus::CannotOpen;
constexpr auto kNoPrincipalClass = PlugInLoadStatus::NoPrincipalClass;
constexpr const char* kGood = "LoaderTestConforming";

// WrongVersion still loads, because a protocol version matters when an instance is requested, not
// at load time. HeaderOnly is the row where the processor check passes and opening then fails. A
// foreign machine, word size or byte order gives OtherProcessor, while damaged or non-ELF files
// give CannotOpen.
INSTANTIATE_TEST_SUITE_P(
    Bundles, LoadTableTest,
    ::testing::Values(
        LoadCase{"Conforming", Layout::Executable, kGood, nullptr, true, kLoaded},
        LoadCase{"WrongVersion", Layout::Executable, "LoaderTestWrongVersion", nullptr, true,
                 kLoaded},
        LoadCase{"BadDescriptor", Layout::Executable, "LoaderTestBadDescriptor", nullptr, true,
                 kNoPrincipalClass},
        LoadCase{"NoDescriptor", Layout::Executable, "LoaderTestNoDescriptor", nullptr, true,
                 kNoPrincipalClass},
        LoadCase{"OtherMachine", Layout::Executable, kGood, SetMachine, false, kOtherProcessor},
        LoadCase{"OtherWordSize", Layout::Executable, kGood, FlipClass, false, kOtherProcessor},
        LoadCase{"OtherByteOrder", Layout::Executable, kGood, FlipByteOrder, false,
                 kOtherProcessor},
        LoadCase{"UnknownClass", Layout::Executable, kGood, UnknownClass, false, kCannotOpen},
        LoadCase{"HeaderOnly", Layout::Executable, kGood, HeaderOnly, true, kCannotOpen},
        LoadCase{"TruncatedHeader", Layout::Executable, kGood, HeaderLessOneByte, false,
                 kCannotOpen},
        LoadCase{"MagicOnly", Layout::Executable, kGood, MagicOnly, false, kCannotOpen},
        LoadCase{"EmptyFile", Layout::Executable, kGood, Empty, false, kCannotOpen},
        LoadCase{"NotElf", Layout::Executable, kGood, NotElf, false, kCannotOpen},
        LoadCase{"NoExecutable", Layout::NoExecutable, nullptr, nullptr, false, kNoExecutable},
        LoadCase{"ExecutableIsFolder", Layout::ExecutableIsFolder, nullptr, nullptr, false,
                 kNoExecutable},
        LoadCase{"NoBundle", Layout::NoBundle, nullptr, nullptr, false, kNoExecutable}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(PlugInLoaderTest, FolderNotNamedBundleHasNoExecutable) {
    const fs::path bundle = Install(kGood, "Plain");
    const fs::path folder = m_family / "Plain";
    // The folder still holds a good Plain.so; losing the suffix is the sole reason for the
    // refusal.
    fs::rename(bundle, folder);
    EXPECT_FALSE(IsBundleCurrentArchitecture(folder));
    EXPECT_EQ(LoadPlugInBundle(folder).status, kNoExecutable);
}

// ---------------------------------------------------------------------------------------------
// Loaded plug-ins

TEST_F(PlugInLoaderTest, LoadedPlugInDescribesBundleAndClass) {
    const fs::path bundle = Install(kGood, "Engine");
    const PlugInLoadResult result = LoadPlugInBundle(bundle);
    ASSERT_EQ(result.status, kLoaded) << result.message;
    const LoadedPlugIn& plugIn = *result.plugIn;

    // The loader reports resolved paths, so the expected values are resolved too, in case the
    // temporary folder is reached through a link.
    const fs::path canonical = fs::canonical(bundle);
    EXPECT_EQ(plugIn.BundlePath(), canonical);
    EXPECT_EQ(plugIn.Name(), "Engine");
    EXPECT_EQ(plugIn.ResourcesPath(), canonical / "Resources");
    EXPECT_EQ(plugIn.ClassName(), test::kConformingClassName);

    struct Conformance {
        std::string_view protocol;
        uint32_t version;
        bool conforms;
    };
    // Name and version must both match exactly. One version lower or higher is refused, and so are
    // a shortened and a lengthened protocol name, which rules out prefix comparison. The second
    // protocol shows that the whole list is searched, not just one entry.
    const Conformance table[] = {
        {LoaderTestProtocol::kProtocolName, LoaderTestProtocol::kProtocolVersion, true},
        {LoaderTestProtocol::kProtocolName, LoaderTestProtocol::kProtocolVersion - 1, false},
        {LoaderTestProtocol::kProtocolName, LoaderTestProtocol::kProtocolVersion + 1, false},
        {test::kLoaderOtherProtocolName, test::kLoaderOtherProtocolVersion, true},
        {"LoaderTestProto", LoaderTestProtocol::kProtocolVersion, false},
        {"LoaderTestProtocolX", LoaderTestProtocol::kProtocolVersion, false},
        {"", 0, false},
    };
    for (const Conformance& c : table) {
        EXPECT_EQ(plugIn.ConformsTo(c.protocol, c.version), c.conforms)
            << c.protocol << " v" << c.version;
    }
}

TEST_F(PlugInLoaderTest, InstanceWorksAndFindsItsOwnResources) {
    // Installed under another name than it was built with: the plug-in must find the folder it
    // was actually loaded from.
    const fs::path bundle = Install(kGood, "Relocated");
    const PlugInLoadResult result = LoadPlugInBundle(bundle);
    ASSERT_EQ(result.status, kLoaded) << result.message;

    // The caller owns the new instance, hence the unique_ptr.
    std::unique_ptr<LoaderTestProtocol> instance(
        CreateInstance<LoaderTestProtocol>(*result.plugIn));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Answer(), test::kConformingAnswer);
    // Resolved like the loader's own paths, and it must name "Relocated", not the fixture's
    // build-time name.
    EXPECT_EQ(fs::path(instance->ResourcesFolder()), fs::canonical(bundle) / "Resources");
}

TEST_F(PlugInLoaderTest, NoInstanceWithoutConformance) {
    const PlugInLoadResult result = LoadPlugInBundle(Install("LoaderTestWrongVersion", "Wrong"));
    ASSERT_EQ(result.status, kLoaded) << result.message;

    // Conformance is checked before the factory is called, so a version mismatch gives null even
    // though the bundle is loaded.
    EXPECT_EQ(CreateInstance<LoaderTestProtocol>(*result.plugIn), nullptr);
    // The factory itself would have made one: the check is what refused it.
    std::unique_ptr<LoaderTestProtocol> unchecked(static_cast<LoaderTestProtocol*>(
        result.plugIn->CreateRaw(LoaderTestProtocol::kProtocolName)));
    ASSERT_NE(unchecked, nullptr);
    EXPECT_EQ(unchecked->Answer(), test::kWrongVersionAnswer);
}

TEST_F(PlugInLoaderTest, SameBundleLoadsOnce) {
    const fs::path bundle = Install(kGood, "Once");
    // Gives the same folder a second name inside the family, used as one of the spellings below.
    fs::create_directory_symlink(bundle, m_family / "Alias.bundle");

    const LoadedPlugIn* first = LoadPlugInBundle(bundle).plugIn;
    ASSERT_NE(first, nullptr);
    // A trailing slash, a "." component and a link all resolve to one folder, so the same object
    // must come back each time.
    for (const fs::path& spelling : {bundle, fs::path(bundle.string() + "/"),
                                     m_family / "." / "Once.bundle", m_family / "Alias.bundle"}) {
        EXPECT_EQ(LoadPlugInBundle(spelling).plugIn, first) << spelling;
    }

    // Still answered after its files are gone: the code stays loaded.
    fs::remove_all(bundle);
    // The empty folder lets the path resolve again, but there is no library in it, so the answer
    // can only come from the earlier load.
    fs::create_directories(bundle);
    EXPECT_EQ(LoadPlugInBundle(bundle).plugIn, first);

    // Another copy is another plug-in.
    const LoadedPlugIn* other = LoadPlugInBundle(Install(kGood, "Twice")).plugIn;
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
}

TEST_F(PlugInLoaderTest, ALinkToALoadedBundlesLibraryIsNotAnotherPlugIn) {
    // The loader hands back the library already loaded for a second name of its file, whose
    // code would go on reading the first bundle's resources as this bundle's.
    const struct {
        const char* name;
        bool symbolic;
    } kLinks[] = {{"Symbolic", true}, {"Hard", false}};
    for (const auto& link : kLinks) {
        SCOPED_TRACE(link.name);
        // The link kind is part of each name, because the first round's bundles remain on disk and
        // loaded during the second.
        const std::string original = std::string(link.name) + "Original";
        const fs::path bundle = Install(kGood, original);
        const PlugInLoadResult first = LoadPlugInBundle(bundle);
        ASSERT_EQ(first.status, kLoaded) << first.message;

        const fs::path linked = m_family / (std::string(link.name) + "Linked.bundle");
        fs::create_directories(linked / "Resources");
        const fs::path library = bundle / (original + ".so");
        const fs::path name = linked / (std::string(link.name) + "Linked.so");
        if (link.symbolic) {
            fs::create_symlink(library, name);
        } else {
            fs::create_hard_link(library, name);
        }
        const PlugInLoadResult second = LoadPlugInBundle(linked);
        EXPECT_EQ(second.status, kCannotOpen);
        EXPECT_EQ(second.plugIn, nullptr);
        // The message must name the bundle that already holds the library, so that the user can
        // find the clash.
        EXPECT_NE(second.message.find(fs::canonical(bundle).string()), std::string::npos)
            << second.message;

        // The first bundle's plug-in is untouched and still reads its own resources.
        EXPECT_EQ(LoadPlugInBundle(bundle).plugIn, first.plugIn);
        std::unique_ptr<LoaderTestProtocol> instance(
            CreateInstance<LoaderTestProtocol>(*first.plugIn));
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(fs::path(instance->ResourcesFolder()), fs::canonical(bundle) / "Resources");
    }
}

TEST_F(PlugInLoaderTest, ConcurrentLoadsAnswerOneObject) {
    const fs::path bundle = Install(kGood, "Shared");
    constexpr int kThreads = 8;
    // Sized before the threads start, so each thread writes its own element and no lock or
    // reallocation is involved.
    std::vector<const LoadedPlugIn*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop goes on changing i while the thread
        // runs.
        threads.emplace_back([&, i] { seen[i] = LoadPlugInBundle(bundle).plugIn; });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // Without this check, eight failed loads would all be null and pass as equal.
    ASSERT_NE(seen[0], nullptr);
    for (const LoadedPlugIn* p : seen) {
        EXPECT_EQ(p, seen[0]);
    }
}

// ---------------------------------------------------------------------------------------------
// Descriptor validation

void* NoInstance(const char*) {
    return nullptr;
}

TEST(PrincipalClassTest, AcceptsOnlyUsableDescriptors) {
    // Static, so that the lambdas in the table can use the lists without capturing them.
    static const HLProtocolConformance kOne[] = {{"P", 1}};
    // The missing name sits in the second entry, so a check that looks at the first one alone
    // would accept the list.
    static const HLProtocolConformance kUnnamed[] = {{"P", 1}, {nullptr, 1}};
    const HLPrincipalClass good = {HL_PRINCIPAL_CLASS_DESCRIPTOR_VERSION, "C", kOne, 1,
                                   &NoInstance};

    struct Case {
        const char* name;
        std::function<void(HLPrincipalClass&)> change;
        bool usable;
    };
    // Each change starts from the valid descriptor. A null list is fine with a count of 0 but not
    // with the original count of 1. The two oversized counts keep the one-entry list, so the count
    // has to be refused before the list is walked, or the walk would run past its end.
    const Case cases[] = {
        {"valid", [](HLPrincipalClass&) {}, true},
        {"no protocols", [](HLPrincipalClass& d) { d.protocols = nullptr, d.protocolCount = 0; },
         true},
        {"unknown descriptor version", [](HLPrincipalClass& d) { d.descriptorVersion = 2; }, false},
        {"descriptor version 0", [](HLPrincipalClass& d) { d.descriptorVersion = 0; }, false},
        {"no class name", [](HLPrincipalClass& d) { d.className = nullptr; }, false},
        {"no factory", [](HLPrincipalClass& d) { d.create = nullptr; }, false},
        {"count without list", [](HLPrincipalClass& d) { d.protocols = nullptr; }, false},
        {"unnamed protocol",
         [](HLPrincipalClass& d) { d.protocols = kUnnamed, d.protocolCount = 2; }, false},
        {"count beyond bound",
         [](HLPrincipalClass& d) { d.protocolCount = HL_PRINCIPAL_CLASS_MAX_PROTOCOLS + 1; },
         false},
        {"huge count", [](HLPrincipalClass& d) { d.protocolCount = 0xFFFFFFFFu; }, false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that changes do not add up.
        HLPrincipalClass descriptor = good;
        c.change(descriptor);
        EXPECT_EQ(IsUsablePrincipalClass(&descriptor), c.usable) << c.name;
    }
    EXPECT_FALSE(IsUsablePrincipalClass(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Finding one's own bundle

TEST_F(PlugInLoaderTest, OwnBundleNeedsFolderNamedAfterLibrary) {
    // The conforming fixture reports OwnResourcesPath from inside itself; load it directly
    // (bypassing the loader, which only loads proper bundles) from several layouts.
    struct Case {
        const char* relativeLibrary;
        const char* expectedResources; // relative to the family folder, "" for none
    };
    // The library keeps its name while the folder varies: a wrong stem and a missing suffix must
    // both give no bundle. The Resources folder is never created here, so the answer comes from
    // the path alone.
    const Case cases[] = {
        {"Good.bundle/Good.so", "Good.bundle/Resources"},
        {"Other.bundle/Good.so", ""},
        {"Plain/Good.so", ""},
    };
    const Bytes bytes =
        ReadFile(kFixtures / (std::string(kGood) + ".bundle") / (std::string(kGood) + ".so"));
    for (const Case& c : cases) {
        const fs::path library = m_family / c.relativeLibrary;
        fs::create_directories(library.parent_path());
        // Each case writes a file of its own; if they shared one, dlopen would return the first
        // library and its path again.
        WriteFile(library, bytes);
        // RTLD_NOW makes an unresolved symbol fail here and not in a later call, and RTLD_LOCAL
        // keeps the equal symbols of the copies out of each other's lookup.
        void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        auto get =
            reinterpret_cast<HLPrincipalClassFunction>(::dlsym(handle, HL_PRINCIPAL_CLASS_SYMBOL));
        ASSERT_NE(get, nullptr);
        // Calls the library's factory directly, with no conformance check in between.
        std::unique_ptr<LoaderTestProtocol> instance(
            static_cast<LoaderTestProtocol*>(get()->create(LoaderTestProtocol::kProtocolName)));
        ASSERT_NE(instance, nullptr);
        // Joining the family folder with "" would give the folder itself plus a slash, so "none"
        // has to be turned into an empty path explicitly.
        const fs::path expected =
            *c.expectedResources == '\0' ? fs::path() : m_family / c.expectedResources;
        EXPECT_EQ(fs::path(instance->ResourcesFolder()), expected) << c.relativeLibrary;
        // Never closed: the instance's code must stay mapped until the process ends.
    }
}

// Gives an address inside the test executable, which does not sit in a bundle.
int FunctionOfTheTestProgram() {
    return 0;
}

TEST(OwnBundleTest, EmptyOutsideABundle) {
    // A null address belongs to no library and yields an empty path.
    EXPECT_TRUE(OwnBundlePath(nullptr).empty());
    EXPECT_TRUE(OwnResourcesPath(nullptr).empty());
    const void* inProgram = reinterpret_cast<const void*>(&FunctionOfTheTestProgram);
    EXPECT_TRUE(OwnBundlePath(inProgram).empty());
    EXPECT_TRUE(OwnResourcesPath(inProgram).empty());
    // An address in the C library covers a real shared library that lives outside any bundle.
    const void* inLibc = reinterpret_cast<const void*>(&::strlen);
    EXPECT_TRUE(OwnBundlePath(inLibc).empty());
}

} // namespace
} // namespace hl
