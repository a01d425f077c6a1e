/*
 * Pins down how List, Vector and Map behave at their edges: invalid iterators, out-of-range
 * indexes, self-assignment, and when elements are created or freed. Failures are checked by
 * passing a lambda to Thrown and comparing the exception's text, so the wording of each message is
 * part of the contract. The List tests on element lifetime use Counted, whose static counter is
 * shared between tests and is therefore reset at the start of each one that reads it.
 */
#include "gaugelib/Utilities/Containers.h"

#include "GaugeTestSupport.h"
#include "gaugelib/Utilities/String.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using gaugetest::Text;

using namespace Utilities;

const auto Thrown = gaugetest::Thrown<Exception>;

// A value that counts how many of its kind are alive.
struct Counted {
    static inline int alive = 0;
    int value = 0;
    Counted() { ++alive; }
    // Must count as well: the destructor runs for copies too, so a copy made without counting
    // would pull the total below the true number.
    Counted(const Counted& other) : value(other.value) { ++alive; }
    // Assignment makes no new object, so the counter stays as it is.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --alive; }
};

TEST(GaugeList, WalksBothWays) {
    List<String> list;
    EXPECT_FALSE(list.Begin().IsValid());
    EXPECT_FALSE(list.End().IsValid());
    list.Append("one");
    list.Append("two");
    list.Append("three");
    ListIterator<String> i = list.End();
    EXPECT_EQ(Text(i.Current()), "three");
    i--;
    EXPECT_EQ(Text(i.Current()), "two");
    i--;
    EXPECT_EQ(Text(i.Current()), "one");
    // Stepping back from the first element is allowed and leaves the iterator invalid; only the
    // next use of it throws.
    i--;
    EXPECT_FALSE(i.IsValid());
    EXPECT_EQ(Thrown([&] { i.Current(); }),
              "ListIterator::Current(): Can't return value because iterator is invalid");
    EXPECT_EQ(Thrown([&] { i++; }),
              "ListIterator::operator++(): Can't increment iterator because it's invalid");
    EXPECT_EQ(Thrown([&] { i--; }),
              "ListIterator::operator--(): Can't decrement iterator because it's invalid");
}

TEST(GaugeList, AnElementAnIteratorStandsOnOutlivesItsList) {
    Counted::alive = 0;
    ListIterator<Counted> kept;
    {
        List<Counted> list;
        Counted c;
        c.value = 1;
        list.Append(c);
        c.value = 2;
        // Append returns an iterator on the new element. This one stands on the middle of three,
        // so it has neighbours on both sides when the list goes.
        kept = list.Append(c);
        c.value = 3;
        list.Append(c);
    }
    // The list and its other elements are gone; the element under the iterator is not.
    EXPECT_EQ(Counted::alive, 1);
    // The element is still allocated, but with its list gone the iterator counts as invalid and
    // refuses to hand out the value.
    EXPECT_FALSE(kept.IsValid());
    EXPECT_EQ(Thrown([&] { kept.Current(); }),
              "ListIterator::Current(): Can't return value because iterator is invalid");
    ListIterator<Counted> second(kept);
    kept = ListIterator<Counted>();
    EXPECT_EQ(Counted::alive, 1) << "another iterator still holds it";
    second = ListIterator<Counted>();
    EXPECT_EQ(Counted::alive, 0) << "the last iterator's release frees it";
}

TEST(GaugeList, AssignmentOverHeldElementsAndToItself) {
    Counted::alive = 0;
    List<Counted> list;
    list.Append(Counted());
    list.Append(Counted());
    const auto& sameList = list;
    // Both sides are the same object, so an assignment that emptied the target before copying
    // would lose both elements.
    list = sameList;
    EXPECT_EQ(list.GetItemCount(), 2u);
    ListIterator<Counted> held = list.Begin();
    List<Counted> other;
    other.Append(Counted());
    // Three are alive before this: two in list, one in other. The held first element stays, the
    // second is freed and one copy is added, which makes three again.
    list = other;
    EXPECT_EQ(list.GetItemCount(), 1u);
    EXPECT_FALSE(held.IsValid());
    EXPECT_EQ(Counted::alive, 3) << "held element, the copy, the other list's element";
    // Moving the iterator away releases the old element, so the count drops from 3 to 2.
    held = list.Begin();
    EXPECT_EQ(Counted::alive, 2);
    EXPECT_TRUE(held.IsValid());
}

TEST(GaugeVector, SizesAndBounds) {
    const Vector<String> byDefault;
    EXPECT_EQ(byDefault.GetSize(), 100u);
    const Pair<String, Vector<String>> pair;
    EXPECT_EQ(pair.GetSecond().GetSize(), 100u);
    // Only the outer size is given; each inner vector is default-constructed and so gets 100
    // elements.
    Vector<Vector<float>> nested(2);
    EXPECT_EQ(nested[1].GetSize(), 100u);

    const Vector<int> empty(0);
    for (std::uint32_t index : {0u, 1u, 99u}) {
        EXPECT_EQ(Thrown([&] { (void)empty[index]; }), "vector index >= vector size");
    }

    Vector<int> v(5);
    for (std::uint32_t i = 0; i < 5; ++i) {
        v[i] = static_cast<int>(i) * 10;
    }
    Vector<int> shrunk(v);
    // Elements 0 to 2 keep 0, 10 and 20. Index 3 was valid in v but is now refused.
    shrunk.SetSize(3);
    EXPECT_EQ(shrunk.GetSize(), 3u);
    EXPECT_EQ(shrunk[2], 20);
    EXPECT_EQ(Thrown([&] { shrunk[3] = 0; }), "vector index >= vector size");
    Vector<String> grown(5);
    grown[4] = "kept";
    // Growing keeps the old elements and adds default ones, so index 6 holds an empty string.
    grown.SetSize(7);
    EXPECT_EQ(Text(grown[4]), "kept");
    EXPECT_EQ(grown[6].Length(), 0u);
    const auto& sameVector = v;
    v = sameVector;
    EXPECT_EQ(v[4], 40);

    // C++ arrays cannot be assigned as a whole, so the copy has to reach inside each element;
    // index 35, the last, shows that it goes all the way.
    Vector<float[36]> arrays(2);
    arrays[0][35] = 1.5f;
    Vector<float[36]> arraysCopy(arrays);
    EXPECT_EQ(arraysCopy[0][35], 1.5f);
}

TEST(GaugeMap, InsertsOnNonConstLookupOnly) {
    Map<String, Vector<String>> map;
    EXPECT_FALSE(map.HasBucketTable());
    EXPECT_FALSE(map.Find("x").IsValid());
    const auto& constMap = map;
    EXPECT_EQ(Thrown([&] { (void)constMap["x"]; }), "Not a valid key for 'operator[key] const' ");
    EXPECT_FALSE(map.HasBucketTable()) << "neither Find nor the const lookup makes the table";

    // The non-const lookup creates the bucket table and a default value, here a vector of 100
    // empty strings.
    Vector<String>& inserted = map["x"];
    EXPECT_TRUE(map.HasBucketTable());
    EXPECT_EQ(map.GetItemCount(), 1u);
    EXPECT_EQ(inserted.GetSize(), 100u);
    EXPECT_EQ(inserted[99].Length(), 0u);
    // The key exists now, so the same operator finds the entry instead of adding one.
    map["x"][0] = "set";
    EXPECT_EQ(map.GetItemCount(), 1u);
    EXPECT_EQ(Text(constMap["x"][0]), "set");

    map.RemoveAll();
    EXPECT_FALSE(map.HasBucketTable());
    EXPECT_EQ(map.GetItemCount(), 0u);
    const Map<String, Vector<String>> copyOfEmpty(map);
    EXPECT_FALSE(copyOfEmpty.HasBucketTable());
}

TEST(GaugeMap, IteratesByBucketThenInsertion) {
    Map<String, int> map;
    // "A" hashes to 12, "5" (53) to 0, "j" (106) to 0 as well, "B" to 13.
    const char* keys[] = {"B", "A", "j", "5"};
    int n = 0;
    for (const char* key : keys) {
        // The values record the insertion order: B is 1, A is 2, j is 3 and 5 is 4.
        map[key] = ++n;
    }
    EXPECT_EQ(String("5").GetHash(53), String("j").GetHash(53));
    std::vector<std::string> order;
    MapIterator<String, int> i = map.Begin();
    for (; i.IsValid(); i++) {
        order.push_back(Text(i.GetKey()));
    }
    // Bucket 0 comes first, with "j" before "5" because it was inserted earlier; buckets 12 and 13
    // follow.
    EXPECT_EQ(order, (std::vector<std::string>{"j", "5", "A", "B"}));
    EXPECT_EQ(map.Find("5").GetValue(), 4);
    EXPECT_EQ(map.Find("j").GetValue(), 3);
    EXPECT_EQ(Thrown([&] { (void)i.GetKey(); }), "MapIterator is not valid");
    EXPECT_EQ(Thrown([&] { (void)i.GetValue(); }), "MapIterator is not valid");
    // An increment past the end reports the list iterator's text, unlike GetKey and GetValue,
    // which have their own.
    EXPECT_EQ(Thrown([&] { i++; }),
              "ListIterator::operator++(): Can't increment iterator because it's invalid");

    Map<String, int> copy(map);
    map["A"] = 100;
    EXPECT_EQ(copy.Find("A").GetValue(), 2) << "copies are deep";
    const auto& sameMap = copy;
    copy = sameMap;
    EXPECT_EQ(copy.GetItemCount(), 4u);
}

} // namespace
