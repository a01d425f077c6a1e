/*
 * Checks the shared ownership of SmartPointer: how owners are counted, when the object is
 * destroyed, and what casts and refused copies do to the count. Small helper classes count their
 * destructions in static members, which the tests that read them reset first. Pointers that share
 * one object form a group with a single count, and equality goes by group, not by static type.
 */
#include "gaugelib/Utilities/SmartPointer.h"

#include "GaugeTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Utilities;

// Counts destructions of derived objects as well, since its destructor is virtual; that also makes
// it polymorphic, as a dynamic cast from it requires.
struct Base {
    static inline int destroyed = 0;
    virtual ~Base() { ++destroyed; }
};
struct Interface {
    virtual ~Interface() = default;
    virtual int Answer() const = 0;
};
// Has two unrelated bases, so a cast from Base to Interface has to cross over through the complete
// object, and the two base parts lie at different addresses.
struct Derived : Base, Interface {
    int Answer() const override { return 42; }
};
struct Unrelated {
    virtual ~Unrelated() = default;
};
// An object with a Destroy operation, as a component has: the last owner calls it.
struct WithDestroy {
    static inline int destroyCalls = 0;
    virtual ~WithDestroy() = default;
    // Deletes the object itself, so the owner that calls it must not delete it again.
    void Destroy() {
        ++destroyCalls;
        delete this;
    }
};

const auto Thrown = gaugetest::Thrown<ExceptionNullpointer>;

TEST(GaugeSmartPointer, EmptyPointersOwnNothing) {
    const SmartPointer<Base> none;
    const SmartPointer<Base> fromNull(static_cast<Base*>(nullptr));
    EXPECT_TRUE(!none);
    EXPECT_FALSE(fromNull.IsValid());
    EXPECT_EQ(fromNull.GetReferenceCount(), 0u);
    const SmartPointer<Base> copy(none);
    SmartPointer<Base> assigned;
    assigned = fromNull;
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(assigned.IsValid());
    EXPECT_FALSE(none != fromNull) << "two empty pointers are equal";
    EXPECT_EQ(Thrown([&] { (void)none.operator->(); }), "Failed to access to nullpointer.");
    EXPECT_EQ(Thrown([&] { (void)*none; }), "Failed to dereference nullpointer.");
}

TEST(GaugeSmartPointer, CountsOwnersAndDestroysOnce) {
    Base::destroyed = 0;
    // The pointer itself is on the heap so that the first owner can be ended while the copy lives
    // on.
    auto* first = new SmartPointer<Base>(new Derived());
    EXPECT_EQ(first->GetReferenceCount(), 1u);
    SmartPointer<Base> copy(*first);
    EXPECT_EQ(copy.GetReferenceCount(), 2u);
    delete first;
    EXPECT_EQ(Base::destroyed, 0);
    EXPECT_EQ(copy.GetReferenceCount(), 1u);

    const auto& same = copy;
    copy = same;
    EXPECT_EQ(copy.GetReferenceCount(), 1u) << "assigning to itself changes nothing";
    SmartPointer<Base> member(copy);
    // Both sides already share the object, so the count ends at 2 as before.
    copy = member;
    EXPECT_EQ(copy.GetReferenceCount(), 2u);
    EXPECT_EQ(Base::destroyed, 0) << "assigning a member of the same group keeps the object";

    // Leaves copy as the only owner, so the next assignment destroys the Derived object and takes
    // over the new Base.
    member = SmartPointer<Base>();
    copy = SmartPointer<Base>(new Base());
    EXPECT_EQ(Base::destroyed, 1) << "assigning over the last member destroys the old object";
    copy = SmartPointer<Base>();
    EXPECT_EQ(Base::destroyed, 2);
}

TEST(GaugeSmartPointer, LastOwnerUsesDestroyWhenThereIsOne) {
    WithDestroy::destroyCalls = 0;
    { SmartPointer<WithDestroy> owner(new WithDestroy()); }
    EXPECT_EQ(WithDestroy::destroyCalls, 1);
}

TEST(GaugeSmartPointer, DynamicCastViewsTheSameGroup) {
    Base::destroyed = 0;
    SmartPointer<Base> source(new Derived());
    // A failed cast gives an empty pointer and adds no owner to the group.
    const SmartPointer<Unrelated> wrong = DynamicCast<Unrelated>(source);
    EXPECT_FALSE(wrong.IsValid());
    EXPECT_EQ(source.GetReferenceCount(), 1u) << "the source keeps the object alone";
    {
        const SmartPointer<Interface> view = DynamicCast<Interface>(source);
        ASSERT_TRUE(view.IsValid());
        EXPECT_EQ(view->Answer(), 42);
        EXPECT_EQ(source.GetReferenceCount(), 2u);
        EXPECT_FALSE(view != source) << "one group, two static types";
        const SmartPointer<Base> up = DynamicCast<Base>(DynamicCast<Derived>(source));
        EXPECT_FALSE(up != source);
        // The temporary Base dies at the end of this statement, which accounts for the one
        // destruction counted below.
        EXPECT_TRUE(up != SmartPointer<Base>(new Base()));
    }
    EXPECT_EQ(Base::destroyed, 1) << "only the object made for the comparison";
    EXPECT_EQ(source.GetReferenceCount(), 1u);
    source = SmartPointer<Base>();
    EXPECT_EQ(Base::destroyed, 2);
    EXPECT_FALSE(DynamicCast<Interface>(source).IsValid());
}

TEST(GaugeSmartPointer, RefusesAnOwnerBeyondTheSixteenBitCount) {
    SmartPointer<Base> first(new Base());
    // The copies and first itself make 65534 + 1 = 65535 owners, the largest number 16 bits can
    // hold. One more would wrap the count to 0 while owners remain, so it is refused with an
    // exception.
    std::vector<SmartPointer<Base>> owners(65534, first);
    EXPECT_EQ(first.GetReferenceCount(), 65535u);
    bool refused = false;
    try {
        SmartPointer<Base> one(first);
    } catch (const ExceptionOutOfBound&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    SmartPointer<Base> target(new Base());
    // The refusal must come before the target lets go of its own object, or the target would be
    // left empty.
    EXPECT_THROW(target = first, ExceptionOutOfBound);
    EXPECT_TRUE(target.IsValid()) << "a refused assignment leaves the target as it was";
    EXPECT_EQ(first.GetReferenceCount(), 65535u);
}

} // namespace
