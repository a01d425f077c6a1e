#include "foundation/Portability.h"

#include "support/TestSupport.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A destination buffer with guard bytes after it, so that a write beyond the
// size given to the function shows up.
constexpr char kGuard = '#';
constexpr std::size_t kSlack = 8;

struct Buffer {
    explicit Buffer(std::size_t size, char fill = '@') : bytes(size + kSlack, kGuard) {
        std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size), fill);
        this->size = size;
    }
    char* data() { return bytes.data(); }
    std::string head(std::size_t n) const { return std::string(bytes.data(), n); }
    bool guardIntact() const {
        for (std::size_t i = size; i < bytes.size(); ++i) {
            if (bytes[i] != kGuard) {
                return false;
            }
        }
        return true;
    }
    std::vector<char> bytes;
    std::size_t size;
};

struct CopyCase {
    const char* name;
    const char* initial; // destination content before the call (for cat)
    std::size_t size;    // size given to the function
    const char* src;
    std::string expected; // the string in the buffer afterwards
};

TEST(OSstrcpy, CutsToSizeAndTerminates) {
    const CopyCase cases[] = {
        {"longer source is cut", "", 8, "0123456789", "0123456"},
        {"exact fit", "", 11, "0123456789", "0123456789"},
        {"one short of fit", "", 10, "0123456789", "012345678"},
        {"size 1 holds only the terminator", "", 1, "abc", ""},
        {"empty source", "", 4, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buf(c.size);
        EXPECT_EQ(_OSstrcpy(buf.data(), c.size, c.src), buf.data());
        EXPECT_EQ(std::string(buf.data()), c.expected);
        EXPECT_TRUE(buf.guardIntact());
    }
}

TEST(OSstrcpy, SizeZeroCopiesWholeSource) {
    std::array<char, 16> buf;
    buf.fill('@');
    EXPECT_EQ(_OSstrcpy(buf.data(), 0, "0123456789"), buf.data());
    EXPECT_EQ(std::string(buf.data(), 11), std::string("0123456789\0", 11));
    EXPECT_EQ(buf[11], '@');
}

TEST(OSstrcat, AppendsCutToSize) {
    const CopyCase cases[] = {
        {"fits", "ab", 8, "cde", "abcde"},
        {"cut at the end of the buffer", "abc", 6, "defgh", "abcde"},
        {"full buffer takes nothing", "abcde", 6, "xyz", "abcde"},
        {"empty destination", "", 4, "xyzw", "xyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buf(c.size);
        std::strcpy(buf.data(), c.initial);
        EXPECT_EQ(_OSstrcat(buf.data(), c.size, c.src), buf.data());
        EXPECT_EQ(std::string(buf.data()), c.expected);
        EXPECT_TRUE(buf.guardIntact());
    }
}

TEST(OSstrcat, UnterminatedDestinationIsLeftAlone) {
    Buffer buf(4, 'z'); // no terminator within the 4 bytes
    _OSstrcat(buf.data(), 4, "abc");
    EXPECT_EQ(buf.head(4), "zzzz");
    EXPECT_TRUE(buf.guardIntact());
}

TEST(OSstrcat, SizeZeroAppendsWholeSource) {
    std::array<char, 16> buf{};
    std::strcpy(buf.data(), "abc");
    _OSstrcat(buf.data(), 0, "0123456789");
    EXPECT_STREQ(buf.data(), "abc0123456789");
}

TEST(OSstrncpy, CopiesAtMostSmallerOfCountAndSize) {
    struct Case {
        const char* name;
        std::size_t size;
        const char* src;
        std::size_t count;
        std::string expectedHead; // the first `expectedHead.size()` bytes
    };
    // Bytes beyond min(count, size) must keep the fill '@'.
    const Case cases[] = {
        {"short source is padded with zeros", 8, "abc", 5, std::string("abc\0\0@@@", 8)},
        {"count reached: no terminator", 8, "abc", 2, "ab@@@@@@"},
        {"size limits below count", 4, "abcdef", 10, "abcd"},
        {"source exactly count long: no terminator", 8, "abc", 3, "abc@@@@@"},
        {"size 0 writes nothing", 0, "abc", 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buf(c.size);
        EXPECT_EQ(_OSstrncpy(buf.data(), c.size, c.src, c.count), buf.data());
        EXPECT_EQ(buf.head(c.expectedHead.size()), c.expectedHead);
        EXPECT_TRUE(buf.guardIntact());
    }
}

TEST(OSstrncat, AppendsAtMostCountAndTerminates) {
    struct Case {
        const char* name;
        const char* initial;
        std::size_t size;
        const char* src;
        std::size_t count;
        std::string expected;
    };
    const Case cases[] = {
        {"count limits", "ab", 10, "cdefg", 2, "abcd"},
        {"source shorter than count", "ab", 10, "c", 5, "abc"},
        {"size limits", "ab", 5, "cdefg", 5, "abcd"},
        {"count 0 appends nothing", "ab", 10, "cd", 0, "ab"},
        {"full buffer takes nothing", "abcd", 5, "e", 1, "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buf(c.size);
        std::strcpy(buf.data(), c.initial);
        EXPECT_EQ(_OSstrncat(buf.data(), c.size, c.src, c.count), buf.data());
        EXPECT_EQ(std::string(buf.data()), c.expected);
        EXPECT_TRUE(buf.guardIntact());
    }
}

TEST(OSsprintf, AnswersCharactersStored) {
    struct Case {
        const char* name;
        std::size_t size;
        std::string expected;
        int answer;
    };
    // The formatted text is "value 12345" (11 characters).
    const Case cases[] = {
        {"fits", 32, "value 12345", 11},
        {"exact fit", 12, "value 12345", 11},
        {"cut", 8, "value 1", 7},
        {"size 1", 1, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buf(c.size);
        EXPECT_EQ(_OSsprintf(buf.data(), c.size, "value %d", 12345), c.answer);
        EXPECT_EQ(std::string(buf.data()), c.expected);
        EXPECT_TRUE(buf.guardIntact());
    }
}

TEST(OSsprintf, SizeZeroStoresNothing) {
    Buffer buf(0);
    EXPECT_EQ(_OSsprintf(buf.data(), 0, "%s", "abc"), 0);
    EXPECT_TRUE(buf.guardIntact());
}

TEST(OSsprintf, AnswerCanAdvanceWritePositionWhenCut) {
    // Callers append piece by piece with the answer; once the buffer is full
    // the position must stay inside it.
    char buf[10];
    std::size_t pos = 0;
    for (int i = 0; i < 5; ++i) {
        pos += static_cast<std::size_t>(_OSsprintf(buf + pos, sizeof buf - pos, "%d,", 1000 + i));
        ASSERT_LT(pos, sizeof buf);
    }
    EXPECT_STREQ(buf, "1000,1001");
}

TEST(OSsprintf, EncodingErrorGivesEmptyText) {
    // A wide character that the C locale cannot encode makes vsnprintf fail.
    char buf[16];
    std::memset(buf, '@', sizeof buf);
    const wchar_t bad[] = {static_cast<wchar_t>(0x20AC), 0};
    EXPECT_EQ(_OSsprintf(buf, sizeof buf, "x%lsy", bad), 0);
    EXPECT_STREQ(buf, "");
}

TEST(OSstrtok, SplitsWithCallerState) {
    char first[] = "a,b;;c";
    char second[] = "x y";
    char* s1 = nullptr;
    char* s2 = nullptr;
    // Two interleaved splits must not disturb each other.
    EXPECT_STREQ(_OSstrtok(first, ",;", &s1), "a");
    EXPECT_STREQ(_OSstrtok(second, " ", &s2), "x");
    EXPECT_STREQ(_OSstrtok(nullptr, ",;", &s1), "b");
    EXPECT_STREQ(_OSstrtok(nullptr, " ", &s2), "y");
    EXPECT_STREQ(_OSstrtok(nullptr, ",;", &s1), "c");
    EXPECT_EQ(_OSstrtok(nullptr, ",;", &s1), nullptr);
    EXPECT_EQ(_OSstrtok(nullptr, " ", &s2), nullptr);
}

TEST(OSstrtok, NoTokenWithoutAStartedSplit) {
    // A "later" call whose state was never set by a first call has nothing to
    // go on from, and so do calls without state or delimiters.
    char* state = nullptr;
    EXPECT_EQ(_OSstrtok(nullptr, ",", &state), nullptr);
    EXPECT_EQ(state, nullptr);
    char text[] = "a,b";
    EXPECT_EQ(_OSstrtok(text, ",", nullptr), nullptr);
    EXPECT_EQ(_OSstrtok(text, nullptr, &state), nullptr);
    EXPECT_STREQ(text, "a,b");
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(OSstricmp, ComparesCaseInsensitively) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"ABC", "abd", -1},   {"ABC", "abc", 0}, {"abd", "ABC", 1}, {"ab", "ABC", -1},
        {"", "", 0},          {"[", "a", -1}, // '[' sorts between 'Z' and 'a': no folding of it
        {"\xC4", "\xE4", -1},                 // bytes above 127 are not folded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(sign(_OSstricmp(c.a, c.b)), c.sign);
    }
}

TEST(OSstrnicmp, StopsAfterCount) {
    EXPECT_EQ(_OSstrnicmp("ABCx", "abcy", 3), 0);
    EXPECT_LT(_OSstrnicmp("ABCx", "abcy", 4), 0);
    EXPECT_EQ(_OSstrnicmp("AB", "ab", 10), 0);
    EXPECT_EQ(_OSstrnicmp("x", "y", 0), 0);
}

class OSfopen : public ::testing::Test {
protected:
    hl::test::ScratchDir m_scratch{"hl-portability"};
    const std::string m_dir = m_scratch.path().string();
};

TEST_F(OSfopen, StoresHandleOrNothing) {
    std::FILE* place = reinterpret_cast<std::FILE*>(&place); // not null before the call
    EXPECT_EQ(_OSfopen(&place, (m_dir + "/missing/x").c_str(), "r"), nullptr);
    EXPECT_EQ(place, nullptr);

    std::FILE* f = _OSfopen(&place, (m_dir + "/a.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(place, f);
    std::fputs("hello", f);
    std::fclose(f);
}

TEST_F(OSfopen, FreopenRedirectsStream) {
    std::FILE* f = _OSfopen(nullptr, (m_dir + "/a.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::FILE* place = nullptr;
    std::FILE* g = _OSfreopen(&place, (m_dir + "/b.txt").c_str(), "w", f);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(place, g);
    std::fputs("moved", g);
    std::fclose(g);

    char text[16] = {};
    std::FILE* r = _OSfopen(nullptr, (m_dir + "/b.txt").c_str(), "r");
    ASSERT_NE(r, nullptr);
    ASSERT_NE(std::fgets(text, sizeof text, r), nullptr);
    std::fclose(r);
    EXPECT_STREQ(text, "moved");
}

// Sets TZ for one test and restores the previous setting afterwards.
class OSTimeZone : public ::testing::Test {
protected:
    void useZone(const char* tz) { m_env.Set("TZ", tz); }
    hl::test::ScopedEnv m_env;
};

TEST_F(OSTimeZone, LocaltimeFillsCallerRecordInCurrentZone) {
    // 2009-07-02 04:05:06 UTC, in summer time of a zone one hour east of UTC.
    // A first call settles on UTC; the zone change after it must be seen.
    useZone("UTC0");
    std::tm tm{};
    ASSERT_EQ(_OSlocaltime(&tm, 1246507506), &tm);
    EXPECT_EQ(tm.tm_hour, 4);
    setenv("TZ", "XST-1XDT,M3.5.0,M10.5.0/3", 1);
    ASSERT_EQ(_OSlocaltime(&tm, 1246507506), &tm);
    EXPECT_EQ(tm.tm_year, 109);
    EXPECT_EQ(tm.tm_mon, 6);
    EXPECT_EQ(tm.tm_mday, 2);
    EXPECT_EQ(tm.tm_hour, 6);
    EXPECT_EQ(tm.tm_min, 5);
    EXPECT_EQ(tm.tm_sec, 6);
    EXPECT_EQ(tm.tm_wday, 4);
    EXPECT_EQ(tm.tm_yday, 182);
    EXPECT_GT(tm.tm_isdst, 0);
    EXPECT_EQ(tm.tm_gmtoff, 7200);
    EXPECT_STREQ(tm.tm_zone, "XDT");

    // The record is the caller's: a second call does not touch the first.
    std::tm other{};
    ASSERT_EQ(_OSgmtime(&other, 0), &other);
    EXPECT_EQ(tm.tm_hour, 6);
    EXPECT_EQ(other.tm_year, 70);
    EXPECT_EQ(other.tm_hour, 0);
    EXPECT_EQ(other.tm_gmtoff, 0);
}

} // namespace
