/*
 * Checks the ini reader and the helpers around it: number lists, string edits, line readers,
 * rounding, and making and removing folders. Tests that need files write them byte for byte into a
 * scratch folder, then compare what the reader returns; the others pass literals. Many tests run a
 * table of cases through one loop and name the failing case in the message. Return codes differ
 * between the functions: GetValue, ReadOneLine and GetSeparatedNumberArray answer 0 for success,
 * while Open, the checks, the conversions and the folder functions answer 1.
 */
#include "frontend-a/util/IniCtrl.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hl::frontA {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

class IniCtrlTest : public ::testing::Test {
protected:
    // The name may contain folders, as in "tree/sub/f.txt", but they must exist already: the
    // stream creates none, and a failed write is not reported here.
    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    ScratchDir m_dir{"hl-inictrl"};
};

TEST_F(IniCtrlTest, SectionValuesAsStoredFilesRelyOnThem) {
    // The doubled backslash puts a real backslash and an n into the file; turning them into a line
    // feed is left to the reader. Sections and keys with stray blanks are part of the test data.
    const std::string lf = write("lf.ini",
                                 "Num=9\n[PrintMode]\nNum=3\nOther=a\\nb\n[PrintHeader]\nNum=5\n"
                                 "[Loose] \nLoose=1\n[Spaced]\nNum = 3\n");
    const std::string crlf = write("crlf.ini", "[PrintMode]\r\nNum=3\r\nOther=x\r\n");
    struct Case {
        const std::string* file;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {&lf, "PrintMode", "Num", "3"},
        {&lf, "PrintHeader", "Num", "5"},          // the same key in another section
        {&lf, "PrintMode", "Other", "a\nb"},       // backslash-n becomes a line feed
        {&lf, "Loose", "Loose", ""},               // a blank after the "]": no section
        {&lf, "Spaced", "Num", ""},                // blanks around "=": no key
        {&lf, "None", "Num", ""},                  // a key before the first section is never read
        {&lf, "printmode", "Num", ""},             // section names are case-sensitive
        {&crlf, "PrintMode", "Num", "3"},          // CR LF reads as LF
        {&crlf, "PrintMode", "Other", "x"},
    };
    // One reader serves all cases and both files, so an answer must not depend on the file or
    // section asked for before.
    CIniCtrl ini;
    for (const Case& c : cases) {
        EXPECT_STREQ(ini.GetStringEx(c.file->c_str(), c.section, c.key), c.value)
            << c.section << "/" << c.key;
    }
    // A file that cannot be read gives an empty string and not null; EXPECT_STREQ would tell the
    // two apart.
    EXPECT_STREQ(ini.GetStringEx((m_dir / "missing.ini").c_str(), "PrintMode", "Num"), "");
    EXPECT_STREQ(ini.GetStringEx("", "PrintMode", "Num"), "");
}

TEST_F(IniCtrlTest, ValuesStayValidUntilTheReaderGoes) {
    const std::string file = write("a.ini", "[S]\nA=1\nB=2\n");
    CIniCtrl ini;
    const char* a = ini.GetStringEx(file.c_str(), "S", "A");
    const char* b = ini.GetStringEx(file.c_str(), "S", "B");
    // The first pointer is read only after the second call. A reader that reused one buffer for
    // its answers would show "2" here.
    EXPECT_STREQ(a, "1");
    EXPECT_STREQ(b, "2");
}

TEST_F(IniCtrlTest, LongLinesAreSplitAndValuesCut) {
    // "K=" takes 2 of the 1023 characters, which leaves 1021 for the value. The other 479 form a
    // line of their own without a key.
    const std::string longValue(1500, 'v');
    const std::string file = write("long.ini", "[S]\nK=" + longValue + "\n");
    CIniCtrl ini;
    // The line is read as 1023 characters; its rest is the next line.
    EXPECT_EQ(std::string(ini.GetStringEx(file.c_str(), "S", "K")), std::string(1021, 'v'));
}

// "=" gives a key its value and ":" names another key to look up instead. C leads to B and B to A,
// so C answers "1". A chain that ends at an unknown key or runs in a circle must end with -1.
TEST_F(IniCtrlTest, KeysWithoutSectionsAndAliases) {
    const std::string file = write("alias.ini",
                                   "A=1\n"
                                   "B:A\n"        // B is another name for A
                                   "C:B\n"        // and C for B
                                   "D:Missing\n"  // an alias to nothing
                                   "L1:L2\nL2:L1\n" // a loop
                                   "00000042=answer\n");
    struct Case {
        const char* key;
        int result;
        const char* value;
    } cases[] = {
        {"A", 0, "1"}, {"B", 0, "1"}, {"C", 0, "1"}, {"D", -1, ""}, {"L1", -1, ""}, {"Z", -1, ""},
    };
    for (const Case& c : cases) {
        CIniFile f;
        ASSERT_EQ(f.Open(file.c_str()), 1);
        // Zeroed for every case, so text from an earlier answer cannot pass for the result of this
        // one.
        char out[kIniBufferSize] = {};
        EXPECT_EQ(f.GetValue(c.key, out), c.result) << c.key;
        EXPECT_STREQ(out, c.value) << c.key;
    }
    CIniCtrl ini;
    EXPECT_STREQ(ini.GetString(file.c_str(), "C"), "1");
    // A numeric key is looked up as eight decimal digits with leading zeros, so 42 finds
    // "00000042".
    EXPECT_STREQ(ini.GetString(file.c_str(), 42u), "answer");
}

TEST_F(IniCtrlTest, ReadOneLineDropsOneLineEnd) {
    // An LF is removed together with one CR before it, so "c\r\r\n" keeps its first CR. The empty
    // line is delivered as a line, unlike with GetNextLine and fgetsEx.
    const std::string file = write("lines.ini", "a\r\nb\n\nc\r\r\n");
    CIniFile f;
    ASSERT_EQ(f.Open(file.c_str()), 1);
    char line[kIniBufferSize];
    std::vector<std::string> lines;
    while (f.ReadOneLine(line, sizeof line) == 0) {
        lines.emplace_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c\r"}));
    EXPECT_EQ(f.Open((m_dir / "none").c_str()), 0);
}

// The result tells whether there were tokens at all, not whether there were numbers: "x,y" answers
// 0 with an empty list, while text made only of separators answers 1.
TEST(IniNumbers, SeparatedNumberArrays) {
    struct Case {
        const char* text;
        int result;
        std::vector<int32_t> numbers;
    } cases[] = {
        {"1, 2,x,-3", 0, {1, 2, -3}},
        {"1\t2\n3 4", 0, {1, 2, 3, 4}},
        {"1, x, 2", 0, {1, 2}},
        {"+5,1-2", 0, {5, 1}}, // signs anywhere pass the check; atoi reads what it can
        {"", 1, {}},
        {" , ,  ", 1, {}},
        {"x,y", 0, {}},
    };
    CIniCtrl ini;
    for (const Case& c : cases) {
        // The 99 must be gone in every case, including those that answer 1: the list is replaced,
        // never extended.
        std::vector<int32_t> list = {99};
        EXPECT_EQ(ini.GetSeparatedNumberArray(c.text, list), c.result) << c.text;
        EXPECT_EQ(list, c.numbers) << c.text;
    }
    std::vector<int32_t> list;
    EXPECT_EQ(ini.GetSeparatedNumberArray(nullptr, list), 1);
}

TEST(IniStrings, ChecksAndConversions) {
    // The check looks for characters that do not belong in a number. An empty text has none and
    // passes, and so does "1-2"; passing does not mean that the text is a well-formed number.
    EXPECT_EQ(StrNumericCheckInt(""), 1);
    EXPECT_EQ(StrNumericCheckInt("1-2"), 1);
    EXPECT_EQ(StrNumericCheckInt("1.5"), 0);
    EXPECT_EQ(StrNumericCheckInt(nullptr), 0);
    EXPECT_EQ(StrNumericCheckDouble("1.5"), 1);
    // The floating-point check adds the decimal point but no exponent.
    EXPECT_EQ(StrNumericCheckDouble("1e5"), 0);
    int32_t i = 0;
    EXPECT_EQ(StrToInt("-42", &i), 1);
    EXPECT_EQ(i, -42);
    EXPECT_EQ(StrToInt("4x", &i), 0);
    // A refused text leaves the output as it was, here the -42 of the call before.
    EXPECT_EQ(i, -42);
    float f = 0;
    EXPECT_EQ(StrToFloat("2.5", &f), 1);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(StrToFloat(nullptr, &f), 0);

    EXPECT_STREQ(SearchStr("abcabc", "ca"), "cabc");
    EXPECT_STREQ(SearchStr("abc", ""), "abc");
    EXPECT_EQ(SearchStr("abc", "x"), nullptr);

    char text[kIniBufferSize] = "aXbXc";
    // Searching on from inside the inserted "XX" would find X again and keep growing the text
    // until the buffer was full.
    ReplaceStr(text, sizeof text, "X", "XX"); // the replacement is not searched again
    EXPECT_STREQ(text, "aXXbXXc");
    // Six bytes hold five characters and the terminator, so "a" is followed by only four of the
    // eight b's.
    char small[6] = "ab";
    ReplaceStr(small, sizeof small, "b", "bbbbbbbb"); // cut to the buffer
    EXPECT_STREQ(small, "abbbb");

    // Blanks and tabs go first, then the quotes they surrounded.
    char quoted[32] = " \t\"name\" ";
    trim(quoted, sizeof quoted);
    EXPECT_STREQ(quoted, "name");

    EXPECT_EQ(IsEqualEndString("chart.tif", ".tif"), 1);
    EXPECT_EQ(IsEqualEndString("chart.TIF", ".tif"), 0);
    EXPECT_EQ(IsEqualEndString(nullptr, ".tif"), 0);
}

// Runs of line ends count as one and leading ones are skipped, so no empty line comes out. Eight
// bytes hold seven characters, which splits "second-long" after the hyphen.
TEST(IniStrings, NextLineOfABuffer) {
    const std::string src = "\r\nfirst\r\n\nsecond-long\nlast";
    std::vector<std::string> lines;
    char dst[8];
    const char* p = src.data();
    size_t left = src.size();
    while (p != nullptr) {
        const char* next = GetNextLine(p, left, dst, sizeof dst);
        // Stored before next is examined: null comes back together with the last line, so testing
        // it first would lose "last".
        lines.emplace_back(dst);
        if (next != nullptr) {
            // The remaining length must shrink by exactly what was consumed, since it is the only
            // thing that tells the function where the text ends.
            left -= static_cast<size_t>(next - p);
        }
        p = next;
    }
    // A line longer than the destination goes on as the next line.
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second-", "long", "last"}));
    EXPECT_EQ(GetNextLine(nullptr, 3, dst, sizeof dst), nullptr);
    EXPECT_EQ(GetNextLine("abc", 0, dst, sizeof dst), nullptr);
}

// Every line fgetsEx gives for the file until it answers null.
std::vector<std::string> LinesOf(std::FILE* file, int length) {
    FgetsExState state;
    std::vector<std::string> lines;
    // Filled with 'x' and not with zeros, so the terminator of each line has to come from fgetsEx.
    std::vector<char> buffer(size_t(length) + 1, 'x');
    while (fgetsEx(buffer.data(), length, file, state) != nullptr) {
        lines.emplace_back(buffer.data());
        if (lines.size() > 5000) {
            break; // a reader that never ends
        }
    }
    return lines;
}

// CR, LF and CR LF all come out as one LF, runs of them collapse, and zero bytes are dropped. A
// last line without a line end gets none added.
TEST_F(IniCtrlTest, TextLinesThroughTheReadAhead) {
    using Lines = std::vector<std::string>;
    const std::string block(1500, 'b'); // longer than the read-ahead block
    struct Case {
        const char* name;
        // May contain zero bytes: the second case passes its length of 15, because a string built
        // from the bare literal would stop at the first zero.
        std::string text;
        // Counts the terminator, so 4 gives at most three characters: "abcdefgh" comes out as
        // "abc", "def" and "gh" with its LF. When the text alone fills the room, as with "abc",
        // the LF is swallowed and not delivered as a separate line.
        int length;
        Lines lines;
    } cases[] = {
        {"line ends", "one\ntwo\r\nthree\rfour", 64, {"one\n", "two\n", "three\n", "four"}},
        {"runs and zeros", std::string("\r\n\0\nab\0c\r\0\n\n\0d\0", 15), 64,
         {"abc\n", "d"}},
        {"cut lines", "abcdefgh\nxy\n", 4, {"abc", "def", "gh\n", "xy\n"}},
        {"no room for the LF", "abc\ndef\n", 4, {"abc", "def"}},
        {"only line ends", "\r\n\n\r\0", 64, {}},
        {"empty file", "", 64, {}},
        {"across blocks", block + "\n" + block, 2000, {block + "\n", block}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("lines.txt", c.text);
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(LinesOf(file, c.length), c.lines);
        std::fclose(file);
    }
}

TEST_F(IniCtrlTest, TwoFilesReadAtOnceAndAReset) {
    const std::string a = write("a.txt", "a1\na2\na3\n");
    const std::string b = write("b.txt", "b1\nb2\n");
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = std::fopen(b.c_str(), "rb");
    ASSERT_NE(fa, nullptr);
    ASSERT_NE(fb, nullptr);
    // The state holds bytes already taken from the file but not yet delivered, so it belongs to
    // one file until it is reset.
    FgetsExState sa, sb;
    char line[16];
    std::vector<std::string> got;
    // Three rounds for files of three and two lines: the last round gets null from the second file
    // and must still get "a3" from the first.
    for (int i = 0; i < 3; ++i) {
        for (auto [file, state] : {std::pair{fa, &sa}, std::pair{fb, &sb}}) {
            if (fgetsEx(line, sizeof line, file, *state) != nullptr) {
                got.emplace_back(line);
            }
        }
    }
    // Each reader keeps its own read-ahead: the lines of one file never show up in the other.
    EXPECT_EQ(got, (std::vector<std::string>{"a1\n", "b1\n", "a2\n", "b2\n", "a3\n"}));

    // A length of 0 forgets the read-ahead, so the state reads another file from its start.
    EXPECT_EQ(fgetsEx(line, 0, fa, sa), nullptr);
    std::FILE* again = std::fopen(b.c_str(), "rb");
    ASSERT_NE(again, nullptr);
    // On success the caller's own buffer is returned, hence the comparison with line.
    ASSERT_EQ(fgetsEx(line, sizeof line, again, sa), line);
    EXPECT_STREQ(line, "b1\n");
    EXPECT_EQ(fgetsEx(nullptr, sizeof line, again, sa), nullptr);
    EXPECT_EQ(fgetsEx(line, sizeof line, nullptr, sa), nullptr);
    std::fclose(again);
    std::fclose(fa);
    std::fclose(fb);
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. For 2.449 with one digit, the digit
// after the 4 is again 4, so the result is 2.4; rounding it to 2.45 first would give 2.5.
TEST(IniNumbers, RoundAndTemperatures) {
    struct Case {
        double value;
        uint16_t digits;
        double rounded;
    } cases[] = {
        {2.5, 0, 3.0}, {-2.5, 0, -3.0}, {2.4, 0, 2.0}, {1.25, 1, 1.3}, {-1.25, 1, -1.3},
        {0.0, 0, 0.0}, {2.449, 1, 2.4}, // decided on the truncated next digit only
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(Round(c.value, c.digits), c.rounded) << c.value << "," << c.digits;
    }
    EXPECT_EQ(ConvertCtoF(20), 68);
    EXPECT_EQ(ConvertCtoF(-40), -40);
    // (100 - 32) * 5 / 9 is about 37.8, so 38 shows that the result is rounded and not cut.
    EXPECT_EQ(ConvertFtoC(100), 38);
    EXPECT_EQ(ConvertFtoC(32), 0);
}

TEST_F(IniCtrlTest, FilesAndFolders) {
    const std::string file = write("f.txt", "x");
    EXPECT_EQ(IsFileExist(file.c_str()), 1);
    // The file and folder checks exclude each other: a path that exists but is of the other kind
    // answers 0.
    EXPECT_EQ(IsFileExist(m_dir.path().c_str()), 0);
    EXPECT_EQ(IsDirectoryExist(m_dir.path().c_str()), 1);
    EXPECT_EQ(IsDirectoryExist(file.c_str()), 0);
    EXPECT_EQ(IsFileExist(nullptr), 0);
}

TEST_F(IniCtrlTest, CreateDirectoryAtPathMakesSharedFoldersOnly) {
    // With this mask a plain mkdir asking for 0775 would give 0755, so the mode checked below
    // shows that the result does not depend on the mask. The mask belongs to the whole process and
    // is therefore put back right after the call.
    const mode_t old = ::umask(0022);
    const std::string base = m_dir.path().string() + "/";
    // The last part of the path counts as a file name: the folders before it are made, the file is
    // not. A path without a folder part leaves nothing to make and answers 0.
    EXPECT_EQ(CreateDirectoryAtPath(base.c_str(), "a/b/file.txt"), 1);
    ::umask(old);
    EXPECT_TRUE(fs::is_directory(m_dir / "a/b"));
    EXPECT_FALSE(fs::exists(m_dir / "a/b/file.txt"));
    struct stat st {};
    ASSERT_EQ(::stat((m_dir / "a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0775u); // shared folders, never world-writable
    EXPECT_EQ(CreateDirectoryAtPath(base.c_str(), "a/b/again.txt"), 1); // existing folders are fine
    EXPECT_EQ(CreateDirectoryAtPath(base.c_str(), "nofolder.txt"), 0);
    EXPECT_EQ(CreateDirectoryAtPath(base.c_str(), ""), 0);
    EXPECT_EQ(CreateDirectoryAtPath(nullptr, "a/b"), 0);
    write("plain", "x");
    EXPECT_EQ(CreateDirectoryAtPath(base.c_str(), "plain/c/file"), 0); // a file on the way
}

// Three outcomes: a link inside the tree is deleted as a link, a link given as the path itself is
// refused with 0, and a path that does not exist counts as removed and answers 1.
TEST_F(IniCtrlTest, RemoveDirectoryAtPathNeverFollowsLinks) {
    const fs::path outside = m_dir / "outside";
    fs::create_directories(outside);
    write("outside/keep.txt", "keep");
    const fs::path tree = m_dir / "tree";
    fs::create_directories(tree / "sub");
    write("tree/sub/f.txt", "x");
    fs::create_directory_symlink(outside, tree / "link");
    EXPECT_EQ(RemoveDirectoryAtPath(tree.c_str()), 1);
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(outside / "keep.txt")); // the link went, not what it named

    fs::create_directory_symlink(outside, m_dir / "toplink");
    EXPECT_EQ(RemoveDirectoryAtPath((m_dir / "toplink").c_str()), 0); // refused
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_EQ(RemoveDirectoryAtPath((m_dir / "never").c_str()), 1);
}

TEST_F(IniCtrlTest, RemoveDirectoryAtPathReportsFailure) {
    // The test depends on a permission being denied, and root is not held to folder permissions.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root removes from a read-only folder";
    }
    const fs::path tree = m_dir / "locked";
    fs::create_directories(tree / "sub");
    write("locked/sub/f.txt", "x");
    // Deleting an entry needs write permission on the folder that holds it, so f.txt cannot go
    // while its folder can still be listed and entered.
    fs::permissions(tree / "sub", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(RemoveDirectoryAtPath(tree.c_str()), 0);
    // Write permission is restored so that the contents can be deleted afterwards.
    fs::permissions(tree / "sub", fs::perms::owner_all);
}

} // namespace
} // namespace hl::frontA
