// The data remover on a scratch data root: the built tool run as a child
// process for whole passes, the remover object for its internal results.
#include "remover/DataRemover.h"

#include "foundation/CalibInfoPrefFormat.h"
#include "foundation/Paths.h"
#include "remover/RemoverReport.h"
#include "support/FailingAllocation.h"
#include "support/TestSupport.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hl::uninstall {
namespace {

namespace fs = std::filesystem;

const fs::path kRemover = HL_DATA_REMOVER;
// A colon-separated path counts as ours by its first part, which must begin with the product
// folder name; the cases below change that part or the bytes around it.
constexpr char kOwnRecord[] = "MIRAL HueLedger:Data:QM04:SN0001:DAT00001.clb";

void WritePointer(const fs::path& folder, std::string_view colonPath) {
    fs::create_directories(folder);
    test::WriteFileBytes(folder / calibinfo::kFileName, calibinfo::Encode(1, colonPath));
}

// Takes raw bytes, so a case can store an encoding that was cut short or padded after Encode made
// it.
void WriteBytes(const fs::path& file, std::vector<std::uint8_t> bytes) {
    fs::create_directories(file.parent_path());
    test::WriteFileBytes(file, bytes);
}

// Asks about the entry itself, not its target: symlink_status does not follow links, so a kept
// link counts as present even if its target has gone.
bool Exists(const fs::path& p) {
    return fs::exists(fs::symlink_status(p));
}

// A scratch root with HUELEDGER_ROOT pointed at it; the data root holds the
// preference list and a record, which must survive every pass.
class DataRemoverTest : public ::testing::Test {
protected:
    // The environment variable is set before DataRoot() is called; the other order would give a
    // root outside the scratch folder.
    DataRemoverTest() {
        m_env.Set("HUELEDGER_ROOT", m_scratch.path().c_str());
        m_root = paths::DataRoot();
        test::WriteFileText(m_outside / "keep", "outside the data root");
    }
    // Tests here call remove_all and run deleting passes on m_root, so a root that is not directly
    // below the scratch folder must end the test first. A fatal failure in SetUp skips the test
    // body; ASSERT macros cannot be used in the constructor.
    void SetUp() override { ASSERT_EQ(m_root.parent_path(), m_scratch.path()); }
    void WriteRecordAndPreferences() {
        fs::create_directories(paths::DataFolder());
        test::WriteFileText(paths::DataFolder() / "DAT00001.clb", "record");
        test::WriteFileText(paths::PreferenceList(), "<plist/>");
    }

    test::ScratchDir m_scratch{"hl-remover"};
    test::ScratchDir m_outsideDir{"hl-remover-outside"};
    // Initialised from m_outsideDir, so it has to stay declared after it: members are built in
    // declaration order.
    const fs::path m_outside = m_outsideDir.path();
    test::ScopedEnv m_env;
    fs::path m_root; // set once HUELEDGER_ROOT points into the scratch folder
};

// One printer folder set up per case; the paths that must be gone and those
// that must stay afterwards (relative to the data root, or absolute outside it).
struct Case {
    const char* name;
    std::function<void(const fs::path& root, const fs::path& outside)> setUp;
    std::vector<fs::path> gone;
    std::vector<fs::path> kept;
};

// Every case expects the outcome Removed and result 0, also where a pointer file stays: a file the
// remover declines to delete is no failure. Only the gone and kept lists tell the cases apart.
TEST_F(DataRemoverTest, RemovesOwnPointerFilesAndTheFoldersTheyLeaveEmpty) {
    const fs::path index = "QM04/SN0001/000001";
    const std::vector<Case> cases = {
        {"own pointer file: it, its folder and their emptied parents go",
         [&](const fs::path& root, const fs::path&) { WritePointer(root / index, kOwnRecord); },
         {index / calibinfo::kFileName, index, "QM04/SN0001", "QM04"},
         {}},
        {"Finder files do not keep a folder",
         [&](const fs::path& root, const fs::path&) {
             // Finder files lie on two levels, beside the pointer file and in QM04, so the
             // emptiness check has to disregard them in a parent as well.
             WritePointer(root / index, kOwnRecord);
             test::WriteFileText(root / index / kFinderInfoName, "");
             test::WriteFileText(root / "QM04" / kFinderInfoName, "");
         },
         {index, "QM04"},
         {}},
        {"a name that only begins with the product folder name counts as ours",
         [&](const fs::path& root, const fs::path&) {
             WritePointer(root / index, "MIRAL HueLedgerOld:Data:x.clb");
         },
         {index, "QM04"},
         {}},
        {"an empty folder goes even without a pointer file",
         [&](const fs::path& root, const fs::path&) { fs::create_directories(root / index); },
         {"QM04"},
         {}},
        {"a pointer file into another product stays, with its folders",
         [&](const fs::path& root, const fs::path&) {
             WritePointer(root / index, "Other Product:Data:x.clb");
         },
         {},
         {index / calibinfo::kFileName}},
        {"a path that is not UTF-8 stays",
         [&](const fs::path& root, const fs::path&) {
             // The byte 0xff occurs in no UTF-8 text. The escape ends at the dot; a hex digit
             // straight after it would be read as part of it.
             WritePointer(root / index, "MIRAL HueLedger:Data:\xff.clb");
         },
         {},
         {index / calibinfo::kFileName}},
        {"a length that runs past the end stays",
         [&](const fs::path& root, const fs::path&) {
             auto bytes = calibinfo::Encode(1, kOwnRecord);
             // Two bytes fewer leave the stored length counting past the end of the file, although
             // the path still begins with our folder name.
             bytes.resize(bytes.size() - 2);
             WriteBytes(root / index / calibinfo::kFileName, bytes);
         },
         {},
         {index / calibinfo::kFileName}},
        {"a file too large for a pointer file stays",
         [&](const fs::path& root, const fs::path&) {
             auto bytes = calibinfo::Encode(1, kOwnRecord);
             // One byte over the limit, padded with zeros behind an otherwise valid encoding of
             // our own path, so that the size alone decides.
             bytes.resize(calibinfo::kMaxFileSize + 1, 0);
             WriteBytes(root / index / calibinfo::kFileName, bytes);
         },
         {},
         {index / calibinfo::kFileName}},
        {"another file keeps the folder of a deleted pointer file",
         [&](const fs::path& root, const fs::path&) {
             WritePointer(root / index, kOwnRecord);
             test::WriteFileText(root / index / "notes.txt", "mine");
         },
         {index / calibinfo::kFileName},
         {index / "notes.txt"}},
        {"a Finder folder with something in it is content, not a Finder file",
         [&](const fs::path& root, const fs::path&) {
             WritePointer(root / index, kOwnRecord);
             // A directory under the Finder file's name: going by the name alone would treat it as
             // disposable and lose the file x inside it.
             fs::create_directories(root / index / kFinderInfoName);
             test::WriteFileText(root / index / kFinderInfoName / "x", "");
         },
         {index / calibinfo::kFileName},
         {index / kFinderInfoName / "x"}},
        {"a link named like a pointer file is neither read nor followed",
         [&](const fs::path& root, const fs::path& outside) {
             // The target is a valid pointer file of ours, so following the link would show: the
             // target would be deleted or the link taken for a pointer file. Both must stay.
             WritePointer(outside / "p", kOwnRecord);
             fs::create_directories(root / index);
             fs::create_symlink(outside / "p" / calibinfo::kFileName,
                                root / index / calibinfo::kFileName);
         },
         {},
         {index / calibinfo::kFileName, m_outside / "p" / calibinfo::kFileName}},
        {"a link to a folder outside is not entered",
         [&](const fs::path& root, const fs::path& outside) {
             // Everything in the outside folder would be deletable inside the data root. If the
             // pass entered the link, the pointer file and the Finder file would both go.
             WritePointer(outside / "printer", kOwnRecord);
             test::WriteFileText(outside / "printer" / kFinderInfoName, "");
             fs::create_directories(root / "QM04");
             fs::create_directory_symlink(outside / "printer", root / "QM04" / "SN0001");
         },
         {},
         {"QM04/SN0001", m_outside / "printer" / calibinfo::kFileName,
          m_outside / "printer" / kFinderInfoName}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new data root. remove_all deletes links without following them,
        // so the outside files of the link cases survive; that folder is not reset, and its cases
        // use different names, "p" and "printer".
        fs::remove_all(m_root);
        WriteRecordAndPreferences();
        c.setUp(m_root, m_outside);

        const RemoverRun run = RunDataRemover(kRemover);
        EXPECT_EQ(run.outcome, RemoverOutcome::Removed) << run.error.message();
        // Fatal, as the next lines dereference the report; a failure here also ends the remaining
        // cases.
        ASSERT_TRUE(run.report);
        // Ties the report to the child just started.
        EXPECT_EQ(run.report->processId, run.childId);
        EXPECT_EQ(run.report->result, 0);

        for (const fs::path& p : c.gone) {
            EXPECT_FALSE(Exists(m_root / p)) << p;
        }
        for (const fs::path& p : c.kept) {
            // Joining an absolute path replaces the left side, so entries below m_outside are
            // checked where they are and relative ones below the data root.
            EXPECT_TRUE(Exists(m_root / p)) << p;
        }
        EXPECT_TRUE(Exists(paths::DataFolder() / "DAT00001.clb"));
        EXPECT_TRUE(Exists(paths::PreferenceList()));
        EXPECT_TRUE(Exists(m_outside / "keep"));
    }
}

TEST_F(DataRemoverTest, TheRootGoesOnlyWhenNothingOfOursRemains) {
    // Only pointer files and Finder files: the data root itself goes.
    WritePointer(m_root / "QM04/SN0001/000001", kOwnRecord);
    // A second printer folder: the root can go only after both trees have been emptied.
    WritePointer(m_root / "QM05/SN0002/000003", kOwnRecord);
    test::WriteFileText(m_root / kFinderInfoName, "");
    RemoverRun run = RunDataRemover(kRemover);
    EXPECT_EQ(run.outcome, RemoverOutcome::Removed);
    EXPECT_FALSE(Exists(m_root));
    EXPECT_TRUE(Exists(paths::Root()));

    // A missing root is no error.
    run = RunDataRemover(kRemover);
    EXPECT_EQ(run.outcome, RemoverOutcome::Removed);

    // The preference list alone keeps it.
    WritePointer(m_root / "QM04/SN0001/000001", kOwnRecord);
    // The first pass removed the data root; WritePointer has just created it again, so the list
    // has a folder to go into.
    test::WriteFileText(paths::PreferenceList(), "<plist/>");
    run = RunDataRemover(kRemover);
    EXPECT_EQ(run.outcome, RemoverOutcome::Removed);
    EXPECT_FALSE(Exists(m_root / "QM04"));
    EXPECT_TRUE(Exists(paths::PreferenceList()));
}

TEST_F(DataRemoverTest, TheReportOfASuccessfulRunIsTheProcessIdAndFourZeroBytes) {
    WriteRecordAndPreferences();
    const RemoverRun run = RunDataRemover(kRemover);
    ASSERT_TRUE(run.report);
    // Encodes the parsed report again and compares its first four bytes with the child's id in the
    // machine's byte order. The OR of the last four is zero only if each of them is.
    const auto bytes = EncodeRemoverReport(*run.report);
    const auto pid = static_cast<std::int32_t>(run.childId);
    EXPECT_EQ(std::memcmp(bytes.data(), &pid, 4), 0);
    EXPECT_EQ(bytes[4] | bytes[5] | bytes[6] | bytes[7], 0);
}

// Takes write permission from a folder for the life of the object. Deleting an entry needs write
// permission on the folder that holds it, not on the entry, so its direct entries cannot be
// removed while it can still be listed and entered. The destructor gives the permission back, also
// when an ASSERT or a skip leaves the scope early.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(fs::path folder) : m_folder(std::move(folder)) {
        ::chmod(m_folder.c_str(), 0555);
    }
    ~ReadOnlyFolder() { ::chmod(m_folder.c_str(), 0755); }

private:
    fs::path m_folder;
};

// The passes run as an ordinary user, for whom a read-only folder holds (root passes through it).
TEST_F(DataRemoverTest, FailuresAreReportedAndDoNotStopThePass) {
    WriteRecordAndPreferences();
    // A pointer file that cannot be removed (internal result 2), beside one
    // that can.
    WritePointer(m_root / "QM04/SN0001/000001", kOwnRecord);
    WritePointer(m_root / "QM05/SN0002/000001", kOwnRecord);
    // Carries the result and the two list sizes out of the lambda, where the operation object
    // ends.
    struct Pass {
        RemoverResult result;
        size_t found;
        size_t chosen;
    };
    {
        ReadOnlyFolder locked(m_root / "QM04/SN0001/000001");
        const auto pass = test::RunAsOrdinaryUser<Pass>({m_scratch.path()}, [&] {
            ClsClbPrefFileOperation operation;
            const RemoverResult result = operation.delPrefFileInputParam("MIRAL HueLedger", m_root);
            return Pass{result, operation.allPrefFiles().size(),
                        operation.prefFilesToDelete().size()};
        });
        // Comes before the check of the value, so that a machine that cannot switch users skips
        // the test and does not fail it.
        if (pass.unsupported) {
            GTEST_SKIP() << pass.why;
        }
        ASSERT_TRUE(pass.value) << pass.why;
        EXPECT_EQ(pass.value->result, RemoverResult::PointerFileKept);
        // Both pointer files are found and chosen; the locked one fails only at the deletion
        // itself, which is why both counts are 2 although one file stays.
        EXPECT_EQ(pass.value->found, 2u);
        EXPECT_EQ(pass.value->chosen, 2u);
    }
    EXPECT_TRUE(Exists(m_root / "QM04/SN0001/000001" / calibinfo::kFileName));
    // The other printer's tree goes completely in the same pass that could not delete QM04's file.
    EXPECT_FALSE(Exists(m_root / "QM05"));

    // An emptied folder that cannot be removed (internal result 3); the tool
    // reports 1 and exits with 1.
    struct PassAndTool {
        RemoverResult result;
        RemoverOutcome outcome;
        bool reported;
        std::int32_t reportedId;
        std::int32_t reportedResult;
        pid_t childId;
    };
    // The tool runs from a copy in the scratch folder, which the ordinary user reaches wherever
    // the build tree lies.
    const fs::path tool = m_scratch / "tool" / kRemover.filename();
    fs::create_directories(tool.parent_path());
    // copy_file takes over the permission bits too, so the copy stays executable. It lies beside
    // the data root, not in it, where the pass would meet it.
    fs::copy_file(kRemover, tool);
    {
        // Locked one level higher than before: 000001 itself is writable, so its pointer file
        // goes, but 000001 is an entry of SN0001 and cannot be removed.
        ReadOnlyFolder locked(m_root / "QM04/SN0001");
        const auto pass = test::RunAsOrdinaryUser<PassAndTool>({m_scratch.path()}, [&] {
            ClsClbPrefFileOperation operation;
            // The object's pass runs first, inside this initialiser, and deletes the pointer file.
            // The tool then finds only the emptied folder, fails on it again and reports 1 where
            // the object returned 3. The starting ids, 0 and -1, differ, so the later comparison
            // cannot succeed without a run.
            PassAndTool seen{operation.delPrefFileInputParam("MIRAL HueLedger", m_root),
                             RemoverOutcome::NotRun,
                             false,
                             0,
                             0,
                             -1};
            const RemoverRun run = RunDataRemover(tool);
            seen.outcome = run.outcome;
            seen.reported = run.report.has_value();
            seen.reportedId = run.report ? run.report->processId : 0;
            seen.reportedResult = run.report ? run.report->result : 0;
            seen.childId = run.childId;
            return seen;
        });
        ASSERT_TRUE(pass.value) << pass.why;
        EXPECT_EQ(pass.value->result, RemoverResult::FolderKept);
        EXPECT_FALSE(Exists(m_root / "QM04/SN0001/000001" / calibinfo::kFileName));
        EXPECT_TRUE(Exists(m_root / "QM04/SN0001/000001"));

        EXPECT_EQ(pass.value->outcome, RemoverOutcome::NotAllRemoved);
        ASSERT_TRUE(pass.value->reported);
        EXPECT_EQ(pass.value->reportedId, pass.value->childId);
        EXPECT_EQ(pass.value->reportedResult, 1);
    }
}

// The iterator's own descriptor on /proc/self/fd is counted as well, but equally in each call, so
// two counts can be compared with each other.
size_t OpenDescriptors() {
    return size_t(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// Memory that runs out at any point of a pass (internal result 4, which the tool reports as 1)
// ends the pass without harm: no folder is left open, and a later pass removes what is left.
TEST_F(DataRemoverTest, MemoryRunningOutAnywhereInThePassIsAnotherFailure) {
    WriteRecordAndPreferences();
    const size_t descriptors = OpenDescriptors();
    // Lets allocation 1 fail, then 2, then 3, until a pass ends without reaching the failing one;
    // by then each allocation of the pass has failed once.
    for (long n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        // Written again each round, since the pass before may have deleted some of it, and before
        // the failure is armed, so that only the pass itself runs short of memory.
        WritePointer(m_root / "QM04/SN0001/000001", kOwnRecord);
        WritePointer(m_root / "QM05/SN0002/000001", kOwnRecord);
        ClsClbPrefFileOperation operation;
        test::FailAllocationAfter(n);
        const RemoverResult result = operation.delPrefFileInputParam("MIRAL HueLedger", m_root);
        const bool failed = test::AllocationFailed();
        // Switched off before the checks, which allocate memory themselves.
        test::FailAllocationAfter(0);
        if (!failed) {
            EXPECT_EQ(result, RemoverResult::Success);
            // A first round without a failure would mean that no allocation was counted and
            // nothing was tested.
            EXPECT_GT(n, 1);
            break;
        }
        EXPECT_EQ(result, RemoverResult::OtherFailure);
        // Ends the loop should the failures never stop.
        ASSERT_LT(n, 100000);
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_FALSE(Exists(m_root / "QM04"));
    EXPECT_FALSE(Exists(m_root / "QM05"));
    EXPECT_TRUE(Exists(paths::DataFolder() / "DAT00001.clb"));
    EXPECT_TRUE(Exists(paths::PreferenceList()));
}

// The whole pass answers an empty argument with a result, the single steps with an exception. The
// pointer file is one that valid arguments would delete, so its survival shows that nothing was
// touched.
TEST_F(DataRemoverTest, AnEmptyArgumentEndsThePassBeforeAnyDeletion) {
    WritePointer(m_root / "QM04/SN0001/000001", kOwnRecord);
    ClsClbPrefFileOperation operation;
    EXPECT_EQ(operation.delPrefFileInputParam("", m_root), RemoverResult::EmptyArgument);
    EXPECT_EQ(operation.delPrefFileInputParam("MIRAL HueLedger", ""), RemoverResult::EmptyArgument);
    EXPECT_THROW((void)operation.isDeletableFile("", "MIRAL HueLedger"), CLBOPParameterExeption);
    EXPECT_THROW((void)operation.setAllPathToArrayData(""), CLBOPParameterExeption);
    EXPECT_TRUE(Exists(m_root / "QM04/SN0001/000001" / calibinfo::kFileName));
}

// Calls the steps singly, in the order they need: list the tree, choose our pointer files, delete.
// deleteTrgFile is given only the root and works from the lists the object holds. Inner folders
// come first because a folder can be removed only once it is empty: 000001, then SN0001, then
// QM04.
TEST_F(DataRemoverTest, FoldersAreListedInnerFirstAndTheRootLast) {
    WritePointer(m_root / "QM04/SN0001/000001", kOwnRecord);
    ClsClbPrefFileOperation operation;
    EXPECT_EQ(operation.setAllPathToArrayData(m_root), 1);
    EXPECT_EQ(operation.allFolders(),
              (std::vector<fs::path>{m_root / "QM04/SN0001/000001", m_root / "QM04/SN0001",
                                     m_root / "QM04"}));
    EXPECT_EQ(operation.setDelPrefPathToArrayData("MIRAL HueLedger"), 1);
    EXPECT_EQ(operation.deleteTrgFile(m_root), RemoverResult::Success);
    // The listing above did not contain the root; it is in the list, as the last entry, only after
    // deleteTrgFile.
    EXPECT_EQ(operation.allFolders().back(), m_root);
    EXPECT_FALSE(Exists(m_root));
}

} // namespace
} // namespace hl::uninstall
