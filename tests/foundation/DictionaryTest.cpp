#include "foundation/Value.h"

#include "support/FailingAllocation.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace hl {
namespace {

using Model = std::map<std::string, Value, std::less<>>;

// Keys that order differently as signed and unsigned bytes, short and long
// (past the string's inline room), a prefix of another and the empty key.
const std::vector<std::string> kKeys = {
    "",      "a",   "ab",  "abc", "b",   "d1_0004", "d1_0010", "d2_00a2", "\xc3\xa9t\xc3\xa9",
    "Z",     "zz",  "\x7f", "\x80", "a key longer than the inline room",
    "a key longer than the inline room, and longer", "m",
};

// Every way the dictionary and the model must agree: entries in order, the
// walk backwards, and the bounds of every key and of keys between them.
void ExpectSame(const Dictionary& d, const Model& m) {
    ASSERT_EQ(d.size(), m.size());
    EXPECT_EQ(d.empty(), m.empty());
    EXPECT_TRUE(std::equal(d.begin(), d.end(), m.begin(), m.end()));
    EXPECT_TRUE(std::equal(d.rbegin(), d.rend(), m.rbegin(), m.rend()));
    for (const std::string& k : kKeys) {
        for (const std::string& probe : {k, k + "\x01"}) {
            EXPECT_EQ(std::distance(d.begin(), d.lower_bound(probe)),
                      std::distance(m.begin(), m.lower_bound(probe)))
                << probe;
            EXPECT_EQ(std::distance(d.begin(), d.upper_bound(probe)),
                      std::distance(m.begin(), m.upper_bound(probe)))
                << probe;
            EXPECT_EQ(d.count(probe), m.count(probe)) << probe;
            EXPECT_EQ(d.contains(probe), m.contains(probe)) << probe;
        }
    }
}

// A small generator, so that every run makes the same operations.
struct Steps {
    std::uint32_t state = 12345;
    std::uint32_t next(std::uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    }
};

TEST(DictionaryTest, AgreesWithAnOrderedMapOverMixedInsertsAndErases) {
    Dictionary d;
    Model m;
    // Where each live entry's value was when it was made: no insert or erase of
    // another entry may move it.
    std::map<std::string, const Value*> made;
    Steps steps;
    for (int step = 0; step < 3000; ++step) {
        const std::string& key = kKeys[steps.next(static_cast<std::uint32_t>(kKeys.size()))];
        const auto value = static_cast<std::int64_t>(step);
        switch (steps.next(8)) {
        case 0:
            d[key] = value;
            m[key] = value;
            break;
        case 1: {
            const auto [it, isNew] = d.emplace(key, value);
            EXPECT_EQ(isNew, m.emplace(key, value).second);
            EXPECT_EQ(it->first, key);
            break;
        }
        case 2: {
            const auto [it, isNew] = d.try_emplace(key, value);
            EXPECT_EQ(isNew, m.try_emplace(key, value).second);
            EXPECT_EQ(it->second, m.find(key)->second);
            break;
        }
        case 3:
            EXPECT_EQ(d.insert_or_assign(key, value).second, m.insert_or_assign(key, value).second);
            break;
        case 4:
            EXPECT_EQ(d.erase(key), m.erase(key));
            made.erase(key);
            break;
        case 5:
            if (auto it = d.find(key); it != d.end()) {
                const auto after = d.erase(it);
                const auto modelAfter = m.erase(m.find(key));
                EXPECT_EQ(after == d.end(), modelAfter == m.end());
                if (after != d.end()) {
                    EXPECT_EQ(after->first, modelAfter->first);
                }
                made.erase(key);
            }
            break;
        case 6:
            d.emplace_hint(d.end(), key, value);
            m.emplace_hint(m.end(), key, value);
            break;
        default:
            if (steps.next(40) == 0) {
                d.clear();
                m.clear();
                made.clear();
            }
            break;
        }
        if (auto it = d.find(key); it != d.end()) {
            made.emplace(key, &it->second);
        }
        ExpectSame(d, m);
        for (const auto& [k, where] : made) {
            ASSERT_EQ(&d.find(k)->second, where) << "step " << step << ", key " << k;
        }
    }
}

TEST(DictionaryTest, IteratorsAndReferencesSurviveInsertsAndErasesOfOtherEntries) {
    Dictionary d;
    Model m;
    d["m"] = 1;
    m["m"] = 1;
    Value& kept = d["m"];
    const auto it = d.find("m");
    for (const std::string& k : kKeys) {
        d[k + "!"] = 2; // before and after "m": some shift every later entry
        m[k + "!"] = 2;
    }
    d.erase("m!");
    m.erase("m!");
    d.erase("a!");
    m.erase("a!");
    EXPECT_EQ(&kept, &d.find("m")->second);
    EXPECT_EQ(std::next(it)->first, std::next(m.find("m"))->first);
    EXPECT_EQ(std::prev(it)->first, std::prev(m.find("m"))->first);
    EXPECT_EQ(std::prev(d.end())->first, m.rbegin()->first);
    // Inserting while walking, as std::map allows: the walk goes on through
    // what comes after.
    std::vector<std::string> walked;
    for (auto& entry : d) {
        if (entry.first == "a") {
            d["a0"] = 3;
            m["a0"] = 3;
        }
        walked.push_back(entry.first);
    }
    std::vector<std::string> expected;
    for (const auto& entry : m) {
        expected.push_back(entry.first);
    }
    EXPECT_EQ(walked, expected);
}

TEST(DictionaryTest, CopiesAreDeepAndMovesKeepEveryEntryWhereItIs) {
    Dictionary source;
    for (const std::string& k : kKeys) {
        source[k] = Value::dictionary();
        source[k]["inner"] = k;
    }
    Dictionary copy = source;
    EXPECT_EQ(copy, source);
    copy["a"]["inner"] = "changed";
    copy["new"] = 1;
    EXPECT_NE(copy, source);
    EXPECT_EQ(source.find("a")->second.textAt("inner"), "a");
    EXPECT_FALSE(source.contains("new"));

    const Value* where = &source.find("b")->second;
    Dictionary moved = std::move(source);
    EXPECT_EQ(&moved.find("b")->second, where);
    EXPECT_TRUE(source.empty()); // NOLINT(bugprone-use-after-move): a moved-from dictionary is empty
    source["again"] = 1;         // and usable
    EXPECT_EQ(source.size(), 1u);

    moved.swap(source);
    EXPECT_EQ(&source.find("b")->second, where);
    EXPECT_EQ(moved.size(), 1u);

    copy = source; // assigning a copy replaces every entry
    EXPECT_EQ(copy, source);
    copy = Dictionary{{"x", 1}, {"y", 2}};
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy.at("y"), Value(2));
    EXPECT_THROW(copy.at("z"), std::out_of_range);
}

TEST(DictionaryTest, RunningOutOfMemoryLeavesTheDictionaryAsItWas) {
    Dictionary source;
    for (const std::string& k : kKeys) {
        source[k] = k; // the long keys and texts take memory of their own
    }
    for (long n = 1;; ++n) {
        Dictionary target{{"kept", 1}};
        test::FailAllocationAfter(n);
        try {
            target = source;
            target["a further key, long enough to need memory"] = 2;
            test::FailAllocationAfter(0);
            EXPECT_EQ(target.size(), source.size() + 1);
            break;
        } catch (const std::bad_alloc&) {
            test::FailAllocationAfter(0);
            // Either the copy failed and the old entry is there, or the insert
            // failed and the copy is whole.
            if (target.size() == 1) {
                EXPECT_EQ(target.at("kept"), Value(1)) << n;
            } else {
                EXPECT_EQ(target, source) << n;
            }
        }
        ASSERT_LT(n, 1000) << "the copy never stopped allocating";
    }
}

} // namespace
} // namespace hl
