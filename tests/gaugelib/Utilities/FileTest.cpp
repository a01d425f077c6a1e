/*
 * Exercises files, folders, searches and the extension-to-type table against real files in scratch
 * folders. Most tests build a small tree, open it through File::NewInstance or
 * Directory::NewInstance, and compare the answers or exception texts with what is on disk. Lines
 * and FilesTaken turn a whole reading loop or search into one value, so that tables of cases can
 * be compared directly. Some tests depend on process-wide state, the TZ variable, the user's
 * rights or the working folder, and set it up themselves.
 */
#include "gaugelib/Utilities/File.h"

#include "GaugeTestSupport.h"
#include "support/TestSupport.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using gaugetest::Text;

using namespace Utilities;
using hl::test::ScratchDir;
using hl::test::WriteFileText;

String Path(const std::filesystem::path& p) {
    return String(p.string());
}

// Every line GetLine gives until EndOfFile, at most `limit` of them.
std::vector<std::string> Lines(const std::filesystem::path& file, int limit = 50) {
    SmartPointer<File> f = File::NewInstance(Path(file));
    f->Open(File::FileModeText);
    std::vector<std::string> lines;
    // The limit keeps a reader that never reports the end of the file from hanging the test; the
    // comparison of the lines then fails instead.
    while (!f->EndOfFile() && static_cast<int>(lines.size()) < limit) {
        lines.push_back(Text(f->GetLine()));
    }
    f->Close();
    return lines;
}

TEST(GaugeFilePaths, SeparatorFormsAreTextFunctions) {
    EXPECT_EQ(Text(Directory_POSIX::ConvSeperatorDependend("/a/b/")), ":a:b:");
    EXPECT_EQ(Text(Directory_POSIX::ConvSeperatorIndependend("Vol:a:b:")), "Vol/a/b/");
    EXPECT_EQ(Text(Directory_POSIX::ConvSeperatorDependend("")), "");
    EXPECT_EQ(Text(Directory_POSIX::ConvSeperatorIndependend("")), "");
}

TEST(GaugeFileLines, LineEndsAndTheEndOfFile) {
    const ScratchDir scratch("gaugelib-lines");
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    };
    // The end of the file shows only once a read has run into it. After "a\nb\n" two reads stop at
    // their LF, so a third is made and gives an empty line; an empty file likewise gives one. Only
    // a CR at the start of a line is dropped, so "abc\r" keeps the one before its LF.
    const Case cases[] = {
        {"leading CR dropped, trailing CR kept", "\r\nabc\r\n", {"", "abc\r", ""}},
        {"no final LF", "abc", {"abc"}},
        {"final LF gives one more empty line", "a\nb\n", {"a", "b", ""}},
        {"only the first CR of a line goes", "\r\rx\n", {"\rx", ""}},
        {"empty file", "", {""}},
    };
    for (const Case& c : cases) {
        const auto file = scratch / "lines.txt";
        WriteFileText(file, c.content);
        EXPECT_EQ(Lines(file), c.lines) << c.name;
    }
}

TEST(GaugeFileLines, ALineLongerThan999CharactersIsReadWhole) {
    const ScratchDir scratch("gaugelib-long");
    // With "next" behind it, the test also shows that reading resumes right after the long line's
    // LF and that no piece of the line is left over.
    const std::string longLine(1500, 'x');
    WriteFileText(scratch / "long.txt", longLine + "\nnext");
    const std::vector<std::string> lines = Lines(scratch / "long.txt");
    ASSERT_EQ(lines.size(), 2u) << "the reading loop ends";
    EXPECT_EQ(lines[0], longLine);
    EXPECT_EQ(lines[1], "next");
}

TEST(GaugeFile, ReadWriteAndNames) {
    const ScratchDir scratch("gaugelib-file");
    const auto path = scratch / "f.csv";
    // Making the object for a missing file succeeds; only Open fails.
    SmartPointer<File> missing = File::NewInstance(Path(path));
    EXPECT_FALSE(missing->Accessable(false));
    try {
        missing->Open(File::FileModeBinary);
        ADD_FAILURE() << "an absolute path of a missing file is not created";
    } catch (const ExceptionResourceNotAvailable& e) {
        EXPECT_EQ(Text(e.GetExceptionText()), "File open failed: " + path.string());
    }
    // Open does not create a missing file at an absolute path, so an empty one has to be there
    // before anything can be written.
    WriteFileText(path, "");
    SmartPointer<File> f = File::NewInstance(Path(path));
    f->Open(File::FileModeBinary);
    *f << String("one\ntwo");
    f->Write(String("\n"));
    // The explicit length carries the zero byte through; a call that measured the text itself
    // would stop after "3".
    f->Write("3\0x", 3);
    f->Close();
    // The writes add up to 7 + 1 + 3 = 11 bytes, and each LF arrives unchanged.
    EXPECT_EQ(hl::test::ReadFileBytes(path),
              (std::vector<std::uint8_t>{'o', 'n', 'e', '\n', 't', 'w', 'o', '\n', '3', 0, 'x'}));
    EXPECT_EQ(f->GetFileSize(), 11u);
    EXPECT_TRUE(f->Accessable(true));

    // The same object can be opened again after Close, and reading then starts at the first byte.
    f->Open(File::FileModeBinary);
    char head[4] = {};
    EXPECT_EQ(f->Read(head, 4), 4u);
    EXPECT_EQ(std::string(head, 4), "one\n");
    // Four of the 11 bytes are read, so the end has not been met.
    EXPECT_FALSE(f->EndOfFile());
    char rest[20] = {};
    // Twenty bytes are asked for but only 11 - 4 = 7 remain; the return value is the number really
    // read.
    EXPECT_EQ(f->Read(rest, 20), 7u);
    EXPECT_TRUE(f->EndOfFile()) << "a short read sets the end-of-file state";
    f->Close();

    EXPECT_EQ(Text(f->GetName()), "f.csv");
    EXPECT_EQ(Text(f->GetPathWithName()), path.string());
    EXPECT_EQ(Text(f->GetParentDirectory()->GetFullPath()), scratch.path().string());
    EXPECT_TRUE(f->Remove());
    EXPECT_TRUE(f->Remove()) << "a missing file counts as removed";
    // A missing file has size 0, so the size alone cannot tell a missing file from an empty one.
    EXPECT_EQ(f->GetFileSize(), 0u);
}

TEST(GaugeFile, ModificationDateInLocalTime) {
    const ScratchDir scratch("gaugelib-date");
    hl::test::ScopedEnv env;
    // The date is given in local time, so the zone is fixed first; otherwise the expected hour
    // would depend on the machine.
    env.Set("TZ", "UTC");
    const auto path = scratch / "dated.txt";
    WriteFileText(path, "x");
    // 5 October 2006, 09:30:07 UTC.
    const struct timespec times[2] = {{1160040607, 0}, {1160040607, 0}};
    // The two entries are access time and modification time; the second one is what the date below
    // is made from, written as year, month, day, hour, minute and second without separators.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(Text(File::NewInstance(Path(path))->GetModificationDate()), "20061005093007");
}

TEST(GaugeFile, AReadOnlyFileOpensForReadingAndRefusesWrites) {
    const ScratchDir scratch("gaugelib-readonly");
    const auto path = scratch / "locked.txt";
    WriteFileText(path, "content\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // Holds only flags and character arrays, no pointers or strings, so it can be copied byte for
    // byte.
    struct Outcome {
        bool opened;
        bool writable;
        bool accessibleForWriting;
        char line[16];
        char refusal[200];
    };
    // The superuser may write to a file whatever its mode bits say, so mode 0444 means something
    // only for an ordinary user.
    const auto result = hl::test::RunAsOrdinaryUser<Outcome>({scratch.path()}, [&] {
        // Everything starts as zero: flags not reached stay false, and copying at most one byte
        // less than each array leaves a terminator in place.
        Outcome o{};
        auto* file = new File_POSIX(Path(path));
        // The smart pointer owns the object; the raw pointer is kept only to call File_POSIX's own
        // methods.
        SmartPointer<File> owner(file);
        try {
            file->Open(File::FileModeText);
            o.opened = true;
            o.writable = file->IsWritable();
            o.accessibleForWriting = file->Accessable(true);
            std::strncpy(o.line, file->GetLine().GetCharPointer(), sizeof o.line - 1);
            // The refused write comes last because its exception skips the rest of the block. If
            // Open threw instead, opened would stay false and refusal would hold that text.
            file->Write(String("more"));
        } catch (const Exception& e) {
            std::strncpy(o.refusal, e.GetExceptionText().GetCharPointer(), sizeof o.refusal - 1);
        }
        return o;
    });
    // A system that cannot run the check skips the test, while a run that gives no value fails it
    // below.
    if (result.unsupported) {
        GTEST_SKIP() << result.why;
    }
    ASSERT_TRUE(result.value) << result.why;
    EXPECT_TRUE(result.value->opened);
    EXPECT_FALSE(result.value->writable);
    EXPECT_FALSE(result.value->accessibleForWriting);
    EXPECT_STREQ(result.value->line, "content");
    EXPECT_EQ(std::string(result.value->refusal),
              "File write failed: " + path.string() + ", probably write protected");
}

TEST(GaugeDirectory, PathsNamesAndParents) {
    const ScratchDir scratch("gaugelib-dir");
    std::filesystem::create_directories(scratch / "a" / "b");
    // Appending "" to a path adds a trailing separator, so this input ends in "/". The full path
    // must come back without it, and the name must not be taken as empty.
    SmartPointer<Directory> b =
        Directory::NewInstance(Directory::DirectoryAbsolute, Path(scratch / "a" / "b" / ""));
    EXPECT_EQ(Text(b->GetFullPath()), (scratch / "a" / "b").string()) << "no trailing separator";
    EXPECT_EQ(Text(b->GetName()), "b") << "the folder's own name, not its parent's";
    SmartPointer<Directory> a = b->GetParent();
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(Text(a->GetName()), "a");
    EXPECT_STREQ(b->GetValueString().GetText(), (scratch / "a" / "b").string().c_str());

    // Here even the parent folder is missing, which throws. A path lacking only its last part, as
    // "later" below, still gives an object, though one without a usable full path.
    EXPECT_THROW(
        Directory::NewInstance(Directory::DirectoryAbsolute, Path(scratch / "missing" / "x")),
        ExceptionResourceNotAvailable);
    // An absolute directory needs a path from the root; a relative one is refused and not resolved
    // against the working folder.
    EXPECT_THROW(Directory::NewInstance(Directory::DirectoryAbsolute, "relative/x"),
                 ExceptionResourceNotAvailable);
    SmartPointer<Directory> notYet =
        Directory::NewInstance(Directory::DirectoryAbsolute, Path(scratch / "later"));
    EXPECT_EQ(Text(notYet->GetFullPath()), "Invalide directory!")
        << "its parent exists, it does not yet";

    // An invalid directory does not throw on these queries: it answers with empty pointers,
    // invalid iterators and a fixed text, so callers must test IsValid.
    SmartPointer<Directory> invalid = Directory::NewInstance(Directory::DirectoryInvalid, "");
    EXPECT_FALSE(invalid->GetParent().IsValid());
    EXPECT_FALSE(invalid->GetFirstFile("*", "*").IsValid());
    EXPECT_FALSE(invalid->GetFirstDirectory("").IsValid());
    EXPECT_EQ(Text(invalid->GetFullPath()), "Invalide directory!");
    // The root is the end of a walk upwards, marked by an empty pointer.
    EXPECT_FALSE(Directory::NewInstance(Directory::DirectoryAbsolute, "/")->GetParent().IsValid());
}

TEST(GaugeDirectory, CreatesSubfolders) {
    const ScratchDir scratch("gaugelib-create");
    SmartPointer<Directory> root =
        Directory::NewInstance(Directory::DirectoryAbsolute, Path(scratch.path()));
    EXPECT_EQ(root->Create("made"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "made"));
    // An existing folder is reported by return value, not by exception, and differs from the 0 of
    // a new one.
    EXPECT_EQ(root->Create("made"), Directory::kFolderExists);
    EXPECT_EQ(root->Create(String(std::string(40, 'n'))), 0);
    EXPECT_TRUE(std::filesystem::is_directory(scratch / std::string(31, 'n'))) << "cut to 31 bytes";
    WriteFileText(scratch / "plain", "");
    // A plain file that already has the name is a different case from an existing folder and
    // throws.
    EXPECT_THROW(root->Create("plain"), ExceptionResourceNotAvailable);
    for (const char* unsafe : {"..", "a/b", ""}) {
        try {
            root->Create(unsafe);
            ADD_FAILURE() << unsafe;
        } catch (const ExceptionResourceNotAvailable& e) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test; whatever follows the fixed words in the message is left open.
            EXPECT_EQ(Text(e.GetExceptionText())
                          .rfind(std::string("Creation of subdirectory '") + unsafe +
                                     "' failed. Error of FSpDirCreate: ",
                                 0),
                      0u);
        }
    }
}

// Every name that a search takes: the searches answer their results in name order, and each
// result is asked for by narrowing the folder to one file at a time.
std::set<std::string> FilesTaken(const std::filesystem::path& folder, const char* pattern,
                                 const char* filter) {
    std::set<std::string> taken;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Each file gets a fresh folder of its own, so the answer to GetFirstFile depends on that
        // name alone and not on which name sorts first.
        const ScratchDir one("gaugelib-one");
        std::filesystem::copy_file(entry.path(), one / entry.path().filename());
        SmartPointer<Directory> d =
            Directory::NewInstance(Directory::DirectoryAbsolute, Path(one.path()));
        FileIterator found = d->GetFirstFile(pattern, filter);
        if (found.IsValid()) {
            taken.insert(Text((*found).GetName()));
        }
    }
    return taken;
}

TEST(GaugeDirectory, FileSearchPatternsAndTypeFilters) {
    const ScratchDir scratch("gaugelib-search");
    // "FileTypes" and "filetypes" must be two separate files, so the expected sets hold only on a
    // file system that tells upper from lower case.
    for (const char* name : {"FileTypes", "filetypes", "FileTypes.txt", "MyFileTypes", "FileTypes2",
                             ".hidden", "lib.dll", "other.dll.txt"}) {
        WriteFileText(scratch / name, "");
    }
    struct Case {
        const char* pattern;
        const char* filter;
        std::set<std::string> taken;
    };
    // A plain pattern must equal the name up to its dot, ignoring case, so it takes
    // "FileTypes.txt" but not "FileTypes2". A leading "*" makes it match anywhere, which adds
    // "MyFileTypes" and "FileTypes2". The empty pattern takes ".hidden", which has nothing before
    // its dot. The filter "dll" looks at the last extension and so leaves out "other.dll.txt";
    // "nothing" takes all but "lib.dll", whose extension has a built-in type.
    const Case cases[] = {
        {"FileTypes", "*", {"FileTypes", "filetypes", "FileTypes.txt"}},
        {"*Types", "*", {"FileTypes", "filetypes", "FileTypes.txt", "MyFileTypes", "FileTypes2"}},
        {"", "*", {".hidden"}},
        {"*",
         "*",
         {"FileTypes", "filetypes", "FileTypes.txt", "MyFileTypes", "FileTypes2", ".hidden",
          "lib.dll", "other.dll.txt"}},
        {"*", "dll", {"lib.dll"}},
        {"*",
         "nothing",
         {"FileTypes", "filetypes", "FileTypes.txt", "MyFileTypes", "FileTypes2", ".hidden",
          "other.dll.txt"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilesTaken(scratch.path(), c.pattern, c.filter), c.taken)
            << c.pattern << " / " << c.filter;
    }
    SmartPointer<Directory> d =
        Directory::NewInstance(Directory::DirectoryAbsolute, Path(scratch.path()));
    FileIterator first = d->GetFirstFile("*", "dll");
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first.Current().IsValid(), true);
    // Dereferencing the iterator gives a File; the type and creator codes are read through
    // File_POSIX, hence the cast.
    auto* typed = dynamic_cast<File_POSIX*>(&*first);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetType(), FileTypeConverter::FourCharCode("shlb"));
    EXPECT_EQ(typed->GetCreator(), FileTypeConverter::FourCharCode("????"));
    const FileIterator none = d->GetFirstFile("absent", "*");
    EXPECT_FALSE(none.IsValid());
    // Asking an invalid search result for its file throws, so callers have to check IsValid first.
    try {
        (void)none.Current();
        ADD_FAILURE();
    } catch (const ExceptionResourceNotAvailable& e) {
        EXPECT_EQ(Text(e.GetExceptionText()), "FileIterator is not valid");
    }
}

TEST(GaugeDirectory, FolderSearchContainsThePattern) {
    const ScratchDir scratch("gaugelib-folders");
    for (const char* name : {"Configuration", "MyConfiguration", "config.old", "Other"}) {
        std::filesystem::create_directory(scratch / name);
    }
    WriteFileText(scratch / "config.file", "");
    SmartPointer<Directory> d =
        Directory::NewInstance(Directory::DirectoryAbsolute, Path(scratch.path()));
    DirectoryIterator found = d->GetFirstDirectory("Config");
    ASSERT_TRUE(found.IsValid());
    // In byte order the capital C sorts before M, O and the lower-case c, so this folder comes
    // ahead of "config.old".
    EXPECT_EQ(Text(found.Current().GetName()), "Configuration") << "the first in name order";
    const DirectoryIterator none = d->GetFirstDirectory("zzz");
    EXPECT_FALSE(none.IsValid());
    EXPECT_THROW(none.Current(), ExceptionResourceNotAvailable);
}

TEST(GaugeFileTypes, ConfigurationLines) {
    const ScratchDir scratch("gaugelib-types");
    std::filesystem::create_directory(scratch / "Configuration");
    // Each line has the form extension=type,creator. The later entries test a repeated extension,
    // a creator that is too long, texts that are too short and a line that ends the reading.
    WriteFileText(scratch / "Configuration" / "FileTypes.txt", "txt=TEXT,ttxt\n"
                                                               "csv=CSVT,xcel\n"
                                                               "txt=TXT2,abcdefg\n"
                                                               "t=A,c\n"
                                                               "broken line\n"
                                                               "after=AFTR,aftr\n");
    const FileTypeConverter converter(Path(scratch.path()));
    EXPECT_EQ(converter.TypeOf("txt"), FileTypeConverter::FourCharCode("TXT2"))
        << "a later line wins";
    // "abcdefg" is cut to its first four characters.
    EXPECT_EQ(converter.CreatorOf("txt"), FileTypeConverter::FourCharCode("abcd"));
    EXPECT_EQ(converter.TypeOf("csv"), FileTypeConverter::FourCharCode("CSVT"));
    EXPECT_EQ(converter.CreatorOf("csv"), FileTypeConverter::FourCharCode("xcel"));
    // The type is the first four characters after "=", here "A,c"; short texts are padded.
    EXPECT_EQ(converter.TypeOf("t"), 0x412C6320u);
    // The creator starts after the comma: "c" is 0x63, and three blanks (0x20) fill the rest. The
    // first character goes into the highest byte.
    EXPECT_EQ(converter.CreatorOf("t"), 0x63202020u);
    EXPECT_EQ(converter.TypeOf("after"), 0u) << "reading ended at the line without '='";
    EXPECT_EQ(converter.CreatorOf("after"), FileTypeConverter::kDefaultCreator);
    // "dll" is not in the file, so its codes come from built-in entries that remain beside the
    // configured ones.
    EXPECT_EQ(converter.TypeOf("dll"), FileTypeConverter::FourCharCode("shlb"));
    EXPECT_EQ(converter.CreatorOf("dll"), FileTypeConverter::FourCharCode("????"));
    EXPECT_EQ(FileTypeConverter::kDefaultCreator, FileTypeConverter::FourCharCode("I1TO"));
}

TEST(GaugeFileTypes, NothingIsReadWithoutAGivenFolder) {
    const ScratchDir scratch("gaugelib-cwd");
    std::filesystem::create_directory(scratch / "Configuration");
    WriteFileText(scratch / "Configuration" / "FileTypes", "txt=TEXT,ttxt\n");
    const auto before = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is switched only while the converter
    // is built and put back before any check can fail.
    std::filesystem::current_path(scratch.path());
    const FileTypeConverter converter("");
    std::filesystem::current_path(before);
    EXPECT_EQ(converter.TypeOf("txt"), 0u) << "the working folder is never searched";
    EXPECT_EQ(converter.TypeOf("dll"), FileTypeConverter::FourCharCode("shlb"));
    EXPECT_EQ(FileTypeConverter::GetMacType("dll"), FileTypeConverter::FourCharCode("shlb"));
    EXPECT_EQ(FileTypeConverter::GetMacCreator("none"), FileTypeConverter::kDefaultCreator);
}

} // namespace
